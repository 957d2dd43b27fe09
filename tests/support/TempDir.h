// A fresh temporary folder that becomes the working folder for the test's lifetime.
#pragma once

#include <string>

namespace test {

class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    bool Exists(const std::string& name) const;
    std::string Read(const std::string& name) const;

private:
    std::string m_path;
    std::string m_previous;
};

} // namespace test
