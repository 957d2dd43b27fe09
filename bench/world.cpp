// bench-world: the online data models and the connection under a burst of world traffic.
//
// model_ratio: a recorded burst of 10,000 typical world messages (200 channel users, 20
//   rooms: user-list pages, joins, leaves, moves, ready and team, settings, refreshes, room
//   names through the word filter, friend notices, bulletins), built once by the loopback
//   world's builders and kept as plain frames (the recorded form). Model arm: the frame
//   reader and the dispatcher into the models. Decode arm: the same frames through the
//   same reader, every field read with the same CMsg reads, no model. Ratio = decode time
//   / model time (target >= 0.5); each arm a burst of about a millisecond and a half, so
//   their median is of 41 runs. For information, the same ratio of each arm's fastest run
//   (model_fastest_ratio): on a loaded machine a burst that another process interrupts
//   only grows, so the fastest runs show the arms' own cost.
// echo_ratio: round trips of the burst's sizes with a window of messages in flight over
//   127.0.0.1, each answered by a server thread as it is read. Sealed arm: the client's
//   connection handler (Netvio) against the protocol's server (every message sealed both
//   ways, as on any connection). Plain arm: the same reads and writes with plain frames:
//   the same link (each message written as it is sent, every byte the socket holds read in
//   64-KiB chunks on a poll, a message made from each frame), the same server loop (a poll
//   of the listening socket, a wake pipe and the connection). Both clients wait on their
//   sockets while nothing has come back. Ratio = plain time / sealed time: the sealing's cost
//   alone, sealing and opening each message at both ends (target >= 0.8; a round trip of
//   about 15 us on 127.0.0.1 spends about 2 us on it). Allocations per round trip are
//   counted for both arms; for information, the ratio of each arm's fastest run.
// Arms alternate; the echo figure is the median of 15 runs. Exits 1 when a target is missed
// or an arm did not do its work.
// Ends with "RESULT messages=10000 model_ratio=... model_fastest_ratio=... echo_ratio=...
// echo_fastest_ratio=... window=... echoed=... plain_allocs_per_trip=...
// sealed_allocs_per_trip=...".
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/Delegate.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/ServerList.h"
#include "data/UserMgr.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetServer.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/support/FakeServices.h"
#include "tools/loopback/LoopbackWorld.h"

using namespace world;

// Every allocation of the program, counted: the echo arms report theirs per round trip.
namespace {
std::atomic<uint64_t> g_allocations{0};
} // namespace

// g++ without optimisation reads free() in the deletes below as a mismatch: the memory
// is malloc's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size > 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr int kMessages = 10000;
constexpr int kUsers = 200;
constexpr int kRooms = 20;
constexpr int kRuns = 15;
constexpr int kModelRuns = 41;
constexpr int kWindow = 16;
constexpr std::size_t kPiece = 16 * 1024;
constexpr uint16_t kEchoId = 9000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Nick(int i) {
    return "dancer" + std::to_string(i);
}

RoomPlayer Player(int i) {
    RoomPlayer p;
    p.name = Nick(i);
    p.level = static_cast<uint32_t>(1 + i % 60);
    p.sex = static_cast<uint8_t>(i & 1);
    p.team = static_cast<uint8_t>(i % 4);
    p.familyName = i % 3 ? "" : "Moonstep";
    return p;
}

