// Dancers: the counters, routine steps and budgets, seeking, chaining by Dance, walking
// inside the stage bounds, effects, the name copy and the head anchor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "system/AnimPlayer.h"
#include "system/CameraMgr.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/ResourceMgr.h"
#include "system/RibbonTrail.h"
#include "system/Skeleton.h"
#include "tests/character/CharFixture.h"

namespace {

// Builds a step that plays the frames from..to of a motion in the given seconds. The hold flag
// decides whether a budget that runs out cuts the frame range.
PasStep Step(uint32_t motion, uint32_t from, uint32_t to, float seconds, uint8_t hold = 0) {
    PasStep s;
    s.motionIndex = motion;
    s.a = from;
    s.b = to;
    // The field receives the float's bit pattern; a plain assignment could convert the value
    // instead.
    std::memcpy(&s.c, &seconds, 4);
    s.e = hold;
    s.first = D3DXVECTOR3(0, 0, 5);
    // The x of 1 is what the budget test reads back through GetRestOffset.
    s.second = D3DXVECTOR3(1, 0, 0);
    return s;
}

class Dancers : public ::testing::Test {
protected:
    void SetUp() override {
        chartest::WriteBiped("male.hrc");
        chartest::WriteMotion("mstep.mot", 120);
        chartest::WriteMotion("wstep.mot", 120);
        library = std::make_unique<CMotionLibrary>();
        // No xstep.mot is written: the pair's name stands for the mstep.mot and wstep.mot written
        // above, which is why those come first.
        clip = library->AddMotionPair("xstep.mot");
        room = std::make_unique<CRoomMgr>();
        dancer = std::make_unique<CDancer>(1, CAvatar::Create(Skeleton()));
    }
    // Each call takes a reference from the cache and notes it, so TearDown releases a skeleton as
    // often as it was fetched.
    CSkeleton* Skeleton() {
        CSkeleton* s = world.cache->GetSkeleton("male.hrc");
        skeletons.push_back(s);
        return s;
    }
    void TearDown() override {
        // The dancer goes first, because its avatar was built on a skeleton released just below.
        dancer.reset();
        for (CSkeleton* s : skeletons) {
            s->Release();
        }
        room.reset();
        library.reset();
    }
    CAnimPlayer* Player() { return dancer->GetAvatar()->GetAnimPlayer(); }
    // One 16-ms frame: clock, dance, scene update.
    void Frame(int type = 0) {
        world.clock->Update();
        dancer->Dance(type);
        dancer->Update();
        // The bones move last, after the dancer's update, so whatever that update reads from them
        // belongs to the frame before.
        dancer->GetAvatar()->UpdateTransform(false);
    }

