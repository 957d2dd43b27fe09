// Preparing a loaded chart for the room's play mode: drum values, MoveUp thinning, note
// serials, the random marks of the item-battle and pet rooms, and the mirror mode's picks.
#include <algorithm>

#include "note/NoteFile.h"
#include "system/Random.h"

namespace {

constexpr uint32_t kWindowSlots = 8 * chart::kTrackCount; // eight measures
// In a tick map's lane entries, 800 and up stand for long-note starts and ends; the candidate
// tests below take lower values for plain notes' serials.
constexpr int32_t kLongStartEntry = 800;
constexpr int32_t kLongEndEntry = 900;
constexpr int32_t kMirrorMark = 16;

bool IsLaneTrack(uint32_t track, uint8_t highestLaneTrack) {
    return track >= chart::kFirstLaneTrack && track <= highestLaneTrack;
}

// A word that may carry a mark: a note that is neither a long start nor a long end.
bool IsEligible(uint32_t word) {
    return word != 0 && (word & 0x03000000u) == 0;
}

// Both marking passes mark this earliest eligible step, so a record drawn again is marked on the
// same step; -1 means it has none.
int FirstEligibleStep(const NoteRecord& r) {
    for (std::size_t i = 0; i < r.words.size(); ++i) {
        if (IsEligible(r.words[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Drum words: the value that picks the drum and its long-note flag.
void SetDrumValue(NoteRecord& r, uint32_t step) {
    const uint32_t word = r.words[step];
    const int32_t v = static_cast<int32_t>(chart::WordValue(word));
    switch (chart::WordKind(word)) {
    case chart::kKindLongStart:
        // Value 510 gives 10 - 8 = 2 with the long flag; 506 gives 6 - 4 = 2 and leaves the flag
        // alone. In the second form 1 is folded into 0, so 504 and 505 both give 0.
        if (v >= 507) {
            r.values[step] = v % 500 - 8;
            r.longFlags[step] = 1;
        } else {
            const int32_t d = v % 500 - 4;
            r.values[step] = d == 1 ? 0 : d;
        }
        break;
    case chart::kKindLongEnd:
        r.values[step] = 0;
        r.longFlags[step] = 0;
        break;
    default:
        r.values[step] = static_cast<int32_t>(word % 500) - 1;
        break;
    }
}

} // namespace

// Serials follow the order in which the steps are passed in. A subMode 4 chart that is not being
// played falls through to the ordinary lane numbering.
void CNoteChart::PrepareWord(NoteRecord& r, uint32_t step, const ChartLoadParams& params,
                             bool playing) {
    uint32_t& word = r.words[step];
    const uint32_t track = r.track;
    if (params.subMode == 4 && playing) {
        if (track == chart::kFirstLaneTrack) {
            if (word != 0) {
                SetDrumValue(r, step);
                r.serials[step] = NextSerial();
            }
        } else if (track >= 3 && track <= 5) {
            word = 0; // the drum plays on one track only
        }
        return;
    }
    if (word == 0 || !IsLaneTrack(track, m_highestLaneTrack)) {
        return;
    }
    if (params.subMode == 3) {
        // Only the first three quarters of a lane measure, and the whole of the last lane,
        // stay; as plain taps. Serials come with the MoveUp pass.
        if (r.TickOfStep(step) < 144 || track == 8) {
            // Dropping the top byte clears the bits IsEligible tests, so a long start or end can
            // carry a mark afterwards. Track 8 stays whole because MoveUpPass reads its step three
            // quarters in.
            word &= 0x00FFFFFFu;
        } else {
            word = 0;
        }
        return;
    }
    r.serials[step] = NextSerial();
}

// Runs after PrepareWord has thinned the words, so that no serial goes to a dropped note, and
// before the marking passes, which find a note's flags by its serial.
void CNoteChart::MoveUpPass() {
    for (std::size_t slot = 0; slot < m_table.size(); ++slot) {
        NoteRecord* r = m_table[slot].get();
        if (!r || !IsLaneTrack(r->track, m_highestLaneTrack)) {
            continue;
        }
        // A MoveUp measure is played only when its last lane has a note three quarters in.
        const NoteRecord* last = Record(r->measure, 8);
        // With 16 steps this reads step 12, with 4 steps step 3.
        const bool played = last && last->words[(3u * last->stepCount) / 4] != 0;
        if (!played) {
            // Removing records during the walk does not change the verdict on the rest of the
            // measure: a missing track 8 also means not played.
            m_table[slot].reset();
            continue;
        }
        for (std::size_t i = 0; i < r->words.size(); ++i) {
            if (r->words[i] != 0) {
                r->serials[i] = NextSerial();
            }
        }
    }
}

// Marks one note in each window that has an eligible one. Rejected draws use up random numbers
// too, so changing the tests shifts the later draws.
void CNoteChart::MarkWindows(uint32_t windowCount) {
    auto& random = GameRandom();
    for (uint32_t w = 0; w < windowCount; ++w) {
        const std::size_t begin = std::size_t{w} * kWindowSlots;
        if (begin >= m_table.size()) {
            break; // windows past the chart hold nothing
        }
        const std::size_t end = std::min(begin + kWindowSlots, m_table.size());
        bool any = false;
        for (std::size_t slot = begin; slot < end && !any; ++slot) {
            const NoteRecord* r = m_table[slot].get();
            any = r && IsLaneTrack(r->track, m_highestLaneTrack) && FirstEligibleStep(*r) >= 0;
        }
        // Without an eligible note the drawing loop below would never end.
        if (!any) {
            continue;
        }
        for (;;) {
            // Draws over a full window even when the table ends sooner; the next line refuses the
            // slots past the end.
            const std::size_t slot = begin + (random() >> 17) % kWindowSlots;
            NoteRecord* r = slot < end ? m_table[slot].get() : nullptr;
            if (!r || !IsLaneTrack(r->track, m_highestLaneTrack)) {
                continue;
            }
            const int step = FirstEligibleStep(*r);
            if (step < 0) {
                continue;
            }
            // Skipped windows keep their number: if the first is empty, the second still writes 2.
            r->marks[step] = static_cast<int32_t>(w + 1);
            if (uint8_t* flags = NoteFlags(r->serials[step])) {
                flags[chart::kFlagMarked] = 1;
            }
            break;
        }
    }
}

// Draws over the whole table. A record drawn twice has its mark overwritten by the later number,
// so fewer than markCount notes may end up marked.
void CNoteChart::MarkRandom(int32_t markCount) {
    if (markCount <= 0 || m_table.empty()) {
        return;
    }
    bool any = false;
    for (const auto& r : m_table) {
        if (r && IsLaneTrack(r->track, m_highestLaneTrack) && FirstEligibleStep(*r) >= 0) {
            any = true;
            break;
        }
    }
    if (!any) {
        return;
    }
    auto& random = GameRandom();
    for (int32_t k = 0; k < markCount; ++k) {
        for (;;) {
            NoteRecord* r = m_table[(random() >> 17) % m_table.size()].get();
            if (!r || !IsLaneTrack(r->track, m_highestLaneTrack)) {
                continue;
            }
            const int step = FirstEligibleStep(*r);
            if (step < 0) {
                continue;
            }
            r->marks[step] = k + 1;
            if (uint8_t* flags = NoteFlags(r->serials[step])) {
                flags[chart::kFlagMarked] = 1;
            }
            break;
        }
    }
}

// Maps each tick with a lane note to its measure, its tick in the measure, the product of the
// tracks in use and one entry per track, then draws the mirror picks. Serials must be assigned
// first, as they are copied here, and difficulty must be below kDifficultyCount because it is used
// as an index.
void CNoteChart::BuildTickMap(uint32_t difficulty) {
    static constexpr uint32_t kPicksByDifficulty[chart::kDifficultyCount] = {20, 40, 60};
    m_pickCount = kPicksByDifficulty[difficulty];
    m_tickMap.clear();
    m_tickMap.reserve(100);

    // The running product of the lanes whose long notes are held: wraps rather than
    // overflows on charts that never end their long notes.
    int32_t held = 1;
    const auto times = [](int32_t a, uint32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * b);
    };
    const uint32_t ticks = MeasureCount() * chart::kTicksPerMeasure;
    for (uint32_t tick = 0; tick < ticks; ++tick) {
        const uint32_t m = tick / chart::kTicksPerMeasure;
        const uint32_t s = tick % chart::kTicksPerMeasure;
        TickMapEntry e;
        e.v[2] = held;
        for (uint32_t t = chart::kFirstLaneTrack; t <= m_highestLaneTrack; ++t) {
            const NoteRecord* r = Record(m, t);
            const int step = r ? r->StepAt(s) : -1;
            if (step < 0 || r->words[step] == 0) {
                continue;
            }
            const uint32_t word = r->words[step];
            e.v[0] = static_cast<int32_t>(m);
            e.v[1] = static_cast<int32_t>(s);
            // With a long note held on track 3 the product starts at 3, and a tap on track 4 makes
            // it 12.
            e.v[2] = times(e.v[2], t);
            const auto ti = static_cast<int32_t>(t);
            if (chart::WordKind(word) == chart::kKindLongStart) {
                held = times(held, t);
                e.v[1 + t] = kLongStartEntry;
            } else if (chart::WordKind(word) == chart::kKindLongEnd) {
                // The held product already contained this track, so it was counted twice; dividing
                // leaves it once. Ending track 3 alone gives 3 * 3 / 3 = 3 here, and held returns
                // to 1 for later ticks.
                e.v[2] /= ti;
                held /= ti;
                e.v[1 + t] = kLongEndEntry;
            }
            if (e.v[1 + t] < kLongStartEntry) {
                e.v[1 + t] = r->serials[step];
            }
            // Stored again after each note of the tick, so the last write has the full product. A
            // tick where long notes are merely held gets no entry.
            m_tickMap[tick] = e;
        }
    }

    // Candidates, in tick order so that every client draws from the same list.
    std::vector<uint32_t> keys;
    keys.reserve(m_tickMap.size());
    for (const auto& [tick, entry] : m_tickMap) {
        keys.push_back(tick);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<MirrorCandidate> candidates;
    const auto add = [&](const TickMapEntry& e, uint32_t track) {
        if (candidates.size() < chart::kMaxSerials) {
            candidates.push_back({e.v[1 + track], static_cast<uint32_t>(e.v[0]),
                                  static_cast<uint32_t>(e.v[1]), track});
        }
    };
    for (uint32_t tick : keys) {
        const TickMapEntry& e = m_tickMap[tick];
        const int32_t c = e.v[2];
        // The product tells which of tracks 2 to 5 are taken; 2 and 5 mirror each other, as do 3
        // and 4. Products above 20 mean three lanes or, at 120, all four, which leaves no free
        // partner.
        if (c > 20) {
            if (c == 120) {
                continue;
            }
            // Finds the lane whose partner is free: 24 (2, 3, 4) gives 2, 60 (3, 4, 5) gives 5, 30
            // (2, 3, 5) gives 3 and 40 (2, 4, 5) gives 4.
            const int32_t q = c % 12 == 0 ? c / 12 : c / 10;
            if (IsLaneTrack(static_cast<uint32_t>(q), m_highestLaneTrack) &&
                e.v[1 + q] < kLongStartEntry) {
                add(e, static_cast<uint32_t>(q));
            }
        } else if (c != 10 && c != 12) {
            // The partner pairs 10 (2, 5) and 12 (3, 4) are already excluded, so with 6 (2, 3),
            // for example, both plain notes qualify.
            for (uint32_t t = chart::kFirstLaneTrack; t <= m_highestLaneTrack; ++t) {
                if (e.v[1 + t] != 0 && e.v[1 + t] < kLongStartEntry) {
                    add(e, t);
                }
            }
        }
    }

    // Keeps the full list, since the draw below overwrites entries of the local one;
    // SetMirrorPickWords looks serials up here.
    m_candidates = candidates;
    // Drawing without replacement; stops early when the chart offers too few notes.
    auto& random = GameRandom();
    m_picks.clear();
    std::size_t left = candidates.size();
    for (uint32_t i = 0; i < m_pickCount && left > 0; ++i) {
        const std::size_t j = static_cast<uint32_t>(random()) % left;
        m_picks.push_back(candidates[j]);
        // The last remaining candidate fills the gap: with left 5 and j 1, candidate 4 moves to
        // place 1 and four remain.
        candidates[j] = candidates[left - 1];
        --left;
    }
}

std::array<uint16_t, chart::kMaxMirrorPicks> CNoteChart::MirrorPickWords() const {
    std::array<uint16_t, chart::kMaxMirrorPicks> words;
    // Marks unused places; no candidate has this serial, as theirs are below 800.
    words.fill(0xFFFF);
    for (std::size_t i = 0; i < m_picks.size() && i < words.size(); ++i) {
        words[i] = static_cast<uint16_t>(m_picks[i].serial);
    }
    return words;
}

// Needs the candidates from BuildTickMap. Words matching none of them, the 0xFFFF filler included,
// are skipped. Once the picks are applied the call does nothing, as their marks are already in the
// tick map.
void CNoteChart::SetMirrorPickWords(const std::array<uint16_t, chart::kMaxMirrorPicks>& words) {
    if (m_picksApplied) {
        return;
    }
    m_picks.clear();
    for (uint16_t word : words) {
        for (const MirrorCandidate& c : m_candidates) {
            if (c.serial == static_cast<int32_t>(word)) {
                m_picks.push_back(c);
                break;
            }
        }
    }
}

void CNoteChart::ApplyMirrorPicks() {
    if (m_picksApplied) {
        return;
    }
    m_picksApplied = true;
    for (const MirrorCandidate& pick : m_picks) {
        // Uses the key BuildTickMap stored the tick under. Marks lie beyond the lane entries:
        // track 2 has its entry in v[3] and its mark in v[10].
        m_tickMap[pick.measure * chart::kTicksPerMeasure + pick.tick].v[8 + pick.track] =
            kMirrorMark;
    }
}
