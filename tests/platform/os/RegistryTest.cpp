#include <string>

#include "OsTestEnv.h"
#include "platform/os/Os.h"

namespace {

using plat::RegWriteDword;
using plat::RegWriteString;

class RegistryTest : public testing::Test {
protected:
    std::string File() const { return m_dir.Path() + "/cfg/ZorOnline/registry.ini"; }

    TempFolder m_dir;
    // The folders below it do not exist yet.
    std::string m_config = m_dir.Path() + "/cfg";
    // Initialised last because it needs m_config, which in turn needs m_dir.
    ScopedEnv m_env{"XDG_CONFIG_HOME", m_config.c_str()};
};

TEST_F(RegistryTest, StartupValuesGoToTheirSections) {
    ASSERT_TRUE(
        RegWriteString("HKEY_LOCAL_MACHINE", "Software\\Quenta\\Korvalin", "Path", "/opt/zor/"));
    ASSERT_TRUE(RegWriteDword("HKEY_CURRENT_USER", "Software\\GNU\\Xvid", "display_status", 0));
    EXPECT_EQ(ReadFile(File()), "[HKEY_LOCAL_MACHINE\\Software\\Quenta\\Korvalin]\n"
                                "Path=/opt/zor/\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\GNU\\Xvid]\n"
                                "display_status=0\n");
}

// A replaced line keeps its place but takes the new spelling of the name, Path becoming PATH,
// while the section keeps its first spelling. Build joins the first section although another one
// already follows it.
TEST_F(RegistryTest, SameKeyReplacesItsLineAndNewKeysJoinTheirSection) {
    ASSERT_TRUE(RegWriteString("HKEY_LOCAL_MACHINE", "Software\\Quenta\\Korvalin", "Path", "/a/"));
    ASSERT_TRUE(RegWriteDword("HKEY_CURRENT_USER", "Software\\GNU\\Xvid", "display_status", 1));
    // Registry names ignore case.
    ASSERT_TRUE(RegWriteString("HKEY_LOCAL_MACHINE", "software\\quenta\\korvalin", "PATH", "/b/"));
    // The largest 32-bit value shows that the number is written unsigned; as a signed one it would
    // read -1.
    ASSERT_TRUE(
        RegWriteDword("HKEY_LOCAL_MACHINE", "Software\\Quenta\\Korvalin", "Build", 4294967295u));
    ASSERT_TRUE(RegWriteDword("HKEY_CURRENT_USER", "Software\\GNU\\Xvid", "display_status", 0));
    EXPECT_EQ(ReadFile(File()), "[HKEY_LOCAL_MACHINE\\Software\\Quenta\\Korvalin]\n"
                                "PATH=/b/\n"
                                "Build=4294967295\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\GNU\\Xvid]\n"
                                "display_status=0\n");
}

TEST_F(RegistryTest, ValueStaysOnOneLineAndEndsAtZero) {
    // The client writes its whole fixed-size path buffer.
    std::string value("/opt/a\nb\\c", 10);
    // Ten bytes of text and 250 zeros make 260 bytes, and everything from the first zero on is
    // dropped. In what is left the line break becomes a backslash and an n, and the backslash is
    // doubled, so the two stay distinguishable.
    value.append(250, '\0');
    ASSERT_TRUE(RegWriteString("HKEY_LOCAL_MACHINE", "Software", "Path", value));
    ASSERT_TRUE(RegWriteString("HKEY_LOCAL_MACHINE", "Software", "Next", "x"));
    EXPECT_EQ(ReadFile(File()), "[HKEY_LOCAL_MACHINE\\Software]\n"
                                "Path=/opt/a\\nb\\\\c\n"
                                "Next=x\n");
}

struct BadKey {
    // Becomes part of the test's name, where googletest accepts no spaces or punctuation.
    const char* label;
    const char* subkey;
    const char* name;
};

class RegistryBadKey : public RegistryTest, public testing::WithParamInterface<BadKey> {};

TEST_P(RegistryBadKey, IsRefusedAndWritesNothing) {
    EXPECT_FALSE(RegWriteDword("HKEY_CURRENT_USER", GetParam().subkey, GetParam().name, 1));
    // The folders are new for each test, so a missing file shows that nothing was written at all.
    EXPECT_FALSE(std::filesystem::exists(File()));
}

// Each entry would break the line format: an empty name leaves nothing before the equals sign,
// "a=b" would split in the wrong place, "[x]" would look like a section and a line break would
// start a new line.
INSTANTIATE_TEST_SUITE_P(Table, RegistryBadKey,
                         testing::Values(BadKey{"EmptyName", "Software", ""},
                                         BadKey{"NullName", "Software", nullptr},
                                         BadKey{"EqualsInName", "Software", "a=b"},
                                         BadKey{"SectionLikeName", "Software", "[x]"},
                                         BadKey{"BreakInName", "Software", "a\nb"},
                                         BadKey{"BreakInSubkey", "Soft\nware", "a"}),
                         [](const testing::TestParamInfo<BadKey>& info) {
                             return info.param.label;
                         });

// Both variables are set because a relative XDG_CONFIG_HOME has to be passed over in favour of
// .config under HOME.
TEST(RegistryHome, WithoutConfigHomeUsesDotConfig) {
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored"); // must be absolute to count
    ASSERT_TRUE(RegWriteDword("HKEY_CURRENT_USER", "Software\\GNU\\Xvid", "display_status", 0));
    EXPECT_EQ(ReadFile(home.Path() + "/.config/ZorOnline/registry.ini"),
              "[HKEY_CURRENT_USER\\Software\\GNU\\Xvid]\ndisplay_status=0\n");
}

} // namespace
