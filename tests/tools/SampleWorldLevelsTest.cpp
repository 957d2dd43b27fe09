// The sample's worlds give every player a level and an experience that agree: the
// experience lies between the level's first score and the next level's (the lobby's
// experience bar and the profile card show the share of the way between the two, and a
// score outside them shows an empty or a full bar whatever the level).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/LevelExpTable.h"
#include "tests/support/SampleWorld.h"
#include "tools/loopback/World.h"

namespace {

using LevelFaultSet = std::set<std::string>;

void LevelFault(const std::string& who, int32_t level, int32_t experience, LevelFaultSet& out) {
    const std::string said = who + " is level " + std::to_string(level) + " with " +
                             std::to_string(experience) + " experience";
    if (level < 1 || level > kLevelCount) {
        out.insert(said + ", a level the table does not hold");
        return;
    }
    const int32_t first = LevelExpTable[level - 1];
    if (experience < first) {
        out.insert(said + ", below the level's start " + std::to_string(first));
    } else if (level < kLevelCount && experience >= LevelExpTable[level]) {
        out.insert(said + ", past the next level's start " +
                   std::to_string(LevelExpTable[level]));
    }
}

// The players a world gives both numbers: the own player, the accounts' own players and
// the profiles the card shows.
LevelFaultSet LevelFaults(const world::World& w) {
    LevelFaultSet out;
    LevelFault("the own player " + w.player.name, w.player.level, w.player.experience, out);
    for (const world::PlayerRecord& r : w.records) {
        LevelFault("the player " + r.player.name + " of " + r.account, r.player.level,
                   r.player.experience, out);
    }
    for (const world::Profile& p : w.profiles) {
        LevelFault("the profile of " + p.name, p.level, p.experience, out);
    }
    return out;
}

TEST(SampleWorldLevels, EveryPlayersExperienceLiesWithinItsLevel) {
    world::World w;
    ASSERT_TRUE(test::LoadSampleWorld(w, {"world-modes.txt", "world-bag.txt"}));
    for (const std::string& fault : LevelFaults(w)) {
        ADD_FAILURE() << fault;
    }
}

// Each edge of a level, as the check meets it: the level's first score belongs to it,
// the next level's first score no longer does, and the last level has no end.
TEST(SampleWorldLevels, TheCheckFindsEachPlayerOutsideItsLevel) {
    world::World w;
    std::string error;
    ASSERT_TRUE(w.Parse(R"(player name=Mira level=27 exp=48210
player account=a name=Ann level=27 exp=249400
player account=b name=Bo level=27 exp=274000
player account=c name=Cy level=181 exp=40000000
profile name=Kai level=0 exp=0
profile name=Ivy level=1 exp=199
)",
                        error))
        << error;
    const LevelFaultSet expected = {
        "the own player Mira is level 27 with 48210 experience, below the level's start 249400",
        "the player Bo of b is level 27 with 274000 experience, past the next level's start "
        "274000",
        "the profile of Kai is level 0 with 0 experience, a level the table does not hold",
    };
    EXPECT_EQ(LevelFaults(w), expected);
}

} // namespace
