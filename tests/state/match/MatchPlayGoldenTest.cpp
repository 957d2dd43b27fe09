// What a match player sees (OpenGL device under Xvfb, every clock exact): round 2 of six
// dancers with the scoreboard filled and a milestone over a dancer in view, and a ShowTime
// room in the lean view with the own gauge at its third level, and the recorded match behind
// the results of a match that everybody left early. The test answers as the match server: the
// five rounds' data, the start, the round switches, the room's scores and the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/ScreenAnchor.h"
#include "data/ChatHistory.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/audio/Audio.h"
#include "platform/net/Netvio.h"
#include "platform/window/WindowSdl.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/ScoreReport.h"
#include "system/BillboardSet.h"
#include "system/FrameClock.h"
#include "tests/state/match/GoldenRounds.h"
#include "tests/support/Golden.h"
#include "tests/support/OwnArrow.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/PlayPictures.h"
#include "tests/support/WaitFor.h"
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
                // ranked 5 to 0 by score; when all go out early, each place's own score of
                // what it reported (the others as the harness's scripted dancers, out
                // after the first step that held notes).
                uint32_t step = 0;
                float value = 0;
                play::StepCounts own;
                uint32_t maxCombo = 0;
                msg >> step;
                play::ReadF32(msg, &value);
                msg >> own.perfect >> own.cool >> own.bad >> own.miss >> maxCombo;
                ++m_reports;
                if (m_outEarly) {
                    const uint32_t notes = own.perfect + own.cool + own.bad + own.miss;
                    Add(0, own, maxCombo);
                    for (uint8_t p = 1; p < 6; ++p) {
                        if (!m_out[p]) {
                            // Danced before its combo is read: arguments have no order.
                            const play::StepCounts danced = m_dancers[p].Dance(notes);
                            Add(p, danced, m_dancers[p].MaxCombo());
                            m_out[p] = notes > 0;
                        }
                    }
                }
                for (uint8_t p = 0; p < 6; ++p) {
                    world::MatchScoreRow row;
                    row.place = p;
                    row.step = step;
                    row.rate = 1.0f;
                    row.score = m_outEarly ? m_scores[p] : m_reports * (300u + 150u * p);
                    row.hp = m_showTime               ? 40 * static_cast<int32_t>(m_reports)
                             : m_outEarly && m_out[p] ? world::kMatchDeadHp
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
                    std::copy(std::begin(m_counts[p]), std::end(m_counts[p]),
                              std::begin(rows[p].counts));
                    rows[p].maxCombo = m_maxCombo[p];
                    rows[p].score = m_scores[p];
                    rows[p].rank = 1;
                    for (uint8_t q = 0; q < 6; ++q) {
                        rows[p].rank += m_scores[q] > m_scores[p] ? 1 : 0;
                    }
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
    // A place's report, added up as the server keeps it (100 a perfect, 50 a cool).
    void Add(uint8_t place, const play::StepCounts& c, uint32_t maxCombo) {
        const uint32_t counts[4] = {c.perfect, c.cool, c.bad, c.miss};
        for (int k = 0; k < 4; ++k) {
            m_counts[place][k] += counts[k];
        }
        m_maxCombo[place] = std::max(m_maxCombo[place], maxCombo);
        m_scores[place] += 100 * c.perfect + 50 * c.cool;
    }

    bool m_showTime;
    bool m_outEarly;
    std::vector<uint8_t> m_header;
    std::size_t m_served = 0;
    uint32_t m_reports = 0;
    test::ScriptedDancer m_dancers[6] = {test::ScriptedDancer(0), test::ScriptedDancer(1),
                                         test::ScriptedDancer(2), test::ScriptedDancer(3),
                                         test::ScriptedDancer(4), test::ScriptedDancer(5)};
    bool m_out[6] = {};
    uint32_t m_scores[6] = {};
    uint32_t m_counts[6][4] = {};
    uint32_t m_maxCombo[6] = {};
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
    pictures.ServeAlone(
        [&](uint32_t ms, const std::vector<CMsg>& sent) { return server.Answer(ms, sent); });
    ASSERT_TRUE(PlayUntilRound(pictures, 1));
    CStateGameplayMatch* match = MatchOf(pictures);
    EXPECT_EQ(match->m_dancerCount, 6u);
    EXPECT_EQ(match->PlaceOnRow(0), 5) << "the highest score leads the board";
    // The combo-150 milestone over Nox (dancer 3, in view beside the own dancer), half-way
    // through its frames.
    constexpr uint8_t kNox = 3;
    match->ShowMilestone(kNox, 5, 0);
    ASSERT_TRUE(pictures.RunUntil([&, from = FrameTime()] { return FrameTime() - from >= 300; }));
    CBillboardSet* badge = match->m_headBillboards[kNox];
    ASSERT_NE(badge, nullptr);
    const uint32_t frame = badge->texture;
    EXPECT_NE(frame, match->m_emptyHeadPicture);
    float x = 0, y = 0, depth = 0;
    ASSERT_TRUE(ProjectToScreen(badge->GetWorldPosition(), &x, &y, &depth));
    float headX = 0, headY = 0;
    match->m_dancers[kNox]->GetHeadScreenPos(&headX, &headY);
    EXPECT_NEAR(x, headX, 40) << "over Nox's head";
    EXPECT_NEAR(y, headY, 60) << "over Nox's head";
    // The badge as drawn: the pixels around its point that the empty picture does not draw,
    // in the sample's combo colour.
    const test::Picture shown = pictures.Draw();
    badge->texture = match->m_emptyHeadPicture;
    const test::Picture without = pictures.Draw();
    badge->texture = frame;
    int changed = 0, cyan = 0;
    for (int dy = -30; dy <= 30; ++dy) {
        for (int dx = -30; dx <= 30; ++dx) {
            const int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
            ASSERT_TRUE(px >= 0 && py >= 0 && px < 800 && py < 600) << px << ", " << py;
            const uint32_t c = shown.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
            if (c != without.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py))) {
                ++changed;
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                cyan += b > r + 0x40 && g > r + 0x30 ? 1 : 0;
            }
        }
    }
    EXPECT_GE(changed, 100) << "the badge drawn over the head";
    EXPECT_GE(cyan * 2, changed) << cyan << " of " << changed << " in the combo colour";
    test::ExpectGolden("match-play", shown);
}

