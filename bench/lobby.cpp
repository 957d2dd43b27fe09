// bench-lobby: the channel lobby of the sample pack, run by the whole client (SDL window,
// OpenGL, glFinish every frame, the frame clock stepped by 16.667 ms), fed through the
// game-state manager's dispatcher with 200 rooms, a friend list of 300 and a full chat
// list. Idle: that screen. Busy: the same with 50 chat lines a second (Chinese, ASCII,
// expressions, banned words, whispers, speakers) through the filter, AppendChatLine and the
// text list. Rounds alternate; medians of 360 frames each. Then the cost of one room push
// (2006: read, filter, sort, rebuild, page fill) without drawing, against the idle frame.
// Then user pushes without drawing: a channel of 300 users in AllUserList, 50 of them
// friends, 30 family members, 10 black-listed; each of the 300 leaves (2027) and comes back
// (2026), the user manager first, then all four lists; the median cost of the pair.
// Run under a display (xvfb-run).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlListCtrl.h"
#include "ZorUIMgr.h"
#include "bench/ClientBench.h"
#include "data/ChatMgr.h"
#include "data/UserMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/StateBase.h"
#include "state/lobby/StateLobby.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/FakeServices.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

using clientbench::LitPixels;
using clientbench::SamplePack;

// Rooms are numbered 0 to 199. The room pushes later cycle through the same numbers, so each push
// names a room that is already in the list.
constexpr int kRoomsShown = 200;
constexpr int kFriends = 300;
constexpr int kChatLines = 200;
constexpr int kLinesPerSecond = 50;
constexpr double kFrameMs = 16.667;
constexpr int kWarmUp = 30;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 60; // 360 measured frames per arm
// Three passes over the 200 rooms.
constexpr int kPushes = 600;
constexpr int kChannelUsers = 300;
// The three groups take consecutive user numbers: friends 0 to 49, family members 50 to 79,
// black-listed 80 to 89. Their sum has to stay within kChannelUsers, since the names are drawn
// from that channel.
constexpr int kUserFriends = 50;
constexpr int kFamilyMembers = 30;
constexpr int kBlackListed = 10;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so the caller's samples keep their order. With an even count it returns the upper
// of the two middle values: index 180 of 360. An empty set gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One two-byte character of the GB2312 hanzi rows: lead byte 0xB0 to 0xD7, trail byte 0xA1 to
// 0xFE. For n = 95 that is 0xB1 0xA2. n must not be negative. The braces make a string of these
// two chars; parentheses would select the count-and-char constructor.
std::string Hanzi(int n) {
    return {static_cast<char>(0xB0 + n / 94 % 40), static_cast<char>(0xA1 + n % 94)};
}

// Hands a message straight to the state manager, past the network handler. The parameter is by
// value, so a message passed by name is copied first, and that copy falls inside the timed spans
// below.
void Deliver(CMsg msg) {
    msg.Clear();
    g_pStateMgr->OnNetMessage(msg);
}

// A room made from its number alone, so the same n gives the same room in every run. Room 20 gets
// status 2, a password, priority 260 % 97 = 66, 6 players and 3 males. Players run from 0 to 6 and
// so never pass the capacity.
world::LobbyRoom BenchRoom(int n) {
    world::LobbyRoom r;
    r.number = static_cast<uint32_t>(n);
    r.status = n % 5 == 0 ? 2 : 1;
    r.name = Hanzi(n) + Hanzi(n * 3) + " room " + std::to_string(n);
    // The test for 7 comes first: room 77 divides by both and gets badge 2.
    r.badge = static_cast<uint8_t>(n % 7 == 0 ? 2 : (n % 11 == 0 ? 1 : 0));
    r.priority = static_cast<uint32_t>(n * 13 % 97);
    r.password = static_cast<uint8_t>(n % 4 == 0);
    r.device = static_cast<uint8_t>(n % 2);
    r.mode = static_cast<uint8_t>(n % 7);
    r.subMode = static_cast<uint8_t>(n % 3);
    r.players = static_cast<uint8_t>(n % 7);
    r.males = static_cast<uint8_t>(r.players / 2);
    r.capacity = 6;
    r.songLevel = static_cast<uint8_t>(n % 3);
    return r;
}

