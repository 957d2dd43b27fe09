// The couple mode: its rules as tables (seating, hearts, the lover test's pose), and whole
// couple songs in process to the photo and the results with their winners' bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/CoupleRules.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "sound/SoundMgr.h"
#include "system/BillboardAnim.h"
#include "tests/support/PlayHarness.h"

namespace {

using test::PlayHarness;
using play::kNoSeat;

TEST(CoupleRules, Seating) {
    struct Case {
        const char* what;
        uint32_t players;
        std::vector<play::SeatPlayer> slots; // {team, male}
        uint8_t couples[3][2];
        bool failed;
    };
    const Case cases[] = {
        // Teams 2, 2, 1, 1: team 2 takes the front slot; the man ends on seat 1.
        {"teams 2 2 1 1", 4, {{2, 1}, {2, 0}, {1, 0}, {1, 1}}, {{1, 0}, {2, 3}, {kNoSeat, kNoSeat}}, false},
        {"woman first keeps her seat", 2, {{0, 0}, {0, 1}}, {{0, 1}, {kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}}, false},
        {"man first changes seats", 2, {{0, 1}, {0, 0}}, {{1, 0}, {kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}}, false},
        // A third member of a team gets no seat; two men still sit on two seats.
        {"third member", 4, {{1, 0}, {1, 1}, {1, 0}, {2, 1}}, {{0, 1}, {kNoSeat, 3}, {kNoSeat, kNoSeat}}, false},
        {"two men", 4, {{1, 1}, {1, 1}, {2, 0}, {2, 1}}, {{1, 0}, {2, 3}, {kNoSeat, kNoSeat}}, false},
        {"three players", 3, {{1, 0}, {1, 1}, {2, 0}}, {{kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}, {kNoSeat, kNoSeat}}, true},
    };
    for (const Case& c : cases) {
        const play::Seating s = play::SeatCouples(c.players, c.slots);
        EXPECT_EQ(s.failed, c.failed) << c.what;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.couples[k][0], c.couples[k][0]) << c.what << " couple " << k;
            EXPECT_EQ(s.couples[k][1], c.couples[k][1]) << c.what << " couple " << k;
        }
    }
}

// The couple scoreboard by pairing setting: ranks within the two rank groups, couple
// representatives (the better ranked partner, seat 1 on ties), their team mates one row
// below, and the fall-back of pairing 3 without three representatives.
TEST(CoupleRules, ScoreboardByPairing) {
    struct Case {
        const char* what;
        int32_t pairing;
        uint32_t players;
        std::vector<int32_t> scores;
        std::vector<uint8_t> groups;
        std::vector<uint8_t> rows;
        bool fallback;
        std::vector<uint8_t> teamPosition; // teams 1-3
    };
    const uint8_t N = kNoSeat;
    const Case cases[] = {
        {"0: one group, equal scores by slot", 0, 4, {100, 300, 200, 200}, {0, 0, 0, 0}, {3, 0, 1, 2}, false, {N, N, N}},
        {"0: group 1 after group 0", 0, 4, {100, 300, 200, 200}, {0, 1, 0, 1}, {1, 2, 0, 3}, false, {N, N, N}},
        {"0: no group, no row", 0, 4, {100, 300, 200, 200}, {0, 0, 255, 0}, {2, 0, N, 1}, false, {N, N, N}},
        {"1: the better couple first", 1, 4, {100, 300, 200, 250}, {0, 0, 0, 0}, {1, 0, 3, 2}, false, {0, 1, N}},
        {"1: equal scores keep seat 0", 1, 4, {200, 200, 200, 200}, {0, 0, 0, 0}, {0, 1, 2, 3}, false, {0, 1, N}},
        {"3: two couples fall back", 3, 4, {100, 300, 200, 250}, {0, 0, 0, 0}, {N, N, N, N}, true, {N, N, N}},
        {"3: three couples", 3, 6, {10, 20, 30, 40, 50, 60}, {0, 0, 0, 0, 0, 0}, {5, 4, 3, 2, 1, 0}, false, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        play::CoupleBoardInput in;
        in.players = c.players;
        in.pairing = c.pairing;
        for (uint32_t i = 0; i < c.players; ++i) {
            in.present[i] = true;
            in.scores[i] = c.scores[i];
            in.groups[i] = c.groups[i];
            in.teams[i] = static_cast<uint8_t>(1 + i / 2);
            in.couples[i / 2][i % 2] = static_cast<uint8_t>(i);
        }
        const play::CoupleBoard b = play::ComputeCoupleBoard(in);
        EXPECT_EQ(b.fallback, c.fallback) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(b.rows, b.rows + c.players), c.rows) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(b.teamPosition + 1, b.teamPosition + 4), c.teamPosition)
            << c.what;
    }
}

