// The stage run's verdict, choice and ranking messages: read whole or dropped, and the
// final table's rows from the ranking.
#include <gtest/gtest.h>

#include "platform/net/Netvio.h"
#include "state/match/StageResults.h"
#include "system/LogMgr.h"

namespace {

// Builds a message of the given id whose body is exactly these bytes, so that a cut body can be
// fed to the readers.
CMsg StageMsg(uint16_t id, const std::vector<uint8_t>& body) {
    CMsg m;
    m.ID(id).SetBody(body);
    return m;
}

// 4060 entries: place, six u32, u8, u32, u8, verdict.
void AddVerdict(CMsg& m, uint8_t place, uint8_t verdict) {
    // The widths written add up to 32 bytes an entry: 1 + 24 + 1 + 4 + 1 + 1.
    m << place;
    for (int i = 0; i < 6; ++i) {
        m << uint32_t{7};
    }
    m << uint8_t{1} << uint32_t{2} << uint8_t{3} << verdict;
}

TEST(StageResults, EachReaderDropsACutMessageAndKeepsWhatItHad) {
    CMsg verdicts;
    verdicts.ID(4060) << int32_t{2};
    AddVerdict(verdicts, 3, 0);
    AddVerdict(verdicts, 1, 1);
    CMsg choices;
    choices.ID(4057) << uint8_t{2} << uint8_t{1} << uint8_t{0} << uint8_t{4} << uint8_t{1};
    CMsg ranking;
    ranking.ID(4063) << uint8_t{1} << uint8_t{2} << uint8_t{4} << uint8_t{1} << uint8_t{0}
                     << uint8_t{0} << int32_t{200};

    stage::StageVerdicts v;
    // Place 1 stands second in the message with verdict 1, so the reader has to search for the own
    // place and not take the first entry; place 3 has verdict 0.
    ASSERT_TRUE(stage::ReadStageVerdicts(verdicts, 1, &v));
    EXPECT_EQ(v.count, 2);
    EXPECT_TRUE(v.ownPassed);
    ASSERT_TRUE(stage::ReadStageVerdicts(verdicts, 3, &v));
    EXPECT_FALSE(v.ownPassed);
    ASSERT_TRUE(stage::ReadStageVerdicts(verdicts, 5, &v));
    EXPECT_FALSE(v.ownPassed); // no entry: not passed
    std::vector<stage::StageChoice> c;
    ASSERT_TRUE(stage::ReadStageChoices(choices, &c));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].place, 4);
    std::vector<stage::StageRankEntry> r;
    ASSERT_TRUE(stage::ReadStageRanking(ranking, &r));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].minutes, 200);

    for (CMsg* m : {&verdicts, &choices, &ranking}) {
        const std::vector<uint8_t> body = m->Body();
        // Each length from 0 to one byte short of the whole is tried; the whole body is left out
        // because it reads well.
        for (std::size_t cut = 0; cut < body.size(); ++cut) {
            CMsg shortMsg = StageMsg(m->GetID(), {body.begin(), body.begin() + cut});
            stage::StageVerdicts keptV;
            // 9 and 3 are counts the messages above do not give (2 verdicts, 2 choices, 1 ranking
            // entry), so a reader that writes before it has read everything shows up.
            keptV.count = 9;
            std::vector<stage::StageChoice> keptC(3);
            std::vector<stage::StageRankEntry> keptR(3);
            const bool read = m->GetID() == 4060   ? stage::ReadStageVerdicts(shortMsg, 1, &keptV)
                              : m->GetID() == 4057 ? stage::ReadStageChoices(shortMsg, &keptC)
                                                   : stage::ReadStageRanking(shortMsg, &keptR);
            EXPECT_FALSE(read) << m->GetID() << " cut at " << cut;
            EXPECT_EQ(keptV.count, 9);
            EXPECT_EQ(keptC.size(), 3u);
            EXPECT_EQ(keptR.size(), 3u);
        }
    }
    // Counts the body cannot hold are refused before any entry is read.
    CMsg negative;
    negative.ID(4060) << int32_t{-1};
    EXPECT_FALSE(stage::ReadStageVerdicts(negative, 1, &v));
    CMsg huge;
    // At 32 bytes an entry this count asks for 2^36 - 32 bytes, which wraps to -32 in signed
    // 32-bit arithmetic; the reader has to refuse it all the same.
    huge.ID(4060) << int32_t{0x7FFFFFFF};
    EXPECT_FALSE(stage::ReadStageVerdicts(huge, 1, &v));
    CMsg many;
    many.ID(4063) << uint8_t{200};
    EXPECT_FALSE(stage::ReadStageRanking(many, &r));
}

// The third value of an entry is its rank, where 0 and 255 both count as unranked. Equal ranks are
// spread over successive rows in message order, so the tie shows ranks 1 and 2. An unranked entry
// shows 255 after the ranked ones, under the lowest place still free from 1 up, not under its own.
TEST(StageResults, RankingRowsAreUniqueAndTheUnrankedFollowFromPlaceOne) {
    struct Case {
        const char* what;
        std::vector<stage::StageRankEntry> entries;
        std::vector<std::vector<int>> rows; // place, shown rank, row
    };
    // Place 4 has no record, so no row may carry it: the case with entries at 9 and 4 keeps only
    // place 1, still at rank 3 and row 2, and the unranked run goes from place 3 to 5.
    const bool records[6] = {true, true, true, true, false, true};
    const std::vector<Case> cases = {
        {"a tie", {{2, 5, 1, 0, 0, 0}, {1, 5, 1, 0, 0, 0}}, {{2, 1, 0}, {1, 2, 1}}},
        {"rank 0 is unranked",
         {{0, 1, 0, 0, 0, 0}, {2, 3, 1, 0, 0, 0}},
         {{2, 1, 0}, {1, 255, 1}}},
        {"one unranked of three",
         {{3, 2, 2, 0, 0, 0}, {0, 4, 1, 0, 0, 0}, {5, 0, 255, 0, 0, 0}},
         {{3, 2, 1}, {0, 1, 0}, {1, 255, 2}}},
        {"no place above 5, none without a record",
         {{9, 2, 1, 0, 0, 0}, {4, 2, 2, 0, 0, 0}, {1, 2, 3, 0, 0, 0}},
         {{1, 3, 2}}},
        {"six tied: rows past the table are counted",
         {{0, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {2, 1, 1, 0, 0, 0}, {3, 1, 1, 0, 0, 0},
          {5, 1, 1, 0, 0, 0}},
         {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 3}, {5, 5, 4}}},
        {"more unranked than places", // the search stops at place 5
         {{1, 0, 255, 0, 0, 0}, {2, 0, 255, 0, 0, 0}, {3, 0, 255, 0, 0, 0},
          {5, 0, 255, 0, 0, 0}, {0, 0, 255, 0, 0, 0}},
         {{1, 255, 0}, {2, 255, 1}, {3, 255, 2}, {5, 255, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<int>> got;
        for (const stage::StageRow& row : stage::RankStageRows(c.entries, records)) {
            got.push_back({row.place, row.rank, row.row});
        }
        EXPECT_EQ(got, c.rows) << c.what;
    }
    // The unranked row takes the passed count the message gave its place.
    const auto rows = stage::RankStageRows({{1, 1, 1, 0, 0, 0}, {3, 4, 255, 9, 0, 0}}, records);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].place, 2); // place 2 is not in the message: nothing passed
    EXPECT_EQ(rows[1].passed, 0);
}

} // namespace
