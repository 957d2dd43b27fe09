// Drag views: left and right drags become events 32 to 35 with the pointer position, the
// capture follows the drag, and the temporary preview only records what it is shown.
#include <gtest/gtest.h>

#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlDragView.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlAvtShow;
using Ctl2D::CCtlDragView;
using Ctl2D::CtlCapture;
using test::Mouse;

struct Event {
    uint32_t code;
    uint32_t x, y;
    // Lets whole event vectors be compared with EXPECT_EQ.
    bool operator==(const Event&) const = default;
};

struct Sink {
    std::vector<Event> events;
    void On(uint32_t code, uintptr_t, uint32_t pos) {
        // The position is packed into one value, x in the low 16 bits and y in the high 16. For
        // (130, 125) that is 130 | 125 << 16.
        events.push_back({code, pos & 0xFFFF, pos >> 16});
    }
};

class DragViews : public ::testing::Test {
protected:
    // The capture record is static, so it is cleared before each test. The view covers 100 up to
    // 200 on both axes.
    void SetUp() override {
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT r{100, 100, 200, 200};
        ASSERT_TRUE(view.Create(nullptr, &r, nullptr, -1));
        view.List(2).Append(MakeMemberDelegate(&sink, &Sink::On));
    }
    test::ControlWorld world;
    CCtlDragView view;
    Sink sink;
};

TEST_F(DragViews, LeftAndRightDragsFireTheirCodesUntilReleasedEvenOutside) {
    // The steps run on one view and in order, each relying on the drags and the capture left by
    // those before it. With both buttons down a single move fires 32 and then 34; releasing the
    // left button fires 33 and ends only the left drag, so the right one lasts until its own
    // release fires 35.
    struct Step {
        uint32_t type;
        int x, y;
        bool handled;
        std::vector<Event> fired;
    } steps[] = {
        {INPUT_LBUTTON_DOWN, 300, 300, false, {}}, // outside, no capture
        {INPUT_LBUTTON_DOWN, 110, 120, true, {}},
        {INPUT_MOUSE_MOVE, 130, 125, true, {{32, 130, 125}}},
        {INPUT_MOUSE_MOVE, 400, 300, true, {{32, 400, 300}}}, // the capture holds
        {INPUT_RBUTTON_DOWN, 400, 300, true, {}},             // outside: no right drag
        {INPUT_LBUTTON_UP, 410, 300, true, {{33, 410, 300}}},
        {INPUT_MOUSE_MOVE, 420, 300, false, {}}, // released: outside is nobody's
        {INPUT_RBUTTON_DOWN, 150, 150, true, {}},
        {INPUT_LBUTTON_DOWN, 150, 150, true, {}},
        {INPUT_MOUSE_MOVE, 160, 140, true, {{32, 160, 140}, {34, 160, 140}}},
        {INPUT_LBUTTON_UP, 160, 140, true, {{33, 160, 140}}},
        {INPUT_RBUTTON_UP, 170, 140, true, {{35, 170, 140}}},
        {INPUT_MOUSE_MOVE, 150, 150, true, {}},
        {INPUT_WHEEL, 150, 150, true, {}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        // Cleared for each step, so that an event fired at the wrong step cannot hide among
        // earlier ones.
        sink.events.clear();
        EXPECT_EQ(view.OnInput(Mouse(s.type, s.x, s.y)), s.handled) << "step " << i;
        EXPECT_EQ(sink.events, s.fired) << "step " << i;
    }
    EXPECT_FALSE(CtlCapture::held);
    // The press is stored relative to the view and survives the release: the last left press at
    // 150 less the view's 100 gives 50. The first press, at (110, 120), has been overwritten.
    EXPECT_EQ(view.m_leftPressX, 50);
    EXPECT_EQ(view.m_leftPressY, 50);
    EXPECT_EQ(view.GetType(), 0);
}

TEST_F(DragViews, AMoveWithoutADragOnlyAsksForTheCapture) {
    CCtlDragView other;
    RECT r{0, 0, 50, 50};
    ASSERT_TRUE(other.Create(nullptr, &r, nullptr, -1));
    // The other control is recorded but holds nothing, so a plain move over the view may take the
    // record from it without starting a hold.
    CtlCapture::control = &other;
    view.OnInput(Mouse(INPUT_MOUSE_MOVE, 150, 150));
    EXPECT_EQ(CtlCapture::control, static_cast<Ctl2D::IControl*>(&view));
    EXPECT_FALSE(CtlCapture::held);
    EXPECT_TRUE(sink.events.empty());
    // Another control's held capture keeps this view out.
    CtlCapture::control = &other;
    CtlCapture::held = true;
    EXPECT_FALSE(view.OnInput(Mouse(INPUT_LBUTTON_DOWN, 150, 150)));
    EXPECT_FALSE(view.m_leftDragging);
    // The flag is static, so it is put back by hand; no release comes to clear it.
    CtlCapture::held = false;
}

TEST_F(DragViews, ThePreviewTakesDragsOnlyWhileTurningAndRecordsItsItem) {
    CCtlAvtShow preview;
    RECT r{0, 0, 64, 64};
    ASSERT_TRUE(preview.Create(nullptr, &r, nullptr));
    Sink seen;
    preview.List(2).Append(MakeMemberDelegate(&seen, &Sink::On));
    EXPECT_FALSE(preview.OnInput(Mouse(INPUT_LBUTTON_DOWN, 10, 10)));
    EXPECT_FALSE(preview.m_leftDragging);
    // Until this flag is set the same press is refused and starts no drag.
    preview.m_dragTurning = true;
    EXPECT_TRUE(preview.OnInput(Mouse(INPUT_LBUTTON_DOWN, 10, 10)));
    preview.OnInput(Mouse(INPUT_MOUSE_MOVE, 20, 10));
    EXPECT_EQ(seen.events, (std::vector<Event>{{32, 20, 10}}));
    // The release ends the drag, so the preview does not keep the capture.
    preview.OnInput(Mouse(INPUT_LBUTTON_UP, 20, 10));

    EXPECT_EQ(preview.GetShownItem(), CCtlAvtShow::kNoItem);
    preview.ShowItem(100001, true);
    EXPECT_EQ(preview.GetShownItem(), 100001u);
    EXPECT_TRUE(preview.m_male);
}

} // namespace
