/*
 * Builds the small files and the engine services that the character tests run on. The Write
 * functions assemble a skeleton, mesh, motion or texture in memory with the scenekit and dds
 * builders, then pass the bytes to one shared save step. World starts the render device before the
 * kernel, the resource cache and the render queue, and its destructor takes them down in reverse.
 */
#include "tests/character/CharFixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/gfx/DeviceHooks.h"
#include "system/File.h"
#include "system/TextureMgr.h"
#include "tools/common/DdsWriter.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"
#include "tools/scenekit/MshWriter.h"

namespace chartest {

namespace {

// The folder must already exist: a stream that fails to open writes nothing and raises no error.
// The temporary stream closes at the end of the statement, so the file is complete on return.
void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct BoneLine {
    const char* name;
    const char* parent;
    float x, y, z;
};

// Offsets are relative to the parent, so the head stands at 40 + 0 + 5 + 5 + 5 + 5 = 60. Each
// parent's row must come before its children's.
const BoneLine kBiped[] = {
    {"Bip01", nullptr, 0, 40, 0},
    {"Bip01_Pelvis", "Bip01", 0, 0, 0},
    {"Bip01_Spine", "Bip01_Pelvis", 0, 5, 0},
    {"Bip01_Spine1", "Bip01_Spine", 0, 5, 0},
    {"Bip01_Neck", "Bip01_Spine1", 0, 5, 0},
    {"Bip01_Head", "Bip01_Neck", 0, 5, 0},
    {"Bip01_L_Clavicle", "Bip01_Neck", -2, 0, 0},
    {"Bip01_L_UpperArm", "Bip01_L_Clavicle", -3, 0, 0},
    {"Bip01_L_Forearm", "Bip01_L_UpperArm", -5, 0, 0},
    {"Bip01_L_Hand", "Bip01_L_Forearm", -5, 0, 0},
    {"Bip01_L_Finger0", "Bip01_L_Hand", -2, 0, 0},
    {"Bip01_R_Clavicle", "Bip01_Neck", 2, 0, 0},
    {"Bip01_R_UpperArm", "Bip01_R_Clavicle", 3, 0, 0},
    {"Bip01_R_Forearm", "Bip01_R_UpperArm", 5, 0, 0},
    {"Bip01_R_Hand", "Bip01_R_Forearm", 5, 0, 0},
    {"Bip01_R_Finger0", "Bip01_R_Hand", 2, 0, 0},
    {"Bip01_L_Thigh", "Bip01_Pelvis", -3, -2, 0},
    {"Bip01_L_Calf", "Bip01_L_Thigh", 0, -18, 0},
    {"Bip01_R_Thigh", "Bip01_Pelvis", 3, -2, 0},
    {"Bip01_R_Calf", "Bip01_R_Thigh", 0, -18, 0},
};

void WriteBones(const std::string& path, const BoneLine* lines, size_t count) {
    std::vector<scenekit::HrcBone> bones;
    for (size_t i = 0; i < count; ++i) {
        scenekit::HrcBone b;
        b.name = lines[i].name;
        // Searches only the bones already pushed; a row without a parent gets -1 and is a root.
        b.parent = lines[i].parent ? scenekit::FindHrcBone(bones, lines[i].parent) : -1;
        D3DXMatrixTranslation(&b.local, lines[i].x, lines[i].y, lines[i].z);
        bones.push_back(b);
    }
    Save(path, scenekit::BuildHrc(bones));
}

} // namespace

void WriteBiped(const std::string& path) {
    WriteBones(path, kBiped, std::size(kBiped));
}

// Takes just the first row of the table, so Bip01 must stay there.
void WriteRootOnly(const std::string& path) {
    WriteBones(path, kBiped, 1);
}

// Each texture gets its own material and a box using the same index, shifted along x by that
// index: two textures give boxes at 0 and 1.
void WritePart(const std::string& path, const std::vector<std::string>& textures) {
    scenekit::MshMeshDesc mesh;
    mesh.kind = 1;
    for (uint32_t i = 0; i < textures.size(); ++i) {
        mesh.materials.push_back(scenekit::MshMaterialDesc{textures[i], 0, {1, 1, 1, 1}});
        mesh.pieces.push_back(
            scenekit::Box(i, 0, D3DXVECTOR3(static_cast<float>(i), 0, 0), D3DXVECTOR3(1, 1, 1), 1));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed build leaves only this helper, before the save; the calling test runs on.
    ASSERT_TRUE(scenekit::BuildMsh({mesh}, {}, &bytes, &error)) << error;
    Save(path, bytes);
}

// One track with two keys: no turn at 0 and a yaw of 1 radian at the clip's very end.
void WriteMotion(const std::string& path, float length) {
    scenekit::MotTrack track;
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0, 0, 0);
    track.rotations.push_back({0.0f, q});
    D3DXQuaternionRotationYawPitchRoll(&q, 1.0f, 0, 0);
    track.rotations.push_back({length, q});
    Save(path, scenekit::BuildMot({track}, length));
}

void WriteTexture(const std::string& path, uint32_t argb) {
    Save(path, dds::BuildDds(2, 2, std::vector<uint32_t>(4, argb)));
}

World::World() {
    ClearCurrentArc();
    render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    // EXPECT because ASSERT returns from its function in a way a constructor does not allow.
    EXPECT_NE(gfx::RecordOf(render->GetDevice()), nullptr) << "expected the recording device";
    clock = new test::FakeLocalTime;
    timer = new ServerClock;
    net = new test::FakeNetHandler;
    kernel = std::make_unique<CKernel>(timer, clock, net);
    cache = std::make_unique<CResourceMgr>();
    queue = std::make_unique<CRenderQueue>();
    queue->ReserveBuckets();
}

World::~World() {
    queue.reset();
    cache.reset();
    kernel.reset();
    render->Shutdown();
    render.reset();
}

// The load is paired with a release, so the caller owes none; 0 means no handle was obtained.
uint32_t World::HandleOf(const std::string& name) {
    uint32_t h = 0;
    g_pTextureMgr->LoadTexture(&h, name.c_str());
    if (h != 0) {
        g_pTextureMgr->ReleaseTexture(h);
    }
    return h;
}

} // namespace chartest
