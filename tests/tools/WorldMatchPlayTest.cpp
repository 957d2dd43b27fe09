// The loopback world's match road after the room's start, driven by hand-built client
// messages over a real connection and the world's driven clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/net/Netvio.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldDance.h"
#include "tools/loopback/WorldMatchPlay.h"
#include "tools/loopback/WorldPlay.h"

namespace {

using namespace world;

constexpr uint8_t kNormalRoom = 0, kShowTimeRoom = 1, kItemRoom = 2; // match room kinds
// Milliseconds of the driven clock. The constructor hands both to the world and later advances by
// exactly these amounts, once for each client to be seated and once for the room to start.
constexpr uint32_t kMatchSeatAfter = 1000, kMatchCountdown = 2000;
// Kai, the first scripted player, misses every note: 200 of his life a step of round 0
// (four notes at level 0), 320 in round 1 (eight at level 1), so the first step of round 1
// puts him out; in item battles life does not change.
constexpr uint8_t kKaiOutRound = 1;

// Sorts copies of the messages by id and never drops one, so tests compare counts before and after
// a step. The copies are not rewound here: whoever reads one calls Clear first. Looking up an id
// that never came adds an empty list, which counts as 0.
struct MatchInbox {
    std::map<uint16_t, std::vector<CMsg>> byId;
    void OnNetMessage(CMsg& msg) { byId[msg.GetID()].push_back(msg); }
};

// The float's bits as the u32 a message carries, copied and not converted: 2.0f gives 0x40000000,
// not 2.
uint32_t MatchFloatWord(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// A step report; the ShowTime form carries an empty grade log.
CMsg MatchReport(uint32_t step, uint32_t perfect, int32_t hp, bool showTime = false) {
    // Eight fields of four bytes: step, rate, the perfect, cool, bad and miss counts, one more
    // number and the life, 32 bytes in all. The ShowTime log's count follows at byte 32, and a
    // count of 0 needs no log bytes after it.
    CMsg m;
    m.ID(4014) << step << MatchFloatWord(2.0f) << perfect << uint32_t{1} << uint32_t{0} << uint32_t{0}
               << perfect << hp;
    if (showTime) {
        m << uint32_t{0};
    }
    return m;
}

// Takes the body byte for byte, so a test can send one of the wrong length or with values out of
// range. An empty vector leaves the message without a body.
CMsg MatchBytes(uint16_t id, std::vector<uint8_t> body) {
    CMsg m;
    m.ID(id);
    if (!body.empty()) {
        m.WriteData(body.data(), body.size());
    }
    return m;
}

// One client seated by the match lobby in the match room of a kind, at a place, with the
// room started (4041 received).
class MatchClient {
public:
    // secondPlace below 16: a second client ("dancer2") is seated there as well.
    MatchClient(uint8_t kind, uint8_t place, uint8_t secondPlace = 255) {
        World w;
        w.entry.accounts.push_back({.name = "dancer1", .password = "step1234", .playerName = "Mira"});
        w.entry.accounts.push_back({.name = "dancer2", .password = "step1234", .playerName = "Nia"});
        w.match.seats.push_back({"dancer1", kind, place});
        // This seat is listed even when there is no second client. It has no effect then, because
        // dancer2 never logs in.
        w.match.seats.push_back({"dancer2", kind, secondPlace});
        w.match.seatAfter = kMatchSeatAfter;
        w.match.endIn = kMatchCountdown;
        // With no skill at all Kai misses every note, which makes the step that puts him out
        // predictable.
        w.skills["Kai"] = Skill{0, 0, 0};
        header.assign(84, 0);
        // The bytes run from 1 to 84, all different and none 0, so a header that arrives shifted,
        // cut or zeroed can't compare equal.
        for (std::size_t i = 0; i < header.size(); ++i) {
            header[i] = static_cast<uint8_t>(i + 1);
        }
        w.chartHeaders = {header};
        // The world takes its time from now and not from a real clock, so time passes only when a
        // test calls Advance. That is what lets the tests check start times and steps to the
        // millisecond.
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now.load(); });
        served->Attach(server);
        EXPECT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        EXPECT_TRUE(net->Connect("127.0.0.1", server.Port()));
        EXPECT_TRUE(Until([&] { return net->IsConnected() && !server.Clients().empty(); }));
        EXPECT_TRUE(test::LogInLoopback(*net));
        // Appended after the login, so the inbox starts without the login's own messages. The
        // second client's inbox is attached before it connects and does hold them.
        net->m_receivers.Append(MakeMemberDelegate(&got, &MatchInbox::OnNetMessage));
        Ask(CMsg().ID(2500), 2501); // the match lobby
        Advance(kMatchSeatAfter);
        EXPECT_TRUE(Got(3003));
        // The second client enters the lobby after the first was seated, so the clock has to run
        // through the seating time again. Its 3003 is awaited before the countdown is asked for,
        // so both are in the room when it starts.
        if (secondPlace < 16) {
            second = CreateNetvio();
            second->m_receivers.Append(MakeMemberDelegate(&secondGot, &MatchInbox::OnNetMessage));
            EXPECT_TRUE(second->Connect("127.0.0.1", server.Port()));
            EXPECT_TRUE(SecondUntil([&] { return second->IsConnected(); }));
            EXPECT_TRUE(test::LogInLoopback(*second, "dancer2"));
            SecondSend(CMsg().ID(2500));
            EXPECT_TRUE(SecondUntil([&] { return !secondGot.byId[2501].empty(); }));
            Advance(kMatchSeatAfter);
            EXPECT_TRUE(SecondUntil([&] { return !secondGot.byId[3003].empty(); }));
        }
        Ask(CMsg().ID(2500), 2501); // the room's countdown
        Advance(kMatchCountdown);
        EXPECT_TRUE(Got(4041));
    }
    // The receivers have to come off here: got is declared after kernel and so is destroyed before
    // it, while net lives as long as the kernel that was given it. The second connection belongs
    // to no kernel and is deleted by hand.
    ~MatchClient() {
        if (second != nullptr) {
            second->m_receivers.Remove(MakeMemberDelegate(&secondGot, &MatchInbox::OnNetMessage));
            delete second;
        }
        net->m_receivers.Remove(MakeMemberDelegate(&got, &MatchInbox::OnNetMessage));
        server.Stop();
    }

