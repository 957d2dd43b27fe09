/*
 * Pins the exact results of the CRC and of the byte scrambler, since data written with one seed
 * and multiplier must read back with the same pair. The scrambler works in place on a begin and
 * end pointer. Its multiplier is either passed in or taken from a process-wide setting, which the
 * tests share, so a test that changes it has to put it back.
 */
#include "system/Checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint8_t* Begin(std::string& s) {
    return reinterpret_cast<uint8_t*>(s.data());
}

uint8_t* End(std::string& s) {
    return Begin(s) + s.size();
}

TEST(Crc32, StandardCheckValues) {
    const struct {
        std::string data;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(3, '\0'), 0xFF41D912u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Crc32(c.data.data(), static_cast<uint32_t>(c.data.size())), c.crc) << c.data;
    }
}

TEST(Scramble, UndoesWithTheSameSeedAndMultiplierOnly) {
    // The text holds zero bytes, so its length of 32 is given; a plain literal would stop at the
    // first zero.
    const std::string original =
        std::string("UI\\LOGIN\\ZORLOGIN.XML\0DRESS.TXT\0", 32) + std::string(300, 'x');
    const struct {
        uint32_t seed, multiplier;
    } cases[] = {{0x5a3c96e1u, 0x41c64e6du}, {1, 0x10001u}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::string data = original;
        ScrambleBytes(c.seed, Begin(data), End(data), c.multiplier);
        EXPECT_NE(data, original);
        std::string wrong = data;
        // For the last case the seed wraps from 0xFFFFFFFF to 0, which changes no bytes, so the
        // data stays scrambled and still differs from the original.
        UnscrambleBytes(c.seed + 1, Begin(wrong), End(wrong), c.multiplier);
        EXPECT_NE(wrong, original);
        UnscrambleBytes(c.seed, Begin(data), End(data), c.multiplier);
        EXPECT_EQ(data, original);
    }
}

TEST(Scramble, SeedZeroLeavesTheBytes) {
    std::string data = "unchanged \x01\xFF";
    ScrambleBytes(0, Begin(data), End(data), 0x41c64e6du);
    UnscrambleBytes(0, Begin(data), End(data), 0x41c64e6du);
    // A zero state stays zero under multiplication, whichever multiplier is in force.
    UnscrambleBytes(0, Begin(data), End(data));
    EXPECT_EQ(data, "unchanged \x01\xFF");
}

TEST(Scramble, StepsTheStateBeforeEachByteAndSubtractsBits16To23) {
    // Seed 1 and multiplier 0x10001: the states are 0x10001, 0x20001, 0x30001.
    const std::vector<uint8_t> expected = {0x0F, 0x0E, 0x0D};
    // Bits 16 to 23 of those states are 1, 2 and 3, so 0x10 becomes 0x0F, 0x0E and 0x0D.
    std::vector<uint8_t> data(3, 0x10);
    UnscrambleBytes(1, data.data(), data.data() + data.size(), 0x10001u);
    EXPECT_EQ(data, expected);

    const uint32_t saved = GetScrambleMultiplier();
    SetScrambleMultiplier(0x10001u);
    std::vector<uint8_t> viaProcess(3, 0x10);
    UnscrambleBytes(1, viaProcess.data(), viaProcess.data() + viaProcess.size());
    EXPECT_EQ(viaProcess, expected);
    // The default-value test below fails if this is not restored.
    SetScrambleMultiplier(saved);
}

TEST(Scramble, ProcessMultiplierDefaultsToTheSetting) {
    EXPECT_EQ(GetScrambleMultiplier(), 0x41c64e6du);
    EXPECT_TRUE(IsValidScrambleMultiplier(GetScrambleMultiplier()));
    EXPECT_FALSE(IsValidScrambleMultiplier(0x41c64e6cu));
}

} // namespace
