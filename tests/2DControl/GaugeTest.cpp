// The tab control, the number label and the progress bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTab.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"

using namespace Ctl2D;
using test::Mouse;

namespace {

// Controls hang below an 800 x 600 root, which passes mouse input on to them, and are registered
// by name so that a tab control can find its parts.
class Gauges : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture is static and shared by all controls, so a press left over from another test
        // could swallow the input of this one.
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT r{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &r, nullptr, -1));
    }
    // The cast picks the Create of CCtlStatic even where T declares its own version with other
    // parameters. Registering the name matters as much as the parent: the tab is handed no
    // pointers to its check boxes or windows.
    template <class T> T* Add(const std::string& name, RECT r) {
        auto* c = new T;
        c->SetName(name.c_str());
        EXPECT_TRUE(static_cast<CCtlStatic*>(c)->Create(nullptr, &r, &root, -1));
        world.ui.RegisterControl(name, c);
        return c;
    }
    CCtl3StateButton* Check(const std::string& name, RECT r) {
        auto* c = new CCtl3StateButton;
        c->SetName(name.c_str());
        EXPECT_TRUE(c->Create("n.an", "n.an", "n.an", "n.an", "n.an", &r, nullptr, &root));
        world.ui.RegisterControl(name, c);
        return c;
    }

    test::ControlWorld world;
    CCtlStatic root;
};

TEST_F(Gauges, TabsBindOnTheFirstFrameAndShowOnePage) {
    auto* tab = Add<CCtlTab>("t", {0, 0, 300, 20});
    // The tab's parts are matched by name: the tab's own name, then Check or Window, then a
    // number. Number 2 is left out of both rows to make a gap.
    CCtl3StateButton* checks[4] = {Check("tCheck0", {0, 0, 20, 20}), Check("tCheck1", {30, 0, 50, 20}),
                                   nullptr, Check("tCheck3", {90, 0, 110, 20})};
    CCtlStatic* pages[4] = {Add<CCtlStatic>("tWindow0", {0, 30, 10, 40}),
                            Add<CCtlStatic>("tWindow1", {0, 30, 10, 40}), nullptr,
                            Add<CCtlStatic>("tWindow3", {0, 30, 10, 40})};
    EXPECT_TRUE(pages[1]->IsVisible()) << "nothing hidden before the first frame";
    // 20 is what the tab reports while nothing is bound, here before its first frame and again
    // after ClearTabs.
    EXPECT_EQ(tab->GetCheckedTab(), 20);
    tab->OnFrame();
    // The count runs to the highest number plus one, so the gap is included: three tabs exist, but
    // the count is 4.
    EXPECT_EQ(tab->m_tabCount, 4);
    EXPECT_EQ(tab->GetCheckedTab(), 0);
    EXPECT_TRUE(pages[0]->IsVisible());
    EXPECT_FALSE(pages[1]->IsVisible());
    EXPECT_FALSE(pages[3]->IsVisible());

    EXPECT_FALSE(tab->SelectTab(2)) << "a gap in the numbering";
    EXPECT_FALSE(tab->SelectTab(4));
    EXPECT_TRUE(tab->SelectTab(3));
    EXPECT_EQ(tab->GetCheckedTab(), 3);
    EXPECT_TRUE(pages[3]->IsVisible());
    EXPECT_FALSE(pages[0]->IsVisible());

    // A press on a check box switches; a press on the checked one keeps it.
    for (int x : {35, 35}) {
        // The point (35, 10) lies inside tCheck1, which covers x from 30 to 50. The second round
        // repeats the press on the box that is now checked.
        root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, x, 10));
        root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, x, 10));
        root.ProcessInput(Mouse(INPUT_LBUTTON_UP, x, 10));
        // Cleared by hand so that the second round starts from the same state as the first.
        CtlCapture::held = false;
        EXPECT_EQ(tab->GetCheckedTab(), 1);
        EXPECT_TRUE(pages[1]->IsVisible());
        EXPECT_FALSE(pages[3]->IsVisible());
    }
    tab->ClearTabs();
    EXPECT_EQ(tab->GetCheckedTab(), 20);
    (void)checks;

    auto* lonely = Add<CCtlTab>("u", {0, 0, 10, 10});
    Check("uCheck0", {0, 0, 1, 1});
    // uCheck0 is registered but uWindow0 is not. The error comes with the first frame, because
    // that is when the parts are bound.
    EXPECT_THROW(lonely->OnFrame(), CZorException) << "a check box without its window";
}

// Turns the label's pictures back into text. A hidden digit becomes a dot, frames 0 to 9 their
// digit, frame 10 a minus, and a picture outside the list a question mark. With frames from 100
// up, picture 104 reads as 4 and 110 as the minus.
std::string Shown(const CCtlNumLabel& label, const std::vector<uint32_t>& frames) {
    std::string out;
    for (const CCtlLabel* d : label.Digits()) {
        if (!d->m_visible) {
            out += '.';
            continue;
        }
        char c = '?';
        for (std::size_t f = 0; f < frames.size(); ++f) {
            if (frames[f] == d->m_picture) {
                c = f == 10 ? '-' : static_cast<char>('0' + f);
            }
        }
        out += c;
    }
    return out;
}

