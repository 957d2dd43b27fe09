// bench-entry: the road from the login screen into the lobby. The whole client in process
// (SDL window, the real states 1 -> 2 -> 3, the main loop's steps each frame) in a copy of
// the sample pack, against the loopback server serving the sample world with the pack's
// pinned key. The account and the password are put in their edits and Return is pressed in
// the password's; in state 2 EnterRoom is clicked every 20 ms (the first server and channel
// are checked by the state itself) until the lobby runs. Two arms, alternating, medians of
// 5: the real one, and the same with every fade and layout transition at 0 ms (a test
// seam): same screens loaded and drawn, same messages. Then the road's requests alone,
// each sent when the last one's reply came, on a bare connection to the same world: their
// round trips. login_ratio compares the real road with the same road without our
// overhead: the waits the road prescribes (fades and panels) plus those round trips.
// Run under a display (xvfb-run), from the build's folder or below it, best in a Release
// build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "2DControl/ControlEffects.h"
#include "2DControl/Delegate.h"
#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "platform/gfx/GlApi.h"
#include "platform/net/NetCrypto.h"
#include "platform/net/Netvio.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/StateBase.h"
#include "state/lobby/StateLobbySel.h"
#include "state/lobby/StateLogin.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/WindowWnd.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

constexpr int kRounds = 5;
constexpr double kEnterEveryMs = 20;
constexpr double kFirstFrameGoalMs = 1500;
constexpr double kArmLimitMs = 60000; // an arm that takes longer has failed
// The prescribed waits of the road: the login fade, the selection's panels sliding in
// (the layout's tranwin11/21/31: 400 ms), the fade to the lobby (its panels slide out
// meanwhile).
constexpr double kOpeningMs = 400;
constexpr double kFixedWaitsMs = CStateLogin::kFadeMs + kOpeningMs + CStateLobbySel::kFadeMs;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The build's folder: the one holding sample/ and loopback.key, at or above the program's.
std::filesystem::path BuildDir() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "sample" / "Datas.sai") &&
            std::filesystem::exists(dir / "loopback.key")) {
            return dir;
        }
    }
    return {};
}

// "public HEX" and "secret HEX" lines, as the server's key file holds them.
bool ReadKeys(const std::filesystem::path& path, plat::net::NetKeyPair& keys) {
    std::ifstream in(path);
    std::string word, hex;
    bool havePublic = false, haveSecret = false;
    while (in >> word >> hex) {
        if (word == "public") {
            havePublic = plat::net::FromHex(hex, keys.publicKey.data(), keys.publicKey.size());
        } else if (word == "secret") {
            haveSecret = plat::net::FromHex(hex, keys.secretKey.data(), keys.secretKey.size());
        }
        plat::net::WipeString(hex);
    }
    return havePublic && haveSecret;
}

// Pixels of the frame just drawn that are not black.
size_t LitPixels() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const size_t w = static_cast<size_t>(std::max(0, viewport[2]));
    const size_t h = static_cast<size_t>(std::max(0, viewport[3]));
    std::vector<uint8_t> pixels(w * h * 4);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
    }
    return lit;
}

struct ArmResult {
    bool ok = false;
    std::string why;
    double firstFrameMs = 0;
    double loginToLobbyMs = 0;
    double toSelectionMs = 0; // Return to state 2 running
    double toEnterMs = 0;     // Return to the click that sent 1004
    int loginFrames = 0;
    int selectionFrames = 0;
    size_t lit = 0;
    size_t received = 0; // by the server
    size_t sent = 0;     // by the server
    size_t logins = 0;   // 1000s received
    size_t entries = 0;  // 1004s received
    uint16_t server = 0; // the server and channel entered
    uint16_t channel = 0;
};

// The main loop's body: messages, the network, input, one frame.
void Step(CGameMgr& game) {
    plat::MSG msg;
    while (plat::PeekMessage(msg)) {
        plat::DispatchMessage(msg);
    }
    g_pKernel->GetNetHandler()->Poll();
    g_pInputMgr->Update();
    game.Frame();
}

bool Running(uint32_t id) {
    return g_pStateMgr->GetCurrentStateId() == id && g_pStateMgr->GetCurrentState() &&
           g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
}

