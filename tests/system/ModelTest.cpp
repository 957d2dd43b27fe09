// Models on the recording null device: the three mesh kinds as the scene tool writes them,
// octree gathering, the long-note form, part buckets, material controllers and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/MshFile.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/SceneView.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "system/ZorException.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/MshWriter.h"
#include "tools/scenekit/TextureWriter.h"

namespace {

using scenekit::MshMaterialDesc;
using scenekit::MshMeshDesc;
using scenekit::MshPiece;

// A description the writer rejects fails the running test with the writer's message, but the
// buffer is still returned and the caller goes on with it.
std::vector<uint8_t> Build(const std::vector<MshMeshDesc>& meshes,
                           const std::vector<scenekit::HrcBone>& bones = {}) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(scenekit::BuildMsh(meshes, bones, &out, &error)) << error;
    return out;
}

// Makes one mesh of kind 1 with a box for each flag word. Box i uses material i and is centred at
// x = 3i, so flags, materials and subsets share an index: three words give boxes at x = 0, 3 and
// 6.
MshMeshDesc Rigid(std::vector<uint32_t> flags) {
    MshMeshDesc mesh;
    mesh.kind = 1;
    for (uint32_t i = 0; i < flags.size(); ++i) {
        mesh.materials.push_back(MshMaterialDesc{"", flags[i], {1, 1, 1, 1}});
        mesh.pieces.push_back(scenekit::Box(i, 0, D3DXVECTOR3(static_cast<float>(i) * 3, 0, 0),
                                            D3DXVECTOR3(1, 1, 1), 1));
    }
    return mesh;
}

class Models : public ::testing::Test {
protected:
    void SetUp() override {
        ClearCurrentArc();
        render = new CRenderSysD3D;
        render->Initialize();
        // Only a recording device has a record, so this stops the test early if the renderer was
        // given another kind of device.
        ASSERT_NE(gfx::RecordOf(render->GetDevice()), nullptr);
        // The test keeps this pointer after handing the clock to the kernel, because setting its
        // time and elapsed values is how the tests make time pass.
        clock = new test::FakeLocalTime;
        kernel = new CKernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        queue = new CRenderQueue;
    }
    // Runs against the order of SetUp: the queue and the kernel go while the renderer is still
    // alive, and the renderer shuts down before it is deleted.
    void TearDown() override {
        delete queue;
        delete kernel;
        render->Shutdown();
        delete render;
    }
    // Parses bytes as the cache would, the resource folder set to folder.
    CModel* Parse(const std::vector<uint8_t>& bytes, const std::string& folder = "") {
        // The folder has to be set before parsing, since it is shared state and not an argument of
        // Parse.
        SetCurrentResourceDir(folder);
        // The caller gets the model with one reference and must release it. Tests often do so
        // right after making an instance or a node, which keeps the model alive from then on.
        auto* model = new CModel;
        model->Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
        model->PostLoad();
        return model;
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    test::ScopedTempDir dir;
    CRenderSysD3D* render = nullptr;
    test::FakeLocalTime* clock = nullptr;
    CKernel* kernel = nullptr;
    CRenderQueue* queue = nullptr;
};

TEST_F(Models, EachKindReadsBackAsWritten) {
    std::vector<scenekit::HrcBone> bones(3);
    for (int i = 0; i < 3; ++i) {
        bones[i].name = "b" + std::to_string(i);
        // The bones form a chain, each one unit above its parent; the first gets parent -1, which
        // marks the root.
        bones[i].parent = i - 1;
        D3DXMatrixTranslation(&bones[i].local, 0, 1, 0);
    }
    MshMeshDesc skinned;
    skinned.kind = 0;
    skinned.influences = 4;
    skinned.materials = {MshMaterialDesc{"", 0, {1, 0, 0, 1}}};
    MshPiece limb = scenekit::Ellipsoid(0, 1, D3DXVECTOR3(0, 2, 0), D3DXVECTOR3(1, 1, 1), 8, 4);
    for (size_t i = 0; i < limb.vertices.size(); ++i) {
        // Every vertex now splits its weight evenly between bone 1 and bone 2. The weights still
        // add up to 1, and the subset's palette must come out as {1, 2}, without bone 0, although
        // the skeleton has three bones.
        limb.vertices[i].bones[1] = 2;
        limb.vertices[i].weights[0] = 0.5f;
        limb.vertices[i].weights[1] = 0.5f;
    }
    skinned.pieces = {limb};
    MshMeshDesc culled;
    culled.kind = 2;
    culled.materials = {MshMaterialDesc{"", 0, {1, 1, 1, 1}}};
    // Eight divisions give 6 faces * 8 * 8 squares * 2 triangles = 768 triangles, enough to make
    // the writer split the octree.
    culled.pieces = {scenekit::Box(0, 0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 4, 4), 8)};
    const std::vector<uint8_t> bytes = Build({skinned, Rigid({0, 0x01}), culled}, bones);