// The n-th chat line of the busy arm: each kind in turn.
CMsg ChatLine(int n) {
    // Fetched for every kind of line, though just two kinds use it. As 48 is a multiple of 6, each
    // of those two walks its own eight expressions: kind 2 uses 2, 8, 14 and so on up to 44.
    std::string expression;
    CChatMgr::GetExpressionCommand(n % 48, expression);
    const std::string chinese = Hanzi(n) + Hanzi(n + 7) + Hanzi(n + 19) + Hanzi(n + 40);
    switch (n % 6) {
    case 0:
        return world::ChannelChat("Kai", chinese + chinese);
    case 1:
        return world::ChannelChat("Nox", "hello everyone, see you at eight " + std::to_string(n));
    case 2:
        return world::ChannelChat("Ivy", chinese + expression + " " + expression);
    case 3:
        return world::ChannelChat("Bram", "that was shit, " + chinese);
    case 4:
        return world::WhisperPush("Quill", chinese + " psst " + expression);
    default:
        // The first argument alternates between successive speaker lines: true for n = 5, false
        // for 11, true for 17.
        return world::SpeakerLine(n % 12 == 5, 0, "Kai", 100070 + static_cast<uint32_t>(n % 3),
                                  chinese + " loud");
    }
}

// Members are destroyed in reverse order, so the configuration goes before the game and the root.
// clock is a plain pointer to the object handed to the kernel; it must be set before the first
// Frame and stay alive while frames run.
struct Client {
    CSysRoot root;
    CGameMgr game;
    std::unique_ptr<CClientConfig> config;
    test::FakeLocalTime* clock = nullptr;
    double now = 0;

    // One frame at 16.667 ms of the frame clock, drawn and finished.
    void Frame() {
        // The time is summed as a double and cut to whole milliseconds only for the clock, so the
        // fraction is not lost: from 10000 the clock reads 10016, 10033, 10050. Adding a truncated
        // 16 each time would run slow.
        now += kFrameMs;
        clock->time = static_cast<uint32_t>(now);
        game.Frame();
        // Waits until the GL commands are complete, so a timed frame includes its drawing and not
        // merely the queueing of it.
        glFinish();
    }
};