// A left click at the middle of the control, as the input manager hands clicks on.
bool ClickControl(const char* name) {
    Ctl2D::CCtlBase* control = g_pZorUIMgr->FindControl(name);
    if (control == nullptr) {
        return false;
    }
    RECT r{0, 0, control->Width(), control->Height()};
    control->RectToScreen(&r);
    const uint32_t at = static_cast<uint32_t>((r.left + r.right) / 2) |
                        static_cast<uint32_t>((r.top + r.bottom) / 2) << 16;
    g_pInputMgr->ClearEvents();
    for (const InputEvent& e :
         {InputEvent{INPUT_MOUSE_MOVE, 0, at}, InputEvent{INPUT_LBUTTON_DOWN, 0, at},
          InputEvent{INPUT_LBUTTON_UP, 0, at}}) {
        g_pInputMgr->PushEvent(e);
    }
    g_pInputMgr->DispatchEvents();
    return true;
}

ArmResult RunArm(bool instant, const world::World& sampleWorld, const plat::net::NetKeyPair& keys) {
    ArmResult result;
    Ctl2D::SetInstantTransitions(instant);
    CStateLobbySel::ResetRemembered();
    std::remove("login.dat");

    CLoopbackServer server;
    CLoopbackWorld served(sampleWorld);
    served.Attach(server);
    char* traceText = nullptr;
    size_t traceSize = 0;
    std::FILE* trace = open_memstream(&traceText, &traceSize);
    if (trace == nullptr || !server.Start(0, &keys)) {
        result.why = "the loopback server did not start";
        return result;
    }
    server.SetTrace(trace);

    const auto start = Clock::now();
    {
        CClientConfig config; // what the program's start creates
        config.SetLoginHost("127.0.0.1");
        config.loginPort = server.Port();
        CSysRoot root;
        CGameMgr game;
        root.CreateSingletons();
        root.Startup1();
        root.Startup2();
        g_pClientConfig->SetLoginHost("127.0.0.1");
        g_pClientConfig->loginPort = server.Port();
        auto within = [&start] { return Since(start) < kArmLimitMs; };
        while (!Running(1) && within()) {
            Step(game);
        }
        result.firstFrameMs = Since(start);
        auto* account = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("UserName"));
        auto* password = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("Password"));
        if (!Running(1) || account == nullptr || password == nullptr) {
            result.why = "no login screen";
        } else {
            // A few frames of the screen, as a player's typing would take.
            for (int i = 0; i < 5; ++i) {
                Step(game);
                ++result.loginFrames;
            }
            account->SetText("dancer1");
            password->SetText("step1234");
            password->SetFocus();
            Step(game);
            ++result.loginFrames;
            result.lit = LitPixels();
            const auto pressed = Clock::now();
            plat::PostMessage(g_pWindowWnd->GetHandle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
            auto lastEnter = Clock::now();
            bool entering = false;
            while (!Running(3) && within()) {
                Step(game);
                const uint32_t id = g_pStateMgr->GetCurrentStateId();
                result.loginFrames += id == 1 ? 1 : 0;
                result.selectionFrames += id == 2 ? 1 : 0;
                if (Running(2) && !entering) {
                    result.toSelectionMs = Since(pressed);
                }
                if (Running(2) && (!entering || Since(lastEnter) >= kEnterEveryMs)) {
                    auto* sel = dynamic_cast<CStateLobbySel*>(g_pStateMgr->GetCurrentState());
                    const bool before = sel != nullptr && sel->IsRequestInFlight();
                    ClickControl("EnterRoom");
                    if (!before && sel != nullptr && sel->IsRequestInFlight()) {
                        result.toEnterMs = Since(pressed);
                    }
                    entering = true;
                    lastEnter = Clock::now();
                }
            }
            result.loginToLobbyMs = Since(pressed);
            if (!Running(3)) {
                result.why = "the lobby was not reached";
            }
            result.server = g_pRoomMgr->currentServer;
            result.channel = g_pRoomMgr->currentChannel;
        }
        root.ShutdownSystems();
        root.DestroySingletons();
    }
    server.Stop();
    std::fclose(trace);
    const std::string lines(traceText != nullptr ? traceText : "", traceSize);
    std::free(traceText);
    for (size_t at = 0; at < lines.size();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        const std::string line = lines.substr(at, end - at);
        result.received += line.rfind("in ", 0) == 0 ? 1 : 0;
        result.sent += line.rfind("out ", 0) == 0 ? 1 : 0;
        result.logins += line.rfind("in 1000 ", 0) == 0 ? 1 : 0;
        result.entries += line.rfind("in 1004 ", 0) == 0 ? 1 : 0;
        at = end + 1;
    }
    if (result.why.empty() && (result.loginFrames == 0 || result.lit == 0)) {
        result.why = "nothing drawn on the login screen";
    } else if (result.why.empty() && result.logins == 0) {
        result.why = "no login request sent";
    }
    result.ok = result.why.empty();
    return result;
}

