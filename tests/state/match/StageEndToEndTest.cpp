// A stage run end to end, headless: the in-process loopback server speaking the sample
// world, the real network library and state manager. The stage server's match lobby seats
// the player in the stage room beside the costume opponent and two scripted players; the
// room's start push begins the run, and the stages play with presses through the input
// mapper, the own score counting up on the screen. The scripted players stop after the first stage or die in the second; the
// client goes on through all five (the results, the win, the timed close to the web page)
// or stops after the first (the ranking at once, the timed close). Each road is played twice
// in one process, sending the same messages and recording the same replay.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/match/StatisticStageDlg.h"
#include "state/play/Replay.h"
#include "system/StateMgr.h"
#include "tests/state/match/WorldRoad.h"
#include "tools/loopback/WorldRoom.h"

namespace {

using roadtest::RoadRecord;

constexpr uint8_t kStageOwnPlace = 3; // the scripted players take places 1 and 2

class StageEndToEnd : public roadtest::WorldRoad {
protected:
    // The sample world with the account's seat in the stage room; logged in and entered on
    // the stage server's channel.
    void Start() {
        seen.keep = {4057};
        WorldRoad::Start(6, true, [](world::World& w) {
            w.match.seats = {world::MatchSeat{"dancer1", 0, kStageOwnPlace}};
            w.match.seatAfter = 0;
            w.match.lockAfter = 0;
            w.match.unlockAfter = 0;
        });
    }

    CStateGameplayMatch_Stage* Stage() const {
        return dynamic_cast<CStateGameplayMatch_Stage*>(states->GetCurrentState());
    }
    // The {place, choice} pairs of the last 4057.
    std::map<uint8_t, uint8_t> LastChoices() {
        std::map<uint8_t, uint8_t> out;
        const std::vector<CMsg>& choices = seen.kept[4057];
        if (choices.empty()) {
            return out;
        }
        CMsg m = choices.back();
        m.Clear();
        uint8_t n = 0;
        m >> n;
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t place = 0, choice = 0;
            m >> place >> choice;
            out[place] = choice;
        }
        return out;
    }

    // The stage dialog between stages, its countdown running.
    bool Choosing() {
        CStateGameplayMatch_Stage* s = Stage();
        return s != nullptr && s->m_pStageDlg != nullptr && s->m_pStageDlg->stepClock != 0 &&
               !s->m_pStageDlg->IsClosed();
    }