    std::vector<MshMeshRecord> records;
    ReadMshFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, 0u);
    EXPECT_EQ(records[0].influences, 4u);
    EXPECT_EQ(records[0].stride, 48u);
    EXPECT_EQ(records[0].subsets[0].palette, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(records[0].offsets.size(), 3u);
    EXPECT_EQ(records[0].boneMap, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(records[1].kind, 1u);
    EXPECT_EQ(records[1].subsets.size(), 2u);
    EXPECT_EQ(records[1].centres.size(), 2u);
    // The second box of Rigid stands at x = 1 * 3, so its subset's centre does too.
    EXPECT_FLOAT_EQ(records[1].centres[1].x, 3.0f);
    EXPECT_EQ(records[2].kind, 2u);
    EXPECT_GT(records[2].nodes.size(), 1u) << "768 triangles need more than one leaf";
    // Three indexes make a triangle, so the leaves together hold as many entries as the mesh has
    // triangles.
    EXPECT_EQ(records[2].leafTriangles.size(), records[2].IndexCount() / 3);

    CModel* model = Parse(bytes);
    ASSERT_EQ(model->GetMeshCount(), 3u);
    // One material from the skinned mesh, two from the rigid one and one from the culled one; the
    // model numbers them across its meshes.
    EXPECT_EQ(model->GetMaterialCount(), 4u);
    ASSERT_EQ(model->Parts().size(), 1u) << "only the blended subset is a part";
    EXPECT_EQ(model->Parts()[0].mesh, model->GetMesh(1));
    EXPECT_EQ(model->Parts()[0].subset, 1u);
    EXPECT_NE(model->GetMesh(0)->GetVertexBuffer(), nullptr);
    model->Release();
}

TEST_F(Models, PartsTakeTheirBucketAndStatesFromTheMaterialFlags) {
    // Six flag words go in but five parts come out: the first word is 0, and an unflagged subset
    // makes no part.
    CModel* model = Parse(Build({Rigid({0, 0x01, 0x08, 0x03, 0x04 | 0x10, 0x21})}));
    CModelInstance instance(model, nullptr);
    model->Release();
    ASSERT_EQ(instance.GetPartCount(), 5u);
    // Row i belongs to flag word i + 1, because word 0 has no part. Compared with plain 0x01 in
    // the first row, adding 0x02 moves the part to bucket 1 with an alpha test, and adding 0x20
    // moves it to bucket 3. The row for 0x04 | 0x10 tests both bits together, so it doesn't tell
    // which one sets which state.
    const struct {
        int bucket;
        BlendFactor dst;
        CompareFunc alpha;
        uint32_t bias;
        CullMode cull;
    } expected[] = {
        {2, BLEND_INVSRCALPHA, CMP_ALWAYS, 0, CULL_CCW},  {2, BLEND_ONE, CMP_ALWAYS, 0, CULL_CCW},
        {1, BLEND_INVSRCALPHA, CMP_GREATER, 0, CULL_CCW}, {0, BLEND_ZERO, CMP_ALWAYS, 1, CULL_NONE},
        {3, BLEND_INVSRCALPHA, CMP_ALWAYS, 0, CULL_CCW},
    };
    for (uint32_t i = 0; i < 5; ++i) {
        const CMeshInstance* p = instance.GetPart(i);
        EXPECT_EQ(p->bucket, expected[i].bucket) << i;
        EXPECT_EQ(p->dstBlend, expected[i].dst) << i;
        EXPECT_EQ(p->alphaFunc, expected[i].alpha) << i;
        EXPECT_EQ(p->depthBias, expected[i].bias) << i;
        EXPECT_EQ(p->cullMode, expected[i].cull) << i;
    }
    EXPECT_EQ(instance.GetPart(2)->alphaRef, 160u);
    EXPECT_EQ(instance.GetPart(2)->srcBlend, BLEND_SRCALPHA);
}

TEST_F(Models, CollectionSortsPartsByDistanceAndSkipsHiddenInstances) {
    CModel* model = Parse(Build({Rigid({0x01, 0x01, 0})}));
    CModelNode* node = CModelNode::Create(model, nullptr);
    model->Release();
    queue->GetRoot()->AddChild(node);
    D3DXMATRIX view, projection;
    // The eye looks along +x at boxes centred at x = 0, 3 and 6. The two blended ones are thus 10
    // and 13 units away, and the sort key is the squared distance, 100 and 169. The larger key
    // comes first, so that blending runs from back to front.
    const D3DXVECTOR3 eye(-10, 0, 0), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 1, 100);
    render->SetViewMatrix(&view);
    render->SetProjectionMatrix(&projection);
    // The node was only just added, so its world position has to be brought up to date before
    // Render measures distances from it.
    queue->UpdateTransforms();
    queue->Render();
    ASSERT_EQ(queue->Bucket(2).size(), 2u);
    EXPECT_FLOAT_EQ(queue->Bucket(2)[0]->sortKey, 13.0f * 13.0f) << "the far one first";
    EXPECT_FLOAT_EQ(queue->Bucket(2)[1]->sortKey, 10.0f * 10.0f);
    EXPECT_EQ(queue->Bucket(0).size(), 1u);

    // Nothing has moved, so rendering again is enough. The buckets must be refilled from scratch,
    // or the entries of the first pass would still be in them.
    node->GetInstance()->visible = false;
    queue->Render();
    EXPECT_TRUE(queue->Bucket(0).empty());
    EXPECT_TRUE(queue->Bucket(2).empty());
}

