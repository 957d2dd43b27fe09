// The loopback world's stage road in a room with the costume opponent, driven by hand-built
// client messages over a real connection and the world's driven clock.
#include <gtest/gtest.h>

#include <atomic>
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
#include "tools/loopback/WorldStagePlay.h"

namespace {

using namespace world;

// Plays a run of several stages against a loopback world and checks who passes, who goes on and
// how the run is ranked. StageClient holds both ends: its constructor builds the room, logs in and
// enters, and its inbox files messages by id. StageGo makes the exchange that starts a run,
// PlayStage moves the clock through a stage, and the tests then send 4021 to end the stage and
// 4056 to choose. Game time moves only through Advance, so start times can be checked exactly. The
// last test calls the builders without a connection.
constexpr uint32_t kStageRoomNumber = 300;

struct StageInbox {
    std::map<uint16_t, std::vector<CMsg>> byId;
    void OnNetMessage(CMsg& msg) { byId[msg.GetID()].push_back(msg); }
};

// Gives the float's bit pattern as a word, so that it can be streamed like the integer fields;
// memcpy does this without breaking the aliasing rules.
uint32_t StageFloatWord(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// The perfect count is sent twice, as the count and as the combo, next to a fixed single cool:
// StageReport(0, 9, 1000) reports 9 perfect, 1 cool, a combo of 9 and 1000 life.
CMsg StageReport(uint32_t step, uint32_t perfect, int32_t hp) {
    CMsg m;
    m.ID(4014) << step << StageFloatWord(2.0f) << perfect << uint32_t{1} << uint32_t{0}
               << uint32_t{0} << perfect << hp;
    return m;
}

// Sends exactly the bytes given, which lets a test build bodies of a wrong length. An empty vector
// may have a null data pointer, so nothing is written for it.
CMsg StageBytes(uint16_t id, std::vector<uint8_t> body) {
    CMsg m;
    m.ID(id);
    if (!body.empty()) {
        m.WriteData(body.data(), body.size());
    }
    return m;
}

// One client in a stage room: the opponent in place 0 and scripted players in the places
// given; the client takes the first free place (a spectator's when 1-5 are taken).
class StageClient {
public:
    explicit StageClient(std::vector<uint8_t> scriptedPlaces) {
        World w;
        w.entry.accounts.push_back({.name = "dancer1", .password = "step1234", .playerName = "Mira"});
        w.chartHeaders = {std::vector<uint8_t>(84, 7)};
        Room room;
        room.header.number = kStageRoomNumber;
        room.header.name = "Stage";
        room.header.capacity = 16; // spectators too
        Seat opponent;
        opponent.place = 0;
        opponent.player.name = kStagePlayOpponent;
        room.seats.push_back(opponent);
        for (uint8_t p : scriptedPlaces) {
            Seat seat;
            seat.place = p;
            seat.player.name = "Scripted" + std::to_string(p);
            room.seats.push_back(seat);
        }
        w.rooms.push_back(room);
        // Scripted4 misses every note: no stage passed, and the first step of the second
        // stage (eight notes of 40 life each) puts it out of the run.
        w.skills["Scripted4"] = Skill{0, 0, 0};
        served = std::make_unique<CLoopbackWorld>(w, [this] { return now.load(); });
        served->Attach(server);
        // gtest's ASSERT macros can't be used in a constructor, so a failed step here is recorded
        // and the next ones still run.
        EXPECT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        EXPECT_TRUE(net->Connect("127.0.0.1", server.Port()));
        EXPECT_TRUE(Until([&] { return net->IsConnected() && !server.Clients().empty(); }));
        EXPECT_TRUE(test::LogInLoopback(*net));
        // Hooked up after the login, which keeps the login's replies out of the counts, but before
        // entering, whose 3003 is waited for.
        net->m_receivers.Append(MakeMemberDelegate(&got, &StageInbox::OnNetMessage));
        CMsg enter;
        enter.ID(3002) << kStageRoomNumber << "";
        Ask(enter, 3003);
    }
    // The delegate points at got, so it is taken off before the members are destroyed.
    ~StageClient() {
        net->m_receivers.Remove(MakeMemberDelegate(&got, &StageInbox::OnNetMessage));
        server.Stop();
    }

    bool Until(const std::function<bool()>& done) {
        return test::WaitFor([&] {
            net->Poll();
            return done();
        });
    }
    std::size_t Count(uint16_t id) { return got.byId[id].size(); }
    // Counts since the start of the test, not since the call: the second 4060 is awaited with a
    // count of 2.
    bool Got(uint16_t id, std::size_t count) {
        return Until([&] { return Count(id) >= count; });
    }
    void Send(CMsg msg) { EXPECT_TRUE(net->SendMsg(msg, 0, 0)); }
    // Gives a copy of the newest message with this id, or an empty message if none came.
    CMsg Last(uint16_t id) {
        CMsg m = got.byId[id].empty() ? CMsg{} : got.byId[id].back();
        m.Clear();
        return m;
    }
    CMsg Ask(const CMsg& msg, uint16_t reply) {
        const std::size_t before = Count(reply);
        Send(msg);
        EXPECT_TRUE(Got(reply, before + 1)) << reply;
        return Last(reply);
    }
    // Replies keep their order on the connection, so once these round trips are done, the answers
    // to earlier requests are in the inbox. Call it before checking that something did not arrive.
    void Settle() {
        Ask(CMsg().ID(2031), 2032);
        Ask(CMsg().ID(2031), 2032);
    }
    // Moving the clock sends nothing by itself; the wake makes the server look at the new time.
    void Advance(uint64_t ms) {
        now += ms;
        server.Wake();
    }
    // Plays a stage's first five steps: the scripted reports, the own ones as a player.
    void PlayStage(uint64_t start, std::size_t scriptedReports, bool player) {
        const std::size_t before = Count(4015);
        // Goes to 1 ms past the end of the fifth step. Advance takes a distance, so the present
        // time is subtracted; the values are unsigned, so the target must not lie behind the
        // clock.
        Advance(start + 5 * kMatchStepMs + 1 - now);
        EXPECT_TRUE(Got(4015, before + scriptedReports));
        // The wait above ends at the wanted count; settling first lets the exact check catch a
        // report too many.
        Settle();
        EXPECT_EQ(Count(4015), before + scriptedReports);
        // The client's own reports follow the count check, so their answers are not mixed up with
        // the scripted ones.
        for (uint32_t step = 0; player && step < 5; ++step) {
            CMsg mine = Ask(StageReport(step, 9, 1000), 4015);
            EXPECT_EQ(mine.Body().size(), 21u);
        }
    }
    // The {place, value} pairs of a 4057 or the {place, verdict} of a 4060.
    std::map<uint8_t, uint8_t> Choices() {
        // Pairs are keyed by place, so the checks don't depend on the order in which the world
        // lists the players.
        CMsg m = Last(4057);
        uint8_t n = 0;
        m >> n;
        std::map<uint8_t, uint8_t> out;
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t place = 0, choice = 0;
            m >> place >> choice;
            out[place] = choice;
        }
        EXPECT_FALSE(m.IsShort());
        return out;
    }
    std::map<uint8_t, uint8_t> Verdicts() {
        CMsg m = Last(4060);
        int32_t n = 0;
        m >> n;
        std::map<uint8_t, uint8_t> out;
        for (int32_t i = 0; i < n; ++i) {
            uint8_t place = 0, skip8 = 0, verdict = 0;
            uint32_t skip = 0;
            m >> place;
            // A row is 32 bytes: the place, six words, a byte, a word, another byte and the
            // verdict. The fields in between are read only to reach the verdict, and the check on
            // the read position shows that the width is right.
            for (int k = 0; k < 6; ++k) {
                m >> skip;
            }
            m >> skip8 >> skip >> skip8 >> verdict;
            out[place] = verdict;
        }
        EXPECT_FALSE(m.IsShort());
        EXPECT_EQ(m.ReadPos(), m.Body().size());
        return out;
    }

    // Atomic, so that the world's clock function can read it from another thread while Advance
    // changes it.
    std::atomic<uint64_t> now{5000};
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    StageInbox got;
};

// Starts a run and returns the time of its first step. It asks for each stage's data, reports
// ready with 2511, and then asks for the start with 4027. It expects a client that has not started
// a run before, as it waits for the first 2512 and 2506.
uint64_t StageGo(StageClient& client) {
    for (uint8_t s = 0; s < kMatchRounds; ++s) {
        CMsg data = client.Ask(CMsg().ID(2503) << s, 2504);
        EXPECT_EQ(data.Body().size(), 4u + 4 + 1 + 84 + 84) << "no grid";
    }
    client.Send(CMsg().ID(2511));
    EXPECT_TRUE(client.Got(2512, 1) && client.Got(2506, 1));
    CMsg events = client.Last(2506);
    // There are six event rows: the first four name stages 0 to 3 with a kind of the same number,
    // and the last two are filled with stage 255 and kind 0.
    for (uint8_t s = 0; s < 6; ++s) {
        uint8_t stage = 0, kind = 0;
        uint32_t at = 0;
        events >> stage >> at >> kind;
        EXPECT_EQ(stage, s < 4 ? s : 255);
        EXPECT_EQ(kind, s < 4 ? s : 0);
    }
    // Worked out before asking, which is exact because the clock stands still: the first run
    // starts at 5000 + kMatchStartDelay.
    const uint64_t start = client.now + kMatchStartDelay;
    CMsg go = client.Ask(CMsg().ID(4027), 4028);
    uint32_t at = 0;
    go >> at;
    EXPECT_EQ(at, start);
    return start;
}

TEST(WorldStagePlay, APlayerGoesOnToTheEndWhileTheScriptedStopOrDie) {
    StageClient client({2, 4}); // the client in place 1
    uint64_t start = StageGo(client);
    // Stage 1 both scripted report; the first stops after it; the second, who missed every
    // note of it, is out on its first step of stage 2.
    const std::size_t scripted[kMatchRounds] = {10, 1, 0, 0, 0};
    // A verdict of 1 is a pass. Place 4 fails the first stage, yet still plays on; after that
    // neither scripted player is listed, as one has stopped and the other is out.
    const std::map<uint8_t, uint8_t> verdicts[kMatchRounds] = {
        {{1, 1}, {2, 1}, {4, 0}}, {{1, 1}}, {{1, 1}}, {{1, 1}}, {{1, 1}}};
    // A choice of 1 goes on and 0 stops. There is one set fewer than there are stages, since
    // nothing is chosen after the last.
    const std::map<uint8_t, uint8_t> choices[kMatchRounds - 1] = {
        {{1, 1}, {2, 0}, {4, 1}}, {{1, 1}}, {{1, 1}}, {{1, 1}}};
    for (uint8_t s = 0; s < kMatchRounds; ++s) {
        SCOPED_TRACE(testing::Message() << "stage " << int{s});
        client.PlayStage(start, scripted[s], true);
        if (s + 1 < kMatchRounds) {
            // Ends the stage for the client. The verdicts and the next start time come at once,
            // before anyone's choice is known.
            client.Send(CMsg().ID(4021));
            ASSERT_TRUE(client.Got(4060, s + 1u) && client.Got(4022, s + 1u));
            EXPECT_EQ(client.Verdicts(), verdicts[s]);
            start = client.now + kStageBreakMs;
            uint32_t at = 0;
            client.Last(4022) >> at;
            EXPECT_EQ(at, start);
            // Adding 0u turns the uint8_t into an unsigned number, so a failure prints it as a
            // number and not as a character.
            EXPECT_EQ(client.Count(4057), s + 0u) << "the choices wait for the client's";
            client.Send(CMsg().ID(4056) << uint8_t{1});
            ASSERT_TRUE(client.Got(4057, s + 1u));
            EXPECT_EQ(client.Choices(), choices[s]);
        }
    }
    client.Send(CMsg().ID(4021)); // none after the fifth
    client.Settle();
    EXPECT_EQ(client.Count(4060), 4u);
    // The fifth stage is closed by 4016 instead of 4021, and this brings its verdicts together
    // with the ranking and the final result.
    client.Send(CMsg().ID(4016) << uint8_t{1} << uint8_t{0});
    ASSERT_TRUE(client.Got(4060, 5) && client.Got(4063, 1) && client.Got(2507, 1));
    EXPECT_EQ(client.Verdicts(), verdicts[4]);
    CMsg ranking = client.Last(4063);
    uint8_t n = 0;
    ranking >> n;
    std::map<uint8_t, std::pair<uint8_t, uint8_t>> rows; // place: passed, rank
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t place = 0, passed = 0, rank = 0, extra = 0, warning = 0;
        // Preset to -1, so the check below fails if the field is not read.
        int32_t minutes = -1;
        ranking >> place >> passed >> rank >> extra >> warning >> minutes;
        rows[place] = {passed, rank};
        EXPECT_GE(minutes, 0);
    }
    EXPECT_FALSE(ranking.IsShort());
    // More stages passed means a better rank: five, one and none give 1, 2 and 3. The opponent's
    // 255 stands for no rank.
    const std::map<uint8_t, std::pair<uint8_t, uint8_t>> expected = {
        {0, {0, 255}}, {1, {5, 1}}, {2, {1, 2}}, {4, {0, 3}}}; // the opponent unranked
    EXPECT_EQ(rows, expected);
    int32_t result = -1;
    uint8_t medal = 0;
    client.Last(2507) >> result >> medal;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(medal, 5);
    EXPECT_EQ(client.Count(4022), 4u);
}

