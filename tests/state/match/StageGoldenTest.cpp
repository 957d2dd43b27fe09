// What a player sees of a stage run in its third stage: the costume opponent in place 0
// beside five players, the tug-of-war bar between the own score and the opponent's, and
// both portraits (OpenGL device under Xvfb, every clock exact). The server's side is
// answered in the test's frames: the stages' songs and events, the start, the scores of what
// each player danced, the verdicts and the next start after each stage, every player going
// on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "2DControl/Control.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "platform/window/WindowSdl.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/match/StatisticStageDlg.h"
#include "system/MotionLibrary.h"
#include "tests/state/match/GoldenRounds.h"
#include "tests/support/Golden.h"
#include "tests/support/OwnArrow.h"
#include "tests/support/PlayPictures.h"
#include "tools/loopback/WorldDance.h"
#include "tools/loopback/WorldMatchPlay.h"
#include "tools/loopback/WorldModes.h"
#include "tools/loopback/WorldPlay.h"
#include "tools/loopback/WorldStagePlay.h"

namespace {

constexpr uint32_t kGoldenTargets[5] = {1200, 1500, 1800, 2100, 2400};
constexpr uint32_t kGoldenBreakMs = 3000;

CStateGameplayMatch_Stage* GoldenStageOf(IState* state) {
    return dynamic_cast<CStateGameplayMatch_Stage*>(state);
}

// The server of the picture's run, answering what the client sent since the last frame. As
// the world plays a stage: a place's stage score is the sum of ScoreOf over its reports of
// the stage, each relayed to the room (4015). The other players (places 1-5 but the
// client's) dance by their skills, each reporting the step the client reported, over as
// many notes; each stage's verdicts give every player the score it danced.
class GoldenStageServer {
public:
    GoldenStageServer(std::vector<uint8_t> header, uint8_t ownPlace)
        : m_header(std::move(header)), m_own(ownPlace) {}
    std::vector<CMsg> operator()(uint32_t now, const std::vector<CMsg>& sent) {
        std::vector<CMsg> out;
        Answer(now, sent, out);
        return out;
    }

private:
    static constexpr world::Skill kSkills[6] = {{},          {95, 5, 0},  {90, 8, 0},
                                                {85, 10, 2}, {80, 12, 3}, {75, 15, 5}};

    uint32_t TargetOfStage() const { return kGoldenTargets[m_stage < 5 ? m_stage : 4]; }

    // The other players' reports of the step the client reported, over its notes.
    void DanceScripted(uint32_t step, uint32_t notes, std::vector<CMsg>& out) {
        const uint8_t level = world::kMatchLevels[m_stage % world::kMatchRounds];
        for (uint8_t p = 1; p < 6; ++p) {
            world::DanceState& d = m_dance[p];
            if (p == m_own || d.Out()) {
                continue;
            }
            const uint32_t before = d.score;
            const world::DanceStep danced = world::Dance(kSkills[p], d, notes, level);
            m_score[p] += d.score - before;
            out.push_back(world::StageScore(p, step, danced.length, m_score[p],
                                            d.Out() ? world::kMatchDeadHp : d.life,
                                            danced.counts[0]));
        }
    }

    void Answer(uint32_t now, const std::vector<CMsg>& sent, std::vector<CMsg>& out) {
        for (; m_served < sent.size(); ++m_served) {
            CMsg msg = sent[m_served];
            msg.Clear();
            switch (msg.GetID()) {
            case 2503:
                out.push_back(test::GoldenRoundData(msg, m_header));
                break;
            case 2511: {
                world::MatchStartEntry events[6];
                for (uint8_t s = 0; s < 4; ++s) {
                    events[s] = {s, world::kStageEventAt, s};
                }
                out.push_back(world::StageReady());
                out.push_back(world::MatchStart(events));
                break;
            }
            case 4027:
                out.push_back(world::StartAt(now + kGoldenBreakMs));
                break;
            case 4014: {
                uint32_t step = 0, rateBits = 0, c[4] = {}, combo = 0;
                int32_t hp = 0;
                msg >> step >> rateBits >> c[0] >> c[1] >> c[2] >> c[3] >> combo >> hp;
                float rate = 0;
                std::memcpy(&rate, &rateBits, sizeof rate);
                m_score[m_own] += world::ScoreOf(c[0], c[1], c[2]);
                out.push_back(world::StageScore(m_own, step, rate, m_score[m_own], hp, c[0]));
                if (hp > world::kMatchDeadHp) {
                    DanceScripted(step, c[0] + c[1] + c[2] + c[3], out);
                }
                break;
            }
            case 4021: {
                std::vector<world::StageVerdict> verdicts;
                for (uint8_t p = 1; p < 6; ++p) {
                    world::StageVerdict v;
                    v.place = p;
                    v.score = m_score[p];
                    v.verdict = m_score[p] >= TargetOfStage() ? 1 : 0;
                    verdicts.push_back(v);
                }
                out.push_back(world::StageVerdicts(verdicts));
                out.push_back(world::TeamNextRound(now + kGoldenBreakMs));
                break;
            }
            case 4056: {
                std::vector<world::StageChoice> choices;
                for (uint8_t p = 1; p < 6; ++p) {
                    choices.push_back({p, 1});
                }
                out.push_back(world::StageChoices(choices));
                ++m_stage;
                std::fill(std::begin(m_score), std::end(m_score), 0u);
                break;
            }
            default:
                break;
            }
        }
    }

