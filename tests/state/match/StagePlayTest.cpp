// The stage playing state fed directly: the set-up once per run, the stage events, the
// start time of 4022, leaving by Ctrl+Q, the stage end's sound, the judging against the
// opponent, and the verdicts, choices and ranking between stages, hostile forms included.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "sound/SoundMgr.h"
#include "state/play/Replay.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/match/StatisticStageDlg.h"
#include "system/AnimPlayer.h"
#include "system/MotionLibrary.h"
#include "tests/state/RoomFixture.h"
#include "tests/state/match/ShownText.h"
#include "tests/state/match/ThreePlayers.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"

namespace {

using roomtest::Msg;
using Stage = CStateGameplayMatch_Stage;

class StagePlay : public matchtest::ThreePlayers {
protected:
    // The opponent on place 0, players on 1 and 2, the local one on own (6 or more: a
    // spectator). With dancers, one per place in place order, as the set-up makes them.
    // Up to three more players on places 3-5 when players is above 3.
    void Build(uint8_t own, uint8_t mode = 0, bool dancers = true, int players = 3) {
        SetLocal(own == 1 ? "bob" : own == 2 ? "cid" : "eve");
        SeatThree({"Queen", "bob", "cid"}, own, mode);
        for (int p = 3; p < players && p < 6; ++p) {
            roomtest::SeatedPlayer more;
            more.name = p == 3 ? "dan" : p == 4 ? "fay" : "gil";
            Seat(p, more);
        }
        room->currentServer = 6;
        for (int i = 0; i < 5; ++i) {
            room->StageTargetScores[i] = 10000;
        }
        s = std::make_unique<Stage>();
        if (dancers) {
            for (uint8_t p = 0; p < 3; ++p) {
                s->m_dancers[p] = new CDancer(1, nullptr);
                s->m_dancers[p]->hp = 1000;
                s->m_placeToDancer[p] = p;
                s->m_boardRow[p] = p;
            }
            s->m_dancerCount = 3;
            s->m_playerCountAtStart = 3;
            s->m_myDancerIndex = own < 3 ? own : Stage::kNone;
            s->m_pMyDancer = own < 3 ? s->m_dancers[own] : nullptr;
            s->m_isSpectator = own >= 6 ? 1 : 0;
            s->m_stageSetUp = true;
            s->m_roundPhase = 5;
        }
        ClearSent();
    }
    void Step(uint32_t ms = 16) {
        clock->time += ms;
        clock->elapsed = ms;
        milli.ms += ms;
        s->MainStep();
        ui->Update();
        ui->RenderFade();
    }
    static Msg Events(const std::vector<std::vector<uint32_t>>& entries) {
        Msg m(2506);
        for (const auto& e : entries) {
            m << static_cast<uint8_t>(e[0]) << e[1] << static_cast<uint8_t>(e[2]);
        }
        return m;
    }
    std::size_t Count(uint16_t id) const {
        std::size_t n = 0;
        for (uint16_t sent : SentIds()) {
            n += sent == id ? 1 : 0;
        }
        return n;
    }
    // The run set up by the server's 2512 and started by 4028 at a time far ahead: the stage
    // waits in phase 3, its dancers built from the room.
    void SetUpRun(uint8_t own, int players) {
        Build(own, 0, false, players);
        Msg ready(2512);
        s->OnNetMessage(ready.m);
        Msg go(4028);
        go << FarAhead();
        s->OnNetMessage(go.m);
        ASSERT_EQ(s->m_roundPhase, 3);
        ASSERT_EQ(s->m_dancerCount, static_cast<uint32_t>(players));
        ClearSent();
    }
    uint32_t FarAhead() const { return timer->GetTime() + 600000; }
    // The stage form of 4015: place's step 0 with its score.
    void Score(uint8_t place, uint32_t points) {
        Msg m(4015);
        m << place << uint32_t{0};
        m.F(1.0f) << points << int32_t{1000} << uint32_t{0};
        s->OnNetMessage(m.m);
    }
    // The number a number label shows, -1 while it is hidden.
    int32_t ShownNumber(const char* name) const {
        auto* number = dynamic_cast<Ctl2D::CCtlNumLabel*>(ui->FindControl(name));
        EXPECT_NE(number, nullptr) << name;
        return number != nullptr && number->IsShown() ? number->m_value : -1;
    }
    // 4060 with the verdicts of the given places.
    static Msg Verdicts(const std::vector<std::pair<uint8_t, uint8_t>>& entries) {
        Msg m(4060);
        m << static_cast<int32_t>(entries.size());
        for (const auto& [place, verdict] : entries) {
            m << place;
            m.Bytes(30);
            m << verdict;
        }
        return m;
    }
    // 4022 (the next stage's time, far ahead), then 4057 with everyone going on.
    void NextStage(const std::vector<uint8_t>& goingOn) {
        Msg next(4022);
        next << FarAhead();
        s->OnNetMessage(next.m);
        Msg choices(4057);
        choices << static_cast<uint8_t>(goingOn.size());
        for (uint8_t place : goingOn) {
            choices << place << uint8_t{1};
        }
        s->OnNetMessage(choices.m);
    }
    bool TableShown() const {
        Ctl2D::CCtlBase* table = ui->FindControl("statictable");
        return table != nullptr && table->IsVisible();
    }
    void TearDown() override {
        s.reset();
    }
    std::unique_ptr<Stage> s;
};

const std::vector<std::vector<uint32_t>> kSixEvents = {{0, 90, 0}, {0, 60, 1}, {1, 80, 2},
                                                       {255, 1, 3}, {2, 50, 3}, {4, 10, 1}};

// Whichever of 2512 and 2506 comes first sets up and sends 4027; every later one is
// dropped whole (it would build the dancers a second time).
TEST_F(StagePlay, SetUpOncePerRun) {
    for (const std::vector<uint16_t>& order : {std::vector<uint16_t>{2512, 2506},
                                               std::vector<uint16_t>{2506, 2512},
                                               std::vector<uint16_t>{2506, 2506}}) {
        Build(1, 0, false);
        s->m_roundPhase = 0;
        for (uint16_t id : order) {
            if (id == 2512) {
                Msg ready(2512);
                s->OnNetMessage(ready.m);
            } else {
                Msg events = Events(kSixEvents);
                s->OnNetMessage(events.m);
            }
        }
        EXPECT_EQ(Count(4027), 1u) << order[0];
        EXPECT_EQ(s->m_roundPhase, 2);
        EXPECT_EQ(s->m_dancerCount, 3u);
        EXPECT_EQ(s->m_startEntries.size(), order[0] == 2506 ? 5u : 0u) << order[0];
    }
}

// The portraits: the own by its sex, the opponent's by its costume name; one the stage
// names no face for (a spectator's own, an opponent of no costume) keeps a still picture.
TEST_F(StagePlay, PortraitsByCostume) {
    struct Case {
        const char* opponent;
        int frame; // -1: unchanged
        uint8_t own = 1;
    };
    for (const Case& c : {Case{"Queen", 2}, Case{"Prince", 5}, Case{"Nobody", -1},
                          Case{"King", 4, 7}}) {
        Build(c.own, 0, false);
        std::snprintf(room->places[0]->name, sizeof room->places[0]->name, "%s", c.opponent);
        room->places[1]->sex = 1;
        s->PreLoad();
        s->Load2DInterface();
        ASSERT_GE(s->m_portraitFrames.size(), 6u);
        auto* right = dynamic_cast<Ctl2D::CCtlStatic*>(s->m_portraitR);
        auto* left = dynamic_cast<Ctl2D::CCtlStatic*>(s->m_portraitL);
        ASSERT_NE(right, nullptr);
        ASSERT_NE(left, nullptr);
        const std::vector<uint32_t> before = right->GetBackground()->GetFrames();
        Msg ready(2512);
        s->OnNetMessage(ready.m);
        EXPECT_EQ(right->GetBackground()->GetFrames(),
                  c.frame < 0 ? before : std::vector<uint32_t>{s->m_portraitFrames[static_cast<std::size_t>(c.frame)]})
            << c.opponent;
        // One picture however often the folder was loaded, not the six portraits in turn.
        const auto still = [](const std::vector<uint32_t>& frames) {
            return std::set<uint32_t>(frames.begin(), frames.end()).size() == 1;
        };
        EXPECT_TRUE(still(before));
        if (c.own < 6) {
            EXPECT_EQ(left->GetBackground()->GetFrames(),
                      std::vector<uint32_t>{s->m_portraitFrames[1]});
        } else {
            EXPECT_TRUE(still(left->GetBackground()->GetFrames())) << "a spectator's own";
        }
    }
}

// Event kinds the note engine does not know are not stored; an entry of stage 255 first
// is kept and holds every later event back; events fire one a frame, at or below their
// remaining seconds, only in their own stage.
TEST_F(StagePlay, StageEventsStoredAndFired) {
    Build(1, 0, false);
    s->m_roundPhase = 0;
    Msg events = Events({{0, 90, 0}, {0, 60, 7}, {0, 50, 255}, {1, 40, 3}, {255, 9, 1}, {2, 9, 4}});
    s->OnNetMessage(events.m);
    ASSERT_EQ(s->m_startEntries.size(), 2u);
    EXPECT_EQ(s->m_startEntries[1].marker, 1);

    struct Case {
        uint8_t stage;
        uint32_t remaining;
        std::size_t left;
    };
    for (const Case& c : {Case{0, 91, 2}, Case{0, 90, 1}, Case{0, 0, 1}, Case{1, 41, 1},
                          Case{1, 40, 0}}) {
        s->m_currentRound = c.stage;
        s->FireStageEvent(c.remaining);
        EXPECT_EQ(s->m_startEntries.size(), c.left) << int(c.stage) << " " << c.remaining;
    }

    Build(1, 0, false);
    s->m_roundPhase = 0;
    Msg held = Events({{255, 90, 0}, {0, 60, 1}, {0, 50, 2}, {1, 40, 3}, {1, 30, 0}, {2, 9, 1}});
    s->OnNetMessage(held.m);
    ASSERT_EQ(s->m_startEntries.size(), 6u);
    s->m_currentRound = 0;
    s->FireStageEvent(0);
    EXPECT_EQ(s->m_startEntries.size(), 6u) << "the stage-255 entry holds the rest back";
}

// A stage's song data never carries the item grid, even in an item-battle room mode.
TEST_F(StagePlay, SongDataWithoutItemGrid) {
    for (uint8_t mode : {0, 5}) {
        Build(1, mode, false);
        s->m_roundPhase = 0;
        Msg data(2504);
        data << int32_t{0} << uint32_t{0x01000001} << uint8_t{1};
        data.Bytes(168);
        s->OnNetMessage(data.m);
        EXPECT_EQ(s->m_roundsReceived, 1) << int(mode);
        EXPECT_EQ(Count(2503), 1u) << int(mode);
    }
}

// 4028 starts the run's clock (not the state's start) and asks for the friend list once.
TEST_F(StagePlay, GoStartsTheRunClock) {
    Build(1);
    s->Initialize();
    s->m_roundPhase = 2;
    clock->time += 5000;
    for (int i = 0; i < 2; ++i) {
        Msg go(4028);
        go << static_cast<uint32_t>(777 + i);
        s->OnNetMessage(go.m);
    }
    EXPECT_EQ(s->m_gameStartTime, clock->time);
    EXPECT_EQ(s->m_roundStartTime, 777u);
    EXPECT_EQ(s->m_roundPhase, 3);
    EXPECT_EQ(Count(2031), 1u);
}

// A stage starts once the server clock passes its start time, with fresh stage counters.
TEST_F(StagePlay, StageStartsAtItsTime) {
    Build(1);
    s->m_roundPhase = 3;
    s->m_stageScore = 900;
    s->m_pMyDancer->maxCombo = 12;
    s->m_roundStartTime = timer->GetTime() + 1000;
    Step();
    EXPECT_EQ(s->m_roundPhase, 3);
    s->m_roundStartTime = timer->GetTime();
    Step();
    EXPECT_EQ(s->m_roundPhase, 4);
    EXPECT_EQ(s->m_stageScore, 1);
    EXPECT_EQ(s->m_opponentProgress, 1);
    EXPECT_EQ(s->m_pMyDancer->maxCombo, 0u);
}

// 4022 only gives the start time: without 4057 the finished stage stays, and no second
// 4021 goes out.
TEST_F(StagePlay, NextStageTimeAloneBeginsNothing) {
    Build(1);
    s->m_nextRoundRequested = 1;
    s->m_songStarted = 1;
    Msg next(4022);
    next << uint32_t{123456};
    s->OnNetMessage(next.m);
    EXPECT_EQ(s->m_roundStartTime, 123456u);
    EXPECT_EQ(s->m_songStarted, 0);
    EXPECT_EQ(s->m_currentRound, 0);
    EXPECT_EQ(s->m_roundPhase, 5);
    EXPECT_EQ(Count(4021), 0u);
    Msg cut(4022);
    cut << uint16_t{1};
    s->OnNetMessage(cut.m);
    EXPECT_EQ(s->m_roundStartTime, 123456u);
}

// Ctrl+Q leaves only a watcher: 3005 and the fade at once, no box; the fade's end sends
// 1009 once, with or without 3006; a refused 3006 only closes the box.
TEST_F(StagePlay, CtrlQLeavesAWatcher) {
    struct Case {
        uint8_t own;
        bool stopped;
        uintptr_t flags;
        bool leaves;
    };
    for (const Case& c : {Case{1, false, 8, false}, Case{1, true, 8, true}, Case{7, false, 0, false},
                          Case{7, false, 8, true}}) {
        Build(c.own);
        s->m_isSpectator = c.stopped || c.own >= 6 ? 1 : 0;
        s->PreLoad();
        s->Load2DInterface();
        test::PressCode(*ui, 16, static_cast<uint32_t>(c.flags));
        EXPECT_EQ(Count(3005), c.leaves ? 1u : 0u) << int(c.own);
        EXPECT_EQ(ui->IsFading(), c.leaves) << int(c.own);
        EXPECT_FALSE(BoxOpen());
        if (!c.leaves) {
            continue;
        }
        for (bool answered : {false, true}) {
            if (answered) {
                Msg refused(3006);
                refused << uint32_t{1};
                s->OnNetMessage(refused.m);
            }
        }
        for (int i = 0; i < 200 && Count(1009) == 0; ++i) {
            Step(20);
        }
        Step(20);
        EXPECT_EQ(Count(1009), 1u);
        EXPECT_EQ(s->m_pendingState, 16);
        ui->StopFade();
    }
}

// A press in the chat window, on its list too, gives its lists the wheel.
TEST_F(StagePlay, APressInTheChatWindowGivesItsListsTheWheel) {
    Build(1);
    s->PreLoad();
    s->Load2DInterface();
    Ctl2D::CCtlBase* list = ui->FindControl("ChatList");
    ASSERT_NE(list, nullptr);
    test::ClickMiddle(*ui, *list);
    EXPECT_EQ(Ctl2D::CCtlStatic::WheelWindow(), ui->FindControl("winchat"));
}

// The end of the last song in room modes 1 and 2 plays the stage end's sound once, not in
// every frame; room mode 0 with players starts the end motions with it.
TEST_F(StagePlay, StageEndSoundOncePerStageEnd) {
    struct Case {
        uint8_t mode;
        uint32_t endPhase;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{0, 1}}) {
        Build(1, c.mode);
        std::vector<CSoundMgr::PlayedSound> played;
        sound->played = &played;
        for (int frame = 0; frame < 5; ++frame) {
            s->ShowStageResult();
        }
        sound->played = nullptr;
        EXPECT_EQ(played, (std::vector<CSoundMgr::PlayedSound>{{CSoundMgr::PlayedSound::Effect, 24}}))
            << int(c.mode);
        EXPECT_EQ(s->m_stageEndPhase, c.endPhase);
        EXPECT_EQ(s->m_roundPhase, 6);
    }
}