TEST_F(Models, ScenerySeenFromAwayGathersNothingAndSharedTrianglesOnce) {
    // Four triangles in two leaves that both list triangle 1.
    MshMeshRecord r;
    r.fvf = scenekit::kRigidFvf;
    r.indexFormat = MshMeshRecord::kIndex16;
    r.stride = 32;
    const float positions[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                   {5, 0, 5}, {6, 0, 5}, {5, 0, 6}};
    r.vertexData.resize(6 * 32);
    for (int i = 0; i < 6; ++i) {
        // Only the 12 bytes of the position are filled in; the rest of each 32-byte vertex stays
        // zero, as this test looks at positions and counts alone.
        std::memcpy(r.vertexData.data() + i * 32, positions[i], 12);
    }
    // Triangles 0 and 1 are the same three vertices, and so are 2 and 3. Subset 0 therefore uses
    // vertices 0 to 2 and subset 1 uses vertices 3 to 5, and repeated geometry must not be
    // mistaken for a repeated triangle number.
    const uint16_t indexes[12] = {0, 2, 1, 0, 2, 1, 3, 5, 4, 3, 5, 4};
    r.indexData.assign(reinterpret_cast<const uint8_t*>(indexes),
                       reinterpret_cast<const uint8_t*>(indexes) + sizeof(indexes));
    r.materials.resize(1);
    r.kind = 2;
    r.subsets = {MeshSubset{0, 0, 2, 0, 3, {0}}, MeshSubset{0, 2, 2, 3, 3, {0}}};
    r.centres.resize(2);
    // Five entries for four triangles: the first leaf takes two entries from position 0, which are
    // triangles 0 and 1, and the second takes three from position 2, which are 1, 2 and 3.
    r.leafTriangles = {0, 1, 1, 2, 3};
    // Child number 0 means no child, which is unambiguous because node 0 is the root itself. The
    // root lists no triangles of its own, just the leaves 1 and 2.
    MeshOctreeNode root{{0, 0, 0}, {6, 0, 6}, {0, 1, 2, 0, 0, 0, 0, 0}, 0, 0};
    MeshOctreeNode near{{0, 0, 0}, {1, 0, 1}, {}, 0, 2};
    MeshOctreeNode far{{0, 0, 0}, {6, 0, 6}, {}, 2, 3};
    r.nodes = {root, near, far};
    CCulledMesh mesh;
    mesh.Build(r);
    mesh.Prepare();

    D3DXMATRIX view, projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 1, 100);
    const D3DXVECTOR3 up(0, 1, 0), above(3, 10, 3), centre(3, 0, 3), away(3, 10, -50);
    D3DXMatrixLookAtLH(&view, &above, &centre, &up);
    // PrepareFrame takes no view argument; it works from this shared one, so the view must be set
    // before each call.
    CurrentSceneView().Set(view, projection);
    mesh.PrepareFrame();
    EXPECT_EQ(mesh.GatheredTriangles(0), 2u) << "triangle 1 once, though two leaves list it";
    EXPECT_EQ(mesh.GatheredTriangles(1), 2u);
    EXPECT_EQ(mesh.GetSubset(1).firstTriangle, 2u);
    EXPECT_EQ(mesh.GetSubset(1).firstVertex, 3u);
    EXPECT_EQ(mesh.GetSubset(1).vertexCount, 3u);

    // The eye at z = -50 looks on towards z = -60, so the whole mesh, with z from 0 to 6, lies
    // behind it.
    const D3DXVECTOR3 behind(3, 10, -60);
    D3DXMatrixLookAtLH(&view, &away, &behind, &up);
    CurrentSceneView().Set(view, projection);
    mesh.PrepareFrame();
    for (uint32_t s = 0; s < 2; ++s) {
        // The counts of the previous frame must not survive: an unseen subset ends with no
        // triangles and an empty vertex range.
        EXPECT_EQ(mesh.GatheredTriangles(s), 0u);
        EXPECT_EQ(mesh.GetSubset(s).vertexCount, 0u);
    }
}

