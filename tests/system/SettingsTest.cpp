#include <gtest/gtest.h>

#include <fstream>

#include "system/Settings.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Settings, FileOverridesDefaultsAndOnlyKnownNames) {
    test::ScopedTempDir dir;
    zor::LoadSettings(); // no file: the project's defaults
    EXPECT_EQ(zor::GetSetting(zor::kExitPageUrl), "");

    std::ofstream("settings.ini") << "# comment\n"
                                     "exit_page_url =  https://example.org/bye  \n"
                                     "not_a_setting = x\n"
                                     "no equals sign\n";
    zor::LoadSettings();
    EXPECT_EQ(zor::GetSetting(zor::kExitPageUrl), "https://example.org/bye");
    EXPECT_EQ(zor::GetSetting(zor::kServerPublicKey), "");
    EXPECT_EQ(zor::GetSetting("not_a_setting"), "");

    zor::LoadSettings("missing.ini");
    EXPECT_EQ(zor::GetSetting(zor::kExitPageUrl), "");
}

} // namespace