    // Messages reach the inbox through Poll, so each turn polls before it looks at the condition;
    // waiting without it would never see an answer.
    bool Until(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            net->Poll();
            return done();
        });
    }
    bool SecondUntil(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            second->Poll();
            return done();
        });
    }
    void SecondSend(CMsg msg) { EXPECT_TRUE(second->SendMsg(msg, 0, 0)); }
    std::size_t Count(uint16_t id) { return got.byId[id].size(); }
    bool Got(uint16_t id, std::size_t count = 1) {
        return Until([&] { return Count(id) >= count; });
    }
    void Send(CMsg msg) { EXPECT_TRUE(net->SendMsg(msg, 0, 0)); }
    // The answer to msg (the last of its id), rewound.
    CMsg Ask(const CMsg& msg, uint16_t reply) {
        // The count is taken before sending, so an older answer with the same id isn't mistaken
        // for the new one. If none comes in time, the failure is recorded and the caller gets an
        // empty message to read.
        const std::size_t before = Count(reply);
        Send(msg);
        EXPECT_TRUE(Got(reply, before + 1)) << reply;
        CMsg answer = Count(reply) > before ? got.byId[reply].back() : CMsg{};
        answer.Clear();
        return answer;
    }
    // Everything sent before has been answered: a request the world always answers, twice,
    // since what a handler pushes to the room goes out on the server's next turn, after the
    // direct answers to the same batch of input.
    void Settle() {
        Ask(CMsg().ID(2031), 2032);
        Ask(CMsg().ID(2031), 2032);
    }
    // Moves the clock and wakes the server to act on it, but waits for nothing. What the new time
    // brings has to be awaited by the caller, with Got, Scores or Settle.
    void Advance(uint64_t ms) {
        now += ms;
        server.Wake();
    }
    // The 4015s received since index from, once there are at least count of them; the
    // world's ticks have run twice more.
    std::vector<CMsg> Scores(std::size_t from, std::size_t count) {
        // With a count of 0 this is met at once, and the two Settle calls do the work: a score
        // sent too early or too many would be in by then and show up in the result.
        EXPECT_TRUE(Got(4015, from + count));
        Settle();
        Settle();
        std::vector<CMsg> out(got.byId[4015].begin() + static_cast<long>(from), got.byId[4015].end());
        for (CMsg& m : out) {
            m.Clear();
        }
        return out;
    }

    std::vector<uint8_t> header;
    // Declared before served, whose clock reads it, so it is still there while the world is
    // destroyed.
    std::atomic<uint64_t> now{5000};
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    MatchInbox got;
    // Stays null unless the constructor was given a place below 16; SecondUntil and SecondSend use
    // it without a check.
    INetHandler* second = nullptr;
    MatchInbox secondGot;
};

