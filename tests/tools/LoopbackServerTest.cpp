#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "2DControl/Delegate.h"
#include "platform/net/Netvio.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackServer.h"

extern char** environ;

namespace {

struct Receiver {
    std::vector<CMsg> got;
    void OnNetMessage(CMsg& msg) { got.push_back(msg); }
};

// A client handler with a receiver, polled until a condition holds.
struct Client {
    std::unique_ptr<INetHandler> net{CreateNetvio()};
    Receiver receiver;

    // The delegate is made from the address of receiver, so a Client has to stay where it was
    // constructed.
    Client() { net->m_receivers.Append(MakeMemberDelegate(&receiver, &Receiver::OnNetMessage)); }

    // Messages reach the receiver during Poll, so a test that waits without this loop would see no
    // replies.
    bool PollUntil(const std::function<bool()>& cond) {
        return test::StepUntil(cond, [this] { net->Poll(); });
    }

    // A true result from Connect does not yet mean a usable connection; polling goes on until the
    // handler reports one.
    bool ConnectTo(int port) {
        return net->Connect("127.0.0.1", port) && PollUntil([&] { return net->IsConnected(); });
    }
};

CMsg Request(uint16_t id, uint32_t value) {
    CMsg msg;
    msg.ID(id) << value;
    return msg;
}

TEST(LoopbackServer, RepliesFollowTheTable) {
    CLoopbackServer server;
    ASSERT_TRUE(server.Start());
    server.SetReply(500, [](CLoopbackServer::ConnId, CMsg& request) {
        uint32_t v = 0;
        request >> v;
        return std::vector<CMsg>{Request(501, v + 1), Request(502, v + 2)};
    });
    // An empty list is a valid reply: the request is recorded but nothing goes back.
    server.SetReply(600, [](CLoopbackServer::ConnId, CMsg&) { return std::vector<CMsg>{}; });

    Client client;
    ASSERT_TRUE(client.ConnectTo(server.Port()));
    CMsg silent = Request(600, 1);
    CMsg twice = Request(500, 10);
    // No reply is set for 2029 in this test; the server answers it by itself with 2030 and the
    // value sent.
    CMsg clock = Request(2029, 777);
    ASSERT_TRUE(client.net->SendMsg(silent, 0, 0));
    ASSERT_TRUE(client.net->SendMsg(twice, 0, 0));
    ASSERT_TRUE(client.net->SendMsg(clock, 0, 0));
    // Three replies are due: none for 600, two for 500 and one for 2029. The clock request goes
    // last, so its reply closes the batch.
    ASSERT_TRUE(client.PollUntil([&] { return client.receiver.got.size() >= 3; }));

    auto& got = client.receiver.got;
    ASSERT_EQ(got.size(), 3u);
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t echoed = 0;
    got[0] >> a;
    got[1] >> b;
    got[2] >> echoed;
    EXPECT_EQ(got[0].GetID(), 501);
    EXPECT_EQ(a, 11u);
    EXPECT_EQ(got[1].GetID(), 502);
    EXPECT_EQ(b, 12u);
    EXPECT_EQ(got[2].GetID(), 2030);
    EXPECT_EQ(echoed, 777u);
    EXPECT_EQ(got[2].Body().size(), 8u);

    // The server's record keeps the order of sending and includes 600, which got no reply.
    const auto received = server.ReceivedMessages();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].id, 600);
    EXPECT_EQ(received[1].id, 500);
    EXPECT_EQ(received[2].id, 2029);

    // A removed entry answers nothing any more.
    server.SetReply(500, nullptr);
    CMsg again = Request(500, 1);
    // Without the marker there would be nothing to wait for. If 500 were still answered, its
    // replies would arrive first and got[3] would be 501 instead of 2030.
    CMsg marker = Request(2029, 1);
    ASSERT_TRUE(client.net->SendMsg(again, 0, 0));
    ASSERT_TRUE(client.net->SendMsg(marker, 0, 0));
    ASSERT_TRUE(client.PollUntil([&] { return got.size() >= 4; }));
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].GetID(), 2030);
}

