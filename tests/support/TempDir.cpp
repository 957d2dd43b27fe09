/*
 * Gives a test a folder of its own and makes it the working folder, which the whole process
 * shares, so nested ones must end in reverse order.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace test {

ScopedTempDir::ScopedTempDir() {
    m_previous = std::filesystem::current_path().string();
    // mkdtemp writes the chosen name over the X's in place.
    std::string pattern = (std::filesystem::temp_directory_path() / "zortest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    m_path = pattern;
    std::filesystem::current_path(m_path);
}

ScopedTempDir::~ScopedTempDir() {
    // The error code keeps a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    std::filesystem::remove_all(m_path, ec);
}

bool ScopedTempDir::Exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::path(m_path) / name);
}

// A missing file reads as an empty string.
std::string ScopedTempDir::Read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(m_path) / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace test
