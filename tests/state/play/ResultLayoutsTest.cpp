// The results as the sample lays them out, in each of its layouts: the rows on an opaque
// band that no tag or score of the play screen shows through, the stage's upper part clear for
// the replay behind them, and every number of the totals under a caption of its own that
// says what it counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"
#include "system/UIPicMgr.h"
#include "tests/state/RankedRows.h"
#include "tests/state/RoomFixture.h"
#include "tests/support/PictureAlpha.h"

namespace {

class ResultLayouts : public roomtest::RoomWorld {
protected:
    struct Layout {
        const char* layout;
        uint8_t kind;
        uint8_t server, showTime, subMode;
    };
    static constexpr Layout kLayouts[] = {
        {"Statis\\ZorStatistic.xml", 0, 0, 0, 0},
        {"Statis\\ZorShowTimeStatistic.xml", 0, 0, 1, 0},
        {"Statis\\ZorItemStatistic.xml", 5, 0, 0, 0},
        {"Statis\\ZorMoveUpStatistic.xml", 0, 0, 0, 3},
        {"Statis\\ZorPetStatistic.xml", 6, 0, 0, 0},
        {"MatchStatis\\ZorStatistic.xml", 0, 5, 0, 0},
        {"MatchStatis\\ZorShowTimeStatistic.xml", 0, 5, 1, 0},
        {"MatchStatis\\ZorItemStatistic.xml", 5, 5, 0, 0},
    };
    // Opens the dialog as the room's mode picks the layout, with its folder loaded, and
    // runs check on it.
    template <class Check> void ForEachLayout(Check check) {
        for (const Layout& l : kLayouts) {
            SCOPED_TRACE(l.layout);
            const std::string path = l.layout;
            const std::string folder = path.substr(0, path.find('\\')) + "\\";
            pictures->LoadPics(folder.c_str());
            room->currentServer = l.server;
            room->showTime = l.showTime;
            room->subMode = l.subMode;
            {
                CStatisticDlg dlg(l.kind, 0, 0);
                dlg.SetSpectator(false);
                dlg.Show();
                check(l, dlg);
            }
            pictures->UnloadPics(folder.c_str());
        }
    }
};

RECT OnScreen(const Ctl2D::CCtlBase& c) {
    RECT r{0, 0, c.Width(), c.Height()};
    c.RectToScreen(&r);
    return r;
}

// Every shown label under the control that says something.
void CollectWords(Ctl2D::CCtlBase& c, std::vector<Ctl2D::CCtlLabel*>& out) {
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

// Every shown control whose background picture draws opaque, by its rectangle on the
// screen.
void CollectOpaque(Ctl2D::CCtlBase& c, std::vector<RECT>& out) {
    if (!c.IsVisible()) {
        return;
    }
    const auto* shown = dynamic_cast<Ctl2D::CCtlStatic*>(&c);
    const Ctl2D::CEftAnimation* back = shown != nullptr ? shown->GetBackground() : nullptr;
    if (back != nullptr && !back->GetFrames().empty() &&
        test::MostOpaque(back->GetFrames().front(), c.Width(), c.Height()) >= 0xF0) {
        out.push_back(OnScreen(c));
    }
    for (Ctl2D::CCtlBase* child = c.GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        CollectOpaque(*child, out);
    }
}

TEST_F(ResultLayouts, EveryTotalStandsUnderItsOwnCaption) {
    ForEachLayout([](const Layout& l, CStatisticDlg&) {
        std::vector<Ctl2D::CCtlLabel*> words;
        CollectWords(*g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_DIALOG), words);

        // Each total, or the pet's gain with the bar it fills, under a caption of its own.
        std::vector<std::vector<const char*>> totals = {{"exp"}, {"expadd"}, {"expall"},
                                                        {"G1"},  {"G2"},     {"G"}};
        if (l.kind == 6) {
            totals.insert(totals.end(), {{"CookyNum"}, {"PetMood"}, {"petexp_num", "pro_exp"}});
        }
        std::set<Ctl2D::CCtlLabel*> used;
        for (const std::vector<const char*>& group : totals) {
            Ctl2D::CCtlLabel* named = nullptr;
            for (const char* name : group) {
                SCOPED_TRACE(name);
                Ctl2D::CCtlBase* total = g_pZorUIMgr->FindControl(name);
                ASSERT_NE(total, nullptr);
                const RECT t = OnScreen(*total);
                // A caption ends at most 8 pixels over the number and starts where it starts.
                Ctl2D::CCtlLabel* caption = nullptr;
                for (Ctl2D::CCtlLabel* w : words) {
                    const RECT c = OnScreen(*w);
                    if (w != total && c.bottom <= t.top && c.bottom >= t.top - 8 &&
                        c.left <= t.left + 4 && c.right > t.left + 4) {
                        caption = w;
                    }
                }
                ASSERT_NE(caption, nullptr) << "no caption over it";
                if (named == nullptr) {
                    named = caption;
                    EXPECT_TRUE(used.insert(caption).second)
                        << "its caption also names another: " << caption->GetText();
                } else {
                    EXPECT_EQ(caption, named) << "not under its group's caption";
                }
            }
        }
    });
}

// With all six rows shown, each row lies on an opaque plate, so no tag or score of the play
// screen shows among them, and nothing opaque stands over the stage's upper part (the rows
// from 20 to 298), where the sample's cameras show the replay's dancers behind the results
// (BoardOverTheDancers holds every view of them).
TEST_F(ResultLayouts, TheRowsOnAnOpaqueBandAndTheStagesUpperPartClear) {
    ForEachLayout([](const Layout&, CStatisticDlg& dlg) {
        roomtest::FillRankedRows(dlg);
        std::vector<RECT> opaque;
        CollectOpaque(*g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_DIALOG), opaque);
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(n);
            Ctl2D::CCtlBase* rowWindow = g_pZorUIMgr->FindControl("Rank" + std::to_string(n));
            ASSERT_NE(rowWindow, nullptr);
            EXPECT_TRUE(rowWindow->IsShown());
            const RECT r = OnScreen(*rowWindow);
            EXPECT_TRUE(std::any_of(opaque.begin(), opaque.end(), [&](const RECT& o) {
                return o.left <= r.left && o.top <= r.top && o.right >= r.right &&
                       o.bottom >= r.bottom;
            })) << "a row without an opaque plate under it";
        }
        for (const RECT& o : opaque) {
            EXPECT_FALSE(o.top < 298 && o.bottom > 20 && o.left < 800 && o.right > 0)
                << "an opaque picture over the stage's upper part at (" << o.left << ", " << o.top
                << ")-(" << o.right << ", " << o.bottom << ")";
        }
    });
}