// The stage-end sequence runs its phases and ends in this stage's dialog for a player
// (final after the fourth stage), none for a watcher.
TEST_F(StagePlay, StageEndEndsInTheDialog) {
    struct Case {
        uint8_t own;
        uint8_t stage;
        bool dialog;
    };
    for (const Case& c : {Case{1, 0, true}, Case{1, 4, true}, Case{7, 0, false}}) {
        Build(c.own);
        s->m_currentRound = c.stage;
        s->m_stageEndPhase = 1;
        room->roomMessagesOn = 1;
        std::vector<uint32_t> phases;
        for (int frame = 0; frame < 6 && s->m_stageEndPhase != 0; ++frame) {
            s->UpdateStageEnd();
            phases.push_back(s->m_stageEndPhase);
        }
        EXPECT_EQ(phases, (std::vector<uint32_t>{4, 5, 6, 7, 0}));
        EXPECT_EQ(s->m_pStageDlg != nullptr, c.dialog) << int(c.own);
        EXPECT_EQ(s->m_stageDlgMade, c.dialog ? 1u : 0u);
        EXPECT_EQ(room->roomMessagesOn, c.stage == 4 ? 0 : 1) << "the final dialog";
    }
}

// The stage's end with the dancers the set-up dresses from the room: a dancer walking to
// its out spot starts its walk again; the others' end motions play at the figures' own
// speed, not the last step's tempo; each, once its motion ends, rests in a looping idle
// (no leftover step or end pose), and the dialog waits for the last.
TEST_F(StagePlay, StageEndMotionsAtTheirOwnSpeedThenLoopingIdles) {
    CMotionLibrary motions;
    motions.Load();
    Build(1, 0, false);
    motions.LoadCostumeMotions(room->places[0]->name);
    s->m_roundPhase = 0;
    Msg ready(2512);
    s->OnNetMessage(ready.m);
    ASSERT_EQ(s->m_dancerCount, 3u);
    for (CDancer* d : {s->m_dancers[0], s->m_dancers[1], s->m_dancers[2]}) {
        ASSERT_NE(d->GetAvatar(), nullptr);
        d->GetAvatar()->GetAnimPlayer()->SetSpeed(0.09f); // a quick last step
    }
    const auto advance = [&](uint32_t ms) {
        clock->time += ms;
        clock->elapsed = ms;
        milli.ms += ms;
    };
    advance(5000);
    // Place 2 dies (the server's score row) and walks to its out spot.
    Msg dead(4015);
    dead << uint8_t{2} << uint32_t{0};
    dead.F(1.0f) << uint32_t{0} << int32_t{-150} << uint32_t{0};
    s->OnNetMessage(dead.m);
    s->CheckDeath();
    ASSERT_EQ(s->m_dancers[2]->finishState, 2);
    advance(400);

    s->m_stageEndPhase = 1;
    s->UpdateStageEnd();
    EXPECT_EQ(s->m_outTimeOf[2], clock->time) << "the walk out starts again";
    s->UpdateStageEnd();
    s->UpdateStageEnd();
    ASSERT_EQ(s->m_stageEndPhase, 6u);
    for (int i : {0, 1}) {
        const CAnimPlayer* player = s->m_dancers[i]->GetAvatar()->GetAnimPlayer();
        EXPECT_TRUE(player->IsPlaying()) << i;
        EXPECT_EQ(player->GetLoop(), 0) << i << ": played once";
        EXPECT_FLOAT_EQ(player->GetSpeed(), CAnimPlayer::kSpeed) << i;
    }
    int frames = 0;
    while (s->m_stageEndPhase == 6 && frames < 3000) {
        advance(16);
        for (CDancer* d : s->m_dancers) {
            if (d != nullptr) {
                d->GetAvatar()->UpdateTransform(false);
            }
        }
        s->UpdateStageEnd();
        ++frames;
    }
    EXPECT_EQ(s->m_stageEndPhase, 7u);
    EXPECT_GT(frames, 10) << "the dialog waited for the end motions";
    for (int i = 0; i < 3; ++i) {
        const CAnimPlayer* player = s->m_dancers[i]->GetAvatar()->GetAnimPlayer();
        const CMotion* idle = player->GetMotion();
        bool resting = false;
        for (bool male : {true, false}) {
            for (uint32_t k = 0; k < CMotionLibrary::CategoryNames(0, male).size(); ++k) {
                resting = resting || (idle != nullptr && idle == motions.GetMotion(0, k, male));
            }
        }
        EXPECT_TRUE(resting) << i << ": an idle motion";
        EXPECT_EQ(player->GetLoop(), 1) << i;
        EXPECT_TRUE(player->IsPlaying()) << i;
    }
}

