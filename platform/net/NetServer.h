// The server side of the wire protocol, for the loopback test server and the tests.
//
// Listens on 127.0.0.1, accepts several clients, answers each client's key exchange with
// its static key pair and hands received messages to callbacks. It speaks as the client
// does: after the key exchange only sealed frames, both ways; any other frame, or one that
// does not open, closes that client's connection with the fault as the reason. It is
// driven by Poll on one thread: callbacks run inside Poll on that thread, and every method
// except Wake must be called from it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetCrypto.h"
#include "platform/net/Netvio.h"

namespace plat::net {

class CNetServer {
public:
    using ConnId = uint32_t;

    // After a client's key exchange has succeeded.
    std::function<void(ConnId)> onConnect;
    std::function<void(ConnId, CMsg&)> onMessage;
    // reason is empty for an orderly close by the client.
    std::function<void(ConnId, const std::string& reason)> onClose;
    // Every byte read from a client, as it arrives (before any decoding).
    std::function<void(ConnId, const uint8_t*, std::size_t)> onRawInput;

    CNetServer();
    CNetServer(const CNetServer&) = delete;
    CNetServer& operator=(const CNetServer&) = delete;
    ~CNetServer();

    // Listens on 127.0.0.1:port (0 picks a free port). Without keys a key pair is made.
    bool Start(int port, const NetKeyPair* keys = nullptr);
    void Stop();
    const std::string& LastError() const { return m_lastError; }
    int Port() const { return m_port; }
    const NetKeyPair& Keys() const { return m_keys; }
    std::string PublicKeyHex() const;

    // Waits up to timeoutMs for socket activity (or Wake) and handles all of it.
    void Poll(int timeoutMs);
    // Makes a waiting Poll return. Safe from any thread.
    void Wake();

    // Sends msg sealed, as every message after the key exchange. False when the client is
    // unknown, has not finished the key exchange, or its connection failed.
    bool Send(ConnId conn, const CMsg& msg);
    // Queues bytes as they are, outside any framing.
    bool SendRaw(ConnId conn, const void* data, std::size_t size);
    // Sends what is queued for the client, as far as the socket takes it, then closes.
    void Drop(ConnId conn);
    // Clients that have finished the key exchange, oldest first.
    std::vector<ConnId> Clients() const;

private:
    struct Conn;

    void Accept();
    void Service(ConnId id, Conn& conn, short events);
    bool HandleFrame(ConnId id, Conn& conn, std::span<const uint8_t> payload);
    void CloseConn(ConnId id, Conn& conn, const std::string& reason);

    NetKeyPair m_keys;
    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    int m_port = 0;
    std::string m_lastError;
    ConnId m_nextId = 1;
    std::map<ConnId, std::unique_ptr<Conn>> m_conns;
};

} // namespace plat::net
