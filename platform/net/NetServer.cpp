/*
 * Runs a poll-driven loopback server that keeps a link, a cipher and two state flags per client in
 * a map keyed by id. Start opens the listening socket and the wake pipe; Poll gathers the
 * descriptors, hands ready clients to Service, accepts new ones and then erases those marked
 * closed. Service reads and cuts frames for HandleFrame, which answers the key exchange first and
 * opens sealed messages from then on. Closing only marks an entry, since a callback can close a
 * client while Service still holds a reference to it.
 */
#include "platform/net/NetServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/NetFrame.h"

namespace plat::net {

namespace {

// Enough for the tests and a few clients of a local run; more are refused.
constexpr std::size_t kMaxClients = 64;

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

// One client. ready is set once its Hello has been answered; closed is final and marks an entry
// that waits to be erased.
struct CNetServer::Conn {
    CNetLink link;
    CSessionCipher cipher;
    bool ready = false;
    bool closed = false;
};

CNetServer::CNetServer() {
    InitSodium();
}

CNetServer::~CNetServer() {
    Stop();
}

bool CNetServer::Start(int port, const NetKeyPair* keys) {
    // Starting again ends the previous run first, even when the port then proves invalid. m_nextId
    // is not reset, so ids go on from the previous run.
    Stop();
    if (port < 0 || port > 65535) {
        m_lastError = "invalid port";
        return false;
    }
    if (keys) {
        m_keys = *keys;
    } else if (!GenerateKeyPair(m_keys)) {
        m_lastError = "key generation failed";
        return false;
    }
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        m_lastError = Errno("socket");
        return false;
    }
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    // getsockname writes the bound address back into addr, which is how port 0 becomes the port
    // the system picked.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        m_lastError = Errno("listen");
        Stop();
        return false;
    }
    m_port = ntohs(addr.sin_port);
    int pipeFds[2];
    // Both ends are non-blocking: the read end so that Poll's drain loop stops at an empty pipe,
    // the write end so that Wake cannot hang on a full one.
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_lastError = Errno("pipe");
        Stop();
        return false;
    }
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    return true;
}

void CNetServer::Stop() {
    for (auto& [id, conn] : m_conns) {
        if (!conn->closed) {
            CloseConn(id, *conn, "server stopped");
        }
    }
    m_conns.clear();
    for (int* fd : {&m_listenFd, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    m_port = 0;
}

std::string CNetServer::PublicKeyHex() const {
    return ToHex(m_keys.publicKey.data(), m_keys.publicKey.size());
}

// The byte stays in the pipe until Poll drains it, so a Wake that comes before Poll is not lost.
void CNetServer::Wake() {
    if (m_wakeWrite >= 0) {
        const uint8_t byte = 1;
        // A full pipe already wakes the poll.
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
}

void CNetServer::Poll(int timeoutMs) {
    if (m_listenFd < 0) {
        return;
    }
    // The listener is fds[0], the wake pipe fds[1], and the client ids[i] is fds[i + 2]: the third
    // client sits at fds[4].
    std::vector<pollfd> fds;
    std::vector<ConnId> ids;
    fds.push_back({m_listenFd, POLLIN, 0});
    fds.push_back({m_wakeRead, POLLIN, 0});
    for (auto& [id, conn] : m_conns) {
        // POLLOUT is asked for only while output waits, as a socket with room stays writable and
        // would end the wait at once.
        const short events =
            static_cast<short>(POLLIN | (conn->link.PendingOutput() > 0 ? POLLOUT : 0));
        // A client dropped since the last sweep has the descriptor -1, which poll skips.
        fds.push_back({conn->link.Fd(), events, 0});
        ids.push_back(id);
    }
    const int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n <= 0) {
        return;
    }
    if (fds[1].revents & POLLIN) {
        uint8_t drain[64];
        while (::read(m_wakeRead, drain, sizeof(drain)) > 0) {
        }
    }
    // Callbacks may drop clients or add output; ids are looked up again each time.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto it = m_conns.find(ids[i]);
        if (it != m_conns.end() && !it->second->closed && fds[i + 2].revents != 0) {
            Service(ids[i], *it->second, fds[i + 2].revents);
        }
    }
    if (fds[0].revents & POLLIN) {
        Accept();
    }
    std::erase_if(m_conns, [](const auto& entry) { return entry.second->closed; });
}

void CNetServer::Accept() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // A refused client is still accepted and closed; left in the backlog it would keep the
        // listener readable and Poll returning at once.
        if (m_conns.size() >= kMaxClients) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto conn = std::make_unique<Conn>();
        conn->link.Reset(fd);
        // Rising ids keep the map in order of arrival, which Clients relies on.
        m_conns.emplace(m_nextId++, std::move(conn));
    }
}