// The own judging: the stage score from the own counts, the opponent's even share of the
// target, and where the tug-of-war marker stands.
TEST_F(StagePlay, JudgingMovesTheTugOfWar) {
    Build(1);
    s->Load2DInterface();
    ASSERT_NE(s->m_progressCenter, nullptr);
    s->m_noteCount = 500;
    for (int i = 0; i < 250; ++i) {
        s->JudgeStage(4);
    }
    EXPECT_EQ(s->m_opponentProgress, 5000);
    EXPECT_EQ(s->m_stageScore, 18 * 250 + 50 * 250);
    auto* me = dynamic_cast<Ctl2D::CCtlProgressBar*>(s->m_meProgress);
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->IsVisible());
    const float left = me->m_x - static_cast<float>(s->m_progressCenter->Width()) / 2;
    EXPECT_GT(s->m_progressCenter->m_x, left + static_cast<float>(me->Width()) / 2);

    s->m_pMyDancer->hp = -150;
    s->UpdateStageProgress();
    EXPECT_FALSE(me->IsVisible());
    EXPECT_FLOAT_EQ(s->m_progressCenter->m_x, left);
}

// Every player out (the opponent never counts) ends the run for all; in room mode 0 the
// fallen walk for 1000 ms to the out spots in order, and with no spot left one stays
// where it stands.
TEST_F(StagePlay, DeathsAndOutSpots) {
    Build(7);
    s->m_freeOutSpots = {1, 0};
    s->m_dancers[1]->hp = -150;
    s->CheckDeath();
    EXPECT_EQ(s->m_deathState, 0);
    EXPECT_EQ(s->m_dancers[1]->finishState, 2);
    EXPECT_EQ(s->m_outSpotOf[1], 0u);
    for (int i = 0; i < 10; ++i) {
        clock->time += 100;
        s->CheckDeath();
    }
    EXPECT_EQ(s->m_dancers[1]->finishState, 3);
    EXPECT_FLOAT_EQ(s->m_dancers[1]->stagePosition.x, -145.0f);
    EXPECT_FLOAT_EQ(s->m_dancers[1]->stagePosition.z, 145.0f);

    s->m_dancers[2]->hp = -150;
    s->CheckDeath();
    EXPECT_EQ(s->m_deathState, 3) << "two out plus the opponent";
    EXPECT_EQ(s->m_eliminated, 1) << "the watcher's run is over";

    Build(7);
    s->m_freeOutSpots = {};
    s->m_dancerCount = 3;
    s->m_dancers[1]->stagePosition = D3DXVECTOR3{7, 0, 9};
    s->m_dancers[1]->hp = -150;
    s->CheckDeath();
    EXPECT_EQ(s->m_dancers[1]->finishState, 3);
    EXPECT_FLOAT_EQ(s->m_dancers[1]->stagePosition.x, 7.0f);
}

