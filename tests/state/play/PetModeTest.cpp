// The pet dance mode: its rules as tables, and whole pet songs in process.
#include <gtest/gtest.h>

#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "state/play/PetRules.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/CameraMgr.h"
#include "system/PasFile.h"
#include "tests/support/PlayHarness.h"
#include "tools/scenekit/PasWriter.h"

namespace {

using test::PlayHarness;

TEST(PetRules, RoutinesLayoutsAndTeamSlots) {
    EXPECT_STREQ(play::PetRoutineFile(0), "10955(P).dps");
    EXPECT_STREQ(play::PetRoutineFile(2), "10984(P).dps");
    EXPECT_EQ(play::PetRoutineFile(3), nullptr);

    struct Row {
        uint32_t layout, entry;
        float x, z;
    };
    const Row rows[] = {{1, 0, 0, 0},    {2, 1, -50, 50}, {4, 3, 0, 50},   {6, 5, 0, 50},
                        {7, 0, -15, -25}, {10, 3, 5, 50}, {12, 5, 85, 50}, {3, 4, 0, 0}};
    for (const Row& r : rows) {
        float x = 1, z = 1;
        ASSERT_TRUE(play::PetLayoutPoint(r.layout, r.entry, &x, &z)) << r.layout;
        EXPECT_EQ(x, r.x) << r.layout << " " << r.entry;
        EXPECT_EQ(z, r.z) << r.layout << " " << r.entry;
    }
    float x = 0, z = 0;
    EXPECT_FALSE(play::PetLayoutPoint(0, 0, &x, &z));
    EXPECT_FALSE(play::PetLayoutPoint(13, 0, &x, &z));

    // Setting 2: two slots of three; the first team's pets at (-60, 0), (-90, 50), (-30, 50).
    EXPECT_EQ(play::PetTeamSlots(2), 2u);
    EXPECT_EQ(play::PetTeamEntries(2), 3u);
    ASSERT_TRUE(play::PetTeamPoint(2, 0, 2, &x, &z));
    EXPECT_EQ(x, -30);
    EXPECT_EQ(z, 50);
    EXPECT_FALSE(play::PetTeamPoint(2, 2, 0, &x, &z));
    ASSERT_TRUE(play::PetTeamPoint(3, 2, 1, &x, &z));
    EXPECT_EQ(x, 45);
    EXPECT_FALSE(play::PetTeamPoint(1, 0, 2, &x, &z));
}

TEST(PetRules, CookiesFillTheBarByFives) {
    play::Cookies c;
    for (int i = 0; i < 4; ++i) {
        c = play::AddCookie(c);
    }
    EXPECT_EQ(c.bar, 80);
    EXPECT_EQ(c.level, 0);
    EXPECT_FALSE(c.filled);
    c = play::AddCookie(c);
    EXPECT_TRUE(c.filled);
    EXPECT_EQ(c.bar, 0);
    EXPECT_EQ(c.level, 1);
    c.count = 255;
    c = play::AddCookie(c);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(c.level, 0);
    EXPECT_FALSE(c.filled);
}

// Six groups of four measures, or groups of the given count and measures.
PlayHarness::ArcFiles PetRoutine(int groups = 6, uint32_t measures = 4) {
    scenekit::PasSource dance;
    dance.header = 4;
    for (int g = 0; g < groups; ++g) {
        scenekit::PasGroupSource group;
        group.first = static_cast<uint32_t>(g);
        group.second = measures;
        group.steps.push_back({"pet_a", 0, 0, 1.0f + static_cast<float>(g)});
        dance.groups.push_back(group);
    }
    return {{"PetDance\\10978(P).dps", scenekit::BuildPasFile(dance)}};
}

struct PetRoom {
    explicit PetRoom(uint8_t index, const PlayHarness::ArcFiles& routine = PetRoutine(),
                     int players = 2)
        : h(players, 0, routine) {
        h.room.mode = 6;
        h.room.petGameByte = index;
        for (int p = 0; p < players; ++p) {
            pets[p].petKind = 1000000 + p;
            pets[p].petValue = 1000000 + p;
            h.players[p].shownPet = &pets[p];
        }
    }
    bool Run(const std::function<bool()>& done, int limit = 4000) {
        return h.RunUntil(
            [&] {
                h.normalTimer->now = h.localTime->time;
                return done();
            },
            limit);
    }
    CPetEntry pets[6];
    PlayHarness h;
};

TEST(PetSong, TheIntroHoldsTheNotesFiveSecondsAndTheSongEndsInResults) {
    PetRoom t(1);
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->playPhase == 3;
    }));
    CStateGameplay* play = t.h.Play();
    EXPECT_EQ(CameraLowerView, 1);
    ASSERT_NE(play->dancers[0], nullptr);
    ASSERT_NE(play->dancers[1], nullptr);
    // The master's pet stands on entry 0 of layout 2, the other on entry 1.
    EXPECT_EQ(play->dancers[0]->stagePosition.x, -25.0f);
    EXPECT_EQ(play->dancers[1]->stagePosition.x, -50.0f);
    const uint32_t start = play->startTime;
    ASSERT_TRUE(t.Run([&] { return play->playPhase >= 4; }));
    EXPECT_GE(t.h.normalTimer->now - start, 5000u);
    EXPECT_LE(t.h.normalTimer->now - start, 5020u);
    EXPECT_EQ(play->petIntroStep, 7);

    // A good bonus note feeds a cookie; four show 80 on the bar.
    for (int i = 0; i < 4; ++i) {
        play->OnPetCookyNote(nullptr);
    }
    EXPECT_EQ(play->cookyCount, 4);
    EXPECT_EQ(play->cookyLevel, 0);

    ASSERT_TRUE(t.Run([&] { return play->resultsDialog != nullptr; }, 6000));
    EXPECT_EQ((play->danceSet != nullptr ? play->danceSet->GetGroupCount() : 0u), 6u) << "the pet routine of index 1";
    EXPECT_FALSE(t.h.Sent(4014).empty());
    play->resultsDialog->OnOkClick();
    EXPECT_TRUE(t.Run([&] { return t.h.CurrentState() == 6; }, 100));
    EXPECT_EQ(CameraLowerView, 0) << "a pet game leaves no pet view behind";
}