TEST(WorldMatchPlay, FiveRoundsFromTheirDataToTheResults) {
    struct Case {
        uint8_t kind, place;
        uint32_t lead;          // song start after the round start
        std::size_t scoreBytes; // a 4015's body
        std::size_t rowBytes;   // a 4018 row
        bool kaiOut;
    };
    // A score is one byte of place and eight fields of four bytes, 33 in all; ShowTime adds four
    // more. Kai stays in to the end in the item room, where life does not change.
    const Case cases[] = {
        {kNormalRoom, 6, 0, 33, 49, true}, // the sample's spectator
        {kNormalRoom, 2, 0, 33, 49, true},
        {kShowTimeRoom, 0, 6200, 37, 58, true},
        {kItemRoom, 5, 5000, 33, 51, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " place " << int{c.place});
        MatchClient client(c.kind, c.place);
        const bool player = c.place < 6;
        for (uint8_t r = 0; r < kMatchRounds; ++r) {
            CMsg data = client.Ask(CMsg().ID(2503) << r, 2504);
            int32_t result = -1;
            uint32_t song = 0;
            uint8_t level = 9;
            data >> result >> song >> level;
            EXPECT_EQ(result, 0);
            EXPECT_EQ(song, 0x01000000u);
            EXPECT_EQ(level, kMatchLevels[r]);
            std::vector<uint8_t> a(84), b(84);
            data.ReadData(a.data(), 84);
            data.ReadData(b.data(), 84);
            EXPECT_EQ(a, client.header);
            EXPECT_EQ(b, client.header);
            if (c.kind == kItemRoom) {
                uint8_t width = 0, height = 0;
                data >> width >> height;
                EXPECT_EQ(width, 4);
                EXPECT_EQ(height, 6);
                // A cell is 0 for empty, or holds 1 to 15 in its low six bits and 0 to 2 in the
                // top two. So 0x85 passes, with 5 and 2, while 0xC5 fails, with 3 on top.
                for (uint32_t cell = 0; cell < 24; ++cell) {
                    uint8_t cellByte = 0;
                    data >> cellByte;
                    EXPECT_TRUE(cellByte == 0 || ((cellByte & 63) >= 1 && (cellByte & 63) <= 15 &&
                                                  (cellByte >> 6) <= 2));
                }
            }
            EXPECT_FALSE(data.IsShort());
            // The body ends exactly here: 4 + 4 + 1 + 84 + 84 = 177 bytes, and 203 in the item
            // room with the two sizes and 24 cells of its grid.
            EXPECT_EQ(data.ReadPos(), data.Body().size());
        }
        CMsg ready = client.Ask(CMsg().ID(2511), 2506);
        EXPECT_EQ(ready.Body().size(), 36u);
        uint8_t marker = 0;
        ready >> marker;
        EXPECT_EQ(marker, 0);

        // The clock stands still between this line and the answer, so the start can be compared
        // exactly. The constructor moved it from 5000 to 8000, so the first round starts at 8000 +
        // kMatchStartDelay.
        uint64_t start = client.now + kMatchStartDelay;
        CMsg go = client.Ask(CMsg().ID(4027), 4028);
        uint32_t at = 0;
        go >> at;
        EXPECT_EQ(at, start);

        // The scripted players fill the places from the lowest one the client leaves free, so Kai
        // sits at 0, or at 1 when the client has 0.
        const uint8_t firstScripted = c.place == 0 ? 1 : 0;
        for (uint8_t r = 0; r < kMatchRounds; ++r) {
            SCOPED_TRACE(testing::Message() << "round " << int{r});
            // Nothing before the song start; then one step of every scripted player a step.
            std::size_t from = client.Count(4015);
            // Stops one millisecond before the first step is over. The advance after it adds that
            // millisecond and four more steps, which ends steps 0 to 4.
            client.Advance(start + c.lead + kMatchStepMs - 1 - client.now);
            EXPECT_EQ(client.Scores(from, 0).size(), 0u);
            // Steps 0-4 of five players, Kai's first of his last round his last.
            client.Advance(kMatchStepMs * 4 + 1);
            const bool kaiIn = !c.kaiOut || r < kKaiOutRound;
            // Five players with five steps each make 25. In the round Kai goes out he sends one
            // step, 4 * 5 + 1 = 21, and after it the other four send 20.
            const std::size_t reports = kaiIn ? 25 : r == kKaiOutRound ? 21 : 20;
            std::vector<CMsg> scores = client.Scores(from, reports);
            EXPECT_EQ(scores.size(), reports);
            std::map<uint8_t, int> steps;
            bool out = false;
            for (CMsg& s : scores) {
                EXPECT_EQ(s.Body().size(), c.scoreBytes);
                uint8_t place = 0;
                uint32_t step = 0, rate = 0, score = 0, perfect = 0, cool = 0, bad = 0, miss = 0;
                int32_t hp = 0;
                s >> place >> step >> rate >> score >> hp >> perfect >> cool >> bad >> miss;
                EXPECT_NE(place, c.place);
                // Each place's count starts at 0 in the map, so this demands steps 0, 1, 2 and so
                // on without a gap, a repeat or a swap within a place.
                EXPECT_EQ(step, static_cast<uint32_t>(steps[place]));
                ++steps[place];
                if (place == firstScripted) {
                    out = out || hp == kMatchDeadHp;
                    EXPECT_EQ(perfect + cool + bad, 0u) << "Kai hits nothing";
                    EXPECT_EQ(score, 0u);
                } else if (hp != kMatchDeadHp) {
                    // Every note of the step falls under one of the four counts, and their number
                    // depends on the round's level. A report of a player going out is left out of
                    // this check.
                    EXPECT_EQ(perfect + cool + bad + miss, ClockStepNotes(kMatchLevels[r]));
                }
            }
            EXPECT_EQ(out, c.kaiOut && r == kKaiOutRound);
            EXPECT_EQ(steps.size(), kaiIn || r == kKaiOutRound ? 5u : 4u);
            if (player) {
                CMsg mine = client.Ask(MatchReport(0, 9, 1000, c.kind == kShowTimeRoom), 4015);
                uint8_t place = 255;
                uint32_t step = 9, rate = 0, score = 0;
                mine >> place >> step >> rate >> score;
                EXPECT_EQ(place, c.place);
                EXPECT_EQ(rate, MatchFloatWord(2.0f));
                // The same report is sent once in each round and the score runs on through the
                // match, so the third round shows three times the score of one report.
                EXPECT_EQ(score, (r + 1u) * ScoreOf(9, 1, 0));
            }
            if (r + 1 < kMatchRounds) {
                start = client.now + kMatchStartDelay;
                CMsg next = client.Ask(CMsg().ID(4021), 4022);
                next >> at;
                EXPECT_EQ(at, start);
            }
        }
        // No sixth round; the results after the fifth.
        client.Send(CMsg().ID(4021));
        client.Settle();
        // Five rounds take four 4022s, as the first round was started by the 4028. The 4021 sent
        // after the fifth must not add another.
        EXPECT_EQ(client.Count(4022), 4u);
        client.Send(CMsg().ID(4016) << uint8_t{1} << uint8_t{0});
        ASSERT_TRUE(client.Got(4018) && client.Got(2507));
        CMsg results = client.got.byId[4018].back();
        results.Clear();
        uint32_t rows = 0;
        results >> rows;
        // A spectator gets the results too but has no row in them. In the normal room that makes 4
        // + 5 * 49 = 249 bytes, against 4 + 6 * 49 = 298 for a player.
        const uint32_t players = 6 - (player ? 0 : 1);
        EXPECT_EQ(rows, player ? 6u : 5u);
        EXPECT_EQ(results.Body().size(), 4 + players * c.rowBytes);
        CMsg prize = client.got.byId[2507].back();
        prize.Clear();
        int32_t result = -1;
        uint8_t medal = 99;
        prize >> result >> medal;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(medal > 0, player);
    }
}