// The clock beside the song's name counts down what remains of the song as it is heard (the
// sample's, 20 s), in minutes and seconds, beside the song's length in the song list; read
// once more than eleven seconds have been heard. The output mixes one frame's sound after
// each frame, on the frames' clock.
TEST(MatchPlayGolden, TheClockShowsWhatRemainsOfTheSong) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    CSysMusic music; // outlives the pictures' sound manager and its channels
    test::PlayPictures pictures([](CRoomMgr& room) { room.currentServer = 5; },
                                CStateGameplayMatch::kStateId);
    ASSERT_TRUE(pictures.Ready());
    plat::audio::InitOptions output;
    output.output = plat::audio::Output::Loopback;
    output.loopbackOnProcessClock = true;
    ASSERT_EQ(music.Init(output), 1);
    ASSERT_NE(g_pSoundMgr, nullptr);
    g_pSoundMgr->CreateChannels();
    MatchServer server(false);
    ASSERT_TRUE(server.HaveHeader());
    pictures.ServeAlone(
        [&](uint32_t ms, const std::vector<CMsg>& sent) { return server.Answer(ms, sent); });
    // 735 samples at 44.1 kHz: one 60 Hz frame.
    std::vector<float> mixed(735 * 2);
    const auto frame = [&] {
        pictures.Frame();
        music.Update();
        ASSERT_EQ(music.GetSystem()->RenderLoopback(mixed.data(), 735), plat::audio::Result::Ok);
    };
    // The loaders run in real time.
    const auto runUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + test::kDeadline;
        while (!done() && std::chrono::steady_clock::now() < end) {
            frame();
            if (testing::Test::HasFatalFailure()) {
                return false;
            }
        }
        return done();
    };
    ASSERT_TRUE(runUntil([&] {
        const CStateGameplayMatch* m = MatchOf(pictures);
        return m != nullptr && m->m_roundPhase == 5 && m->m_songStarted != 0;
    }));
    ASSERT_TRUE(runUntil([] { return g_pSoundMgr->GetSongPositionMs() >= 11500; }));
    const uint32_t before = g_pSoundMgr->GetSongPositionMs();
    ASSERT_GE(before, 11500u);
    ASSERT_NO_FATAL_FAILURE(frame());
    const uint32_t after = g_pSoundMgr->GetSongPositionMs();
    ASSERT_EQ(MatchOf(pictures)->m_roundPhase, 5);
    auto* clock = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("musictime"));
    ASSERT_NE(clock, nullptr);
    int minutes = -1, seconds = -1;
    char total[16] = {};
    ASSERT_EQ(
        std::sscanf(clock->GetText().c_str(), "%d : %d    %15[^\n]", &minutes, &seconds, total), 3)
        << clock->GetText();
    EXPECT_EQ(minutes, 0) << clock->GetText();
    const int heardBefore = static_cast<int>(before / 1000),
              heardAfter = static_cast<int>(after / 1000);
    EXPECT_LE(seconds, 20 - heardBefore) << clock->GetText();
    EXPECT_GE(seconds, 20 - heardAfter) << clock->GetText();
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d : %02d", minutes, seconds);
    EXPECT_EQ(clock->GetText(), std::string(shown) + "    0 : 20");
}

