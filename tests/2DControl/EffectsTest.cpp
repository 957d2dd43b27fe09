// Control effects on a node's clock: fades, scales, moves, picture sequences, and the
// rotation on the millisecond clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlStatic.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using namespace Ctl2D;

// Counts the start and finish notifications of the effects it watches. Watch binds delegates to
// this object's own address, so an Events must stay in place for as long as a watched effect can
// still fire.
struct Events {
    int starts = 0, finishes = 0;
    void Start(CEftBase*) { ++starts; }
    void Finish(CEftBase*) { ++finishes; }
    void Watch(CEftBase* e) {
        e->StartList().Append(MakeMemberDelegate(this, &Events::Start));
        e->FinishList().Append(MakeMemberDelegate(this, &Events::Finish));
    }
};

class Effects : public ::testing::Test {
protected:
    // One frame of ms on the node's clock.
    void Frame(uint32_t ms) {
        // The clock moves before the update, so the node sees the new time in the same frame.
        world.Advance(ms);
        node.Update();
    }
    // With a step of 50 ms and a period of 200 ms, a forward fade reaches its end in 100 ms, so
    // alpha goes 0, 0.5, 1. A backward one takes the full 200 ms each way, so it moves by 0.25 a
    // step.
    AlphaBlendParams Fade(bool backward, uint32_t limit) {
        AlphaBlendParams p;
        p.node = &node;
        p.elapse = 50;
        p.period = 200;
        p.startAlpha = 0;
        p.endAlpha = 1;
        p.backward = backward;
        p.limit = limit;
        p.running = true;
        return p;
    }

    test::ControlWorld world;
    CUINode node;
    Events events;
};

TEST_F(Effects, AFadeReachesItsEndInHalfThePeriodAndStopsAfterItsRepetitions) {
    // Naming the node in the params is enough to attach the effect: nothing else here connects the
    // two, yet node.Update() drives the fade.
    auto* fade = new CEftAlphaBlend(Fade(false, 1));
    events.Watch(fade);
    Frame(10); // the first frame starts it
    EXPECT_EQ(events.starts, 1);
    EXPECT_EQ(node.m_alpha, 0);
    Frame(50);
    EXPECT_EQ(node.m_alpha, 0.5f);
    Frame(50);
    EXPECT_EQ(node.m_alpha, 1.0f);
    EXPECT_EQ(fade->GetCount(), 1u);
    // Reaching the end and finishing are separate steps: the count becomes 1 when alpha arrives at
    // 1, and the finish notification comes with the step after it.
    Frame(50);
    EXPECT_EQ(events.finishes, 1);
    EXPECT_TRUE(fade->IsStopped());
    Frame(50);
    EXPECT_EQ(events.finishes, 1) << "a stopped effect is not ticked";
}

TEST_F(Effects, ABackwardFadeGoesThereAndBackBeforeCounting) {
    auto* fade = new CEftAlphaBlend(Fade(true, kEndless));
    events.Watch(fade);
    Frame(10);
    std::vector<float> alphas;
    for (int i = 0; i < 8; ++i) {
        Frame(50);
        alphas.push_back(node.m_alpha);
    }
    // Four steps up and four down, 400 ms in all. Quarters are exact in binary floating point, so
    // the whole vector can be compared for equality.
    EXPECT_EQ(alphas, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0}));
    // The round trip counts as one repetition; arriving at 1 halfway through is not counted by
    // itself in this mode.
    EXPECT_EQ(fade->GetCount(), 1u);
    // Another 40 steps are five more round trips of eight, enough for a limit wrongly applied to
    // show up as a finish.
    for (int i = 0; i < 40; ++i) {
        Frame(50);
    }
    EXPECT_EQ(events.finishes, 0) << "endless";
}

