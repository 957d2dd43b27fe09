// The pop-up menu: placing at the pointer, closing on an item's click or an outside left
// press (which goes on below), and staying open once when asked.
#include <gtest/gtest.h>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlPopMenu.h"
#include "system/InputMgrDInput.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlButton;
using Ctl2D::CCtlPopMenu;
using Ctl2D::CCtlStatic;
using Ctl2D::CtlCapture;
using test::Mouse;

class PointerAt : public CInputMgrDInput {
public:
    void GetMousePos(int32_t& px, int32_t& py) override {
        px = x;
        py = y;
    }
    int32_t x = 0, y = 0;
};

struct MenuClicks {
    int n = 0;
    void On(uintptr_t, uintptr_t, uintptr_t) { ++n; }
};

class PopMenus : public ::testing::Test {
protected:
    void SetUp() override {
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT whole{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
        below = new CCtlButton;
        RECT b{0, 0, 800, 600};
        ASSERT_TRUE(
            below->Create("n.an", nullptr, nullptr, nullptr, nullptr, &b, nullptr, &root, -1));
        // List 6 counts presses on the button below, while list 2 on the item counts completed
        // clicks.
        below->List(6).Append(MakeMemberDelegate(&pressesBelow, &MenuClicks::On));
        menu = new CCtlPopMenu;
        RECT m{0, 0, 120, 80};
        ASSERT_TRUE(menu->Create(nullptr, &m, &root, -1));
        item = new CCtlButton;
        RECT i{0, 0, 120, 20};
        ASSERT_TRUE(
            item->Create("n.an", nullptr, nullptr, nullptr, nullptr, &i, nullptr, menu, -1));
        item->List(2).Append(MakeMemberDelegate(&itemClicks, &MenuClicks::On));
    }
    void Click(int x, int y) {
        root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, x, y));
        root.ProcessInput(Mouse(INPUT_LBUTTON_UP, x, y));
    }
    // The move comes before the menu is shown, and the menu is enabled again because closing it
    // disables it.
    void Open(int x, int y) {
        pointer.x = x;
        pointer.y = y;
        menu->MoveToCursor();
        menu->SetVisible(true);
        menu->SetEnabled(true);
    }

    test::ControlWorld world;
    PointerAt pointer;
    CCtlStatic root;
    CCtlButton* below = nullptr;
    CCtlPopMenu* menu = nullptr;
    CCtlButton* item = nullptr;
    MenuClicks pressesBelow, itemClicks;
};

TEST_F(PopMenus, OpensAtThePointerOrLeftOfAndAboveItNearTheEdges) {
    // The menu is 120 x 80. At x 700 it would end at 820, past 800, so it opens at 700 - 120 =
    // 580. Touching the edge is enough to flip: 680 + 120 = 800 gives 560, while 679 stays. At y
    // 550 it would end at 630, past 600, so it moves up to 470.
    struct Case {
        int px, py, x, y;
    } cases[] = {{700, 100, 580, 100}, {100, 100, 100, 100}, {680, 100, 560, 100},
                 {679, 519, 679, 519}, {100, 550, 100, 470}, {790, 590, 670, 510}};
    for (const Case& c : cases) {
        Open(c.px, c.py);
        EXPECT_EQ(menu->m_x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(menu->m_y, c.y) << c.px << "," << c.py;
    }
}

TEST_F(PopMenus, AnItemClickClosesItUnlessKeptOpenOnce) {
    Open(100, 100);
    // The request covers one item click: the first leaves the menu open and the second closes it.
    menu->KeepOpenOnce();
    Click(110, 105);
    EXPECT_EQ(itemClicks.n, 1) << "the owner's handler runs as well";
    EXPECT_TRUE(menu->IsShown());
    Click(110, 105);
    EXPECT_EQ(itemClicks.n, 2);
    EXPECT_FALSE(menu->IsShown());
    EXPECT_TRUE(menu->IsDisabled());
}

TEST_F(PopMenus, AnOutsideLeftPressClosesItAndGoesOnButMovesAndRightPressesDoNot) {
    Open(100, 100);
    EXPECT_TRUE(menu->OnInput(Mouse(INPUT_MOUSE_MOVE, 150, 120))) << "inside";
    EXPECT_FALSE(menu->OnInput(Mouse(INPUT_MOUSE_MOVE, 500, 500)));
    EXPECT_FALSE(menu->OnInput(Mouse(INPUT_RBUTTON_DOWN, 500, 500)));
    EXPECT_TRUE(menu->IsShown());
    EXPECT_TRUE(menu->OnInput(Mouse(INPUT_LBUTTON_DOWN, 150, 120))) << "a press inside is kept";
    EXPECT_TRUE(menu->IsShown());
    root.ProcessInput(Mouse(INPUT_LBUTTON_UP, 150, 120));
    CtlCapture::held = false;
    // Counting starts afresh, so the 1 expected below can only come from the outside press.
    pressesBelow.n = 0;
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 500, 500));
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(pressesBelow.n, 1) << "the press reaches the control under the pointer";
}

TEST_F(PopMenus, ItemsAddedAfterTheFirstRecordAreNotHooked) {
    Open(100, 100);
    // This record reaches the open menu before the late item exists, which is what leaves that
    // item without the closing hook.
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 150, 150));
    auto* late = new CCtlButton;
    RECT r{0, 40, 120, 60};
    ASSERT_TRUE(late->Create("n.an", nullptr, nullptr, nullptr, nullptr, &r, nullptr, menu, -1));
    // The late item covers y 140 to 160 on screen, so this click lands on it and the menu stays
    // open.
    Click(110, 145);
    EXPECT_TRUE(menu->IsShown());
}

} // namespace
