/*
 * Turns plain arguments into the numbers and choices a played song needs, from life and gauge
 * limits to scoreboard rows and mission results. The functions keep no state between calls;
 * constant tables and the arguments decide the results. A missing entry comes back as false, null,
 * -1, kNoCode or kNoIndex, so callers must test for these. The longest path is the scoreboard:
 * ComputeBoard ranks the dancers by score, hands team layouts 1 and 2 to RowsOfTwoTeams, and
 * arranges layout 3 itself, or recomputes it as layout 1 when a front spot is empty.
 */
#include "state/play/PlayRules.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "state/play/PlayControls.h"

namespace play {

bool HpTableOf(int difficulty, int32_t out[4]) {
    static constexpr int32_t kTable[3][4] = {{6, 4, -10, -50}, {4, 2, -7, -40}, {2, 1, -5, -30}};
    // The range check must come before the table read, since difficulty is signed and indexes the
    // row directly. The copy writes four values, so out needs room for all of them.
    if (difficulty < 0 || difficulty > 2) {
        return false;
    }
    std::copy(kTable[difficulty], kTable[difficulty] + 4, out);
    return true;
}

float PetGaugeFactor(int32_t petValue, int32_t petLevel) {
    static constexpr float kFactors[11] = {0.95f, 0.94f, 0.93f, 0.92f, 0.91f, 0.90f,
                                           0.88f, 0.86f, 0.84f, 0.82f, 0.80f};
    if (petValue != 1000002 && petValue != 1000008) {
        return 1.0f;
    }
    // Five levels share a factor: level 29 gives step 5 and 0.90, level 30 gives step 6 and 0.88.
    // Level 55 gives step 11, past the table, and falls back to 1.0.
    const int32_t step = petLevel / 5;
    return step >= 0 && step <= 10 ? kFactors[step] : 1.0f;
}

int32_t BlockChance(int32_t petValue, uint32_t petLevel) {
    if ((petValue != 1000004 && petValue != 1000005) || petLevel / 5 > 10) {
        return -1;
    }
    // Level 12 gives 5 + 2 x 2 = 9. The test above has already refused levels from 55 on.
    return 5 + 2 * static_cast<int32_t>(petLevel / 5);
}

// Sub-mode 3 ignores both the level value and the pet factor. Otherwise the thresholds grow in
// steps of 200 level values: 450 with factor 1 gives row 2 and k 3, so 180, 276 and 480.
GaugeThresholds GaugeThresholdsOf(int32_t levelValue, float factor, uint8_t subMode) {
    if (subMode == 3) {
        return {50, 150, 250};
    }
    // A negative level value shares row 0 with 0-199, and everything from 1200 up shares row 6, so
    // k stays within 1-7.
    const int32_t row = levelValue < 0 ? 0 : std::min<int32_t>(levelValue / 200, 6);
    const float k = static_cast<float>(row + 1);
    // Each product is a float before it is cut: 300 x 0.84 gives 251.
    const auto cut = [factor](float v) {
        const float product = v * factor;
        return static_cast<int32_t>(product);
    };
    return {cut(60.0f * k), cut(92.0f * k), cut(160.0f * k)};
}

uint32_t PlayTicks(float position) {
    // Converting a negative or out-of-range float to an unsigned is undefined.
    if (!(position >= 0.0f)) {
        return 0;
    }
    // The limit is 2 to the 32nd, which a float holds exactly; the next float below it still fits
    // the unsigned result.
    if (position >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(position);
}

// The last four characters are cut without a look at what they are. A name of four or fewer leaves
// nothing, giving "music\.ogg", and the size test keeps the subtraction from wrapping.
std::string SongOggPath(std::string_view fileName) {
    return "music\\" +
           std::string(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0)) +
           ".ogg";
}

uint32_t MeasureMs(uint32_t levelLength, uint32_t beatsPerMeasure, uint32_t lastMeasure) {
    if (beatsPerMeasure == 0 || lastMeasure == 0) {
        return 0;
    }
    // The product is formed in float, so a long level cannot wrap a 32-bit integer. Arguments 120,
    // 4 and 60 give 120000 / 240 = 500.
    const float ms = static_cast<float>(levelLength) * 1000.0f /
                     (static_cast<float>(beatsPerMeasure) * static_cast<float>(lastMeasure));
    return static_cast<uint32_t>(ms);
}

uint32_t DrawVoiceSecond(uint32_t levelLength, uint32_t bound, uint32_t (*next)(void*),
                         void* generator) {
    // Draws lie below the length: a song no longer than bound + 1 seconds has no draw above
    // the bound.
    if (levelLength <= bound + 1) {
        return 0;
    }
    uint32_t second = 0;
    // Starting at 0 forces at least one draw, and draws at or below the bound are thrown away.
    // With length 100 and bound 30 the result lies in 31-99. The shift leaves 15 bits, so a draw
    // is at most 32767 before the modulo.
    while (second <= bound) {
        second = (next(generator) >> 17) % levelLength;
    }
    return second;
}

float StepRate(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t miss) {
    const uint32_t judged = perfect + cool + bad + miss;
    // Without this test an empty step would divide zero by zero. Reading it as 1.0 means StepValue
    // grants it the full length.
    if (judged == 0) {
        return 1.0f;
    }
    return static_cast<float>(perfect + cool) / static_cast<float>(judged);
}

float StepValue(float rate, float length) {
    // The exact comparison works because StepRate divides two equal floats when nothing was bad or
    // missed, which gives exactly 1. A rate of 0.95 with length 200 gives 180.
    if (rate == 1.0f) {
        return length;
    }
    return rate >= 0.9f ? length * 0.9f : 0.0f;
}

bool MeasureHit(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t miss) {
    const uint32_t judged = perfect + cool + bad + miss;
    const double rate =
        judged == 0 ? 1.0 : static_cast<double>(perfect + cool) / static_cast<double>(judged);
    // Widened to double, 0.8f is about 0.80000001, slightly above the double quotient of 4 / 5.
    // Four hits of five therefore return false, while five of six return true.
    return rate >= static_cast<double>(0.8f);
}

uint16_t ComboCode(uint32_t lastCombo) {
    // The argument is the combo before the present grade, so one is added first: 99 becomes 100
    // and gives code 0, 299 gives code 2, and from 499 on each further hundred gives code 4.
    const uint32_t c = lastCombo + 1;
    if (c % 100 != 0 || lastCombo <= 1) {
        return kNoCode;
    }
    return static_cast<uint16_t>(std::min<uint32_t>(c, 500) / 100 - 1);
}

uint16_t ComboMilestone(uint32_t lastCombo) {
    // The cases hold the combo before the present grade, so 49 stands for the 50th. Only exact
    // values match, which keeps a milestone from repeating as the combo grows. At 799 ComboCode
    // also returns a code, so both can apply to one grade.
    switch (lastCombo) {
    case 49:
        return 4;
    case 149:
        return 5;
    case 349:
        return 6;
    case 549:
        return 7;
    case 799:
        return 8;
    default:
        return kNoCode;
    }
}

const char* MilestoneAnimation(uint16_t code) {
    // The table's size sets the valid codes, so a code from ComboMilestone can be passed straight
    // in and kNoCode gives null.
    return code < std::size(driven::kMilestonePictures) ? driven::kMilestonePictures[code].name
                                                       : nullptr;
}

// Lists come in pairs, one for fewer than four players and the next number for four or more. Scene
// 5 with six players gives 11 + 2 x 2 = 15, with two players 14. Scenes outside the ranges, 11
// among them, use the shared lists 0, 1 and 6.
uint32_t CameraListOf(uint32_t scene, uint32_t players) {
    const bool many = players >= 4;
    if (scene >= 3 && scene <= 10) {
        return (many ? 11 : 10) + 2 * (scene - 3);
    }
    if (scene == 12 || scene == 13) {
        return many ? 27 : 26;
    }
    if (scene >= 14 && scene <= 25) {
        return (many ? 29 : 28) + 2 * (scene - 14);
    }
    if (many) {
        return 0;
    }
    return players == 1 ? 6 : 1;
}

namespace {

struct StagePoint {
    float x, z;
};

// Rows by player count 1-6; row n holds n points.
constexpr StagePoint kPlacement[3][6][6] = {
    {{{0, 0}},
     {{-25, 0}, {-50, 50}},
     {{0, 0}, {-50, 50}, {50, 50}},
     {{-25, 0}, {-50, 50}, {50, 50}, {0, 50}},
     {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}},
     {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}, {0, 50}}},
    {{{-15, -25}},
     {{-15, -25}, {-55, 15}},
     {{-15, -25}, {-55, 15}, {35, 15}},
     {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}},
     {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}, {-90, 50}},
     {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}, {-90, 50}, {85, 50}}},
    {{{-5, 15}},
     {{-5, 15}, {-75, 50}},
     {{-5, 15}, {-75, 50}, {25, 50}},
     {{-5, 15}, {-75, 50}, {25, 50}, {95, 50}},
     {{-5, 15}, {-75, 50}, {25, 50}, {95, 50}, {-35, -25}},
     {{-5, 15}, {-75, 50}, {25, 50}, {95, 50}, {-35, -25}, {45, -25}}}};

