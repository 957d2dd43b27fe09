// The item battle and ShowTime in a whole song in process (the harness's fake clock and
// server): pick-up, use, protections and reflections, the attack's delay and block roll,
// the effect timers; the ShowTime levels, warnings and end; another dancer's ShowTime.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongRecord.h"
#include "state/play/Replay.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "system/PasFile.h"
#include "system/Random.h"
#include "tests/support/PlayHarness.h"

namespace {

using test::PlayHarness;

std::vector<uint8_t> SentBody(const CMsg& m) {
    return m.Body();
}

CMsg Server(uint16_t id, std::vector<uint8_t> body) {
    CMsg m;
    m.ID(id);
    for (uint8_t b : body) {
        m << b;
    }
    m.Clear();
    return m;
}

class PlayItems : public ::testing::Test {
protected:
    // Three players, the local one on place 1; rows follow the places.
    void Start(uint8_t mode, uint8_t showTime = 0) {
        h = std::make_unique<PlayHarness>(3, 1);
        h->room.mode = mode;
        h->room.showTime = showTime;
        std::vector<uint8_t> cells(3 * 8, 0);
        cells[1 * 8 + 2] = 0 << 6 | 3;  // row 1, lane 2: attack 3 in slot 0
        cells[1 * 8 + 4] = 0 << 6 | 5;  // slot 0 again
        cells[1 * 8 + 3] = 1 << 6 | 14; // protection 14 in slot 1
        cells[1 * 8 + 5] = 2 << 6 | 7;  // attack 7 in slot 2
        cells[0 * 8 + 2] = 0 << 6 | 9;
        h->room.SetItemGrid(8, cells);
        // The server's clock runs with the frames: the intros wait on it.
        ASSERT_TRUE(h->RunUntil([&] {
            h->normalTimer->now += 17;
            return h->Play() != nullptr && h->Play()->playPhase == 5;
        }));
        p = h->Play();
        Rows();
    }
    void Rows() {
        for (uint8_t place = 0; place < 3; ++place) {
            p->resultRow[p->seatToDancer[place]] = place;
        }
    }
    std::vector<uint16_t> Ids(std::size_t from) const {
        std::vector<uint16_t> ids;
        for (std::size_t i = from; i < h->AllSent().size(); ++i) {
            const uint16_t id = h->AllSent()[i].GetID();
            if (id == 4046 || id == 4048 || id == 4050 || id == 4052 || id == 4054 ||
                id == 4062) {
                ids.push_back(id);
            }
        }
        return ids;
    }
    const CMsg& Last(uint16_t id) const {
        static const CMsg none;
        for (auto it = h->AllSent().rbegin(); it != h->AllSent().rend(); ++it) {
            if (it->GetID() == id) {
                return *it;
            }
        }
        return none;
    }
    void Pick(int32_t lane) { p->OnItemNoteHit(&lane); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            h->Frame();
            Rows();
        }
    }
    std::unique_ptr<PlayHarness> h;
    CStateGameplay* p = nullptr;
};