// Place 4 chooses to go on, but scripted players alone don't keep a run alive: the client's 0
// brings the ranking and the result straight after the choices.
TEST(WorldStagePlay, AClientStoppingEndsTheRunWhenNoClientIsLeft) {
    StageClient client({2, 4});
    const uint64_t start = StageGo(client);
    client.PlayStage(start, 10, true);
    client.Send(CMsg().ID(4021));
    ASSERT_TRUE(client.Got(4022, 1));
    client.Send(CMsg().ID(4056) << uint8_t{0});
    ASSERT_TRUE(client.Got(4057, 1) && client.Got(4063, 1) && client.Got(2507, 1));
    const std::map<uint8_t, uint8_t> choices = {{1, 0}, {2, 0}, {4, 1}};
    EXPECT_EQ(client.Choices(), choices);
    // The run is over: the next 4027 starts a new one.
    const std::size_t reports = client.Count(4015);
    client.Advance(kMatchStepMs * 3);
    client.Settle();
    EXPECT_EQ(client.Count(4015), reports);
}

TEST(WorldStagePlay, ASpectatorsStagesEndWithItsOwnAndItLeaves) {
    StageClient client({1, 2, 3, 4, 5}); // the client a spectator in place 6
    uint64_t start = StageGo(client);
    // Five players with five steps each make 25 reports. In the second stage place 1 has stopped
    // and place 4 is out after one step, which leaves three full players and that single report:
    // 16.
    const std::size_t scripted[2] = {25, 3 * 5 + 1};
    for (uint8_t s = 0; s < 2; ++s) {
        client.PlayStage(start, scripted[s], false);
        // A spectator still has to end the stage, but it makes no choice, so the 4057 comes
        // without a 4056.
        client.Send(CMsg().ID(4021));
        ASSERT_TRUE(client.Got(4057, s + 1u)) << "nobody to wait for";
        start = client.now + kStageBreakMs;
    }
    const std::map<uint8_t, uint8_t> choices = {{2, 1}, {3, 1}, {5, 1}};
    EXPECT_EQ(client.Choices(), choices);
    CMsg left = client.Ask(CMsg().ID(3005), 3006);
    int32_t result = -1;
    left >> result;
    EXPECT_EQ(result, 0);
}