TEST_F(Models, TheLongNoteFormGrowsByItsLength) {
    MshMeshRecord r;
    r.indexFormat = MshMeshRecord::kIndex16;
    // Twenty bytes a vertex, with z read at byte 8 and v at byte 16 further down. The record
    // starts with 7 vertices and 9 indexes, which is 3 triangles.
    r.stride = 20;
    r.vertexData.assign(7 * 20, 0);
    r.indexData.assign(9 * 2, 0);
    r.subsets = {MeshSubset{0, 0, 3, 0, 7, {}}};
    StretchLongNote(r, 12.0f); // E = 2
    // With E = 2 the form gains two pairs of vertices and four triangles, so 12 indexes. The
    // subset's own triangle count has to grow along with the buffers, or the new part would not be
    // drawn.
    EXPECT_EQ(r.IndexCount(), 9u + 12u);
    EXPECT_EQ(r.VertexCount(), 7u + 4u);
    EXPECT_EQ(r.subsets[0].triangleCount, 3u + 4u);
    // Vertices 5 and 6 are the last pair of the old form and 7 to 10 are new; each pair lies 5
    // further along z. The v coordinate falls evenly with z, from 1 - 5 * 0.03205128 = 0.8397 to
    // 0.5192 at z = 15.
    const float zs[] = {5, 5, 10, 10, 15, 15};
    for (uint32_t k = 5; k <= 10; ++k) {
        float z = 0, v = 0;
        std::memcpy(&z, r.vertexData.data() + k * 20 + 8, 4);
        std::memcpy(&v, r.vertexData.data() + k * 20 + 16, 4);
        EXPECT_FLOAT_EQ(z, zs[k - 5]) << k;
        EXPECT_NEAR(v, 1.0f - zs[k - 5] * 0.03205128f, 1e-6f);
    }
    // The first added triangle starts right after the nine old indexes and joins the old end pair,
    // 6 and 5, to the first new vertex, 7.
    EXPECT_EQ(r.IndexAt(9), 6u);
    EXPECT_EQ(r.IndexAt(10), 5u);
    EXPECT_EQ(r.IndexAt(11), 7u);
}

