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

struct LobbyLoopbackServer {
    // Serves the world of worldText and puts the lobby world on a connection to it.
    ::testing::AssertionResult Start(LobbyWorld& lobbyWorld, const std::string& worldText);
    // The lobby left and the server stopped; the world itself is the caller's to delete.
    void Stop(LobbyWorld& lobbyWorld);

    // The world's clock is real time, except that it stands still while held: no timed
    // push then replaces a box the test has yet to read, however slow its frames.
    void HoldClock(bool hold);
    uint64_t WorldNow() const;

    std::unique_ptr<CLoopbackWorld> served;
    CLoopbackServer server;

private:
    std::atomic<bool> m_held{false};
    std::atomic<uint64_t> m_heldAt{0};
    std::atomic<uint64_t> m_lost{0}; // ms spent held
};

} // namespace test
