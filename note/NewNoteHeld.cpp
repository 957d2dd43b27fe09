// The long notes the board follows: each long note that scrolls into view joins the held
// list, where the judge finds it; finished ones leave once off the screen. The pictures
// themselves are drawn by the board.
#include <algorithm>
#include <cmath>

#include "note/NewNote.h"

namespace {

constexpr int32_t kTicks = static_cast<int32_t>(chart::kTicksPerMeasure);
constexpr int32_t kScreenBottom = 600;
constexpr int32_t kRollHits = 50;

} // namespace

uint32_t CNewNote::GetLongExtent(uint32_t measure, uint32_t track, uint32_t tick) const {
    const uint32_t start = measure * chart::kTicksPerMeasure + tick;
    const uint32_t measures = m_chart.MeasureCount();
    for (uint32_t m = measure; m < measures; ++m) {
        const NoteRecord* record = m_chart.Record(m, track);
        if (!record) {
            continue;
        }
        const uint32_t per = record->TicksPerStep();
        for (std::size_t step = 0; step < record->words.size(); ++step) {
            const uint32_t at = m * chart::kTicksPerMeasure + static_cast<uint32_t>(step) * per;
            if (at <= start || record->words[step] == 0) {
                continue;
            }
            return chart::WordKind(record->words[step]) == chart::kKindLongEnd ? at - start : 0;
        }
    }
    return 0;
}

void CNewNote::Render(bool drawEffects) {
    (void)drawEffects;
    // MoveUp pages have no long notes to follow.
    if (m_state != STATE_PLAYING || m_notesHidden || m_stopped || m_speed2 <= 0 ||
        !m_chart.IsLoaded() || m_subMode == kSubModeMoveUp) {
        return;
    }
    const float s2 = static_cast<float>(m_speed2);
    const int32_t first = static_cast<int32_t>(std::ceil(m_position - 48.0f / s2 - 0.5f));
    int32_t end = first + static_cast<int32_t>(484.0f * 192.0f / (m_speed * 384.0f) + 48.0f / s2);
    if (m_subMode == kSubModeDrum) {
        end += 40;
    }
    const int32_t j =
        static_cast<int32_t>(std::ceil(s2 * static_cast<float>(first) - s2 * m_position - 0.5f)) +
        6;
    if (end < 0 || first >= static_cast<int32_t>(m_endTick)) {
        return;
    }
    end = std::min(end, static_cast<int32_t>(m_endTick));

    for (int32_t q = end - 1; q >= first && q >= 0; --q) {
        const uint32_t measure = static_cast<uint32_t>(q / kTicks);
        const uint32_t s = static_cast<uint32_t>(q % kTicks);
        for (uint32_t track = chart::kFirstLaneTrack; track <= m_highestLaneTrack; ++track) {
            const NoteRecord* record = m_chart.Record(measure, track);
            const int step = record ? record->StepAt(s) : -1;
            if (step < 0 || record->words[step] == 0) {
                continue;
            }
            const uint32_t word = record->words[step];
            const uint32_t kind = chart::WordKind(word);
            const uint32_t length =
                kind == chart::kKindLongStart ? GetLongExtent(measure, track, s) : 0;
            if (kind == chart::kKindLongEnd || (kind == chart::kKindLongStart && length == 0)) {
                if (uint8_t* flags = m_chart.NoteFlags(record->serials[step])) {
                    flags[chart::kFlagMasked] = 0;
                }
                continue;
            }
            if (kind != chart::kKindLongStart) {
                continue;
            }
            const int lane = static_cast<int>(track - chart::kFirstLaneTrack);
            const bool roll = m_subMode == kSubModeDrum && record->longFlags[step] != 0;
            bool known = false;
            for (const HeldNote& held : m_held) {
                if (held.lane == lane && held.measure == measure &&
                    held.startTick == static_cast<uint32_t>(q)) {
                    known = true;
                    break;
                }
            }
            if (known) {
                continue;
            }
            HeldNote held;
            held.lane = static_cast<int8_t>(lane);
            held.startWord = word;
            held.measure = measure;
            held.track = track;
            held.startTick = static_cast<uint32_t>(q);
            held.endTick = static_cast<uint32_t>(q) + length;
            held.length = m_speed2 * static_cast<int32_t>(length);
            held.state = HeldNote::WAITING;
            if (m_subMode == kSubModeDrum) {
                held.rollKind = record->values[step];
                if (roll) {
                    held.hitsWanted = kRollHits;
                    held.hitsMade = 0;
                    held.rollFlag = 1;
                }
            }
            m_held.push_back(held);
        }
    }

    // Finished notes leave; the others stay until their end cap has left the screen.
    std::erase_if(m_held, [&](const HeldNote& held) {
        const int32_t n = m_speed2 * static_cast<int32_t>(held.endTick - held.startTick);
        const int32_t o = m_speed2 * (static_cast<int32_t>(held.startTick) - first) + j;
        switch (held.state) {
        case HeldNote::RELEASED:
        case HeldNote::MISSED_END:
            return true;
        case HeldNote::HOLDING: {
            const int32_t left = n + 600 + o - 594;
            return m_subMode == kSubModeDrum && held.rollFlag && 490 - left > kScreenBottom;
        }
        default:
            return 524 - n - o - 40 > kScreenBottom;
        }
    });
}

void CNewNote::StartPassedDrumRoll(int32_t tick, uint32_t track) {
    int32_t before = tick - 1;
    if (m_skippedMeasure >= 0 && before >= 0 && before / kTicks == m_skippedMeasure &&
        before % kTicks >= m_skippedFrom) {
        before -= m_skippedTicks;
    }
    if (before < 0 || track < chart::kFirstLaneTrack) {
        return;
    }
    const uint32_t measure = static_cast<uint32_t>(before / kTicks);
    const uint32_t s = static_cast<uint32_t>(before % kTicks);
    const NoteRecord* record = m_chart.Record(measure, track);
    const int step = record ? record->StepAt(s) : -1;
    if (step < 0 || record->words[step] == 0) {
        return;
    }
    const int lane = record->values[step];
    if (lane < 0 || lane >= kLaneCount || m_pending[lane].empty()) {
        return;
    }
    const std::vector<PendingNote>& pending = m_pending[lane];
    std::size_t best = 0;
    for (std::size_t i = 1; i < pending.size(); ++i) {
        if (std::abs(Distance(pending[i].AbsoluteTick())) <
            std::abs(Distance(pending[best].AbsoluteTick()))) {
            best = i;
        }
    }
    const PendingNote& nearest = pending[best];
    if (nearest.measure != measure || nearest.tick != s || nearest.track != track) {
        return;
    }
    if (chart::WordKind(nearest.word) == chart::kKindLongStart) {
        const int heldLane = static_cast<int>(track - chart::kFirstLaneTrack);
        if (HeldNote* held = FindHeld(heldLane, measure, nearest.AbsoluteTick(), true)) {
            held->state = HeldNote::HOLDING;
        }
    }
}
