// What a match player sees (OpenGL device under Xvfb, every clock exact): round 2 of six
// dancers with the scoreboard filled and a milestone over a dancer, and a ShowTime room in
// the lean view with the own gauge at its third level, and the recorded match behind the
// results of a match that everybody left early. The test answers as the match server: the
// five rounds' data, the start, the round switches, the room's scores and the results.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/ChatHistory.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "platform/window/WindowSdl.h"
#include "state/match/StateGameplayMatch.h"
#include "system/FrameClock.h"
#include "tests/state/match/GoldenRounds.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayPictures.h"
#include "tools/loopback/WorldMatchPlay.h"

namespace {

// The match server for the pictures: its clock is the frame clock.
class MatchServer {
public:
    // outEarly: the others report HP -150 with their first rows, and the results (4018)
    // answer the results dialog's 4016.
    explicit MatchServer(bool showTime, bool outEarly = false)
        : m_showTime(showTime), m_outEarly(outEarly), m_header(test::SampleChartHeader()) {}
    bool HaveHeader() const { return !m_header.empty(); }

    std::vector<CMsg> Answer(uint32_t serverMs, const std::vector<CMsg>& sent) {
        std::vector<CMsg> out;
        for (; m_served < sent.size(); ++m_served) {
            CMsg msg = sent[m_served];
            msg.Clear();
            switch (msg.GetID()) {
            case 2503:
                out.push_back(test::GoldenRoundData(msg, m_header));
                break;
            case 2511: {
                world::MatchStartEntry entries[6];
                for (uint8_t r = 0; r < world::kMatchRounds; ++r) {
                    entries[r] = {r, world::kMatchSongWord, world::kMatchLevels[r]};
                }
                out.push_back(world::MatchStart(entries));
                break;
            }
            case 4027:
            case 4021: {
                CMsg start;
                start.ID(msg.GetID() == 4027 ? 4028 : 4022) << serverMs + 1000;
                out.push_back(start);
                break;
            }
            case 4014: {
                // Each own report brings the room's rows of that step: the places
                // ranked 5 to 0 by score.
                uint32_t step = 0;
                msg >> step;
                ++m_reports;
                for (uint8_t p = 0; p < 6; ++p) {
                    world::MatchScoreRow row;
                    row.place = p;
                    row.step = step;
                    row.rate = 1.0f;
                    row.score = m_reports * (300u + 150u * p);
                    row.hp = m_showTime ? 40 * static_cast<int32_t>(m_reports)
                             : m_outEarly    ? world::kMatchDeadHp
                                             : 900;
                    row.bonus = 8;
                    out.push_back(world::MatchScore(row, m_showTime));
                }
                break;
            }
            case 4016: {
                if (!m_outEarly) {
                    break;
                }
                std::vector<world::MatchResultRow> rows(6);
                for (uint8_t p = 0; p < 6; ++p) {
                    rows[p].place = p;
                    rows[p].rank = static_cast<uint8_t>(6 - p);
                    rows[p].score = m_reports * (300u + 150u * p);
                }
                out.push_back(world::MatchResults(rows, m_showTime, false));
                break;
            }
            default:
                break;
            }
        }
        return out;
    }

private:
    bool m_showTime;
    bool m_outEarly;
    std::vector<uint8_t> m_header;
    std::size_t m_served = 0;
    uint32_t m_reports = 0;
};

CStateGameplayMatch* MatchOf(const test::PlayPictures& pictures) {
    return dynamic_cast<CStateGameplayMatch*>(pictures.State());
}

// Frames until the match plays round `round`, the own dancer held at full life (nobody
// presses) and, with gaugeLevel below 3, its gauge at that level's value.
bool PlayUntilRound(test::PlayPictures& pictures, uint8_t round, uint8_t gaugeLevel = 255) {
    const auto hold = [&] {
        CStateGameplayMatch* m = MatchOf(pictures);
        if (m == nullptr || m->m_pMyDancer == nullptr) {
            return;
        }
        m->m_pMyDancer->hp = 1000;
        if (gaugeLevel < 3) {
            m->m_pMyDancer->gauge = m->m_pMyDancer->GetLevelValue(gaugeLevel);
        }
    };
    return pictures.RunUntil([&] {
        hold();
        const CStateGameplayMatch* m = MatchOf(pictures);
        return m != nullptr && m->m_currentRound == round && m->m_roundPhase == 5 &&
               m->m_songStarted != 0;
    }) && pictures.RunUntil([&, from = FrameTime()] {
        hold();
        return FrameTime() - from >= 1500;
    });
}

TEST(MatchPlayGolden, RoundTwoOfSixWithScoreboardAndMilestone) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { room.currentServer = 5; },
                                CStateGameplayMatch::kStateId);
    ASSERT_TRUE(pictures.Ready());
    MatchServer server(false);
    ASSERT_TRUE(server.HaveHeader());
    pictures.ServeAlone([&](uint32_t ms, const std::vector<CMsg>& sent) { return server.Answer(ms, sent); });
    ASSERT_TRUE(PlayUntilRound(pictures, 1));
    CStateGameplayMatch* match = MatchOf(pictures);
    EXPECT_EQ(match->m_dancerCount, 6u);
    EXPECT_EQ(match->PlaceOnRow(0), 5) << "the highest score leads the board";
    // A combo milestone over the third dancer, half-way through its frames.
    match->ShowMilestone(2, 3, 0);
    ASSERT_TRUE(pictures.RunUntil([&, from = FrameTime()] { return FrameTime() - from >= 300; }));
    test::ExpectGolden("match-play", pictures.Draw());
}

