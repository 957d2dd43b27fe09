/*
 * Writes real log files through CLogMgr, CLogXml and the raise and log macros, then reads them
 * back and compares them line by line. Each LogTest case works in its own temporary folder, since
 * the log goes to a relative file name. The logger lives in an inner block that ends before the
 * file is read, so that the closing lines are there too. Lines that vary, such as times and system
 * details, are matched by small pattern helpers that have a test of their own. The cases also
 * share the global g_pLogMgr, which must be null again once a manager is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/window/Window.h"
#include "system/LogMgr.h"
#include "system/SysInfo.h"
#include "system/ZorException.h"

namespace fs = std::filesystem;

namespace {

// Comes back as the ClockSpeed text in the header test, where 0 is expected instead if the CPU
// reports no tsc.
constexpr uint32_t kTestClockMhz = 1234;

// Set at static initialisation, before any test can write a log header: no test process
// of this program pays the 500 ms clock measurement.
[[maybe_unused]] const bool kCpuClockSet = [] {
    // The variable's value is not read; it exists so that its initialiser runs this call before
    // main.
    SetCpuClockForTest(kTestClockMhz);
    return true;
}();

// Shape match for lines whose values vary: '#' is a run of one or more digits, '*' any run
// of characters; everything else is literal.
bool Like(const char* text, const char* pattern) {
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*') {
        // Tries the rest of the pattern at each position, including the terminator, so '*' also
        // matches nothing. The end test comes after the attempt for that reason.
        for (const char* t = text;; ++t) {
            if (Like(t, pattern + 1))
                return true;
            if (*t == '\0')
                return false;
        }
    }
    if (*pattern == '#') {
        // The cast matters: isdigit is undefined for negative values, which a plain char above 127
        // can give.
        if (!std::isdigit(static_cast<unsigned char>(*text)))
            return false;
        // The run is taken whole and not given back, so "#2" does not match "12". A pattern must
        // follow '#' with something other than a digit.
        while (std::isdigit(static_cast<unsigned char>(*text)))
            ++text;
        return Like(text, pattern + 1);
    }
    // At the end of the text the comparison with a literal fails, so the recursion does not step
    // past the terminator.
    return *text == *pattern && Like(text + 1, pattern + 1);
}

bool Like(const std::string& text, const std::string& pattern) {
    return Like(text.c_str(), pattern.c_str());
}

// A memory text: " nMB ", " nKB ", " nByte " in this order, each at most once.
bool IsByteSizeText(const std::string& text) {
    size_t pos = 0;
    // Each unit gets one try, in this order, and pos moves only on a match. In " 512MB  3KB " the
    // MB step moves pos from 0 to 7, the second of the two blanks, where the KB step starts. A
    // unit out of order or repeated leaves pos short of the end, while empty text passes with pos
    // 0.
    for (const std::string unit : {"MB", "KB", "Byte"}) {
        size_t end = pos + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        // The test on pos must come first: once the text is used up, end lies one past its size
        // and compare would throw.
        if (pos < text.size() && text[pos] == ' ' && end > pos + 1 &&
            text.compare(end, unit.size() + 1, unit + " ") == 0)
            pos = end + unit.size() + 1;
    }
    return pos == text.size();
}

// Each test writes its logs in a fresh folder that is the working folder meanwhile.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldDir = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "zorlog-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::current_path(m_dir);
    }
    void TearDown() override {
        // The process leaves the folder before it is removed, so the next test does not start in a
        // deleted directory.
        fs::current_path(m_oldDir);
        std::error_code ignored;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(m_dir, ignored);
    }

    // Lines of a file written with CR LF endings; fails on a lone CR or LF.
    static std::vector<std::string> ReadCrlfLines(const std::string& name) {
        // Binary mode, so the CR and LF bytes arrive just as written. A missing file gives no
        // lines and no failure here; the callers' own counts catch it.
        std::ifstream in(name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        std::string line;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                lines.push_back(line);
                line.clear();
                // Skips the LF; the loop's own increment has already been spent on the CR.
                // "a\r\nb\r\n" gives "a" and "b".
                ++i;
                continue;
            }
            EXPECT_TRUE(bytes[i] != '\r' && bytes[i] != '\n') << "bare line break at " << i;
            line += bytes[i];
        }
        // Text after the last CR LF is reported here and left out of the result.
        EXPECT_EQ(line, "") << "the file must end with CR LF";
        return lines;
    }

    // The pattern goes through Like, so '#' and '*' in it are wildcards; tests that need an exact
    // match use std::count instead.
    static size_t CountLines(const std::vector<std::string>& lines, const std::string& pattern) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return Like(l, pattern); });
    }

    // The id of a "<LogEvent id = " n ">" line, or -1.
    static int EventId(const std::string& line) {
        int id = -1;
        char end[3] = {};
        // The scan fetches the number and Like then checks the exact shape, because sscanf accepts
        // any amount of white space and a sign. Reading up to two characters after the quote
        // exposes trailing text: ">x" is not ">". As negative ids are refused, -1 can only mean no
        // event line.
        if (std::sscanf(line.c_str(), "<LogEvent id = \" %d \"%2s", &id, end) != 2 ||
            std::string(end) != ">" || !Like(line, "<LogEvent id = \" # \">"))
            return -1;
        return id;
    }

    fs::path m_oldDir;
    fs::path m_dir;
};

// Gives the text between an element's tags: "Error" for the Type line of an error. A line of
// another shape yields a marker text, which differs from an empty element and shows up in the
// failure message.
std::string Inner(const std::string& line, const std::string& element) {
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    // The length test comes first, so the subtraction below cannot wrap and the two tags cannot
    // overlap.
    if (line.size() < open.size() + close.size() || line.rfind(open, 0) != 0 ||
        line.compare(line.size() - close.size(), close.size(), close) != 0)
        return "<not a " + element + " line>";
    return line.substr(open.size(), line.size() - open.size() - close.size());
}

TEST(LogTestHelpers, LikeAndByteSizeTextRecogniseTheirShapes) {
    EXPECT_TRUE(Like("<Time>9:05:33</Time>", "<Time>#:#:#</Time>"));
    EXPECT_FALSE(Like("<Time>9::33</Time>", "<Time>#:#:#</Time>"));
    EXPECT_TRUE(Like("Linux 6.1 (x86_64) build 0 [#1 SMP]", "Linux #.# (*) build # [*]"));
    EXPECT_FALSE(Like("Linux 6.1 (x86_64) build 0", "Linux #.# (*) build # [*]"));
    for (const char* good : {"", " 1MB ", " 512MB  3KB  7Byte ", " 700Byte ", " 4KB "})
        EXPECT_TRUE(IsByteSizeText(good)) << good;
    // In turn: no digits, wrong order, no leading blank, no trailing blank, unknown unit, and a
    // unit given twice.
    for (const char* bad : {" MB ", " 3KB  1MB ", "1MB", " 1MB", " 1GB ", " 1MB  1MB "})
        EXPECT_FALSE(IsByteSizeText(bad)) << bad;
}

TEST_F(LogTest, DefaultLogHasHeaderAndOnlyErrorsWithCountedIds) {
    {
        CLogMgr logMgr;
        ASSERT_EQ(g_pLogMgr, &logMgr);
        // Ten events that are not written but still take ids 0 to 9, so the first error gets id
        // 10. The unwritten warning takes 11 and the second error 12, which makes 13 events in
        // all.
        for (int i = 0; i < 10; ++i)
            logMgr.Log(LOG_INFORMATION, "SysRoot.cpp", 40 + i, "CSysRoot::Startup1", "stage");
        // The markup characters are expected back unescaped, and the lone LF as a CR LF that
        // splits the message over two lines.
        logMgr.Log(LOG_ERROR, "Arc.cpp", 77, "CArcFile::StartArc", "a < b && c\nsecond line");
        logMgr.Log(LOG_WARNING, "Arc.cpp", 78, "CArcFile::StartArc", "not written");
        // The text is not a format string: the percent sign comes out as it went in.
        logMgr.Log(LOG_ERROR, "Wnd.cpp", 9, "CWindowWnd::Create", "100%");
        EXPECT_EQ(logMgr.CurrentSink()->EventCount(), 13u);
    }
    EXPECT_EQ(g_pLogMgr, nullptr);

    const CCpuInfo& cpu = CCpuInfo::Detect();
    const std::string clock = std::to_string(cpu.tsc ? kTestClockMhz : 0);
    // Entries are patterns for Like, compared one to one with the file's lines. The indexes 6, 12
    // and 13 used further down point at Started, Total and Available in this list, so a line added
    // above them shifts those too.
    const std::vector<std::string> expected = {
        R"(<?xml version = "1.0" encoding = "GB2312"?>)",
        "<!-- Generated by LogXml.cpp -->",
        "<RuntimeLog>",
        "<LogHeader>",
        "<Loglevel>Easy (level 1), only errors were logged</Loglevel>",
        "<Session>",
        "<Started>*:#:# #", // asctime: "Www Mmm dd hh:mm:ss yyyy" and its line break
        "</Started>",
        "<Enviroment>",
        "<OS>Linux #.# (*) build # [*]</OS>",
        // The drawing layer: nothing to ask on the null window backend.
        plat::IsNullWindowBackend() ? "<DX>Unknown</DX>" : "<DX>OpenGL #.#* [*]</DX>",
        "<Memory>",
        "<Total>*</Total>",
        "<Available>*</Available>",
        "</Memory>",
        "<CPU>",
        "<Family>" + CCpuInfo::GetFamilyText(cpu.brandIndex) + "</Family>",
        "<Vendor>" + std::string(cpu.vendor) + "</Vendor>",
        "<Feature>" + cpu.GetFeatureText() + "</Feature>",
        "<ClockSpeed>" + clock + "</ClockSpeed>",
        "</CPU>",
        "</Enviroment>",
        "</Session>",
        "</LogHeader>",
        R"(<LogEvent id = " 10 ">)",
        "<Type>Error</Type>",
        "<File>Arc.cpp</File>",
        "<Line>77</Line>",
        "<Function>CArcFile::StartArc</Function>",
        "<Message>a < b && c",
        "second line</Message>",
        "<Time>#:#:#</Time>",
        "</LogEvent>",
        R"(<LogEvent id = " 12 ">)",
        "<Type>Error</Type>",
        "<File>Wnd.cpp</File>",
        "<Line>9</Line>",
        "<Function>CWindowWnd::Create</Function>",
        "<Message>100%</Message>",
        "<Time>#:#:#</Time>",
        "</LogEvent>",
        "</RuntimeLog>",
    };

    const std::vector<std::string> lines = ReadCrlfLines(CLogMgr::kFileName);
    // Fatal, because the loop and the fixed indexes below rely on equal lengths.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(Like(lines[i], expected[i]))
            << "line " << i << ": " << lines[i] << "\n  expected: " << expected[i];
    // The pattern's '*' would accept any length, so the fixed width of the asctime text is checked
    // apart.
    EXPECT_EQ(lines[6].size(), std::string("<Started>Sat Dec 12 14:14:43 2026").size());
    EXPECT_TRUE(IsByteSizeText(Inner(lines[12], "Total"))) << lines[12];
    EXPECT_TRUE(IsByteSizeText(Inner(lines[13], "Available"))) << lines[13];
}

TEST_F(LogTest, LevelSelectsTheWrittenTypes) {
    struct Case {
        int level;
        const char* levelText;
        std::vector<std::string> written; // ids and types, in order
    };
    // A higher level adds types, but the ids stay the same: at level 0 the error still has id 2,
    // since the two events before it were counted.
    const Case cases[] = {
        {0, "Easy (level 1), only errors were logged", {"2 Error"}},
        {1, "Normal (level 2), errors and warnings were logged", {"1 Warning", "2 Error"}},
        {2, "Nerve (level 3), all entries were logged", {"0 Information", "1 Warning", "2 Error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A file per level, so that one round's events cannot be taken for another's.
        const std::string name = "level" + std::to_string(c.level) + ".xml";
        {
            CLogXml sink(name, c.level);
            sink.WriteEvent(LOG_INFORMATION, "f", 1, "F", "i");
            sink.WriteEvent(LOG_WARNING, "f", 2, "F", "w");
            sink.WriteEvent(LOG_ERROR, "f", 3, "F", "e");
            EXPECT_EQ(sink.EventCount(), 3u);
        }
        const std::vector<std::string> lines = ReadCrlfLines(name);
        EXPECT_EQ(CountLines(lines, std::string("<Loglevel>") + c.levelText + "</Loglevel>"), 1u);
        std::vector<std::string> written;
        // Stops one line early because the Type is read from the line after the id.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const int id = EventId(lines[i]);
            if (id >= 0)
                written.push_back(std::to_string(id) + " " + Inner(lines[i + 1], "Type"));
        }
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(LogTest, UncreatableFileSkipsWritesAndTheRunGoesOn) {
    // A folder under the log's own name makes the open fail whatever rights the user has.
    fs::create_directory(CLogMgr::kFileName); // the log cannot be opened as a file
    {
        CLogMgr logMgr;
        logMgr.Log(LOG_ERROR, "a.cpp", 1, "A::B", "lost");
        LogEventF(LOG_ERROR, "a.cpp", 2, "A::B", "lost %d", 2);
        EXPECT_THROW(ZOR_RAISE("A::B", "still thrown"), CZorException);
        // The direct call, LogEventF and the raise are all counted, although none of them reached
        // a file.
        EXPECT_EQ(logMgr.CurrentSink()->EventCount(), 3u);
    }
    EXPECT_TRUE(fs::is_directory(CLogMgr::kFileName));
    EXPECT_TRUE(fs::is_empty(CLogMgr::kFileName));
}

TEST_F(LogTest, ConcurrentWritersGetUniqueIdsAndWholeEvents) {
    constexpr int kThreads = 8, kEventsEach = 100;
    {
        CLogXml sink("threads.xml", 2);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&sink, t] {
                // t is captured by value, as the loop changes it while threads run. The sink is
                // captured by reference, so the joins must come before its block ends.
                for (int i = 0; i < kEventsEach; ++i)
                    sink.WriteEvent(LOG_ERROR, "T.cpp", t, "Loader::Run", "loading");
            });
        for (std::thread& thread : threads)
            thread.join();
        // Read after the joins, when no writer is left: 8 x 100 = 800.
        EXPECT_EQ(sink.EventCount(), uint32_t{kThreads * kEventsEach});
    }
    const std::vector<std::string> lines = ReadCrlfLines("threads.xml");
    std::set<int> ids;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int id = EventId(lines[i]);
        if (id < 0)
            continue;
        ids.insert(id);
        // An event's eight lines are never interleaved with another's.
        ASSERT_LT(i + 7, lines.size());
        EXPECT_EQ(lines[i + 1], "<Type>Error</Type>");
        EXPECT_EQ(lines[i + 5], "<Message>loading</Message>");
        EXPECT_EQ(lines[i + 7], "</LogEvent>");
    }
    // 800 distinct ids with lowest 0 and highest 799 leave no room for a gap; a repeated id would
    // make the set smaller.
    ASSERT_EQ(ids.size(), size_t{kThreads * kEventsEach});
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), kThreads * kEventsEach - 1);
}

TEST_F(LogTest, RaiseErrorLogsThenThrowsTheTextCutAt511) {
    const std::string outside(600, 'x');
    std::string thrown;
    {
        CLogMgr logMgr;
        try {
            ZOR_RAISE("CArcFile::StartArc", "Can't open arc index file [%s]", outside.c_str());
        } catch (const CZorException& e) {
            // Copied into a string outside the block, since the exception ends with the handler.
            // It stays empty if nothing is thrown, and the comparison below then fails.
            thrown = e.what();
        }
        EXPECT_EQ(logMgr.CurrentSink()->EventCount(), 1u);
    }
    // The text before the argument takes 27 characters, so 484 of the 600 x's fit and the closing
    // bracket is lost. The exception and the log must both carry this same cut text.
    const std::string expected = ("Can't open arc index file [" + outside).substr(0, 511);
    EXPECT_EQ(thrown, expected);

    const std::vector<std::string> lines = ReadCrlfLines(CLogMgr::kFileName);
    EXPECT_EQ(CountLines(lines, R"(<LogEvent id = " 0 ">)"), 1u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "<Message>" + expected + "</Message>"), 1);
    EXPECT_EQ(CountLines(lines, "<Function>CArcFile::StartArc</Function>"), 1u);
    // The macro records the file that raises; '*' allows for a path in front of the name.
    EXPECT_EQ(CountLines(lines, "<File>*LogTest.cpp</File>"), 1u);
}

TEST_F(LogTest, WithoutLogManagerNothingIsWrittenButRaiseStillThrows) {
    // Holds only if each earlier manager in this process reset the pointer when it was destroyed.
    ASSERT_EQ(g_pLogMgr, nullptr);
    LogEventF(LOG_ERROR, "a.cpp", 1, "A::B", "%s", "dropped");
    EXPECT_THROW(ZOR_RAISE("A::B", "%d", 7), CZorException);
    EXPECT_FALSE(fs::exists(CLogMgr::kFileName));
}

TEST_F(LogTest, LogEventFFormatsAndCutsAt511) {
    const std::string outside(700, 'y');
    {
        CLogMgr logMgr;
        ZOR_LOG(LOG_ERROR, "CRes::Load", "%s|%d", outside.c_str(), 5);
        ZOR_LOG(LOG_ERROR, "CRes::Load", "code %d of %s", 42, "<&>");
    }
    const std::vector<std::string> lines = ReadCrlfLines(CLogMgr::kFileName);
    // The argument alone fills the limit, so the "|5" after it is cut off.
    const std::string cut = "<Message>" + std::string(511, 'y') + "</Message>";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), cut), 1);
    EXPECT_EQ(CountLines(lines, "<Message>code 42 of <&></Message>"), 1u);
}

} // namespace