// With the ShowTime flag a pet room keeps its own intro: the notes at 5000 ms, no gauge.
TEST(PetSong, AShowTimeRoomKeepsThePetIntro) {
    PetRoom t(1);
    t.h.room.showTime = 1;
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->playPhase == 3;
    }));
    CStateGameplay* play = t.h.Play();
    const uint32_t start = play->startTime;
    ASSERT_TRUE(t.Run([&] { return play->playPhase >= 4; }));
    EXPECT_GE(t.h.normalTimer->now - start, 5000u);
    EXPECT_LE(t.h.normalTimer->now - start, 5020u);
    EXPECT_EQ(play->petIntroStep, 7);
    EXPECT_EQ(play->showTimeIntroShown, 0);
    CameraLowerView = 0;
}

TEST(PetSong, AnIndexPastTheRoutinesRefusesTheRoom) {
    PetRoom t(3);
    ASSERT_TRUE(t.Run([&] { return !t.h.Sent(4016).empty(); }));
    const std::vector<uint8_t> body = t.h.Sent(4016)[0].Body();
    EXPECT_EQ(body, (std::vector<uint8_t>{1, 0, 3}));
    EXPECT_TRUE(t.h.Sent(4027).empty());
    EXPECT_TRUE(t.h.RunUntil([&] { return t.h.CurrentState() == 6; }, 5))
        << "back to the room, as when nobody plays";
    CameraLowerView = 0;
}

TEST(PetSong, APlayerWithoutAPetHasNoDancer) {
    PetRoom t(1);
    t.h.players[1].shownPet = nullptr;
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->playPhase >= 4;
    }));
    CStateGameplay* play = t.h.Play();
    EXPECT_NE(play->dancers[0], nullptr);
    EXPECT_EQ(play->dancers[1], nullptr);
    EXPECT_EQ(play->seatToDancer[1], CStateGameplay::kNone);
    // The song goes on to its results with one dancer.
    ASSERT_TRUE(t.Run([&] { return play->resultsDialog != nullptr; }, 6000));
    CameraLowerView = 0;
}

// Eight groups of two measures (a second each): steps 0-5, then the set wraps from its
// end to step 3 every third step. The other pet takes the steps its player reports after
// each wrap too; what was queued before a wrap is dropped with it.
TEST(PetSong, OtherPetsKeepFollowingAfterTheSetWraps) {
    PetRoom t(1, PetRoutine(8, 2));
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = t.h.Play();
    ASSERT_NE(play->danceSet, nullptr);
    ASSERT_EQ(play->danceSet->GetGroupCount(), 8u);
    const CDancer* other = play->dancers[1];
    ASSERT_NE(other, nullptr);
    uint32_t step = play->stepIndex;
    int wraps = 0;
    int followed = 0; // groups 5 and 6 begun by the other pet after a wrap
    const PasGroup* last = other->GetRoutine();
    ASSERT_TRUE(t.Run(
        [&] {
            if (play->stepIndex < step) {
                ++wraps;
                EXPECT_EQ(play->petLoops, 0) << "reset with the wrap's step";
            }
            step = play->stepIndex;
            const PasGroup* now = other->GetRoutine();
            if (wraps > 0 && now != last &&
                (now == play->danceSet->GetGroup(5) || now == play->danceSet->GetGroup(6))) {
                ++followed;
            }
            last = now;
            return wraps >= 3 || play->resultsDialog != nullptr;
        },
        6000));
    EXPECT_GE(wraps, 3);
    EXPECT_GE(followed, 4) << "two steps a loop";
    CameraLowerView = 0;
}

// Two teams of two: each team's first pet holds its team's spot from the start, so the
// song begins with no pet moving (no move recorded, none for a place that is not there).
TEST(PetSong, TheFirstPetOfEachTeamHoldsItsSpotFromTheStart) {
    PetRoom t(1, PetRoutine(), 4);
    t.h.room.teamLayout = 1;
    for (int p = 0; p < 4; ++p) {
        t.h.players[p].team = static_cast<uint8_t>(1 + p / 2);
    }
    ASSERT_TRUE(t.Run([&] {
        const CStateGameplay* p = t.h.Play();
        return p != nullptr && p->playPhase >= 4;
    }));
    const CStateGameplay* play = t.h.Play();
    ASSERT_NE(play->replay, nullptr);
    EXPECT_EQ(play->dancers[0]->stagePosition.x, -25.0f) << "team 1's slot";
    EXPECT_EQ(play->dancers[2]->stagePosition.x, 25.0f) << "team 2's slot";
    for (const ReplayEvent& e : play->replay->Events()) {
        EXPECT_NE(e.kind, 2) << "a move of place " << int(e.place) << " at " << e.time;
    }
    CameraLowerView = 0;
}

} // namespace
