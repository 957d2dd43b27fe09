// Scroll bars and the slider: clamping, the change reported on the next frame, arrows with
// auto-repeat, handle drags, track presses, the wheel and who gets it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlDragView.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/XMLInterfacePharse.h"
#include "platform/xml/Xml.h"
#include "tests/2DControl/ControlFixture.h"

using namespace Ctl2D;
using test::Element;
using test::Mouse;

namespace {

// Checks the scroll bar and the slider, from setting a position to reporting it. Changes collects
// the reported positions in order. Setting, stepping and paging alter the position at once, but
// the handle and the report wait for the bar's OnFrame; dragging the handle is the exception and
// reports immediately. MakeV builds a bar with fixed geometry, so the expected positions can be
// worked out by hand. The last test puts bars in two windows and follows which one owns the wheel.
struct Changes {
    std::vector<int32_t> seen;
    // The position travels as an unsigned word; going through the signed type of the same width
    // brings a negative position back intact.
    void On(uintptr_t, uintptr_t pos) { seen.push_back(static_cast<int32_t>(static_cast<intptr_t>(pos))); }
};

class ScrollBars : public ::testing::Test {
protected:
    void SetUp() override {
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT r{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &r, nullptr, -1));
    }
    // A vertical bar at (100, 100), 20 x 100, with 10 x 10 arrows and a 20 px handle: the
    // track runs from 11 to 89, 58 px of travel.
    CCtlScrollBarV* MakeV(int32_t min, int32_t max) {
        auto* bar = new CCtlScrollBarV;
        bar->SetRange(min, max);
        RECT r{100, 100, 120, 200};
        const plat::XmlNode e = Element("<ScrollBarV/>");
        EXPECT_TRUE(bar->Create(nullptr, &r, &root, &e, true));
        // The rectangles are set after Create, replacing whatever sizes the element gave, so that
        // the arithmetic in the tests holds.
        bar->m_first->m_rect = {0, 0, 10, 10};
        bar->m_second->m_rect = {0, 0, 10, 10};
        bar->m_second->m_y = 90;
        bar->m_track = {0, 11, 20, 89};
        bar->m_handle->m_rect = {0, 0, 20, 20};
        bar->m_handle->m_y = 11;
        bar->ChangeList().Append(MakeMemberDelegate(&changes, &Changes::On));
        return bar;
    }

    test::ControlWorld world;
    CCtlStatic root;
    Changes changes;
};

TEST_F(ScrollBars, PositionsAreClampedAndShownOnTheNextFrame) {
    CCtlScrollBarV* bar = MakeV(0, 10);
    bar->SetPos(15);
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_TRUE(changes.seen.empty()) << "nothing before the frame";
    bar->OnFrame();
    EXPECT_EQ(changes.seen, std::vector<int32_t>{10});
    // The full travel is the track length less the handle, 89 - 11 - 20 = 58, so the maximum puts
    // the handle at 69.
    EXPECT_EQ(bar->m_handle->m_y, 11 + 58);

    bar->SetRange(0, 5); // clamps, but neither moves the handle nor reports
    EXPECT_EQ(bar->GetPos(), 5);
    bar->OnFrame();
    EXPECT_EQ(changes.seen.size(), 1u);
    EXPECT_EQ(bar->m_handle->m_y, 11 + 58);

    bar->SetPos(-4);
    EXPECT_EQ(bar->GetPos(), 0);
    bar->StepBack();
    EXPECT_EQ(bar->GetPos(), 0);
    bar->m_step = 3;
    bar->StepForward();
    // From 0 in steps of 3 the bar goes to 3, and then 6 is clamped to the maximum of 5.
    bar->StepForward();
    EXPECT_EQ(bar->GetPos(), 5);

    bar->SetRange(4, 4); // an empty range reports nothing, whatever is set
    bar->SetPos(9);
    changes.seen.clear();
    // With minimum and maximum equal there is no span to place the handle in, so the frame puts it
    // back at the track's start.
    bar->OnFrame();
    EXPECT_TRUE(changes.seen.empty());
    EXPECT_EQ(bar->m_handle->m_y, 11);
}