TEST_F(Models, ControllersChangeTheSharedMaterialOnlyWhileTheirInstanceDraws) {
    scenekit::WritePng("a.png", 4, 4, scenekit::MakePicture(4, 4, "flat", 0xFFFF0000u, 0, 1));
    scenekit::WritePng("b.png", 8, 8, scenekit::MakePicture(8, 8, "flat", 0xFF00FF00u, 0, 1));
    MshMeshDesc mesh = Rigid({0});
    mesh.materials[0].texture = "a.png";
    CModel* model = Parse(Build({mesh}));
    MeshMaterial* m = model->GetMaterial(0);
    // The material's own handle is kept for comparison, because the swap overwrites the field in
    // the material that both instances share.
    const uint32_t own = m->texture;
    ASSERT_NE(own, 0u);
    uint32_t other = 0;
    g_pTextureMgr->LoadTexture(&other, "b.png");
    CModelInstance first(model, nullptr), second(model, nullptr);
    model->Release();
    first.AddMaterialSwap(0, other);
    first.AddMaterialSwap(0, other); // the same controller, its handle changed
    EXPECT_EQ(first.GetControllerCount(), 1u);
    first.ApplyControllers();
    EXPECT_EQ(m->texture, other);
    first.RestoreControllers();
    EXPECT_EQ(m->texture, own);
    // This instance has no controllers, so applying them must leave the shared material as the
    // first instance restored it.
    second.ApplyControllers();
    EXPECT_EQ(m->texture, own);
    second.RestoreControllers();
    first.RemoveMaterialSwaps();
    EXPECT_EQ(first.GetControllerCount(), 0u);

    // A scroll of 2 a second reaches 16 after 8 seconds and goes on from 0; a new speed
    // keeps the offset.
    first.AddUVScroll(0, 2, 0);
    // The flag is set on the shared material as soon as the scroll is added, before any update or
    // apply.
    EXPECT_TRUE(m->flags & MATERIAL_TEXOFFSET);
    // Each update now counts as 1000 ms, so a speed of 2 a second moves the offset by 2 per call.
    // UpdateControllers advances the offset, and ApplyControllers writes it to the material.
    clock->elapsed = 1000;
    for (int i = 0; i < 8; ++i) {
        first.UpdateControllers();
    }
    first.ApplyControllers();
    EXPECT_FLOAT_EQ(m->offsetU, 16.0f);
    first.UpdateControllers();
    first.ApplyControllers();
    // The ninth second gives 2 and not 18, while the eighth still showed 16 itself.
    EXPECT_FLOAT_EQ(m->offsetU, 2.0f);
    // Speeds (0, 1) go into the existing controller, so the count stays 1. U stays at the 2 it had
    // reached, and V moves to 1 after one more second.
    first.AddUVScroll(0, 0, 1);
    EXPECT_EQ(first.GetControllerCount(), 1u);
    first.UpdateControllers();
    first.ApplyControllers();
    EXPECT_FLOAT_EQ(m->offsetU, 2.0f);
    EXPECT_FLOAT_EQ(m->offsetV, 1.0f);
    // The test loaded this texture itself and so has to release it.
    g_pTextureMgr->ReleaseTexture(other);
}