TEST_F(PlayItems, PickUpUseAndTargetsByRow) {
    Start(5);
    std::size_t mark = h->AllSent().size();
    Pick(2);
    ASSERT_EQ(Ids(mark), std::vector<uint16_t>{4062});
    EXPECT_EQ(SentBody(Last(4062)), (std::vector<uint8_t>{1, 2, 0x03}));
    mark = h->AllSent().size();
    Pick(4);
    EXPECT_TRUE(Ids(mark).empty()) << "slot 0 is full: nothing taken";
    EXPECT_FALSE(p->UseItemKey(0)) << "shown only once its flash has ended";
    p->ItemSlotShown(0);
    // A full target refuses and the item stays.
    p->attackMark[p->seatToDancer[0]] = 4;
    EXPECT_FALSE(p->UseItemKey(0));
    p->attackMark[p->seatToDancer[0]] = 0;
    mark = h->AllSent().size();
    EXPECT_TRUE(p->UseItemKey(0));
    ASSERT_EQ(Ids(mark), std::vector<uint16_t>{4048});
    EXPECT_EQ(SentBody(Last(4048)), (std::vector<uint8_t>{1, 0, 3, 0})) << "upward: row 0";
    // Slot 2 aims one row down.
    Pick(5);
    p->ItemSlotShown(2);
    EXPECT_TRUE(p->UseItemKey(2));
    EXPECT_EQ(SentBody(Last(4048)), (std::vector<uint8_t>{1, 2, 7, 0}));
    // The top row has nobody above: the item is spent without a word.
    p->resultRow[p->seatToDancer[0]] = 1;
    p->resultRow[p->seatToDancer[1]] = 0;
    Pick(2); // row 0's lane 2
    p->ItemSlotShown(0);
    mark = h->AllSent().size();
    EXPECT_TRUE(p->UseItemKey(0));
    EXPECT_TRUE(Ids(mark).empty());
    EXPECT_FALSE(p->UseItemKey(0)) << "spent";
}

TEST_F(PlayItems, ProtectionsReflectionsDelayBlockAndTimers) {
    Start(5);
    // An attack that arrives takes hold after 2000 ms.
    p->blockChance = -1;
    CMsg attack = Server(4049, {2, 1, 5, 0});
    p->OnNetMessage(attack);
    EXPECT_EQ(p->attackItem, 5);
    // Protection 14 while it runs: 4054 and the attack back to its sender, reflected.
    Pick(3);
    p->ItemSlotShown(1);
    std::size_t mark = h->AllSent().size();
    EXPECT_TRUE(p->UseItemKey(1));
    EXPECT_EQ(Ids(mark), (std::vector<uint16_t>{4048, 4054, 4048}));
    EXPECT_EQ(SentBody(Last(4048)), (std::vector<uint8_t>{1, 2, 5, 1}));
    EXPECT_EQ(p->attackItem, 0);
    // Its two board effects run.
    EXPECT_EQ(p->playEffects[0].GetTemplate(), 77);
    EXPECT_EQ(p->playEffects[1].GetTemplate(), 77);
    EXPECT_EQ(p->playEffects[2].GetTemplate(), -1);
    // With 14 held, a new attack goes back; a reflected one is never reflected again.
    mark = h->AllSent().size();
    CMsg second = Server(4049, {0, 1, 4, 0});
    p->OnNetMessage(second);
    EXPECT_EQ(Ids(mark), (std::vector<uint16_t>{4054, 4048}));
    EXPECT_EQ(SentBody(Last(4048)), (std::vector<uint8_t>{1, 0, 4, 1}));
    CMsg reflected = Server(4049, {0, 1, 4, 1});
    p->OnNetMessage(reflected);
    EXPECT_EQ(p->attackItem, 4) << "a reflection takes hold";
    // The self item ends after 20000 ms with 0 %.
    p->selfItemClock -= 19990;
    mark = h->AllSent().size();
    Frames(2);
    ASSERT_EQ(Ids(mark), std::vector<uint16_t>{4050});
    EXPECT_EQ(SentBody(Last(4050)), (std::vector<uint8_t>{1, 14, 0}));
    EXPECT_EQ(p->playEffects[0].GetTemplate(), -1) << "the effects end with the item";

    // The delay, then a roll equal to the block chance blocks (nothing sent).
    const auto roll = [] {
        auto copy = GameRandom();
        return static_cast<int32_t>((copy() >> 17) % 100);
    };
    mark = h->AllSent().size();
    Frames(60); // 1 s
    EXPECT_EQ(p->attackItem, 4) << "waits 2000 ms";
    p->attackClock -= 2000;
    p->blockChance = roll();
    Frames(1);
    EXPECT_EQ(p->attackItem, 0);
    EXPECT_TRUE(Ids(mark).empty()) << "blocked";
    // A blocked item still runs its 8 s and ends with 4050; the own row's mark shows it
    // meanwhile.
    EXPECT_EQ(p->shortItem, 4);
    EXPECT_EQ(p->attackMark[p->ownDisplayIndex], 4) << "the own row shows the attack";
    p->itemEffectClock -= 7990;
    Frames(1);
    ASSERT_EQ(Ids(mark), std::vector<uint16_t>{4050});
    EXPECT_EQ(SentBody(Last(4050)), (std::vector<uint8_t>{1, 4, 0}));
    EXPECT_EQ(p->attackMark[p->ownDisplayIndex], 0);
    // Not blocked: 4052, and 8000 ms later 4050 with 0 % when no notes were counted.
    CMsg third = Server(4049, {2, 1, 6, 0});
    p->OnNetMessage(third);
    p->attackClock -= 2000;
    p->blockChance = roll() - 1;
    mark = h->AllSent().size();
    Frames(1);
    ASSERT_EQ(Ids(mark), std::vector<uint16_t>{4052});
    EXPECT_EQ(SentBody(Last(4052)), (std::vector<uint8_t>{2, 1, 6, 0}));
    p->itemEffectClock -= 7990;
    p->itemJudged = 0;
    p->itemHits = 0;
    mark = h->AllSent().size();
    Frames(1);
    ASSERT_EQ(Ids(mark), std::vector<uint16_t>{4050});
    EXPECT_EQ(SentBody(Last(4050)), (std::vector<uint8_t>{1, 6, 0}));
}

