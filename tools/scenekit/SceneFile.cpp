/*
 * Small helpers for the scene writers: whole-file reading and writing, an error line that doubles
 * as an exit code, and strict float parsing.
 */
#include "tools/scenekit/SceneFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace scenekit {

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p(path);
    std::error_code ec;
    if (p.has_parent_path()) {
        // The error is dropped because the open below fails when the folder is missing.
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "scenekit: %s\n", what.c_str());
    return 1;
}

bool ParseFloat(const std::string& text, float& out) {
    // An empty string would pass the end check below, as strtof stops at once on the terminator.
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // Turns down trailing text such as 1.5x, and also inf and nan, which strtof accepts; out then
    // keeps its old value.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

} // namespace scenekit