// Sets up the client and its screen, then measures in a fixed order: frames, room pushes, user
// pushes. The user part changes who is in the channel, so it has to come after the frame arms.
// Returns 1 when the setup fails or an arm did nothing.
int Run() {
    const std::filesystem::path pack = SamplePack();
    if (pack.empty()) {
        std::fprintf(stderr, "bench-lobby: no sample pack (build the sample target first)\n");
        return 1;
    }
    // Declared before the client, so it outlives it when the function returns. The process moves
    // into the folder before the client starts.
    clientbench::WorkFolder folder(pack, "/tmp/bench-lobby-");
    if (folder.path.empty() || chdir(folder.path.c_str()) != 0) {
        std::fprintf(stderr, "bench-lobby: no working folder\n");
        return 1;
    }
    plat::UseSdlWindowBackend();
    auto client = std::make_unique<Client>();
    // The configuration exists before the singletons are created and the two startup steps run,
    // the same order as in bench-entry.
    client->config = std::make_unique<CClientConfig>();
    client->root.CreateSingletons();
    client->root.Startup1();
    client->root.Startup2();
    if (gfx::RecordOf(g_pRenderSysD3D->GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-lobby: no OpenGL device (is there a display?)\n");
        return 1;
    }
    // The time is read before the kernel is deleted. The stepped clock starts there or at 10000,
    // whichever is later, so it never begins behind the time the client has already seen: 350
    // becomes 10000, 12400 stays.
    const uint32_t start = g_pKernel->GetLocalTime()->GetTime();
    delete g_pKernel;
    auto* net = new test::FakeNetHandler;
    net->connected = true;
    client->clock = new test::FakeLocalTime;
    client->now = std::max<double>(start, 10000);
    client->clock->time = static_cast<uint32_t>(client->now);
    new CKernel(new test::FakeNormalTimer, client->clock, net);

    g_pStateMgr->ChangeState(3);
    // Each turn moves the frame clock by 16.667 ms whatever the real time, so the limit is about
    // 167 seconds of frame time. Reaching state 3 is not enough; its phase must be running too.
    for (int i = 0; i < 10000; ++i) {
        client->Frame();
        IState* state = g_pStateMgr->GetCurrentState();
        if (g_pStateMgr->GetCurrentStateId() == 3 && state && state->GetPhase() == STATE_RUNNING) {
            break;
        }
        usleep(1000);
    }
    // The cast gives null for a missing state as well as for one of another type.
    auto* lobby = dynamic_cast<CStateLobby*>(g_pStateMgr->GetCurrentState());
    if (!lobby) {
        std::fprintf(stderr, "bench-lobby: the lobby did not start\n");
        return 1;
    }

    // The screen: the own record and bag (the wait box goes), 200 rooms, 300 friends (half
    // of them in the channel), a full chat list.
    world::OwnPlayer own;
    own.name = "Mira";
    own.level = 27;
    own.experience = 263700;
    // The same family name as in the FamilyInfo delivered for the user pushes.
    own.familyName = "Moon";
    Deliver(world::OwnInfo(own));
    Deliver(world::Bag({}));
    std::vector<world::LobbyRoom> rooms;
    for (int n = 0; n < kRoomsShown; ++n) {
        rooms.push_back(BenchRoom(n));
    }
    Deliver(world::LobbyRooms(rooms, true));
    std::vector<std::string> friends;
    for (int i = 0; i < kFriends; ++i) {
        const std::string name = "friend" + std::to_string(i);
        friends.push_back(name);
        // The 150 even-numbered friends enter the user manager before the name list is delivered,
        // so their records are there when the list arrives.
        if (i % 2 == 0) {
            CPlayerInfo rec;
            std::snprintf(rec.name, sizeof rec.name, "%s", name.c_str());
            rec.inChannel = 1;
            rec.level = i % 90 + 1;
            g_pUserMgr->AddUser(&rec, false, true);
        }
    }
    Deliver(world::NameList(2032, friends));
    for (int i = 0; i < kChatLines; ++i) {
        Deliver(ChatLine(i));
    }
    Ctl2D::IControl* friendTab = g_pZorUIMgr->FindControl("FriendButton");
    (void)friendTab;
    // The tab's handler is called directly instead of through a click, with the button's address
    // passed as an integer.
    lobby->Dialogs().OnUserTabClick(1, reinterpret_cast<uintptr_t>(friendTab), 0);

    for (int i = 0; i < kWarmUp; ++i) {
        client->Frame();
    }
    std::vector<double> idle, busy;
    size_t idleLit = 0, busyLit = 0;
    int lines = 0;
    // Carries the fraction of a line from frame to frame and across rounds. Each busy frame adds
    // 0.83335: the first sends nothing, the second reaches 1.6667, sends one and keeps 0.6667. The
    // 360 frames send 300 lines.
    double lineBudget = 0;
    // Alternating the arms spreads any slow drift of the machine over both. Lines sent by a busy
    // round stay for the next idle one, which differs only in receiving no new ones.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            const auto t = Clock::now();
            client->Frame();
            idle.push_back(Since(t));
        }
        // Read outside the timed span, because reading pixels back would add to the frame. The
        // last round's count is the one kept.
        idleLit = LitPixels();
        for (int i = 0; i < kFramesPerRound; ++i) {
            // The timer starts before the lines are made, so building the messages counts towards
            // the busy frame.
            const auto t = Clock::now();
            lineBudget += kLinesPerSecond * kFrameMs / 1000.0;
            while (lineBudget >= 1.0) {
                Deliver(ChatLine(lines++));
                lineBudget -= 1.0;
            }
            client->Frame();
            busy.push_back(Since(t));
        }
        busyLit = LitPixels();
    }

    // Room pushes, without drawing.
    std::vector<double> pushes;
    for (int i = 0; i < kPushes; ++i) {
        world::LobbyRoom r = BenchRoom(i % kRoomsShown);
        // One more player than the screen was given, wrapping from 6 to 0, so the first pass
        // changes every room. The males are derived again to stay within the new count.
        r.players = static_cast<uint8_t>((r.players + 1) % 7);
        r.males = static_cast<uint8_t>(r.players / 2);
        // Built before the timer starts, so that only the delivery is measured. The samples are in
        // microseconds.
        CMsg msg = world::LobbyRoomUpdate(r);
        const auto t = Clock::now();
        Deliver(msg);
        pushes.push_back(Since(t) * 1000.0);
    }

    // User pushes, without drawing.
    auto userName = [](int i) { return "user" + std::to_string(i); };
    std::vector<world::User> channel(kChannelUsers);
    for (int i = 0; i < kChannelUsers; ++i) {
        channel[static_cast<std::size_t>(i)].name = userName(i);
        channel[static_cast<std::size_t>(i)].level = i % 90 + 1;
        channel[static_cast<std::size_t>(i)].sex = static_cast<uint8_t>(i % 2);
        channel[static_cast<std::size_t>(i)].listed = static_cast<uint8_t>(i % 3 != 0);
        // Every fifth user sits in one of the existing rooms, user 205 in room 5 for example; the
        // others get -1.
        channel[static_cast<std::size_t>(i)].room = i % 5 == 0 ? i % 200 : -1;
    }
    // The earlier arm's friends leave the channel: these 300 fill it.
    CUserMgr::Iterator it;
    for (CPlayerInfo* u = g_pUserMgr->GetFirstUser(&it); u; u = g_pUserMgr->GetNextUser(&it)) {
        u->inChannel = 0;
    }
    Deliver(world::UserList(channel));
    std::vector<std::string> userFriends, black;
    for (int i = 0; i < kUserFriends; ++i) {
        userFriends.push_back(userName(i));
    }
    for (int i = 0; i < kBlackListed; ++i) {
        black.push_back(userName(kUserFriends + kFamilyMembers + i));
    }
    Deliver(world::NameList(2032, userFriends));
    Deliver(world::NameList(2060, black));
    world::Family family;
    family.name = "Moon";
    Deliver(world::FamilyInfo(family));
    std::vector<world::FamilyRow> members(kFamilyMembers);
    for (int i = 0; i < kFamilyMembers; ++i) {
        members[static_cast<std::size_t>(i)].name = userName(kUserFriends + i);
    }
    Deliver(world::MemberList(1, true, members));
    auto* allUsers = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("AllUserList"));
    // A missing list counts as 0 rows, which fails the check at the end.
    const int channelRows = allUsers ? allUsers->RowCount() : 0;
    std::vector<double> userPairs;
    long rowsChanged = 0;
    for (int i = 0; i < kChannelUsers; ++i) {
        const world::User& u = channel[static_cast<std::size_t>(i)];
        CMsg leave = world::ChannelLeave(u.name);
        CMsg enter = world::ChannelEnter(u.name, u.level, u.sex, u.listed, world::kNoItem);
        const auto t = Clock::now();
        // Leaving first and entering second puts the user back, so each pair starts with the
        // channel full again.
        Deliver(leave);
        Deliver(enter);
        userPairs.push_back(Since(t) * 1000.0);
        // Each of the pair: the channel row, a friend's or black-listed row, and for a
        // family member the family list built again.
        const bool listed = i < kUserFriends ||
                            (i >= kUserFriends + kFamilyMembers &&
                             i < kUserFriends + kFamilyMembers + kBlackListed);
        const bool member = i >= kUserFriends && i < kUserFriends + kFamilyMembers;
        // Worked out from the groups, not read from the lists. A plain user counts 2, a friend or
        // black-listed one 4, a family member 2 * (1 + 30) = 62; over the 300 users that makes
        // 2520.
        rowsChanged += 2 * (1 + (listed ? 1 : 0) + (member ? kFamilyMembers : 0));
    }
    // Has to be read before the shutdown below, after which neither the lobby nor the list is
    // used.
    const int channelRowsAfter = allUsers ? allUsers->RowCount() : 0;

    client->root.ShutdownSystems();
    client->root.DestroySingletons();

    const double idleMs = Median(idle);
    const double busyMs = Median(busy);
    const double pushUs = Median(pushes);
    std::printf("screen: the sample lobby with %d rooms, %d friends and %d chat lines\n",
                kRoomsShown, kFriends, kChatLines);
    std::printf("idle: median %.3f ms over %zu frames, %zu pixels lit\n", idleMs, idle.size(),
                idleLit);
    std::printf("busy (%d lines a second): median %.3f ms over %zu frames, %d lines, %zu lit\n",
                kLinesPerSecond, busyMs, busy.size(), lines, busyLit);
    std::printf("one 2006 push: median %.3f us over %zu\n", pushUs, pushes.size());
    const double userUs = Median(userPairs);
    // Microseconds become milliseconds, then a percentage of the idle frame: a pair of 50 us
    // against 2 ms gives 2.5. An idle median of 0 gives 0 instead of a division by zero.
    const double userRatio = idleMs > 0 ? 100.0 * (userUs / 1000.0) / idleMs : 0;
    std::printf("user pushes: %zu pairs of 2027 and 2026 over %d channel rows (%d after), "
                "%ld rows changed, median pair %.3f us\n",
                userPairs.size(), channelRows, channelRowsAfter, rowsChanged, userUs);
    // A plain factor, where 1.0 means no extra cost, unlike the two burst ratios, which are
    // percentages.
    const double busyRatio = idleMs > 0 ? busyMs / idleMs : 0;
    const double burstRatio = idleMs > 0 ? 100.0 * (pushUs / 1000.0) / idleMs : 0;
    // user_push_us is the cost of a pair, while user_pushes counts single messages, two for each
    // pair.
    std::printf("RESULT rooms=%d friends=%d lines_per_s=%d idle_ms=%.3f busy_ms=%.3f "
                "busy_ratio=%.3f room_update_us=%.3f room_burst_ratio=%.3f idle_frames=%zu "
                "busy_frames=%zu idle_lit=%zu busy_lit=%zu lines=%d pushes=%zu users=%d "
                "user_push_us=%.3f user_burst_ratio=%.3f user_pushes=%zu\n",
                kRoomsShown, kFriends, kLinesPerSecond, idleMs, busyMs, busyRatio, pushUs,
                burstRatio, idle.size(), busy.size(), idleLit, busyLit, lines, pushes.size(),
                kChannelUsers, userUs, userRatio, 2 * userPairs.size());
    // Checked after the RESULT line is printed, so the exit code decides whether those figures
    // count. Fewer than 300 channel rows before or after the pushes also fails the run.
    if (idle.empty() || busy.empty() || idleLit == 0 || busyLit == 0 || lines == 0 ||
        pushes.empty() || userPairs.empty() || channelRows < kChannelUsers ||
        channelRowsAfter < kChannelUsers) {
        std::fprintf(stderr, "bench-lobby: an arm did no work\n");
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    return Run();
}