// The burst, as messages (kMessages of them).
std::vector<CMsg> Burst() {
    std::vector<CMsg> out;
    OwnPlayer own;
    own.name = "Mira";
    out.push_back(OwnInfo(own));
    std::vector<User> users;
    for (int i = 0; i < kUsers; ++i) {
        users.push_back({Nick(i), 1 + i % 60, static_cast<uint8_t>(i & 1), 1, i % kRooms, kNoItem});
    }
    int step = 0;
    while (static_cast<int>(out.size()) < kMessages) {
        const int r = step % kRooms;
        world::RoomHeader h;
        h.number = static_cast<uint32_t>(100 + r);
        h.name = "room " + std::to_string(r);
        std::vector<PlaceEntry> places(16);
        for (uint8_t i = 0; i < 16; ++i) {
            places[i].place = i;
        }
        places[0].state = 1;
        places[0].player.name = "Mira";
        for (uint8_t i = 1; i < 4; ++i) {
            places[i].state = 1;
            places[i].player = Player(r * 10 + i);
        }
        out.push_back(RoomList(3003, h, 0, 0, places));
        // A user-list page of 20.
        const int page = step % (kUsers / 20);
        out.push_back(UserList({users.begin() + page * 20, users.begin() + page * 20 + 20}));
        for (int k = 0; k < 6; ++k) {
            const int who = (r * 10 + 4 + k) % kUsers;
            out.push_back(PlayerIn(0, 4, Player(who)));
            out.push_back(Ready(4, 1));
            out.push_back(Team(4, static_cast<uint8_t>(k % 4)));
            const uint32_t values[3] = {1, 2, 3};
            out.push_back(MovePlace(4, 5, 0, 0, 1, 1, values));
            out.push_back(MovePlace(5, 8, 0, 0, 1, 1, values));
            out.push_back(PlaceLeft(8, 0, 0));
            out.push_back(Options(static_cast<uint32_t>(k)));
            out.push_back(Song(static_cast<uint32_t>(1000 + k) | (1u << 24), 1, 2, 255));
            out.push_back(Scene(static_cast<uint32_t>(k), 1));
            out.push_back(Mode(0, 0, 0, 0));
            out.push_back(RoomName("practice room number " + std::to_string(k)));
            out.push_back(FriendNotice(Nick(who)));
            out.push_back(Bulletin("welcome to the channel, have a nice dance"));
        }
        out.push_back(RoomList(3014, h, 0, 0, places));
        out.push_back(LeaveReply(0));
        ++step;
    }
    out.resize(kMessages);
    return out;
}

std::vector<uint8_t> Frames(const std::vector<CMsg>& msgs) {
    std::vector<uint8_t> out;
    for (const CMsg& msg : msgs) {
        if (!plat::net::AppendPlainMsgFrame(msg, out)) {
            std::fprintf(stderr, "bench-world: message %u too large\n", msg.GetID());
            std::exit(1);
        }
    }
    return out;
}

// Runs every frame of bytes through the real frame reader into handle.
void ReadFrames(const std::vector<uint8_t>& bytes, const std::function<void(CMsg&)>& handle) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        std::perror("socketpair");
        std::exit(1);
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    plat::net::CNetLink link(fds[1]);
    std::size_t offset = 0;
    bool open = true;
    while (open) {
        if (offset < bytes.size()) {
            // In pieces, as the network delivers them.
            const std::size_t piece = std::min<std::size_t>(kPiece, bytes.size() - offset);
            const ssize_t n = ::send(fds[0], bytes.data() + offset, piece, 0);
            offset += n > 0 ? static_cast<std::size_t>(n) : 0;
            if (offset >= bytes.size()) {
                ::shutdown(fds[0], SHUT_WR);
            }
        }
        std::string error;
        open = link.Receive(plat::net::kReadBudget, error) == plat::net::CNetLink::ReadStatus::Open;
        std::span<const uint8_t> payload;
        while (link.NextFrame(payload, error) == plat::net::CNetLink::FrameStatus::Frame) {
            CMsg msg;
            if (plat::net::ReadPlainMsgFrame(payload, msg, error)) {
                handle(msg);
            }
        }
    }
    ::close(fds[0]);
}

struct Models {
    test::FakeNetHandler* net = new test::FakeNetHandler;
    CKernel kernel{new test::FakeNormalTimer, new test::FakeLocalTime, net};
    CItemBag bag;
    CUserMgr users;
    CRoomMgr room;
    CFamilyInfo family;
    CNoticeQueue notices;
    CMailBox mail;
    CServerList servers;
    CStateMgr states;
};

