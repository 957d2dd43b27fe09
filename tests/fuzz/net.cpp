// The client's side of the wire: the frame layer, the key exchange reply and the message
// payloads, driven through the real connection handler over a loopback socket. This
// target plays the server. The first input byte picks what it sends:
//   bit 0 clear: a genuine key exchange reply, then the rest as records
//                (u8 kind, u16 length, bytes): kind % 3 = 0 raw bytes, 1 a plain frame
//                (which the client must refuse), 2 a frame sealed with the session key, so
//                that mutations reach the message layer behind authentication;
//   bit 0 set:   the rest, raw, as the reply to the client's key exchange;
//   bit 1:       the client pins the server's key (a genuine reply then matches it).
// Every message delivered is read field by field, and must be the next sealed record: no
// plain, raw, replayed or forged frame may reach a receiver.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/NetCrypto.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetLog.h"
#include "platform/net/Netvio.h"
#include "tests/support/WaitFor.h"

using namespace plat::net;

namespace {

int g_listen = -1;
int g_port = 0;
NetKeyPair g_serverKeys;
std::string g_serverKeyHex;
bool g_broken = false;

void OnNetError(const char*) {
    g_broken = true;
}

// The harness failed, or the client broke its promise about what it delivers.
[[noreturn]] void Abort(const char* what) {
    std::fprintf(stderr, "fuzz-net: %s\n", what);
    std::abort();
}

// Reads every field type from each message, as receivers do, after checking that it is
// the next message the harness sealed.
struct Receiver {
    std::vector<std::vector<uint8_t>> sealed; // id and body of each sealed record
    std::size_t next = 0;

    void OnNetMessage(CMsg& msg) {
        const std::vector<uint8_t>& body = msg.Body();
        const std::vector<uint8_t>* want = next < sealed.size() ? &sealed[next] : nullptr;
        if (!want || want->size() != 2 + body.size() ||
            (*want)[0] != static_cast<uint8_t>(msg.GetID()) ||
            (*want)[1] != static_cast<uint8_t>(msg.GetID() >> 8) ||
            !std::equal(body.begin(), body.end(), want->begin() + 2)) {
            Abort("a message arrived that was not the next sealed one");
        }
        ++next;
        uint32_t sum = msg.GetID();
        for (int i = 0; i < 64 && !msg.IsShort(); ++i) {
            uint8_t a = 0;
            uint16_t b = 0;
            uint32_t c = 0;
            char text[16];
            std::string longText;
            msg >> a >> b >> c >> text >> longText;
            sum += a + b + c + text[0] + static_cast<uint32_t>(longText.size());
        }
        volatile uint32_t sink = sum;
        (void)sink;
    }
};
Receiver g_receiver;

// Polls the client until done() or the tests' one deadline (spinning first keeps the common
// case fast). Everything here goes over loopback on this thread: only a hang of the client
// reaches the deadline, never a slow or loaded machine. False at the deadline.
template <typename Done> bool PollUntil(INetHandler& client, Done done) {
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    for (int round = 0; !done(); ++round) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        if (round > 1000) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        client.Poll();
    }
    return true;
}

// Sends what it can of out without blocking; the client is polled in between.
void SendSome(int fd, std::vector<uint8_t>& out, std::size_t& sent) {
    while (sent < out.size()) {
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                sent = out.size(); // the client went away
            }
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// The client's key exchange: polls the client until its whole Hello frame has arrived.
bool ReadHello(INetHandler& client, int fd, std::vector<uint8_t>& hello) {
    const std::size_t want = kFrameHeaderBytes + kHelloPayload;
    bool closed = false;
    PollUntil(client, [&] {
        uint8_t buffer[64];
        const ssize_t n = ::recv(fd, buffer, want - hello.size(), MSG_DONTWAIT);
        if (n > 0) {
            hello.insert(hello.end(), buffer, buffer + n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closed = true;
        }
        return closed || hello.size() == want;
    });
    return hello.size() == want;
}

// The server's reply and records; false when the client's Hello is not usable. The
// receiver learns what was sealed.
bool BuildGenuine(std::span<const uint8_t> hello, std::span<const uint8_t> rest,
                  std::vector<uint8_t>& out) {
    CSessionCipher cipher;
    std::string error;
    if (!AnswerHello(hello.subspan(kFrameHeaderBytes), g_serverKeys, cipher, out, error)) {
        return false;
    }
    while (rest.size() >= 3) {
        const uint8_t kind = rest[0] % 3;
        const std::size_t length = std::min<std::size_t>(rest[1] | rest[2] << 8, rest.size() - 3);
        const std::span<const uint8_t> bytes = rest.subspan(3, length);
        rest = rest.subspan(3 + length);
        if (kind == 0) {
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else if (kind == 1) {
            AppendFrame(FrameKind::Plain, bytes, out);
        } else {
            std::vector<uint8_t> sealed;
            if (!cipher.Seal(bytes.data(), bytes.size(), sealed)) {
                Abort("seal");
            }
            AppendFrame(FrameKind::Sealed, sealed, out);
            g_receiver.sealed.emplace_back(bytes.begin(), bytes.end());
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!InitSodium() || !GenerateKeyPair(g_serverKeys)) {
        Abort("sodium");
    }
    g_serverKeyHex = ToHex(g_serverKeys.publicKey.data(), kKeyBytes);
    g_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    if (g_listen < 0 || ::bind(g_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(g_listen, 4) != 0 ||
        ::getsockname(g_listen, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        Abort("listen");
    }
    g_port = ntohs(addr.sin_port);
    SetNetErrorHook(&OnNetError);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool raw = (data[0] & 1) != 0;
    SetServerPublicKey((data[0] & 2) != 0 ? g_serverKeyHex : std::string());
    const std::span<const uint8_t> rest(data + 1, size - 1);

    static std::unique_ptr<INetHandler> client = [] {
        std::unique_ptr<INetHandler> made(CreateNetvio());
        made->m_receivers.Append(MakeMemberDelegate(&g_receiver, &Receiver::OnNetMessage));
        return made;
    }();
    g_broken = false;
    g_receiver.sealed.clear();
    g_receiver.next = 0;
    if (!client->Connect("127.0.0.1", g_port)) {
        Abort("connect");
    }
    const int fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        Abort("accept");
    }
    std::vector<uint8_t> hello;
    std::vector<uint8_t> out;
    if (!ReadHello(*client, fd, hello)) {
        Abort("hello");
    }
    if (raw) {
        out.assign(rest.begin(), rest.end());
    } else if (!BuildGenuine(hello, rest, out)) {
        Abort("key exchange");
    }
    // Everything goes out, then the server closes: the client ends every run broken.
    std::size_t sent = 0;
    PollUntil(*client, [&] {
        SendSome(fd, out, sent);
        return sent == out.size() || g_broken;
    });
    ::close(fd);
    if (!PollUntil(*client, [] { return g_broken; })) {
        Abort("the client never saw the end of the connection");
    }
    client->Close();
    return 0;
}
