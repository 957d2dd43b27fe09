/*
 * Reads three server messages into plain structures and turns the final ranking into table rows.
 * Each reader checks the announced count against the size of one entry, fills a local copy and
 * hands it over only if the whole message was read, so a bad message leaves the caller's data
 * untouched. RankStageRows then works on the entries alone, without the message.
 */
#include "state/match/StageResults.h"

#include "data/MsgReader.h"

namespace stage {
namespace {

// Bytes of one entry on the wire, 32 here and 9 for a ranking entry. Each sum must match the reads
// in its loop; if a field changes, change both.
constexpr std::size_t kStageVerdictBytes = 1 + 4 * 4 + 4 + 4 + 1 + 4 + 1 + 1;
constexpr std::size_t kStageRankBytes = 1 + 1 + 1 + 1 + 1 + 4;
constexpr uint8_t kStageRankPlaces = 6;

} // namespace

bool ReadStageVerdicts(CMsg& msg, uint8_t ownPlace, StageVerdicts* out) {
    CMsgReader in(msg);
    const auto count = in.Get<int32_t>();
    if (count < 0) {
        // Failing the reader keeps a negative count from being cast to a huge unsigned one, and
        // also stops the loop below from starting.
        in.Fail("negative count");
    } else {
        in.Count(static_cast<uint64_t>(count), kStageVerdictBytes);
    }
    StageVerdicts read;
    read.count = count;
    for (int32_t i = 0; in.Ok() && i < count; ++i) {
        const auto place = in.Get<uint8_t>();
        // The unused fields must still be read, or the verdict byte and all later entries would be
        // taken from the wrong offset.
        for (int k = 0; k < 6; ++k) {
            in.Get<uint32_t>(); // four counters and two values the state does not use
        }
        in.Get<uint8_t>();
        in.Get<uint32_t>();
        in.Get<uint8_t>();
        const auto verdict = in.Get<uint8_t>();
        // If the own place appears twice, the later entry decides.
        if (place == ownPlace) {
            read.ownPassed = verdict == 1;
        }
    }
    if (!in.Ok()) {
        return in.Drop("stage verdicts");
    }
    *out = read;
    return true;
}

bool ReadStageChoices(CMsg& msg, std::vector<StageChoice>* out) {
    CMsgReader in(msg);
    const auto count = in.Get<uint8_t>();
    // Two bytes per entry: place and choice.
    in.Count(count, 2);
    std::vector<StageChoice> read;
    for (uint8_t i = 0; in.Ok() && i < count; ++i) {
        StageChoice c;
        in >> c.place >> c.choice;
        read.push_back(c);
    }
    if (!in.Ok()) {
        return in.Drop("stage choices");
    }
    *out = std::move(read);
    return true;
}

bool ReadStageRanking(CMsg& msg, std::vector<StageRankEntry>* out) {
    CMsgReader in(msg);
    const auto count = in.Get<uint8_t>();
    in.Count(count, kStageRankBytes);
    std::vector<StageRankEntry> read;
    for (uint8_t i = 0; in.Ok() && i < count; ++i) {
        StageRankEntry e;
        in >> e.place >> e.passed >> e.rank >> e.extra >> e.warning >> e.minutes;
        read.push_back(e);
    }
    if (!in.Ok()) {
        return in.Drop("stage ranking");
    }
    *out = std::move(read);
    return true;
}

std::vector<StageRow> RankStageRows(const std::vector<StageRankEntry>& entries,
                                    const bool hasRecord[6]) {
    std::vector<StageRow> rows;
    // The 0-based rank given to each place by this message; 255 none.
    uint8_t given[kStageRankPlaces];
    for (uint8_t& g : given) {
        g = 255;
    }
    int32_t unranked = 0;
    for (const StageRankEntry& e : entries) {
        if (e.place >= kStageRankPlaces || !hasRecord[e.place]) {
            continue;
        }
        // Rank 0 reads as unranked too (0 - 1 is 255).
        uint8_t rank = static_cast<uint8_t>(e.rank - 1);
        if (e.rank == 255 || rank == 255) {
            ++unranked;
            continue;
        }
        // Raises the rank until no other place holds it, scanning again after each step because
        // the next rank may be taken too. Ranks 1, 1, 2 for places 0, 1, 2 become 1, 2, 3: the
        // second moves up to 2, which then pushes the third to 3.
        for (bool taken = true; taken;) {
            taken = false;
            for (uint8_t p = 0; p < kStageRankPlaces; ++p) {
                if (p != e.place && given[p] == rank) {
                    taken = true;
                }
            }
            if (taken) {
                if (rank == 254) {
                    break; // nothing above to raise to
                }
                ++rank;
            }
        }
        given[e.place] = rank;
        rows.push_back({e.place, static_cast<uint8_t>(rank + 1), rank, e.passed, e.extra});
    }
    // The unranked after the ranked ones: places from 1 up that this message did not rank.
    int32_t next = static_cast<int32_t>(entries.size()) - unranked;
    uint8_t from = 1;
    for (int32_t u = 0; u < unranked; ++u) {
        // The search only moves forward, so no place gets two unranked rows. When places run out,
        // the remaining unranked entries get no row.
        while (from < kStageRankPlaces && (given[from] != 255 || !hasRecord[from])) {
            ++from;
        }
        if (from >= kStageRankPlaces) {
            break;
        }
        StageRow row{from, 255, next++, 0, 0};
        // The place came from the search, not from an entry, so its passed and extra values are
        // looked up here and stay 0 if the message does not name it.
        for (const StageRankEntry& e : entries) {
            if (e.place == from) {
                row.passed = e.passed;
                row.extra = e.extra;
            }
        }
        rows.push_back(row);
        ++from;
    }
    return rows;
}

} // namespace stage
