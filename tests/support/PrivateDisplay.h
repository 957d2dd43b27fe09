// An X server of the test's own (Xvfb -displayfd, -noreset): the shared display of the
// test command has a root, selections and a pointer that other tests use at the same time.
// DISPLAY names it while the object lives.
#pragma once

#include <string>

namespace test {

class PrivateDisplay {
public:
    PrivateDisplay(int width = 640, int height = 480);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Ok() const { return !m_name.empty(); }
    const std::string& Name() const { return m_name; }
    // Runs a command with this display (xdotool and the like); its exit status.
    int Run(const std::string& command) const;

private:
    int m_pid = -1;
    std::string m_name;
    std::string m_previous;
    bool m_hadPrevious = false;
};

} // namespace test