// A spectator ends the first four stages with its 4021 and sends nothing at the fifth's end:
// the fifth ends once the scripted players have danced as long as in the fourth, and the
// ranking follows.
TEST(WorldStagePlay, ASpectatorsFifthStageEndsAsLongAsTheFourth) {
    StageClient client({1, 2, 3, 4, 5}); // the client a spectator in place 6
    uint64_t start = StageGo(client);
    // From the third stage on, only places 2, 3 and 5 dance, so each stage brings 3 * 5 = 15
    // reports.
    const std::size_t scripted[kMatchRounds] = {25, 3 * 5 + 1, 15, 15, 15};
    for (uint8_t s = 0; s < kMatchRounds; ++s) {
        SCOPED_TRACE(testing::Message() << "stage " << int{s});
        client.PlayStage(start, scripted[s], false);
        if (s + 1 < kMatchRounds) {
            EXPECT_EQ(client.Count(4060), s + 0u) << "the stage waits for the spectator";
            client.Send(CMsg().ID(4021));
            ASSERT_TRUE(client.Got(4057, s + 1u));
            start = client.now + kStageBreakMs;
        }
    }
    // No 4021 was sent for this stage; moving the clock through its five steps, as many as in the
    // fourth, was enough to end it.
    ASSERT_TRUE(client.Got(4060, 5) && client.Got(4063, 1));
    EXPECT_EQ(client.Count(4022), 4u);
}

