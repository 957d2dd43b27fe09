/*
 * Checks that LoadSettings lays the known names of an ini file over built-in defaults, and that
 * the getters return them as text, numbers or bytes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "system/Settings.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Settings, FileOverridesDefaultsAndOnlyKnownNames) {
    test::ScopedTempDir dir;
    zor::LoadSettings(); // no file: the project's defaults
    EXPECT_EQ(zor::GetSetting(zor::kExitPageUrl), "");

    // The spaces around the address are there to be trimmed. Comments, unknown names and lines
    // without an equals sign must be skipped without stopping the read.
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

namespace {

TEST(Settings, NumbersAndBytes) {
    test::ScopedTempDir dir;
    std::ofstream("settings.ini") << "archive_seed = 0x10\n"
                                     "scramble_multiplier = 12x\n"
                                     "serverconfig_key = 00ff7A\n";
    zor::LoadSettings();
    EXPECT_EQ(zor::GetSettingU32(zor::kArchiveSeed, 7), 16u);
    // The trailing x rejects the whole value, so the caller's fallback 7 comes back and not 12.
    EXPECT_EQ(zor::GetSettingU32(zor::kScrambleMultiplier, 7), 7u); // does not parse
    EXPECT_EQ(zor::GetSettingBytes(zor::kServerConfigKey), (std::vector<uint8_t>{0, 0xff, 0x7a}));
    // Settings outlive the test, so loading a missing file restores the defaults for whatever runs
    // next.
    zor::LoadSettings("missing.ini");
    EXPECT_EQ(zor::GetSettingBytes(zor::kServerConfigKey).size(), 8u);
}

} // namespace
