/*
 * Puts numbers, strings and raw blocks into a CMsg and reads them back, checking the exact bytes,
 * the read position and the mark for a body that ran out. Bodies are built with << and WriteData,
 * or set whole through SetBody where a test needs one that << would not produce, such as a string
 * without its terminator. Reads have to follow the order of the writes, because the body holds no
 * field types.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/Netvio.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(MsgFields, NumbersAreLittleEndianWithTheirOwnWidths) {
    CMsg msg;
    msg.ID(2030) << uint8_t{0x12} << uint16_t{0x3456} << uint32_t{0x789ABCDE} << int8_t{-2}
                 << int16_t{-3} << int32_t{-4};
    // 1 + 2 + 4 + 1 + 2 + 4 = 14 bytes, with nothing between the fields. Negative numbers are
    // two's complement: -3 in 16 bits is 0xFFFD, stored as FD FF.
    const std::vector<uint8_t> expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78,
                                           0xFE, 0xFD, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(msg.Body(), expected);
    EXPECT_EQ(msg.GetID(), 2030);

    uint8_t a = 0;
    uint16_t b = 0;
    uint32_t c = 0;
    int8_t d = 0;
    int16_t e = 0;
    int32_t f = 0;
    msg >> a >> b >> c >> d >> e >> f;
    EXPECT_EQ(a, 0x12);
    EXPECT_EQ(b, 0x3456);
    EXPECT_EQ(c, 0x789ABCDEu);
    EXPECT_EQ(d, -2);
    EXPECT_EQ(e, -3);
    EXPECT_EQ(f, -4);
    EXPECT_FALSE(msg.IsShort());
}

TEST(MsgFields, ReadingPastTheEndGivesZerosAndMarksShort) {
    CMsg msg;
    msg << uint16_t{0xBEEF};
    // All ones beforehand, so zeros in the upper half prove that the read wrote them.
    uint32_t wide = 0xFFFFFFFF;
    msg >> wide;
    // The two bytes that exist are read; the missing ones are zeros.
    EXPECT_EQ(wide, 0xBEEFu);
    EXPECT_TRUE(msg.IsShort());

    uint8_t more = 0xFF;
    char text[8] = "junk";
    std::string str = "junk";
    msg >> more >> text >> str;
    EXPECT_EQ(more, 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(str, "");

    uint8_t block[4] = {9, 9, 9, 9};
    EXPECT_FALSE(msg.ReadData(block, sizeof(block)));
    EXPECT_EQ(std::vector<uint8_t>(block, block + 4), std::vector<uint8_t>(4, 0));

    // Clear rewinds and drops the short mark but keeps the body, so the same two bytes can be read
    // again.
    msg.Clear();
    EXPECT_FALSE(msg.IsShort());
    uint16_t again = 0;
    msg >> again;
    EXPECT_EQ(again, 0xBEEF);
    EXPECT_FALSE(msg.IsShort());
}

TEST(MsgFields, StringsAndBlocksKeepTheirOrder) {
    CMsg msg;
    const uint8_t block[3] = {1, 2, 3};
    msg << "first" << std::string("second") << uint8_t{7};
    msg.WriteData(block, sizeof(block));
    msg << "";

    char first[21];
    std::string second;
    uint8_t seven = 0;
    uint8_t got[3] = {};
    char empty[4] = "x";
    msg >> first >> second >> seven;
    EXPECT_TRUE(msg.ReadData(got, sizeof(got)));
    msg >> empty;
    EXPECT_STREQ(first, "first");
    EXPECT_EQ(second, "second");
    EXPECT_EQ(seven, 7);
    EXPECT_EQ(std::memcmp(got, block, 3), 0);
    EXPECT_STREQ(empty, "");
    EXPECT_FALSE(msg.IsShort());
    // 6 + 7 + 1 + 3 + 1 = 18 bytes: each string carries a terminating zero, so even the empty one
    // takes a byte.
    EXPECT_EQ(msg.ReadPos(), msg.Body().size());
}

struct StringCase {
    const char* name;
    std::string body;
    // Buffer size, terminator included. Size 4 leaves three bytes for text: of "ab" and the pair
    // D6 D0 only "ab" is kept, since D6 alone would be half a character.
    std::size_t size;
    std::string expected;
    bool isShort;
};

// Every body that is not short ends with the marker byte 0x7A after the string: reading it
// shows that the rest of a long string was skipped.
const StringCase kStringCases[] = {
    {"fits", std::string("abc\0z", 5), 8, "abc", false},
    {"exactly size - 1", std::string("abcd\0z", 6), 5, "abcd", false},
    {"longer, cut", std::string("abcdefgh\0z", 10), 5, "abcd", false},
    {"longer, cut before a double-byte char", std::string("ab\xD6\xD0\xCE\xC4\0z", 8), 4, "ab",
     false},
    {"longer, double-byte char fits", std::string("ab\xD6\xD0\xCE\xC4\0z", 8), 5, "ab\xD6\xD0",
     false},
    {"longer, cut after a double-byte char", std::string("a\xD6\xD0\xCE\xC4\0z", 7), 5, "a\xD6\xD0",
     false},
    {"trail byte in ASCII range stays with its lead", std::string("\x81\x41\x42\0z", 5), 2, "",
     false},
    {"buffer of one byte", std::string("abc\0z", 5), 1, "", false},
    {"empty string", std::string("\0z", 2), 8, "", false},
    {"missing terminator", "abc", 8, "abc", true},
    {"missing terminator, longer than the buffer", "abcdef", 4, "abc", true},
    {"missing terminator, cut at a double-byte char", "ab\xD6\xD0", 4, "ab", true},
    {"past the end", "", 8, "", true},
};

TEST(MsgStrings, BoundedReads) {
    for (const StringCase& c : kStringCases) {
        SCOPED_TRACE(c.name);
        CMsg msg;
        msg.SetBody(Bytes(c.body));
        // The four extra bytes lie past the size given to ReadString, so an overrun shows up as a
        // changed '#'.
        std::vector<char> buf(c.size + 4, '#');
        msg.ReadString(buf.data(), c.size);
        EXPECT_EQ(std::string(buf.data()), c.expected);
        // Nothing is written beyond the caller's size.
        EXPECT_EQ(std::string(buf.data() + c.size, 4), "####");
        EXPECT_EQ(msg.IsShort(), c.isShort);
        if (!c.isShort) {
            uint8_t marker = 0;
            msg >> marker;
            EXPECT_EQ(marker, 'z');
            EXPECT_FALSE(msg.IsShort());
        }
    }
}

// Reading into a std::string has no buffer size to cut at. Without a terminator it takes what is
// there and still marks the message short.
TEST(MsgStrings, UnboundedReadTakesTheWholeString) {
    CMsg msg;
    const std::string longText(3000, 'q');
    msg << longText << "next";
    std::string a;
    std::string b;
    msg >> a >> b;
    EXPECT_EQ(a, longText);
    EXPECT_EQ(b, "next");

    CMsg open;
    open.SetBody(Bytes("unterminated"));
    std::string c;
    open >> c;
    EXPECT_EQ(c, "unterminated");
    EXPECT_TRUE(open.IsShort());
}

} // namespace