TEST(WorldMatchPlay, AnEliminatedPlayerAsksNoMoreRoundsAndGetsItsResults) {
    MatchClient client(kNormalRoom, 1);
    client.Ask(CMsg().ID(4027), 4028);
    client.Send(CMsg().ID(4016));
    client.Settle();
    EXPECT_EQ(client.Count(4018), 0u) << "the match is still on";
    CMsg dead = client.Ask(MatchReport(12, 0, kMatchDeadHp), 4015);
    uint8_t place = 0;
    uint32_t step = 0, rate = 0, score = 0;
    int32_t hp = 0;
    dead >> place >> step >> rate >> score >> hp;
    EXPECT_EQ(hp, kMatchDeadHp);
    // From here on the player is out: neither a report with life left nor the end of a round may
    // bring an answer. Settle below gives a wrong one time to arrive.
    const std::size_t scores = client.Count(4015);
    client.Send(MatchReport(13, 5, 900));
    client.Send(CMsg().ID(4021));
    client.Settle();
    EXPECT_EQ(client.Count(4015), scores);
    EXPECT_EQ(client.Count(4022), 0u);
    // The same request that got nothing while the player was in the match now brings its results,
    // although the match has rounds left.
    client.Send(CMsg().ID(4016));
    EXPECT_TRUE(client.Got(4018) && client.Got(2507));
    CMsg left = client.Ask(CMsg().ID(3005), 3006);
    int32_t result = -1;
    left >> result;
    EXPECT_EQ(result, 0);
}