TEST_F(Effects, ALateFrameMakesWholeStepsAndDropsTheRest) {
    new CEftAlphaBlend(Fade(true, kEndless));
    Frame(10);
    // 130 ms holds two whole steps of 50, which take alpha to 0.5 in quarters, with 30 ms over.
    Frame(130);
    EXPECT_EQ(node.m_alpha, 0.5f) << "two steps";
    // Had the 30 ms been kept, these 20 would complete a third step and alpha would read 0.75.
    Frame(20);
    EXPECT_EQ(node.m_alpha, 0.5f) << "the 30 ms left over were dropped";
    // 20 + 30 ms make one full step counted from the late frame, so the step timer restarted at
    // that frame's time.
    Frame(30);
    EXPECT_EQ(node.m_alpha, 0.75f);
}

// Degenerate timings from layouts: a step of 0, a period shorter than a step, equal start
// and end. None may put infinity or NaN into the node.
TEST_F(Effects, DegenerateTimingsLandOnTheEndValue) {
    // In order: no step length, no period, a step longer than the period while fading downwards,
    // and everything zero with equal ends. Each would put a zero in a division or overshoot the
    // end if the step were computed plainly.
    struct Case {
        uint32_t elapse, period;
        float start, end;
    } cases[] = {{0, 200, 0, 1}, {50, 0, 0, 1}, {50, 20, 1, 0}, {0, 0, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        CUINode target;
        AlphaBlendParams p;
        p.node = &target;
        p.elapse = c.elapse;
        p.period = c.period;
        p.startAlpha = c.start;
        p.endAlpha = c.end;
        p.running = true;
        new CEftAlphaBlend(p);
        for (int i = 0; i < 3; ++i) {
            // The short first frame only starts the effect; the two of 50 ms after it are the ones
            // that can step.
            world.Advance(i == 0 ? 5 : 50);
            target.Update();
            ASSERT_TRUE(std::isfinite(target.m_alpha)) << c.elapse << " " << c.period;
            EXPECT_GE(target.m_alpha, std::min(c.start, c.end));
            EXPECT_LE(target.m_alpha, std::max(c.start, c.end));
        }
        // True for {50, 0} and {50, 20} only. One step there outlasts the whole period, so alpha
        // may rest on either end but on no value between them.
        if (c.period < c.elapse) {
            world.Advance(50);
            target.Update();
            EXPECT_TRUE(target.m_alpha == c.start || target.m_alpha == c.end);
        }
    }
}

TEST_F(Effects, AScaleWithEqualStartAndEndXCompletesWhenYArrives) {
    ScaleParams p;
    p.node = &node;
    p.elapse = 50;
    p.period = 200;
    // X has no distance to cover and stands at its end from the beginning. Completion has to be
    // judged by Y, or the scale would count a repetition at once.
    p.startX = p.endX = 2;
    p.startY = 1;
    p.endY = 3;
    p.centreX = 8;
    p.running = true;
    auto* scale = new CEftScale(p);
    Frame(10);
    // Half the period is 100 ms, two steps, so Y goes 1, 2, 3. The count must still be 0 at the
    // halfway value although X already equals its end.
    Frame(50);
    EXPECT_EQ(node.m_scaleY, 2);
    EXPECT_EQ(node.m_scalePivotX, 8);
    EXPECT_EQ(scale->GetCount(), 0u);
    Frame(50);
    EXPECT_EQ(node.m_scaleY, 3);
    EXPECT_EQ(node.m_scaleX, 2);
    EXPECT_EQ(scale->GetCount(), 1u);
}

TEST_F(Effects, AMoveStartsWhereTheNodeStandsAndRestartsFromThere) {
    node.m_x = 10;
    TransformParams p;
    p.node = &node;
    p.targetX = 60;
    p.elapse = 50;
    p.period = 100;
    p.backward = true;
    p.running = true;
    auto* move = new CEftTransform(p);
    // The start is read when the effect starts, not when it is built. From 20 to 60 in two steps
    // the first lands on 40; a start captured in the constructor would give 35.
    node.m_x = 20; // moved before it starts
    Frame(10);
    Frame(50);
    EXPECT_EQ(node.m_x, 40);
    Frame(50);
    EXPECT_EQ(node.m_x, 60);
    // Restart puts the node back at the captured 20 immediately, without waiting for a frame.
    move->Restart();
    EXPECT_EQ(node.m_x, 20);
}

// Stopped mid-way, a fade, a scale and a move go back to their start and stay there
// without finishing; a restart plays them again.
TEST_F(Effects, AStoppedEffectRestsAtItsStartWithoutFinishing) {
    // Shared by the three effect types. The read function picks the one node value the effect
    // drives, and start is what that value must return to. An ASSERT inside leaves only this
    // lambda, so the blocks below still run.
    auto check = [this](auto* effect, CUINode& target, float (*read)(const CUINode&),
                        float start) {
        Events seen;
        seen.Watch(effect);
        auto frame = [&](uint32_t ms) {
            world.Advance(ms);
            target.Update();
        };
        // The first frame starts the effect and the second makes a step.
        frame(10);
        frame(50);
        // Without this, an effect that never moved would pass the checks after Stop.
        ASSERT_NE(read(target), start) << "moving before the stop";
        effect->Stop();
        EXPECT_EQ(read(target), start);
        EXPECT_TRUE(effect->IsStopped());
        EXPECT_FALSE(effect->IsRunning());
        EXPECT_EQ(effect->GetCount(), 0u);
        // 400 ms is well past the fade's 200 ms period, so an effect still ticking would have
        // moved or finished by now.
        for (int i = 0; i < 8; ++i) {
            frame(50);
        }
        EXPECT_EQ(read(target), start);
        EXPECT_EQ(seen.finishes, 0);
        effect->Restart();
        frame(10);
        frame(50);
        EXPECT_NE(read(target), start) << "a restart plays it again";
    };
    {
        SCOPED_TRACE("fade");
        CUINode target;
        AlphaBlendParams p = Fade(false, 1);
        // Fade fills in the fixture's node, so it has to be replaced before the effect is built.
        p.node = &target;
        check(new CEftAlphaBlend(p), target, [](const CUINode& n) { return n.m_alpha; }, 0.0f);
    }
    {
        SCOPED_TRACE("scale");
        CUINode target;
        // Step and period stay at their defaults here and in the move below, so those defaults
        // must let a single 50 ms frame change the value.
        ScaleParams p;
        p.node = &target;
        p.startY = 1;
        p.endY = 3;
        p.limit = 1;
        p.running = true;
        check(new CEftScale(p), target, [](const CUINode& n) { return n.m_scaleY; }, 1.0f);
    }
    {
        SCOPED_TRACE("move");
        CUINode target;
        // A move has no start parameter; the place where the node stands is its start, hence the
        // 10 passed to check.
        target.m_x = 10;
        TransformParams p;
        p.node = &target;
        p.targetX = 60;
        p.limit = 1;
        p.running = true;
        check(new CEftTransform(p), target, [](const CUINode& n) { return n.m_x; }, 10.0f);
    }
}

TEST_F(Effects, AnAnimationShowsItsFramesInTurnAndCountsWraps) {
    AnimationParams p;
    p.node = &node;
    p.elapse = 100;
    p.frames = {11, 12, 13};
    p.limit = 1;
    p.running = true;
    auto* anim = new CEftAnimation(p);
    events.Watch(anim);
    Frame(10);
    EXPECT_EQ(node.m_picture, 11u) << "the first step shows a frame";
    std::vector<uint32_t> shown;
    // The starting frame already shows 11 and the first full interval shows it again, so 12 and 13
    // come on the second and third intervals.
    for (int i = 0; i < 3; ++i) {
        Frame(100);
        shown.push_back(node.m_picture);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{11, 12, 13}));
    // The fourth interval wraps past the last picture, which completes the one repetition allowed.
    Frame(100);
    EXPECT_EQ(events.finishes, 1);
    // Without frames it shows nothing.
    CUINode empty;
    AnimationParams none;
    none.node = &empty;
    none.running = true;
    new CEftAnimation(none);
    for (int i = 0; i < 3; ++i) {
        world.Advance(60);
        empty.Update();
    }
    EXPECT_EQ(empty.m_picture, 0u);
}