double ModelArm(const std::vector<uint8_t>& frames, int& seen) {
    auto models = std::make_unique<Models>();
    const auto start = Clock::now();
    ReadFrames(frames, [&](CMsg& msg) {
        models->states.OnNetMessage(msg);
        ++seen;
    });
    const double t = Seconds(start);
    return t;
}

// Every field of the burst's messages, read as the models read them, kept nowhere.
struct Sink {
    uint64_t sum = 0;
    template <class T> void Num(CMsg& m) {
        T v{};
        m >> v;
        sum += static_cast<uint64_t>(v);
    }
    template <std::size_t N> void Text(CMsg& m) {
        char buf[N];
        m.ReadString(buf, N);
        sum += static_cast<uint8_t>(buf[0]);
    }
    void Pet(CMsg& m) {
        Text<16>(m);
        Num<uint32_t>(m);
        Num<uint32_t>(m);
        Text<20>(m);
        Num<uint8_t>(m);
        Num<uint8_t>(m);
        Num<uint32_t>(m);
        for (int i = 0; i < 3; ++i) {
            Num<uint16_t>(m);
        }
        for (int i = 0; i < 3; ++i) {
            Num<uint32_t>(m);
        }
    }
    void PlayerTail(CMsg& m) {
        for (int i = 0; i < 9; ++i) {
            Num<uint8_t>(m);
        }
        for (int i = 0; i < 3; ++i) {
            Num<uint32_t>(m);
        }
        Num<uint8_t>(m);
        Text<260>(m);
        Num<uint16_t>(m);
        for (int i = 0; i < 16; ++i) {
            Num<uint32_t>(m);
        }
        int32_t pet = 0;
        m >> pet;
        if (pet != -1) {
            Pet(m);
        }
    }
    void Header(CMsg& m) {
        Num<uint32_t>(m);
        Num<uint8_t>(m);
        Num<uint8_t>(m);
        Text<26>(m);
        Num<uint8_t>(m);
        for (int i = 0; i < 3; ++i) {
            Num<uint32_t>(m);
        }
        for (int i = 0; i < 8; ++i) {
            Num<uint8_t>(m);
        }
    }
    void Read(CMsg& m) {
        switch (m.GetID()) {
        case 2011: {
            uint32_t count = 0;
            m >> count;
            Num<uint8_t>(m);
            for (uint32_t i = 0; i < count && !m.IsShort(); ++i) {
                Text<33>(m);
                Num<int32_t>(m);
                Num<uint8_t>(m);
                Num<uint8_t>(m);
                Num<int32_t>(m);
                Num<int32_t>(m);
            }
            break;
        }
        case 3003:
        case 3014:
            if (m.GetID() == 3003) {
                Num<int32_t>(m);
            }
            Header(m);
            for (int i = 0; i < 16; ++i) {
                Num<uint8_t>(m);
                uint32_t state = 0;
                m >> state;
                if (state == 1) {
                    Text<33>(m);
                    Num<uint32_t>(m);
                    Num<uint32_t>(m);
                    PlayerTail(m);
                }
            }
            break;
        case 3004:
            Num<uint8_t>(m);
            Num<uint8_t>(m);
            Text<33>(m);
            Num<uint32_t>(m);
            Num<uint32_t>(m);
            PlayerTail(m);
            break;
        case 3022:
            for (int i = 0; i < 6; ++i) {
                Num<uint8_t>(m);
            }
            for (int i = 0; i < 3; ++i) {
                Num<uint32_t>(m);
            }
            break;
        case 3001:
        case 2016:
            Text<1024>(m);
            break;
        case 2047:
            Text<20>(m);
            break;
        case 4001:
        case 4003:
        case 3026:
            Num<uint32_t>(m);
            [[fallthrough]];
        default:
            while (!m.IsShort()) {
                Num<uint8_t>(m);
            }
            break;
        }
    }
};

double DecodeArm(const std::vector<uint8_t>& frames, uint64_t& sum, int& seen) {
    Sink sink;
    const auto start = Clock::now();
    ReadFrames(frames, [&](CMsg& msg) {
        sink.Read(msg);
        ++seen;
    });
    const double t = Seconds(start);
    sum += sink.sum;
    return t;
}

