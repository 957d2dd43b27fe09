// The scripted players' dance (WorldDance.h).
#include "tools/loopback/WorldDance.h"

#include <algorithm>

#include "tools/loopback/WorldPlay.h"

namespace world {

namespace {

// A perfect, cool, bad and miss by room level.
constexpr int32_t kLifeTable[3][4] = {{6, 4, -10, -50}, {4, 2, -7, -40}, {2, 1, -5, -30}};
// Coprime with 100: a hundred notes in a row take every value once.
constexpr uint32_t kNoteStride = 37;

// With shares 80, 10 and 0, note 5 takes 85 and is a cool, note 8 takes 96 and is a miss.
int GradeOf(const Skill& skill, uint32_t note) {
    const uint32_t v = note * kNoteStride % 100;
    const uint32_t cool = uint32_t{skill.perfect} + skill.cool;
    const uint32_t bad = cool + skill.bad;
    return v < uint32_t{skill.perfect} ? 0 : v < cool ? 1 : v < bad ? 2 : 3;
}

uint8_t MeasureGrade(const uint32_t (&c)[4]) {
    const uint32_t all = c[0] + c[1] + c[2] + c[3];
    const uint32_t hits = c[0] + c[1];
    if (all == 0 || hits == 0) {
        return 0;
    }
    if (c[0] == all) {
        return 5;
    }
    // Multiplied out to stay in whole numbers: 7 hits of 8 give 35 against 32, grade 3; 6 of 8
    // give 30, grade 2.
    return hits == all ? 4 : hits * 5 >= all * 4 ? 3 : hits * 2 >= all ? 2 : 1;
}

} // namespace

float StepLength(const uint32_t (&counts)[4], float full) {
    const uint32_t all = counts[0] + counts[1] + counts[2] + counts[3];
    const uint32_t hits = counts[0] + counts[1];
    if (hits == all) {
        return full;
    }
    // 9 hits of 10 just reach the 0.9 motion; 7 of 8 compare 70 with 72 and give none.
    return hits * 10 >= all * 9 ? full * 0.9f : 0.0f;
}

DanceStep Dance(const Skill& skill, DanceState& state, uint32_t notes, int lifeLevel) {
    DanceStep step;
    // state.notes runs on from step to step, so the shares hold over the song. Notes left when the
    // player goes out are not counted.
    for (uint32_t i = 0; i < notes && !state.Out(); ++i) {
        const int grade = GradeOf(skill, state.notes++);
        ++step.counts[grade];
        ++state.counts[grade];
        state.combo = grade <= 1 ? state.combo + 1 : 0;
        state.maxCombo = std::max(state.maxCombo, state.combo);
        if (lifeLevel >= 0) {
            const int32_t change = kLifeTable[std::min(lifeLevel, 2)][grade];
            // The lower bound is the out mark itself: -140 with a miss stops at -150.
            state.life = std::clamp(state.life + change, kOutLife, kFullLife);
        }
    }
    // Takes the step's counts, since state.counts would add earlier steps again.
    state.score += ScoreOf(step.counts[0], step.counts[1], step.counts[2]);
    step.length = StepLength(step.counts, kGroupSeconds);
    step.grade = MeasureGrade(step.counts);
    return step;
}

} // namespace world
