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
// echo_ratio: round trips of the burst's sizes with a window of messages in flight: a
//   Netvio client through the in-process loopback server echoing with SetReply (every
//   message sealed both ways, as on any connection), against a plain TCP echo of
//   length-prefixed frames, both on 127.0.0.1; both clients wait on their sockets while
//   nothing has come back. Ratio = plain time / Netvio time (target >= 0.8).
// Arms alternate; the echo figure is the median of 5 runs. Exits 1 when a target is missed.
// Ends with "RESULT messages=10000 model_ratio=... model_fastest_ratio=... echo_ratio=...
// window=...".
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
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
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/support/FakeServices.h"
#include "tools/loopback/LoopbackWorld.h"

using namespace world;

namespace {

constexpr int kMessages = 10000;
constexpr int kUsers = 200;
constexpr int kRooms = 20;
constexpr int kRuns = 5;
constexpr int kModelRuns = 41;
constexpr int kWindow = 16;
constexpr std::size_t kPiece = 16 * 1024;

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

// The plain echo: length-prefixed frames over TCP, answered by a thread.
class PlainEcho {
public:
    PlainEcho() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 1);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~PlainEcho() {
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    static bool ReadAll(int fd, uint8_t* p, std::size_t n) {
        while (n > 0) {
            const ssize_t got = ::read(fd, p, n);
            if (got <= 0) {
                return false;
            }
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    void Serve() {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::vector<uint8_t> buf;
        for (;;) {
            uint8_t head[4];
            if (!ReadAll(fd, head, 4)) {
                break;
            }
            uint32_t n = 0;
            std::memcpy(&n, head, 4);
            buf.resize(4 + n);
            std::memcpy(buf.data(), head, 4);
            if (!ReadAll(fd, buf.data() + 4, n) ||
                ::write(fd, buf.data(), buf.size()) != static_cast<ssize_t>(buf.size())) {
                break;
            }
        }
        ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

double PlainArm(const std::vector<std::size_t>& sizes) {
    PlainEcho echo;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(echo.Port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    std::vector<uint8_t> out;
    std::vector<uint8_t> in(1 << 20);
    const auto start = Clock::now();
    std::size_t sent = 0, done = 0;
    while (done < sizes.size()) {
        while (sent < sizes.size() && sent - done < kWindow) {
            const auto n = static_cast<uint32_t>(sizes[sent]);
            out.assign(4 + n, 0x5A);
            std::memcpy(out.data(), &n, 4);
            if (::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) {
                std::perror("write");
                std::exit(1);
            }
            ++sent;
        }
        // Whole answers, in order.
        const std::size_t want = 4 + sizes[done];
        std::size_t have = 0;
        while (have < want) {
            const ssize_t got = ::read(fd, in.data() + have, want - have);
            if (got <= 0) {
                std::perror("read");
                std::exit(1);
            }
            have += static_cast<std::size_t>(got);
        }
        ++done;
    }
    const double t = Seconds(start);
    ::close(fd);
    return t;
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

double NetvioArm(const std::vector<std::size_t>& sizes) {
    CLoopbackServer server;
    constexpr uint16_t kEchoId = 9000;
    server.SetReply(kEchoId, [](CLoopbackServer::ConnId, CMsg& request) {
        CMsg reply = request;
        return std::vector<CMsg>{reply};
    });
    if (!server.Start(0)) {
        std::fprintf(stderr, "bench-world: %s\n", server.LastError().c_str());
        std::exit(1);
    }
    std::unique_ptr<INetHandler> net(CreateNetvio());
    struct Counter {
        std::size_t got = 0;
        void On(CMsg&) { ++got; }
    } counter;
    net->m_receivers.Append(MakeMemberDelegate(&counter, &Counter::On));
    net->Connect("127.0.0.1", server.Port());
    while (!net->IsConnected() || server.Clients().empty()) {
        net->Poll();
    }
    // The client waits on its socket while nothing has come back, as the plain client's
    // read does: a client that spun instead would take the cores from the server thread
    // and from the other processes of a loaded machine, and time that, not the frames.
    const int fd = SocketTo(server.Port());
    if (fd < 0) {
        std::fprintf(stderr, "bench-world: the Netvio client's socket was not found\n");
        std::exit(1);
    }
    std::vector<uint8_t> body;
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (counter.got < sizes.size()) {
        while (sent < sizes.size() && sent - counter.got < kWindow) {
            body.assign(sizes[sent], 0x5A);
            CMsg msg;
            msg.ID(kEchoId).WriteData(body.data(), body.size());
            net->SendMsg(msg, 1, 0);
            ++sent;
        }
        const std::size_t before = counter.got;
        net->Poll();
        if (counter.got != before) {
            continue;
        }
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, 100);
    }
    const double t = Seconds(start);
    net->m_receivers.Remove(MakeMemberDelegate(&counter, &Counter::On));
    net->Close();
    server.Stop();
    return t;
}

} // namespace

int main() {
    const std::vector<CMsg> burst = Burst();
    const std::vector<uint8_t> frames = Frames(burst);
    std::vector<std::size_t> sizes;
    for (const CMsg& msg : burst) {
        sizes.push_back(msg.Body().size());
    }

    std::vector<double> model, decode, plain, netvio;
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
    for (int run = 0; run < kRuns; ++run) {
        plain.push_back(PlainArm(sizes));
        netvio.push_back(NetvioArm(sizes));
    }
    if (seen != kModelRuns * kMessages || decoded != kModelRuns * kMessages) {
        std::fprintf(stderr, "bench-world: %d and %d of %d messages reached the models and the "
                     "decoder\n",
                     seen, decoded, kModelRuns * kMessages);
        return 1;
    }
    const double modelRatio = Median(decode) / Median(model);
    const double echoRatio = Median(plain) / Median(netvio);
    const double fastestRatio = *std::min_element(decode.begin(), decode.end()) /
                                *std::min_element(model.begin(), model.end());
    std::printf("model %.4f s, decode %.4f s (%d messages each a run, checksum %llu); plain echo "
                "%.4f s, netvio %.4f s\n",
                Median(model), Median(decode), kMessages, static_cast<unsigned long long>(sum),
                Median(plain), Median(netvio));
    std::printf("RESULT messages=%d model_ratio=%.3f model_fastest_ratio=%.3f echo_ratio=%.3f "
                "window=%d\n",
                kMessages, modelRatio, fastestRatio, echoRatio, kWindow);
    return modelRatio >= 0.5 && echoRatio >= 0.8 ? 0 : 1;
}
