// Effect files (".eft") in the layout the client reads (system/EftFile.h): the version word,
// a zero block, 32 emitter records, the tree, the names and, from version 3, the default
// transform. Fields not described stay zero.
//
// Effect source ("scenekit eft <source> <out file>"; one statement a line, '#' comments):
//   version N
//   emitter I                      the following set lines fill emitter I
//   set OFFSET i32|f32 VALUE...    values at a byte offset of the current emitter
//   FIELD VALUE...                 a named field of the current emitter (flags, blend, spawn,
//                                  life, direction, size, scale, trigger, frames, texrows,
//                                  rects, turbulence, homing, gravity, ring, ...)
//   channel K MIN MAX X Y...       channel K's range and up to 8 keys
//   root EMITTER DELAY
//   link PARENT CHILD
//   names M
//   default PX PY PZ RX RY RZ SX SY SZ
//
// "scenekit eftset <list> <folder>" writes a whole set: each list line is "<source> <file
// name>" ("-" for an empty template); "scenekit eftlist" writes a model or texture list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenekit {

constexpr uint32_t kEftEmitterSize = 2248;

struct EftPatch {
    uint32_t offset = 0;
    bool isFloat = false;
    std::vector<double> values;
};

struct EftEmitterDesc {
    std::vector<EftPatch> patches;
};

struct EftDesc {
    int32_t version = 2;
    std::vector<EftEmitterDesc> emitters;           // up to 32
    std::vector<std::pair<int32_t, int32_t>> roots; // emitter, delay
    std::vector<std::pair<int32_t, int32_t>> links; // parent, child
    uint32_t rootCountOverride = 0xFFFFFFFF;        // a damaged count, for tests
    uint32_t names = 0;
    float defaults[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
};

// Common emitter fields by name, as patches.
EftPatch EftI32(uint32_t offset, std::vector<double> values);
EftPatch EftF32(uint32_t offset, std::vector<double> values);

bool BuildEft(const EftDesc& desc, std::vector<uint8_t>* out, std::string* error);
bool ParseEftSource(const std::string& text, EftDesc* out, std::string* error);

} // namespace scenekit