// A fallen dancer walking to its out spot takes the index of a player who leaves (3007)
// and walks on there for the rest of its 1000 ms.
TEST_F(StagePlay, ARenumberedDancerWalksOnToItsOutSpot) {
    Build(7);
    s->m_freeOutSpots = {1, 0};
    Msg dead(4015);
    dead << uint8_t{2} << uint32_t{0};
    dead.F(1.0f) << uint32_t{0} << int32_t{-150} << uint32_t{0};
    s->OnNetMessage(dead.m);
    CDancer* fallen = s->m_dancers[2];
    s->CheckDeath();
    ASSERT_EQ(fallen->finishState, 2);
    clock->time += 400;
    Msg left(3007);
    left << uint8_t{1};
    s->OnNetMessage(left.m);
    ASSERT_EQ(s->m_dancers[1], fallen);
    s->CheckDeath();
    EXPECT_EQ(fallen->finishState, 2) << "still walking";
    clock->time += 600;
    s->CheckDeath();
    EXPECT_EQ(fallen->finishState, 3);
    EXPECT_FLOAT_EQ(fallen->stagePosition.x, -145.0f);
    EXPECT_FLOAT_EQ(fallen->stagePosition.z, 145.0f);
}

// 4057: a stop kills that place's dancer; the own stop makes a watcher; the next stage
// begins only once the own dialog is closed (or for a watcher, or one out); after the
// fifth stage only elimination.
TEST_F(StagePlay, ChoicesBeginTheNextStage) {
    struct Case {
        uint8_t own;
        uint8_t ownChoice;
        uint8_t dialogPending;
        uint8_t stage;
        uint8_t nextStage;
        bool watcher;
    };
    for (const Case& c : {Case{1, 1, 1, 0, 0, false}, Case{1, 1, 0, 0, 1, false},
                          Case{1, 0, 1, 0, 1, true}, Case{7, 1, 1, 2, 3, true},
                          Case{1, 1, 0, 4, 4, false}}) {
        Build(c.own);
        s->m_ownDialogPending = c.dialogPending;
        s->m_currentRound = c.stage;
        Msg choices(4057);
        choices << uint8_t{3} << uint8_t{2} << uint8_t{0} << uint8_t{1} << c.ownChoice << uint8_t{9}
                << uint8_t{0};
        s->OnNetMessage(choices.m);
        EXPECT_EQ(s->m_dancers[2]->hp, -150);
        EXPECT_EQ(s->m_currentRound, c.nextStage) << int(c.stage);
        EXPECT_EQ(s->m_isSpectator != 0, c.watcher);
        EXPECT_EQ(s->m_eliminated != 0, c.stage == 4);
        if (c.nextStage != c.stage) {
            EXPECT_EQ(s->m_roundPhase, 3);
            EXPECT_EQ(s->m_ownDialogPending, 1);
        }
    }
}