TEST(CoupleRules, HeartsAndTheBestCouple) {
    EXPECT_EQ(play::LitHearts(0.5f), 10);
    EXPECT_EQ(play::LitHearts(0.95f), 19);
    EXPECT_EQ(play::LitHearts(0.96f), 20);
    EXPECT_EQ(play::LitHearts(1.5f), 20);
    EXPECT_EQ(play::LitHearts(0.0f), 0);
    EXPECT_EQ(play::PerfectRate(5, 0), 0.0f) << "no notes: no rate";
    EXPECT_FLOAT_EQ(play::PerfectRate(16, 32), 0.5f);
    const float tie[3] = {1.2f, 1.2f, 0.5f};
    EXPECT_EQ(play::BestCouple(tie, 3), 0) << "a tie with the front never swaps";
    const float second[3] = {0.2f, 1.2f, 0.5f};
    EXPECT_EQ(play::BestCouple(second, 3), 1);
    const float none[3] = {0, 0, 0};
    EXPECT_EQ(play::BestCouple(none, 3), -1);
}

TEST(CoupleRules, LoverTestPoses) {
    struct Case {
        float rate;
        uint32_t item;
        uint8_t tier;
        bool pose;
        uint8_t category;
        int32_t index;
        bool photo;
    };
    const Case cases[] = {
        {0.7f, 0, 2, false, 0, -1, false},    {0.75f, 0, 2, true, 13, 0, false},
        {0.8f, 0, 0, true, 13, 0, true},      {0.8f, 0, 2, true, 14, -1, true},
        {0.9f, 0, 1, true, 14, -1, true},     {0.9f, 0, 2, true, 15, -1, true},
        {0.98f, 0, 0, true, 14, -1, true},    {0.98f, 0, 1, true, 15, -1, true},
        {0.98f, 0, 2, true, 16, -1, true},    {0.0f, 100892, 0, true, 37, -1, false},
        {0.9f, 100893, 0, true, 38, -1, true}, {0.5f, 100894, 2, true, 39, -1, false},
        {0.5f, 100100, 2, true, 0, -1, false},
    };
    for (const Case& c : cases) {
        const play::LoverPose p = play::ChooseLoverPose(c.rate, c.item, c.tier, false);
        EXPECT_EQ(p.pose, c.pose) << c.rate << " " << c.item << " " << int(c.tier);
        EXPECT_EQ(p.category, c.category) << c.rate << " " << c.item << " " << int(c.tier);
        EXPECT_EQ(p.index, c.index) << c.rate << " " << c.item;
        EXPECT_EQ(p.photo, c.photo) << c.rate << " " << c.item;
    }
    EXPECT_TRUE(play::ChooseLoverPose(0.98f, 0, 2, false).fireworks);
    EXPECT_TRUE(play::ChooseLoverPose(0.1f, 100893, 0, false).loverCamera);
    EXPECT_FALSE(play::ChooseLoverPose(0.9f, 100892, 0, true).pose) << "an item, a partner out";
    EXPECT_FLOAT_EQ(play::ChooseLoverPose(0.1f, 100893, 0, false).x[1], 12.196f);
    EXPECT_EQ(play::ShowShift(1, 14, 1), -40.0f);
    EXPECT_EQ(play::ShowShift(0, 16, 1), 5.0f);
    EXPECT_EQ(play::ShowShift(1, 16, 0), 0.0f);
    EXPECT_EQ(play::NoteTier(299), 0);
    EXPECT_EQ(play::NoteTier(300), 1);
    EXPECT_EQ(play::NoteTier(500), 2);
}

TEST(PhotoFrame, AnIndexOutsideTheFramesShowsNone) {
    CPhotoFrameDlg frame(3);
    EXPECT_EQ(frame.GetIndex(), 3);
    EXPECT_EQ(frame.ShownWindow(), -1);
}

// Four players, teams 2, 2, 1, 1 in place order; the local player (place 0, a man) with
// the woman of place 1.
struct CoupleRoom {
    CoupleRoom() : h(4) {
        h.room.mode = 2;
        const uint8_t teams[4] = {2, 2, 1, 1};
        const uint8_t sexes[4] = {1, 0, 0, 1};
        for (int p = 0; p < 4; ++p) {
            h.players[p].team = teams[p];
            h.players[p].sex = sexes[p];
            h.room.placeBytesA[p] = teams[p];
        }
    }
    bool Run(const std::function<bool()>& done, int limit = 8000) {
        return h.RunUntil(
            [&] {
                h.normalTimer->now = h.localTime->time;
                return done();
            },
            limit);
    }
    PlayHarness h;
};

