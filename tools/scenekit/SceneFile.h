// What the writers share: reading a text source, writing a file, and the little-endian
// fields of the scene formats.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/SourceText.h"

namespace scenekit {

bool ReadText(const std::string& path, std::string& out);
// Creates missing parent folders.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Prints "scenekit: <what>" to stderr and returns 1.
int Fail(const std::string& what);

inline void PutF32(std::vector<uint8_t>& out, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    tools::PutU32(out, bits);
}

inline void PutFloats(std::vector<uint8_t>& out, const float* v, int n) {
    for (int i = 0; i < n; ++i) {
        PutF32(out, v[i]);
    }
}

// A fixed-size text field, zero-padded (the text is cut to size - 1).
inline void PutName(std::vector<uint8_t>& out, const std::string& name, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out.push_back(i + 1 < size && i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
}

// The 12 header bytes every scene format starts with (not interpreted by the client).
inline void PutHeader(std::vector<uint8_t>& out, const char* text) {
    PutName(out, text, 12);
}

// Parses a float; false for anything else.
bool ParseFloat(const std::string& text, float& out);

} // namespace scenekit