// The dialog's flags, read in the frame it is done: going on keeps the player; stopping
// and staying to watch takes the own dancer out; quitting leaves the room with the fade.
TEST_F(StagePlay, DialogFlagsWhenDone) {
    struct Case {
        bool goOn;
        uintptr_t answer; // the quit question: 3 yes
        int32_t hp;
        bool leaves;
    };
    for (const Case& c : {Case{true, 0, 1000, false}, Case{false, 2, -150, false},
                          Case{false, 3, -150, true}}) {
        Build(1);
        s->OpenStageDialog(0);
        s->m_pStageDlg->Show();
        if (c.goOn) {
            s->m_pStageDlg->OnContinueClick();
        } else {
            s->m_pStageDlg->OnStopClick();
            s->m_pStageDlg->OnQuitAnswer(c.answer);
        }
        ClearSent();
        EXPECT_EQ(s->StepStageDialog(), c.leaves);
        EXPECT_EQ(s->m_pStageDlg, nullptr);
        EXPECT_EQ(s->m_pMyDancer->hp, c.hp);
        EXPECT_EQ(s->m_ownDialogPending, c.leaves ? 1 : 0);
        EXPECT_EQ(Count(3005), c.leaves ? 1u : 0u);
        EXPECT_EQ(ui->IsFading(), c.leaves);
        ui->StopFade();
        if (BoxOpen()) {
            ui->CloseMessageBox();
        }
    }
}

