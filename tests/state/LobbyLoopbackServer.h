// A loopback world served for the lobby world of a test program: its fake network gives way
// to a real connection, logged in before any state hears it (the world answers nothing
// before a login); the world's reconnect opens and logs in a fresh one.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/state/LobbyWorld.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"

namespace test {

// The text of sample/world.txt.
std::string SampleWorldText();

// Connects net to the loopback server's port and logs in with the account.
::testing::AssertionResult OpenLoopbackConnection(INetHandler* net, int port,
                                                  const char* account = "dancer1");

class LobbyLoopbackServer {
public:
    // Serves the world of worldText and puts the lobby world on a connection to it.
    ::testing::AssertionResult Start(LobbyWorld& lobbyWorld, const std::string& worldText);
    // The lobby left and the server stopped; the world itself is the caller's to delete.
    void Stop(LobbyWorld& lobbyWorld);

    // The client stalled for ms as the world sees it: the world's clock jumps ms on and
    // rounds of the world run at the new time (a round sends at most one timed push of a
    // kind); returns once the client has read what they pushed (a line sent after them has
    // arrived). A test checks with it that a hold holds however long the client takes.
    ::testing::AssertionResult RunAhead(LobbyWorld& lobbyWorld, uint64_t ms, int rounds = 1);

private:
    // First: the server's thread reads it until the server stops.
    std::atomic<uint64_t> m_ahead{0}; // ms the world's clock runs ahead of the steady clock

public:
    // The world on the steady clock (plus what RunAhead added): a test that must look before
    // its next timed push holds it at the step that push follows (CLoopbackWorld::HoldAt).
    std::unique_ptr<CLoopbackWorld> served;
    CLoopbackServer server;

private:
    void OnClientMessage(uintptr_t msg);

    INetHandler* m_net = nullptr;
    int m_marksSent = 0; // lines sent after a RunAhead's rounds
    int m_marksRead = 0;
};

} // namespace test