TEST_F(Effects, AStaticWindowAnimatesItsBackgroundAtItsFrameInterval) {
    for (int32_t interval : {0, 100}) {
        CCtlStatic window;
        // The interval is set before Create, so that the background made there takes it. An
        // interval of 0 selects 50 ms instead of a step of no length.
        window.SetFrameInterval(interval);
        RECT r{0, 0, 10, 10};
        ASSERT_TRUE(window.Create("Missing.an", &r, nullptr, -1));
        ASSERT_NE(window.GetBackground(), nullptr);
        EXPECT_EQ(window.GetBackground()->GetElapse(), interval == 0 ? 50u : 100u);
        EXPECT_TRUE(window.GetBackground()->GetFrames().empty()) << "an unknown name";
    }
    CCtlStatic plain;
    RECT r{0, 0, 10, 10};
    // A null name makes no background at all, unlike an unknown name, which makes one without
    // frames.
    EXPECT_TRUE(plain.Create(nullptr, &r, nullptr, -1));
    EXPECT_EQ(plain.GetBackground(), nullptr);
}

TEST_F(Effects, ARotationStepsOnTheMillisecondClock) {
    CircumgyrateParams p;
    p.node = &node;
    p.elapse = 10;
    p.period = 1000;
    p.startDegrees = 0;
    p.endDegrees = 360;
    auto* spin = new CEftCircumgyrate(p);
    // Only world.milli moves in this test; the frame clock stands still, so any turning comes from
    // the millisecond clock. Both are set equal before Start.
    world.milli.ms = world.clock->time;
    spin->Start();
    world.milli.ms += 100;
    node.Update();
    // 1000 / 10 gives 100 steps a turn. The single update after 100 ms makes ten of them, a tenth
    // of a turn or about 0.628 radians: the params take degrees, GetAngle returns radians.
    EXPECT_NEAR(spin->GetAngle(), 10 * 6.2831853f / 100, 1e-4);
    // A frame clock ahead of the millisecond clock (record mode) makes no step.
    world.milli.ms = world.clock->time - 5000;
    spin->Start();
    world.milli.ms += 10;
    node.Update();
    EXPECT_EQ(spin->GetAngle(), 0);
    // SetRotation from the marker turns from where the wheel stands.
    world.milli.ms = world.clock->time;
    spin->Start();
    world.milli.ms += 50;
    node.Update();
    const float standing = spin->GetAngle();
    // kCurrentAngle stands in for a start angle. Setting a new target must not make the wheel
    // jump; the angle changes only with later updates.
    spin->SetRotation(180, CEftCircumgyrate::kCurrentAngle, 1);
    EXPECT_EQ(spin->GetAngle(), standing);
}

