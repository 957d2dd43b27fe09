// The results dialog without a screen: its 4016, the rows' rates and wins, the reveal
// steps and the timed close, and the 4018 reader and the order of the rows.
#include <gtest/gtest.h>

#include <cstring>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"
#include "system/ArcFormat.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/UIPicMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Mouse.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"

namespace {

struct DlgWorld {
    DlgWorld() : time(new test::FakeLocalTime), net(new test::FakeNetHandler) {
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, time, net);
        for (int p = 0; p < 4; ++p) {
            room.places[p] = &players[p];
        }
        room.ownPlace = 1;
    }
    void Pass(uint32_t ms, CStatisticDlg& dlg) {
        for (uint32_t t = 0; t < ms; t += 10) {
            time->time += 10;
            dlg.Show();
        }
    }
    test::FakeLocalTime* time;
    test::FakeNetHandler* net;
    std::unique_ptr<CKernel> kernel;
    CRoomMgr room;
    CPlayerInfo players[4];
};

ResultRow Row(uint8_t place, uint8_t rank, uint32_t perfect, uint32_t miss, uint32_t score) {
    ResultRow r;
    r.place = place;
    r.rank = rank;
    r.counts[0] = perfect;
    r.counts[3] = miss;
    r.resultScore = score;
    r.experience = 20;
    return r;
}