// In a match the local player's arrow stands over its own dancer and no other, drawn: from
// every place in the normal view, in the lean view, and in a room of two teams of three; the
// frame it is read in shows every mark over its owner and the own dancer clear of the board.
TEST(MatchPlayGolden, TheOwnArrowStandsOverTheOwnDancer) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    const struct {
        const char* what;
        uint8_t subMode;
        uint8_t mode;
        uint8_t place;
    } cases[] = {{"normal view, place 0", 0, 0, 0}, {"normal view, place 1", 0, 0, 1},
                 {"normal view, place 2", 0, 0, 2}, {"normal view, place 3", 0, 0, 3},
                 {"normal view, place 4", 0, 0, 4}, {"normal view, place 5", 0, 0, 5},
                 {"lean view, place 4", 1, 0, 4},   {"two teams of three, place 2", 0, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::PlayPictures pictures(
            [&c](CRoomMgr& room) {
                // The local player is the first record.
                std::swap(room.places[0], room.places[c.place]);
                std::swap(room.placeNames[0], room.placeNames[c.place]);
                room.ownPlace = c.place;
                room.currentServer = 5;
                room.subMode = c.subMode;
                room.mode = c.mode;
                if (c.mode == 1) {
                    room.teamLayout = 2;
                    for (int p = 0; p < 6; ++p) {
                        const uint8_t team = p < 3 ? 1 : 2;
                        room.placeBytesA[p] = team;
                        room.places[p]->team = team;
                    }
                }
            },
            CStateGameplayMatch::kStateId);
        ASSERT_TRUE(pictures.Ready());
        MatchServer server(false);
        ASSERT_TRUE(server.HaveHeader());
        pictures.ServeAlone(
            [&](uint32_t ms, const std::vector<CMsg>& sent) { return server.Answer(ms, sent); });
        ASSERT_TRUE(PlayUntilRound(pictures, 0));
        test::MarkerWatch watch;
        // A frame where the marker's place is clear of the lanes and the board, and still.
        ASSERT_TRUE(pictures.RunUntil([&] {
            const CStateGameplayMatch* m = MatchOf(pictures);
            if (m == nullptr || m->m_pMyDancer == nullptr) {
                return false;
            }
            float x = 0, y = 0;
            m->m_pMyDancer->GetHeadScreenPos(&x, &y);
            return watch.SteadyInTheClear(x, y);
        }));
        CStateGameplayMatch* match = MatchOf(pictures);
        ASSERT_LT(match->m_myDancerIndex, CStateGameplayMatch::kPlaces);
        for (int i = 0; i < CStateGameplayMatch::kPlaces; ++i) {
            ASSERT_NE(match->m_arrowTags[i], nullptr) << i;
            EXPECT_EQ(match->m_arrowTags[i]->IsVisible(), i == match->m_myDancerIndex) << i;
        }
        EXPECT_EQ(match->m_dancers[match->m_myDancerIndex], match->m_pMyDancer);
        float x = 0, y = 0;
        match->m_pMyDancer->GetHeadScreenPos(&x, &y);
        test::ExpectArrowOverHead(*match->m_arrowTags[match->m_myDancerIndex], x, y,
                                  [&] { return pictures.Draw(); });
        test::ExpectScreenClear(pictures.Draw());
    }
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
                line.ID(3012) << "Kai"
                              << "nice steps, Mira";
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
    pictures.ServeAlone(
        [&](uint32_t ms, const std::vector<CMsg>& sent) { return server.Answer(ms, sent); });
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
