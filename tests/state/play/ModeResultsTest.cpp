// The results dialog's team-mode calls on the sample layout: the best score, the winners'
// first row marked 7 unless every row was first or none ranked, and no banner after a tie
// of all rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"
#include "system/File.h"
#include "system/UIPicMgr.h"

namespace {

TEST(ModeResults, BestScoreFirstRowAndBanners) {
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    {
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        CRoomMgr room;
        const struct {
            const char* what;
            std::vector<uint8_t> ranks;
            const char* firstRank; // rank1 after MarkFirstRow
            bool bannersHidden;
        } cases[] = {
            {"a winner", {1, 2, 1, 2}, "7", false},
            {"all first", {1, 1, 1, 1}, "1", true},
            {"none ranked", {255, 255}, "0", false},
        };
        for (const auto& c : cases) {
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
            }
            dlg.SetBestScore(1234);
            EXPECT_EQ(text("bestscore"), "1234") << c.what;
            dlg.MarkFirstRow();
            EXPECT_EQ(text("rank1"), c.firstRank) << c.what;
            ui.FindControl("YouWin")->SetVisible(true);
            ui.FindControl("YouLose")->SetVisible(true);
            dlg.HideResultBanners();
            EXPECT_EQ(ui.FindControl("YouWin")->IsVisible(), !c.bannersHidden) << c.what;
            EXPECT_EQ(ui.FindControl("YouLose")->IsVisible(), !c.bannersHidden) << c.what;
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

} // namespace