TEST(CoupleSong, ToThePhotoAndTheResultsWithTheWinners) {
    // Each harness works in a folder of its own, without "screensave".
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> runs[2];
    for (auto& run : runs) {
        CoupleRoom t;
        ASSERT_TRUE(t.Run([&] {
            const CStateGameplay* p = t.h.Play();
            return p != nullptr && p->playPhase >= 2;
        }));
        CStateGameplay* play = t.h.Play();
        // Team 2 (places 0, 1) sits in front, the woman (place 1) on seat 0.
        EXPECT_EQ(play->couples[0][0], 1);
        EXPECT_EQ(play->couples[0][1], 0);
        EXPECT_EQ(play->couples[1][0], 2);
        EXPECT_EQ(play->couples[1][1], 3);
        EXPECT_EQ(play->dancers[0]->stagePosition.x, 20.0f);
        EXPECT_EQ(play->dancers[0]->GetFacing(), 90.0f);
        ASSERT_TRUE(t.Run([&] { return play->playPhase >= 3; }));
        EXPECT_EQ(play->inputEnabled, 0) << "the keys are off during the greetings";
        ASSERT_TRUE(t.Run([&] { return play->playPhase == 5; }));
        EXPECT_EQ(play->inputEnabled, 1);
        EXPECT_EQ(play->noteCount, static_cast<uint32_t>(PlayHarness::kNotes));

        ASSERT_TRUE(t.Run([&] { return play->testStep >= 1; }));
        EXPECT_EQ(play->trailsHidden, 1);
        ASSERT_TRUE(t.Run([&] { return play->resultsDialog != nullptr; }));
        EXPECT_GE(play->photosTaken, 1u) << "the own couple is photographed";
        struct stat st {};
        EXPECT_EQ(stat("screensave", &st), 0);
        ASSERT_TRUE(t.Run([&] { return !t.h.Sent(4042).empty(); }));
        const std::vector<uint8_t> winners = t.h.Sent(4042)[0].Body();
        ASSERT_EQ(winners.size(), 6u);
        for (int i = 4; i < 6; ++i) {
            EXPECT_EQ(winners[i], 255) << "an empty slot never wins";
        }
        for (const CMsg& msg : t.h.AllSent()) {
            run.push_back({msg.GetID(), msg.Body()});
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

// The results judge a couple by the couples: of two, the second loses, though it is in the
// better half of the four players.
TEST(CoupleSong, TheSecondOfTwoCouplesLoses) {
    CoupleRoom t;
    for (int n = 0; n < PlayHarness::kNotes; ++n) {
        t.h.skipped.insert(n);
    }
    t.h.server.dancers[1] = test::ScriptedDancer(1, "M");
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->resultsDialog != nullptr && p->resultsDialog->RevealedRows() == 4;
    }));
    EXPECT_FALSE(t.h.Play()->resultsDialog->Won());
}

// The crowd's two cheers at their drawn seconds: a normal room hears them, a couple room
// does not.
TEST(CoupleSong, ACoupleRoomHearsNoCrowdCheers) {
    for (const uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
        SCOPED_TRACE(int{mode});
        CSoundMgr sound;
        std::vector<CSoundMgr::PlayedSound> played;
        sound.played = &played;
        CoupleRoom t;
        t.h.room.mode = mode;
        ASSERT_TRUE(t.Run([&] { return t.h.Play() != nullptr && t.h.Play()->playPhase == 5; }));
        CStateGameplay* play = t.h.Play();
        // Cheer times as a long song draws them, both passed.
        play->voiceSecondA = 21;
        play->voiceSecondB = 41;
        play->firstFrameClock -= 45000;
        played.clear();
        t.h.Frame();
        const CSoundMgr::PlayedSound cheer{CSoundMgr::PlayedSound::Effect, 53};
        EXPECT_EQ(std::count(played.begin(), played.end(), cheer), mode == 2 ? 0 : 2);
        sound.played = nullptr;
    }
}

