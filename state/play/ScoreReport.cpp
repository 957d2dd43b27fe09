/*
 * Builds the score messages about the local dance, field by field in the order they are sent. A
 * float travels as its raw 32 bits and the grade log is packed four to a byte. The builders only
 * fill a CMsg; sending it is left to the caller.
 */
#include "state/play/ScoreReport.h"

#include <cstring>

namespace play {

void WriteF32(CMsg& msg, float v) {
    uint32_t bits = 0;
    // Copies the bits: 1.5 goes out as 0x3FC00000, where a cast would send 1.
    std::memcpy(&bits, &v, 4);
    msg << bits;
}

// The value is written even when the message ran short, so check the result before using it.
bool ReadF32(CMsg& msg, float* v) {
    uint32_t bits = 0;
    msg >> bits;
    std::memcpy(v, &bits, 4);
    return !msg.IsShort();
}

namespace {

void WriteCounts(CMsg& msg, const StepCounts& c) {
    msg << c.perfect << c.cool << c.bad << c.miss;
}

} // namespace

CMsg StepReport(uint32_t step, float value, const StepCounts& c, uint32_t maxCombo, int32_t hp) {
    CMsg msg;
    msg.ID(kMsgScoreReport) << step;
    WriteF32(msg, value);
    WriteCounts(msg, c);
    msg << maxCombo << hp;
    return msg;
}

CMsg ShowTimeStepReport(uint32_t step, float value, const StepCounts& c, uint32_t maxCombo,
                        uint32_t gauge, const std::vector<uint8_t>& gradeLog) {
    CMsg msg;
    msg.ID(kMsgScoreReport) << step;
    WriteF32(msg, value);
    WriteCounts(msg, c);
    msg << maxCombo << gauge << static_cast<uint32_t>(gradeLog.size());
    // Rounds up: 5 grades need 2 bytes. Log values 1, 2, 3, 0 pack as 1 + 8 + 48 = 0x39.
    std::vector<uint8_t> packed((gradeLog.size() + 3) / 4, 0);
    for (size_t i = 0; i < gradeLog.size(); ++i) {
        packed[i / 4] = static_cast<uint8_t>(packed[i / 4] | ((gradeLog[i] & 3) << (2 * (i % 4))));
    }
    if (!packed.empty()) {
        msg.WriteData(packed.data(), packed.size());
    }
    return msg;
}

CMsg MeasureReport(uint32_t measure, bool hit, const StepCounts& c, uint32_t combo, uint32_t gauge,
                   uint8_t grade) {
    CMsg msg;
    // The cast fixes the flag at four bytes, as the type sets the width.
    msg.ID(kMsgScoreReport) << measure << static_cast<uint32_t>(hit ? 1 : 0);
    WriteCounts(msg, c);
    msg << combo << gauge << grade;
    return msg;
}

CMsg DeathReport(uint32_t groupCount, const StepCounts& c, uint32_t maxCombo, bool moveUp) {
    CMsg msg;
    msg.ID(kMsgScoreReport) << groupCount << uint32_t{0};
    WriteCounts(msg, c);
    msg << maxCombo << int32_t{-150};
    if (moveUp) {
        msg << uint32_t{0};
    }
    return msg;
}

CMsg ShowTimeStart(uint8_t first, uint8_t steps, uint8_t level,
                   const std::vector<uint8_t>& gradeLog) {
    CMsg msg;
    msg.ID(4046) << first << steps << level << static_cast<uint32_t>(gradeLog.size());
    // Four grades a byte, the first in the low bits; a byte after every fourth and the last.
    uint8_t packed = 0;
    for (std::size_t i = 0; i < gradeLog.size(); ++i) {
        packed = static_cast<uint8_t>(packed | ((gradeLog[i] & 3) << (2 * (i % 4))));
        // Writes out a full byte or the last, partly filled one: 6 grades give bytes at i = 3 and
        // i = 5.
        if (i % 4 == 3 || i + 1 == gradeLog.size()) {
            msg << packed;
            packed = 0;
        }
    }
    return msg;
}

} // namespace play