// Both echo arms run the same socket work, and differ only in the frames' sealing: the
// client writes each message as it sends it and, on each poll, reads every byte its socket
// holds in 64-KiB chunks into its input, one message taken out of each frame; the server
// thread waits on its listening socket, a wake pipe and the connection, reads the same way
// and writes each answer as it makes it. The sealed arm is the client's connection handler
// against the protocol's server; the plain arm the same link (CNetLink) with plain frames.

// The server's loop, on a thread of its own until the arm ends.
template <class Server> class ServerThread {
public:
    explicit ServerThread(Server& server) : m_server(server) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                m_server.Poll(100);
            }
        });
    }
    ~ServerThread() {
        m_stop = true;
        m_server.Wake();
        m_thread.join();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

private:
    Server& m_server;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The protocol server's loop (its poll, reads and writes) with plain frames: each message
// read is written back as it comes.
class PlainServer {
public:
    PlainServer() = default;
    PlainServer(const PlainServer&) = delete;
    PlainServer& operator=(const PlainServer&) = delete;
    ~PlainServer() {
        for (int fd : {m_listen, m_wakeRead, m_wakeWrite}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    bool Start() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        int wake[2];
        if (m_listen < 0 ||
            ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
            return false;
        }
        m_wakeRead = wake[0];
        m_wakeWrite = wake[1];
        m_port = ntohs(addr.sin_port);
        return true;
    }
    int Port() const { return m_port; }
    void Wake() {
        const uint8_t byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
    void Poll(int timeoutMs) {
        // The descriptors and their clients, listed afresh each round as the server does.
        std::vector<pollfd> fds;
        std::vector<int> clients;
        fds.push_back({m_listen, POLLIN, 0});
        fds.push_back({m_wakeRead, POLLIN, 0});
        if (m_link.IsOpen()) {
            fds.push_back({m_link.Fd(),
                           static_cast<short>(POLLIN | (m_link.PendingOutput() > 0 ? POLLOUT : 0)),
                           0});
            clients.push_back(m_link.Fd());
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) {
            return;
        }
        if (fds[1].revents & POLLIN) {
            uint8_t drain[64];
            while (::read(m_wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (!clients.empty() && fds[2].revents != 0) {
            Service(fds[2].revents);
        }
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                m_link.Reset(fd);
            }
        }
    }

private:
    void Service(short events) {
        std::string error;
        if ((events & POLLOUT) && !m_link.Flush(error)) {
            m_link.Close();
            return;
        }
        if (!(events & (POLLIN | POLLHUP | POLLERR))) {
            return;
        }
        const plat::net::CNetLink::ReadStatus status =
            m_link.Receive(plat::net::kReadBudget, error);
        std::span<const uint8_t> payload;
        while (m_link.NextFrame(payload, error) == plat::net::CNetLink::FrameStatus::Frame) {
            CMsg msg;
            if (!plat::net::ReadPlainMsgFrame(payload, msg, error) ||
                !plat::net::AppendPlainMsgFrame(msg, m_link.Output()) || !m_link.Flush(error)) {
                m_link.Close();
                return;
            }
        }
        if (status != plat::net::CNetLink::ReadStatus::Open || !m_link.Flush(error)) {
            m_link.Close();
        }
    }

    int m_listen = -1, m_wakeRead = -1, m_wakeWrite = -1;
    int m_port = 0;
    plat::net::CNetLink m_link;
};

// The connection handler's reads and writes with plain frames.
class PlainClient {
public:
    bool Connect(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            return false;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_link.Reset(fd);
        return true;
    }
    int Fd() const { return m_link.Fd(); }
    bool SendMsg(const CMsg& msg) {
        std::string error;
        return plat::net::AppendPlainMsgFrame(msg, m_link.Output()) && m_link.Flush(error);
    }
    // The messages that have come, each handed to got; false once the link failed.
    bool Poll(std::size_t& got) {
        std::string error;
        std::vector<CMsg> inbox;
        const plat::net::CNetLink::ReadStatus status =
            m_link.Receive(plat::net::kReadBudget, error);
        std::span<const uint8_t> payload;
        while (m_link.NextFrame(payload, error) == plat::net::CNetLink::FrameStatus::Frame) {
            CMsg msg;
            if (!plat::net::ReadPlainMsgFrame(payload, msg, error)) {
                return false;
            }
            inbox.push_back(std::move(msg));
        }
        if (status != plat::net::CNetLink::ReadStatus::Open || !m_link.Flush(error)) {
            return false;
        }
        got += inbox.size();
        return true;
    }

private:
    plat::net::CNetLink m_link;
};

// What one echo run did: messages answered, allocations made meanwhile (both threads).
struct EchoRun {
    double seconds = 0;
    std::size_t echoed = 0;
    uint64_t allocations = 0;
};

// Sends the burst's sizes with kWindow in flight, polling for answers and waiting on the
// socket fd while none has come. send(msg) and poll(got) are the arm's client.
template <class SendFn, class PollFn>
EchoRun Echo(const std::vector<std::size_t>& sizes, int fd, SendFn send, PollFn poll) {
    EchoRun run;
    std::vector<uint8_t> body;
    const uint64_t allocations = g_allocations.load();
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (run.echoed < sizes.size()) {
        while (sent < sizes.size() && sent - run.echoed < kWindow) {
            body.assign(sizes[sent], 0x5A);
            CMsg msg;
            msg.ID(kEchoId).WriteData(body.data(), body.size());
            if (!send(msg)) {
                std::fprintf(stderr, "bench-world: a message was not sent\n");
                std::exit(1);
            }
            ++sent;
        }
        const std::size_t before = run.echoed;
        if (!poll(run.echoed)) {
            std::fprintf(stderr, "bench-world: the echo's connection failed\n");
            std::exit(1);
        }
        if (run.echoed != before) {
            continue;
        }
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, 100);
    }
    run.seconds = Seconds(start);
    run.allocations = g_allocations.load() - allocations;
    return run;
}

EchoRun PlainArm(const std::vector<std::size_t>& sizes) {
    PlainServer server;
    PlainClient client;
    if (!server.Start()) {
        std::perror("bench-world: plain server");
        std::exit(1);
    }
    ServerThread<PlainServer> thread(server);
    if (!client.Connect(server.Port())) {
        std::perror("bench-world: plain connect");
        std::exit(1);
    }
    return Echo(
        sizes, client.Fd(), [&](CMsg& msg) { return client.SendMsg(msg); },
        [&](std::size_t& got) { return client.Poll(got); });
}

// The socket of this process whose peer is port on 127.0.0.1 (the Netvio client's), or -1.
int SocketTo(int port) {
    for (int fd = 3; fd < 1024; ++fd) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port) {
            return fd;
        }
    }
    return -1;
}

EchoRun SealedArm(const std::vector<std::size_t>& sizes) {
    plat::net::CNetServer server;
    server.onMessage = [&server](plat::net::CNetServer::ConnId conn, CMsg& msg) {
        server.Send(conn, msg);
    };
    if (!server.Start(0)) {
        std::fprintf(stderr, "bench-world: %s\n", server.LastError().c_str());
        std::exit(1);
    }
    ServerThread<plat::net::CNetServer> thread(server);
    std::unique_ptr<INetHandler> net(CreateNetvio());
    struct Counter {
        std::size_t got = 0;
        void On(CMsg&) { ++got; }
    } counter;
    net->m_receivers.Append(MakeMemberDelegate(&counter, &Counter::On));
    net->Connect("127.0.0.1", server.Port());
    while (!net->IsConnected() && net->IsConnecting()) {
        net->Poll();
    }
    const int fd = SocketTo(server.Port());
    if (!net->IsConnected() || fd < 0) {
        std::fprintf(stderr, "bench-world: the sealed connection did not come up\n");
        std::exit(1);
    }
    const EchoRun run = Echo(
        sizes, fd, [&](CMsg& msg) { return net->SendMsg(msg, 1, 0); },
        [&](std::size_t& got) {
            net->Poll();
            got = counter.got;
            return net->IsConnected();
        });
    net->m_receivers.Remove(MakeMemberDelegate(&counter, &Counter::On));
    net->Close();
    return run;
}

} // namespace

