/*
 * Plays the far end of a connection frame by frame, so that tests can hold back, repeat or alter
 * what goes over the wire. As a server it needs Listen and then AcceptClient; as a client,
 * ConnectTo. Either way the key exchange leaves m_cipher ready for Sealed and Open. The waiting
 * loops call m_pump, if set, so that the other side can move on in the same thread.
 */
#include "tests/platform/net/WirePeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/support/WaitFor.h"

namespace nettest {

using namespace plat::net;

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

} // namespace

CWirePeer::~CWirePeer() {
    if (m_listen >= 0) {
        ::close(m_listen);
    }
}

bool CWirePeer::Listen() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    socklen_t length = sizeof(addr);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_listen, 4) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        return false;
    }
    // The port was chosen by the system, as Loopback(0) asked for none. The key pair made next is
    // what AcceptClient answers with.
    m_port = ntohs(addr.sin_port);
    return GenerateKeyPair(m_keys);
}

bool CWirePeer::AcceptClient() {
    int fd = -1;
    test::WaitFor([&] {
        if (m_pump) {
            m_pump();
        }
        // The listening socket does not block, so an empty queue returns -1 and the loop gets back
        // to the pump.
        fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        return fd >= 0;
    });
    if (fd < 0) {
        return false;
    }
    m_link.Reset(fd);
    std::span<const uint8_t> hello;
    std::vector<uint8_t> welcome;
    std::string error;
    return WaitFrame(hello) && !hello.empty() &&
           AnswerHello(hello, m_keys, m_cipher, welcome, error) && Send(welcome);
}

bool CWirePeer::ConnectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = Loopback(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    // Connecting was done in blocking mode; from here on the link must not block, or the waiting
    // loops could not pump or time out.
    m_link.Reset(fd);
    if (!GenerateKeyPair(m_keys)) {
        return false;
    }
    std::vector<uint8_t> fields{kProtocolVersion};
    fields.insert(fields.end(), m_keys.publicKey.begin(), m_keys.publicKey.end());
    std::vector<uint8_t> hello;
    AppendFrame(FrameKind::Hello, fields, hello);
    std::span<const uint8_t> welcome;
    // The answer is the kind byte, the server's key and a tag, in that order, and its length is
    // checked before any of it is read.
    if (!Send(hello) || !WaitFrame(welcome) || welcome.size() != kWelcomePayload ||
        welcome[0] != static_cast<uint8_t>(FrameKind::Welcome) ||
        !m_cipher.DeriveAsClient(m_keys, welcome.data() + 1)) {
        return false;
    }
    std::vector<uint8_t> proof;
    // The sealed part is a tag and no text. That it opens proves both ends derived the same keys.
    return m_cipher.Open(welcome.data() + 1 + kKeyBytes, kTagBytes, proof);
}

// Advances the sending counter, so frames open at the other end only in the order they were
// sealed.
std::vector<uint8_t> CWirePeer::Sealed(const CMsg& msg) {
    std::vector<uint8_t> frame;
    AppendSealedMsgFrame(msg, m_cipher, frame);
    return frame;
}

std::vector<uint8_t> CWirePeer::Plain(const CMsg& msg) {
    std::vector<uint8_t> frame;
    AppendPlainMsgFrame(msg, frame);
    return frame;
}

bool CWirePeer::Send(const std::vector<uint8_t>& bytes) {
    m_link.Output().insert(m_link.Output().end(), bytes.begin(), bytes.end());
    std::string error;
    bool ok = true;
    test::WaitFor([&] {
        if (m_pump) {
            m_pump();
        }
        ok = m_link.Flush(error);
        return !ok || m_link.PendingOutput() == 0;
    });
    // The wait can also end by timeout with bytes left over, which counts as failure.
    return ok && m_link.PendingOutput() == 0;
}

bool CWirePeer::WaitFrame(std::span<const uint8_t>& payload) {
    payload = {};
    std::string error;
    return test::WaitFor([&] {
        if (m_pump) {
            m_pump();
        }
        // An earlier read may have brought several frames, so those are handed out before the
        // socket is asked again.
        if (m_link.NextFrame(payload, error) == CNetLink::FrameStatus::Frame) {
            return true;
        }
        const CNetLink::ReadStatus status = m_link.Receive(kReadBudget, error);
        // Looked at before the status, so a frame that arrives together with the close is not
        // lost.
        if (m_link.NextFrame(payload, error) == CNetLink::FrameStatus::Frame) {
            return true;
        }
        // A close also ends the wait with true. Callers recognise it by the empty payload or by
        // m_closed.
        m_closed = status != CNetLink::ReadStatus::Open;
        return m_closed;
    });
}

bool CWirePeer::NextPayload(std::vector<uint8_t>& payload) {
    std::span<const uint8_t> frame;
    if (!WaitFrame(frame) || frame.empty()) {
        return false;
    }
    payload.assign(frame.begin(), frame.end());
    return true;
}

bool CWirePeer::Open(const std::vector<uint8_t>& payload, CMsg& msg) {
    std::string error;
    return OpenMsgFrame(payload, m_cipher, msg, error);
}

// Skips frames that are still coming in, and gives false if the wait times out before the close.
bool CWirePeer::WaitClosed() {
    std::span<const uint8_t> frame;
    while (WaitFrame(frame)) {
        if (m_closed) {
            return true;
        }
    }
    return false;
}

} // namespace nettest