    std::vector<uint8_t> m_header;
    uint8_t m_own = 0;
    std::size_t m_served = 0;
    uint8_t m_stage = 0;
    uint32_t m_score[6] = {}; // of the stage
    world::DanceState m_dance[6];
};

// The stage room of the picture: the own player on place 1, the costume opponent on place
// 0.
void GoldenStageRoom(CRoomMgr& room) {
    room.currentServer = 6;
    room.ownPlace = 1;
    room.masterPlace = 0;
    for (int s = 0; s < 5; ++s) {
        room.StageTargetScores[s] = static_cast<int32_t>(kGoldenTargets[s]);
    }
    // The opponent: the first costume's name, crowned hair and gown.
    CPlayerInfo& queen = *room.places[0];
    std::snprintf(queen.name, sizeof queen.name, "%s", CMotionLibrary::kCostumeNames[0]);
    room.placeNames[0] = queen.name;
    queen.sex = 0;
    queen.equippedItems[1] = 20111;
    queen.equippedItems[2] = 20112;
}

// In a stage run the local player's arrow stands over its own dancer and no other, drawn,
// from two places in both views; the frame it is read in shows every mark over its owner
// and the own dancer clear of the board.
TEST(StageGolden, TheOwnArrowStandsOverTheOwnDancer) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    for (const uint8_t place : {uint8_t{1}, uint8_t{5}}) {
        for (uint8_t subMode : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(std::string(subMode == 0 ? "normal view" : "lean view") + ", place " +
                         std::to_string(place));
            test::PlayPictures pictures(
                [subMode, place](CRoomMgr& room) {
                    // The local player (the first record) on the place.
                    std::swap(room.places[0], room.places[place]);
                    std::swap(room.placeNames[0], room.placeNames[place]);
                    GoldenStageRoom(room);
                    room.ownPlace = place;
                    room.subMode = subMode;
                },
                CStateGameplayMatch_Stage::kStateId);
            ASSERT_TRUE(pictures.Ready());
            std::vector<uint8_t> header = test::SampleChartHeader();
            ASSERT_EQ(header.size(), 84u);
            pictures.ServeAlone(GoldenStageServer(header, place));
            pictures.SetNoteOf([](IState* state) -> CNewNote* {
                CStateGameplayMatch_Stage* s = GoldenStageOf(state);
                return s != nullptr && s->m_roundSlots ? s->RoundNote(s->m_currentRound) : nullptr;
            });
            test::MarkerWatch watch;
            // A frame of the first stage where the marker's place is clear of the lanes and the
            // board, and still.
            ASSERT_TRUE(pictures.RunUntil([&] {
                const CStateGameplayMatch_Stage* st = GoldenStageOf(pictures.State());
                if (st == nullptr || st->m_roundPhase < 4 || st->m_songStarted == 0 ||
                    st->m_pMyDancer == nullptr) {
                    return false;
                }
                float x = 0, y = 0;
                st->m_pMyDancer->GetHeadScreenPos(&x, &y);
                return watch.SteadyInTheClear(x, y);
            }));
            CStateGameplayMatch_Stage* st = GoldenStageOf(pictures.State());
            ASSERT_LT(st->m_myDancerIndex, CStateGameplayMatch::kPlaces);
            for (int i = 0; i < CStateGameplayMatch::kPlaces; ++i) {
                ASSERT_NE(st->m_arrowTags[i], nullptr) << i;
                EXPECT_EQ(st->m_arrowTags[i]->IsVisible(), i == st->m_myDancerIndex) << i;
            }
            float x = 0, y = 0;
            st->m_pMyDancer->GetHeadScreenPos(&x, &y);
            test::ExpectArrowOverHead(*st->m_arrowTags[st->m_myDancerIndex], x, y,
                                      [&] { return pictures.Draw(); });
            test::ExpectScreenClear(pictures.Draw());
        }
    }
}

TEST(StageGolden, TheThirdStageWithTheTugOfWarAndPortraits) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures(GoldenStageRoom, CStateGameplayMatch_Stage::kStateId);
    ASSERT_TRUE(pictures.Ready());
    std::vector<uint8_t> header = test::SampleChartHeader();
    ASSERT_EQ(header.size(), 84u);
    pictures.ServeAlone(GoldenStageServer(header, 1));
    pictures.SetNoteOf([](IState* state) -> CNewNote* {
        CStateGameplayMatch_Stage* s = GoldenStageOf(state);
        return s != nullptr && s->m_roundSlots ? s->RoundNote(s->m_currentRound) : nullptr;
    });
    const auto stage = [&] { return GoldenStageOf(pictures.State()); };
    for (uint8_t s = 0; s < 2; ++s) {
        ASSERT_TRUE(pictures.RunUntil([&] {
            CStateGameplayMatch_Stage* st = stage();
            if (st != nullptr && st->m_pStageDlg != nullptr && st->m_pStageDlg->stepClock != 0 &&
                !st->m_pStageDlg->IsClosed()) {
                st->m_pStageDlg->OnContinueClick();
            }
            return st != nullptr && st->m_currentRound == s + 1;
        })) << "stage "
            << int(s);
    }
    // Measure 6 of the third stage, its first step's score counted up: the opponent ahead or
    // behind by what the own presses scored.
    ASSERT_TRUE(pictures.RunUntil([&] {
        CStateGameplayMatch_Stage* st = stage();
        const CNewNote* note = st != nullptr ? st->RoundNote(st->m_currentRound) : nullptr;
        return st != nullptr && st->m_roundPhase >= 4 && note != nullptr &&
               note->GetState() == CNewNote::STATE_PLAYING && note->GetPosition() >= 6 * 192 + 128;
    }));
    EXPECT_EQ(stage()->m_currentRound, 2);
    EXPECT_GT(stage()->m_stageScore, 0);
    test::ExpectGolden("stage-play", pictures.Draw());
}

} // namespace
