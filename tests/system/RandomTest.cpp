/*
 * Checks the game's random generator against a second generator written out by hand, so a change
 * in how the start state is filled shows as a failed comparison. The reference fills its state
 * from one seed, then twists and tempers as words are asked for, and its outputs are matched with
 * those of a fresh NewGameRandom. The warm-up test instead copies the shared GameRandom, advances
 * the copy by a known count and expects WarmUpRandom to leave the shared one in the same state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "system/Random.h"

namespace {

// An independent Mersenne Twister (w 32, n 351, m 175, r 19) over the start state
// 4357 * 69069^(k+1) mod 2^32.
class ReferenceMt11213b {
public:
    ReferenceMt11213b() {
        uint32_t x = 4357;
        for (uint32_t& word : m_state) {
            x = x * 69069u;
            word = x;
        }
    }

    uint32_t Next() {
        // The index starts at kN, so the first call twists before it hands out a word; the raw
        // seed fill is never output.
        if (m_index == kN)
            Twist();
        uint32_t y = m_state[m_index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x31b6ab00u;
        y ^= (y << 15) & 0xffe50000u;
        y ^= y >> 17;
        return y;
    }

private:
    static constexpr size_t kN = 351, kM = 175;
    static constexpr uint32_t kUpper = 0xFFFFFFFFu << 19, kLower = ~kUpper;

    void Twist() {
        for (size_t k = 0; k < kN; ++k) {
            // The pass works in place and wraps: k = 350 takes its low bits from word 0, which
            // this pass has already replaced.
            const uint32_t y = (m_state[k] & kUpper) | (m_state[(k + 1) % kN] & kLower);
            m_state[k] = m_state[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0xccab8ee7u : 0u);
        }
        m_index = 0;
    }

    std::array<uint32_t, kN> m_state{};
    size_t m_index = kN;
};

TEST(RandomTest, StartStateIsTheOldDefaultSeedFill) {
    ReferenceMt11213b reference;
    boost::random::mt11213b generator = NewGameRandom();
    // Three twists' worth of outputs.
    for (int i = 0; i < 1100; ++i)
        ASSERT_EQ(generator(), reference.Next()) << "output " << i;
}

TEST(RandomTest, StartStateIsNotTheCurrentLibraryDefault) {
    EXPECT_NE(NewGameRandom(), boost::random::mt11213b());
    EXPECT_EQ(NewGameRandom(), NewGameRandom());
}

TEST(RandomTest, WarmUpDiscardsValueModulo1024) {
    struct Case {
        uint32_t value;
        unsigned discarded;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {1023, 1023}, {1024, 0}, {1025, 1}, {0xFFFFFFFFu, 1023}};
    for (const Case& c : cases) {
        boost::random::mt11213b expected = GameRandom();
        expected.discard(c.discarded);
        WarmUpRandom(c.value);
        EXPECT_EQ(GameRandom(), expected) << c.value;
        EXPECT_EQ(GameRandom()(), expected()) << c.value;
    }
}

} // namespace