TEST_F(ScrollBars, TheWheelStepsPerWholeNotchOnlyWhenEnabled) {
    // A notch is 120 and a positive delta moves back. From 5, 240 is two notches and gives 3,
    // while 119 is less than one and does nothing. -600 is five forward, to 10, and 1200 would be
    // ten back, which stops at 0.
    struct Case {
        bool enabled;
        int32_t delta;
        int32_t pos;
    } cases[] = {
        {true, 120, 4}, {true, 240, 3}, {true, 119, 5}, {true, -120, 6},
        {true, -600, 10}, {true, 1200, 0}, {false, 120, 5},
    };
    CCtlScrollBarV* bar = MakeV(0, 10);
    for (const Case& c : cases) {
        // Writing the field directly restores the start for each case without going through
        // SetPos.
        bar->m_pos = 5;
        bar->SetWheelEnabled(c.enabled);
        // The signed delta is stored in an unsigned field, so the bar has to read it back as
        // signed for -120 to move forward.
        bar->OnInput(InputEvent{INPUT_WHEEL, 0, static_cast<uint32_t>(c.delta)});
        EXPECT_EQ(bar->GetPos(), c.pos) << c.delta << (c.enabled ? " on" : " off");
    }
}

TEST_F(ScrollBars, HeldArrowsRepeatAndTrackPressesPage) {
    CCtlScrollBarV* bar = MakeV(0, 6);
    bar->m_page = 4;
    // Down arrow at (100..110, 190..200), held for three repeat periods.
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 105, 195));
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 105, 195));
    for (int i = 0; i < 3; ++i) {
        // Each advance is just past one repeat period, and the arrow's own OnFrame turns it into
        // one more step: 1 from the press plus 3 gives 4.
        world.Advance(101);
        bar->m_second->OnFrame();
    }
    EXPECT_EQ(bar->GetPos(), 4) << "the press and three repeats";
    root.ProcessInput(Mouse(INPUT_LBUTTON_UP, 105, 195));
    world.Advance(101);
    bar->m_second->OnFrame();
    EXPECT_EQ(bar->GetPos(), 4) << "released: no more repeats";
    bar->OnFrame();
    // At 4 of 6 the handle starts about 11 + 58 * 4 / 6, near 49, and ends near 69. The press at
    // track y 87 is therefore below it and the press at y 12 above it.
    const float handleY = bar->m_handle->m_y;
    CtlCapture::held = false;

    // Below the handle pages forward, above it pages back, on it nothing.
    EXPECT_TRUE(root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 110, 199 - 12)));
    // A page of 4 from position 4 would reach 8, so it is clamped to 6; paging back from there
    // gives 2.
    EXPECT_EQ(bar->GetPos(), 6);
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 115, 100 + 12));
    EXPECT_EQ(bar->GetPos(), 2);
    EXPECT_EQ(bar->m_handle->m_y, handleY) << "the handle follows on the frame";
    bar->OnFrame();
    EXPECT_NE(bar->m_handle->m_y, handleY);
}

TEST_F(ScrollBars, DraggingTheHandleReportsAtOnceAndAFullLengthHandleGivesTheMinimum) {
    // The range equals the 58 px of travel, so one pixel of drag is one position.
    CCtlScrollBarV* bar = MakeV(0, 58);
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 110, 115));
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 110, 115)); // grabbed 4 px into the handle
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 110, 135));
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 110, 400)); // beyond the track: clamped
    // The grab offset stays fixed: screen y 135 is 35 in the bar, less 4 is 31, and less the track
    // start of 11 is 20. No frame has run yet.
    EXPECT_EQ(changes.seen, (std::vector<int32_t>{20, 58}));
    EXPECT_EQ(bar->m_handle->m_y, 69);
    root.ProcessInput(Mouse(INPUT_LBUTTON_UP, 110, 400));
    bar->OnFrame();
    EXPECT_EQ(changes.seen.back(), 58);

    // A handle as long as its track has no travel: every place is the minimum.
    bar->SetRange(3, 9);
    bar->m_handle->m_rect = {0, 0, 20, 78};
    // The handle is 78 px long and so is the track from 11 to 89. With zero travel there is
    // nothing to divide by, and the minimum of 3 is returned.
    EXPECT_EQ(bar->PositionAt(0, 11), 3);
    bar->m_track = {0, 11, 20, 11};
    // When the track is shorter than the handle no position exists, and -1 says so.
    EXPECT_EQ(bar->PositionAt(0, 11), -1);
}