// Only the first count points are meaningful; the rest of the array is zero and must not be read
// as a position.
struct TeamSlot {
    uint32_t count;
    StagePoint points[3];
};

// Indexed by layout - 1, then slot. The third slot of layout 2 has count 0, so TeamSlotPoint
// refuses each point asked of it.
constexpr TeamSlot kTeamSlots[3][3] = {
    {{2, {{-25, 0}, {-75, 50}}}, {2, {{25, 0}, {75, 50}}}, {2, {{0, 0}, {0, 0}}}},
    {{3, {{-60, 0}, {-90, 50}, {-30, 50}}}, {3, {{60, 0}, {30, 50}, {90, 50}}}, {0, {}}},
    {{2, {{-45, 0}, {-75, 50}}}, {2, {{15, 0}, {-15, 50}}}, {2, {{75, 0}, {45, 50}}}}};

} // namespace

bool PlacementPoint(uint32_t optionWord, uint32_t players, uint32_t point, float* x, float* z) {
    const uint32_t table = optionWord <= 2 ? optionWord : 0;
    // The rows are padded with zeros to six points, so the point must be checked against the
    // player count, not the array size. Option 1 with two players and point 1 gives (-55, 15). On
    // false x and z stay untouched.
    if (players < 1 || players > 6 || point >= players) {
        return false;
    }
    *x = kPlacement[table][players - 1][point].x;
    *z = kPlacement[table][players - 1][point].z;
    return true;
}