// A player whose dancer died while others live ends the stage asked whether to quit (it
// passed nothing); the others' choices begin the next stage for it as well, the question
// still open. Rooms of three and six with the opponent.
TEST_F(StagePlay, AnOutPlayerAskedWhetherToQuitGoesOnWithTheOthers) {
    for (int players : {3, 6}) {
        SCOPED_TRACE(players);
        SetUpRun(1, players);
        CDancer* me = s->m_pMyDancer;
        ASSERT_NE(me, nullptr);
        while (me->hp > -150) {
            JudgeReport miss{GRADE_MISS, 0};
            s->OnJudge(&miss);
        }
        Step();
        EXPECT_NE(me->finishState, 0);
        EXPECT_EQ(s->m_deathState, 0) << "the others live";
        Msg verdicts = Verdicts({{2, 1}});
        s->OnNetMessage(verdicts.m);
        ASSERT_NE(s->m_pStageDlg, nullptr);
        Step();
        ASSERT_TRUE(BoxOpen()) << "the quit question";
        NextStage({2});
        EXPECT_EQ(s->m_currentRound, 1);
        EXPECT_EQ(s->m_roundPhase, 3);
        ui->CloseMessageBox();
        s.reset();
    }
}

// A run of five stages: after each of the first four the player goes on; the fifth
// stage's verdict ends its countdown on the results table, which the ranking fills.
TEST_F(StagePlay, TheFifthStagesVerdictAndRankingEndOnTheResultsTable) {
    SetUpRun(1, 3);
    // The dialog's countdown starts on the millisecond clock and ends on the frame clock.
    clock->time = milli.ms + 7;
    for (uint8_t stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(int(stage));
        Msg verdicts = Verdicts({{1, 1}, {2, 1}});
        s->OnNetMessage(verdicts.m);
        ASSERT_NE(s->m_pStageDlg, nullptr);
        Step();
        ASSERT_TRUE(test::Click(*ui, "stage_continute"));
        Step();
        EXPECT_EQ(s->m_pStageDlg, nullptr);
        NextStage({1, 2});
        ASSERT_EQ(s->m_currentRound, stage + 1);
    }
    Msg verdicts = Verdicts({{1, 1}, {2, 1}});
    s->OnNetMessage(verdicts.m);
    ASSERT_NE(s->m_pStageDlg, nullptr);
    for (int frame = 0; frame < 700 && !TableShown(); ++frame) {
        Step();
    }
    EXPECT_TRUE(TableShown()) << "ten seconds after the verdict";
    EXPECT_FALSE(ui->FindControl("stage_win")->IsVisible());
    Msg ranking(4063);
    ranking << uint8_t{3};
    for (uint8_t place : {0, 1, 2}) {
        const auto passed = static_cast<uint8_t>(place == 0 ? 0 : 5);
        const auto rank = static_cast<uint8_t>(place == 0 ? 255 : place);
        ranking << place << passed << rank << uint8_t{0} << uint8_t{1} << int32_t{30};
    }
    s->OnNetMessage(ranking.m);
    for (int frame = 0; frame < 200 && s->m_pStageDlg->revealPhase < 4; ++frame) {
        Step();
    }
    EXPECT_EQ(s->m_pStageDlg->RevealedRows(), 3);
    EXPECT_TRUE(TableShown());
    EXPECT_TRUE(s->m_pStageDlg->Won());
}

// The own rank and the player count go with the player: a player who stops after a stage
// and stays to watch keeps no numbers frozen on the board; the others' numbers stay.
TEST_F(StagePlay, AStoppedPlayerWatchingKeepsNoRankOnTheBoard) {
    Build(1, 0, false, 3);
    s->PreLoad();
    s->Load2DInterface();
    Msg ready(2512);
    s->OnNetMessage(ready.m);
    Msg go(4028);
    go << FarAhead();
    s->OnNetMessage(go.m);
    Score(1, 300);
    Score(2, 500);
    EXPECT_EQ(ShownNumber("PlayerCount"), 3);
    EXPECT_GT(ShownNumber("MyCurRank"), 0);
    Msg choices(4057);
    choices << uint8_t{2} << uint8_t{1} << uint8_t{0} << uint8_t{2} << uint8_t{1};
    s->OnNetMessage(choices.m);
    ASSERT_EQ(s->m_isSpectator, 1);
    Score(2, 900);
    Step();
    EXPECT_EQ(ShownNumber("MyCurRank"), -1);
    EXPECT_EQ(ShownNumber("PlayerCount"), -1);
    EXPECT_TRUE(ui->FindControl("AudiLabel")->IsShown());
}

