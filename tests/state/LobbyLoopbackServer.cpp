#include "tests/state/LobbyLoopbackServer.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "system/Kernel.h"
#include "tests/support/LoopbackLogin.h"
#include "tools/loopback/World.h"

namespace test {

std::string SampleWorldText() {
    std::string path = ZOR_SOURCE_DIR;
    path += "/sample/world.txt";
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

::testing::AssertionResult OpenLoopbackConnection(INetHandler* net, int port,
                                                  const char* account) {
    if (!net->Connect("127.0.0.1", port)) {
        return ::testing::AssertionFailure() << "no connection";
    }
    for (int i = 0; i < 5000 && !net->IsConnected(); ++i) {
        net->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!net->IsConnected()) {
        return ::testing::AssertionFailure() << "not connected";
    }
    return LogInLoopback(*net, account);
}

::testing::AssertionResult LobbyLoopbackServer::Start(LobbyWorld& lobbyWorld,
                                                      const std::string& worldText) {
    world::World w;
    std::string error;
    if (!w.Parse(worldText, error)) {
        return ::testing::AssertionFailure() << error;
    }
    served = std::make_unique<CLoopbackWorld>(w);
    served->Attach(server);
    if (!server.Start(0)) {
        return ::testing::AssertionFailure() << server.LastError();
    }
    // The fake network gives way to a real connection.
    const uint32_t now = lobbyWorld.clock->time;
    delete g_pKernel;
    lobbyWorld.net = nullptr;
    INetHandler* net = CreateNetvio();
    lobbyWorld.clock = new FakeLocalTime;
    lobbyWorld.clock->time = now;
    new CKernel(new FakeNormalTimer, lobbyWorld.clock, net);
    lobbyWorld.poll = net;
    const ::testing::AssertionResult open = OpenLoopbackConnection(net, server.Port());
    if (!open) {
        return open;
    }
    net->m_receivers.Append(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
    // The states hear no login of the test's own.
    const int port = server.Port();
    lobbyWorld.reconnect = [net, port] {
        net->m_receivers.Remove(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
        const bool reopened = OpenLoopbackConnection(net, port);
        net->m_receivers.Append(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
        return reopened;
    };
    return ::testing::AssertionSuccess();
}

void LobbyLoopbackServer::Stop(LobbyWorld& lobbyWorld) {
    if (served) {
        served->ReleaseAll();
    }
    lobbyWorld.reconnect = nullptr;
    lobbyWorld.LeaveLobby();
    server.Stop();
}

} // namespace test