uint32_t TeamSlotCount(int32_t layout) {
    // The layout is not checked here: values outside 1-3 also give 3, though TeamSlotPoint refuses
    // them.
    return layout == 2 ? 2 : 3;
}

bool TeamSlotPoint(int32_t layout, uint32_t slot, uint32_t point, float* x, float* z) {
    if (layout < 1 || layout > 3 || slot >= 3) {
        return false;
    }
    const TeamSlot& s = kTeamSlots[layout - 1][slot];
    if (point >= s.count) {
        return false;
    }
    *x = s.points[point].x;
    *z = s.points[point].z;
    return true;
}

namespace {

bool BoardValid(const BoardInput& in, uint8_t d) {
    // Both limits matter, since the arrays hold six entries whatever the player count says.
    // kNoIndex fails as well, which is how an empty spot is recognised.
    return d < in.players && d < 6;
}

// Members of a leader's team other than the leaders, in display order.
std::vector<uint8_t> TeamMembers(const BoardInput& in, uint8_t leader, const uint8_t* leaders,
                                 int leaderCount) {
    std::vector<uint8_t> members;
    // The leader must be a valid index, as its team is read directly. An empty entry among the
    // leaders is kNoIndex and matches no dancer.
    for (uint8_t i = 0; i < in.players && i < 6; ++i) {
        bool isLeader = false;
        for (int k = 0; k < leaderCount; ++k) {
            isLeader = isLeader || leaders[k] == i;
        }
        if (!isLeader && in.teams[i] == in.teams[leader]) {
            members.push_back(i);
        }
    }
    return members;
}

// Puts the better leader in row 0 and the other in rowB, then seats their members below. With rowB
// 3 and rankMembers the teams fill rows 0-2 and 3-5; without ranking, all members of a team share
// the row after their leader.
void RowsOfTwoTeams(const BoardInput& in, BoardRows& out, uint8_t rowB, bool rankMembers) {
    const uint8_t a = BoardValid(in, in.spots[0]) ? in.spots[0] : kNoIndex;
    const uint8_t b = BoardValid(in, in.spots[1]) ? in.spots[1] : kNoIndex;
    uint8_t first = kNoIndex;
    uint8_t second = kNoIndex;
    if (a == kNoIndex) {
        first = b;
    } else if (b == kNoIndex) {
        first = a;
    } else if (in.scores[b] > in.scores[a]) {
        first = b;
        second = a;
    } else {
        first = a;
        second = b;
    }
    if (first == kNoIndex) {
        return;
    }
    out.rows[first] = 0;
    // Standing is kept per front spot, not per dancer, so the winner is traced back to the spot it
    // came from.
    out.standing[first == a ? 0 : 1] = 0;
    if (second != kNoIndex) {
        out.rows[second] = rowB;
        out.standing[second == a ? 0 : 1] = 1;
    }
    const uint8_t leaders[2] = {a, b};
    for (uint8_t leader : {first, second}) {
        if (leader == kNoIndex) {
            continue;
        }
        std::vector<uint8_t> members = TeamMembers(in, leader, leaders, 2);
        // Only the first two members are compared; equal scores keep display order.
        if (rankMembers && members.size() >= 2 && in.scores[members[1]] > in.scores[members[0]]) {
            std::swap(members[0], members[1]);
        }
        for (size_t k = 0; k < members.size(); ++k) {
            if (out.rows[members[k]] != kNoIndex) {
                continue; // the first leader's team took it
            }
            out.rows[members[k]] =
                static_cast<uint8_t>(out.rows[leader] + 1 + (rankMembers ? k : 0));
        }
    }
}

} // namespace

