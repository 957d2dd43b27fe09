// What the match and stage goldens' servers answer alike: the sample song's chart header and
// a round's data (2503) that plays it.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/net/Netvio.h"
#include "tools/loopback/WorldMatchPlay.h"

namespace test {

// The sample song's chart header as the sample installs it (empty when missing).
inline std::vector<uint8_t> SampleChartHeader() {
    std::ifstream in("headers/vktm0001K.gn.hdr", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data of the round a 2503 asks for: the sample song at that round's level, `header` on
// both sides.
inline CMsg GoldenRoundData(CMsg& request, const std::vector<uint8_t>& header) {
    uint8_t round = 0;
    request >> round;
    world::MatchRound r;
    r.level = world::kMatchLevels[round % world::kMatchRounds];
    r.headerA = header;
    r.headerB = header;
    return world::MatchRoundData(r, false);
}

} // namespace test
