/*
 * Checks what reaches the desktop's URL opener by putting a recording xdg-open script in a folder
 * that is the whole PATH. OpenUrl's launches show up in a log file, which the tests poll because
 * the script runs in a process of its own.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "OsTestEnv.h"
#include "platform/os/Os.h"
#include "tests/support/WaitFor.h"

namespace {

// A stand-in opener on PATH that records its argument count and first argument.
class OpenUrlTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string script = m_dir.Path() + "/xdg-open";
        // Each launch appends one line, so the address u alone gives "1|u". The shell's path is
        // absolute and printf is built into it, so the reduced PATH does not matter.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$ZOR_URL_LOG\"\n";
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }

    // Waits until the opener has recorded `lines` launches (the tests' deadline at most).
    std::string Recorded(int lines) const {
        std::string text;
        test::WaitFor([&] {
            text = ReadFile(m_log);
            return std::count(text.begin(), text.end(), '\n') >= lines;
        });
        return text;
    }

    TempFolder m_dir;
    std::string m_log = m_dir.Path() + "/launches.txt";
    ScopedEnv m_path{"PATH", m_dir.Path().c_str()};
    ScopedEnv m_logEnv{"ZOR_URL_LOG", m_log.c_str()};
};

TEST_F(OpenUrlTest, AddressIsOneArgumentAndNeverReachesAShell) {
    const std::string url = "http://example.invalid/a b?x=1&y=$(touch pwned);`id`|cat";
    plat::OpenUrl(url);
    EXPECT_EQ(Recorded(1), "1|" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(OpenUrlTest, EmptyOrOptionLikeAddressOpensNothing) {
    plat::OpenUrl("");
    plat::OpenUrl("--help");
    // A launch that must not happen cannot be waited for, so a good address follows and the log
    // must hold its line alone.
    plat::OpenUrl("http://example.invalid/");
    EXPECT_EQ(Recorded(1), "1|http://example.invalid/\n");
}

TEST(OpenUrlMissing, WithoutAnOpenerIsSilent) {
    TempFolder empty;
    ScopedEnv path("PATH", empty.Path().c_str());
    // The capture redirects the file descriptors themselves, so output of a child process would be
    // caught too.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    plat::OpenUrl("http://example.invalid/");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
