// The whole client headless (null window, the sample UI folders and layouts) with a fake
// network and frame clock, made once per test program; each test enters a fresh lobby
// through the state manager and hands it messages as the network would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorUIMgr.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "state/lobby/StateLobby.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Mouse.h"
#include "tests/support/TempDir.h"

namespace test {

class LobbyWorld {
public:
    LobbyWorld();
    ~LobbyWorld();
    LobbyWorld(const LobbyWorld&) = delete;
    LobbyWorld& operator=(const LobbyWorld&) = delete;

    void Frame();
    void Frames(int n);
    // Frames until done (the loader thread runs in real time); false at the deadline.
    bool FrameUntil(const std::function<bool()>& done);
    // As a player: frames until the mouse can reach the control (a few hundred at most),
    // then the mouse on it until its list fires (2 click, 3 double click, 4 right click).
    void Mouse(const std::string& name, int list = 2);
    // Esc as the player presses it, through the UI manager to the top dialog or the state.
    void PressEsc();
    // Typed over the edit's text from the frame after the mouse can reach it.
    void Type(const std::string& name, const std::string& utf8);
    // The open box's button for result (OK 1, Cancel 2, Yes 3, No 4, Close 0), or its one
    // button, once it can be clicked.
    void Answer(int result);
    void Dismiss() { Answer(test::OneButtonResult(*g_pZorUIMgr)); }
    // A fresh lobby, running, with the sent messages forgotten.
    CStateLobby* EnterLobby();
    // Back to the login state (no lobby left).
    void LeaveLobby();
    // The message as the network hands it on: models first, then the state.
    void Deliver(CMsg msg);
    // Ids sent since the last ClearSent.
    std::vector<uint16_t> SentIds() const;
    const CMsg* LastSent(uint16_t id) const;
    int CountSent(uint16_t id) const;
    void ClearSent() {
        if (net) {
            net->sent.clear();
        }
    }
    // The own record as a first 2001 makes it, and a local item list.
    CPlayerInfo& Own(const char* name = "Alice");

    ScopedTempDir dir;
    CSysRoot root;
    std::unique_ptr<CClientConfig> config;
    CGameMgr game;
    FakeNetHandler* net = nullptr;
    FakeLocalTime* clock = nullptr;
    // Set when a test runs over a real connection: polled before each frame.
    INetHandler* poll = nullptr;
    // Over a real connection: opens and logs in again after the login screen closed it.
    std::function<bool()> reconnect;
};

// One world for the whole program.
LobbyWorld& World();

// A suite with a world of its own and a fresh lobby for each test.
class LobbySuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_world = new LobbyWorld; }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    void SetUp() override {
        m_lobby = World().EnterLobby();
        ASSERT_NE(m_lobby, nullptr);
    }

    static LobbyWorld* s_world;
    CStateLobby* m_lobby = nullptr;
};

} // namespace test