// The road's requests alone on a bare connection to the same world, each sent when the
// last reply came: 1000 -> 1001, 2066 -> 2067, 1002 -> 1003, 1004 -> 1005. The sum of the
// round trips in ms; negative (reason in why) when one went unanswered.
double RoundTrips(const world::World& sampleWorld, const plat::net::NetKeyPair& keys,
                  const ArmResult& road, int* exchanges, std::string& why) {
    CLoopbackServer server;
    CLoopbackWorld served(sampleWorld);
    served.Attach(server);
    if (!server.Start(0, &keys)) {
        why = "the loopback server did not start";
        return -1;
    }
    struct Replies {
        std::vector<uint16_t> ids;
        void On(CMsg& msg) { ids.push_back(msg.GetID()); }
    } replies;
    std::unique_ptr<INetHandler> net(CreateNetvio());
    net->m_receivers.Append(MakeMemberDelegate(&replies, &Replies::On));
    const auto start = Clock::now();
    net->Connect("127.0.0.1", server.Port());
    while (!net->IsConnected() && Since(start) < kArmLimitMs) {
        net->Poll();
        usleep(100);
    }
    const auto exchange = [&](CMsg& request, uint16_t reply) {
        const auto sent = Clock::now();
        replies.ids.clear();
        net->SendMsg(request, 1, 0);
        while (std::find(replies.ids.begin(), replies.ids.end(), reply) == replies.ids.end() &&
               Since(sent) < kArmLimitMs && net->IsConnected()) {
            net->Poll();
        }
        if (std::find(replies.ids.begin(), replies.ids.end(), reply) == replies.ids.end()) {
            why = "no reply " + std::to_string(reply);
            return -1.0;
        }
        ++*exchanges;
        return Since(sent);
    };
    double total = 0;
    CMsg login, next, list, enter;
    login.ID(1000) << "dancer1" << "step1234" << uint16_t{6} << uint16_t{0} << uint8_t{0};
    next.ID(2066);
    list.ID(1002);
    enter.ID(1004) << road.server << road.channel;
    const std::pair<CMsg*, uint16_t> road4[] = {{&login, 1001}, {&next, 2067}, {&list, 1003},
                                                {&enter, 1005}};
    for (const auto& [request, reply] : road4) {
        const double ms = net->IsConnected() ? exchange(*request, reply) : -1.0;
        if (ms < 0) {
            total = -1;
            if (why.empty()) {
                why = "not connected";
            }
            break;
        }
        total += ms;
    }
    net->m_receivers.Remove(MakeMemberDelegate(&replies, &Replies::On));
    net->Close();
    server.Stop();
    return total;
}

void PrintArm(const char* name, const ArmResult& r) {
    std::printf("  %s: Return to the selection %.0f ms, to 1004 %.0f ms\n", name, r.toSelectionMs,
                r.toEnterMs);
    std::printf("  %s: first frame %.0f ms, Return to lobby %.0f ms; frames %d in state 1, %d "
                "in state 2; %zu pixels lit on the login screen; server got %zu messages "
                "(1000 x%zu, 1004 x%zu), sent %zu\n",
                name, r.firstFrameMs, r.loginToLobbyMs, r.loginFrames, r.selectionFrames, r.lit,
                r.received, r.logins, r.entries, r.sent);
}

