/*
 * Swaps the fake network of a LobbyWorld for a real connection to a loopback server in the same
 * program. Start parses the world, starts the server, rebuilds the kernel around a new net handler
 * and logs in before the states listen. RunAhead moves the world's clock and uses numbered marker
 * messages, counted by OnClientMessage, to know when the client has caught up. Stop undoes the
 * hooks and must run while the LobbyWorld still exists.
 */
#include "tests/state/LobbyLoopbackServer.h"

#include <fstream>
#include <sstream>

#include "system/Kernel.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace test {

// A file that can't be opened gives an empty text, not an error.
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
    // The connection is completed by polling, so the handler must be polled until it reports
    // connected; only then can the login be sent.
    if (!StepUntil([net] { return net->IsConnected(); }, [net] { net->Poll(); })) {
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
    served = std::make_unique<CLoopbackWorld>(
        w, [this] { return CLoopbackWorld::SteadyMs() + m_ahead.load(); });
    served->Attach(server);
    // Port 0 lets the system choose a free port, which server.Port() then reports.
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
    net->m_receivers.Append(MakeMemberDelegate(this, &LobbyLoopbackServer::OnClientMessage));
    m_net = net;
    // The states hear no login of the test's own.
    const int port = server.Port();
    // Only the state manager is unhooked during the login, and it is hooked up again even if that
    // fails.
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
    // m_net is still null when Start failed early, and then there is no receiver to remove.
    if (m_net != nullptr) {
        m_net->m_receivers.Remove(
            MakeMemberDelegate(this, &LobbyLoopbackServer::OnClientMessage));
        m_net = nullptr;
    }
    lobbyWorld.reconnect = nullptr;
    lobbyWorld.LeaveLobby();
    server.Stop();
}

::testing::AssertionResult LobbyLoopbackServer::RunAhead(LobbyWorld& lobbyWorld, uint64_t ms,
                                                         int rounds) {
    // The jump comes before the rounds, so each of them already sees the new time.
    m_ahead += ms;
    for (int i = 0; i < rounds; ++i) {
        if (!server.Settle(kDeadline)) {
            return ::testing::AssertionFailure() << "the world ran no round";
        }
    }
    // A leave of nobody: it changes nothing, and once it is read so is all pushed before.
    const std::string mark = "RunAhead" + std::to_string(++m_marksSent);
    for (const CLoopbackServer::ConnId conn : server.Clients()) {
        server.Push(conn, world::ChannelLeave(mark));
    }
    if (!lobbyWorld.FrameUntil([this] { return m_marksRead == m_marksSent; })) {
        return ::testing::AssertionFailure() << "the client never read " << mark;
    }
    return ::testing::AssertionSuccess();
}

void LobbyLoopbackServer::OnClientMessage(uintptr_t msg) {
    // Reads from a copy, leaving the message itself untouched for the other receivers.
    CMsg leave = *reinterpret_cast<CMsg*>(msg);
    if (leave.GetID() != 2027) {
        return;
    }
    leave.Clear();
    std::string name;
    leave >> name;
    // Only the next expected marker counts: after one, "RunAhead2" does, while a real user's leave
    // is ignored.
    if (name == "RunAhead" + std::to_string(m_marksRead + 1)) {
        ++m_marksRead;
    }
}

} // namespace test
