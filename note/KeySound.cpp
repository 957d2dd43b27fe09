// Chart words to key sounds, and the two reserved values that signal the playing state.
#include "note/NewNote.h"
#include "note/NewNoteSound.h"

namespace {

constexpr int kReadyId = 999;  // value 1000
constexpr int kMarkerId = 997; // value 998
// Event sounds are numbered apart from note sounds.
constexpr int kEventIdOffset = 1000;

} // namespace

int CNewNote::PlayNoteSound(uint32_t word, int lane) {
    const uint32_t value = chart::WordValue(word);
    const int id = static_cast<int>(value) - 1;
    // Either signal may start the song: it is cued to the moment the clock passed the
    // word, before anyone hears of it.
    if (!m_readyArmed && id == kReadyId) {
        m_readyArmed = 1;
        m_sounds->CueSong(WalkTime());
    }
    if (id == kMarkerId) {
        m_sounds->CueSong(WalkTime());
        m_onKeySoundMarker.Fire1(0);
    }
    const bool stop = chart::WordKind(word) == chart::kKindLongEnd;
    if (chart::WordIsEvent(word)) {
        if (stop) {
            m_sounds->StopKeySound(id + kEventIdOffset, lane);
        } else if (value != 0) {
            m_sounds->PlayKeySound(id + kEventIdOffset, 16, 8, lane);
        }
        return 1;
    }
    if (value == 0) {
        return 0;
    }
    if (stop) {
        m_sounds->StopKeySound(id, lane);
        return 1;
    }
    const uint32_t first = chart::WordParamB(word);  // bits 20-23
    const uint32_t second = chart::WordParamA(word); // bits 16-19
    m_sounds->PlayKeySound(id, first ? static_cast<int>(first) : 16,
                           second ? static_cast<int>(second) : 8, lane);
    return 1;
}

int CNewNote::PlayNoteSoundAt(int measure, int track, int tick) {
    if (tick < 0 || measure < 0 || track < 0) {
        return 0;
    }
    const NoteRecord* record =
        m_chart.Record(static_cast<uint32_t>(measure), static_cast<uint32_t>(track));
    if (!record) {
        return 0;
    }
    const uint32_t word = record->WordAt(static_cast<uint32_t>(tick) % chart::kTicksPerMeasure);
    if (word == 0) {
        return 0;
    }
    return PlayNoteSound(word, track);
}