TEST_F(PlayItems, HostileItemMessagesAreDropped) {
    Start(5);
    for (auto body : {std::vector<uint8_t>{6, 1, 5, 0}, {1, 9, 5, 0}, {2, 1}}) {
        CMsg m = Server(4049, body);
        p->OnNetMessage(m);
        EXPECT_EQ(p->attackItem, 0);
    }
    CMsg end = Server(4051, {7, 3});
    p->OnNetMessage(end);
    CMsg shown = Server(4053, {1, 200, 3, 0});
    p->OnNetMessage(shown);
    // Outside the item battle nothing is read further.
    p->gameMode = 0;
    CMsg attack = Server(4049, {2, 1, 5, 0});
    p->OnNetMessage(attack);
    EXPECT_EQ(p->attackItem, 0);
    p->gameMode = 5;
}

TEST_F(PlayItems, ShowTimeLevelsWarningsAndTheEnd) {
    Start(0, 1);
    CDancer* me = p->ownDancer;
    ASSERT_NE(me, nullptr);
    ASSERT_NE(p->energyGauge, nullptr) << "made by the countdown";
    // The dancer's thresholds are the gauge's.
    const int32_t t0 = p->gaugeLevelValues[0], t1 = p->gaugeLevelValues[1];
    const int32_t t2 = p->gaugeLevelValues[2];
    ASSERT_TRUE(0 < t0 && t0 < t1 && t1 < t2);
    me->gaugeLevel1 = t0;
    me->gaugeLevel2 = t1;
    me->gaugeMax = t2;
    me->gauge = t0 / 2;
    Frames(2);
    EXPECT_EQ(p->showTimeLevel, CStateGameplay::kNone);
    const int32_t between = (t1 + t2) / 2;
    me->gauge = between;
    p->StepShowTime();
    EXPECT_EQ(p->showTimeLevel, 1);
    EXPECT_EQ(p->levelFlash, CStateGameplay::kNone) << "not before the gauge shows the level";
    ASSERT_TRUE(h->RunUntil([&] { return p->levelFlash == 1; }, 600));
    EXPECT_GE(p->energyGauge->GetDisplayedValue(), t1);
    EXPECT_EQ(p->levelFlashMode, 1) << "a rise flashes";
    me->gauge = (t0 + t1) / 2;
    p->StepShowTime();
    EXPECT_EQ(p->showTimeLevel, 0) << "the level follows the gauge down";
    EXPECT_EQ(p->levelFlash, 0);
    EXPECT_EQ(p->levelFlashMode, 0) << "a drop is recorded at once";
    me->gauge = between;
    ASSERT_TRUE(h->RunUntil([&] { return p->levelFlash == 1; }, 600));
    EXPECT_EQ(p->levelFlashMode, 1);
    p->showTimeDurations[1] = 6000;
    const std::size_t mark = h->AllSent().size();
    p->OnShortcutKeyDown(57, 0, 0);
    ASSERT_EQ(Ids(mark), std::vector<uint16_t>{4046});
    EXPECT_EQ(p->showTimeBase, between - t1) << "the gauge less the level's cost";
    ASSERT_EQ(p->showTimeMs, 6000u) << "three 2000 ms steps";
    // The dance starts at the next step.
    ASSERT_TRUE(h->RunUntil([&] { return p->showTimeClock != 0; }, 400));
    const uint32_t start = p->showTimeClock;
    ASSERT_TRUE(h->RunUntil([&] { return p->showTimeWarned[0] != 0; }, 2000));
    EXPECT_GE(h->localTime->time - start, 6000u - 3001);
    EXPECT_EQ(p->showTimeWarned[1], 0u);
    ASSERT_TRUE(h->RunUntil([&] { return p->showTimeWarned[1] != 0; }, 2000));
    EXPECT_GE(h->localTime->time - start, 6000u - 701);
    EXPECT_GT(me->gauge, between - t1);
    ASSERT_TRUE(h->RunUntil([&] { return p->showTimeActive == 0; }, 2000));
    EXPECT_EQ(me->gauge, between - t1) << "the gauge back where the ShowTime left it";
    EXPECT_EQ(p->showTimeLevel, CStateGameplay::kNone);
    // The indicator follows the spent gauge down; it goes with the results.
    ASSERT_TRUE(h->RunUntil([&] { return p->energyGauge->GetDisplayedValue() < t1; }, 600));
    ASSERT_TRUE(h->RunUntil([&] { return p->resultsDialog != nullptr; }, 20000));
    EXPECT_EQ(p->energyGauge, nullptr);
}

