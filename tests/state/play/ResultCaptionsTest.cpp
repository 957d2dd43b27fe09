// The totals under the results' rows as the sample lays them out: every number a player
// reads there stands under a caption of its own that says what it counts, in each of the
// results' layouts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "state/play/StatisticDlg.h"
#include "tests/state/RoomFixture.h"

namespace {

// Opens the results dialog once per layout and matches totals to captions purely by where they lie
// on the screen. The kind and the room's fields make the dialog choose its layout; the path in the
// table gives only the picture folder and the trace text. Once the dialog is shown, its visible
// labels are gathered, and each total then looks among them for its caption.
class ResultCaptions : public roomtest::RoomWorld {};

// Starts from the control's own corner and lets RectToScreen move it, so controls under different
// parents can be compared.
RECT OnScreen(const Ctl2D::CCtlBase& c) {
    RECT r{0, 0, c.Width(), c.Height()};
    c.RectToScreen(&r);
    return r;
}

// Every shown label under the control that says something.
void CollectWords(Ctl2D::CCtlBase& c, std::vector<Ctl2D::CCtlLabel*>& out) {
    // A hidden control ends the walk for its whole subtree, so a label under a hidden window is
    // left out whatever its own flag.
    if (!c.IsVisible()) {
        return;
    }
    if (auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(&c);
        label != nullptr && !label->GetText().empty()) {
        out.push_back(label);
    }
    for (Ctl2D::CCtlBase* child = c.GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        CollectWords(*child, out);
    }
}

TEST_F(ResultCaptions, EveryTotalStandsUnderItsOwnCaption) {
    const struct {
        const char* layout;
        uint8_t kind;
        uint8_t server, showTime, subMode;
    } layouts[] = {
        {"Statis\\ZorStatistic.xml", 0, 0, 0, 0},
        {"Statis\\ZorShowTimeStatistic.xml", 0, 0, 1, 0},
        {"Statis\\ZorItemStatistic.xml", 5, 0, 0, 0},
        {"Statis\\ZorMoveUpStatistic.xml", 0, 0, 0, 3},
        {"Statis\\ZorPetStatistic.xml", 6, 0, 0, 0},
        {"MatchStatis\\ZorStatistic.xml", 0, 5, 0, 0},
        {"MatchStatis\\ZorShowTimeStatistic.xml", 0, 5, 1, 0},
        {"MatchStatis\\ZorItemStatistic.xml", 5, 5, 0, 0},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        const std::string folder = std::string(l.layout).substr(0, std::string(l.layout).find('\\'));
        pictures->LoadPics((folder + "\\").c_str());
        // All three are set on every pass, before the dialog is built, so nothing carries over
        // from the previous layout.
        room->currentServer = l.server;
        room->showTime = l.showTime;
        room->subMode = l.subMode;
        CStatisticDlg dlg(l.kind, 0, 0);
        dlg.SetSpectator(false);
        dlg.Show();
        std::vector<Ctl2D::CCtlLabel*> words;
        CollectWords(*g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_DIALOG), words);

        std::vector<const char*> totals = {"exp", "expadd", "expall", "G1", "G2", "G"};
        if (l.kind == 6) {
            totals.insert(totals.end(), {"CookyNum", "PetMood", "pro_exp"});
        }
        std::set<Ctl2D::CCtlLabel*> used;
        for (const char* name : totals) {
            SCOPED_TRACE(name);
            Ctl2D::CCtlBase* total = g_pZorUIMgr->FindControl(name);
            ASSERT_NE(total, nullptr);
            const RECT t = OnScreen(*total);
            // A caption ends at most 8 pixels over the number and starts where it starts.
            Ctl2D::CCtlLabel* caption = nullptr;
            for (Ctl2D::CCtlLabel* w : words) {
                const RECT c = OnScreen(*w);
                // For a total at left 50, top 100, a label passes with its bottom from 92 to 100,
                // its left at most 54 and its right beyond 54. The total may be a label itself, so
                // it is ruled out first. If several pass, the last one gathered is kept.
                if (w != total && c.bottom <= t.top && c.bottom >= t.top - 8 &&
                    c.left <= t.left + 4 && c.right > t.left + 4) {
                    caption = w;
                }
            }
            ASSERT_NE(caption, nullptr) << "no caption over it";
            // The insert reports false when an earlier total of the same layout has already taken
            // this caption.
            EXPECT_TRUE(used.insert(caption).second)
                << "its caption also names another: " << caption->GetText();
        }
        pictures->UnloadPics((folder + "\\").c_str());
    }
}

} // namespace
