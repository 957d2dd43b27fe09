// The client's connection handler.
//
// Connect resolves the name (blocking getaddrinfo) and starts a non-blocking connect; all
// later socket work happens inside Poll and SendMsg on the caller's thread. The handler
// is not thread-safe: one thread drives it, and receivers run on that thread inside Poll.
//
// Messages sent while the connection is under way (TCP connect or key exchange) are
// queued and go out in order once the exchange succeeds; SendMsg returns true for them.
// If the connection fails, or is not up within kConnectDeadlineMs of Connect (Poll
// checks), they are dropped. After the key exchange every message travels sealed, both
// ways, on the one ordered stream; a frame that is not sealed, or does not open under the
// next counter, ends the connection with one fault report.
#include "platform/net/Netvio.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <sodium.h>

#include "platform/net/NetCrypto.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetSettings.h"

namespace {

using namespace plat::net;

class CNetvio final : public INetHandler {
public:
    CNetvio() = default;
    ~CNetvio() override { Close(); }

    bool Connect(const char* host, int port) override;
    void Close() override;
    bool IsConnected() override { return m_state == State::Ready; }
    bool IsConnecting() override {
        return m_state == State::Connecting || m_state == State::Handshaking;
    }
    bool IsConnectPending() override { return m_connectPending; }
    void SetConnectPending(bool pending) override { m_connectPending = pending; }
    bool SendMsg(CMsg& msg, int flag, int reserved) override;
    void Poll() override;

private:
    enum class State { Idle, Connecting, Handshaking, Ready, Broken };

    bool StartNextAddress();
    void CheckConnected();
    void BeginHandshake();
    void Pump(std::vector<CMsg>& inbox);
    void PumpLink(std::vector<CMsg>& inbox);
    bool HandleFrame(std::span<const uint8_t> payload, std::vector<CMsg>& inbox);
    bool HandleWelcome(std::span<const uint8_t> payload);
    void Fail(const std::string& text);
    void Drop();

    State m_state = State::Idle;
    bool m_connectPending = false;
    bool m_inPoll = false;
    // Changes on Connect and Close so that Poll stops delivering an old connection's
    // messages when a receiver replaces or drops it.
    uint64_t m_generation = 0;

    std::vector<sockaddr_storage> m_addresses;
    std::vector<socklen_t> m_addressLengths;
    std::size_t m_nextAddress = 0;
    std::string m_endpoint;
    uint64_t m_connectStart = 0; // NowMs at Connect

    CNetLink m_link;
    NetKeyPair m_ephemeral;
    CSessionCipher m_cipher;
    std::vector<CMsg> m_queued;
    std::size_t m_queuedBytes = 0;
};

bool CNetvio::Connect(const char* host, int port) {
    Drop();
    ++m_generation;
    m_state = State::Broken;
    if (!host || !*host || port <= 0 || port > 65535) {
        ReportError("connect: invalid host or port %d", port);
        return false;
    }
    if (!InitSodium()) {
        ReportError("connect: the cipher library failed to start");
        return false;
    }
    m_endpoint = std::string(host) + ":" + std::to_string(port);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host, std::to_string(port).c_str(), &hints, &found);
    if (rc != 0 || !found) {
        ReportError("connect: cannot resolve %s: %s", m_endpoint.c_str(), ::gai_strerror(rc));
        return false;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen <= sizeof(sockaddr_storage)) {
            sockaddr_storage storage{};
            std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
            m_addresses.push_back(storage);
            m_addressLengths.push_back(a->ai_addrlen);
        }
    }
    ::freeaddrinfo(found);
    m_connectStart = NowMs();
    return StartNextAddress();
}

// Tries the remaining addresses in turn; false when every one refused at once.
bool CNetvio::StartNextAddress() {
    int lastError = ECONNREFUSED;
    while (m_nextAddress < m_addresses.size()) {
        const std::size_t i = m_nextAddress++;
        const auto* addr = reinterpret_cast<const sockaddr*>(&m_addresses[i]);
        const int fd = ::socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        int rc = 0;
        do {
            rc = ::connect(fd, addr, m_addressLengths[i]);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0 || errno == EINPROGRESS) {
            m_link.Reset(fd);
            m_state = State::Connecting;
            if (rc == 0) {
                BeginHandshake();
            }
            return true;
        }
        lastError = errno;
        ::close(fd);
    }
    ReportError("connect to %s failed: %s", m_endpoint.c_str(), std::strerror(lastError));
    Drop();
    m_state = State::Broken;
    return false;
}