void CNetServer::Service(ConnId id, Conn& conn, short events) {
    std::string error;
    if (events & POLLOUT) {
        if (!conn.link.Flush(error)) {
            CloseConn(id, conn, error);
            return;
        }
    }
    if (!(events & (POLLIN | POLLHUP | POLLERR))) {
        return;
    }
    std::span<const uint8_t> fresh;
    // The status waits until the frames are handled, because a peer's last message and its close
    // can arrive in the same read.
    const CNetLink::ReadStatus status = conn.link.Receive(kReadBudget, error, &fresh);
    if (onRawInput && !fresh.empty()) {
        onRawInput(id, fresh.data(), fresh.size());
    }
    std::span<const uint8_t> payload;
    for (;;) {
        const CNetLink::FrameStatus frame = conn.link.NextFrame(payload, error);
        if (frame == CNetLink::FrameStatus::None) {
            break;
        }
        if (frame == CNetLink::FrameStatus::Bad) {
            CloseConn(id, conn, error);
            return;
        }
        // HandleFrame returns true even when a callback dropped the client, hence the second test;
        // going on could report the close twice.
        if (!HandleFrame(id, conn, payload) || conn.closed) {
            return;
        }
    }
    if (status == CNetLink::ReadStatus::Failed) {
        CloseConn(id, conn, error);
    } else if (status == CNetLink::ReadStatus::Closed) {
        CloseConn(id, conn, conn.link.HasPartialFrame() ? "connection closed inside a frame" : "");
    } else if (!conn.link.Flush(error)) {
        CloseConn(id, conn, error);
    }
}

bool CNetServer::HandleFrame(ConnId id, Conn& conn, std::span<const uint8_t> payload) {
    std::string error;
    if (!conn.ready) {
        if (!AnswerHello(payload, m_keys, conn.cipher, conn.link.Output(), error)) {
            CloseConn(id, conn, error);
            return false;
        }
        // Set before onConnect, so that the callback can already call Send.
        conn.ready = true;
        if (onConnect) {
            onConnect(id);
        }
        return true;
    }
    CMsg msg;
    if (!OpenMsgFrame(payload, conn.cipher, msg, error)) {
        CloseConn(id, conn, error);
        return false;
    }
    if (onMessage) {
        onMessage(id, msg);
    }
    return true;
}

bool CNetServer::Send(ConnId id, const CMsg& msg) {
    auto it = m_conns.find(id);
    if (it == m_conns.end() || it->second->closed || !it->second->ready) {
        return false;
    }
    Conn& conn = *it->second;
    // The queue limit is tested before sealing, so a refusal here uses up no counter and leaves
    // the connection open: 4194000 bytes waiting and a 400-byte body exceed 4194304.
    if (conn.link.PendingOutput() + msg.Body().size() > kMaxQueuedOutput ||
        !AppendSealedMsgFrame(msg, conn.cipher, conn.link.Output())) {
        return false;
    }
    std::string error;
    if (!conn.link.Flush(error)) {
        CloseConn(id, conn, error);
        return false;
    }
    return true;
}

bool CNetServer::SendRaw(ConnId id, const void* data, std::size_t size) {
    auto it = m_conns.find(id);
    if (it == m_conns.end() || it->second->closed) {
        return false;
    }
    Conn& conn = *it->second;
    const auto* p = static_cast<const uint8_t*>(data);
    conn.link.Output().insert(conn.link.Output().end(), p, p + size);
    std::string error;
    if (!conn.link.Flush(error)) {
        CloseConn(id, conn, error);
        return false;
    }
    return true;
}

void CNetServer::Drop(ConnId id) {
    auto it = m_conns.find(id);
    if (it == m_conns.end() || it->second->closed) {
        return;
    }
    const int fd = it->second->link.Fd();
    std::string ignored;
    it->second->link.Flush(ignored);
    // An orderly end after the data. Unread input would turn the close into a reset,
    // which may cost the client the bytes just sent, so it is drained first.
    ::shutdown(fd, SHUT_WR);
    uint8_t scratch[4096];
    while (::recv(fd, scratch, sizeof(scratch), MSG_DONTWAIT) > 0) {
    }
    CloseConn(id, *it->second, "dropped by the server");
}

std::vector<CNetServer::ConnId> CNetServer::Clients() const {
    std::vector<ConnId> ids;
    for (const auto& [id, conn] : m_conns) {
        if (conn->ready && !conn->closed) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The entry is marked before onClose, so a Send or Drop for this client from the callback returns
// without acting. It is not erased here because callers up the stack still hold conn.
void CNetServer::CloseConn(ConnId id, Conn& conn, const std::string& reason) {
    conn.link.Close();
    conn.cipher.Reset();
    conn.closed = true;
    if (onClose) {
        onClose(id, reason);
    }
}

} // namespace plat::net
