// Label buttons: the inner label's place by style, easing, following a leader, floating up
// once arrived, and dragging through the chain owner's input.
#include <gtest/gtest.h>

#include "2DControl/CtlLabelButton.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlLabelButton;
using Ctl2D::CCtlStatic;
using Ctl2D::CtlCapture;
using test::Mouse;

// Buttons are children of the root and advance with its Update; the tests set up their links and
// positions directly through the fields.
class LabelButtons : public ::testing::Test {
protected:
    void SetUp() override {
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT whole{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
    }
    // The style is set before Create, which places the inner label by it. Setting the target to
    // the current position keeps the button from easing away on its first frame.
    CCtlLabelButton* Make(int style, int x, int y) {
        auto* b = new CCtlLabelButton;
        b->m_style = style;
        RECT r{x, y, x + 174, y + 80};
        EXPECT_TRUE(b->Create(nullptr, nullptr, nullptr, nullptr, &r, nullptr, &root));
        b->m_targetX = b->m_x;
        b->m_targetY = b->m_y;
        return b;
    }
    // The clock moves before the update, so the buttons see the full time as elapsed. The tests
    // mostly use 51 ms, which yields one tick a frame.
    void Frame(uint32_t ms) {
        world.Advance(ms);
        root.Update();
    }

    test::ControlWorld world;
    CCtlStatic root;
};

TEST_F(LabelButtons, TheStyleChoosesTheInnerLabelRectangle) {
    struct Case {
        int style;
        RECT rect;
    } cases[] = {{0, {63, 48, 109, 64}}, {3, {50, 48, 122, 64}}, {10, {19, 40, 156, 72}}};
    for (const Case& c : cases) {
        // The button stands at (0, 0), so the expected rectangles are plain offsets inside its 174
        // x 80 area.
        CCtlLabelButton* b = Make(c.style, 0, 0);
        ASSERT_NE(b->GetInnerLabel(), nullptr);
        const Ctl2D::CCtlLabel& inner = *b->GetInnerLabel();
        EXPECT_FLOAT_EQ(inner.m_x, static_cast<float>(c.rect.left)) << c.style;
        EXPECT_FLOAT_EQ(inner.m_y, static_cast<float>(c.rect.top)) << c.style;
        EXPECT_EQ(inner.Width(), c.rect.right - c.rect.left) << c.style;
        EXPECT_EQ(inner.Height(), c.rect.bottom - c.rect.top) << c.style;
        EXPECT_EQ(b->GetInnerLabel()->m_lineMode, 0u) << "several lines";
        EXPECT_TRUE(b->GetInnerLabel()->m_expressionMode);
    }
    CCtlLabelButton* b = Make(0, 0, 0);
    EXPECT_TRUE(b->IsTextEmpty());
    b->SetNumber(42);
    EXPECT_FALSE(b->IsTextEmpty());
    EXPECT_EQ(b->GetInnerLabel()->GetText(), "42");
}

TEST_F(LabelButtons, AnArrivedBubbleFloatsUpAfter800MsAndKeepsItsNewHeight) {
    CCtlLabelButton* b = Make(0, 100, 300);
    Frame(1);
    ASSERT_TRUE(b->m_arrived);
    // Restarts the waiting time at a known moment: 51 + 700 = 751 ms is still too early, and
    // another 51 makes 802 ms.
    b->m_floatTick = world.clock->time;
    Frame(51);
    Frame(700);
    EXPECT_FALSE(b->m_floating) << "not yet 800 ms";
    Frame(51);
    ASSERT_TRUE(b->m_floating);
    // Counts the frame that started the floating as the first tick. The limit of 40 ends the loop
    // if floating never stops.
    int ticks = 1;
    while (b->m_floating && ticks < 40) {
        Frame(51);
        ++ticks;
    }
    EXPECT_EQ(ticks, 15);
    // 9.375 pixels over 15 ticks is 0.625 a tick on average.
    EXPECT_NEAR(b->m_y, 300.0f - 9.375f, 1e-3f);
    // The target has to move along with the bubble, or easing would pull it back to 300.
    EXPECT_FLOAT_EQ(b->m_targetY, b->m_y);
}

TEST_F(LabelButtons, AFollowerClosesAThirdOfTheGapEveryTick) {
    CCtlLabelButton* leader = Make(0, 100, 300);
    CCtlLabelButton* follower = Make(0, 200, 0);
    // The link is set on both sides: the follower knows its leader and the leader its next.
    follower->m_leader = leader;
    follower->m_following = true;
    leader->m_next = follower;
    // The follower starts at its resting height, 28 pixels above the leader, so that only the
    // horizontal gap has to close.
    follower->m_y = leader->m_y - follower->FollowGap();
    leader->m_pressed = true; // held still
    EXPECT_FLOAT_EQ(follower->FollowGap(), 0.35f * 80);
    Frame(51);
    // The gap starts at 100. Each tick leaves two thirds of it: 66.67, then 44.44.
    EXPECT_NEAR(follower->m_x - leader->m_x, 66.67f, 0.01f);
    Frame(51);
    EXPECT_NEAR(follower->m_x - leader->m_x, 44.44f, 0.01f);
    EXPECT_NEAR(follower->m_y, leader->m_y - follower->FollowGap(), 1e-3f);

    CCtlLabelButton* big = Make(9, 0, 0);
    // 0.35 * 80 = 28, and the extra 20 makes 48.
    EXPECT_FLOAT_EQ(big->FollowGap(), 0.35f * 80 + 20) << "styles from 8 sit higher";
}

TEST_F(LabelButtons, DraggingMovesWithThePointerAndResetsTheFollowersGrab) {
    CCtlLabelButton* leader = Make(0, 100, 100);
    CCtlLabelButton* follower = Make(0, 100, 0);
    leader->m_next = follower;
    follower->m_leader = leader;
    follower->m_following = true;
    // Values other than the expected ones, so that the reset on release can be seen.
    follower->m_grabX = 7;
    follower->m_grabY = 7;

    EXPECT_FALSE(leader->OnInput(Mouse(INPUT_LBUTTON_DOWN, 150, 120)))
        << "only the owner routes input";
    EXPECT_FALSE(leader->m_pressed);

    // The same press that OnInput refused is taken here; the point lies inside the button, which
    // covers 100 to 274 by 100 to 180.
    EXPECT_TRUE(leader->OnChainInput(Mouse(INPUT_LBUTTON_DOWN, 150, 120)));
    EXPECT_TRUE(leader->m_pressed);
    EXPECT_TRUE(leader->OnChainInput(Mouse(INPUT_MOUSE_MOVE, 250, 220)));
    // The pointer moved by 100 both ways, and so did the button; the place where it was grabbed
    // stays under the pointer.
    EXPECT_FLOAT_EQ(leader->m_x, 200);
    EXPECT_FLOAT_EQ(leader->m_y, 200);
    Frame(51);
    EXPECT_FLOAT_EQ(leader->m_x, 200) << "a held bubble does not ease back";
    EXPECT_TRUE(leader->OnChainInput(Mouse(INPUT_LBUTTON_UP, 250, 220)));
    EXPECT_FALSE(leader->m_pressed);
    EXPECT_FALSE(CtlCapture::held);
    // Releasing the leader puts the follower's grab back to its resting offset: no shift sideways,
    // and the follow gap in height.
    EXPECT_FLOAT_EQ(follower->m_grabX, 0);
    EXPECT_FLOAT_EQ(follower->m_grabY, follower->FollowGap());

    // Outside and not held: not taken.
    EXPECT_FALSE(leader->OnChainInput(Mouse(INPUT_LBUTTON_DOWN, 700, 590)));
}

} // namespace
