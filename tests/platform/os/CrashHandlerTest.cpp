/*
 * Makes a forked child install the crash handler and die, then reads back in the parent what the
 * handler appended to the log. A table of raised signals checks that the log's old content
 * survives, that two tagged lines follow it and that the child still dies of the same signal. A
 * separate test takes a real memory fault and checks that the logged address lies near the start
 * of the faulting function. Parent and child meet through the log file, so its path is settled
 * before the fork. The last test is apart from this and checks the path of the running program.
 */
#include <csignal>
#include <cstdint>
#include <string>

#include "OsTestEnv.h"
#include "platform/os/Os.h"

namespace {

struct CrashLines {
    std::string code;
    std::string addr;
};

// Splits "<ExceptionCode>x</ExceptionCode>\r\n<ExceptionAddr>y</ExceptionAddr>\r\n" found
// at the end of text; false when the two lines are not exactly there, CRLF ends included.
bool ParseCrashLines(const std::string& text, std::string::size_type from, CrashLines& out) {
    const std::string codeOpen = "<ExceptionCode>";
    // The end of the first line and the start of the second are searched as one string, so
    // anything between the two lines makes the parse fail.
    const std::string codeClose = "</ExceptionCode>\r\n<ExceptionAddr>";
    const std::string addrClose = "</ExceptionAddr>\r\n";
    // A from equal to the text's size, as with an empty log and 0, gives false here; a larger one
    // would make compare throw std::out_of_range.
    if (text.compare(from, codeOpen.size(), codeOpen) != 0) {
        return false;
    }
    const auto codeStart = from + codeOpen.size();
    const auto codeEnd = text.find(codeClose, codeStart);
    if (codeEnd == std::string::npos) {
        return false;
    }
    const auto addrStart = codeEnd + codeClose.size();
    const auto addrEnd = text.find(addrClose, addrStart);
    // The first closing tag found must also end the text, so a second record after the first one
    // is refused.
    if (addrEnd == std::string::npos || addrEnd + addrClose.size() != text.size()) {
        return false;
    }
    out.code = text.substr(codeStart, codeEnd - codeStart);
    out.addr = text.substr(addrStart, addrEnd - addrStart);
    return true;
}

bool IsLowerHex(const std::string& s, std::size_t minLen, std::size_t maxLen) {
    return s.size() >= minLen && s.size() <= maxLen &&
           s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

struct CrashCase {
    const char* name;
    int sig;
    const char* code;
};

class CrashHandlerTest : public testing::TestWithParam<CrashCase> {
protected:
    // The default "fast" death test forks: the child writes to this test's own folder.
    TempFolder m_dir;
    // Members are initialised in declaration order, so m_dir has to stay above this line.
    std::string m_log = m_dir.Path() + "/defaultlog.xml";
};

TEST_P(CrashHandlerTest, AppendsTwoLinesAndDiesOfTheSignal) {
    const CrashCase& c = GetParam();
    const std::string before = "<LogEvent/>\n";
    std::ofstream(m_log) << before;
    EXPECT_EXIT(
        {
            plat::InstallCrashHandler(m_log.c_str());
            std::raise(c.sig);
        },
        testing::KilledBySignal(c.sig), "");

    const std::string text = ReadFile(m_log);
    ASSERT_EQ(text.compare(0, before.size(), before), 0) << text;
    CrashLines lines;
    ASSERT_TRUE(ParseCrashLines(text, before.size(), lines)) << text;
    EXPECT_EQ(lines.code, c.code);
    ASSERT_TRUE(IsLowerHex(lines.addr, 8, 16)) << lines.addr;
    EXPECT_NE(std::stoull(lines.addr, nullptr, 16), 0u);
}

// Each code is the signal's Linux number as eight hex digits: SIGSEGV is 11, hence 0000000b.
INSTANTIATE_TEST_SUITE_P(
    Table, CrashHandlerTest,
    testing::Values(CrashCase{"Segv", SIGSEGV, "0000000b"}, CrashCase{"Bus", SIGBUS, "00000007"},
                    CrashCase{"Ill", SIGILL, "00000004"}, CrashCase{"Fpe", SIGFPE, "00000008"},
                    CrashCase{"Abort", SIGABRT, "00000006"}),
    [](const testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

// Reads a word from an address where nothing is mapped.
[[gnu::noinline]] int TouchUnmapped() {
    // volatile keeps the compiler from treating the address as a known constant and dropping or
    // moving the read.
    volatile uintptr_t bad = 0x10;
    return *reinterpret_cast<volatile int*>(bad);
}

TEST(CrashHandlerFault, AddressIsTheFaultingInstruction) {
    TempFolder dir;
    const std::string log = dir.Path() + "/defaultlog.xml";
    EXPECT_EXIT(
        {
            plat::InstallCrashHandler(log.c_str());
            TouchUnmapped();
        },
        testing::KilledBySignal(SIGSEGV), "");

    CrashLines lines;
    ASSERT_TRUE(ParseCrashLines(ReadFile(log), 0, lines));
    EXPECT_EQ(lines.code, "0000000b");
    // The instruction, not the data address the fault was about.
    const uint64_t addr = std::stoull(lines.addr, nullptr, 16);
    const auto start = reinterpret_cast<uint64_t>(&TouchUnmapped);
    EXPECT_GE(addr, start);
    // The function's size is not known here, so 4096 bytes from its start serve as the upper
    // bound. The data address 0x10 would already fail the lower one.
    EXPECT_LT(addr, start + 4096);
}

TEST(ModulePath, NamesThisTestProgram) {
    const std::string path = plat::GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("test-", 0), 0u) << path;
}

} // namespace
