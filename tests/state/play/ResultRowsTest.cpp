// Every player's row in the results after a whole song of six (OpenGL device under Xvfb,
// every clock exact): the server's 4018 for rooms that mix players without a team with
// teams of two and of three, the rows and their order read from the results dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/window/WindowSdl.h"
#include "state/play/Results.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayPictures.h"

namespace {

std::string LabelText(const std::string& name) {
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name.c_str()));
    return label != nullptr ? std::string(label->GetText()) : std::string("?");
}

// The picture players by place: Mira, Kai, Ivy, Nox, Sol, Ren.
struct Entry {
    uint8_t team;
    uint8_t rank;
    uint32_t score;
};

TEST(ResultRows, EveryPlayerHasARowInTheTeamsOrder) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    const struct Case {
        const char* what;
        int32_t teamLayout;
        Entry places[6];
        std::vector<std::string> rows;
    } cases[] = {
        {"two teams of two and two players without a team: those two first, then team 1, 2",
         1,
         {{1, 3, 700}, {1, 1, 900}, {2, 2, 800}, {2, 4, 600}, {0, 6, 100}, {0, 5, 200}},
         {"Ren", "Sol", "Kai", "Mira", "Ivy", "Nox"}},
        {"one player without a team, a team of three and one of two: teams in team order, "
         "whatever their best rank",
         0,
         {{0, 4, 500}, {2, 1, 900}, {2, 255, 0}, {2, 2, 800}, {1, 3, 600}, {1, 3, 700}},
         {"Mira", "Ren", "Sol", "Kai", "Nox", "Ivy"}},
        {"two teams of three: the team whose best is first leads",
         2,
         {{1, 2, 500}, {1, 4, 300}, {1, 255, 0}, {2, 1, 600}, {2, 3, 400}, {2, 5, 200}},
         {"Nox", "Sol", "Ren", "Mira", "Kai", "Ivy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PlayPictures pictures([&c](CRoomMgr& room) {
            room.teamLayout = c.teamLayout;
            for (int p = 0; p < 6; ++p) {
                room.placeBytesA[p] = c.places[p].team;
                room.places[p]->team = c.places[p].team;
            }
        });
        ASSERT_TRUE(pictures.Ready());
        // The server: the go for the song, and the results when the dialog asks.
        bool answered = false;
        std::size_t served = 0;
        pictures.ServeAlone([&](uint32_t ms, const std::vector<CMsg>& sent) {
            std::vector<CMsg> out;
            for (; served < sent.size(); ++served) {
                if (sent[served].GetID() == 4027) {
                    CMsg go;
                    go.ID(4028) << ms;
                    out.push_back(go);
                } else if (sent[served].GetID() == 4016) {
                    std::vector<ResultRow> rows;
                    for (int p = 0; p < 6; ++p) {
                        ResultRow row;
                        row.place = static_cast<uint8_t>(p);
                        row.rank = c.places[p].rank;
                        row.resultScore = c.places[p].score;
                        rows.push_back(row);
                    }
                    out.push_back(ResultsMsg(rows, ResultsLayout{}));
                    answered = true;
                }
            }
            return out;
        });
        ASSERT_TRUE(pictures.RunUntil([&] { return answered; }));
        pictures.Frame(); // the results arrive
        std::vector<std::string> shown;
        for (int row = 1; row <= 6; ++row) {
            shown.push_back(LabelText("nick" + std::to_string(row)));
        }
        EXPECT_EQ(shown, c.rows);
    }
}

} // namespace
