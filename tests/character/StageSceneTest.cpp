// Stage scenes built from loose scene and map-object files: the number remaps, the masks and
// the room's platform, node counts and places, objects that fail to load, numbers outside
// the table, and what a scene gives back when it goes.
#include <algorithm>

#include "character/Avatar.h"
#include "character/SceneObject.h"
#include "system/AnimPlayer.h"
#include "system/BillboardSet.h"
#include "system/LensFlare.h"
#include "system/LightNode.h"
#include "system/Motion.h"
#include "system/Skeleton.h"
#include "tests/character/StageFixture.h"

namespace {

using test::StageTest;

class StageScene : public StageTest {};

// Walks the sibling chain from the parent's first child, so only direct children count and a
// deeper descendant gives false. The node is compared by address and not read, but the parent must
// not be null.
bool IsChild(const CSceneNode* parent, const CSceneNode* node) {
    for (const CSceneNode* n = parent->GetFirstChild(); n != nullptr; n = n->GetNextSibling()) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

// Writes a sixteen-byte mask beside the archive of the given scene: 32 bits at byte 0, one word at
// byte 4, and the word itself in bytes 12 to 15, low byte first.
void WriteMask(int32_t number, const char* name, uint32_t word) {
    std::vector<uint8_t> bytes(16, 0);
    bytes[0] = 32;
    bytes[4] = 1;
    for (int i = 0; i < 4; ++i) {
        bytes[12 + i] = static_cast<uint8_t>(word >> (8 * i));
    }
    test::WriteBytes(test::FolderOf(SceneArchiveName(number)) + name, bytes);
}

TEST_F(StageScene, NumbersAreRemappedByTheRoomModelBeforeAnythingLoads) {
    for (int32_t n : {12, 13, 27, 28}) {
        WriteType(n);
    }
    // Each of the four files sets a different bit, so the bit found in the scene's mask tells
    // which file was read. Bit 1, for example, can only come from mask3.msk of scene 27.
    WriteMask(27, "mask.msk", 0x1);
    WriteMask(27, "mask3.msk", 0x2);
    WriteMask(28, "mask.msk", 0x4);
    WriteMask(28, "mask3.msk", 0x8);
    struct Case {
        int32_t number;
        uint8_t variant, roomState;
        uint16_t server;
        int32_t type;
        size_t objects;
        uint32_t maskBit; // the bit set by the mask read (32: none)
        bool platformLinked;
    };
    // Scene 12 turns into 13 unless the variant is 1, and 27 turns into 28 when the room state is
    // 1. Server 6 picks mask3.msk over mask.msk. A requested 13 stays 13 even with variant 1.
    const Case cases[] = {
        {12, 0, 0, 0, 13, 4, 32, false}, {12, 1, 0, 0, 12, 4, 32, false},
        {27, 0, 0, 0, 27, 14, 0, false}, {27, 0, 0, 6, 27, 14, 1, true},
        {27, 0, 1, 0, 28, 13, 2, false}, {27, 0, 1, 6, 28, 13, 3, false},
        {13, 1, 0, 0, 13, 4, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.number << " variant " << int(c.variant)
                                        << " room " << int(c.roomState) << " server " << c.server);
        // The constructor picks the type from these fields, so they are set before the scene is
        // built. Setting all three each time keeps one case's values out of the next.
        room->stageVariantByte = c.variant;
        room->roomStateByte = c.roomState;
        room->currentServer = c.server;
        CStageScene scene(c.number);
        EXPECT_EQ(scene.sceneType, c.type);
        // A wrong count has to end the test here, because the code below indexes nodes up to 13
        // directly.
        ASSERT_EQ(scene.nodes.size(), c.objects);
        for (uint32_t k = 0; k < c.objects; ++k) {
            EXPECT_NE(scene.ObjectInstance(k), nullptr) << "object " << k;
        }
        if (c.maskBit < 32) {
            EXPECT_TRUE(scene.walkMask.IsSet(c.maskBit));
            EXPECT_TRUE(scene.walkMask.IsInline()) << "one word stays inline";
        } else {
            // A mask that was never loaded holds a single bit, while the files written above
            // declare 32, so a count of 1 shows that none was read.
            EXPECT_EQ(scene.walkMask.GetBitCount(), 1u);
        }
        // Type 27 has fourteen nodes on either server, so the count can't tell whether the
        // platform is in place. What differs is the link: node 13 hangs under the root for server
        // 6 only, node 12 in both cases.
        if (c.type == 27) {
            EXPECT_EQ(IsChild(scene.root, scene.nodes[13]), c.platformLinked);
            EXPECT_TRUE(IsChild(scene.root, scene.nodes[12]));
        }
        if (c.type == 13) {
            EXPECT_EQ(MapObjectsOf(13)[0].archive, "fifanight_guanggao");
            EXPECT_EQ(MapObjectsOf(13)[0].name, "fifa_guanggao");
        }
    }
}

TEST_F(StageScene, TheFloorAndTheLampsBuildEveryNodeAtItsPlace) {
    WriteType(3);
    WriteType(6);
    {
        CStageScene scene(3);
        // 16 rows of 16 tiles take objects 0 to 255, which leaves 256 for the ball.
        ASSERT_EQ(scene.nodes.size(), 257u);
        EXPECT_EQ(ChildCount(scene.root), 257u + 1) << "the tiles, the ball and the light";
        // Tile (r, c) is object 16 r + c on the grid turned by 45 degrees.
        const D3DXVECTOR3& tile = scene.nodes[16 * 2 + 5]->GetLocalPosition();
        // For tile (2, 5), object 37, x advances 2 + 5 = 7 steps and z advances 5 - 2 = 3.
        EXPECT_FLOAT_EQ(tile.x, -154.523f + 7 * 10.301131f);
        EXPECT_FLOAT_EQ(tile.z, 3 * 10.301131f);
        EXPECT_EQ(scene.motions[0], nullptr);
        ASSERT_NE(scene.motions[256], nullptr) << "the ball plays its motion";
        EXPECT_TRUE(scene.skeletons[256]->GetAnimPlayer()->IsPlaying());
        for (uint32_t t : scene.lightTextures) {
            EXPECT_NE(t, 0u);
        }
    }
    CStageScene scene(6);
    ASSERT_EQ(scene.nodes.size(), 73u);
    const D3DXVECTOR3& turntable = scene.nodes[72]->GetLocalPosition();
    EXPECT_FLOAT_EQ(turntable.x, 114.56f);
    EXPECT_FLOAT_EQ(turntable.z, 329.529f);
    // Type 6 fills only the first two light textures and leaves the third at 0, unlike type 3,
    // where none may be 0.
    EXPECT_NE(scene.lightTextures[0], 0u);
    EXPECT_NE(scene.lightTextures[1], 0u);
    EXPECT_EQ(scene.lightTextures[2], 0u);
}

TEST_F(StageScene, ObjectsArePlacedScaledAndLitAsTheirTypeSays) {
    WriteType(9);
    WriteType(16);
    {
        CStageScene scene(9);
        ASSERT_EQ(scene.nodes.size(), 4u);
        EXPECT_FLOAT_EQ(scene.nodes[2]->GetLocalPosition().x, -95.79f);
        // World scales are brought up to date by the queue's transform pass, so the scene's root
        // is hung under the queue's root for the check.
        queue->GetRoot()->AddChild(scene.root);
        queue->UpdateTransforms();
        EXPECT_FLOAT_EQ(scene.nodes[2]->GetWorldScale().x, 0.65f);
        EXPECT_FLOAT_EQ(scene.nodes[1]->GetWorldScale().x, 1.0f);
        EXPECT_FALSE(scene.ObjectInstance(0)->lighting);
        // The test made this link itself, so it undoes it while the scene is still alive.
        queue->GetRoot()->RemoveChild(scene.root);
    }
    CStageScene scene(16);
    ASSERT_EQ(scene.nodes.size(), 38u);
    EXPECT_TRUE(scene.ObjectInstance(0)->lighting) << "type 16 keeps its lighting";
    // Objects 29 and 30 are neighbours with different blending: a destination factor of one adds
    // to the picture behind, and zero replaces it.
    EXPECT_EQ(scene.ObjectInstance(30)->dstBlend, BLEND_ONE) << "chengshi adds";
    EXPECT_EQ(scene.ObjectInstance(29)->dstBlend, BLEND_ZERO);
    EXPECT_EQ(MapObjectsOf(16)[29].name, "fangzi10");
    EXPECT_FLOAT_EQ(scene.nodes[34]->GetLocalPosition().y, -120.0f);
}

TEST_F(StageScene, WhatFailsToLoadLeavesEmptyNodesThatTheProgramsSkip) {
    WriteScene(4);
    WriteObjects(4, {0, 3}); // sea_up and the beach are missing
    WriteFrames(4);
    CStageScene scene(4);
    ASSERT_EQ(scene.nodes.size(), 5u);
    EXPECT_EQ(scene.ObjectInstance(0), nullptr);
    EXPECT_EQ(scene.ObjectInstance(3), nullptr);
    ASSERT_NE(scene.nodes[0], nullptr);
    // An object without a model keeps its node and its place in the list, so the objects after it
    // keep their numbers.
    EXPECT_EQ(scene.nodes[0]->GetParent(), scene.root);
    // Object 1 reaching frame 4 shows that the empty objects 0 and 3 did not stop the frame
    // program.
    Run(scene, 500);
    EXPECT_EQ(Shown(scene, 1), scene.Frame(1, 4)) << "sea_down still cycles";

    // Neither the scene mesh nor any object: an empty root still takes the light.
    CStageScene bare(2);
    ASSERT_NE(bare.root, nullptr);
    EXPECT_NE(dynamic_cast<CLightNode*>(bare.root->GetFirstChild()), nullptr);
    bare.Update();
}

TEST_F(StageScene, NumbersOutsideTheTableLoadNoArchiveOnlyTheBareObject) {
    // The values lie past either end of the table, up to the limits of the type, where index
    // arithmetic would wrap.
    for (int32_t n : {30, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(n);
        CStageScene scene(n);
        EXPECT_EQ(scene.sceneType, n);
        EXPECT_TRUE(scene.nodes.empty());
        ASSERT_NE(scene.root, nullptr);
        EXPECT_EQ(scene.root->GetFirstChild(), nullptr) << "no light either";
        // typeid compares the exact dynamic type, so a derived scene object fails here, where a
        // dynamic_cast would accept it.
        EXPECT_EQ(typeid(*scene.sceneObject), typeid(CSceneObject));
        EXPECT_EQ(GetCurrentArc(), "");
        scene.Update();
        scene.Render();
    }
}

TEST_F(StageScene, FrameTexturesGoWithTheirSceneAndSharedResourcesStay) {
    WriteType(27);
    // The texture numbers are copied out because they are checked after the scene is destroyed.
    uint32_t frame = 0;
    uint32_t lamp = 0;
    {
        CStageScene scene(27);
        ASSERT_EQ(scene.FrameCount(0), 21u);
        ASSERT_EQ(scene.FrameCount(1), 2u);
        frame = scene.Frame(0, 20);
        lamp = scene.Frame(1, 1);
        EXPECT_NE(frame, 0u);
        // One reference means the scene is the sole holder, so the texture must become invalid
        // when the scene goes.
        EXPECT_EQ(g_pTextureMgr->GetRefCount(frame), 1);
        // Without something in the cache now, the count of zero after the scene would prove
        // nothing.
        EXPECT_GT(cache->Count(), 0u);
    }
    EXPECT_FALSE(g_pTextureMgr->IsValid(frame));
    EXPECT_FALSE(g_pTextureMgr->IsValid(lamp));
    EXPECT_EQ(cache->Count(), 0u) << "every mesh, skeleton and motion reference given back";
    // The number follows a fixed "0000" and is not padded to a width: entry 8 ends in 00009, entry
    // 9 in 000010, one digit longer.
    EXPECT_EQ(FrameArraysOf(27)[0].names[8], "roomobj_tvdh00009.dds");
    EXPECT_EQ(FrameArraysOf(27)[0].names[9], "roomobj_tvdh000010.dds");
}

} // namespace

namespace {

class StageExtras : public test::StageTest {
protected:
    // The background dancers' skeletons, meshes and motions.
    void WriteDancers() {
        const auto bones = test::Bones({"Bip01"});
        for (const char* skeleton : {"mdance0001_changjing.hrc", "wdance0001_changjing.hrc"}) {
            test::WriteBytes(std::string("Datas/Avatar/") + skeleton, scenekit::BuildHrc(bones));
        }
        for (const char* mesh : {"changjingnan1.msh", "changjingnan2.msh", "changjingnv1.msh",
                                 "changjingnv2.msh", "changjingdj.msh"}) {
            test::WriteBytes(std::string("Datas/Avatar/") + mesh,
                             test::BoxModel({"skin.png"}, 0, bones));
        }
        scenekit::MotTrack track;
        D3DXQUATERNION q(0, 0, 0, 1);
        // Two equal keys hold the bone still for the whole clip. That is enough, since the tests
        // ask whether a motion is set and not how the pose looks.
        track.rotations = {{0.0f, q}, {30.0f, q}};
        for (const char* motion :
             {"mdance0001_changjing.mot", "mdance0002_changjing.mot", "wdance0001_changjing.mot"}) {
            test::WriteBytes(std::string("Datas/motion/") + motion,
                             scenekit::BuildMot({track}, 30.0f));
        }
    }
    // An avatar counts as dancing once its player holds a motion. The avatar must not be null.
    static bool Dancing(CAvatar* avatar) { return avatar->GetAnimPlayer()->GetMotion() != nullptr; }
};

TEST_F(StageExtras, DancersStartInThreeWavesOneSecondApartAndGoWithTheScene) {
    WriteType(17);
    WriteDancers();
    // Dancers are counted as a difference, so nodes already under the queue's root don't matter.
    const size_t before = ChildCount(queue->GetRoot());
    {
        CStageScene scene(17);
        EXPECT_EQ(ChildCount(queue->GetRoot()), before + 10) << "under the queue's root";
        for (CAvatar* a : scene.extras17) {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetParent(), queue->GetRoot());
        }
        EXPECT_TRUE(Dancing(scene.extras17[9])) << "the DJ dances from the start";
        EXPECT_FLOAT_EQ(scene.extras17[3]->GetLocalPosition().x, 120.0f);
        // Kinds 0, 2, 1, 3, 0, 1, 2, 1, 3, 4: wave w starts dancers w, w + 3, w + 6.
        const auto dancing = [&] {
            std::string s;
            // Character k of the string stands for dancer k, so the last one is the DJ.
            for (CAvatar* a : scene.extras17) {
                s += Dancing(a) ? '1' : '0';
            }
            return s;
        };
        EXPECT_EQ(dancing(), "0000000001");
        Run(scene, 10);
        EXPECT_EQ(dancing(), "1001001001");
        // The runs now add up to 1000 and only the first wave dances. Ten more start dancers 1, 4
        // and 7, and the next 1000 start 2, 5 and 8.
        Run(scene, 990);
        EXPECT_EQ(dancing(), "1001001001") << "not before a second has passed";
        Run(scene, 10);
        EXPECT_EQ(dancing(), "1101101101");
        Run(scene, 1000);
        EXPECT_EQ(dancing(), "1111111111");
        EXPECT_EQ(scene.extrasWave, 3);
        Run(scene, 3000);
        EXPECT_EQ(scene.extrasWave, 3) << "no further waves";
    }
    // The dancers hang under the queue's root and not the scene's, so the scene has to take them
    // out of the queue itself.
    EXPECT_EQ(ChildCount(queue->GetRoot()), before);
    EXPECT_EQ(cache->Count(), 0u);
}

TEST_F(StageExtras, GlowBillboardsLensFlareAndTheSlowDi) {
    struct Case {
        int32_t type;
        const char* texture;
        size_t sets;
        float size;
    };
    const Case cases[] = {{1, "guangxiao_.tga", 2, 100},
                          {5, "guangxiao_.tga", 1, 100},
                          {22, "03_.tga", 3, 100},
                          {24, "guang_.tga", 3, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        WriteType(c.type);
        // The glow picture is written before the scene is built, as the constructor loads it from
        // the archive's folder.
        test::WritePicture(test::FolderOf(SceneArchiveName(c.type)) + c.texture);
        CStageScene scene(c.type);
        ASSERT_EQ(scene.glowSets.size(), c.sets);
        EXPECT_NE(scene.glowTexture, 0u);
        for (CBillboardSet* set : scene.glowSets) {
            EXPECT_EQ(set->GetParent(), scene.root);
            EXPECT_EQ(set->texture, scene.glowTexture);
            EXPECT_EQ(set->dstBlend, BLEND_ONE);
            EXPECT_EQ(set->bucket, 2);
            ASSERT_EQ(set->Billboards().size(), 1u);
            EXPECT_FLOAT_EQ(set->Billboards().front()->width, c.size);
        }
        // The texture checks above hold only before the first update. Type 22 then shows frames of
        // array 3 on its billboards: frame 0 after 10, frame 1 after 160 in all.
        if (c.type == 22) {
            Run(scene, 10);
            EXPECT_EQ(scene.glowSets[2]->texture, scene.Frame(3, 0)) << "the will-o'-the-wisps";
            Run(scene, 150);
            EXPECT_EQ(scene.glowSets[0]->texture, scene.Frame(3, 1));
        }
    }
    WriteType(4);
    {
        CStageScene scene(4);
        auto* flare = dynamic_cast<CLensFlareObject*>(scene.sceneObject);
        ASSERT_NE(flare, nullptr);
        ASSERT_NE(flare->flare, nullptr);
        // With no parent, the flare is not reached by walking the scene's nodes, so its position
        // is read from the flare itself.
        EXPECT_EQ(flare->flare->GetParent(), nullptr) << "outside the scene graph";
        EXPECT_FLOAT_EQ(flare->flare->GetLocalPosition().y, 175.0f);
    }
    WriteType(16);
    CStageScene scene(16);
    // Object 20 plays at half the speed of object 34 in the same scene.
    EXPECT_FLOAT_EQ(scene.skeletons[20]->GetAnimPlayer()->GetSpeed(), 0.015f);
    EXPECT_FLOAT_EQ(scene.skeletons[34]->GetAnimPlayer()->GetSpeed(), 0.03f);
}

} // namespace