TEST(WorldStagePlay, MalformedRequestsAreDropped) {
    StageClient client({2, 4});
    // 2503 takes exactly one byte, a stage from 0 to 4, so an empty body, a 5 and a second byte
    // are each dropped. 2511 and 4027 take no body at all.
    for (const CMsg& m : {StageBytes(2503, {}), StageBytes(2503, {5}), StageBytes(2503, {0, 1}),
                          StageBytes(2511, {0}), StageBytes(4027, {1})}) {
        client.Send(m);
    }
    client.Send(StageReport(0, 1, 1000)); // before the run
    client.Send(CMsg().ID(4056) << uint8_t{1});
    client.Settle();
    for (uint16_t id : {2504, 2512, 2506, 4028, 4015, 4057}) {
        EXPECT_EQ(client.Count(id), 0u) << id;
    }
    const uint64_t start = StageGo(client);
    // Stops right at the start: the run is on, but no scripted step has been reported yet, so any
    // 4015 would be an answer to one of the bodies below.
    client.Advance(start - client.now);
    CMsg whole = StageReport(0, 1, 1000);
    std::vector<CMsg> hostile;
    // The whole report is eight words, 32 bytes, so this makes every shorter body from 0 to 31
    // bytes.
    for (std::size_t cut = 0; cut < whole.Body().size(); ++cut) {
        hostile.push_back(StageBytes(4014, {whole.Body().begin(), whole.Body().begin() + static_cast<long>(cut)}));
    }
    std::vector<uint8_t> longer = whole.Body();
    longer.push_back(0);
    hostile.push_back(StageBytes(4014, longer));
    std::vector<uint8_t> nan = whole.Body();
    const uint32_t bits = StageFloatWord(std::numeric_limits<float>::quiet_NaN());
    // Offset 4 is the float, right after the step word. The body has the proper length, so it can
    // only be refused for its value.
    std::memcpy(nan.data() + 4, &bits, 4);
    hostile.push_back(StageBytes(4014, nan));
    hostile.push_back(StageBytes(4056, {1}));      // before the stage's end
    hostile.push_back(StageBytes(4021, {1}));
    hostile.push_back(StageBytes(4035, {5, 0}));
    // Code 9 is refused here, while 8 is answered at the end of the test.
    hostile.push_back(StageBytes(4044, {9, 0}));
    for (const CMsg& m : hostile) {
        client.Send(m);
    }
    client.Settle();
    for (uint16_t id : {4015, 4057, 4060, 4036, 4045}) {
        EXPECT_EQ(client.Count(id), 0u) << id;
    }
    client.Send(CMsg().ID(4021));
    ASSERT_TRUE(client.Got(4060, 1));
    // The stage has ended and a choice is due, but neither a 2 nor an empty body counts as one, so
    // the world goes on waiting and sends no 4057.
    client.Send(StageBytes(4056, {2}));
    client.Send(StageBytes(4056, {}));
    client.Settle();
    EXPECT_EQ(client.Count(4057), 0u);
    EXPECT_EQ(client.Ask(CMsg().ID(4044) << uint16_t{8}, 4045).Body().size(), 3u);
}