TEST(StatisticDlg, SendsItsResultRevealsTheRowsAndClosesAfterThirtySeconds) {
    DlgWorld w;
    CStatisticDlg dlg(0, 1, 7);
    dlg.SetSpectator(false);
    dlg.Show();
    ASSERT_EQ(w.net->sent.size(), 1u);
    EXPECT_EQ(w.net->sent[0].GetID(), 4016);
    EXPECT_EQ(w.net->sent[0].Body(), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(w.net->flags[0], 1);

    dlg.SetRowCount(4);
    ResultRow rows[4] = {Row(0, 1, 2100, 100, 900), Row(1, 2, 0, 0, 500), Row(2, 3, 10, 0, 300),
                         Row(3, 255, 5, 5, 0)};
    for (int i = 0; i < 4; ++i) {
        dlg.SetPlayerRow(rows[i], i);
    }
    EXPECT_NEAR(rows[0].hitRate, 95.4545f, 0.001f);
    EXPECT_EQ(rows[1].hitRate, 0.0f); // nothing judged
    EXPECT_EQ(rows[2].hitRate, 100.0f);
    EXPECT_TRUE(dlg.Won()); // rank 2 of four players

    w.Pass(1200, dlg);
    EXPECT_EQ(dlg.RevealedRows(), 4);
    w.Pass(1500 + 500 + 500 + 300 + 500 + 100, dlg);
    EXPECT_EQ(dlg.RevealPhase(), 7);
    EXPECT_FALSE(dlg.IsClosed());
    w.Pass(30000, dlg);
    EXPECT_TRUE(dlg.IsClosed());
    EXPECT_EQ(dlg.nextState, 6);
}

TEST(StatisticDlg, PetLayoutSendsItsCounterAndAKickedPlayerGoesToTheLobby) {
    DlgWorld w;
    w.room.placeStates[1] = CRoomMgr::kPlaceKicked;
    CStatisticDlg dlg(6, 0, 2);
    dlg.Show();
    EXPECT_EQ(w.net->sent[0].Body(), (std::vector<uint8_t>{0, 0, 2}));
    ResultRow own = Row(1, 255, 0, 0, 0);
    dlg.SetPlayerRow(own, 0);
    EXPECT_FALSE(dlg.Won()); // no rank
    dlg.OnOkClick();
    EXPECT_TRUE(dlg.IsClosed());
    EXPECT_EQ(dlg.nextState, 3);
}

// On a match server the close goes to the ranking page: 1009, web page code 10, state 16.
TEST(StatisticDlg, OnAMatchServerTheCloseSendsItsLeaveAndOpensTheRankingPage) {
    DlgWorld w;
    CClientConfig config;
    w.room.currentServer = 5;
    CStatisticDlg dlg(0, 0, 0);
    dlg.Show();
    dlg.OnOkClick();
    EXPECT_TRUE(dlg.IsClosed());
    EXPECT_EQ(dlg.nextState, 16);
    ASSERT_EQ(w.net->sent.size(), 2u);
    EXPECT_EQ(w.net->sent[1].GetID(), 1009);
    EXPECT_EQ(config.webPageCode, 10);
}

CMsg Prize(int32_t result, std::vector<uint8_t> rest = {}) {
    CMsg msg;
    msg.ID(2507) << result;
    for (uint8_t b : rest) {
        msg << b;
    }
    return msg;
}

// The match server: the winner's fireworks and star, and the prize panels taking turns
// every 4 s on the test layout; OK waits for the gift pack's panel to go.
TEST(StatisticDlg, MatchPrizesTakeTurnsAndTheWinnerGetsFireworks) {
    test::ScopedTempDir dir;
    {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        std::vector<makeui::PackedFile> layouts;
        ASSERT_TRUE(makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/tests/fixtures/ui/play",
                                        layouts, error))
            << error;
        for (makeui::PackedFile& file : layouts) {
            writer.AddData("UI\\" + file.path, std::move(file.data));
        }
        ASSERT_TRUE(writer.Write(dir.Path() + "/Datas", error)) << error;
    }
    CArcFile::StartArc((dir.Path() + "/Datas").c_str());
    {
        DlgWorld w;
        w.room.currentServer = 5;
        CUIPicMgr pictures;
        CZorUIMgr ui;
        ui.Initialize();
        const auto shown = [&](const char* name) {
            Ctl2D::CCtlBase* c = ui.FindControl(name);
            return c != nullptr && c->IsVisible();
        };
        const auto panels = [&] {
            return std::string(shown("GetItem") ? "M" : "") + (shown("GetItemPiece") ? "P" : "") +
                   (shown("GetLibao") ? "G" : "");
        };
        const auto prizesAfter = [&](CStatisticDlg& dlg, CMsg msg) {
            dlg.OnMatchPrizeAck(&msg);
            std::vector<std::string> seen{panels()};
            for (int tick = 0; tick < 4; ++tick) {
                w.Pass(4010, dlg);
                seen.push_back(panels());
            }
            return seen;
        };
        {
            CStatisticDlg dlg(0, 0, 0);
            dlg.SetSpectator(false);
            dlg.Show();
            ASSERT_NE(ui.FindControl("GetItem"), nullptr);
            EXPECT_EQ(panels(), "");
            EXPECT_FALSE(shown("Star1"));
            dlg.SetRowCount(2);
            ResultRow own = Row(1, 1, 10, 0, 900), other = Row(0, 2, 5, 5, 400);
            dlg.SetPlayerRow(own, 0);
            dlg.SetPlayerRow(other, 1);
            EXPECT_TRUE(shown("Star1"));
            EXPECT_FALSE(shown("Star2"));
            EXPECT_TRUE(ui.FindControl("ok")->IsDisabled()) << "no row enables OK here";
            const int expected[9] = {33, 34, 35, 33, 34, 35, 33, 34, 35};
            for (int i = 0; i < 9; ++i) {
                EXPECT_EQ(dlg.Firework(i).GetTemplate(), expected[i]) << i;
            }
            // Medal, piece (group 7 allows index 11) and gift: each panel in turn, then OK.
            const auto seen = prizesAfter(dlg, Prize(0, {3, 7, 11, 5, 0, 0, 0}));
            EXPECT_EQ(seen, (std::vector<std::string>{"M", "P", "G", "", ""}));
            EXPECT_FALSE(ui.FindControl("ok")->IsDisabled());
            // The player's click on OK ends the match: its leave, then the ranking page.
            ASSERT_TRUE(test::Click(ui, "ok"));
            EXPECT_TRUE(dlg.IsClosed());
            EXPECT_EQ(dlg.nextState, 16);
            EXPECT_EQ(w.net->sent.back().GetID(), 1009);
        }
        {
            // A loser (third of four) gets no fireworks; a medal without a gift stays up (no empty gift
            // panel); a piece out of range and the "none" gift show nothing.
            CStatisticDlg dlg(0, 0, 0);
            dlg.SetSpectator(false);
            dlg.Show();
            ResultRow own = Row(1, 3, 10, 0, 900), other = Row(0, 1, 50, 0, 1400);
            dlg.SetPlayerRow(other, 0);
            dlg.SetPlayerRow(own, 1);
            EXPECT_EQ(dlg.Firework(0).GetTemplate(), -1);
            EXPECT_EQ(prizesAfter(dlg, Prize(0, {14, 6, 6, 0xFF, 0xFF, 0xFF, 0x7F})),
                      (std::vector<std::string>(5, "M")));
            EXPECT_TRUE(ui.FindControl("ok")->IsDisabled());
        }
        {
            CStatisticDlg dlg(0, 0, 0);
            dlg.Show();
            // Refused, cut short, or a medal and piece out of range: no panel.
            for (CMsg msg : {Prize(-1), Prize(0, {3, 0}), Prize(0, {15, 8, 0, 0, 0, 0, 0})}) {
                dlg.OnMatchPrizeAck(&msg);
                EXPECT_EQ(panels(), "");
            }
            // A piece and a gift: the piece first, then the gift.
            EXPECT_EQ(prizesAfter(dlg, Prize(0, {0, 0, 5, 1, 0, 0, 0})),
                      (std::vector<std::string>{"P", "G", "", "", ""}));
        }
    }
    CArcFile::EndArc();
    ClearCurrentArc();
}