// The own dancer's thresholds come from the song record's level value (offset 496), not
// from the level number the rooms filter by: a row for every 200 of it.
TEST(ShowTimeGauge, TheSongsLevelValueGivesTheOwnDancersThresholds) {
    const struct {
        uint16_t level;   // the level number
        uint32_t value;   // the level value
        int32_t expected[3];
    } cases[] = {
        {3, 900, {300, 460, 800}},
        {3, 1250, {420, 644, 1120}},
        {400, 150, {60, 92, 160}}, // a level number of 400 would give the third row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        PlayHarness h(2, 1);
        h.room.showTime = 1;
        SongRecord song = PlayHarness::Song();
        song.SetLevel(0, c.level);
        song.SetNoteCount(0, c.value); // the record's level value
        h.UseSong(song);
        ASSERT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase >= 2; }));
        const CDancer* me = h.Play()->ownDancer;
        ASSERT_NE(me, nullptr);
        EXPECT_EQ((std::vector<int32_t>{me->gaugeLevel1, me->gaugeLevel2, me->gaugeMax}),
                  (std::vector<int32_t>(c.expected, c.expected + 3)));
    }
}

// The countdown's demonstration: 800 ms in the gauge appears; 1200 ms later it rises to the
// second level, 1200 ms after that to the full gauge; shown full it drops to 0 at once, and
// in play it follows the dancer's gauge.
TEST_F(PlayItems, TheCountdownDemonstratesTheEnergyGauge) {
    h = std::make_unique<PlayHarness>(3, 1);
    h->room.showTime = 1;
    const auto server = [&] {
        h->normalTimer->now += 17;
        return true;
    };
    ASSERT_TRUE(h->RunUntil([&] { return server() && h->Play() && h->Play()->playPhase == 3; }));
    p = h->Play();
    ASSERT_TRUE(h->RunUntil([&] { return server() && p->energyGauge != nullptr; }, 200));
    EXPECT_TRUE(p->energyGauge->m_shown);
    const uint32_t made = h->localTime->time;
    const int32_t* t = p->gaugeLevelValues;
    uint32_t stepAt[4] = {};
    int32_t most = 0;
    ASSERT_TRUE(h->RunUntil(
        [&] {
            server();
            if (p->gaugeIntroStep < 4 && stepAt[p->gaugeIntroStep] == 0) {
                stepAt[p->gaugeIntroStep] = h->localTime->time;
            }
            if (p->energyGauge != nullptr) {
                most = std::max(most, p->energyGauge->GetDisplayedValue());
            }
            return p->gaugeIntroClock == 0;
        },
        600));
    const uint32_t dropAt = h->localTime->time;
    EXPECT_GE(stepAt[2] - made, 1200u);
    EXPECT_GE(stepAt[3] - stepAt[2], 1200u);
    EXPECT_LT(stepAt[3] - stepAt[2], 1200u + 34);
    EXPECT_GE(most, t[1]) << "the second level on the way";
    // Full once its 500 ms slide has ended; dropped in that frame.
    EXPECT_GE(dropAt - stepAt[3], 500u);
    EXPECT_LT(dropAt - stepAt[3], 500u + 34);
    EXPECT_EQ(p->playPhase, 3u) << "within the countdown";
    EXPECT_EQ(p->energyGauge->GetDisplayedValue(), 0) << "back to empty at once";
    ASSERT_TRUE(h->RunUntil([&] { return server() && p->playPhase == 5; }));
    p->ownDancer->gauge = t[0];
    ASSERT_TRUE(h->RunUntil([&] { return p->energyGauge->GetDisplayedValue() >= t[0]; }, 600));
}