int Run() {
    const std::filesystem::path build = BuildDir();
    if (build.empty()) {
        std::fprintf(stderr, "bench-entry: no sample/ and loopback.key at or above the program\n");
        return 1;
    }
    world::World sampleWorld;
    std::string error;
    if (!sampleWorld.Load(ZOR_SAMPLE_WORLD, error)) {
        std::fprintf(stderr, "bench-entry: %s\n", error.c_str());
        return 1;
    }
    plat::net::NetKeyPair keys;
    if (!ReadKeys(build / "loopback.key", keys)) {
        std::fprintf(stderr, "bench-entry: no key pair in %s\n", (build / "loopback.key").c_str());
        return 1;
    }
    // A copy of the pack: the client writes its files where it runs.
    char pattern[] = "/tmp/bench-entry-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "bench-entry: no temporary folder\n");
        return 1;
    }
    const std::filesystem::path work = pattern;
    std::filesystem::copy(build / "sample", work, std::filesystem::copy_options::recursive);
    std::filesystem::current_path(work);
    const unsigned char windowed[3] = {0, 0, 1};
    std::ofstream("config.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(windowed), sizeof windowed);

    plat::UseSdlWindowBackend();
    std::vector<double> firstFrame, real, instant;
    std::vector<ArmResult> last(2);
    int failures = 0;
    for (int round = 0; round < kRounds && failures == 0; ++round) {
        for (int arm = 0; arm < 2; ++arm) {
            const ArmResult r = RunArm(arm == 1, sampleWorld, keys);
            if (!r.ok) {
                std::fprintf(stderr, "bench-entry: round %d, %s arm: %s\n", round + 1,
                             arm == 0 ? "real" : "0-ms", r.why.c_str());
                PrintArm(arm == 0 ? "real" : "0-ms", r);
                ++failures;
                break;
            }
            firstFrame.push_back(r.firstFrameMs);
            (arm == 0 ? real : instant).push_back(r.loginToLobbyMs);
            last[static_cast<size_t>(arm)] = r;
        }
    }
    std::vector<double> trips;
    int exchanges = 0;
    for (int round = 0; round < kRounds && failures == 0; ++round) {
        std::string why;
        const double ms = RoundTrips(sampleWorld, keys, last[0], &exchanges, why);
        if (ms < 0) {
            std::fprintf(stderr, "bench-entry: round trips, round %d: %s\n", round + 1,
                         why.c_str());
            ++failures;
        }
        trips.push_back(ms);
    }
    Ctl2D::SetInstantTransitions(false);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(work);
    if (failures != 0) {
        return 1;
    }

    const double ff = Median(firstFrame), a = Median(real), b = Median(instant);
    const double rt = Median(trips);
    // The road over what it cannot do without: its prescribed waits and its round trips.
    const double ratio = a / (kFixedWaitsMs + rt);
    std::printf("the road: Return in the password's edit to the lobby's first frame; %d rounds, "
                "arms alternating, medians\n",
                kRounds);
    PrintArm("real (last round)", last[0]);
    PrintArm("0-ms transitions (last round)", last[1]);
    std::printf("first frame: %.0f ms (goal %.0f ms, not checked)\n", ff, kFirstFrameGoalMs);
    std::printf("round trips: %.2f ms for the road's %d exchanges (%d rounds, median)\n", rt,
                exchanges / kRounds, kRounds);
    std::printf("login to lobby: %.0f ms real, %.0f ms without transitions; prescribed waits "
                "%.0f ms and round trips %.2f ms; ratio %.3f (target <= 1.1)\n",
                a, b, kFixedWaitsMs, rt, ratio);
    const ArmResult& r = last[0];
    const ArmResult& n = last[1];
    std::printf("RESULT first_frame_ms=%.0f login_to_lobby_ms=%.0f login_to_lobby_nowait_ms=%.0f "
                "fixed_waits_ms=%.0f round_trips_ms=%.2f login_ratio=%.3f frames=%d "
                "frames_nowait=%d messages=%zu messages_nowait=%zu exchanges=%d\n",
                ff, a, b, kFixedWaitsMs, rt, ratio, r.loginFrames + r.selectionFrames,
                n.loginFrames + n.selectionFrames, r.received + r.sent, n.received + n.sent,
                exchanges / kRounds);
    return 0;
}

} // namespace

int main() {
    return Run();
}
