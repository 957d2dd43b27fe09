// Stage 0 from the sample archive (build/sample): the scene mesh, its two map objects at
// their places, each playing its motion, and the stage light.
#include <cstdlib>

#include "system/AnimPlayer.h"
#include "system/LightNode.h"
#include "system/Skeleton.h"
#include "tests/character/StageFixture.h"

namespace {

class SampleStage : public test::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
    }
    void TearDown() override {
        CArcFile::EndArc();
        StageTest::TearDown();
    }
};

TEST_F(SampleStage, StageZeroBuildsWithItsMapObjectsPlayingTheirMotions) {
    CStageScene scene(0);
    EXPECT_NE(scene.sceneMesh, nullptr);
    EXPECT_NE(dynamic_cast<CModelNode*>(scene.root), nullptr);
    ASSERT_EQ(scene.nodes.size(), 2u);
    const char* names[] = {"huishou", "zhaopai"};
    for (uint32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(names[k]);
        ASSERT_NE(scene.ObjectInstance(k), nullptr);
        ASSERT_NE(scene.motions[k], nullptr);
        EXPECT_TRUE(scene.skeletons[k]->GetAnimPlayer()->IsPlaying());
        EXPECT_EQ(scene.skeletons[k]->GetAnimPlayer()->GetLoop(), 1);
        EXPECT_FALSE(scene.ObjectInstance(k)->lighting);
    }
    EXPECT_FLOAT_EQ(scene.nodes[0]->GetLocalPosition().z, 275.672f);
    EXPECT_FLOAT_EQ(scene.nodes[1]->GetLocalPosition().x, -183.498f);
    // Modelled in stage coordinates: the signs stand on the stage, not where their nodes are.
    queue->GetRoot()->AddChild(scene.root);
    queue->UpdateTransforms();
    const Bone* board = scene.skeletons[0]->FindBone("Huishou_Board");
    ASSERT_NE(board, nullptr);
    EXPECT_NEAR(board->world.m[3][2], 251.0f, 0.01f); // on top of the back wall
    queue->GetRoot()->RemoveChild(scene.root);
    EXPECT_NE(dynamic_cast<CLightNode*>(scene.root->GetFirstChild()), nullptr);
}

// The sample's scenes carry every picture their objects step through: one they lacked would
// leave its object without a picture.
TEST_F(SampleStage, EveryFrameTheSampleScenesStepThroughIsThere) {
    for (int32_t type : {0, 1, 2, 3, 5, 26, 27, 28}) {
        SCOPED_TRACE(type);
        CStageScene scene(type);
        for (std::size_t a = 0; a < scene.frames.size(); ++a) {
            for (std::size_t i = 0; i < scene.frames[a].size(); ++i) {
                EXPECT_NE(scene.frames[a][i], 0u) << "array " << a << " frame " << i;
            }
        }
        for (int i = 0; type == 3 && i < 6; ++i) {
            EXPECT_NE(scene.lightTextures[i], 0u) << "the floor's colour " << i;
        }
    }
}

} // namespace