// The replay view starts the hearts over, lights them again from the recorded events and
// runs their chase; the lover test's start takes them away.
TEST(CoupleSong, TheReplayViewLightsTheHeartsAgain) {
    CoupleRoom t;
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = t.h.Play();
    ASSERT_TRUE(t.Run([&] { return play->testStep >= 1; }));
    const int32_t litLive = play->hearts[0].litLeft;
    ASSERT_GT(litLive, 0);
    ASSERT_TRUE(t.Run([&] { return play->replayViewStarted != 0; }));
    EXPECT_LE(play->hearts[0].litLeft, 1) << "started over (one event a frame)";
    ASSERT_NE(play->hearts[0].big, nullptr);
    EXPECT_TRUE(play->hearts[0].big->IsVisible());
    ASSERT_TRUE(t.Run([&] { return play->hearts[0].litLeft == litLive; }));
    EXPECT_TRUE(play->hearts[0].small[litLive]->IsVisible());
    const uint32_t tick = play->hearts[0].chaseTick[0];
    const uint32_t from = t.h.localTime->time;
    ASSERT_TRUE(t.Run([&] { return t.h.localTime->time - from >= 500; }));
    EXPECT_NE(play->hearts[0].chaseTick[0], tick) << "the chase runs in the view";
    ASSERT_TRUE(t.Run([&] { return play->hearts[0].big == nullptr; }));
}

// The woman of couple 1 leaves mid-song: the lover test photographs the own couple, which
// danced every note, and shows the half couple after it without a pose or a photo.
TEST(CoupleSong, AHalfCoupleAfterAPhotographedOneTakesNoPhoto) {
    CoupleRoom t;
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->stepIndex >= 2;
    }));
    CStateGameplay* play = t.h.Play();
    CMsg left;
    left.ID(3007) << uint8_t{2} << uint8_t{0} << uint8_t{0};
    t.h.net->incoming.push_back(left);
    ASSERT_TRUE(t.Run([&] { return play->testStep >= 1; }));
    ASSERT_EQ(play->couples[1][0], kNoSeat) << "the half couple";
    // The man who stayed danced every note (the harness's players report more).
    CDancer* stayed = play->dancers[play->couples[1][1]];
    ASSERT_NE(stayed, nullptr);
    std::vector<uint32_t> stepsOfCouple1;
    ASSERT_TRUE(t.Run([&] {
        stayed->perfectCount = play->noteCount;
        if (play->testCouple == 1 &&
            (stepsOfCouple1.empty() || stepsOfCouple1.back() != play->testStep)) {
            stepsOfCouple1.push_back(play->testStep);
        }
        return play->resultsDialog != nullptr;
    }));
    EXPECT_EQ(std::count(stepsOfCouple1.begin(), stepsOfCouple1.end(), 4u), 0) << "no photo";
    int photos = 0;
    for (const ReplayEvent& e : play->replay->Events()) {
        photos += e.kind == 16 ? 1 : 0;
    }
    EXPECT_EQ(photos, 1) << "the own couple's alone";
    EXPECT_EQ(play->photosTaken, 1u);
}

TEST(CoupleSong, APlainFileNamedScreensaveTakesNoPhoto) {
    CoupleRoom t;
    { std::ofstream("screensave") << "x"; }
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->resultsDialog != nullptr;
    }));
    EXPECT_EQ(t.h.Play()->photosTaken, 0u);
}

// The level-7 mission (a couple song with a friend in the list) counts the friends the
// lobby's friend list left in the user model: 4016 carries the mission flag.
TEST(CoupleSong, TheLevelSevenMissionCountsTheLobbysFriends) {
    for (int32_t friends : {0, 1}) {
        SCOPED_TRACE(friends);
        CoupleRoom t;
        t.h.users.GetLocalPlayer()->level = 7;
        t.h.users.friendCount = friends;
        ASSERT_TRUE(t.Run([&] { return !t.h.Sent(4016).empty(); }));
        EXPECT_EQ(t.h.Sent(4016)[0].Body(), (std::vector<uint8_t>{0, uint8_t(friends)}));
    }
}