TEST_F(Models, FrameListsFromTheModelFileStepAtTheirPeriod) {
    for (int i = 0; i < 3; ++i) {
        scenekit::WritePng("w" + std::to_string(i) + ".png", 4, 4,
                           scenekit::MakePicture(4, 4, "flat", 0xFF000000u + i, 0, 1));
    }
    // The list names the frames in order; the material names below refer to it as "water", without
    // the extension.
    WriteFile("water.an", scenekit::BuildAn({"w0.png", "w1.png", "w2.png"}));
    MshMeshDesc mesh = Rigid({0, 0, 0});
    // The texture name itself describes the animation: the list in parentheses, then the period
    // 100, then 1 to loop or 0 to stop on the last frame. The second name, in lower case, shows
    // that case doesn't matter.
    mesh.materials[0].texture = "_TexAnimEx(water)100_1.png";
    mesh.materials[1].texture = "_texanimex(water)100_0.png";
    mesh.materials[2].texture = "_TexAnimEx(water100_1.png"; // no closing parenthesis
    CModel* model = Parse(Build({mesh}));
    EXPECT_EQ(model->GetMaterial(0)->anims.size(), 1u);
    EXPECT_EQ(model->GetMaterial(1)->anims.size(), 1u);
    EXPECT_TRUE(model->GetMaterial(2)->anims.empty());
    // This reference points into the model. It stays valid after the Release below because the
    // instance still holds the model.
    const std::vector<uint32_t>& frames = model->GetMaterial(0)->anims[0]->frames;
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(model->GetMaterial(0)->texture, frames[0]);

    CModelInstance instance(model, nullptr);
    model->Release();
    // The instance makes these controllers itself, one for each material with a frame list; the
    // malformed third name gets none.
    ASSERT_EQ(instance.GetControllerCount(), 2u);
    std::vector<uint32_t> looped, stopped;
    for (int step = 0; step < 5; ++step) {
        // Apply puts the current frame into the material and Restore takes it out again, so the
        // handles must be read between the two.
        instance.ApplyControllers();
        looped.push_back(instance.GetModel()->GetMaterial(0)->texture);
        stopped.push_back(instance.GetModel()->GetMaterial(1)->texture);
        instance.RestoreControllers();
        // Frames follow the clock's time, without any call to UpdateControllers. The readings at 0
        // and 100 both show frame 0, 200 shows frame 1 and 300 frame 2; at 400 the looping list is
        // back at frame 0 and the other one stays at frame 2.
        clock->time += 100;
    }
    EXPECT_EQ(looped,
              (std::vector<uint32_t>{frames[0], frames[0], frames[1], frames[2], frames[0]}));
    EXPECT_EQ(stopped,
              (std::vector<uint32_t>{frames[0], frames[0], frames[1], frames[2], frames[2]}));
}

