// MoveUp: where a step of the dance clock falls in the dance set, and the sample's MoveUp
// chart danced whole in process, on clocks that wrap during the song.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "character/Dancer.h"
#include "state/play/MoveUpRules.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "system/HiResTimer.h"
#include "system/PasFile.h"
#include "tests/support/PlayHarness.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/scenekit/PasWriter.h"

namespace {

using test::PlayHarness;

// Groups of {step count, length in seconds}.
std::unique_ptr<CPasFile> DanceSet(const std::vector<std::pair<uint32_t, float>>& groups) {
    scenekit::PasSource dance;
    dance.header = 4;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        scenekit::PasGroupSource group;
        group.first = static_cast<uint32_t>(g);
        group.second = groups[g].first;
        group.steps.push_back({"dance_a", 0, 0, groups[g].second});
        dance.groups.push_back(group);
    }
    const std::vector<uint8_t> bytes = scenekit::BuildPasFile(dance);
    auto set = std::make_unique<CPasFile>();
    EXPECT_TRUE(set->LoadFromMemory(bytes.data(), bytes.size()));
    return set;
}

TEST(MoveUpRules, AStepFallsInItsGroupAndSetsHowFarTheDancerGoes) {
    struct Case {
        uint32_t step;
        bool found;
        uint32_t group;
        float length;
        uint32_t seekMs;
        bool fromStart;
    };
    // Groups of 4, 1 and 2 steps, then one of no steps that ends the set.
    const auto set = DanceSet({{4, 2.0f}, {1, 0.4f}, {2, 1.0f}, {0, 1.0f}, {3, 1.5f}});
    const Case cases[] = {
        {0, true, 0, 0.6f, 0, true},     // a group's first step: one step, from its start
        {1, true, 0, 1.1f, 500, false},  // inside: up to this step's end
        {2, true, 0, 1.6f, 1000, false}, //
        {3, true, 0, 2.1f, 1500, false}, // its last: the whole group
        {4, true, 1, 0.5f, 0, false},    // a group of one step is its own last step
        {5, true, 2, 0.6f, 0, true},     //
        {6, true, 2, 1.1f, 500, false},  //
        {7, false, 0, 0, 0, false},      // the group of no steps ends the walk
        {9, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const play::MoveUpStep s = play::MoveUpStepOf(*set, c.step, 500);
        EXPECT_EQ(s.found, c.found);
        if (c.found) {
            EXPECT_EQ(s.group, c.group);
            EXPECT_FLOAT_EQ(s.length, c.length);
            EXPECT_EQ(s.seekMs, c.seekMs);
            EXPECT_EQ(s.fromStart, c.fromStart);
        }
    }
    EXPECT_FALSE(play::MoveUpStepOf(*DanceSet({{4, 2.0f}}), 4, 500).found) << "past the set";
    EXPECT_FALSE(play::MoveUpStepOf(CPasFile(), 0, 500).found) << "no set";
}

chartmaker::ChartSource SampleMoveUpChart() {
    std::string text, error;
    EXPECT_TRUE(chartmaker::ReadTextFile(
        std::string(ZOR_SOURCE_DIR) + "/sample/music/MoveUp/vktm0001m.txt", text));
    chartmaker::ChartSource source;
    EXPECT_TRUE(chartmaker::ParseChartSource(text, source, error)) << error;
    return source;
}

struct MoveUpRun {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> sent;
    std::vector<ReplayEvent> steps; // the recorded events 24
    int followed[6] = {};           // steps each place's dancer took, and held back from
    int held[6] = {};
};

// The sample's MoveUp chart to its results, the local player on own, the measure notes of
// measure 4 let pass; the clocks start 20 s before the millisecond clock wraps. Every frame
// in which the step clock moves is checked: one step every 500 ms, and the dancers whose
// flag is set (the own measure grade, the others' reported grades) take it, the others
// keep their routine. The harness's dance set has six groups of four 500-ms steps, group g
// lasting 1 + g seconds.
MoveUpRun DanceMoveUp(int players, uint8_t own) {
    MoveUpRun run;
    PlayHarness h(players, own);
    h.clock.counter = (uint64_t{0xFFFFFFFFu} - 20000) * (test::ExactClock::kCountsPerSecond / 1000);
    h.localTime->time = h.clock.TickCount();
    h.timer.reset(); // the note clock starts from the new time
    h.timer = std::make_unique<CHiResTimer>();
    h.UseMoveUpChart(SampleMoveUpChart());
    h.skipped = {14, 15};
    uint32_t lastStep = 0;
    uint32_t lastStepTime = 0;
    std::size_t seen = 0;
    const bool done = h.RunUntil([&] {
        h.normalTimer->now = h.localTime->time;
        CStateGameplay* p = h.Play();
        if (p == nullptr || p->replay == nullptr || p->danceSet == nullptr) {
            return false;
        }
        const std::vector<ReplayEvent>& events = p->replay->Events();
        std::vector<const ReplayEvent*> fresh;
        for (; seen < events.size(); ++seen) {
            if (events[seen].kind == 24) {
                fresh.push_back(&events[seen]);
                run.steps.push_back(events[seen]);
            }
        }
        if (p->stepIndex == lastStep) {
            EXPECT_TRUE(fresh.empty()) << "steps only with the clock";
            return p->playPhase == 6;
        }
        const uint32_t s = p->stepIndex;
        EXPECT_EQ(s, lastStep + 1);
        EXPECT_EQ(p->measureMs, 500u);
        if (lastStep != 0) {
            EXPECT_EQ(h.localTime->time - lastStepTime, 500u) << "step " << s;
        }
        lastStep = s;
        lastStepTime = h.localTime->time;
        const uint32_t group = s / 4, into = s % 4;
        const float length = into == 3   ? static_cast<float>(group) + 1.0f + 0.1f
                             : into == 0 ? 0.6f
                                         : 0.5f * static_cast<float>(into + 1) + 0.1f;
        std::size_t k = 0;
        for (uint8_t place = 0; place < players; ++place) {
            const uint8_t slot = p->seatToDancer[place];
            const CDancer* d = slot < 6 ? p->dancers[slot] : nullptr;
            if (d == nullptr || group >= 6) {
                continue;
            }
            if (d->dancesThisStep == 0) {
                ++run.held[place];
                continue;
            }
            ++run.followed[place];
            EXPECT_EQ(d->GetRoutine(), p->danceSet->GetGroup(group)) << "step " << s;
            EXPECT_FLOAT_EQ(d->GetStepBudget(), length) << "step " << s;
            if (k >= fresh.size()) {
                ADD_FAILURE() << "no event 24 for place " << int(place) << " at step " << s;
                continue;
            }
            const ReplayEvent& e = *fresh[k++];
            EXPECT_EQ(e.place, place);
            EXPECT_EQ(e.time, static_cast<int32_t>(h.localTime->time - p->initClock));
            EXPECT_EQ(e.d, static_cast<int32_t>(group));
            EXPECT_EQ(e.a, 500 * into) << "the position in ms";
            EXPECT_FLOAT_EQ(e.B(), length);
        }
        EXPECT_EQ(k, fresh.size()) << "an event for a dancer held back, step " << s;
        return p->playPhase == 6;
    });
    EXPECT_TRUE(done) << "phase " << (h.Play() != nullptr ? h.Play()->playPhase : 0);
    EXPECT_GE(lastStep, 24u) << "the clock ran past the dance set";
    for (const CMsg& msg : h.AllSent()) {
        run.sent.push_back({msg.GetID(), msg.Body()});
    }
    return run;
}

// Only measure reports (u32 measure, u32 hit, four counts, combo, gauge, u8 grade).
void ExpectMeasureReportsOnly(const MoveUpRun& run) {
    uint32_t reports = 0, lastMeasure = 0;
    for (const auto& [id, body] : run.sent) {
        if (id != 4014) {
            continue;
        }
        ++reports;
        ASSERT_EQ(body.size(), 33u) << "report " << reports;
        uint32_t measure = 0;
        std::memcpy(&measure, body.data(), 4);
        EXPECT_GE(measure, lastMeasure);
        lastMeasure = measure;
    }
    EXPECT_GE(reports, 9u);
}

TEST(MoveUpSong, TwoDancersStepByTheClockAndTwoRunsSendTheSameBytes) {
    const MoveUpRun run = DanceMoveUp(2, 0);
    ExpectMeasureReportsOnly(run);
    for (int place = 0; place < 2; ++place) {
        EXPECT_GT(run.followed[place], 0) << place;
        EXPECT_GT(run.held[place], 0) << place << ": a measure missed or graded 2 holds it";
    }
    const MoveUpRun again = DanceMoveUp(2, 0);
    EXPECT_EQ(again.sent, run.sent);
    // The same steps at the same times from the first (the loaders' real time comes before).
    ASSERT_EQ(again.steps.size(), run.steps.size());
    ASSERT_FALSE(run.steps.empty());
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
        const ReplayEvent& a = again.steps[i];
        const ReplayEvent& b = run.steps[i];
        EXPECT_TRUE(a.place == b.place &&
                    a.time - again.steps[0].time == b.time - run.steps[0].time && a.d == b.d &&
                    a.a == b.a && a.b == b.b)
            << i;
    }
}

