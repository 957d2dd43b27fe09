// The text form of serverconfig.dat and its body layout.
//
//   # comment                 blank lines and comments are skipped
//   version 3
//   header1 10 20             values of header list 1 (the line may repeat)
//   header2 30                values of header list 2
//   group 1 flags 1 0 1       starts group 0-6; the three flags are optional (default 0)
//   e 4 0x010203              an e-pair of the current group: song id, value
//   f 7 0                     an f-pair of the current group
//
// Numbers are decimal or 0x-hex. Groups that are not named are written empty.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

struct ServerConfigSource {
    static constexpr int kGroupCount = 7;

    struct Group {
        uint16_t flags[3] = {};
        std::vector<std::pair<uint32_t, uint32_t>> e;
        std::vector<std::pair<uint32_t, uint32_t>> f;
    };

    uint32_t version = 0;
    std::vector<uint32_t> header1;
    std::vector<uint32_t> header2;
    Group groups[kGroupCount];
};

// False with "line N: what" in error when a line does not parse.
bool ParseServerConfigSource(std::istream& in, ServerConfigSource& out, std::string& error);

// The plain body, little-endian, zero-padded to whole 8-byte blocks.
std::vector<uint8_t> BuildServerConfigBody(const ServerConfigSource& source);
