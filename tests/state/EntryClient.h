// The whole client, headless, frame by frame against an in-process loopback server, with
// the frame clock in the test's hands (16 ms a frame). Every frame runs with another
// archive selected on the main thread, so a state that forgets to select its own fails.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "platform/window/Window.h"
#include "state/StateBase.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/GameMgr.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackServer.h"

namespace entrytest {

class EntryClient : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseNullWindowBackend();
        WriteArchive();
        test::WriteWindowedConfig();
        ASSERT_TRUE(server.Start(0));
        config = std::make_unique<CClientConfig>(); // what the program's start creates
        m_root.CreateSingletons();
        // The frame clock and the server clock are the test's; the network is real.
        delete g_pKernel;
        clock = new test::FakeLocalTime;
        auto* timer = new test::FakeNormalTimer;
        new CKernel(timer, clock, CreateNetvio());
        SetNormalTime(timer);
        m_root.Startup1();
        m_root.Startup2();
        net = g_pKernel->GetNetHandler();
        g_pClientConfig->SetLoginHost("127.0.0.1");
        g_pClientConfig->loginPort = server.Port();
    }
    void TearDown() override {
        m_root.ShutdownSystems();
        m_root.DestroySingletons();
        SetNormalTime(nullptr);
        config.reset();
    }

    // The archive the client starts from.
    virtual void WriteArchive() { test::WriteEmptyArchive(); }

    void Frame() {
        SetCurrentArc("Datas\\Avatar.bin"); // someone else's selection
        net->Poll();
        m_game.Frame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    // Frames until done, for events of other threads (the loader, the server), under the
    // tests' deadline.
    bool FrameUntil(const std::function<bool()>& done) {
        return test::StepUntil(done, [this] { Frame(); });
    }
    static bool Running(uint32_t id) {
        return g_pStateMgr->GetCurrentStateId() == id && g_pStateMgr->GetCurrentState() &&
               g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
    }
    bool RunningState(uint32_t id) {
        return FrameUntil([id] { return Running(id); });
    }
    template <class T> static T* Find(const char* name) {
        return dynamic_cast<T*>(g_pZorUIMgr->FindControl(name));
    }
    // Frames until the mouse can reach the control, as a player waits for it; one it
    // never reaches fails at the click.
    void WaitReachable(const char* name) {
        FrameUntil([name] { return test::Reachable(*g_pZorUIMgr, name); });
    }
    // A left click through the UI manager; a control the player could not click fails.
    void Click(const char* name) {
        WaitReachable(name);
        ASSERT_TRUE(test::Click(*g_pZorUIMgr, name));
    }
    // Typed into the edit as a player does (ASCII or UTF-8): a click on it, then the keys.
    void Type(const char* name, const std::string& utf8) {
        WaitReachable(name);
        Frame(); // an edit takes keys from the frame after it was enabled
        ASSERT_TRUE(test::TypeOver(*g_pZorUIMgr, name, utf8));
    }
    // The open box's one button (close, or OK) as the player clicks it.
    void Dismiss() {
        const int result = test::OneButtonResult(*g_pZorUIMgr);
        WaitReachable(test::BoxButton(*g_pZorUIMgr, result));
        ASSERT_TRUE(test::AnswerBox(*g_pZorUIMgr, result));
    }
    // The account and the password on the login screen.
    void TypeLogin(const char* account, const char* password) {
        Type("UserName", account);
        Type("Password", password);
    }
    static std::string BoxText() {
        CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
        return box ? box->GetText() : std::string();
    }
    static int BoxType() {
        CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
        return box ? box->GetType() : -1;
    }
    // Ids the server received, in order.
    std::vector<uint16_t> Received() const {
        std::vector<uint16_t> ids;
        for (const auto& r : server.ReceivedMessages()) {
            ids.push_back(r.id);
        }
        return ids;
    }
    bool ServerGot(uint16_t id) {
        return FrameUntil([&] {
            for (uint16_t got : Received()) {
                if (got == id) {
                    return true;
                }
            }
            return false;
        });
    }

    test::ScopedTempDir dir;
    CLoopbackServer server;
    std::unique_ptr<CClientConfig> config;
    CSysRoot m_root;
    CGameMgr m_game;
    INetHandler* net = nullptr;
    test::FakeLocalTime* clock = nullptr;
};

} // namespace entrytest
