// The 3-D notes board's chart read: the first 84 bytes are the chart header as the server
// sends it, the rest the chart file. The header is descrambled first, as the note engine's
// load leaves it; a load gives notes or a clean failure: false, or the corrupt chart's
// error.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "note/BoardChart.h"
#include "system/Checksum.h"
#include "system/ZorException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < NoteHeader::kSize) {
        return 0;
    }
    NoteHeader header;
    std::memcpy(header.bytes, data, NoteHeader::kSize);
    UnscrambleBytes(header.GetHeaderSeed(), header.bytes + NoteHeader::kBlockOffset,
                    header.bytes + NoteHeader::kSize);
    const uint8_t* file = data + NoteHeader::kSize;
    const std::size_t length = size - NoteHeader::kSize;
    for (uint32_t difficulty : {0u, 2u, 9u}) {
        BoardChart board;
        try {
            if (!boardchart::LoadFromMemory(file, length, header, difficulty, 1.5f, &board)) {
                continue;
            }
        } catch (const CZorException&) {
            return 0;
        }
        std::vector<HeldNote> held;
        boardchart::AppendHeldNotes(board, &held);
        float sum = 0.0f;
        for (const BoardNote& note : board.notes) {
            sum += boardchart::NoteHeight(note, 1.5f, 100.0f, 1);
        }
        volatile float sink = sum;
        (void)sink;
    }
    return 0;
}