void CNetvio::CheckConnected() {
    pollfd p{m_link.Fd(), POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) {
        return;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(m_link.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error == 0) {
        BeginHandshake();
        return;
    }
    m_link.Close();
    if (m_nextAddress < m_addresses.size()) {
        StartNextAddress();
    } else {
        Fail(std::string("connect to ") + m_endpoint + " failed: " + std::strerror(error));
    }
}

void CNetvio::BeginHandshake() {
    // A fresh key pair per connection: its session keys are never reused.
    if (!GenerateKeyPair(m_ephemeral)) {
        Fail("key generation failed");
        return;
    }
    std::vector<uint8_t> fields;
    fields.push_back(kProtocolVersion);
    fields.insert(fields.end(), m_ephemeral.publicKey.begin(), m_ephemeral.publicKey.end());
    AppendFrame(FrameKind::Hello, fields, m_link.Output());
    m_state = State::Handshaking;
}

void CNetvio::Close() {
    if (m_state == State::Ready) {
        // Best effort: what the caller sent before closing may still go out.
        std::string ignored;
        m_link.Flush(ignored);
    }
    Drop();
    ++m_generation;
    m_state = State::Idle;
}

void CNetvio::Drop() {
    m_link.Close();
    m_cipher.Reset();
    m_ephemeral.Wipe();
    m_queued.clear();
    m_queuedBytes = 0;
    m_addresses.clear();
    m_addressLengths.clear();
    m_nextAddress = 0;
}

void CNetvio::Fail(const std::string& text) {
    ReportError("%s: %s", m_endpoint.c_str(), text.c_str());
    Drop();
    m_state = State::Broken;
}

bool CNetvio::SendMsg(CMsg& msg, int flag, int reserved) {
    // The callers' flag (and the table of SetEncMsgId) decide nothing on the wire: every
    // message is sealed alike.
    (void)flag;
    (void)reserved;
    if (msg.Body().size() > kMaxMsgBody) {
        ReportError("message %u too large to send (%zu bytes)", msg.GetID(), msg.Body().size());
        return false;
    }
    switch (m_state) {
    case State::Connecting:
    case State::Handshaking:
        if (m_queuedBytes + msg.Body().size() > kMaxQueuedOutput) {
            return false;
        }
        m_queued.push_back(msg);
        m_queuedBytes += msg.Body().size();
        return true;
    case State::Ready:
        break;
    default:
        return false;
    }
    if (m_link.PendingOutput() + msg.Body().size() > kMaxQueuedOutput) {
        ReportError("send buffer full, message %u not sent", msg.GetID());
        return false;
    }
    if (!AppendSealedMsgFrame(msg, m_cipher, m_link.Output())) {
        ReportError("message %u could not be framed", msg.GetID());
        return false;
    }
    std::string error;
    if (!m_link.Flush(error)) {
        Fail(error);
        return false;
    }
    return true;
}

void CNetvio::Poll() {
    // Receivers may call Poll again; only the outer call works.
    if (m_inPoll) {
        return;
    }
    m_inPoll = true;
    std::vector<CMsg> inbox;
    Pump(inbox);
    const uint64_t generation = m_generation;
    for (CMsg& msg : inbox) {
        if (generation != m_generation) {
            break;
        }
        m_receivers.Fire1(reinterpret_cast<uintptr_t>(&msg));
    }
    m_inPoll = false;
}

void CNetvio::Pump(std::vector<CMsg>& inbox) {
    if (m_state == State::Connecting) {
        CheckConnected();
    }
    if (m_state == State::Handshaking || m_state == State::Ready) {
        PumpLink(inbox);
    }
    // Checked after reading, so a reply that is already here still counts.
    if ((m_state == State::Connecting || m_state == State::Handshaking) &&
        NowMs() - m_connectStart >= kConnectDeadlineMs) {
        Fail("no connection within " + std::to_string(kConnectDeadlineMs / 1000) + " s");
    }
}

void CNetvio::PumpLink(std::vector<CMsg>& inbox) {
    std::string error;
    const CNetLink::ReadStatus status = m_link.Receive(kReadBudget, error);
    std::span<const uint8_t> payload;
    for (;;) {
        const CNetLink::FrameStatus frame = m_link.NextFrame(payload, error);
        if (frame == CNetLink::FrameStatus::None) {
            break;
        }
        if (frame == CNetLink::FrameStatus::Bad) {
            Fail(error);
            return;
        }
        if (!HandleFrame(payload, inbox)) {
            return;
        }
    }
    if (status == CNetLink::ReadStatus::Failed) {
        Fail(error);
        return;
    }
    if (status == CNetLink::ReadStatus::Closed) {
        Fail(m_link.HasPartialFrame() ? "connection closed inside a frame"
                                      : "connection closed by the server");
        return;
    }
    if (!m_link.Flush(error)) {
        Fail(error);
    }
}

bool CNetvio::HandleFrame(std::span<const uint8_t> payload, std::vector<CMsg>& inbox) {
    if (m_state == State::Handshaking) {
        if (payload[0] != static_cast<uint8_t>(FrameKind::Welcome)) {
            Fail("expected the key exchange reply, got frame kind " + std::to_string(payload[0]));
            return false;
        }
        return HandleWelcome(payload);
    }
    CMsg msg;
    std::string error;
    if (!OpenMsgFrame(payload, m_cipher, msg, error)) {
        Fail(error);
        return false;
    }
    inbox.push_back(std::move(msg));
    return true;
}

bool CNetvio::HandleWelcome(std::span<const uint8_t> payload) {
    if (payload.size() != kWelcomePayload) {
        Fail("key exchange reply of " + std::to_string(payload.size()) + " bytes");
        return false;
    }
    const uint8_t* serverKey = payload.data() + 1;
    const ServerKeyPin pin = GetServerKeyPin();
    if (pin.set && !pin.valid) {
        Fail("the configured server public key is not 64 hex digits");
        return false;
    }
    if (pin.set && sodium_memcmp(serverKey, pin.key.data(), kKeyBytes) != 0) {
        Fail("server public key does not match the configured key");
        return false;
    }
    if (!m_cipher.DeriveAsClient(m_ephemeral, serverKey)) {
        Fail("key exchange failed: unusable server key");
        return false;
    }
    m_ephemeral.Wipe();
    // The proof opens only for a server that holds the secret key of the key it sent.
    std::vector<uint8_t> proof;
    if (!m_cipher.Open(serverKey + kKeyBytes, kTagBytes, proof)) {
        Fail("key exchange proof failed to authenticate");
        return false;
    }
    m_state = State::Ready;
    std::vector<CMsg> queued;
    queued.swap(m_queued);
    m_queuedBytes = 0;
    for (const CMsg& msg : queued) {
        if (!AppendSealedMsgFrame(msg, m_cipher, m_link.Output())) {
            ReportError("message %u could not be framed", msg.GetID());
        }
    }
    return true;
}

} // namespace

INetHandler* CreateNetvio() {
    plat::net::InitSodium();
    return new CNetvio();
}