TEST(CoupleSong, ThreePlayersAreRefused) {
    PlayHarness h(3);
    h.room.mode = 2;
    ASSERT_TRUE(h.RunUntil([&] { return !h.Sent(4016).empty(); }));
    EXPECT_EQ(h.Sent(4016)[0].Body(), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(h.Play()->playPhase, 7u);
    EXPECT_TRUE(h.Sent(4027).empty());
}

// The local player misses the first half of the notes: the other couple does better and
// the couples change slots during the song. The view after the song swaps them again from
// the two heart moves (hearts and seat bytes), each heart ending on its slot; the lover
// test's photo of couple 0 (now places 2 and 3) takes everyone else off the stage and
// puts the two on their spots, and their pose (14, both 15 to the left) moves them.
TEST(CoupleSong, TheReplayViewSwapsTheCouplesAndPlacesThePhoto) {
    CoupleRoom t;
    for (uint8_t place : {2, 3}) { // the other couple hits every note perfect
        t.h.server.dancers[place] = test::ScriptedDancer(place, "P");
    }
    for (int i = 0; i < 16; ++i) {
        t.h.skipped.insert(i);
    }
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->replayViewStarted != 0;
    }));
    CStateGameplay* play = t.h.Play();
    const CReplay* replay = play->replay;
    const uint8_t* seats = replay->Header() + 297;
    EXPECT_EQ(std::vector<uint8_t>(seats, seats + 6), (std::vector<uint8_t>{1, 0, 2, 3, 255, 255}))
        << "the seating at the start";
    const CBillboardAnim* heart0 = play->hearts[0].big.get();
    const CBillboardAnim* heart1 = play->hearts[1].big.get();
    ASSERT_NE(heart0, nullptr);
    ASSERT_NE(heart1, nullptr);
    const auto played = [&](int kind, int place) {
        for (const ReplayEvent& e : replay->Events()) {
            if (e.kind == kind && (place < 0 || e.place == place) &&
                e.state >= ReplayEvent::PLAYED) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(t.Run([&] { return played(2, 240) && played(2, 241); }, 1500))
        << "the couples changed slots in the song";
    EXPECT_EQ(play->hearts[0].big.get(), heart1);
    EXPECT_EQ(play->hearts[1].big.get(), heart0);
    EXPECT_EQ(std::vector<uint8_t>(seats, seats + 6), (std::vector<uint8_t>{2, 3, 1, 0, 255, 255}));
    for (int c = 0; c < 2; ++c) {
        const float* to = play->heartMoves[c].to;
        const float* slot = play::CoupleSlotOf(c).heart;
        EXPECT_EQ(std::vector<float>(to, to + 3), std::vector<float>(slot, slot + 3))
            << "couple " << c << "'s heart moves to its slot";
    }
    // The photo of couple 0.
    ASSERT_TRUE(t.Run([&] { return played(15, 0); }, 1500));
    const auto at = [&](int place) { return play->placeDancers[place]->stagePosition; };
    for (int place : {0, 1}) {
        EXPECT_EQ(at(place), (D3DXVECTOR3{0, -50, -150})) << place;
    }
    EXPECT_EQ(at(2), (D3DXVECTOR3{-20, 0, 0})) << "the woman";
    EXPECT_EQ(at(3), (D3DXVECTOR3{20, 0, 0})) << "the man";
    EXPECT_EQ(play->placeDancers[2]->GetFacing(), 0.0f);
    EXPECT_EQ(play->placeDancers[3]->GetFacing(), 0.0f);
    ASSERT_TRUE(t.Run([&] { return played(13, 2) && played(13, 3); }, 600));
    EXPECT_FLOAT_EQ(at(2).x, -35.0f);
    EXPECT_FLOAT_EQ(at(3).x, 5.0f);
}

// Both members of couple 1 leave during the song: in the view after the song the couple's
// seats empty as each leave falls due, and with the second its hearts go; couple 0 keeps
// its own.
TEST(CoupleSong, TheViewDropsACoupleWhoseMembersLeft) {
    CoupleRoom t;
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->stepIndex >= 2;
    }));
    CStateGameplay* play = t.h.Play();
    for (uint8_t place : {uint8_t{2}, uint8_t{3}}) {
        CMsg left;
        left.ID(3007) << place << uint8_t{0} << uint8_t{0}; // the place, master and room state
        t.h.net->incoming.push_back(left);
        for (int i = 0; i < 20; ++i) {
            t.h.Frame();
        }
    }
    ASSERT_TRUE(t.Run([&] { return play->replayViewStarted != 0; }));
    const uint8_t* seats = play->replay->Header() + 297;
    EXPECT_NE(play->hearts[1].big, nullptr);
    ASSERT_TRUE(t.Run([&] { return seats[2] == 255; }, 1500));
    EXPECT_EQ(seats[3], 3);
    EXPECT_NE(play->hearts[1].big, nullptr) << "one member still sits";
    ASSERT_TRUE(t.Run([&] { return seats[3] == 255; }, 60));
    EXPECT_EQ(play->hearts[1].big, nullptr);
    EXPECT_NE(play->hearts[0].big, nullptr);
    EXPECT_EQ(seats[0], 1);
    EXPECT_EQ(seats[1], 0);
}

} // namespace
