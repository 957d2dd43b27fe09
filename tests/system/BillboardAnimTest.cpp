// Billboard animations: stepping, the pause between cycles, the owner's go-ahead, hiding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "system/BillboardAnim.h"
#include "system/BillboardSet.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "tests/support/FakeServices.h"

namespace {

// Texture handles stand for the frames; they are only compared.
const std::vector<uint32_t> kFrames = {100, 101, 102, 103};

class BillboardAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = new test::FakeLocalTime;
        clock->time = 1000;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        queue = std::make_unique<CRenderQueue>();
        std::srand(7);
    }
    void TearDown() override {
        anim.reset();
        queue.reset();
        kernel.reset();
    }
    void Attach(CSceneNode* owner = nullptr) {
        anim = std::make_unique<CBillboardAnim>();
        anim->AttachFrames(kFrames, D3DXVECTOR2(4, 2), 1, 2, 3, 0.5f, owner);
        ASSERT_NE(anim->GetSet(), nullptr);
    }
    // Advances the clock by ms and updates once; the texture shown after.
    uint32_t After(uint32_t ms, bool noPause = true, bool wait = false) {
        clock->time += ms;
        anim->Update(100, noPause, wait);
        return anim->GetSet()->texture;
    }
    static bool IsChild(CSceneNode* parent, CSceneNode* node) {
        for (CSceneNode* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (c == node) {
                return true;
            }
        }
        return false;
    }

    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CBillboardAnim> anim;
};

TEST_F(BillboardAnimTest, AttachingPlacesOneBlendedBillboard) {
    Attach();
    CBillboardSet* set = anim->GetSet();
    EXPECT_EQ(queue->GetRoot()->GetFirstChild(), set);
    EXPECT_EQ(set->texture, 100u);
    EXPECT_EQ(set->bucket, 2);
    EXPECT_EQ(set->dstBlend, BLEND_INVSRCALPHA);
    EXPECT_EQ(set->orientation, 0);
    EXPECT_EQ(anim->GetPosition(), D3DXVECTOR3(1, 2, 3));
    ASSERT_EQ(set->Billboards().size(), 1u);
    EXPECT_EQ(set->Billboards().front()->position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(set->Billboards().front()->width, 4.0f);

    // On a character's node: the offset goes along the camera's axes.
    CSceneNode owner;
    Attach(&owner);
    EXPECT_EQ(owner.GetFirstChild(), anim->GetSet());
    EXPECT_EQ(queue->GetRoot()->GetFirstChild(), nullptr); // the first set went
    EXPECT_EQ(anim->GetSet()->orientation, 1);
    EXPECT_EQ(anim->GetPosition(), D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(anim->GetSet()->Billboards().front()->position, D3DXVECTOR3(1, 2, 3));
    anim.reset();
    EXPECT_EQ(owner.GetFirstChild(), nullptr);

    // No frames: no set, and the set's operations do nothing.
    anim = std::make_unique<CBillboardAnim>();
    anim->AttachFrames({}, D3DXVECTOR2(1, 1), 0, 0, 0, 1, nullptr);
    EXPECT_EQ(anim->GetSet(), nullptr);
    anim->Update(100, true, false);
    anim->SetVisible(false);
    anim->SetFrame(5);
    anim->SetPosition(D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(anim->GetPosition(), D3DXVECTOR3(0, 0, 0));
}

TEST_F(BillboardAnimTest, AFourFrameLoopStepsOncePerPeriod) {
    Attach();
    EXPECT_EQ(After(0), 101u); // the first call shows frame 1 at once
    const struct {
        uint32_t ms;
        uint32_t texture;
    } steps[] = {{50, 101}, {50, 102}, {100, 103}, {99, 103}, {1, 100}, {16, 101}, {100, 102}};
    for (const auto& s : steps) {
        EXPECT_EQ(After(s.ms), s.texture) << s.ms;
    }
}

TEST_F(BillboardAnimTest, TheCycleWaitsItsPauseAndTheOwnersGoAhead) {
    Attach();
    After(0);
    EXPECT_EQ(anim->GetPause(), 0); // the first cycle waits no pause
    After(100);
    After(100);
    EXPECT_EQ(After(100, false), 100u); // wrapped to 0
    // With no pause to wait, the next cycle starts at once and draws a new pause.
    EXPECT_EQ(After(16, false), 101u);
    const int32_t drawn = anim->GetPause();
    EXPECT_GE(drawn, 0);
    EXPECT_LE(drawn, 7);
    After(100, false);
    After(100, false);
    EXPECT_EQ(After(100, false), 100u);
    // The drawn pause is waited on frame 0.
    if (drawn > 0) {
        EXPECT_EQ(After(static_cast<uint32_t>(drawn) * 1000 - 1, false), 100u);
        EXPECT_EQ(After(1, false), 101u);
    } else {
        EXPECT_EQ(After(1, false), 101u);
    }

    // Waiting for the owner: the clip stays on frame 0 until the flag is set.
    After(100, false, true);
    After(100, false, true);
    EXPECT_EQ(After(100, false, true), 100u);
    const int32_t last = anim->GetPause();
    EXPECT_EQ(After(static_cast<uint32_t>(last) * 1000 + 5000, false, true), 100u);
    EXPECT_EQ(After(16, false, true), 100u);
    anim->SetContinue(true);
    EXPECT_EQ(After(16, false, true), 101u);
}

TEST_F(BillboardAnimTest, ANonLoopingClipHoldsItsLastFrameUntilLoopingAgain) {
    Attach();
    anim->SetLoop(false);
    After(0);
    After(100);
    EXPECT_EQ(After(100), 103u);
    EXPECT_EQ(After(100), 103u);
    EXPECT_EQ(anim->GetFrame(), 4u);
    EXPECT_EQ(After(500), 103u);
    anim->SetLoop(true);
    EXPECT_EQ(anim->GetFrame(), 0u);
    EXPECT_EQ(After(16), 101u);
}

TEST_F(BillboardAnimTest, HidingUnlinksOnceAndShowingPutsItBackFirst) {
    Attach();
    CBillboardSet* set = anim->GetSet();
    auto* other = new CSceneNode;
    queue->GetRoot()->AddChild(other);
    anim->SetVisible(false);
    anim->SetVisible(false);
    EXPECT_FALSE(IsChild(queue->GetRoot(), set));
    EXPECT_EQ(queue->GetRoot()->GetFirstChild(), other);
    EXPECT_EQ(other->GetNextSibling(), nullptr);
    // Hidden, it does not step.
    EXPECT_EQ(After(1000), 100u);
    anim->SetVisible(true);
    EXPECT_EQ(queue->GetRoot()->GetFirstChild(), set);
    EXPECT_EQ(set->GetNextSibling(), other);
    anim->SetVisible(true);
    EXPECT_EQ(other->GetNextSibling(), nullptr);
}

} // namespace