// Seeded random bodies for every request the run answers, while playing and choosing:
// the world keeps answering.
TEST(WorldStagePlay, RandomBodiesNeverStopTheWorld) {
    // The fixed seed gives the same bodies on every run, so a failure can be repeated.
    std::mt19937 random(35);
    const uint16_t ids[] = {2503, 2511, 4027, 4014, 4021, 4016, 4056, 4035, 4044};
    StageClient client({2, 4});
    for (int pass = 0; pass < 3; ++pass) {
        for (uint16_t id : ids) {
            // The sizes include 0, the proper body of requests such as 4027, and 32, that of a
            // 4014, so some bodies get past the length checks.
            for (std::size_t size = 0; size <= 40; size += 4) {
                std::vector<uint8_t> body(size);
                for (uint8_t& b : body) {
                    b = static_cast<uint8_t>(random());
                }
                client.Send(StageBytes(id, body));
            }
        }
        client.Settle();
        // An answer here shows that the world is still serving. The clock and the 4021 then move
        // the run on, so the next pass meets it in another state.
        client.Ask(CMsg().ID(4027), 4028);
        client.Advance(kMatchStepMs * 4);
        client.Send(CMsg().ID(4021));
    }
    client.Settle();
}

TEST(WorldStagePlayBuilders, EveryBreakStaysReadableAsAFault) {
    EXPECT_EQ(StageScore(1, 2, 1.0f, 3, 4, 5).Body().size(), 21u);
    EXPECT_EQ(StageScore(1, 2, 1.0f, 3, 4, 5, {Break::Place, 16}).Body()[0], 16);
    EXPECT_EQ(StageChoices({{1, 1}}, {Break::Count, 200}).Body()[0], 200);
    EXPECT_EQ(StageRanking({{}}, {Break::Count, 255}).Body()[0], 255);
    // One count byte and one row: five single bytes and the four of the minutes.
    EXPECT_EQ(StageRanking({{}}).Body().size(), 1u + 9);
    CMsg many = StageVerdicts({}, {Break::Count, 0x7FFFFFFF});
    int32_t n = 0;
    many >> n;
    EXPECT_EQ(n, 0x7FFFFFFF);
    // A whole message with one row has 4 + 32 bytes, so the cut falls inside the row.
    EXPECT_EQ(StageVerdicts({{}}, {Break::Cut, 10}).Body().size(), 10u);
    EXPECT_TRUE(StageReady().Body().empty());
}

} // namespace
