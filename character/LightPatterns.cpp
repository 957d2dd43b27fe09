// The pattern tables of the light programs: scene content, authored here.
#include <cstdlib>

#include "character/LightProgram.h"

namespace {

struct FloorTable {
    uint8_t v[kFloorPatternCount][kFloorTiles];
};

// Pictures on the floor, value 1 the ground colour: a few rings, stripes, a cross, a
// diamond, checkers and arrows, each with a second colour or two.
FloorTable BuildFloor() {
    FloorTable t{};
    for (uint32_t p = 0; p < kFloorPatternCount; ++p) {
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const int dr = 2 * r - 15; // odd, -15..15: distance from the centre doubled
                const int dc = 2 * c - 15;
                const int ring = (std::abs(dr) > std::abs(dc) ? std::abs(dr) : std::abs(dc)) / 2;
                const int diamond = (std::abs(dr) + std::abs(dc)) / 2;
                uint8_t value = 1;
                switch (p % 8) {
                case 0: // square rings growing with the pattern
                    value = ring == static_cast<int>(p / 8) * 2 + 1 ? 2 : 1;
                    break;
                case 1: // diagonal stripes
                    value = (r + c + static_cast<int>(p)) % 6 == 0 ? 3 : 1;
                    break;
                case 2: // a cross
                    value = (r == 7 || r == 8 || c == 7 || c == 8) ? 4 : 1;
                    break;
                case 3: // a diamond outline
                    value = diamond == 4 + static_cast<int>(p / 8) ? 5 : 1;
                    break;
                case 4: // every other four-tile square of every other row of squares
                    value = ((r / 4) % 2 == 0 && (c / 4) % 2 == 0) ? 0 : 1;
                    break;
                case 5: // an arrow pointing along the rows
                    value = (std::abs(dc) <= 15 - 2 * r && r < 8) || (std::abs(dc) <= 3 && r >= 8)
                                ? 2
                                : 1;
                    break;
                case 6: // a filled centre with a border
                    value = ring < 3 ? 3 : (ring == 7 ? 4 : 1);
                    break;
                default: // corners
                    value = (ring >= 6 && diamond >= 12) ? 5 : 1;
                    break;
                }
                t.v[p][16 * r + c] = value;
            }
        }
    }
    return t;
}

struct SaloonTable {
    uint8_t v[kSaloonSteps][kSaloonLamps];
};

SaloonTable BuildSaloon() {
    SaloonTable t{};
    uint32_t s = 0;
    const auto step = [&](auto lit) {
        if (s >= kSaloonSteps) {
            return;
        }
        for (uint32_t k = 0; k < kSaloonLamps; ++k) {
            t.v[s][k] = lit(k) ? 1 : 0;
        }
        ++s;
    };
    // One lamp at a time, twice along the row.
    for (int round = 0; round < 2; ++round) {
        for (uint32_t lamp = 0; lamp < kSaloonLamps; ++lamp) {
            step([lamp](uint32_t k) { return k == lamp; });
        }
    }
    // Blocks of three steps: even lamps, none, odd lamps, none (lamps counted from 1).
    const auto blocks = [&](int count, bool longFirst) {
        for (int b = 0; b < count; ++b) {
            const int kind = b % 4;
            const int length = (b == 0 && longFirst) ? 6 : 3;
            for (int i = 0; i < length; ++i) {
                step([kind](uint32_t k) {
                    return (kind == 0 && k % 2 == 1) || (kind == 2 && k % 2 == 0);
                });
            }
        }
    };
    blocks(13, true);
    // Two pairs of neighbours five places apart walk the row, three times.
    for (int round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < 11; ++i) {
            step([i](uint32_t k) {
                return k == i || k == i + 1 || k == (i + 5) % kSaloonLamps ||
                       k == (i + 6) % kSaloonLamps;
            });
            step([](uint32_t) { return false; });
        }
    }
    blocks(13, false);
    while (s < kSaloonSteps) {
        step([](uint32_t) { return false; });
    }
    return t;
}

struct RoomTable {
    uint8_t v[kRoomLampSteps][kRoomLamps];
};

RoomTable BuildRoom() {
    RoomTable t{};
    for (uint32_t r = 0; r < kRoomLampSteps; ++r) {
        for (uint32_t k = 0; k < kRoomLamps; ++k) {
            bool lit = false;
            if (r < 8) {
                lit = k == r;
            } else if (r < 16) {
                lit = r == 8 || r == 9 || r == 12 || r == 13;
            } else {
                lit = (r % 2 == 0) ? k % 2 == 1 : k % 2 == 0;
            }
            t.v[r][k] = lit ? 1 : 0;
        }
    }
    return t;
}

} // namespace

const uint8_t (&FloorPatterns())[kFloorPatternCount][kFloorTiles] {
    static const FloorTable table = BuildFloor();
    return table.v;
}

const uint8_t (&SaloonPatterns())[kSaloonSteps][kSaloonLamps] {
    static const SaloonTable table = BuildSaloon();
    return table.v;
}

const uint8_t (&RoomLampPatterns())[kRoomLampSteps][kRoomLamps] {
    static const RoomTable table = BuildRoom();
    return table.v;
}