TEST_F(Models, BadFilesAreRefusedWithoutReadingPastThem) {
    const std::vector<uint8_t> good = Build({Rigid({0, 0x01})});
    // Each call copies the good file and overwrites four bytes, so a case holds a single fault and
    // the others are unaffected.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    // Offsets in the one-mesh file: index size at 20, then the indexes.
    uint32_t indexBytes = 0;
    std::memcpy(&indexBytes, good.data() + 20, 4);
    // The vertex size follows the indexes and the stride follows the size: with 144 index bytes
    // they stand at 172 and 176.
    const size_t vertexSizeAt = 28 + indexBytes;
    uint32_t vertexBytes = 0;
    std::memcpy(&vertexBytes, good.data() + vertexSizeAt, 4);
    const size_t materialsAt = vertexSizeAt + 8 + vertexBytes + 24;
    // Skips the material count, the two records that the two flag words of Rigid produced, and 8
    // more bytes.
    const size_t subsetsAt = materialsAt + 4 + 2 * msh::kMaterialRecordSize + 8;
    // The oversized counts claim more data than the file holds. The index size, added to its
    // offset of 28, also passes the signed 32-bit limit: 0x7FFFFFF0 + 28 = 0x8000000C. Subset
    // material 7 is out of range because the mesh has just two.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"mesh count", patched(12, 1000)},
        {"index size", patched(20, 0x7FFFFFF0)},
        {"an index beyond the vertices", patched(28, 0xFFFF)},
        {"stride 0", patched(vertexSizeAt + 4, 0)},
        {"material count", patched(materialsAt, 0x10000)},
        {"subset material", patched(subsetsAt + 8, 7)},
        {"subset triangles", patched(subsetsAt + 8 + 8, 100000)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
    };
    for (const auto& c : cases) {
        std::vector<MshMeshRecord> records;
        // The type matters too: any other exception, such as a failed allocation from trusting a
        // huge count, fails the case.
        EXPECT_THROW(ReadMshFile(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &records),
                     CZorException)
            << c.what;
    }
}

TEST_F(Models, NoSubsetsMeansNoPalettesAndLongTextureNamesAreCut) {
    MshMeshDesc empty;
    empty.kind = 1;
    const std::string longName(100, 'x');
    empty.materials = {MshMaterialDesc{longName, 0, {1, 1, 1, 1}}};
    const std::vector<uint8_t> bytes = Build({empty});
    std::vector<MshMeshRecord> records;
    {
        // The log manager lives just for this read. It is gone before its file is examined below,
        // so the message has been written out by then.
        CLogMgr log;
        ReadMshFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &records);
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].paletteSize, 0u);
    EXPECT_EQ(records[0].materials[0].textureName, longName.substr(0, 71));
    EXPECT_NE(dir.Read(CLogMgr::kFileName).find("Texture name cut to 71 characters"),
              std::string::npos);
}

// A torso seen from above shows no hollow: a capped tube is closed, each edge shared by two
// triangles wound against each other; a plain one stays open at both ends.
TEST_F(Models, CappedTubesAreClosedAndPlainOnesOpen) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the parser opens it.
    std::ofstream("bones.txt")
        << "bone Root - 0 0 0\nbone Spine Root 0 2 0\nbone Neck Spine 0 3 0\n";
    // The tube has 8 sides, so each open end leaves 8 unmatched edges and both ends leave 16. The
    // last line checks that an unknown word after the numbers is refused and not ignored.
    const struct {
        const char* line;
        bool parses;
        int openEdges;
    } cases[] = {
        {"tube 0 Spine Neck 1.6 1.5 8 4", true, 16},
        {"tube 0 Spine Neck 1.6 1.5 8 4 capped", true, 0},
        {"tube 0 Spine Neck 1.6 1.5 8 4 closed", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text =
            std::string("skeleton bones.txt\nmesh skinned\nmaterial - 0 1 1 1 1\n") + c.line;
        std::vector<MshMeshDesc> meshes;
        std::vector<scenekit::HrcBone> bones;
        std::string error;
        ASSERT_EQ(scenekit::ParseMshSource(text, "limb.txt", &meshes, &bones, &error), c.parses)
            << error;
        if (!c.parses) {
            continue;
        }
        // Edges by position (a cap's rim repeats its ring with other normals), directed.
        const MshPiece& piece = meshes[0].pieces[0];
        // Rounding to thousandths lets vertices that coincide but were computed separately compare
        // equal: 1.6 and 1.60001 both become 1600.
        auto key = [&](uint32_t i) {
            const D3DXVECTOR3& p = piece.vertices[i].position;
            return std::make_tuple(std::lround(p.x * 1000), std::lround(p.y * 1000),
                                   std::lround(p.z * 1000));
        };
        std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
        for (size_t t = 0; t < piece.indexes.size(); t += 3) {
            for (size_t e = 0; e < 3; ++e) {
                const auto from = key(piece.indexes[t + e]);
                const auto to = key(piece.indexes[t + (e + 1) % 3]);
                // An edge whose ends coincide has no length and no neighbour across it, so it is
                // left out of the count.
                if (from != to) {
                    ++edges[{from, to}];
                }
            }
        }
        int open = 0;
        for (const auto& [edge, count] : edges) {
            const auto back = edges.find({edge.second, edge.first});
            // An edge is matched by the same edge running the other way. One use with no reverse
            // adds 1, one each way adds 0, and two triangles wound alike add 2. A surplus on the
            // reverse side is counted when the loop reaches that edge, hence the floor of 0.
            open += back == edges.end() ? count : std::max(0, count - back->second);
        }
        EXPECT_EQ(open, c.openEdges);
    }
}

