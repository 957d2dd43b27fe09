// A loopback world served for the lobby world of a test program: its fake network gives way
// to a real connection, logged in before any state hears it (the world answers nothing
// before a login); the world's reconnect opens and logs in a fresh one.
#pragma once

#include <gtest/gtest.h>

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

struct LobbyLoopbackServer {
    // Serves the world of worldText and puts the lobby world on a connection to it.
    ::testing::AssertionResult Start(LobbyWorld& lobbyWorld, const std::string& worldText);
    // The lobby left and the server stopped; the world itself is the caller's to delete.
    void Stop(LobbyWorld& lobbyWorld);

    // The world on real time: a test that must look before its next timed push holds it
    // at the step that push follows (CLoopbackWorld::HoldAt).
    std::unique_ptr<CLoopbackWorld> served;
    CLoopbackServer server;
};

} // namespace test