TEST(Results, ReadsEveryLayoutAndOrdersTeams) {
    std::vector<ResultRow> rows = {Row(0, 2, 1, 1, 400), Row(1, 1, 3, 0, 900)};
    rows[0].showTimeResults[2] = 1;
    rows[1].moveUpCounts[4] = 9;
    rows[1].itemValue = -3;
    for (const ResultsLayout layout : {ResultsLayout{}, ResultsLayout{true, false, false, false},
                                       ResultsLayout{false, true, true, true}}) {
        CMsg msg = ResultsMsg(rows, layout);
        std::vector<ResultRow> got;
        ASSERT_TRUE(ReadResults(msg, layout, &got));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].resultScore, 900u);
        EXPECT_EQ(got[1].moveUpCounts[4], layout.moveUp ? 9u : 0u);
        EXPECT_EQ(got[1].itemValue, layout.itemBattle ? -3 : 0);
        for (size_t cut = 0; cut < msg.Body().size(); ++cut) {
            CMsg shortMsg;
            shortMsg.ID(4018).SetBody({msg.Body().begin(), msg.Body().begin() + cut});
            EXPECT_FALSE(ReadResults(shortMsg, layout, &got)) << cut;
        }
    }
    // A count the body cannot hold is refused before any entry is read.
    CMsg huge;
    huge.ID(4018) << uint32_t{0x10000000};
    std::vector<ResultRow> got;
    EXPECT_FALSE(ReadResults(huge, ResultsLayout{}, &got));

    // Team 0 alone comes first; otherwise the teams whose best is first, then second.
    std::vector<ResultRow> teams[4];
    teams[2] = {Row(0, 2, 0, 0, 100), Row(1, 1, 0, 0, 50)};
    teams[1] = {Row(2, 255, 0, 0, 999), Row(3, 2, 0, 0, 10), Row(4, 2, 0, 0, 20)};
    const std::vector<const ResultRow*> order = OrderResults(teams);
    std::vector<uint8_t> places;
    for (const ResultRow* r : order) {
        places.push_back(r->place);
    }
    EXPECT_EQ(places, (std::vector<uint8_t>{1, 0, 4, 3, 2}));
}

} // namespace
