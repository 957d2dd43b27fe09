// The item battle's shields and reflections, the relayed item messages, and the ShowTime
// span and relay, which the single-song and match playing states share.
#include <gtest/gtest.h>

#include <vector>

#include "state/play/ItemRules.h"
#include "state/play/ShowTimeRules.h"

namespace {

// Builds a message as a reader receives it. Clear() comes after the writes and keeps the bytes, so
// the code under test reads from the first one.
CMsg Body(uint16_t id, const std::vector<uint8_t>& bytes) {
    CMsg m;
    m.ID(id);
    for (uint8_t b : bytes) {
        m << b;
    }
    m.Clear();
    return m;
}

TEST(SharedPlayRules, ShieldsBlockOrReflectOnlyUnreflectedAttacks) {
    constexpr uint8_t none = play::kNoPlace;
    struct Case {
        uint8_t selfItem, reflected, ahead, attacker;
        bool blocked;
        uint8_t to;
    };
    // Blocking and reflecting are separate answers: a shield with nobody to send the attack to
    // still blocks. Item 14 against attacker 9 gives blocked true and reflectTo kNoPlace, while an
    // already reflected attack gets through the same item.
    const Case cases[] = {
        {12, 0, 1, 2, true, none},                               // blocks
        {13, 0, 1, 2, true, 1},                                  // to the player ahead
        {13, 0, none, 2, true, none}, {14, 0, 1, 2, true, 2},    // back to the attacker
        {14, 0, 1, none, true, none}, {14, 0, 1, 9, true, none}, // a user that is no player place
        {14, 1, 1, 2, false, none}, // a reflection is never reflected again
        {15, 0, 1, 2, false, none},   {0, 0, 1, 2, false, none}, {3, 0, 1, 2, false, none},
    };
    for (const Case& c : cases) {
        const play::AttackAnswer a =
            play::AnswerAttack(c.selfItem, c.reflected, c.ahead, c.attacker);
        // The cast makes a failure print a number, since a uint8_t streams as a character.
        EXPECT_EQ(a.blocked, c.blocked) << "self item " << int(c.selfItem);
        EXPECT_EQ(a.reflectTo, c.to) << "self item " << int(c.selfItem);
    }
}

TEST(SharedPlayRules, NeighboursByScoreboardRow) {
    // Indexed by place, with 255 where no dancer stands. The lookup joins both tables: row 0
    // belongs to dancer 1, whom place 3 holds, so the answer is 3.
    const uint8_t placeToDancer[6] = {2, 255, 0, 1, 255, 255};
    const uint8_t boardRow[6] = {1, 0, 2, 255, 255, 255}; // by dancer
    const bool seated[6] = {true, false, true, true, false, false};
    EXPECT_EQ(play::PlaceOnBoardRow(placeToDancer, boardRow, seated, 0), 3);
    EXPECT_EQ(play::PlaceOnBoardRow(placeToDancer, boardRow, seated, 1), 2);
    EXPECT_EQ(play::PlaceOnBoardRow(placeToDancer, boardRow, seated, 2), 0);
    // Row 3 is inside the table but no dancer has it; -1 and 6 lie just past either end, as when
    // asking for a neighbour beyond the board.
    for (int32_t row : {-1, 3, 6}) {
        EXPECT_EQ(play::PlaceOnBoardRow(placeToDancer, boardRow, seated, row), play::kNoPlace);
    }
}

TEST(SharedPlayRules, RelayedItemMessagesReadWholeOrDropped) {
    const std::vector<uint8_t> relay = {1, 2, 13, 1};
    for (std::size_t n = 0; n < relay.size(); ++n) {
        CMsg cut = Body(4049, std::vector<uint8_t>(relay.begin(), relay.begin() + n));
        // The 9s appear nowhere in the relay bytes, so a cut read that stored its first field
        // before failing would show in user.
        play::ItemRelay v{9, 9, 9, 9};
        EXPECT_FALSE(play::ReadItemRelay(cut, "test", false, &v)) << n << " bytes";
        EXPECT_EQ(v.user, 9) << "untouched";
    }
    CMsg whole = Body(4053, relay);
    play::ItemRelay v;
    ASSERT_TRUE(play::ReadItemRelay(whole, "test", true, &v));
    EXPECT_EQ((std::vector<uint8_t>{v.user, v.target, v.item, v.reflected}), relay);

    struct Case {
        uint8_t user, target;
        bool userInRange, ok;
    };
    // A target of 6 or 255 is refused even with the range flag off. The flag decides only about
    // the user: 6 passes without it and fails with it.
    for (const Case& c : {Case{1, 6, false, false}, Case{1, 255, false, false},
                          Case{6, 1, false, true}, Case{6, 1, true, false}}) {
        CMsg m = Body(4049, {c.user, c.target, 3, 0});
        EXPECT_EQ(play::ReadItemRelay(m, "test", c.userInRange, &v), c.ok)
            << int(c.user) << " -> " << int(c.target);
    }

    // Both bytes are needed and the first must be a place below 6, so {5, 12} reads and {6, 3}
    // does not.
    for (const auto& [bytes, ok] : std::vector<std::pair<std::vector<uint8_t>, bool>>{
             {{}, false}, {{2}, false}, {{6, 3}, false}, {{5, 12}, true}}) {
        CMsg m = Body(4051, bytes);
        play::ItemEnd e;
        EXPECT_EQ(play::ReadItemEnd(m, "test", &e), ok) << bytes.size() << " bytes";
    }
}

TEST(SharedPlayRules, ShowTimeSpanStopsAtItsLengthOrAnEmptyStep) {
    const std::vector<uint32_t> steps = {0, 1000, 3000, 5000, 0, 4000};
    // A step past the end counts as empty, which is what stops the span begun at step 5.
    const auto ms = [&](uint32_t n) { return n < steps.size() ? steps[n] : 0u; };
    struct Case {
        uint32_t first, target, sum, last;
    };
    // The step that reaches the target is counted whole: 1000 + 3000 + 5000 gives 9000 for a
    // target of 8000. An empty step ends the span early and is itself reported as lastStep, hence
    // 4 for a target of 18000.
    for (const Case& c : {Case{1, 4000, 4000, 2}, Case{1, 8000, 9000, 3}, Case{1, 18000, 9000, 4},
                          Case{4, 8000, 0, 4}, Case{5, 12000, 4000, 6}}) {
        const play::ShowTimeSpan s = play::ShowTimeSpanFrom(c.first, c.target, ms);
        EXPECT_EQ(s.ms, c.sum) << "from " << c.first << " for " << c.target;
        EXPECT_EQ(s.lastStep, c.last) << "from " << c.first << " for " << c.target;
    }
}

TEST(SharedPlayRules, ShowTimeRelayDropsStrayPlacesAndLevels) {
    const auto msg = [](int32_t result, std::vector<uint8_t> rest) {
        CMsg m;
        m.ID(4047) << result;
        for (uint8_t b : rest) {
            m << b;
        }
        m.Clear();
        return m;
    };
    struct Case {
        int32_t result;
        std::vector<uint8_t> rest;
        bool ok;
    };
    // Result 0 must be followed by four valid bytes: a first byte of 6 or a last byte of 3 is
    // refused. Result 5 is accepted with nothing after it.
    const Case cases[] = {
        {0, {1, 4, 3, 2}, true},
        {0, {6, 4, 3, 2}, false},
        {0, {1, 4, 3, 3}, false},
        {0, {1, 4, 3}, false},
        {5, {}, true},
        {0, {}, false},
    };
    for (const Case& c : cases) {
        CMsg m = msg(c.result, c.rest);
        play::ShowTimeStartAck v;
        EXPECT_EQ(play::ReadShowTimeStartAck(m, "test", &v), c.ok) << c.rest.size() << " bytes";
        if (c.ok) {
            EXPECT_EQ(v.result, c.result);
        }
    }
    // This one lacks even the result, unlike the shortest case above, which still carries its four
    // bytes.
    CMsg empty;
    empty.ID(4047);
    play::ShowTimeStartAck v;
    EXPECT_FALSE(play::ReadShowTimeStartAck(empty, "test", &v));
}

} // namespace
