// Dance routines (".dps", versions 0 to 3) in the layout the client reads
// (system/PasFile.h).
//
// Source ("scenekit dps <source> <out folder>"; one statement a line, '#' comments):
//   file NAME VERSION [HEADER]   starts a routine file (version 0 to 3)
//   group FIRST SECOND           starts a group of the current file
//   step NAME A B LENGTH [D [X Y Z [X2 Y2 Z2 [E]]]]
//                                a step of the current group; LENGTH is a float; fields
//                                the version lacks are not written
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenekit {

struct PasStepSource {
    std::string name;
    uint32_t a = 0;
    uint32_t b = 0;
    float length = 0;
    uint32_t d = 0;
    float first[3] = {0, 0, 0};
    float second[3] = {0, 0, 0};
    uint8_t e = 0;
};

struct PasGroupSource {
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<PasStepSource> steps;
};

struct PasSource {
    std::string name; // the file's name in a multi-file source
    int version = 3;
    uint32_t header = 0;
    std::vector<PasGroupSource> groups;
};

std::vector<uint8_t> BuildPasFile(const PasSource& source);
// Every routine of a source; false with the reason and its line.
bool ParsePasSource(const std::string& text, std::vector<PasSource>& out, std::string& error);

} // namespace scenekit