// Hiding zeros keeps the last digit, so 0 still shows, and puts the minus right before the first
// digit. With zeros shown there is no sign: -42 gives 00042. -12345 fills all five places and
// leaves no room for one.
TEST_F(Gauges, NumberLabelsShowDigitsSignsAndCount) {
    // Without a digit animation the frames are absent: give the label its own.
    struct Case {
        bool hideZeros;
        int32_t value;
        const char* shown;
    } cases[] = {
        {true, 42, "...42"}, {true, 0, "....0"}, {true, -42, "..-42"}, {false, -42, "00042"},
        {false, 12345, "12345"}, {true, -12345, "12345"}, {true, INT32_MIN, "?7483648"},
        {true, 123456, "?3456"},
    };
    for (const Case& c : cases) {
        CCtlNumLabel label;
        label.m_hideZeros = c.hideZeros;
        RECT r{0, 0, 80, 24};
        // A number too long for its places keeps its low digits in all but the first place: 123456
        // in five places ends in 3456, and INT32_MIN in eight ends in 7483648. The first place
        // then holds none of the eleven frames, which reads as a question mark.
        const uint16_t places = c.value == INT32_MIN ? 8 : 5;
        ASSERT_TRUE(label.Create(&r, 0, "none.an", places, nullptr));
        std::vector<uint32_t> frames;
        for (uint32_t f = 0; f < 11; ++f) {
            frames.push_back(100 + f);
        }
        // The frames go in before the value, because the digits take their pictures from them.
        label.SetFrames(frames);
        label.SetValue(c.value);
        EXPECT_EQ(Shown(label, frames), c.shown) << c.value;
    }

    CCtlNumLabel counter;
    RECT r{0, 0, 80, 24};
    ASSERT_TRUE(counter.Create(&r, 0, "none.an", 4, nullptr));
    std::vector<uint32_t> frames;
    for (uint32_t f = 0; f < 11; ++f) {
        frames.push_back(100 + f);
    }
    counter.SetFrames(frames);
    counter.AnimateTo(1000);
    // State 2 is the resting state: it is seen here, where the request is ignored, and again once
    // the count has ended.
    EXPECT_EQ(counter.m_state, 2) << "not animated: nothing";
    counter.SetAnimated(true);
    counter.AnimateTo(1000);
    // Steps of 50 reach 1000 in 20 steps, and at 50 ms a step that takes one second.
    EXPECT_EQ(counter.m_countStep, 50);
    std::vector<std::string> seen;
    // Frame i shows (i + 1) * 50, so index 18 gives 950 and index 19 gives 1000. The five frames
    // after that must leave the value on the target.
    for (int i = 0; i < 25; ++i) {
        world.Advance(50);
        counter.OnFrame();
        seen.push_back(Shown(counter, frames));
    }
    EXPECT_EQ(seen[0], "0050");
    EXPECT_EQ(seen[18], "0950");
    EXPECT_EQ(seen[19], "1000") << "ends on the target after a second";
    EXPECT_EQ(counter.m_value, 1000);
    EXPECT_EQ(counter.m_state, 2);
    ASSERT_FALSE(counter.Digits()[0]->GetEffects().empty()) << "every digit pulses";
}

TEST_F(Gauges, ProgressBarsCutTheirFillAndCaption) {
    struct Case {
        int32_t mode, min, max, pos;
        // Position 50 of 200 is a quarter of a bar 100 wide. Mode 0 grows from the left edge (0 to
        // 25) and mode 1 from the right (75 to 100), while mode 2 slides the full width in (-75 to
        // 25). In the last case 500 is held to the maximum 110, giving 100%.
        RECT fill;
        const char* caption;
    } cases[] = {
        {0, 0, 200, 50, {0, 0, 25, 10}, "25%"},
        {1, 0, 200, 50, {75, 0, 100, 10}, "25%"},
        {2, 0, 200, 50, {-75, 0, 25, 10}, "25%"},
        {0, 10, 110, 500, {0, 0, 100, 10}, "100%"},
    };
    for (const Case& c : cases) {
        CCtlProgressBar bar;
        RECT r{0, 0, 100, 10};
        ASSERT_TRUE(bar.Create(nullptr, nullptr, &r, nullptr));
        bar.m_fillMode = c.mode;
        bar.m_min = c.min;
        bar.m_max = c.max;
        bar.SetPos(c.pos);
        // The fill rectangle and the caption are read after a frame, once the new range, mode and
        // position have been worked in.
        bar.OnFrame();
        const RECT fill = bar.m_foreground->m_rect;
        EXPECT_EQ(fill.left, c.fill.left) << c.mode;
        EXPECT_EQ(fill.right, c.fill.right) << c.mode;
        EXPECT_EQ(bar.m_caption->GetText(), c.caption);
    }
    CCtlProgressBar bar;
    RECT r{0, 0, 100, 10};
    ASSERT_TRUE(bar.Create(nullptr, nullptr, &r, nullptr));
    // A fixed text, even a single blank, takes the place of the percentage in the caption.
    bar.m_fixedText.assign(1, ' ');
    bar.m_max = 10;
    bar.m_step = 4;
    // Four steps of 4 would add up to 16, so the position has to be held at 10.
    for (int i = 0; i < 4; ++i) {
        bar.OnFrame();
    }
    EXPECT_EQ(bar.m_pos, 10) << "a running bar stops at the maximum";
    EXPECT_EQ(bar.m_caption->GetText(), " ");
    const RECT before = bar.m_foreground->m_rect;
    // With the maximum equal to the minimum there is no range to divide by. The frame must leave
    // the fill as it was.
    bar.m_max = 0;
    bar.m_pos = 5;
    bar.OnFrame();
    EXPECT_EQ(bar.m_foreground->m_rect.right, before.right) << "an empty range keeps the fill";
}

} // namespace
