// The companion's core on fakes: a network handler that records what is sent and delivers
// what a test queues, a frame clock the test moves, and a frame that records the boxes,
// the dancer window and the quit.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "companion/DancerCore.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldCompanion.h"
#include "tools/loopback/WorldEntry.h"

namespace comptest {

class FakeFrame : public ICompanionFrame {
public:
    int MessageBox(const char* textGbk, uint32_t style, BoxOwner owner) override {
        boxes.emplace_back(textGbk);
        styles.push_back(style);
        owners.push_back(owner);
        return answer;
    }
    void PostQuit() override { ++quits; }
    void ShowDancer(bool show) override { shown = show; }
    bool GetDancerRect(plat::WinRect& out) override {
        out = rect;
        return true;
    }
    void PresentDancer(const uint32_t*, int, int) override { ++presented; }
    void HideDialogs() override { ++dialogsHidden; }
    void BroadcastSwitch() override { ++broadcasts; }
    bool CaptureScreen(std::vector<uint32_t>& pixels, int& width, int& height) override {
        ++captures;
        width = screenW;
        height = screenH;
        pixels.assign(static_cast<std::size_t>(width) * height, screenColour);
        return true;
    }
    bool ScreenSize(int& width, int& height) override {
        width = screenW;
        height = screenH;
        return true;
    }

    std::vector<std::string> boxes; // GBK
    std::vector<uint32_t> styles;
    std::vector<BoxOwner> owners;
    int answer = 1;
    int quits = 0;
    bool shown = false;
    int presented = 0;
    int dialogsHidden = 0;
    int broadcasts = 0;
    int captures = 0;
    int screenW = 1024, screenH = 768;
    uint32_t screenColour = 0xFF336699u;
    plat::WinRect rect{100, 100, 356, 356};
};

// Connect can refuse, or accept and never come up.
class ScriptedNet : public test::FakeNetHandler {
public:
    bool Connect(const char* host, int port) override {
        lastHost = host;
        lastPort = port;
        ++connects;
        if (refuse) {
            return false;
        }
        connected = !silent;
        connecting = silent;
        return true;
    }
    void Close() override {
        FakeNetHandler::Close();
        connecting = false;
    }
    bool IsConnecting() override { return connecting; }
    bool refuse = false;
    bool silent = false;
    bool connecting = false;
    int connects = 0;
    std::string lastHost;
    int lastPort = 0;
};

inline std::string Gbk(const char* utf8) {
    return plat::Gbk(utf8);
}

class CoreTest : public testing::Test {
protected:
    void SetUp() override {
        plat::UseNullWindowBackend(); // the bulletin strip's window
        net = new ScriptedNet;
        clock = new test::FakeLocalTime;
        clock->step = 0; // tests move the clock themselves
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock, net);
        core = std::make_unique<CDancerCore>(&frame);
        core->StartCore();
        world::Account a;
        a.name = "dancer1";
        a.playerName = "Mira";
        a.created = 1;
        account = a;
        player.name = "Mira";
        player.sex = 0;
        player.coupons = 14;
    }
    void TearDown() override {
        core->Shutdown();
        core.reset();
        kernel.reset();
    }

    void Push(const CMsg& msg) { net->incoming.push_back(msg); }
    void Push(const std::vector<CMsg>& msgs) {
        for (const CMsg& m : msgs) {
            Push(m);
        }
    }
    int32_t Tick(uint32_t advanceMs = 0) {
        clock->time += advanceMs;
        return core->Tick();
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& m : net->sent) {
            ids.push_back(m.GetID());
        }
        return ids;
    }
    // Ticks until the login dialog's event, confirms it and connects: state 4.
    void LogIn() {
        ASSERT_EQ(Tick(), CDancerCore::kLoginWanted);
        core->SetAccount("dancer1", "step1234");
        core->SetLoggedIn();
        Tick();
        ASSERT_EQ(core->GetClientState(), 3);
        Tick();
        ASSERT_EQ(core->GetClientState(), 4);
    }
    // From state 0 (or 1) to the channel choice (state 6): the login dialog confirmed,
    // connected, 1000 sent, 1001 accepted and, in the same pass, 1002 sent.
    void ToChannelChoice() {
        if (core->GetClientState() == 0) {
            Tick();
        }
        core->SetAccount("dancer1", "step1234");
        core->SetLoggedIn();
        Tick();
        Tick();
        ASSERT_EQ(core->GetClientState(), 4);
        Push(world::CompanionLoginReply(0, 6, account));
        Tick();
        ASSERT_EQ(core->GetClientState(), 6);
    }
    // On to state 8: channel 1 of server 9 entered, 7000 sent.
    void ToLoading() {
        ToChannelChoice();
        world::Channel c;
        c.server = 9;
        c.index = 1;
        c.users = 5;
        Push(world::CompanionChannelParts({c}, 0));
        Push(world::EnterReply(0, 0));
        Tick();
        ASSERT_EQ(core->GetClientState(), 8);
    }
    // The whole road to state 9.
    void Road() {
        ToLoading();
        Push(world::Bag({}));
        Push(world::CompanionAccountInfo(player, "dancer1"));
        world::CompanionOffer none;
        Push(world::ServerConfigChunks(none, 0));
        Tick();
        ASSERT_EQ(core->GetClientState(), 9);
    }

    test::ScopedTempDir dir;
    ScriptedNet* net = nullptr;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    FakeFrame frame;
    std::unique_ptr<CDancerCore> core;
    world::Account account;
    world::OwnPlayer player;
};

} // namespace comptest
