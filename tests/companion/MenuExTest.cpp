/*
 * Checks the skinned tray menu from loading to the chosen command: item texts and heights, what is
 * drawn, and where the popup opens. A menu gets its three information texts first, is then loaded,
 * and hands out its popups by position. Layout stacks the items from the top, and the same rows
 * decide what is drawn and which command a point belongs to. Tracking blocks in a loop of its own,
 * so those tests queue a message to a helper window beforehand and act from its handler while the
 * popup is up.
 */
#include <gtest/gtest.h>

#include "companion/MenuEx.h"
#include "platform/text/Gbk.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/support/CanvasScreen.h"

namespace {

using comptest::At;
using Op = plat::canvas::RecordingCanvas::Op;

// The texts are set before LoadMenu so that the loaded items carry them. Their closing blank is
// significant: it makes an item an information line, which is taller, grey and cannot be chosen.
// Callers hold on to the returned menu while they use the popup taken from it.
std::unique_ptr<CMenuEx> TrayMenu(const std::string& info1 = plat::Gbk("在线时间 1:02:03 ")) {
    auto menu = std::make_unique<CMenuEx>();
    menu->m_info1 = info1;
    menu->m_info2 = "ID dancer ";
    menu->m_info3 = plat::Gbk("欢乐券 12 ");
    EXPECT_TRUE(menu->LoadMenu(companion::IDR_TRAY_MENU, "UI_Mini/Menu.bmp"));
    return menu;
}

TEST(MenuEx, ItemsFillThePictureFromTheTop) {
    auto menu = TrayMenu();
    CMenuEx* popup = menu->GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->Items().size(), 32u);
    const auto rects = popup->Layout();
    std::vector<int> heights;
    for (const auto& r : rects) {
        heights.push_back(r.h);
        EXPECT_EQ(r.w, 130);
    }
    // Three information lines of 20, eight items of 1, eight commands of 17 and thirteen items of
    // 1: 60 + 8 + 136 + 13 = 217, one less than the height of 218 the popup is drawn at.
    const std::vector<int> expected = {20, 20, 20, 1, 1, 1, 1, 1, 1, 1, 1, 17, 17, 17, 17, 17,
                                       17, 17, 17, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(heights, expected);
    EXPECT_EQ(rects.back().y + rects.back().h, 217);
    EXPECT_EQ(popup->Items()[0].record->text, plat::Gbk("在线时间 1:02:03 "));
    EXPECT_EQ(popup->Items()[12].record->commandId, 32785);
    // A command whose text ends with a blank is an information line: 20 high.
    MenuItemRecord blank{"Ready ", 32776, {-1, -1, -1}};
    int w = 0, h = 0;
    // The measured width of 117 is narrower than the 130 of the laid out item. It equals the width
    // of the hover frame, 130 - 7 - 6.
    CMenuEx::MeasureItem(blank, w, h);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(w, 117);
}

// Counts recorded drawing operations instead of comparing pixels. Item 1 is an information line
// and gets no frame although selected, item 12 is a command and gets one, and -1 selects nothing.
TEST(MenuEx, GreyInformationAndTheFrameOnHover) {
    auto menu = TrayMenu();
    CMenuEx* popup = menu->GetSubMenu(0);
    struct Case {
        int selected;
        bool framed;
    };
    for (const Case c : {Case{1, false}, Case{12, true}, Case{-1, false}}) {
        plat::canvas::RecordingCanvas canvas(130, 218);
        popup->Render(canvas, c.selected);
        int frames = 0;
        int greyTexts = 0;
        int plainTexts = 0;
        for (const Op& op : canvas.ops) {
            // The frame is recognised by its fill colour alone.
            if (op.kind == Op::Fill && op.colour == 0xFF982C9Cu) {
                ++frames;
                EXPECT_EQ(op.rect.x, 7);
                EXPECT_EQ(op.rect.w, 130 - 7 - 6);
                EXPECT_EQ(op.rect.y, popup->Layout()[static_cast<std::size_t>(c.selected)].y);
            }
            if (op.kind == Op::Text) {
                (op.style.disabled ? greyTexts : plainTexts)++;
                EXPECT_FALSE(op.style.wrap);
            }
        }
        EXPECT_EQ(frames, c.framed ? 1 : 0);
        // Three information lines and the eight commands of height 17 draw text; the 21 items of
        // height 1 draw none.
        EXPECT_EQ(greyTexts, 3);
        EXPECT_EQ(plainTexts, 8);
    }
}

// The item is drawn alone on a cleared canvas, so a pixel with any alpha comes from it. The text
// is too long for one line, and a wrapped second line would show up below the 20 pixels of the
// item.
TEST(MenuEx, LongInformationIsCutByItsItem) {
    auto menu = TrayMenu(plat::Gbk("在线时间 一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十 "));
    CMenuEx* popup = menu->GetSubMenu(0);
    plat::canvas::Canvas alone(130, 218);
    alone.Clear(0);
    const auto rects = popup->Layout();
    popup->DrawItem(alone, popup->Items()[0], rects[0], false);
    for (int y = 0; y < 218; ++y) {
        for (int x = 0; x < 130; ++x) {
            if ((alone.PixelAt(x, y) >> 24) != 0) {
                ASSERT_LT(y, rects[0].h) << "drawn below its item at " << x << "," << y;
            }
        }
    }
}

// The information texts replace the first items of each popup, whatever the resource holds there:
// "x" becomes "one ", and "a", "b" and "c" give way in the nested popup so that only "d" keeps its
// text.
TEST(MenuEx, NestedPopupGetsItsOwnMenuAndTheInformationTexts) {
    using R = companion::MenuResourceItem;
    std::vector<R> inner = {{R::Command, 1, "a", false, {}}, {R::Command, 2, "b", false, {}},
                            {R::Command, 3, "c", false, {}}, {R::Command, 4, "d", false, {}}};
    std::vector<R> outer = {{R::Command, 10, "x", false, {}}, {R::Popup, 0, "More", false, inner}};
    std::vector<R> top = {{R::Popup, 0, "Menu", false, outer}};
    CMenuEx menu;
    menu.m_info1 = "one ";
    menu.m_info2 = "two ";
    menu.m_info3 = "three ";
    ASSERT_TRUE(menu.LoadMenu(top));
    CMenuEx* first = menu.GetSubMenu(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Items()[0].record->text, "one ");
    EXPECT_EQ(first->Items()[1].record->commandId, -1);
    // The index is the item's position and not a count of popups: "More" is the only popup here,
    // yet it is found at 1.
    CMenuEx* nested = first->GetSubMenu(1);
    ASSERT_NE(nested, nullptr);
    std::vector<std::string> texts;
    for (const auto& item : nested->Items()) {
        texts.push_back(item.record->text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one ", "two ", "three ", "d"}));
}

// The points are relative to the popup. The commands start at y = 60 + 8 = 68 and are 17 high, so
// y = 90 falls in the second (85 to 101), the item 12 with command 32785, and y = 190 in the
// eighth and last (187 to 203). A release on an information line leaves the menu open, which is
// why that case needs Escape to end.
TEST(MenuEx, TrackingGivesTheChosenCommand) {
    plat::UseNullWindowBackend();
    struct Case {
        const char* what;
        std::vector<plat::MSG> input; // to the popup, in order
        uint32_t chosen;
    };
    const Case cases[] = {
        {"a command", {{nullptr, plat::WM_MOUSEMOVE, 0, At(40, 90)}, {nullptr, plat::WM_LBUTTONUP, 0, At(40, 90)}}, 32785},
        {"a grey line, then Escape",
         {{nullptr, plat::WM_LBUTTONUP, 0, At(40, 10)}, {nullptr, plat::WM_KEYDOWN, plat::VK_ESCAPE, 0}}, 0},
        {"a press outside", {{nullptr, plat::WM_LBUTTONDOWN, 0, At(-20, 40)}}, 0},
        {"the last command by the right button", {{nullptr, plat::WM_RBUTTONUP, 0, At(60, 190)}}, 32778},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto menu = TrayMenu();
        CMenuEx* popup = menu->GetSubMenu(0);
        // A helper window's message, handled inside the menu's loop, sends the input to
        // the popup.
        plat::HWND helper = plat::CreateSurfaceWindow({}, [&](plat::HWND, uint32_t msg, uint64_t, int64_t) {
            if (msg == plat::WM_USER) {
                for (const plat::MSG& m : c.input) {
                    // The cases leave the window of each message null because the popup's window
                    // does not exist until tracking starts; it is looked up here, inside the loop.
                    plat::PostMessage(popup->TrackingWindow(), m.message, m.wParam, m.lParam);
                }
            }
            return int64_t{0};
        });
        // Posted before the call below, which does not return until the menu closes.
        plat::PostMessage(helper, plat::WM_USER, 0, 0);
        EXPECT_EQ(popup->TrackPopupMenu(100, 100), c.chosen);
        EXPECT_EQ(popup->TrackingWindow(), nullptr);
        plat::DestroyWindow(helper);
    }
}

// The popup is 130 x 218. At x = 1000 centring gives 935, which would end at 1065, so it moves
// left to 894. At (20, 700) the left edge would be -45 and becomes 0, and the bottom would be 918
// on a screen of 768, so the popup ends at the pointer instead, with its top at 482.
TEST(MenuEx, TrackedCentredBelowThePointerAndKeptOnTheScreen) {
    plat::UseNullWindowBackend(); // a 1024 x 768 screen
    struct Case {
        int x, y;
        int left, top;
    } cases[] = {
        {500, 300, 500 - 65, 300},  // centred on the pointer
        {1000, 300, 1024 - 130, 300}, // moved in from the right edge
        {20, 700, 0, 700 - 218},    // from the left edge, and opened upwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto menu = TrayMenu();
        CMenuEx* popup = menu->GetSubMenu(0);
        plat::WinRect at{};
        plat::HWND helper = plat::CreateSurfaceWindow({}, [&](plat::HWND, uint32_t msg, uint64_t, int64_t) {
            if (msg == plat::WM_USER) {
                // The rectangle has to be read while the menu is tracked, as TrackingWindow is
                // null again afterwards. Escape then lets TrackPopupMenu return.
                plat::GetWindowRect(popup->TrackingWindow(), at);
                plat::PostMessage(popup->TrackingWindow(), plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
            }
            return int64_t{0};
        });
        plat::PostMessage(helper, plat::WM_USER, 0, 0);
        EXPECT_EQ(popup->TrackPopupMenu(c.x, c.y), 0u);
        EXPECT_EQ(at.left, c.left);
        EXPECT_EQ(at.top, c.top);
        EXPECT_EQ(at.right - at.left, 130);
        plat::DestroyWindow(helper);
    }
}

// Item 13 is one of the commands, so the picture includes a hover frame.
TEST(MenuEx, GoldenWithInformationLines) {
    auto menu = TrayMenu();
    CMenuEx* popup = menu->GetSubMenu(0);
    const test::Picture shown = test::Painted(
        130, 218, [popup](plat::canvas::ICanvas& canvas) { popup->Render(canvas, 13); });
    test::ExpectGolden("companion-tray-menu", shown, test::GoldenMode::Exact);
}

} // namespace