TEST(WorldMatchPlay, TheLastClientInPlayToEndARoundStartsTheNext) {
    MatchClient client(kNormalRoom, 6, 5); // a spectator, and a player in the free place
    CMsg go = client.Ask(CMsg().ID(4027), 4028);
    client.SecondSend(CMsg().ID(4027));
    ASSERT_TRUE(client.SecondUntil([&] { return !client.secondGot.byId[4028].empty(); }));
    EXPECT_EQ(client.secondGot.byId[4028][0].Body(), go.Body()) << "one start for the room";
    client.Send(CMsg().ID(4021));
    client.Settle();
    EXPECT_EQ(client.Count(4022), 0u) << "the player still plays";
    client.SecondSend(CMsg().ID(4021));
    ASSERT_TRUE(client.Got(4022));
    ASSERT_TRUE(client.SecondUntil([&] { return client.secondGot.byId[4022].size() == 1; }));
    // The player dies: the spectator alone ends the next round; the player has its results.
    client.SecondSend(MatchReport(3, 0, kMatchDeadHp));
    client.SecondSend(CMsg().ID(4016));
    ASSERT_TRUE(client.SecondUntil([&] { return !client.secondGot.byId[2507].empty(); }));
    EXPECT_EQ(client.secondGot.byId[4018].size(), 1u);
    // Sent ahead of the 4021 on the same connection, so it has been handled by the time the second
    // 4022 is in. A missing 4018 then means refused and not late.
    client.Send(CMsg().ID(4016));
    client.Send(CMsg().ID(4021));
    ASSERT_TRUE(client.Got(4022, 2));
    EXPECT_EQ(client.Count(4018), 0u) << "the spectator is still in the match";
}

TEST(WorldMatchPlay, AClientWhoseConnectionEndedHoldsNoRound) {
    MatchClient client(kNormalRoom, 6, 5);
    client.Ask(CMsg().ID(4027), 4028);
    client.SecondSend(CMsg().ID(4027));
    ASSERT_TRUE(client.SecondUntil([&] { return !client.secondGot.byId[4028].empty(); }));
    client.Send(CMsg().ID(4021));
    client.Settle();
    EXPECT_EQ(client.Count(4022), 0u);
    client.second->Close();
    ASSERT_TRUE(client.Until([&] { return client.server.Clients().size() == 1; }));
    // The spectator sends no second 4021. Its earlier one was held back by the player, and once
    // the server has dropped that connection, one more turn of the world has to let it count.
    client.Advance(1);
    EXPECT_TRUE(client.Got(4022));
}

