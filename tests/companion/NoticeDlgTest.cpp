/*
 * Checks the notice box: which result each way of closing it gives, how its text is cut and
 * placed, and how it looks. The style decides the controls: 1 and 3 have a tick box, 2 and 3 a
 * Cancel button. Most tests create the box and post input to it themselves, while DoModal creates
 * it and runs the loop until it is closed. The results depend on both the button and the tick, so
 * a case sets the tick first and then acts.
 */
#include <gtest/gtest.h>

#include "companion/NoticeDlg.h"
#include "platform/text/Gbk.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/support/CanvasScreen.h"

namespace {

using comptest::At;
using comptest::Pump;

class NoticeTest : public comptest::CompanionTest {
protected:
    // Press and release are both queued before the pump, so the box handles them as one complete
    // click.
    static void Click(CNoticeDlg& box, int x, int y) {
        plat::PostMessage(box.GetSafeHwnd(), plat::WM_LBUTTONDOWN, 0, At(x, y));
        plat::PostMessage(box.GetSafeHwnd(), plat::WM_LBUTTONUP, 0, At(x, y));
        Pump();
    }
};

// OK gives 1, or 0 when ticked; Cancel gives 3, or 2 when ticked; Escape gives 2 either way, and
// Enter answers like OK. Clicking where Cancel would be in a style without it does nothing, so the
// box stays open.
TEST_F(NoticeTest, ResultsByStyle) {
    enum Action { Ok, Cancel, Escape, Enter };
    struct Case {
        uint32_t style;
        bool tick;
        Action action;
        int result; // -1: the box stays open
    };
    const Case cases[] = {
        {0, false, Ok, 1},     {0, false, Cancel, -1}, {0, false, Escape, 2}, {0, false, Enter, 1},
        {1, false, Ok, 1},     {1, true, Ok, 0},       {1, true, Escape, 2},  {1, true, Enter, 0},
        {2, false, Ok, 1},     {2, false, Cancel, 3},  {3, false, Ok, 1},     {3, true, Ok, 0},
        {3, false, Cancel, 3}, {3, true, Cancel, 2},   {3, true, Escape, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " tick " << c.tick << " action " << c.action);
        CNoticeDlg box(c.style, "text");
        ASSERT_TRUE(box.Create());
        // OK moves with the style: its left edge is at 80 when it stands alone and at 40 when
        // Cancel takes the place at 120.
        const bool withCancel = c.style >= 2;
        if (c.tick) {
            Click(box, 14 + 5, 88 + 5);
            ASSERT_EQ(box.CheckBox().GetCheck(), 1);
        }
        switch (c.action) {
        case Ok: Click(box, (withCancel ? 40 : 80) + 30, 108 + 10); break;
        case Cancel: Click(box, 120 + 30, 108 + 10); break;
        case Escape: plat::PostMessage(box.GetSafeHwnd(), plat::WM_KEYDOWN, plat::VK_ESCAPE, 0); break;
        case Enter: plat::PostMessage(box.GetSafeHwnd(), plat::WM_KEYDOWN, plat::VK_RETURN, 0); break;
        }
        // Delivers the key messages, which are only posted above. After a click the queue has
        // already been pumped.
        Pump();
        // The result is read only from a box that has ended; -1 stands for one still open.
        EXPECT_EQ(box.IsEnded() ? box.GetResult() : -1, c.result);
    }
}

// DoModal runs its own loop: what waits in the queue (here a helper window's message that
// clicks OK once the box is up) is handled inside it.
TEST_F(NoticeTest, DoModalRunsItsOwnLoop) {
    CNoticeDlg box(1, "modal");
    plat::HWND driver = plat::CreateSurfaceWindow({}, [&](plat::HWND, uint32_t msg, uint64_t, int64_t) {
        if (msg == plat::WM_USER) {
            // The point (80 + 30, 108 + 10) is inside the lone OK button of style 1. The window
            // handle is asked for here because the box has no window until DoModal makes it.
            plat::PostMessage(box.GetSafeHwnd(), plat::WM_LBUTTONDOWN, 0, At(110, 118));
            plat::PostMessage(box.GetSafeHwnd(), plat::WM_LBUTTONUP, 0, At(110, 118));
        }
        return int64_t{0};
    });
    // Queued first, since DoModal returns only after the box is closed and nothing after it could
    // click.
    plat::PostMessage(driver, plat::WM_USER, 0, 0);
    EXPECT_EQ(box.DoModal(), 1);
    EXPECT_FALSE(box.IsWindowVisible());
    plat::DestroyWindow(driver);
}

// At most 259 bytes are kept. 130 two-byte characters are cut to 129, which is 258 bytes; with "a"
// in front, 1 + 258 fills the limit exactly. A text of 259 bytes is kept whole.
TEST_F(NoticeTest, LongTextIsCutBetweenCharacters) {
    struct Case {
        std::string text;
        std::size_t kept;
    };
    const std::string han = plat::Gbk("券");
    std::string evenHan;
    for (int i = 0; i < 130; ++i) {
        evenHan += han; // 260 bytes: 259 would split the last character
    }
    const Case cases[] = {
        {evenHan, 258},
        {"a" + evenHan, 259},
        {std::string(400, 'x'), 259},
        {std::string(259, 'y'), 259},
    };
    for (const Case& c : cases) {
        CNoticeDlg box(0, c.text.c_str());
        EXPECT_EQ(std::strlen(box.GetText()), c.kept);
        EXPECT_EQ(std::string(box.GetText()), c.text.substr(0, c.kept));
    }
}

// In the styles with a tick box the text rectangle is 16 lower in height, 46 instead of 62, which
// leaves room for the box; its left edge and width stay the same.
TEST_F(NoticeTest, TextRectangleByStyleAndNothingWithoutBackground) {
    for (uint32_t style : {0u, 1u, 2u, 3u}) {
        CNoticeDlg box(style, plat::Gbk("你好"));
        ASSERT_TRUE(box.Create());
        plat::canvas::RecordingCanvas canvas(CNoticeDlg::kWidth, CNoticeDlg::kHeight);
        box.Render(canvas);
        const auto text = std::find_if(canvas.ops.begin(), canvas.ops.end(),
                                       [](const auto& op) { return op.kind == plat::canvas::RecordingCanvas::Op::Text; });
        // Stops the test before the iterator is dereferenced if no text was drawn.
        ASSERT_NE(text, canvas.ops.end());
        EXPECT_EQ(text->rect.h, style == 1 || style == 3 ? 46 : 62);
        EXPECT_EQ(text->rect.x, 9);
        EXPECT_EQ(text->rect.w, 201);
        EXPECT_TRUE(text->style.wrap);
        EXPECT_EQ(text->style.points, 10.0);
        EXPECT_EQ(text->style.colour, 0xFFFFFFFFu);
        EXPECT_EQ(text->text, plat::Gbk("你好"));
    }
    // Comes after the loop because the boxes there need the background. Without it the box can
    // still be created, but it draws no text.
    RemoveEntry("UI_Mini/NoticeDlg/NoticeDlg_Bg.png");
    CNoticeDlg bare(0, "text");
    ASSERT_TRUE(bare.Create());
    plat::canvas::RecordingCanvas canvas(CNoticeDlg::kWidth, CNoticeDlg::kHeight);
    bare.Render(canvas);
    for (const auto& op : canvas.ops) {
        EXPECT_NE(op.kind, plat::canvas::RecordingCanvas::Op::Text);
    }
}

TEST_F(NoticeTest, GoldenBoxes) {
    struct Case {
        uint32_t style;
        const char* golden;
        const char* text;
    };
    const Case cases[] = {
        {1, "companion-notice-style1", "欢迎使用！本提示只显示一次，勾选后不再显示。"},
        {3, "companion-notice-style3", "播放这首歌曲需要一张欢乐券，是否继续？这段文字较长，会换行并在矩形底部被截断，不会越过复选框。"},
    };
    for (const Case& c : cases) {
        CNoticeDlg box(c.style, plat::Gbk(c.text));
        ASSERT_TRUE(box.Create());
        // The point is inside the tick box. Only the press is sent, so the picture shows the box
        // before any release.
        plat::PostMessage(box.GetSafeHwnd(), plat::WM_LBUTTONDOWN, 0, At(19, 93));
        Pump();
        const test::Picture shown =
            test::Painted(CNoticeDlg::kWidth, CNoticeDlg::kHeight,
                          [&box](plat::canvas::ICanvas& canvas) { box.Render(canvas); });
        test::ExpectGolden(c.golden, shown, test::GoldenMode::Exact);
    }
}

} // namespace
