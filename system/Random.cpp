#include "system/Random.h"

#include <array>

namespace {
constexpr uint32_t kDefaultSeed = 4357;
constexpr uint32_t kSeedMultiplier = 69069;
} // namespace

boost::random::mt11213b NewGameRandom() {
    using Engine = boost::random::mt11213b;
    std::array<uint32_t, Engine::state_size> words{};
    uint32_t x = kDefaultSeed;
    for (uint32_t& word : words) {
        x *= kSeedMultiplier; // mod 2^32 by unsigned wrap
        word = x;
    }
    // seed(first, last) copies the words as they are; it may rewrite the low bits of
    // word 0, which the twist never reads.
    auto first = words.begin();
    return Engine(first, words.end());
}

boost::random::mt11213b& GameRandom() {
    static boost::random::mt11213b generator = NewGameRandom();
    return generator;
}

void WarmUpRandom(uint32_t value) {
    GameRandom().discard(value % 1024);
}
