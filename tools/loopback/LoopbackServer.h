// A scriptable game server on 127.0.0.1 for tests and local runs. It runs on its own
// thread, so a test drives the client on the main thread; every method here is safe to
// call from any thread.
//
// Replies come from a table (request id -> function returning the replies). By default
// it answers the clock request 2029 {u32 client time} with 2030 {u32 echoed, u32 server
// time in ms}, and keeps one player-options block: 2041 is answered with 2042 {u32 0, the
// block}, and 2039 {block} replaces it. It records every message it receives, and every
// raw byte up to a limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/NetServer.h"
#include "platform/net/Netvio.h"

class CLoopbackServer {
public:
    using ConnId = plat::net::CNetServer::ConnId;
    // Runs on the server thread; the request is valid only during the call.
    using Reply = std::function<std::vector<CMsg>(ConnId, CMsg& request)>;

    struct Received {
        ConnId conn = 0;
        uint16_t id = 0;
        std::vector<uint8_t> body;
    };

    static constexpr std::size_t kRawInputLimit = 1024 * 1024;
    static constexpr std::size_t kOptionsSize = 33;
    // The block a new account starts with: volumes 127, keyboard, A S W D and the arrows,
    // full opacity, glow and effects on, windowed.
    static std::vector<uint8_t> DefaultOptions();

    CLoopbackServer();
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;
    ~CLoopbackServer();

    // Listens on 127.0.0.1:port (0 picks a free port) and starts the thread.
    bool Start(int port = 0, const plat::net::NetKeyPair* keys = nullptr);
    void Stop();
    int Port() const { return m_port; }
    std::string PublicKeyHex() const { return m_publicKeyHex; }
    std::string LastError() const { return m_lastError; }

    // An empty reply removes the entry.
    void SetReply(uint16_t id, Reply reply);
    // The reply set for id (empty when none), so that another can wrap it.
    Reply GetReply(uint16_t id) const;
    // Asked on the server thread before any reply: false ignores the message (it is still
    // recorded). Empty lets everything through.
    using Gate = std::function<bool(ConnId, const CMsg& request)>;
    void SetGate(Gate gate);
    // One line per message each way ("in ID SIZE" from a client, "out ID SIZE" to it) and
    // per connection ("open N", "close N") on out; never a body. Null stops it.
    void SetTrace(std::FILE* out);

    // Commands run on the server thread in the order they were given.
    void Push(ConnId conn, const CMsg& msg);
    void SendRaw(ConnId conn, std::vector<uint8_t> bytes);
    void Disconnect(ConnId conn);

    // Runs on the server thread after every round of socket activity (at least every 10 ms
    // while set); empty removes it. What it pushes goes out within its round. Wake makes a
    // round happen now.
    void SetTicker(std::function<void()> ticker);
    void Wake() { m_server.Wake(); }
    // Returns once a round of the ticker that began after the call has ended: a test on a
    // fake clock calls it after moving the clock, and its client then finds all the world
    // pushed by that time, however loaded the machine. False at the limit.
    bool Settle(std::chrono::milliseconds limit);

    // Clients that have finished the key exchange.
    std::vector<ConnId> Clients() const;
    std::vector<Received> ReceivedMessages() const;
    // Bytes read from all clients, in arrival order, up to kRawInputLimit.
    std::vector<uint8_t> RawInput() const;
    // Why connections ended ("" for an orderly close by the client), in order.
    std::vector<std::string> CloseReasons() const;
    // The stored player-options block (kOptionsSize bytes).
    std::vector<uint8_t> Options() const;

private:
    void Run();
    void RunCommands();
    void Post(std::function<void()> command);
    void OnMessage(ConnId conn, CMsg& msg);
    void Send(ConnId conn, const CMsg& msg);
    // "kind a" or, with a size, "kind a size".
    void Trace(const char* kind, unsigned a, long size = -1);

    plat::net::CNetServer m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_publicKeyHex;
    std::string m_lastError;

    mutable std::mutex m_mutex;
    bool m_stop = false;
    std::deque<std::function<void()>> m_commands;
    std::map<uint16_t, Reply> m_replies;
    Gate m_gate;
    std::FILE* m_trace = nullptr;
    std::function<void()> m_ticker;
    std::mutex m_roundMutex;
    std::condition_variable m_roundDone;
    uint64_t m_roundsBegun = 0; // rounds of the ticker (m_roundMutex)
    uint64_t m_roundsEnded = 0;
    std::vector<ConnId> m_clients;
    std::vector<Received> m_received;
    std::vector<uint8_t> m_rawInput;
    std::vector<std::string> m_closeReasons;
    std::vector<uint8_t> m_options;
};
