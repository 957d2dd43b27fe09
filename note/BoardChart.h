// The chart as the 3-D notes board reads it: its own copy of the notes of one difficulty,
// read from the chart file with the header the note engine has already descrambled, each
// note with its lane, place in the measure, beat and distance along the board; and the
// long notes it hands to the engine's held list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "note/NewNote.h"
#include "note/NoteFile.h"

struct BoardNote {
    int32_t serial = 0;
    uint32_t word = 0;
    uint8_t lane = 0;      // 0-3
    uint32_t measure = 0;
    uint32_t tick = 0;     // in the measure
    uint32_t step = 0;     // index in its record
    uint8_t beat = 0;      // 0 quarter, 1 eighth, 2 sixteenth
    float distance = 0.0f; // speed x 0.8 x absolute tick, along the board
    int32_t startSerial = -1; // a long-note end: its start's serial
    float length = 0.0f;      // a long-note end: the body length (start to end distance)

    uint32_t Kind() const { return chart::WordKind(word); }
    uint32_t AbsoluteTick() const { return measure * chart::kTicksPerMeasure + tick; }
};

struct BoardChart {
    ChartInfo info{};
    std::vector<BoardNote> notes;
};

namespace boardchart {

// Board units per tick at speed 1, and the judge line's height above the board root.
constexpr float kUnitsPerTick = 0.8f;
constexpr float kJudgeHeight = 92.0f;
constexpr uint32_t kMaxLastMeasure = 500;

// Reads "<song path less two characters>gn". False (nothing raised) for a missing file, a
// name under 2 or of 256 characters or more, a last measure above 500 or records outside
// the chart's bounds; a corrupt chart raises "Note文件破损[0]!" (size, magic, version),
// "Note文件破损[2]!" (payload checksum) or "音乐文件读取错误!" (tag). A difficulty
// outside 0-2 reads as 0.
bool Load(const char* songPath, const NoteHeader& header, uint32_t difficulty, float speed,
          BoardChart* out);
bool LoadFromMemory(const uint8_t* file, std::size_t size, const NoteHeader& header,
                    uint32_t difficulty, float speed, BoardChart* out);

// The long notes as held-list entries: lane, start word, measure, absolute start and end
// tick, state 0; the rest zero.
void AppendHeldNotes(const BoardChart& chart, std::vector<HeldNote>* held);

// Height of a note above the board root at an engine position (ticks): the judge-line
// height when the position equals its tick. side 1 upright, -1 slanted.
inline float NoteHeight(const BoardNote& note, float speed, float position, int side) {
    return static_cast<float>(side) *
           (speed * kUnitsPerTick * (position - static_cast<float>(note.AbsoluteTick())) +
            kJudgeHeight);
}

} // namespace boardchart