BoardRows ComputeBoard(const BoardInput& in) {
    BoardRows out{};
    const uint32_t n = std::min<uint32_t>(in.players, 6);
    int32_t ranked = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        out.scoreRank[i] = -1;
        out.rows[i] = kNoIndex;
        if (i >= n) {
            continue;
        }
        int32_t rank = 0;
        for (uint32_t j = 0; j < n; ++j) {
            // Equal scores are split by display index, so ranks are distinct: 500, 700 and 500
            // give 1, 0 and 2.
            rank += in.scores[j] > in.scores[i] || (j < i && in.scores[j] == in.scores[i]) ? 1 : 0;
        }
        out.scoreRank[i] = rank;
        ++ranked;
    }
    for (uint32_t k = 0; k < 6; ++k) {
        // Places without a dancer show the last rank, players - 1, while scoreRank keeps -1 for
        // them.
        out.shownRank[k] = out.scoreRank[k] != -1 ? out.scoreRank[k] : -1 + ranked;
    }
    for (int32_t& s : out.standing) {
        s = -1;
    }
    out.teamRoom = in.teamRoom;
    switch (in.teamRoom) {
    case 0:
        for (uint32_t i = 0; i < n; ++i) {
            out.rows[i] = static_cast<uint8_t>(out.shownRank[i]);
        }
        break;
    case 1:
        RowsOfTwoTeams(in, out, 2, false);
        break;
    case 2:
        RowsOfTwoTeams(in, out, 3, true);
        break;
    case 3: {
        const uint8_t* s = in.spots;
        if (!BoardValid(in, s[0]) || !BoardValid(in, s[1]) || !BoardValid(in, s[2])) {
            // The copy carries layout 1, so this call goes no deeper, and the returned teamRoom
            // tells the caller which layout was used.
            BoardInput fallback = in;
            fallback.teamRoom = 1;
            out = ComputeBoard(fallback);
            return out;
        }
        int order[3] = {0, 1, 2};
        // A stable sort keeps tied leaders in spot order. They then take rows 0, 2 and 4, leaving
        // the row after each for members.
        std::stable_sort(order, order + 3,
                         [&](int x, int y) { return in.scores[s[x]] > in.scores[s[y]]; });
        for (int k = 0; k < 3; ++k) {
            out.rows[s[order[k]]] = static_cast<uint8_t>(2 * k);
            out.standing[order[k]] = k;
        }
        // A separate pass, because all three leaders need their rows before members are placed
        // relative to them.
        for (int k = 0; k < 3; ++k) {
            for (uint8_t m : TeamMembers(in, s[k], s, 3)) {
                if (out.rows[m] == kNoIndex) {
                    out.rows[m] = static_cast<uint8_t>(out.rows[s[k]] + 1);
                }
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

bool LevelMissionDone(const MissionInput& in) {
    const uint32_t song = in.songLevel;
    // Exact equality, so 99.9 does not pass.
    const auto hundred = [&] { return in.rate == 100.0f; };
    // The song, combo and rate limits are minimums and missCount is a maximum, but speed must
    // match exactly: a faster setting does not satisfy a slower mission.
    switch (in.level) {
    case 3:
        return song >= 3 && in.maxCombo >= 50;
    case 5:
        return in.gameMode == 0 && in.teamLayout != 0 && in.maxCombo >= 50;
    case 7:
        return in.gameMode == 2 && in.friendCount >= 1;
    case 9:
        return in.bagCount >= 4;
    case 11:
        return song >= 5 && in.maxCombo >= 100;
    case 13:
        return in.gameMode == 1;
    case 15:
        return in.subMode == 1 && in.rate >= 80.0f;
    case 17:
        return song >= 6 && in.maxCombo >= 100;
    case 19:
        return song >= 7 && in.missCount <= 20;
    case 22:
        return song >= 3 && in.subMode == 2 && in.maxCombo >= 50;
    case 24:
        return song >= 8 && in.maxCombo >= 200;
    case 29:
        return song >= 5 && in.speed == 5;
    case 34:
        return song >= 6 && in.speed == 5;
    case 39:
        return song >= 7 && in.speed == 0;
    case 41:
        return song >= 6 && in.missCount <= 3;
    case 44:
        return song >= 7 && in.rate >= 98.0f;
    case 49:
        return song >= 8 && in.perfectRate >= 90.0f;
    case 54:
        return song >= 9 && in.perfectRate >= 90.0f;
    case 59:
        return song >= 10 && in.maxCombo >= 400;
    case 64:
        return song >= 11 && in.maxCombo >= 600;
    case 69:
        return song >= 11 && in.speed == 6;
    case 74:
        return song >= 12 && in.speed == 6;
    case 79:
        return song >= 9 && in.speed == 7 && hundred();
    case 84:
        return song >= 10 && in.speed == 7 && hundred();
    case 89:
        return song >= 11 && in.speed == 7 && hundred();
    case 94:
        return song >= 12 && in.speed == 7 && hundred();
    case 98:
        return song >= 13 && in.speed == 7 && hundred();
    // Levels without a mission, such as 4, count as done.
    default:
        return true;
    }
}

int GradePicture(float rate) {
    static constexpr float kBounds[20] = {100, 95, 92, 90, 85, 80, 75, 70, 68, 65,
                                          62,  60, 58, 55, 52, 50, 40, 30, 20, 10};
    if (rate == 100.0f) {
        return 0;
    }
    // Bounds fall from left to right, so the first one reached is the best: 91 misses 95 and 92
    // and gives 3.
    for (int i = 1; i < 20; ++i) {
        if (rate >= kBounds[i]) {
            return i;
        }
    }
    return 20;
}

bool RowWon(uint8_t rank, uint32_t players, uint32_t teams, bool byTeams) {
    if (rank == kNoIndex) {
        return false;
    }
    if (byTeams) {
        // The division drops the remainder: with five players ranks up to 2 win. A lone team or
        // player wins with any rank except kNoIndex.
        return teams <= 1 || rank <= teams / 2;
    }
    return players <= 1 || rank <= players / 2;
}

LeanDial LeanDialAt(int32_t v, int32_t t1, int32_t t2, int32_t t3) {
    // Part of the way through a range, 0 for a range of no width.
    const auto part = [v](int32_t from, int32_t to, int64_t scale) {
        // The 64-bit scale widens the product before the division, so large gauge values do not
        // overflow.
        return to > from ? static_cast<int32_t>(scale * (v - from) / (to - from)) : 0;
    };
    // These defaults serve a value past t3. With thresholds 60, 92 and 160, a value of 76 gives
    // angle 53 + 38 = 91 and picture 6 + 2 = 8.
    LeanDial d{0, 15};
    if (v < t1) {
        d.angle = part(0, t1, 53);
    } else if (v < t2) {
        d.angle = 53 + part(t1, t2, 76);
    } else if (v <= t3) {
        d.angle = 129 + part(t2, t3, 51);
    }
    if (v <= 0) {
        d.picture = 0;
    } else if (v < t1) {
        d.picture = 1 + part(0, t1, 5);
    } else if (v < t2) {
        d.picture = 6 + part(t1, t2, 5);
    } else if (v < t3) {
        d.picture = 11 + part(t2, t3, 5);
    }
    d.picture = std::clamp(d.picture, 0, 15);
    return d;
}

// Holders keep their order: -1, 4, 2 becomes 4, 2, -1.
void CompactSpots(const int32_t holders[3], int32_t out[3]) {
    int k = 0;
    for (int i = 0; i < 3; ++i) {
        if (holders[i] >= 0) {
            out[k++] = holders[i];
        }
    }
    for (; k < 3; ++k) {
        out[k] = -1;
    }
}

} // namespace play