// A countdown that began long before the client heard of it has no time for the
// demonstration; the gauge still follows the dancer's gauge in play.
TEST_F(PlayItems, ALateCountdownStillLeavesTheGaugeToPlay) {
    h = std::make_unique<PlayHarness>(3, 1);
    h->room.showTime = 1;
    ASSERT_TRUE(h->RunUntil([&] { return h->Play() && h->Play()->playPhase == 3; }));
    p = h->Play();
    h->normalTimer->now = p->startTime + 7000;
    ASSERT_TRUE(h->RunUntil([&] { return p->playPhase == 5; }));
    ASSERT_NE(p->energyGauge, nullptr);
    EXPECT_EQ(p->gaugeIntroClock, 0u);
    p->ownDancer->gauge = p->gaugeLevelValues[1];
    ASSERT_TRUE(h->RunUntil(
        [&] { return p->energyGauge->GetDisplayedValue() >= p->gaugeLevelValues[1]; }, 600));
}

// MoveUp's gauge is shown while the note engine shows a page and follows the gauge value.
TEST_F(PlayItems, TheMoveUpGaugeFollowsThePageAndTheGauge) {
    Start(0);
    CNewNote* note = p->noteController->GetNote();
    ASSERT_NE(note, nullptr);
    p->playSubMode = 3;
    p->CreateEnergyGauge(false);
    EXPECT_FALSE(p->energyGauge->m_shown) << "made hidden";
    note->m_moveUpPage = 1;
    p->ownDancer->gauge = p->gaugeLevelValues[0];
    p->StepMoveUpGauge();
    EXPECT_TRUE(p->energyGauge->m_shown);
    ASSERT_TRUE(h->RunUntil(
        [&] {
            note->m_moveUpPage = 1;
            return p->energyGauge->GetDisplayedValue() >= p->gaugeLevelValues[0];
        },
        600));
    note->m_moveUpPage = 0;
    p->StepMoveUpGauge();
    EXPECT_FALSE(p->energyGauge->m_shown);
    p->spectator = 1;
    note->m_moveUpPage = 1;
    p->StepMoveUpGauge();
    EXPECT_FALSE(p->energyGauge->m_shown) << "a spectator's gauge is left alone";
    p->spectator = 0;
    p->playSubMode = 0;
}