// The sample's MoveUp chart with six lanes of eighths in every played measure, all pressed:
// each measure of grade 3 or more (the report's last byte) starts the measure's burst, and
// each level the gauge reaches (50, 150, the full 250) its own burst.
TEST(MoveUpSong, BurstsForGoodMeasuresAndEachNewLevel) {
    PlayHarness h(2, 0);
    chartmaker::ChartSource chart = SampleMoveUpChart();
    std::vector<chartmaker::ChartRecordSource>& records = chart.difficulties[0].records;
    std::erase_if(records, [](const chartmaker::ChartRecordSource& r) {
        return r.measure >= 1 && r.track >= 2 && r.track < 8;
    });
    for (uint32_t measure = 1; measure <= 9; ++measure) {
        for (uint16_t track = 2; track < 8; ++track) {
            records.push_back({measure, track, std::vector<uint32_t>(8, 1)});
        }
    }
    h.UseMoveUpChart(chart);
    std::size_t reportsSeen = 0;
    bool goodMeasure = false;
    uint8_t lastLevel = 0;
    std::vector<std::pair<uint8_t, int>> levels; // each new level and its burst
    ASSERT_TRUE(h.RunUntil([&] {
        h.normalTimer->now = h.localTime->time;
        CStateGameplay* p = h.Play();
        if (p == nullptr) {
            return false;
        }
        for (; reportsSeen < h.AllSent().size(); ++reportsSeen) {
            const CMsg& m = h.AllSent()[reportsSeen];
            goodMeasure |= m.GetID() == 4014 && m.Body().size() == 33 && m.Body()[32] >= 3;
        }
        EXPECT_EQ(p->measureEffect.GetTemplate(), goodMeasure ? 83 : -1);
        const uint8_t level = p->ownDancer != nullptr ? p->ownDancer->GetGaugeLevel() : 0;
        if (level > lastLevel) {
            levels.push_back({level, p->levelEffect.GetTemplate()});
        }
        lastLevel = level;
        return p->playPhase == 6;
    }));
    EXPECT_TRUE(goodMeasure);
    EXPECT_EQ(levels, (std::vector<std::pair<uint8_t, int>>{{1, 84}, {2, 86}, {3, 87}}));
}

TEST(MoveUpSong, SixDancersEachFollowTheirOwnGrades) {
    const MoveUpRun run = DanceMoveUp(6, 3);
    ExpectMeasureReportsOnly(run);
    for (int place = 0; place < 6; ++place) {
        EXPECT_GT(run.followed[place], 0) << place;
        EXPECT_GT(run.held[place], 0) << place;
    }
}

} // namespace