TEST(WorldMatchPlay, RelaysGoToTheRoomUnderTheSendersPlace) {
    struct Case {
        uint8_t kind;
        CMsg request;
        uint16_t relay; // 0: refused
        std::vector<uint8_t> body;
    };
    constexpr uint8_t me = 3;
    // Most refusals sit right beside an accepted request, to pin the limit: 4035 takes 4 and not
    // 5, 4044 takes 8 and not 9, the last byte of 4050 may be 100 and not 101. Some fields are
    // checked but not passed on, such as that last byte and the log of 4046.
    const Case cases[] = {
        {kNormalRoom, CMsg().ID(4035) << uint16_t{4}, 4036, {me, 4, 0}},
        {kNormalRoom, CMsg().ID(4035) << uint16_t{5}, 0, {}},
        {kNormalRoom, CMsg().ID(4044) << uint16_t{8}, 4045, {me, 8, 0}},
        {kNormalRoom, CMsg().ID(4044) << uint16_t{9}, 0, {}},
        {kNormalRoom, MatchBytes(4044, {8}), 0, {}},
        {kShowTimeRoom, MatchBytes(4046, {3, 4, 2, 5, 0, 0, 0, 0xFF, 0x03}), 4047, {0, 0, 0, 0, me, 3, 4, 2}},
        {kShowTimeRoom, MatchBytes(4046, {3, 4, 3, 0, 0, 0, 0}), 0, {}},                     // level 3
        {kShowTimeRoom, MatchBytes(4046, {3, 4, 2, 0xFF, 0xFF, 0xFF, 0x7F, 1}), 0, {}},      // a huge log
        {kNormalRoom, MatchBytes(4046, {3, 4, 2, 0, 0, 0, 0}), 0, {}},                       // no ShowTime
        {kItemRoom, MatchBytes(4048, {me, 1, 7, 0}), 4049, {me, 1, 7, 0}},
        {kItemRoom, MatchBytes(4048, {1, 2, 7, 0}), 0, {}},                                  // not its place
        {kItemRoom, MatchBytes(4048, {me, 6, 7, 0}), 0, {}},
        {kItemRoom, MatchBytes(4048, {me, 1, 16, 0}), 0, {}},
        {kNormalRoom, MatchBytes(4048, {me, 1, 7, 0}), 0, {}},
        {kItemRoom, MatchBytes(4050, {me, 12, 100}), 4051, {me, 12}},
        {kItemRoom, MatchBytes(4050, {me, 12, 101}), 0, {}},
        {kItemRoom, MatchBytes(4052, {1, me, 7, 1}), 4053, {1, me, 7, 1}},
        {kItemRoom, MatchBytes(4052, {1, 2, 7, 1}), 0, {}},
        {kItemRoom, MatchBytes(4052, {1, me, 0, 1}), 0, {}},
    };
    // One started room for each kind serves all of its cases, which saves the seating and
    // countdown. Relays of earlier cases stay in the inbox, so each case compares with the count
    // before it.
    std::map<uint8_t, std::unique_ptr<MatchClient>> rooms;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request.GetID() << " kind " << int{c.kind});
        auto& client = rooms[c.kind];
        if (!client) {
            client = std::make_unique<MatchClient>(c.kind, me);
            client->Ask(CMsg().ID(4027), 4028);
        }
        // A relay's id is the request's plus one, as 4036 is for 4035. It is worked out here
        // because refused cases have 0 in the table and still need an id to watch.
        const uint16_t relayed = static_cast<uint16_t>(c.request.GetID() + 1);
        const std::size_t before = client->Count(relayed);
        client->Send(c.request);
        client->Settle();
        ASSERT_EQ(client->Count(relayed), before + (c.relay != 0 ? 1 : 0));
        if (c.relay != 0) {
            EXPECT_EQ(client->got.byId[relayed].back().Body(), c.body);
        }
    }
}

// A hostile client's requests in a match room: each is dropped and the world goes on.
TEST(WorldMatchPlay, MalformedRequestsAreDropped) {
    MatchClient client(kShowTimeRoom, 2);
    // Each is wrong in its length or value: 2503 wants exactly one byte with a round from 0 to 4,
    // while 2511 and 4027 take no body.
    const CMsg before[] = {
        MatchBytes(2503, {}), MatchBytes(2503, {5}), MatchBytes(2503, {0, 0}), MatchBytes(2511, {1}), MatchBytes(4027, {0}),
    };
    for (const CMsg& m : before) {
        client.Send(m);
    }
    client.Send(MatchReport(0, 1, 1000)); // before the match started
    client.Send(CMsg().ID(4021));
    client.Settle();
    for (uint16_t id : {2504, 2506, 4028, 4015, 4022}) {
        EXPECT_EQ(client.Count(id), 0u) << id;
    }
    client.Ask(CMsg().ID(4027), 4028);
    std::vector<CMsg> hostile;
    CMsg whole;
    whole.ID(4014) << uint32_t{0} << MatchFloatWord(1.0f) << uint32_t{1} << uint32_t{0} << uint32_t{0}
                   << uint32_t{0} << uint32_t{1} << int32_t{300} << uint32_t{5} << uint8_t{0xAA}
                   << uint8_t{0x02};
    // The whole report has 32 bytes of fields, 4 for the log's count and 2 of log, 38 in all.
    // Every shorter length from 0 to 37 is tried, and the one after the loop is a byte too long.
    for (std::size_t cut = 0; cut < whole.Body().size(); ++cut) {
        hostile.push_back(MatchBytes(4014, {whole.Body().begin(), whole.Body().begin() + static_cast<long>(cut)}));
    }
    std::vector<uint8_t> longer = whole.Body();
    longer.push_back(0);
    hostile.push_back(MatchBytes(4014, longer));
    for (float rate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
        std::vector<uint8_t> body = whole.Body();
        const uint32_t bits = MatchFloatWord(rate);
        // The rate is the second field, after the four bytes of the step. The length stays right,
        // so only the value can get these reports dropped.
        std::memcpy(body.data() + 4, &bits, 4);
        hostile.push_back(MatchBytes(4014, body));
    }
    std::vector<uint8_t> huge = whole.Body();
    huge[32] = huge[33] = huge[34] = huge[35] = 0xFF; // the grade log's count
    hostile.push_back(MatchBytes(4014, huge));
    hostile.push_back(MatchBytes(4021, {1}));
    for (const CMsg& m : hostile) {
        client.Send(m);
    }
    client.Settle();
    EXPECT_EQ(client.Count(4015), 0u);
    EXPECT_EQ(client.Count(4022), 0u);
    // The whole report still counts.
    CMsg score = client.Ask(whole, 4015);
    EXPECT_EQ(score.Body().size(), 37u);
}

