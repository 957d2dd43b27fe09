// One end of a connection that speaks the wire by hand over a real socket, for tests that
// play a forging or replaying peer: it makes its side of the key exchange, then sends
// whatever frames or bytes it is told to and reads what the other side sends. Waits call
// the pump (the other side's Poll, when that side runs on the test's thread) and give up
// at the tests' deadline.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/net/NetCrypto.h"
#include "platform/net/NetFrame.h"
#include "platform/net/Netvio.h"

namespace nettest {

class CWirePeer {
public:
    using Pump = std::function<void()>;

    explicit CWirePeer(Pump pump = {}) : m_pump(std::move(pump)) {}
    CWirePeer(const CWirePeer&) = delete;
    CWirePeer& operator=(const CWirePeer&) = delete;
    ~CWirePeer();

    // The server's side: listens on 127.0.0.1 (Port), then takes one client and answers
    // its key exchange.
    bool Listen();
    int Port() const { return m_port; }
    bool AcceptClient();
    // The client's side: connects to 127.0.0.1:port and makes the key exchange.
    bool ConnectTo(int port);

    // msg as a frame sealed under this side's next counter, for sending once or more.
    std::vector<uint8_t> Sealed(const CMsg& msg);
    static std::vector<uint8_t> Plain(const CMsg& msg);
    bool Send(const std::vector<uint8_t>& bytes);

    // The next frame's payload as it came (kind first); false when the connection ended or
    // nothing came in time.
    bool NextPayload(std::vector<uint8_t>& payload);
    // Opens a payload from the other side under the next counter.
    bool Open(const std::vector<uint8_t>& payload, CMsg& msg);
    // True once the other side has closed the connection (what it sent first is dropped).
    bool WaitClosed();

private:
    // Frame or end of the connection (payload empty then); false when neither came.
    bool WaitFrame(std::span<const uint8_t>& payload);

    Pump m_pump;
    int m_listen = -1;
    int m_port = 0;
    bool m_closed = false;
    plat::net::CNetLink m_link;
    plat::net::NetKeyPair m_keys;
    plat::net::CSessionCipher m_cipher;
};

} // namespace nettest
