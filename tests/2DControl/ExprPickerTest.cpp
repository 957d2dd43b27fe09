// The expression picker: its pop-up menu of 24 buttons a page, turned by two buttons, and
// the expression number a click on a button fires. The controls are made as a layout
// would make them and found by their names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlTip.h"
#include "2DControl/ExprPicker.h"
#include "data/ChatMgr.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlButton;
using Ctl2D::CCtlLabel;
using Ctl2D::CCtlPopMenu;
using Ctl2D::CCtlStatic;
using Ctl2D::CtlCapture;
using test::Mouse;

// Keeps the fired numbers in order, so a test can tell a single pick from a repeated or missing
// one.
struct NumberPicks {
    std::vector<int> numbers;
    void On(int number) { numbers.push_back(number); }
};

// Builds the control tree root, menu, buttons, and registers each control under the name the
// picker looks up. Clicks enter at the root, as real input would, and results leave through
// m_results into picks.
class ExprPickers : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture state is static and outlives a test, so a press left over from an earlier
        // one could swallow the first click here.
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT whole{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
        menu = new CCtlPopMenu;
        RECT m{100, 100, 420, 360};
        ASSERT_TRUE(menu->Create(nullptr, &m, &root, -1));
        world.ui.RegisterControl("ExpMenu", menu);
        char name[32];
        for (int i = 0; i < CExprPicker::kButtons; ++i) {
            std::snprintf(name, sizeof(name), "BtExpSel_%d", i);
            buttons[i] = Button(name, ButtonRect(i));
            auto* tip = new Ctl2D::CCtlTip;
            RECT t{0, 0, 60, 16};
            // The tips are created without text; what Tip() reads later was put there by the
            // picker.
            ASSERT_TRUE(tip->Create(nullptr, &t, nullptr));
            buttons[i]->SetTip(tip);
        }
        // The centres of these two, (30, 230) and (80, 230) in the menu, are the points the tests
        // click to turn the page.
        Button("preexp", {10, 220, 50, 240});
        Button("nextexp", {60, 220, 100, 240});
        for (int i = 0; i < 2; ++i) {
            std::snprintf(name, sizeof(name), "ExpBg%d", i);
            auto* bg = new CCtlStatic;
            // Each background spans the whole button grid, whose last row ends at y = 200, and is
            // made after the buttons. Clicks must reach the buttons all the same.
            RECT r{0, 0, 320, 210};
            ASSERT_TRUE(bg->Create(nullptr, &r, menu, -1));
            world.ui.RegisterControl(name, bg);
            backgrounds[i] = bg;
        }
        // The std::string comparison below compares text, where two char pointers would compare
        // addresses; the conditional then selects which member receives the label.
        for (const char* label : {"CurrentPage", "TotalPage"}) {
            auto* l = new CCtlLabel;
            RECT r{200, 220, 240, 240};
            ASSERT_TRUE(l->Create(nullptr, &r, menu, -1));
            world.ui.RegisterControl(label, l);
            (std::string(label) == "TotalPage" ? total : current) = l;
        }
        picker.m_results.Append(MakeMemberDelegate(&picks, &NumberPicks::On));
        // Init comes last because it needs the named controls to be registered already.
        picker.Init(menu, total, current);
    }
    // Empties the registry while the fixture's members still exist, so no name is left pointing at
    // a destroyed control.
    void TearDown() override { world.ui.ClearRegistry(); }
    // Six buttons a row, 50 apart and 40 wide. Button 23 is in column 5 of row 3: left 10 + 250 =
    // 260, top 10 + 150 = 160.
    static RECT ButtonRect(int i) {
        const int x = 10 + i % 6 * 50, y = 10 + i / 6 * 50;
        return {x, y, x + 40, y + 40};
    }
    CCtlButton* Button(const char* name, RECT r) {
        auto* b = new CCtlButton;
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
        EXPECT_TRUE(b->Create("n.an", nullptr, nullptr, nullptr, nullptr, &r, nullptr, menu, -1));
        world.ui.RegisterControl(name, b);
        return b;
    }
    // A click at a point of the menu.
    void Click(int x, int y) {
        // Adds the menu's origin of (100, 100), as the root takes screen positions. Press and
        // release fall on the same point, which makes it a click.
        root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 100 + x, 100 + y));
        root.ProcessInput(Mouse(INPUT_LBUTTON_UP, 100 + x, 100 + y));
    }
    void ClickButton(int i) {
        const RECT r = ButtonRect(i);
        Click(r.left + 20, r.top + 20);
    }
    std::string Tip(int i) const {
        // The cast holds because SetUp gave every button a CCtlTip.
        return static_cast<Ctl2D::CCtlTip*>(buttons[i]->GetTip())->GetLabel()->GetText();
    }
    static std::string Command(int n) {
        std::string command;
        CChatMgr::GetExpressionCommand(n, command);
        return command;
    }

    // Declared first, so it is destroyed last, after the controls and the picker.
    test::ControlWorld world;
    CCtlStatic root;
    CCtlPopMenu* menu = nullptr;
    CCtlButton* buttons[CExprPicker::kButtons] = {};
    CCtlStatic* backgrounds[2] = {};
    CCtlLabel* current = nullptr;
    CCtlLabel* total = nullptr;
    CExprPicker picker;
    NumberPicks picks;
};