int main() {
    const std::vector<CMsg> burst = Burst();
    const std::vector<uint8_t> frames = Frames(burst);
    std::vector<std::size_t> sizes;
    for (const CMsg& msg : burst) {
        sizes.push_back(msg.Body().size());
    }

    std::vector<double> model, decode, plain, sealed;
    uint64_t sum = 0;
    int seen = 0, decoded = 0;
    // One warm-up round, not counted.
    ModelArm(frames, seen);
    DecodeArm(frames, sum, decoded);
    seen = decoded = 0;
    for (int run = 0; run < kModelRuns; ++run) {
        model.push_back(ModelArm(frames, seen));
        decode.push_back(DecodeArm(frames, sum, decoded));
    }
    std::size_t plainEchoed = 0, sealedEchoed = 0;
    uint64_t plainAllocations = 0, sealedAllocations = 0;
    for (int run = 0; run < kRuns; ++run) {
        const EchoRun p = PlainArm(sizes);
        const EchoRun s = SealedArm(sizes);
        plain.push_back(p.seconds);
        sealed.push_back(s.seconds);
        plainEchoed += p.echoed;
        sealedEchoed += s.echoed;
        plainAllocations += p.allocations;
        sealedAllocations += s.allocations;
    }
    const double modelRatio = Median(decode) / Median(model);
    const double echoRatio = Median(plain) / Median(sealed);
    const double fastestRatio = *std::min_element(decode.begin(), decode.end()) /
                                *std::min_element(model.begin(), model.end());
    const double echoFastestRatio = *std::min_element(plain.begin(), plain.end()) /
                                    *std::min_element(sealed.begin(), sealed.end());
    const auto perTrip = [](uint64_t n, std::size_t trips) {
        return trips > 0 ? static_cast<double>(n) / static_cast<double>(trips) : 0.0;
    };
    std::printf("model %.4f s, decode %.4f s (%d messages each a run, checksum %llu)\n",
                Median(model), Median(decode), kMessages, static_cast<unsigned long long>(sum));
    std::printf("echo, %zu and %zu round trips in %d runs: plain %.4f s, sealed %.4f s; "
                "allocations per round trip (both ends): plain %.2f, sealed %.2f\n",
                plainEchoed, sealedEchoed, kRuns, Median(plain), Median(sealed),
                perTrip(plainAllocations, plainEchoed), perTrip(sealedAllocations, sealedEchoed));
    std::printf("RESULT messages=%d model_ratio=%.3f model_fastest_ratio=%.3f echo_ratio=%.3f "
                "echo_fastest_ratio=%.3f window=%d echoed=%zu plain_allocs_per_trip=%.2f "
                "sealed_allocs_per_trip=%.2f\n",
                kMessages, modelRatio, fastestRatio, echoRatio, echoFastestRatio, kWindow,
                sealedEchoed, perTrip(plainAllocations, plainEchoed),
                perTrip(sealedAllocations, sealedEchoed));
    const std::size_t trips = static_cast<std::size_t>(kRuns) * sizes.size();
    if (seen != kModelRuns * kMessages || decoded != kModelRuns * kMessages ||
        plainEchoed != trips || sealedEchoed != trips) {
        std::fprintf(stderr,
                     "bench-world: an arm did not do its work: %d and %d of %d messages "
                     "reached the models and the decoder, %zu and %zu of %zu were echoed\n",
                     seen, decoded, kModelRuns * kMessages, plainEchoed, sealedEchoed, trips);
        return 1;
    }
    return modelRatio >= 0.5 && echoRatio >= 0.8 ? 0 : 1;
}
