// How the world's scripted players dance. Each has a skill (a "dancer" line of the world:
// of every hundred notes, so many perfect, cool and bad, the rest missed) and judges the
// notes of a step by it, deterministically: note n of a player's song takes the value
// (37 n) mod 100, a perfect below the perfect share, a cool below perfect + cool, a bad
// below perfect + cool + bad, else a miss; so every hundred notes hold the shares exactly
// and the misses fall apart from each other. A perfect or cool carries the combo on, a bad
// or miss ends it. Life starts at 1000 and changes by the room level's table, as the
// client's own (a perfect, cool, bad, miss: +6 +4 -10 -50, +4 +2 -7 -40, +2 +1 -5 -30),
// no higher than 1000; a player whose life reaches -150 is out and judges no more notes.
#pragma once

#include <cstdint>

namespace world {

struct Skill {
    uint8_t perfect = 80, cool = 10, bad = 0; // of a hundred notes; the rest missed
};

constexpr int32_t kFullLife = 1000;
constexpr int32_t kOutLife = -150;
// A step on the world's clock (a match, a stage, a team round) judges the notes a measure
// of the sample song holds at the room's level (0-2; above 2 as 2).
constexpr uint32_t kClockStepNotes[3] = {4, 8, 8};
inline uint32_t ClockStepNotes(int level) {
    return kClockStepNotes[level < 0 ? 0 : level > 2 ? 2 : level];
}
// The motion a dance step of the sample's dance set takes (its four half-second moves):
// what a scripted report hands the dancer of a well-danced step.
constexpr float kGroupSeconds = 2.0f;

// One scripted player's song so far.
struct DanceState {
    uint32_t notes = 0;      // judged
    uint32_t counts[4] = {}; // perfect, cool, bad, miss
    uint32_t combo = 0, maxCombo = 0;
    int32_t life = kFullLife;
    uint32_t score = 0; // ScoreOf the counts (WorldPlay.h)

    bool Out() const { return life <= kOutLife; }
};

// What one step of notes came to.
struct DanceStep {
    uint32_t counts[4] = {}; // perfect, cool, bad, miss
    float length = 0;        // the dancer's motion for the step (StepLength)
    // A MoveUp measure's grade: 5 all perfect, 4 all perfect or cool, 3 from four of five,
    // 2 from half, 1 any, 0 none (3 and up make the dancer dance the measure).
    uint8_t grade = 0;
};

// Judges up to notes more notes by skill; lifeLevel 0-2 picks the life table (above 2 as
// 2), -1 leaves life alone (item battles, where life does not change).
DanceStep Dance(const Skill& skill, DanceState& state, uint32_t notes, int lifeLevel);

// The client's rule for the motion of a step danced with hit rate (perfect + cool) / notes:
// all of it at 1, 0.9 of it from 0.9 on, else none (no notes: all of it).
float StepLength(const uint32_t (&counts)[4], float full);

} // namespace world
