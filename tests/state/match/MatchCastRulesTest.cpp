// The match cast's rules: stage points, team rows, ranks split by input device and the
// replay's game block, byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "state/match/MatchPlayerRules.h"

namespace {

// Checks the match's placing, ranking and recording rules against tables of expected values: where
// dancers stand with and without teams, how they rank by input device, which row a result takes,
// the bytes of a replay's game block and the measure a step is recorded at. The tests share no
// state, so one can change without the others. Point and At turn the float[3] of a rule into
// something that compares with ==, so a position must match exactly, without tolerance.
struct Point {
    float x, y, z;
    bool operator==(const Point&) const = default;
};

Point At(const float p[3]) {
    return {p[0], p[1], p[2]};
}

TEST(MatchCastRules, FreeLayoutByPlayerCount) {
    struct Case {
        uint32_t players, point;
        bool found;
        Point at;
    };
    // The same point can lie elsewhere for another player count: point 0 is left of the centre for
    // one or three players but on it for five, and point 3 is (0, 0, 50) for four and (-50, 0, 50)
    // for five. Points count from 0, so point 3 of three players is refused, as are counts of 0
    // and 7.
    const Case cases[] = {
        {1, 0, true, {-25, 0, 0}},   {3, 0, true, {-25, 0, 0}},  {5, 0, true, {0, 0, 0}},
        {5, 1, true, {-100, 0, 50}}, {5, 2, true, {100, 0, 50}}, {5, 3, true, {-50, 0, 50}},
        {5, 4, true, {50, 0, 50}},   {6, 5, true, {0, 0, 50}},   {4, 3, true, {0, 0, 50}},
        {3, 3, false, {}},           {0, 0, false, {}},          {7, 0, false, {}},
    };
    for (const Case& c : cases) {
        float at[3] = {};
        EXPECT_EQ(match::FreeLayoutPoint(c.players, c.point, at), c.found)
            << c.players << " players, point " << c.point;
        if (c.found) {
            EXPECT_EQ(At(at), c.at) << c.players << " players, point " << c.point;
        }
    }
}

// Layout 1 has two rows of two, layout 2 two rows of three and layout 3 three rows of two. Rows go
// to teams in the order they first appear, so teams 3, 1, 2, 3 get rows 0, 1, 2, 0.
TEST(MatchCastRules, TeamRowsFrontFirstAndStrayPlayersAtTheCentre) {
    struct Case {
        uint8_t layout;
        std::vector<uint8_t> teams;
        std::vector<uint8_t> rows;
        std::vector<bool> leads;
        std::vector<Point> at;
    };
    constexpr uint8_t none = match::kNoRow;
    const Case cases[] = {
        // The first team to appear takes the left row; its first member stands in front.
        {1,
         {2, 2, 1, 1},
         {0, 0, 1, 1},
         {true, false, true, false},
         {{-25, 0, 0}, {-75, 0, 50}, {25, 0, 0}, {75, 0, 50}}},
        {2,
         {1, 2, 1, 2, 1, 2},
         {0, 1, 0, 1, 0, 1},
         {true, true, false, false, false, false},
         {{-60, 0, 0}, {60, 0, 0}, {-90, 0, 50}, {30, 0, 50}, {-30, 0, 50}, {90, 0, 50}}},
        {3,
         {3, 1, 2, 3},
         {0, 1, 2, 0},
         {true, true, true, false},
         {{-60, 0, 0}, {20, 0, 0}, {100, 0, 0}, {-100, 0, 50}}},
        // No team, a fourth team and a row already full: at (0, 0, 0), leading nothing.
        {1,
         {0, 4, 1, 1, 1},
         {none, none, 0, 0, none},
         {false, false, true, false, false},
         {{0, 0, 0}, {0, 0, 0}, {-25, 0, 0}, {-75, 0, 50}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        // The rule takes an array of team bytes and a count; the tail past the count stays 0, the
        // same value as a player without a team.
        uint8_t teams[6] = {};
        std::copy(c.teams.begin(), c.teams.end(), teams);
        const auto spots = match::TeamSpots(c.layout, static_cast<uint32_t>(c.teams.size()), teams);
        for (std::size_t i = 0; i < c.teams.size(); ++i) {
            EXPECT_EQ(spots[i].row, c.rows[i]) << "layout " << int(c.layout) << " dancer " << i;
            EXPECT_EQ(spots[i].leads, c.leads[i]) << "layout " << int(c.layout) << " dancer " << i;
            EXPECT_EQ(At(spots[i].at), c.at[i]) << "layout " << int(c.layout) << " dancer " << i;
        }
    }
}

// Device 0 ranks as the dance mat, while 1, 2 and 7 rank as the keyboard. A keyboard player's
// combined rank is the rank among keyboards plus the number of mat players: in the third case 900
// is first of the keyboards, 0, and the two mat players push it to 0 + 2 = 2. A rank of -1 marks a
// player who does not use that device.
TEST(MatchCastRules, RanksByDeviceTiesToTheLowerIndex) {
    struct Case {
        std::vector<int32_t> scores;
        std::vector<uint8_t> devices;
        std::vector<int32_t> mat, keyboard, combined;
    };
    const Case cases[] = {
        {{500, 700, 700}, {0, 0, 0}, {2, 0, 1}, {-1, -1, -1}, {2, 0, 1}},
        {{500, 700, 700}, {1, 1, 1}, {-1, -1, -1}, {2, 0, 1}, {2, 0, 1}},
        // Keyboard players come after every dance-mat player, whatever their scores.
        {{100, 900, 300}, {0, 1, 0}, {1, -1, 0}, {-1, 0, -1}, {1, 2, 0}},
        {{0, 0, 0, 0}, {2, 0, 0, 7}, {-1, 0, 1, -1}, {0, -1, -1, 1}, {2, 0, 1, 3}},
    };
    for (const Case& c : cases) {
        int32_t scores[6] = {};
        uint8_t devices[6] = {};
        std::copy(c.scores.begin(), c.scores.end(), scores);
        std::copy(c.devices.begin(), c.devices.end(), devices);
        const auto n = static_cast<uint32_t>(c.scores.size());
        const match::DeviceRanks r = match::RankByDevice(n, scores, devices);
        EXPECT_EQ(std::vector<int32_t>(r.mat, r.mat + n), c.mat);
        EXPECT_EQ(std::vector<int32_t>(r.keyboard, r.keyboard + n), c.keyboard);
        EXPECT_EQ(std::vector<int32_t>(r.combined, r.combined + n), c.combined);
        EXPECT_EQ(r.combined[5], -1) << "no dancer, no rank";
    }
}

// The answer gives the row of an entry, not the entry in a row. In the first case two entries keep
// their board rows 2 and 0, and the two without one follow the highest row taken, as 3 and 4,
// which leaves row 1 empty.
TEST(MatchCastRules, ResultRowsByDeviceTeamsOrList) {
    struct Case {
        const char* what;
        int32_t mode;
        bool deviceZero;
        std::vector<match::ResultEntry> entries; // team, rank, score, board row
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"board rows, the rest after them",
         0,
         true,
         {{0, 1, 10, 2}, {0, 2, 5, -1}, {0, 3, 1, 0}, {0, 4, 0, -1}},
         {2, 3, 0, 4}},
        {"no teams: by rank, then score",
         0,
         false,
         {{0, 2, 10, -1}, {0, 1, 5, -1}, {0, 2, 30, -1}},
         {2, 0, 1}},
        {"teams led by rank 1 first",
         5,
         false,
         {{1, 3, 10, -1}, {2, 2, 10, -1}, {1, 4, 10, -1}, {2, 1, 10, -1}},
         {2, 1, 3, 0}},
        {"players without a team before the teams",
         0,
         false,
         {{2, 1, 10, -1}, {0, 3, 10, -1}, {1, 2, 10, -1}},
         {2, 0, 1}},
        {"team battle: by rank, then score",
         1,
         false,
         {{1, 2, 10, -1}, {2, 1, 5, -1}, {1, 2, 30, -1}},
         {2, 0, 1}},
        {"other modes: list order", 2, false, {{1, 2, 10, -1}, {2, 1, 5, -1}}, {0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match::ResultRows(c.entries, c.mode, c.deviceZero), c.rows) << c.what;
    }
}

template <class T> T BlockAt(const ReplayGameBlock& b, std::size_t at) {
    T v{};
    std::memcpy(&v, &b[at], sizeof v);
    return v;
}

TEST(MatchCastRules, ReplayGameBlockByteByByte) {
    match::ReplayBlockInput in;
    in.random = 0x11223344;
    in.scene = 7;
    in.players = 5;
    in.song = 0x01000002;
    in.ownPlace = 3;
    in.levelLength = 123456;
    in.recordValue = 88;
    in.difficulty = 2;
    in.songList = 1;
    in.teamLayout = 3;
    in.speed = 4;
    in.when.tm_year = 126; // 2026
    in.when.tm_mon = 11;   // December
    in.when.tm_mday = 14;
    in.when.tm_hour = 1;
    in.when.tm_min = 2;
    in.when.tm_sec = 3;
    in.stepUnitMs = 2000;
    // Forty double-byte characters: 80 bytes, more than the 63 the block holds.
    for (int i = 0; i < 40; ++i) {
        in.roomName += "\xb0\xa1";
    }
    const ReplayGameBlock b = match::MatchReplayBlock(in);
    ReplayGameBlock want{};
    // Copies the value's own bytes, so the type passed decides the width; hence the uint32_t casts
    // below. Offsets that are not written stay 0 and are compared too, so a stray byte in a gap
    // fails the test.
    const auto put = [&](std::size_t at, auto v) { std::memcpy(&want[at], &v, sizeof v); };
    put(0, uint32_t{176});
    put(12, uint32_t{0x11223344});
    put(16, uint32_t{7});
    put(20, uint32_t{5});
    put(24, uint32_t{0x01000002});
    want[28] = 3;
    put(32, uint32_t{123456});
    put(36, uint32_t{88});
    want[40] = 2;
    want[41] = 1;
    want[42] = 3;
    want[43] = 3;
    // Cut on a character boundary: 31 characters, then zeros up to offset 108.
    for (int i = 0; i < 62; ++i) {
        want[44 + static_cast<std::size_t>(i)] = i % 2 == 0 ? 0xb0 : 0xa1;
    }
    want[108] = 4;
    // The year counts from 2000 and the month from 1: tm_year 126 gives 126 - 100 = 26 and tm_mon
    // 11 gives 12.
    const int32_t when[6] = {26, 12, 14, 1, 2, 3};
    for (std::size_t i = 0; i < 6; ++i) {
        put(112 + 4 * i, when[i]);
    }
    put(140, uint32_t{2000});
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()),
              std::vector<uint8_t>(want.begin(), want.end()));

    // Building the string from a pointer stops at the first zero byte, so this also proves that a
    // short name is terminated.
    in.roomName = "room";
    const ReplayGameBlock shortName = match::MatchReplayBlock(in);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&shortName[44])), "room");
}

// A step reported during the lead-in (the play position is still negative) is recorded at
// measure 0; past it, whole measures of 192 ticks.
TEST(MatchCastRules, RecordedMeasureFromThePlayPosition) {
    // 1000 / 192 is 5.2, so measure 5. The last three rows guard the conversion to an integer,
    // which C++ leaves undefined for values out of range: a huge negative position and a NaN must
    // give 0, and a huge positive one must stop at the largest uint32_t divided by 192, which is
    // 22369621.
    const struct {
        float position;
        uint32_t measure;
    } cases[] = {{-192.0f, 0},
                 {-0.5f, 0},
                 {0.0f, 0},
                 {191.9f, 0},
                 {192.0f, 1},
                 {1000.0f, 5},
                 {-1e30f, 0},
                 {1e30f, 0xFFFFFFFFu / 192},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(match::RecordedMeasure(c.position), c.measure) << c.position;
    }
}

} // namespace
