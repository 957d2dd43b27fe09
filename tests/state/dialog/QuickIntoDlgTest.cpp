// The quick join: choices to mode and sub-mode, the chosen pictures, the wheel
// without wrap scrolling one row, four rows in view, the join flag only on a double click.
#include <gtest/gtest.h>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "state/dialog/QuickIntoDlg.h"
#include "system/File.h"
#include "system/UIPicMgr.h"
#include "tests/state/dialog/DialogFixture.h"
#include "tests/support/Mouse.h"

namespace dlgtest {
namespace {

class QuickIntoDlgTest : public DialogWorld {
protected:
    CQuickIntoDlg* OpenQuick() { return Open(new CQuickIntoDlg); }
    void Wheel(int notches) { test::Wheel(*ui, notches); }
    // A click on the scroll bar's lower arrow.
    void ScrollDown() {
        Ctl2D::CCtlBase* bar = g_pZorUIMgr->FindControl("checkscroll");
        ASSERT_NE(bar, nullptr);
        test::ClickAt(*ui, *bar, static_cast<float>(bar->Width()) / 2,
                      static_cast<float>(bar->Height() - bar->Width() / 2));
        Step(); // the bar reports its move on the next frame
    }
    std::vector<int> ShownRows() const {
        std::vector<int> rows;
        for (int i = 0; i < 9; ++i) {
            if (Shown("dlg_" + std::to_string(i))) {
                rows.push_back(i);
            }
        }
        return rows;
    }
    uint32_t Picture(int i) const {
        auto* s = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl("check_" + std::to_string(i)));
        const auto& frames = s->GetBackground()->GetFrames();
        return frames.empty() ? 0 : frames[0];
    }
};

TEST_F(QuickIntoDlgTest, ChoicesGiveModeAndSubMode) {
    auto* d = OpenQuick();
    EXPECT_EQ(d->mode, 255);
    EXPECT_EQ(d->Chosen(), -1);
    const uint8_t want[9][2] = {{255, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 2},
                                {4, 0},   {5, 0}, {6, 0}, {0, 3}};
    for (int i = 0; i < 9; ++i) {
        if (!Shown("check_" + std::to_string(i))) {
            ScrollDown(); // four rows in view
        }
        Fire("check_" + std::to_string(i));
        EXPECT_EQ(d->mode, want[i][0]) << i;
        EXPECT_EQ(d->subMode, want[i][1]) << i;
        EXPECT_EQ(d->third, 0);
        EXPECT_EQ(d->Chosen(), i);
        for (int j = 0; j < 9; ++j) {
            // Its own flag: rows out of view hide their markers with them.
            EXPECT_EQ(g_pZorUIMgr->FindControl("checklabel" + std::to_string(j))->IsVisible(), i == j)
                << i << ' ' << j;
            EXPECT_EQ(d->chosen[j], i == j ? 1 : 0);
        }
    }
}

// A check box tells its lists nothing of the mouse passing over it (its own hover picture
// lights it), so the lit picture is the chosen one's.
TEST_F(QuickIntoDlgTest, TheChoiceShowsTheLitPicture) {
    SetCurrentArc("Datas\\UI.bin");
    pictures->LoadPics("lobbydlg\\QuickIntoDlg\\");
    OpenQuick();
    const uint32_t lit0 = pictures->GetPicture("lobbydlg\\QuickIntoDlg\\mode0true.an");
    const uint32_t lit3 = pictures->GetPicture("lobbydlg\\QuickIntoDlg\\mode3true.an");
    ASSERT_NE(lit3, 0u);
    EXPECT_EQ(Picture(0), lit0);
    EXPECT_NE(Picture(3), lit3);
    Fire("check_3");
    EXPECT_EQ(Picture(3), lit3);
}

TEST_F(QuickIntoDlgTest, TheWheelStepsWithoutWrapAndScrollsOneRow) {
    auto* d = OpenQuick();
    EXPECT_EQ(ShownRows(), (std::vector<int>{0, 1, 2, 3}));
    const float top = g_pZorUIMgr->FindControl("quickrows")->m_y;
    Wheel(-1); // no choice yet: nothing
    EXPECT_EQ(d->Chosen(), -1);
    Fire("check_0");
    Wheel(1); // the first: nothing before it
    EXPECT_EQ(d->Chosen(), 0);
    for (int i = 1; i <= 3; ++i) {
        Wheel(-1);
    }
    EXPECT_EQ(d->Chosen(), 3);
    EXPECT_EQ(ShownRows(), (std::vector<int>{0, 1, 2, 3}));
    Wheel(-1);
    EXPECT_EQ(d->Chosen(), 4);
    EXPECT_EQ(ShownRows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g_pZorUIMgr->FindControl("quickrows")->m_y, top - 69);
    for (int i = 0; i < 6; ++i) {
        Wheel(-1);
    }
    EXPECT_EQ(d->Chosen(), 8);
    EXPECT_EQ(d->mode, 0);
    EXPECT_EQ(d->subMode, 3);
    EXPECT_EQ(ShownRows(), (std::vector<int>{5, 6, 7, 8}));
    Wheel(1);
    EXPECT_EQ(d->Chosen(), 7);
    EXPECT_EQ(ShownRows(), (std::vector<int>{5, 6, 7, 8}));
    // The bar's own scrolling shows four rows from its position.
    d->OnScroll(0, 2);
    EXPECT_EQ(ShownRows(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(g_pZorUIMgr->FindControl("quickrows")->m_y, top - 138);
}

TEST_F(QuickIntoDlgTest, OnlyADoubleClickJoins) {
    auto* d = OpenQuick();
    ScrollDown();
    ScrollDown(); // rows 2 to 5 in view
    Fire("check_5");
    Fire("check_5", 3);
    CloseFrames();
    EXPECT_TRUE(d->IsClosed());
    EXPECT_TRUE(d->IsJoinRequested());
    EXPECT_EQ(d->mode, 4);
    for (const char* close : {"dlg_cancel", "dlg_close", ""}) {
        auto* q = OpenQuick();
        Fire("check_2");
        if (*close != '\0') {
            Fire(close);
        } else {
            q->OnEscape();
        }
        CloseFrames();
        EXPECT_TRUE(q->IsClosed()) << close;
        EXPECT_FALSE(q->IsJoinRequested()) << close;
    }
}

} // namespace
} // namespace dlgtest
