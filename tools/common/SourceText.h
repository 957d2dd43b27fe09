// What the tools' text sources share: words of a line after its '#' comment, plain
// numbers, and the little-endian fields of the files they write.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tools {

// The words of a source line, the comment from '#' on dropped.
inline std::vector<std::string> SourceWords(std::string line) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) {
        line.resize(hash);
    }
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A whole unsigned number (decimal, 0x hex or 0 octal) no greater than max.
inline bool ParseU32(const std::string& text, uint32_t& out, uint32_t max = 0xFFFFFFFFu) {
    if (text.empty() || text[0] == '-') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > max) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

} // namespace tools