TEST(LoopbackServer, TracksClientsAndCloses) {
    CLoopbackServer server;
    ASSERT_TRUE(server.Start());
    Client first;
    Client second;
    ASSERT_TRUE(first.ConnectTo(server.Port()));
    ASSERT_TRUE(second.ConnectTo(server.Port()));
    // The client can see itself connected before the server has listed it, so the list is waited
    // for separately.
    ASSERT_TRUE(first.PollUntil([&] { return server.Clients().size() == 2; }));

    server.Disconnect(server.Clients().front());
    ASSERT_TRUE(first.PollUntil([&] { return !first.net->IsConnected(); }));
    second.net->Close();
    // Here the polling of first serves just as the waiting loop; the condition looks at the server
    // alone.
    ASSERT_TRUE(first.PollUntil([&] { return server.Clients().empty(); }));
    const auto reasons = server.CloseReasons();
    ASSERT_EQ(reasons.size(), 2u);
    // The reasons stand in the order of closing, the server's own drop before the client's close.
    EXPECT_EQ(reasons[0], "dropped by the server");
    EXPECT_EQ(reasons[1], "");
}

// Runs loopback-server with stdout on a pipe.
class ServerProcess {
public:
    bool Spawn(const std::string& path) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child carries these out in the order added: the write end has to become stdout
        // before both pipe descriptors are closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string portArg = "0";
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--port"),
                        portArg.data(), nullptr};
        const int rc = posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // Kept even when the spawn failed, so the destructor closes the read end either way.
        m_out = fds[0];
        return rc == 0;
    }

    // The next line of stdout, waiting up to the deadline (a sanitized server takes
    // seconds of a loaded machine to start).
    std::string ReadLine() {
        std::string line;
        bool ended = false;
        test::WaitFor([&] {
            pollfd p{m_out, POLLIN, 0};
            // Polls with no timeout, so a silent child cannot block past the deadline of WaitFor.
            // Bytes are taken singly so that nothing after the newline is consumed and the next
            // call starts on the next line.
            while (!ended && ::poll(&p, 1, 0) > 0) {
                char c = 0;
                // End of output or a read error also ends the line; the caller then gets what had
                // been collected.
                ended = ::read(m_out, &c, 1) != 1 || c == '\n';
                if (!ended) {
                    line.push_back(c);
                }
            }
            return ended;
        });
        return line;
    }

    // The exit status after sig, or -1 when it did not exit within the deadline.
    int StopWith(int sig) {
        ::kill(m_pid, sig);
        int status = 0;
        if (!test::WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; })) {
            return -1;
        }
        // The child has been reaped and its pid may be reused, so the destructor must not signal
        // it.
        m_pid = -1;
        // A death by signal stays distinct from a normal exit: SIGTERM, 15, gives 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // A failed assertion leaves the test before StopWith, so a child still running is killed and
    // reaped here.
    ~ServerProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) {
            ::close(m_out);
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

TEST(LoopbackServerProgram, PrintsItsPortFirstAndStopsOnSignal) {
    const char* binaryDir = std::getenv("ZOR_BINARY_DIR");
    if (!binaryDir) {
        GTEST_SKIP() << "ZOR_BINARY_DIR is not set (run through ctest)";
    }
    const std::string path = std::string(binaryDir) + "/bin/loopback-server";
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ServerProcess process;
        ASSERT_TRUE(process.Spawn(path));
        const std::string line = process.ReadLine();
        ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
        // Skips the five characters of "port ": "port 4123" gives 4123. Text that is not a number
        // gives 0, which the next check refuses.
        const int port = std::atoi(line.c_str() + 5);
        ASSERT_GT(port, 0);
        const std::string keyLine = process.ReadLine();
        ASSERT_EQ(keyLine.rfind("key ", 0), 0u) << keyLine;

        // The printed key is the one the server proves it holds.
        SetServerPublicKey(keyLine.substr(4));
        Client client;
        ASSERT_TRUE(client.ConnectTo(port));
        CMsg clock = Request(2029, 4242);
        ASSERT_TRUE(client.net->SendMsg(clock, 0, 0));
        ASSERT_TRUE(client.PollUntil([&] { return !client.receiver.got.empty(); }));
        uint32_t echoed = 0;
        client.receiver.got[0] >> echoed;
        EXPECT_EQ(echoed, 4242u);
        SetServerPublicKey("");

        // Zero means that the program handled the signal and exited by itself; the default action
        // would give 128 plus the signal.
        EXPECT_EQ(process.StopWith(sig), 0);
    }
}

} // namespace
