// An X server of the test's own (Xvfb -displayfd, -noreset): the shared display of the
// test command has a root, selections and a pointer that other tests use at the same time.
// DISPLAY names it while the object lives.
//
// One that cannot start fails the test it is made in, with the reason: a test may skip
// only on a machine without Xvfb, and not even there under the test command, which sets
// ZOR_TEST_REQUIRE_XVFB=1.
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
    // Why it did not start ("" when it did).
    const std::string& Reason() const { return m_reason; }
    // Runs a command with this display (xdotool and the like); its exit status.
    int Run(const std::string& command) const;

private:
    int m_pid = -1;
    void Start(int width, int height);

    std::string m_name;
    std::string m_reason;
    std::string m_previous;
    bool m_hadPrevious = false;
};

} // namespace test