// A torso from the spine to the neck bends where the chest bone turns: the tube's rings
// follow the bone they lie along, half and half at the joint between them, not the first
// bone alone.
TEST_F(Models, TubesDownAChainOfBonesFollowEachBone) {
    std::ofstream("bones.txt") << "bone Root - 0 0 0\nbone Spine Root 0 2 0\n"
                                  "bone Chest Spine 0 2 0\nbone Neck Chest 0 2 0\n";
    // The tube runs from the Spine at height 2 to the Neck at 6 in 8 steps of 0.5, so ring 4 lies
    // at 2 + 4 * 0.5 = 4, exactly on the Chest joint.
    const std::string text = "skeleton bones.txt\nmesh skinned\nmaterial - 0 1 1 1 1\n"
                             "tube 0 Spine Neck 1 1 4 8\n";
    std::vector<MshMeshDesc> meshes;
    std::vector<scenekit::HrcBone> bones;
    std::string error;
    ASSERT_TRUE(scenekit::ParseMshSource(text, "torso.txt", &meshes, &bones, &error)) << error;
    const std::vector<scenekit::MshVertex>& v = meshes[0].pieces[0].vertices;
    // Eight steps need 9 rings, and four sides need 5 vertices a ring because the first is
    // repeated where the ring closes.
    ASSERT_EQ(v.size(), 9u * 5u);
    // Each ring (5 vertices): its weight on each bone; Spine 1, Chest 2, Neck 3.
    auto weight = [&](int ring, uint32_t bone) {
        // The first vertex stands for its whole ring. Summing over the four slots makes the result
        // independent of the slot a bone was put in, and unused slots add nothing.
        float w = 0;
        for (int i = 0; i < 4; ++i) {
            w += v[ring * 5].bones[i] == bone ? v[ring * 5].weights[i] : 0.0f;
        }
        return w;
    };
    // Each row adds up to 1. Rings 2 and 6 lie midway along a bone and follow it alone, while the
    // rings at joints are shared.
    const struct {
        int ring;
        float root, spine, chest, neck;
    } rings[] = {
        {0, 0.3f, 0.7f, 0, 0}, // the start, blended with the parent as a limb's
        {2, 0, 1, 0, 0},       // along the spine
        {4, 0, 0.5f, 0.5f, 0}, // the chest joint, shared
        {6, 0, 0, 1, 0},       // along the chest
        {8, 0, 0, 0.5f, 0.5f}, // the end, shared with the neck
    };
    for (const auto& r : rings) {
        SCOPED_TRACE(r.ring);
        EXPECT_NEAR(weight(r.ring, 0), r.root, 1e-4f);
        EXPECT_NEAR(weight(r.ring, 1), r.spine, 1e-4f);
        EXPECT_NEAR(weight(r.ring, 2), r.chest, 1e-4f);
        EXPECT_NEAR(weight(r.ring, 3), r.neck, 1e-4f);
    }
}

} // namespace