// A watcher from the run's start (the room seats it on a place of 6 or more) has no rank
// and no count on the board, beside two players or five, once the go and the players'
// scores have come too.
TEST_F(StagePlay, AWatcherFromTheStartSeesNoRankOrCount) {
    for (const int players : {3, 6}) {
        SCOPED_TRACE(players);
        Build(7, 0, false, players);
        s->PreLoad();
        s->Load2DInterface();
        Msg ready(2512);
        s->OnNetMessage(ready.m);
        ASSERT_EQ(s->m_isSpectator, 1);
        EXPECT_EQ(s->m_pMyDancer, nullptr);
        Msg go(4028);
        go << FarAhead();
        s->OnNetMessage(go.m);
        for (uint8_t place = 1; place < players; ++place) {
            Score(place, 100u * place);
        }
        Step();
        // The board is up: its numbers are hidden on their own.
        EXPECT_TRUE(ui->FindControl("win2")->IsShown());
        EXPECT_EQ(ShownNumber("MyCurRank"), -1);
        EXPECT_EQ(ShownNumber("PlayerCount"), -1);
        EXPECT_FALSE(test::ShowsText(*ui->FindControl("win2"), "/"))
            << "the slash between them hides with them";
        EXPECT_FALSE(ui->FindControl("normalgame")->IsShown());
        EXPECT_TRUE(ui->FindControl("AudiLabel")->IsShown());
        s.reset();
    }
}

// A failed stage after the stage's end: the fourth (index 3) still asks whether to quit,
// the fifth goes straight to the results table.
TEST_F(StagePlay, AFailedFourthStageAsksWhetherToQuitTheFifthShowsTheTable) {
    for (uint8_t last : {uint8_t{3}, uint8_t{4}}) {
        SCOPED_TRACE(int(last));
        SetUpRun(1, 3);
        clock->time = milli.ms + 7;
        for (uint8_t stage = 0; stage < last; ++stage) {
            Msg verdicts = Verdicts({{1, 1}, {2, 1}});
            s->OnNetMessage(verdicts.m);
            Step();
            ASSERT_TRUE(test::Click(*ui, "stage_continute"));
            Step();
            NextStage({1, 2});
        }
        ASSERT_EQ(s->m_currentRound, last);
        s->m_stageEndPhase = 1; // as the stage's song ends (4021 sent)
        for (int frame = 0; frame < 10 && s->m_pStageDlg == nullptr; ++frame) {
            Step();
        }
        ASSERT_NE(s->m_pStageDlg, nullptr);
        Msg failed = Verdicts({{1, 0}, {2, 1}});
        s->OnNetMessage(failed.m);
        Step();
        EXPECT_EQ(BoxOpen(), last == 3) << "the quit question";
        EXPECT_EQ(TableShown(), last == 4);
        if (BoxOpen()) {
            ui->CloseMessageBox();
        }
        s.reset();
    }
}

// 4060 opens this stage's dialog for a player (final when eliminated) and gives it the
// own verdict; a watcher gets none; a cut message changes nothing.
TEST_F(StagePlay, VerdictOpensTheDialog) {
    const auto verdicts = [](int32_t n, uint8_t place, uint8_t verdict) {
        Msg m(4060);
        m << n;
        for (int i = 0; i < n; ++i) {
            m << static_cast<uint8_t>(place + i);
            m.Bytes(30);
            m << verdict;
        }
        return m;
    };
    Build(1);
    room->gameStarted = 1;
    Msg passed = verdicts(2, 1, 1);
    s->OnNetMessage(passed.m);
    ASSERT_NE(s->m_pStageDlg, nullptr);
    EXPECT_TRUE(s->m_pStageDlg->Passed());
    EXPECT_EQ(s->m_stageDlgMade, 1u);
    EXPECT_EQ(room->gameStarted, 0);

    Build(7);
    Msg watched = verdicts(2, 1, 1);
    s->OnNetMessage(watched.m);
    EXPECT_EQ(s->m_pStageDlg, nullptr);

    Build(1);
    Msg cut = verdicts(2, 1, 1);
    std::vector<uint8_t> body = cut.m.Body();
    body.pop_back();
    cut.m.SetBody(body);
    s->OnNetMessage(cut.m);
    EXPECT_EQ(s->m_pStageDlg, nullptr);
    Msg negative(4060);
    negative << int32_t{-1};
    s->OnNetMessage(negative.m);
    EXPECT_EQ(s->m_pStageDlg, nullptr);
}