    // Declared first and therefore destroyed last: the clock and the resource cache outlive the
    // members below.
    chartest::World world;
    std::vector<CSkeleton*> skeletons;
    std::unique_ptr<CMotionLibrary> library;
    std::unique_ptr<CRoomMgr> room;
    std::unique_ptr<CDancer> dancer;
    uint32_t clip = 0;
};

// The tables write the dancer's public counters directly, apply one change and read the result, so
// no case depends on the one before it.
TEST_F(Dancers, CountersClampAsTheJudgeNeeds) {
    struct HpCase {
        int32_t hp, maxHp, add, finish;
        uint8_t mode;
        int32_t expected;
    } hps[] = {
        {50, 100, 80, 0, 0, 100}, {100, 100, -300, 0, 0, -150},         {50, 100, 80, 0, 5, 50},
        {50, 100, 80, 1, 0, 50},  {-150, 100, -2147483647, 0, 0, -150},
    };
    // Health stops at the maximum above and, for a maximum of 100, at -150 below. Mode 5 or a set
    // finish state leaves it unchanged. The last case would pass the lowest 32-bit value if it
    // were simply added, and must still give -150.
    for (const HpCase& c : hps) {
        room->mode = c.mode;
        dancer->hp = c.hp;
        dancer->maxHp = c.maxHp;
        dancer->finishState = c.finish;
        dancer->AddHp(c.add);
        EXPECT_EQ(dancer->hp, c.expected) << c.hp << " + " << c.add;
    }
    // The room and finish state are put back, so that the gauge cases differ by sub-mode alone.
    room->mode = 0;
    dancer->finishState = 0;

    // Gauge changes of -1 and -2 are codes whose cost grows with the level reached: -2 takes 30
    // from 50, 40 from 150 and 50 from 250, while -1 takes 15 from 150 and 20 from 250. In
    // sub-mode 3 a -2 is a plain subtraction, 50 to 48. Results stay within 0 and gaugeMax.
    struct GaugeCase {
        int32_t gauge, add;
        uint8_t subMode;
        int32_t expected;
    } gauges[] = {
        {0, -2, 0, 0},     {50, -2, 0, 20}, {150, -2, 0, 110}, {250, -2, 0, 200}, {150, -1, 0, 135},
        {250, -1, 0, 230}, {0, -2, 3, 0},   {50, -2, 3, 48},   {290, 50, 0, 300}, {10, -1, 0, 0},
    };
    dancer->gaugeLevel1 = 100;
    dancer->gaugeLevel2 = 200;
    dancer->gaugeMax = 300;
    for (const GaugeCase& c : gauges) {
        room->subMode = c.subMode;
        dancer->gauge = c.gauge;
        dancer->AddGauge(c.add);
        EXPECT_EQ(dancer->gauge, c.expected) << c.gauge << " + " << c.add << " sub " << +c.subMode;
    }
    room->subMode = 0;

    struct LevelCase {
        int32_t gauge, max;
        uint8_t level;
    } levels[] = {{300, 300, 3}, {150, 150, 3}, {200, 300, 2}, {100, 300, 1}, {99, 300, 0}};
    // The thresholds 100 and 200 set above still apply. A full gauge gives level 3 even when the
    // maximum of 150 lies below the second threshold, so fullness has to be tested first.
    for (const LevelCase& c : levels) {
        dancer->gauge = c.gauge;
        dancer->gaugeMax = c.max;
        EXPECT_EQ(dancer->GetGaugeLevel(), c.level) << c.gauge;
    }

    // Energy is held between 0 and its maximum: 25 is cut to 10, and taking 40 away ends at 0.
    dancer->maxEnergy = 10;
    dancer->AddEnergy(25);
    EXPECT_EQ(dancer->energy, 10);
    dancer->AddEnergy(-40);
    EXPECT_EQ(dancer->energy, 0);
    dancer->combo = 7;
    dancer->UpdateMaxCombo();
    dancer->combo = 3;
    dancer->UpdateMaxCombo();
    EXPECT_EQ(dancer->maxCombo, 7u);
}

// A budget of 2.5 s meets four steps of 1 s. Two play whole and leave 0.5 s, so the third gets
// half its time and stops at frame 75, halfway from 60 to 90; with the hold flag it still reaches
// 90. The fourth finds nothing left.
TEST_F(Dancers, BudgetsCutTheLastStepAndSkipWithoutTime) {
    struct Case {
        uint8_t hold;
        float thirdEnd;
    } cases[] = {{0, 75}, {1, 90}};
    for (const Case& c : cases) {
        PasGroup group;
        group.steps = {Step(clip, 0, 30, 1.0f), Step(clip, 30, 60, 1.0f),
                       Step(clip, 60, 90, 1.0f, c.hold), Step(clip, 90, 120, 1.0f)};
        dancer->SetRoutine(&group, 2.5f);
        dancer->NextStep();
        EXPECT_FLOAT_EQ(Player()->GetTime(), 0);
        EXPECT_FLOAT_EQ(Player()->GetSpeed(), 0.03f) << "30 frames in 1 s";
        // The budget is charged when a step starts, not when it ends: 2.5 - 1.0 = 1.5 before any
        // frame has been played.
        EXPECT_FLOAT_EQ(dancer->GetStepBudget(), 1.5f);
        dancer->NextStep();
        EXPECT_FLOAT_EQ(Player()->GetTime(), 30);
        dancer->NextStep();
        EXPECT_FLOAT_EQ(Player()->GetTime(), 60);
        EXPECT_FLOAT_EQ(dancer->GetStepBudget(), 0);
        EXPECT_EQ(dancer->GetRestOffset().x, 1);
        Player()->Update(0);
        // 2000 ms is longer than any of these steps, so the player must be standing on its end
        // frame.
        Player()->Update(2000);
        EXPECT_FALSE(Player()->IsPlaying());
        EXPECT_FLOAT_EQ(Player()->GetTime(), c.thirdEnd) << "hold " << +c.hold;
        dancer->NextStep();
        EXPECT_EQ(dancer->GetStepIndex(), 4u) << "a step without budget is skipped";
        EXPECT_FALSE(Player()->IsPlaying());
        // At the end of the routine a further call leaves the index at the number of steps.
        dancer->NextStep();
        EXPECT_EQ(dancer->GetStepIndex(), 4u);
    }
}

// Not-a-number, a range running backwards, and a negative or zero time each use up one NextStep
// call, start nothing and cost nothing. The budget shows it: after the fifth step it is 10 - 1 =
// 9, though the backward step also claimed a second.
TEST_F(Dancers, StepsWithoutUsableTimeArePassedOver) {
    PasGroup group;
    // Any ordered comparison with a NaN is false, so a check such as seconds <= 0 alone would let
    // the first step through.
    group.steps = {Step(clip, 0, 30, std::nanf("")), Step(clip, 30, 10, 1.0f),
                   Step(clip, 0, 30, -1.0f), Step(clip, 0, 30, 0.0f), Step(clip, 40, 70, 1.0f)};
    dancer->SetRoutine(&group, 10.0f);
    for (int i = 0; i < 4; ++i) {
        dancer->NextStep();
        EXPECT_FALSE(Player()->IsPlaying()) << i;
    }
    dancer->NextStep();
    EXPECT_TRUE(Player()->IsPlaying());
    EXPECT_FLOAT_EQ(Player()->GetTime(), 40);
    EXPECT_FLOAT_EQ(dancer->GetStepBudget(), 9.0f);
}

TEST_F(Dancers, SeekingStartsInsideTheRightStep) {
    PasGroup group;
    group.steps = {Step(clip, 0, 30, 1.0f), Step(clip, 30, 60, 1.0f), Step(clip, 60, 90, 1.0f)};
    dancer->SetRoutine(&group, 3.0f);
    // 1.5 s passes the first step and lands 0.5 s into the second: 30 + 0.5 x 30 = frame 45. The
    // second step is charged in full, leaving 3 - 2 = 1 s, and the index already points past it.
    dancer->SeekRoutine(1.5f);
    EXPECT_FLOAT_EQ(Player()->GetTime(), 45) << "the second step from its middle frame";
    EXPECT_EQ(dancer->GetStepIndex(), 2u);
    EXPECT_FLOAT_EQ(dancer->GetStepBudget(), 1.0f);

    dancer->SetRoutine(&group, 3.0f);
    dancer->SeekRoutine(3.5f);
    EXPECT_FLOAT_EQ(dancer->GetStepBudget(), 0) << "past the budget";
    // Here the budget would allow 3.5 s but the steps last just 3 s, so the index ends at the step
    // count.
    dancer->SetRoutine(&group, 5.0f);
    dancer->SeekRoutine(3.5f);
    EXPECT_EQ(dancer->GetStepIndex(), 3u) << "past the last step: nothing plays";
}

TEST_F(Dancers, DanceChainsStepsWhenEachClipEnds) {
    PasGroup group;
    group.steps = {Step(clip, 0, 30, 0.5f), Step(clip, 30, 60, 0.5f)};
    dancer->SetRoutine(&group, 1.0f);
    dancer->NextStep();
    EXPECT_EQ(dancer->GetStepIndex(), 1u);
    int frames = 0;
    // The cap of 100 frames keeps the test from hanging if Dance fails to chain.
    while (dancer->GetStepIndex() < 2 && frames < 100) {
        Frame();
        ++frames;
    }
    // 500 ms at 60 frames a second: 31 frames and one more for Dance to see the end.
    EXPECT_GE(frames, 32);
    EXPECT_LE(frames, 34);
    // The flag outlasts the change of step and stays set until ClearDancing.
    EXPECT_TRUE(dancer->IsDancing());
    dancer->ClearDancing();
    EXPECT_FALSE(dancer->IsDancing());
}

TEST_F(Dancers, WalkingStopsAtTargetsAndStageBounds) {
    struct Case {
        uint32_t scene;
        int32_t direction;
        D3DXVECTOR3 start;
        bool target;
        D3DXVECTOR3 at;
        D3DXVECTOR3 expected;
    } cases[] = {
        {0, 1, {0, 0, 50}, true, {-50, 0, 50}, {-50, 0, 50}},
        {0, 1, {0, 0, 50}, true, {10, 0, 50}, {10, 0, 50}},
        {8, 0, {0, 0, 50}, false, {}, {0, 0, 90}},
        {0, 7, {0, 0, 50}, false, {}, {0, 0, 50}},                  // no such direction: no move
        {27, 0, {0, 0, 500}, false, {}, {0, 0, 500 + 187 * 0.96f}}, // no bounds row
        {~0u, 3, {0, 0, 0}, false, {}, {187 * 0.96f, 0, 0}},
    };
    for (const Case& c : cases) {
        room->sceneId = c.scene;
        // A fresh dancer for each case, so no walk or stamp carries over.
        dancer = std::make_unique<CDancer>(1, CAvatar::Create(Skeleton()));
        dancer->stagePosition = c.start;
        dancer->Walk(c.direction);
        // One step is taken before the target is known. Walking in direction 1 the dancer is then
        // at x -0.96, so a target at 10 already lies behind and the dancer is expected on it, not
        // walking on.
        if (c.target) {
            world.clock->time += 16;
            dancer->UpdateWalk();
            dancer->CheckWalkTarget(c.at);
        }
        // A walk covers 0.96 units in 16 ms. From z 50 to the bound at 90 takes 42 updates, well
        // within the 187; without a bounds row the walk uses all of them and covers 179.52.
        for (int i = 0; i < 187 && dancer->walking; ++i) {
            world.clock->time += 16;
            dancer->UpdateWalk();
        }
        // The tolerance is smaller than one step of 0.96, so stopping a step early or late fails.
        EXPECT_NEAR(dancer->stagePosition.x, c.expected.x, 0.5f) << c.scene << "/" << c.direction;
        EXPECT_NEAR(dancer->stagePosition.z, c.expected.z, 0.5f) << c.scene << "/" << c.direction;
    }
}

TEST_F(Dancers, EffectsStartOnlyForKnownLevels) {
    dancer->ShowComboEffect(5);
    EXPECT_FALSE(dancer->IsComboRunning());
    dancer->ShowComboEffect(2);
    EXPECT_TRUE(dancer->IsComboRunning());
    EXPECT_EQ(dancer->GetComboHandle().GetTemplate(), 21);
    struct Case {
        uint8_t level;
        int templ;
    } rings[] = {{0, 0}, {1, 10}, {3, 12}, {4, -1}, {255, -1}};
    // A templ of -1 marks a level that must start nothing. Level 0 does have a ring, template 0,
    // so the check is for >= 0.
    for (const Case& c : rings) {
        // Without this stop, the ring of the case before would still be running when an unknown
        // level is tried.
        dancer->StopRingEffect();
        dancer->ringLevel = c.level;
        dancer->StartRingEffect();
        EXPECT_EQ(dancer->IsRingRunning(), c.templ >= 0) << +c.level;
        if (c.templ >= 0) {
            EXPECT_EQ(dancer->GetRingHandle().GetTemplate(), c.templ);
        }
    }
}

TEST_F(Dancers, HandTrailsSampleEveryThirtyMilliseconds) {
    chartest::WriteRootOnly("root.hrc");
    CSkeleton* bare = world.cache->GetSkeleton("root.hrc");
    skeletons.push_back(bare);
    // This dancer is local and so is destroyed before TearDown releases its skeleton.
    CDancer handless(1, CAvatar::Create(bare));
    for (CDancer* d : {dancer.get(), &handless}) {
        // The clock runs on between the two dancers, so each starts its own 30-ms wait from now.
        // With 16-ms frames the samples fall at 32, 64 and 96 ms.
        d->trailStamp = world.clock->time;
        d->BindHandTrails(0);
        ASSERT_NE(d->GetTrail(0), nullptr);
        ASSERT_NE(d->GetTrail(1), nullptr);
        for (int frame = 0; frame < 6; ++frame) { // 96 ms: three samples
            world.clock->Update();
            d->UpdateHandTrails();
        }
    }
    EXPECT_EQ(dancer->GetTrail(0)->GetSampleCount(), 3u);
    EXPECT_EQ(dancer->GetTrail(1)->GetSampleCount(), 3u);
    EXPECT_EQ(handless.GetTrail(0)->GetSampleCount(), 0u) << "no hand bones: no points";
}

TEST_F(Dancers, NamesAreCutOnCharacterBoundaries) {
    // Fifteen ASCII bytes, then a two-byte character that would need bytes 16 and 17.
    dancer->SetName("abcdefghijklmno\xC4\xE3xyz");
    // Fifteen bytes are kept, not sixteen: the sixteenth would be the first half of the two-byte
    // character.
    EXPECT_STREQ(dancer->name, "abcdefghijklmno");
    dancer->SetName("abcdefghijklmnopqrst");
    EXPECT_STREQ(dancer->name, "abcdefghijklmnop");
}

TEST_F(Dancers, TheHeadAnchorHoldsWhileBehindTheCamera) {
    CCameraMgr cameras;
    // The camera is updated before any frame, so the anchor has a view to be projected with.
    cameras.Update();
    // The anchor reads the bones of the frame before: two frames at each place.
    dancer->stagePosition = D3DXVECTOR3(0, 0, 50);
    Frame();
    Frame();
    const float x = dancer->GetAnchorX();
    const float y = dancer->GetAnchorY();
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 800);
    // This puts the head behind the camera, where a projection gives no usable point. The anchor
    // must keep the very values it had, hence the exact comparison.
    dancer->stagePosition = D3DXVECTOR3(0, 0, -600);
    Frame();
    Frame();
    EXPECT_EQ(dancer->GetAnchorX(), x);
    EXPECT_EQ(dancer->GetAnchorY(), y);
}

} // namespace