TEST_F(PlayItems, AnotherDancersShowTimeSumsItsStepsAndRuns) {
    Start(0, 1);
    const uint8_t d = p->seatToDancer[2];
    const uint32_t step = p->stepIndex;
    ASSERT_EQ(step, 0u);
    for (auto body : {std::vector<uint8_t>{0, 0, 0, 0, 2, 1, 2, 3},   // level 3
                      std::vector<uint8_t>{0, 0, 0, 0, 6, 1, 2, 2},   // place 6
                      std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 2, 2},   // the local echo
                      std::vector<uint8_t>{1, 0, 0, 0},               // refused
                      std::vector<uint8_t>{0, 0, 0, 0, 2, 1}}) {       // short
        CMsg m = Server(4047, body);
        p->OnNetMessage(m);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->otherShowTimeLevel[i], CStateGameplay::kNone) << i;
    }
    // Steps of 5000 ms: level 2 (18000 ms) takes four of them.
    p->measureMs = 1250;
    CMsg four = Server(4047, {0, 0, 0, 0, 2, 1, 4, 2});
    p->OnNetMessage(four);
    EXPECT_EQ(p->otherShowTimeMs[d], 20000u);
    p->measureMs = 500;
    CMsg other = Server(4047, {0, 0, 0, 0, 2, 1, 2, 1});
    p->OnNetMessage(other);
    EXPECT_EQ(p->otherShowTimeLevel[d], 1);
    EXPECT_EQ(p->otherShowTimeStart[d], 1);
    EXPECT_EQ(p->otherShowTimeEnd[d], 3);
    EXPECT_EQ(p->otherShowTimeMs[d], 8000u) << "the set's last four steps: 12000 ms not reached";
    ASSERT_TRUE(h->RunUntil([&] { return p->otherShowTimeActive[d] != 0; }, 400));
    EXPECT_EQ(p->stepIndex, 1u);
    EXPECT_EQ(p->otherShowTimeLevel[d], CStateGameplay::kNone);
    // Its ShowTime routine runs to its end: the steps the server queues for the dancer
    // meanwhile take no effect, and the flag stays for them.
    CDancer* dancer = p->dancers[d];
    CMsg ahead;
    ahead.ID(4015) << uint8_t{2} << uint32_t{0};
    play::WriteF32(ahead, 3.0f);
    ahead << uint32_t{100} << int32_t{0} << uint32_t{1} << uint32_t{0} << uint32_t{0}
          << uint32_t{0} << uint32_t{0};
    p->OnNetMessage(ahead);
    ASSERT_EQ(dancer->queuedSteps, 1);
    ASSERT_FALSE(p->stepQueues[d].empty());
    ASSERT_TRUE(h->RunUntil(
        [&] {
            EXPECT_EQ(dancer->queuedSteps, 1) << "at step " << p->stepIndex;
            return p->otherShowTimeActive[d] == 0;
        },
        400));
    EXPECT_EQ(p->stepIndex, 3u);
    bool started = false, ended = false;
    for (const ReplayEvent& e : p->replay->Events()) {
        started = started || (e.kind == 22 && e.place == 2 && e.e == 1);
        ended = ended || (e.kind == 23 && e.place == 2);
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(ended);
}