TEST_F(Effects, ADialThatReachedItsTurnTurnsAgainOnTheNextSetRotation) {
    // A gauge's dial: each SetRotation turns once from where it stands, and holds there.
    CircumgyrateParams p;
    p.node = &node;
    p.elapse = 10;
    p.period = 1000;
    auto* dial = new CEftCircumgyrate(p);
    events.Watch(dial);
    world.milli.ms = world.clock->time;
    const auto turnTo = [&](float degrees) {
        // The targets are absolute, so 90, 180 and 270 each turn the dial a further quarter from
        // where the last call left it.
        dial->SetRotation(degrees, CEftCircumgyrate::kCurrentAngle, 1);
        for (int i = 0; i < 10; ++i) {
            world.milli.ms += 10;
            node.Update();
        }
        return dial->GetAngle();
    };
    EXPECT_NEAR(turnTo(90), 6.2831853f / 4, 1e-3);
    EXPECT_TRUE(dial->IsStopped()) << "its repetition done";
    EXPECT_NEAR(turnTo(180), 6.2831853f / 2, 1e-3);
    EXPECT_NEAR(turnTo(270), 6.2831853f * 3 / 4, 1e-3);
    // Nothing here calls Start: each SetRotation starts the dial itself, also after it has
    // stopped, giving one start per call.
    EXPECT_EQ(events.starts, 3);
}

} // namespace
