// The stage run's three server verdicts, read whole and checked before anything applies:
// 4060 (who passed the stage), 4057 (who goes on, who stops) and 4063 (the final ranking),
// and the rows of the final table that 4063 gives.
#pragma once

#include <cstdint>
#include <vector>

class CMsg;

namespace stage {

// 4060: the own place's verdict byte is 1 when passed; no entry for it: not passed.
struct StageVerdicts {
    int32_t count = 0;
    bool ownPassed = false;
};
bool ReadStageVerdicts(CMsg& msg, uint8_t ownPlace, StageVerdicts* out);

// 4057: one choice per place (1 go on, 0 stop).
struct StageChoice {
    uint8_t place = 255;
    uint8_t choice = 0;
};
bool ReadStageChoices(CMsg& msg, std::vector<StageChoice>* out);

// 4063.
struct StageRankEntry {
    uint8_t place = 255;
    uint8_t passed = 0;
    uint8_t rank = 255; // 1-based; 255 (and 0) unranked
    uint8_t extra = 0;
    uint8_t warning = 0;
    int32_t minutes = 0;
};
bool ReadStageRanking(CMsg& msg, std::vector<StageRankEntry>* out);

struct StageRow {
    uint8_t place = 255;
    uint8_t rank = 255; // 1-based as shown; 255 unranked
    int32_t row = 0;    // rows past 4 are counted, not shown
    uint8_t passed = 0;
    uint8_t extra = 0;
};
// Ranked entries first, each rank made unique against the places ranked before it in the
// message; then the unranked, each taking the next place from 1 to 5 that this message
// ranks not and that has a record. Entries naming a place above 5 or without a record
// are skipped.
std::vector<StageRow> RankStageRows(const std::vector<StageRankEntry>& entries,
                                    const bool hasRecord[6]);

} // namespace stage