// 4063 ends the run: the final dialog, the play time into the records, and the rows; an
// entry naming a place above 5 or one without a record is skipped. The state screen hides
// under the results and is shown again when the state leaves, for the states after it.
TEST_F(StagePlay, RankingFillsTheFinalTable) {
    Build(1);
    Msg ranking(4063);
    ranking << uint8_t{4};
    const auto entry = [&](uint8_t place, uint8_t passed, uint8_t rank, int32_t minutes) {
        ranking << place << passed << rank << uint8_t{0} << uint8_t{1} << minutes;
    };
    entry(1, 5, 1, 200);
    entry(0, 2, 2, 10);
    entry(9, 5, 1, 10);
    entry(4, 5, 1, 10);
    s->OnNetMessage(ranking.m);
    ASSERT_NE(s->m_pStageDlg, nullptr);
    EXPECT_EQ(s->m_stageResultReceived, 1);
    EXPECT_EQ(s->m_pStageDlg->revealPhase, 1u);
    EXPECT_EQ(room->places[1]->onlineMinutes, 200);
    EXPECT_TRUE(s->m_pStageDlg->Won());
    Ctl2D::CCtlStatic* screen = ui->GetScreen(CZorUIMgr::SCREEN_STATE);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->IsVisible());
    s->Leave();
    EXPECT_TRUE(screen->IsVisible());

    Build(1);
    Msg cut(4063);
    cut << uint8_t{2} << uint8_t{1} << uint8_t{5};
    s->OnNetMessage(cut.m);
    EXPECT_EQ(s->m_pStageDlg, nullptr);
    EXPECT_EQ(s->m_stageResultReceived, 0);
}

// 4015 in the stage's short form gives another player's score and life; cut at any
// length, or with a step value that is not a number, it changes nothing.
TEST_F(StagePlay, ShortScoreBoard) {
    const auto score = [](uint8_t place, float value, uint32_t points, int32_t hp) {
        Msg m(4015);
        m << place << uint32_t{9};
        m.F(value);
        m << points << hp << uint32_t{0};
        return m;
    };
    Build(1);
    s->Load2DInterface();
    Msg whole = score(2, 1.5f, 777, 640);
    s->OnNetMessage(whole.m);
    EXPECT_EQ(s->m_dancers[2]->score, 777);
    EXPECT_EQ(s->m_dancers[2]->hp, 640);
    for (const char* row : {"nick2", "score2"}) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(ui->FindControl(row));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), "") << "the stage screen shows no rows";
    }

    const std::vector<uint8_t> body = whole.m.Body();
    for (std::size_t n = 0; n < body.size(); ++n) {
        Build(1);
        Msg cut(4015);
        cut.m.SetBody(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(n)));
        s->OnNetMessage(cut.m);
        EXPECT_EQ(s->m_dancers[2]->score, 0) << n;
    }
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Build(1);
        Msg m = score(2, bad, 777, 640);
        s->OnNetMessage(m.m);
        EXPECT_EQ(s->m_dancers[2]->hp, 1000);
    }
}

// Another player's combo milestone is recorded in room modes 0-2 only.
TEST_F(StagePlay, CombosOfOthersByRoomMode) {
    for (uint8_t mode : {0, 2, 5}) {
        Build(1, mode);
        s->m_pReplay = new CReplay;
        s->m_pReplay->Reset();
        s->m_pReplay->StartRecording();
        const uint32_t before = s->m_pReplay->GetEventCount();
        Msg combo(4036);
        combo << uint8_t{2} << uint16_t{1};
        s->OnNetMessage(combo.m);
        EXPECT_EQ(s->m_pReplay->GetEventCount(), before + (mode == 5 ? 0u : 1u)) << int(mode);
    }
}

// Every handled message cut short at any length changes nothing and sends nothing, with
// the dialog open or closed.
TEST_F(StagePlay, CutMessagesChangeNothing) {
    std::vector<Msg> whole;
    whole.push_back(Events(kSixEvents));
    whole.emplace_back(4022);
    whole.back() << uint32_t{5};
    whole.emplace_back(4028);
    whole.back() << uint32_t{5};
    whole.emplace_back(3006);
    whole.back() << uint32_t{1};
    whole.emplace_back(4057);
    whole.back() << uint8_t{1} << uint8_t{1} << uint8_t{0};
    whole.emplace_back(4060);
    whole.back() << int32_t{1} << uint8_t{1};
    whole.back().Bytes(30);
    whole.back() << uint8_t{1};
    whole.emplace_back(4063);
    whole.back() << uint8_t{1} << uint8_t{1} << uint8_t{5} << uint8_t{1} << uint8_t{0} << uint8_t{0}
                 << int32_t{9};
    for (bool dialogOpen : {false, true}) {
        for (Msg& m : whole) {
            const std::vector<uint8_t> body = m.m.Body();
            for (std::size_t n = 0; n < body.size(); ++n) {
                Build(1);
                s->m_roundPhase = 2;
                s->m_stageSetUp = m.m.GetID() != 2506;
                s->m_ownDialogPending = 0;
                if (dialogOpen) {
                    s->OpenStageDialog(0);
                }
                Msg cut(m.m.GetID());
                cut.m.SetBody(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(n)));
                s->OnNetMessage(cut.m);
                EXPECT_EQ(SentIds(), std::vector<uint16_t>{}) << m.m.GetID() << " at " << n;
                EXPECT_EQ(s->m_roundPhase, 2) << m.m.GetID() << " at " << n;
                EXPECT_EQ(s->m_pStageDlg != nullptr, dialogOpen) << m.m.GetID() << " at " << n;
                EXPECT_EQ(s->m_dancers[1]->hp, 1000);
                EXPECT_EQ(s->m_startEntries.size(), 0u);
                EXPECT_EQ(s->m_stageResultReceived, 0);
            }
        }
    }
}

} // namespace