// Every layout draws a row's rank with its folder's rank pictures: ranks 1 to 6 their
// digits, no rank a 0, and the winning team's first row the crown that stands for 7.
TEST_F(ResultLayouts, EveryRankIsDrawnWithTheRankPictures) {
    ForEachLayout([](const Layout& l, CStatisticDlg& dlg) {
        const std::string path = l.layout;
        std::vector<uint32_t> frames;
        g_pUIPicMgr->GetPicture((path.substr(0, path.find('\\')) + "\\RankDigits.an").c_str(),
                                &frames);
        ASSERT_EQ(frames.size(), 10u);
        const auto shows = [&](int row, uint32_t frame) {
            auto* number = dynamic_cast<Ctl2D::CCtlNumLabel*>(
                g_pZorUIMgr->FindControl("rank" + std::to_string(row)));
            return number != nullptr && number->IsShown() && number->Digits().size() == 1 &&
                   number->Digits()[0]->IsShown() &&
                   number->Digits()[0]->m_picture == frames[frame];
        };
        const uint8_t ranks[6] = {1, 2, 3, 4, 5, 255};
        dlg.SetRowCount(6);
        for (int n = 0; n < 6; ++n) {
            ResultRow row;
            row.place = static_cast<uint8_t>(n);
            row.rank = ranks[n];
            dlg.SetPlayerRow(row, n);
        }
        for (int n = 0; n < 6; ++n) {
            EXPECT_TRUE(shows(n + 1, ranks[n] == 255 ? 0 : ranks[n])) << "row " << n + 1;
        }
        ResultRow last;
        last.place = 5;
        last.rank = 6;
        dlg.SetPlayerRow(last, 5);
        EXPECT_TRUE(shows(6, 6));
        dlg.MarkFirstRow();
        EXPECT_TRUE(shows(1, 7)) << "the winners' crown";
        EXPECT_NE(frames[7], frames[1]);
    });
}

} // namespace
