// The results dialog's team-mode calls on the sample layout: the best score, the winners'
// first row marked with the rank pictures' crown unless every row was first or none
// ranked, and no banner after a tie of all rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"
#include "system/File.h"
#include "system/UIPicMgr.h"

namespace {

constexpr int kCrown = 7; // the rank pictures' crown: no rank of six players

TEST(ModeResults, BestScoreFirstRowAndBanners) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CRoomMgr room;
        // The number a row's rank shows with the rank pictures (their pictures by number:
        // ResultLayouts); -1 when it is not drawn with them.
        const auto shown = [&](int row) {
            auto* number =
                dynamic_cast<Ctl2D::CCtlNumLabel*>(ui.FindControl("rank" + std::to_string(row)));
            return number != nullptr && number->Digits().size() == 1 ? number->m_value : -1;
        };
        const struct {
            const char* what;
            std::vector<uint8_t> ranks;
            std::vector<int> shown; // each row's rank after MarkFirstRow
            bool bannersHidden;
        } cases[] = {
            {"a winner", {1, 2, 1, 2}, {kCrown, 2, 1, 2}, false},
            {"all first: the first row keeps its rank", {1, 1, 1, 1}, {1, 1, 1, 1}, true},
            {"none ranked", {255, 255}, {0, 0}, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            CStatisticDlg dlg(1, 0, 0);
            dlg.Show(); // builds the layout
            const auto text = [&](const char* name) {
                auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(ui.FindControl(name));
                return label != nullptr ? std::string(label->GetText()) : std::string("?");
            };
            dlg.SetRowCount(static_cast<int>(c.ranks.size()));
            for (size_t i = 0; i < c.ranks.size(); ++i) {
                ResultRow row;
                row.place = static_cast<uint8_t>(i + 1);
                row.rank = c.ranks[i];
                dlg.SetPlayerRow(row, static_cast<int>(i));
                EXPECT_EQ(shown(static_cast<int>(i) + 1), c.ranks[i] == 255 ? 0 : c.ranks[i])
                    << "row " << i + 1 << " as it is set";
            }
            dlg.SetBestScore(1234);
            EXPECT_EQ(text("bestscore"), "1234");
            dlg.MarkFirstRow();
            for (size_t i = 0; i < c.shown.size(); ++i) {
                EXPECT_EQ(shown(static_cast<int>(i) + 1), c.shown[i]) << "row " << i + 1;
            }
            ui.FindControl("YouWin")->SetVisible(true);
            ui.FindControl("YouLose")->SetVisible(true);
            dlg.HideResultBanners();
            EXPECT_EQ(ui.FindControl("YouWin")->IsVisible(), !c.bannersHidden);
            EXPECT_EQ(ui.FindControl("YouLose")->IsVisible(), !c.bannersHidden);
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace
