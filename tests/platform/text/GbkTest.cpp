/*
 * Checks conversions between GBK and both UTF-8 and wide text, along with the helpers built around
 * them. Whole strings are converted both ways, with a question mark for what cannot be converted,
 * while a separate variant drops such characters. Gbk adds a cache shared by all threads that
 * returns the same pointer for the same text. The remaining tests cover cutting GBK text at a byte
 * limit without splitting a character and looking up the code point of one character.
 */
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using plat::Gbk;
using plat::GbkPrefixLength;
using plat::GbkToUtf8;
using plat::Utf8ToGbk;

// Checked against `iconv -f UTF-8 -t GBK`.
const std::string kLostConnectionGbk =
    "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF\x21";

TEST(GbkConversion, KnownPhraseBecomesItsGbkBytes) {
    EXPECT_EQ(Utf8ToGbk("与服务器连接中断!"), kLostConnectionGbk);
    EXPECT_EQ(std::string(Gbk("与服务器连接中断!")), kLostConnectionGbk);
    EXPECT_EQ(GbkToUtf8(kLostConnectionGbk), "与服务器连接中断!");
}

// Equality holds because every sample character has a GBK code; others would come back as question
// marks.
TEST(GbkConversion, RoundTripKeepsText) {
    for (const char* text :
         {"", "plain ASCII 123", "窗口初始化", "Korvalin 切换分辨率失败 v1", "「全角」，标点。"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GbkToUtf8(Utf8ToGbk(text)), text);
    }
}

TEST(GbkConversion, EmbeddedZeroIsKept) {
    // The length is given because a plain literal would end at the zero. One byte, the zero and
    // three bytes of UTF-8 make 5; in GBK the last character takes two, which makes 4.
    const std::string utf8("a\0中", 5);
    const std::string gbk = Utf8ToGbk(utf8);
    ASSERT_EQ(gbk.size(), 4u);
    EXPECT_EQ(gbk[1], '\0');
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

struct BadInput {
    const char* name;
    std::string input;
    // Picks the direction: true converts input from UTF-8 to GBK, false from GBK to UTF-8.
    bool fromUtf8;
    std::string expected;
};

class GbkBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(GbkBadInput, ReplacedWithQuestionMark) {
    const BadInput& c = GetParam();
    EXPECT_EQ(c.fromUtf8 ? Utf8ToGbk(c.input) : GbkToUtf8(c.input), c.expected);
}

// The number of marks is part of the contract. A sequence cut short, E4 B8, gives one mark, but
// the overlong C0 AF gives two, one for each byte. After a bad trail byte only the lead is
// replaced: in D6 21 the 21 is a plain "!" and survives.
INSTANTIATE_TEST_SUITE_P(
    Table, GbkBadInput,
    testing::Values(BadInput{"StrayUtf8Byte", "a\x80z", true, "a?z"},
                    BadInput{"Utf8CutAtEnd", "a\xE4\xB8", true, "a?"},
                    BadInput{"Utf8Overlong", "\xC0\xAFx", true, "??x"},
                    // A valid character GBK has no code for: one mark for the whole character.
                    BadInput{"UnmappableEmoji", "a\xF0\x9F\x98\x80z", true, "a?z"},
                    BadInput{"GbkLeadAtEnd", "ab\xD6", false, "ab?"},
                    BadInput{"GbkBadTrail", "\xD6\x21x", false, "?!x"},
                    BadInput{"GbkLoneFF", "\xFF!", false, "?!"}),
    [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

TEST(GbkCache, SameTextGivesSamePointer) {
    const char* first = Gbk("公告板初始化");
    std::string copy = "公告板初始化"; // same contents from another address
    // Comparing pointers shows that the cache goes by contents and not by the caller's address.
    EXPECT_EQ(Gbk(copy.c_str()), first);
    EXPECT_NE(Gbk("横幅初始化"), first);
    EXPECT_STREQ(Gbk(nullptr), "");
}

TEST(GbkCache, ThreadsShareOneEntry) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread writes its own element and no lock is needed.
    std::vector<const char*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&seen, i] {
            for (int n = 0; n < 200; ++n) {
                seen[i] = Gbk("歌曲管理初始化");
                // Fifty other texts, repeated by all threads, make the cache grow while the shared
                // entry is in use; its pointer must not change.
                Gbk(std::to_string(n % 50).c_str());
            }
        });
    }
    for (auto& t : threads) {
        // The results may be read only after all threads have ended.
        t.join();
    }
    for (const char* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
    EXPECT_EQ(GbkToUtf8(seen[0]), "歌曲管理初始化");
}

struct PrefixCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::size_t expected;
};

class GbkPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(GbkPrefix, NeverSplitsACharacter) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(GbkPrefixLength(c.text, c.maxBytes), c.expected);
}

// For the five bytes a D6 D0 CE C4, a limit of 2 falls inside the first pair and gives 1, while 3
// ends right after it and gives 3. Text that fits the limit counts in full, even when it ends in a
// lone lead byte.
INSTANTIATE_TEST_SUITE_P(
    Table, GbkPrefix,
    testing::Values(PrefixCase{"AsciiCut", "abcdef", 4, 4},
                    PrefixCase{"AsciiShorter", "abc", 10, 3}, PrefixCase{"Zero", "\xD6\xD0", 0, 0},
                    PrefixCase{"MiddleOfPair", "a\xD6\xD0\xCE\xC4", 2, 1},
                    PrefixCase{"ExactFit", "a\xD6\xD0\xCE\xC4", 3, 3},
                    PrefixCase{"WholeText", "a\xD6\xD0\xCE\xC4", 5, 5},
                    // A trail byte in the ASCII range still belongs to its lead byte.
                    PrefixCase{"AsciiTrail", "\x81\x40!", 1, 0},
                    PrefixCase{"LeadAtEnd", "ab\xD6", 3, 3}),
    [](const testing::TestParamInfo<PrefixCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST(GbkCodePoint, OneCharacterToItsCodePoint) {
    // A trail of 0 stands for a single-byte character, and a code of 0 means that the bytes form
    // no character.
    const struct {
        unsigned char lead, trail;
        char32_t code;
    } cases[] = {
        {'A', 0, U'A'},          {0xD6, 0xD0, U'中'}, {0xD3, 0xEB, U'与'},
        {0xA1, 0xA1, U'\u3000'}, {0x81, 0x40, U'丂'}, // the first GBK extension character
        {0x80, 0x41, 0},                              // not a lead byte
        {0xD6, 0x7F, 0},                              // not a trail byte
        {0xFF, 0xA1, 0},         {0xD6, 0x00, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::GbkCodePoint(c.lead, c.trail), c.code)
            << int{c.lead} << " " << int{c.trail};
    }
}

} // namespace

namespace {

// Typed and pasted text: what has no GBK form is left out, never turned into "?".
TEST(GbkDropping, CharactersWithoutGbkFormAreLeftOut) {
    struct Case {
        const char* input;
        const char* expectedUtf8;
    } cases[] = {
        {"你好\xF0\x9F\x98\x80" "abc", "你好abc"}, // an emoji
        {"a\x80z", "az"},                          // a stray byte
        {"a\xE4\xB8", "a"},                        // cut at the end
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedUtf8);
        // The expected text goes through the ordinary conversion, so it must hold only characters
        // that GBK has.
        EXPECT_EQ(plat::Utf8ToGbkDropping(c.input), Utf8ToGbk(c.expectedUtf8));
    }
}

} // namespace

namespace {

// Wide names (the video library's) from the client's GBK names and back.
TEST(GbkWide, NamesConvertBothWays) {
    const struct {
        std::string gbk;
        std::wstring wide;
    } cases[] = {
        {"music\\vktm1.ogg", L"music\\vktm1.ogg"},
        {"20261213_191100.avi", L"20261213_191100.avi"},
        {kLostConnectionGbk, L"与服务器连接中断!"},
        {"\xD6\xD0\x5C", L"中\\"}, // a '\' after a character stays a separator
        {"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::GbkToWide(c.gbk), c.wide) << c.gbk;
        // Each pair has to convert exactly in both directions, so only names without replacements
        // belong in this table.
        EXPECT_EQ(plat::WideToGbk(c.wide), c.gbk) << c.gbk;
    }
}

TEST(GbkWide, BadBytesAndUnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(plat::GbkToWide("a\xD6"), L"a?");           // a lead byte cut off
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \x7F escape. 7F is no trail byte, so it stays as a character of its own.
    EXPECT_EQ(plat::GbkToWide("\xD6\x7F" "b"), L"?\x7F" "b"); // a stray lead byte only
    EXPECT_EQ(plat::GbkToWide("\xFF" "c"), L"?c");
    EXPECT_EQ(plat::WideToGbk(L"x\U0001F600y"), "x?y"); // no GBK form
    // A lone surrogate cannot be written as a universal character name in a literal, hence the
    // cast.
    EXPECT_EQ(plat::WideToGbk(std::wstring(1, static_cast<wchar_t>(0xD800))), "?");
}

} // namespace