TEST_F(ExprPickers, StartsHiddenOnPageOneOfTwoWithTheFirstPagesTips) {
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_TRUE(menu->IsDisabled());
    EXPECT_EQ(picker.GetPage(), 0);
    EXPECT_TRUE(backgrounds[0]->IsVisible());
    EXPECT_FALSE(backgrounds[1]->IsVisible());
    EXPECT_EQ(total->GetText(), "2");
    EXPECT_EQ(current->GetText(), "1");
    for (CCtlLabel* l : {total, current}) {
        EXPECT_EQ(l->m_outlineColour, 0xFF5D1F00u);
        EXPECT_EQ(l->m_outlineStyle, 2);
    }
    EXPECT_EQ(Tip(0), Command(0));
    EXPECT_EQ(Tip(23), Command(23));
}

TEST_F(ExprPickers, TurningThePageKeepsTheMenuOpenAndTwiceComesBack) {
    picker.Show(true);
    // Both directions wrap: next on page 1 returns to 0, and previous on page 0 goes to 1. The
    // label shows the page counted from one.
    const struct {
        const char* button;
        int page;
        const char* shown;
    } steps[] = {{"nextexp", 1, "2"}, {"nextexp", 0, "1"}, {"preexp", 1, "2"}, {"preexp", 0, "1"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        // The name's first letter tells nextexp from preexp.
        Click(s.button[0] == 'n' ? 80 : 30, 230);
        EXPECT_EQ(picker.GetPage(), s.page);
        EXPECT_EQ(current->GetText(), s.shown);
        EXPECT_EQ(backgrounds[s.page]->IsVisible(), true);
        EXPECT_EQ(backgrounds[1 - s.page]->IsVisible(), false);
        EXPECT_TRUE(menu->IsVisible());
        for (CCtlButton* b : buttons) {
            EXPECT_TRUE(b->IsVisible());
            EXPECT_FALSE(b->IsDisabled());
        }
        // Button 5 stands for expression 5 on page 0 and 5 + 24 = 29 on page 1.
        EXPECT_EQ(Tip(5), Command(5 + 24 * s.page));
    }
    EXPECT_TRUE(picks.numbers.empty());
}

TEST_F(ExprPickers, AButtonFiresItsExpressionNumberOnItsPage) {
    const struct {
        int page;
        int button;
        int fired;
    } cases[] = {{0, 0, 0}, {0, 23, 23}, {1, 5, 29}, {1, 0, 24}, {1, 23, 47}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fired);
        // A pick closes the menu, so each case has to open it again.
        picker.Show(true);
        // With two pages that wrap, one click on next reaches the other page from either side,
        // whatever page the previous case left.
        if (picker.GetPage() != c.page) {
            Click(80, 230);
        }
        picks.numbers.clear();
        ClickButton(c.button);
        EXPECT_EQ(picks.numbers, std::vector<int>{c.fired});
        EXPECT_FALSE(menu->IsVisible()) << "a pick closes the menu";
    }
}

TEST_F(ExprPickers, ClicksFromOtherControlsAreIgnored) {
    CCtlStatic stranger;
    // The sender travels as an integer. It is converted to IControl* first because a base pointer
    // may differ from the object's own address.
    picker.OnPick(1, reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(&stranger)), 0);
    // A sender of 0 must be ignored as well, not followed as a pointer.
    picker.OnPick(1, 0, 0);
    EXPECT_TRUE(picks.numbers.empty());
}

} // namespace
