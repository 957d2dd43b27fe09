// Tooltips: the label's defaults and text, the unstarted alpha blend, and a control that
// goes away while its tooltip is on screen.
#include <gtest/gtest.h>

#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTip.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlStatic;
using Ctl2D::CCtlTip;
using test::Mouse;

TEST(Tooltip, TheLabelStartsSmallBlackLeftAndWrappedAndTakesTheTipText) {
    test::ControlWorld world;
    CCtlStatic owner;
    RECT r{0, 0, 50, 50};
    ASSERT_TRUE(owner.Create(nullptr, &r, nullptr, -1));
    owner.SetTipText("nothing yet"); // no tooltip: nothing happens
    auto* tip = new CCtlTip;
    RECT tr{0, 0, 120, 40};
    ASSERT_TRUE(tip->Create(nullptr, &tr, nullptr));
    // The tooltip is handed over here: owner is a local, while nothing in the test deletes tip
    // after this call.
    ASSERT_TRUE(owner.SetTip(tip));
    Ctl2D::CCtlLabel* label = tip->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), tip);
    EXPECT_EQ(label->m_x, 0);
    EXPECT_EQ(label->m_y, 0);
    EXPECT_EQ(label->Width(), 59);
    EXPECT_EQ(label->Height(), 14);
    EXPECT_EQ(label->m_textColour, 0xFF000000u);
    EXPECT_EQ(label->GetFormat(), 4u) << "left, centred vertically, several lines";
    owner.SetTipText("Hello");
    EXPECT_EQ(label->GetText(), "Hello");
}

TEST(Tooltip, AttachAlphaHangsAnUnstartedBlendOnTheControl) {
    test::ControlWorld world;
    CCtlTip tip;
    EXPECT_TRUE(CCtlTip::AttachAlpha(&tip));
    ASSERT_EQ(tip.GetEffects().size(), 1u);
    auto* blend = dynamic_cast<Ctl2D::CEftAlphaBlend*>(tip.GetEffects()[0]);
    ASSERT_NE(blend, nullptr);
    EXPECT_FALSE(blend->IsRunning());
    // Time passes before the update so that a running blend would have had room to change m_alpha;
    // 1.0 afterwards shows that attaching alone leaves the control opaque.
    world.Advance(500);
    tip.Update();
    EXPECT_EQ(tip.m_alpha, 1.0f) << "nothing starts it";
}

TEST(Tooltip, AControlDestroyedWhileItsTipIsShownTakesItOffTheScreenFirst) {
    test::ControlWorld world;
    auto* owner = new CCtlStatic;
    RECT r{0, 0, 50, 50};
    ASSERT_TRUE(owner->Create(nullptr, &r, nullptr, -1));
    auto* tip = new CCtlTip;
    RECT tr{0, 0, 120, 40};
    ASSERT_TRUE(tip->Create(nullptr, &tr, nullptr));
    owner->SetTip(tip);
    // The point (10, 10) lies inside the 50 by 50 control. The move has to come first, then the
    // clock passes the tooltip's delay with 101, and only then does the frame call find it due.
    owner->OnInput(Mouse(INPUT_MOUSE_MOVE, 10, 10));
    world.Advance(101);
    owner->OnFrame();
    ASSERT_EQ(world.ui.GetShownTip(), tip);
    // The manager still points at the tooltip here. If the owner's destructor left that pointer in
    // place, a later use of the shown tip could reach a deleted object.
    delete owner;
    EXPECT_EQ(world.ui.GetShownTip(), nullptr);

    // Replacing a shown tooltip hides it as well.
    CCtlStatic other;
    ASSERT_TRUE(other.Create(nullptr, &r, nullptr, -1));
    auto* first = new CCtlTip;
    ASSERT_TRUE(first->Create(nullptr, &tr, nullptr));
    other.SetTip(first);
    other.OnInput(Mouse(INPUT_MOUSE_MOVE, 10, 10));
    world.Advance(101);
    other.OnFrame();
    ASSERT_EQ(world.ui.GetShownTip(), first);
    // The replacement has not been hovered, so nothing takes the place of first on screen and the
    // expected pointer is null rather than the new tooltip.
    other.SetTip(new CCtlTip);
    EXPECT_EQ(world.ui.GetShownTip(), nullptr);
}

} // namespace