// Seeded random bodies for every request the match answers, in each kind of room and
// before and after the start: the world keeps answering.
TEST(WorldMatchPlay, RandomBodiesNeverStopTheWorld) {
    // A fixed seed gives the same bodies on every run, so a failure can be repeated.
    std::mt19937 random(34);
    const uint16_t ids[] = {2503, 2511, 4027, 4014, 4021, 4016, 4035, 4044, 4046, 4048, 4050, 4052};
    for (uint8_t kind : {kNormalRoom, kShowTimeRoom, kItemRoom}) {
        MatchClient client(kind, 2);
        for (int pass = 0; pass < 2; ++pass) {
            for (uint16_t id : ids) {
                // Nine sizes from 0 to 40. Size 0 is the proper form of 4027, 2511, 4021 and 4016,
                // so valid requests are mixed in with the broken ones.
                for (std::size_t size = 0; size <= 40; size += 5) {
                    std::vector<uint8_t> body(size);
                    for (uint8_t& b : body) {
                        b = static_cast<uint8_t>(random());
                    }
                    client.Send(MatchBytes(id, body));
                }
            }
            // Settle and the Ask after it fail if the world no longer answers. The clock then
            // moves on four steps, so the second pass meets a match in progress.
            client.Settle();
            client.Ask(CMsg().ID(4027), 4028);
            client.Advance(kMatchStepMs * 4);
        }
    }
}

TEST(WorldMatchPlayBuilders, EveryBreakStaysReadableAsAFault) {
    // The builders are called directly, without a connection. A break is meant to spoil the
    // message in one chosen way: cut to a length, a false place or a false count.
    MatchRound r;
    r.gridWidth = 4;
    r.gridHeight = 6;
    r.grid.assign(24, 1);
    EXPECT_EQ(MatchRoundData(r, true).Body().size(), 4u + 4 + 1 + 84 + 84 + 2 + 24);
    // The round still has its grid, but without the flag neither the two sizes nor the cells are
    // written: 177 bytes, not 203.
    EXPECT_EQ(MatchRoundData(r, false).Body().size(), 4u + 4 + 1 + 84 + 84);
    EXPECT_EQ(MatchRoundData(r, true, {Break::Cut, 100}).Body().size(), 100u);
    EXPECT_EQ(MatchScore({}, false, {Break::Place, 16}).Body()[0], 16);
    MatchStartEntry entries[6];
    EXPECT_EQ(MatchStart(entries, {Break::Cut, 5}).Body().size(), 5u);
    // No rows are passed in, yet the message claims 0xFFFFFFF of them, so a reader can be tried
    // with a count its body can't back.
    CMsg many = MatchResults({}, true, true, {Break::Count, 0xFFFFFFF});
    uint32_t n = 0;
    many >> n;
    EXPECT_EQ(n, 0xFFFFFFFu);
    EXPECT_EQ(MatchPrize(0, 1, 0, 0, {Break::Cut, 4}).Body().size(), 4u);
}

} // namespace