    // The match lobby to the web page; the client goes on through `stages` stages (1-5)
    // and stops after the last of them unless it is the fifth.
    void Road(int stages, RoadRecord& record) {
        ASSERT_NO_FATAL_FAILURE(Start());
        Send(CMsg().ID(2000));
        ASSERT_TRUE(RunUntil([&] { return users->GetLocalPlayer() != nullptr; }));
        states->ChangeState(4);
        ASSERT_TRUE(RunUntil([&] { return Running(8); }))
            << "state " << states->GetCurrentStateId() << " 3003 " << seen.ids[3003] << " sent "
            << roadtest::IdsOf(SentToWorld());
        EXPECT_EQ(room->ownPlace, kStageOwnPlace);
        ASSERT_TRUE(RunUntil([&] { return Running(12) && Stage() != nullptr; }))
            << "state " << states->GetCurrentStateId() << " 4041 " << seen.ids[4041];
        EXPECT_EQ(room->StageTargetScores[0], 1200);
        for (int s = 0; s < stages; ++s) {
            ASSERT_TRUE(RunUntil([&] {
                return Stage()->m_currentRound == s && Stage()->m_roundPhase >= 4;
            })) << "stage "
                << s << " now " << int(Stage()->m_currentRound) << " phase "
                << int(Stage()->m_roundPhase);
            ASSERT_NE(Stage()->m_pMyDancer, nullptr);
            if (s == 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectOwnScoreCountsUp());
            }
            ASSERT_TRUE(RunUntil([&] { return seen.ids[4060] == s + 1; }))
                << "no verdicts after stage " << s << ", phase " << int(Stage()->m_roundPhase);
            if (s == 4) {
                break;
            }
            ASSERT_TRUE(RunUntil([&] { return Choosing(); })) << "no choice after stage " << s;
            EXPECT_TRUE(Stage()->m_pStageDlg->Passed()) << "stage " << s;
            if (s + 1 < stages) {
                Stage()->m_pStageDlg->OnContinueClick();
            } else {
                Stage()->m_pStageDlg->OnStopClick();
                // The quit question, which the ranking takes away.
                EXPECT_TRUE(BoxOpen());
            }
            ASSERT_TRUE(RunUntil([&] { return seen.ids[4057] == s + 1; }));
            const std::map<uint8_t, uint8_t> choices = LastChoices();
            EXPECT_EQ(choices.count(kStageOwnPlace), 1u) << "stage " << s;
            if (s == 0) {
                // The first scripted player stops; the second goes on (and dies later).
                EXPECT_EQ(choices, (std::map<uint8_t, uint8_t>{
                                       {1, 0}, {2, 1}, {kStageOwnPlace, stages > 1 ? 1 : 0}}));
            }
        }
        ASSERT_TRUE(RunUntil([&] { return seen.ids[4063] == 1; }))
            << "no ranking, 4057 " << seen.ids[4057];
        ASSERT_TRUE(RunUntil([&] {
            return Stage() != nullptr && Stage()->m_pStageDlg != nullptr &&
                   Stage()->m_pStageDlg->revealPhase >= 4;
        })) << "the results not revealed";
        EXPECT_FALSE(BoxOpen()) << "over the results: " << BoxText();
        // The opponent and the three players, each shown.
        EXPECT_EQ(Stage()->m_pStageDlg->RevealedRows(), 4);
        EXPECT_EQ(Stage()->m_pStageDlg->Won(), stages == 5);
        EXPECT_EQ(seen.ids[4060], stages);
        EXPECT_EQ(seen.ids[2507], 1);
        record.replay = Stage()->m_pReplay->Events();
        // The table is on the screen before the dialog closes itself (after the fifth stage
        // once its countdown has run).
        const auto tableShown = [&] {
            Ctl2D::CCtlBase* table = ui->FindControl("statictable");
            return table != nullptr && table->IsVisible();
        };
        ASSERT_TRUE(RunUntil([&] {
            return tableShown() || Stage() == nullptr || Stage()->m_pStageDlg == nullptr;
        }));
        EXPECT_TRUE(tableShown());
        // Nobody presses OK: the dialog closes itself.
        ASSERT_TRUE(RunUntil([&] { return Running(16); }))
            << "state " << states->GetCurrentStateId();
        // The web page is seen (the ranking hid the play's screen), and no question of the
        // dialog is left over it.
        EXPECT_TRUE(ui->GetScreen(CZorUIMgr::SCREEN_STATE)->IsVisible());
        EXPECT_FALSE(BoxOpen()) << BoxText();
        record.sent = SentThroughTheLeave();
        EXPECT_EQ(roadtest::CountOf(record.sent, 1009), 1u);
        EXPECT_EQ(roadtest::CountOf(record.sent, 4056),
                  static_cast<std::size_t>(stages == 5 ? 4 : stages));
        EXPECT_GT(roadtest::CountOf(record.sent, 4014), 0u);
        Stop();
    }
};

// Each road twice in one process: the second finds the client as the first left it.
TEST_F(StageEndToEnd, FiveStagesToTheWinTwiceTheSame) {
    roadtest::ExpectSameTwice([this](RoadRecord& r) { Road(5, r); });
}

TEST_F(StageEndToEnd, StoppingAfterTheFirstStageTwiceTheSame) {
    roadtest::ExpectSameTwice([this](RoadRecord& r) { Road(1, r); });
}

} // namespace