TEST(MatchPlayGolden, LeanViewWithTheGaugeAtLevelTwo) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    // The room line below stays in the run's chat history once the state has left (after
    // the pictures): later pictures start without it.
    struct ForgetTheChat {
        ~ForgetTheChat() {
            for (const char* list : {"AllChatList", "FriendChatList", "FamilyChatList"}) {
                CChatHistory::For(list)->Clear();
            }
        }
    } forget;
    test::PlayPictures pictures(
        [](CRoomMgr& room) {
            room.currentServer = 5;
            room.showTime = 1;
            room.subMode = 1;
        },
        CStateGameplayMatch::kStateId);
    ASSERT_TRUE(pictures.Ready());
    MatchServer server(true);
    ASSERT_TRUE(server.HaveHeader());
    // A room line once the client is ready: the chat list stands lifted over the dancers.
    bool said = false;
    pictures.ServeAlone([&](uint32_t ms, const std::vector<CMsg>& sent) {
        std::vector<CMsg> out = server.Answer(ms, sent);
        for (CMsg m : sent) {
            if (!said && m.GetID() == 4027) {
                CMsg line;
                line.ID(3012) << "Kai" << "nice steps, Mira";
                out.push_back(line);
                said = true;
            }
        }
        return out;
    });
    ASSERT_TRUE(PlayUntilRound(pictures, 0, 2));
    EXPECT_TRUE(said);
    CStateGameplayMatch* match = MatchOf(pictures);
    EXPECT_EQ(match->m_leanView, 1);
    EXPECT_EQ(match->m_gaugeLevel, 2);
    // The lean gauge stands drawn, not faded out, with its third pair of lights and the
    // key's light.
    for (const char* name : {"WinMyEnergyLean", "X3", "EnergyLevel3lean", "light"}) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->IsShown()) << name;
    }
    EXPECT_FLOAT_EQ(g_pZorUIMgr->FindControl("WinMyEnergyLean")->m_alpha, 1.0f);
    test::ExpectGolden("match-play-lean", pictures.Draw());
}

// Everybody out in round 0 (the others by the server's rows, the own dancer by missing
// every note): the results open and, behind them, the recorded match plays on the stage,
// its dancers with their rings and name tags.
TEST(MatchPlayGolden, TheRecordedMatchBehindTheResults) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { room.currentServer = 5; },
                                CStateGameplayMatch::kStateId);
    ASSERT_TRUE(pictures.Ready());
    MatchServer server(false, true);
    ASSERT_TRUE(server.HaveHeader());
    pictures.ServeAlone([&](uint32_t ms, const std::vector<CMsg>& sent) { return server.Answer(ms, sent); });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplayMatch* m = MatchOf(pictures);
        return m != nullptr && m->PlaybackRunning();
    }));
    CStateGameplayMatch* match = MatchOf(pictures);
    EXPECT_NE(match->m_pResultDlg, nullptr);
    EXPECT_EQ(match->m_currentRound, 0);
    ASSERT_TRUE(pictures.RunUntil([&, from = FrameTime()] { return FrameTime() - from >= 1500; }));
    for (uint8_t p = 0; p < 6; ++p) {
        ASSERT_NE(match->m_dancerByPlace[p], nullptr) << int(p);
        EXPECT_NE(match->m_dancerByPlace[p]->GetAvatar()->GetParent(), nullptr) << int(p);
    }
    test::ExpectGolden("match-results-playback", pictures.Draw());
}

} // namespace
