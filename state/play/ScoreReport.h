// The score report 4014 in its four forms, built byte for byte (little-endian):
//   step          u32 step, f32 value, u32 perfect, cool, bad, miss, u32 maxCombo, i32 hp
//   ShowTime step u32 step, f32 value, u32 x4 counts, u32 maxCombo, u32 gauge, u32 n,
//                 ceil(n / 4) bytes of grade - 1, two bits each, the first in the low bits
//   MoveUp        u32 measure, u32 hit (0/1), u32 x4 counts, u32 combo, u32 gauge, u8 grade
//   death         u32 group count, u32 0, u32 x4 counts, u32 maxCombo, i32 -150,
//                 and u32 0 only in MoveUp (sub-mode 3)
#pragma once

#include <cstdint>
#include <vector>

#include "platform/net/Netvio.h"

namespace play {

constexpr uint16_t kMsgScoreReport = 4014;

struct StepCounts {
    uint32_t perfect = 0, cool = 0, bad = 0, miss = 0;
    void Clear() { *this = StepCounts{}; }
};

// A float field as its four bytes.
void WriteF32(CMsg& msg, float v);
bool ReadF32(CMsg& msg, float* v);

CMsg StepReport(uint32_t step, float value, const StepCounts& c, uint32_t maxCombo, int32_t hp);
CMsg ShowTimeStepReport(uint32_t step, float value, const StepCounts& c, uint32_t maxCombo,
                        uint32_t gauge, const std::vector<uint8_t>& gradeLog);
CMsg MeasureReport(uint32_t measure, bool hit, const StepCounts& c, uint32_t combo, uint32_t gauge,
                   uint8_t grade);
// 4046, the local ShowTime's start: u8 first step, u8 steps, u8 level, u32 n, the grades
// packed as in the ShowTime step report.
CMsg ShowTimeStart(uint8_t first, uint8_t steps, uint8_t level,
                   const std::vector<uint8_t>& gradeLog);
CMsg DeathReport(uint32_t groupCount, const StepCounts& c, uint32_t maxCombo, bool moveUp);

} // namespace play