// A dancer in another's ShowTime that a leaver's index passes to (3007 for place 0 moves
// place 2's dancer from index 2 to 0) keeps it: its star stops when its steps are over.
TEST_F(PlayItems, ARenumberedDancerKeepsItsShowTime) {
    Start(0, 1);
    p->measureMs = 500;
    CMsg announce = Server(4047, {0, 0, 0, 0, 2, 1, 2, 1});
    p->OnNetMessage(announce);
    const uint8_t before = p->seatToDancer[2];
    ASSERT_EQ(before, 2);
    CDancer* dancer = p->dancers[before];
    ASSERT_TRUE(h->RunUntil([&] { return p->otherShowTimeActive[before] != 0; }, 400));
    EXPECT_TRUE(dancer->IsStarRunning());
    CMsg left = Server(3007, {0, 0, 0});
    p->OnNetMessage(left);
    const uint8_t now = p->seatToDancer[2];
    ASSERT_EQ(now, 0);
    ASSERT_EQ(p->dancers[now], dancer);
    EXPECT_NE(p->otherShowTimeActive[now], 0u);
    ASSERT_TRUE(h->RunUntil([&] { return p->stepIndex >= 3; }, 400));
    h->Frame();
    EXPECT_FALSE(dancer->IsStarRunning()) << "the star stops at the ShowTime's end";
    EXPECT_EQ(p->otherShowTimeActive[now], 0u);
    bool ended = false;
    for (const ReplayEvent& e : p->replay->Events()) {
        ended = ended || (e.kind == 23 && e.place == 2);
    }
    EXPECT_TRUE(ended);
}

} // namespace

namespace {

std::vector<uint16_t> Words(const CMsg& msg) {
    CMsg m = msg;
    m.Clear();
    std::vector<uint16_t> words;
    for (int i = 0; i < 60; ++i) {
        uint16_t w = 0;
        m >> w;
        words.push_back(w);
    }
    return words;
}

TEST(PlayMirror, PhaseOneWaitsForTheRoomsPicks) {
    PlayHarness h(2);
    h.room.subMode = 2;
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sent(4023).empty(); }));
    CStateGameplay* p = h.Play();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->playPhase, 1u);
    EXPECT_EQ(h.Sent(4027).size(), 1u);
    const std::vector<uint16_t> mine = Words(h.Sent(4023)[0]);
    ASSERT_NE(mine[0], 0xFFFF);
    for (int i = 0; i < 30; ++i) {
        h.Frame();
    }
    EXPECT_EQ(p->playPhase, 1u) << "waits for 4024";
    // A short tick map is dropped.
    CMsg shortMap;
    shortMap.ID(4024);
    for (int i = 0; i < 59; ++i) {
        shortMap << uint16_t{0xFFFF};
    }
    shortMap.Clear();
    p->OnNetMessage(shortMap);
    EXPECT_EQ(p->sceneReady, 0);
    // The room's picks: every other one of ours, then a serial no note has.
    std::vector<uint16_t> room;
    for (std::size_t i = 0; i < mine.size() && mine[i] != 0xFFFF; i += 2) {
        room.push_back(mine[i]);
    }
    room.push_back(2999);
    CMsg map;
    map.ID(4024);
    for (int i = 0; i < 60; ++i) {
        map << (static_cast<std::size_t>(i) < room.size() ? room[i] : uint16_t{0xFFFF});
    }
    map.Clear();
    p->OnNetMessage(map);
    EXPECT_EQ(p->sceneReady, 1);
    std::vector<uint16_t> picked;
    for (const MirrorCandidate& c : p->noteController->GetNote()->Chart().MirrorPicks()) {
        picked.push_back(static_cast<uint16_t>(c.serial));
    }
    room.pop_back();
    EXPECT_EQ(picked, room) << "the same notes; the unknown serial skipped";
    ASSERT_TRUE(h.RunUntil([&] { return p->playPhase >= 3; }));
    EXPECT_EQ(h.Sent(4027).size(), 2u) << "ready again on leaving phase 1";
    EXPECT_EQ(h.Sent(4023).size(), 1u);
}

} // namespace