TEST_F(ScrollBars, TheSliderSnapsToItsStepsWhenReleased) {
    auto* slider = new CCtlSlider;
    slider->SetRange(0, 10);
    slider->m_page = 4;
    RECT r{0, 300, 110, 320};
    const plat::XmlNode e = Element("<Slider><Thumb/></Slider>");
    ASSERT_TRUE(slider->Create(nullptr, &r, &root, &e));
    // A 10 px thumb on a slider 110 px wide leaves 100 px of travel, 10 px for each position.
    slider->m_handle->m_rect = {0, 0, 10, 20};
    slider->ChangeList().Append(MakeMemberDelegate(&changes, &Changes::On));
    // With a page of 4, positions go to the nearest multiple and a midpoint goes up: 5 becomes 4,
    // 6 and 7 become 8. The next multiple after 8 would be 12, beyond the range, so 9 and 10 stay
    // as they are.
    const std::pair<int32_t, int32_t> snaps[] = {{7, 8}, {5, 4}, {6, 8}, {9, 9}, {10, 10}, {0, 0}};
    for (auto [set, snapped] : snaps) {
        slider->SetPos(set);
        slider->OnFrame();
        EXPECT_EQ(slider->GetPos(), snapped) << set;
    }
    // A drag reports the unsnapped place; the release snaps and reports once more.
    changes.seen.clear();
    slider->SetPos(0);
    slider->OnFrame();
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 5, 310));
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 5, 310));
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 75, 310)); // x 70 of 100: 7
    root.ProcessInput(Mouse(INPUT_LBUTTON_UP, 75, 310));
    slider->OnFrame();
    // The 0 comes from the frame after SetPos(0), the 7 from the drag itself, and the 8 from the
    // snap shown on the last frame.
    EXPECT_EQ(changes.seen, (std::vector<int32_t>{0, 7, 8}));
    // No handle element: no slider.
    CCtlSlider bare;
    const plat::XmlNode none = Element("<Slider/>");
    EXPECT_FALSE(bare.Create(nullptr, &r, nullptr, &none));
}

TEST_F(ScrollBars, ALeftPressInAWheelWindowTakesTheWheelFromTheWindowBefore) {
    auto build = [&](const char* name, int x) {
        auto* window = new CCtlStatic;
        window->SetName(name);
        window->SetPassWheel(true);
        RECT r{x, 0, x + 200, 300};
        EXPECT_TRUE(window->Create(nullptr, &r, &root, -1));
        auto* bar = new CCtlScrollBarV;
        RECT br{180, 0, 200, 300};
        const plat::XmlNode e = Element("<ScrollBarV/>");
        EXPECT_TRUE(bar->Create(nullptr, &br, window, &e, true));
        // Collecting comes after the bar is created, so the window's search can find it. Until a
        // press, the wheel is off for both bars.
        CXMLInterfacePharse::CollectScrollControls(window, window);
        return std::make_pair(window, bar);
    };
    auto [a, barA] = build("a", 0);
    auto [b, barB] = build("b", 300);
    EXPECT_FALSE(barA->IsWheelEnabled());
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 50, 50));
    EXPECT_TRUE(barA->IsWheelEnabled());
    EXPECT_FALSE(barB->IsWheelEnabled());
    root.ProcessInput(Mouse(INPUT_RBUTTON_DOWN, 350, 50)); // only a left press
    EXPECT_TRUE(barA->IsWheelEnabled());
    // The point lies in window b, which spans x 300 to 500, so b's bar gains the wheel and a's bar
    // loses it in the same press.
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 350, 50));
    EXPECT_FALSE(barA->IsWheelEnabled());
    EXPECT_TRUE(barB->IsWheelEnabled());
    (void)a;
    (void)b;
}

} // namespace
