/*
 * Runs a message server on a background thread that answers requests from a table of reply
 * functions keyed by message ID. Start launches the thread, whose loop alternates queued commands,
 * an optional ticker and a network poll; Stop joins it. Push, SendRaw and Disconnect only queue
 * work for that thread, so sends from other threads run in the order they were posted. m_mutex
 * guards the tables, queue and logs, and is released before callbacks run; m_roundMutex guards the
 * round counters Settle waits on.
 */
#include "tools/loopback/LoopbackServer.h"

#include <algorithm>
#include <chrono>

namespace {

// Milliseconds of a monotonic clock with an arbitrary start, so only differences mean anything;
// cut to 32 bits, it wraps after about 49.7 days.
uint32_t ServerTimeMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

CLoopbackServer::CLoopbackServer() {
    // The answer repeats the request's number ahead of the server's time: a request carrying 7
    // gets 7, then the millisecond count.
    m_replies[2029] = [](ConnId, CMsg& request) {
        uint32_t echoed = 0;
        request >> echoed;
        CMsg reply;
        reply.ID(2030) << echoed << ServerTimeMs();
        return std::vector<CMsg>{reply};
    };
    m_options = DefaultOptions();
    // Options() locks m_mutex, which works because OnMessage has released it before it calls a
    // reply.
    m_replies[2041] = [this](ConnId, CMsg&) {
        CMsg reply;
        reply.ID(2042) << uint32_t{0};
        const std::vector<uint8_t> block = Options();
        reply.WriteData(block.data(), block.size());
        return std::vector<CMsg>{reply};
    };
    m_replies[2039] = [this](ConnId, CMsg& request) {
        std::vector<uint8_t> block(kOptionsSize, 0);
        request.ReadData(block.data(), block.size()); // a short block is kept zero-filled
        std::lock_guard lock(m_mutex);
        m_options = std::move(block);
        return std::vector<CMsg>{};
    };
}

std::vector<uint8_t> CLoopbackServer::DefaultOptions() {
    // The client's order: lean view follows the transparency.
    // clang-format off
    return {0, 0, 0, 0, 0, 0,                          // account bytes
            0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD, // two key sets
            127, 127, 127, 127,                        // four volumes
            1, 0, 255, 0,                              // keyboard, left, opaque, lean view
            1, 1, 1, 0,                                // glow, scene, player, fixed view
            0,                                         // full screen
            0, 0, 0, 0, 0, 0};
    // clang-format on
}

CLoopbackServer::~CLoopbackServer() {
    Stop();
}

// On failure no thread runs and the reason is in m_lastError. Received messages, raw input and
// close reasons survive a restart, since neither Start nor Stop clears them.
bool CLoopbackServer::Start(int port, const plat::net::NetKeyPair* keys) {
    Stop();
    // The inner block ends the lock before Trace, which takes m_mutex itself.
    m_server.onConnect = [this](ConnId conn) {
        {
            std::lock_guard lock(m_mutex);
            m_clients.push_back(conn);
        }
        Trace("open", static_cast<unsigned>(conn));
    };
    m_server.onMessage = [this](ConnId conn, CMsg& msg) { OnMessage(conn, msg); };
    m_server.onClose = [this](ConnId conn, const std::string& reason) {
        {
            std::lock_guard lock(m_mutex);
            std::erase(m_clients, conn);
            m_closeReasons.push_back(reason);
        }
        Trace("close", static_cast<unsigned>(conn));
    };
    m_server.onRawInput = [this](ConnId, const uint8_t* data, std::size_t size) {
        std::lock_guard lock(m_mutex);
        // Taking the smaller value first keeps the unsigned subtraction from wrapping. With a
        // limit of 100 and 90 bytes held, room is 10, so a chunk of 25 adds only its first 10
        // bytes.
        const std::size_t room = kRawInputLimit - std::min(kRawInputLimit, m_rawInput.size());
        m_rawInput.insert(m_rawInput.end(), data, data + std::min(room, size));
    };
    if (!m_server.Start(port, keys)) {
        m_lastError = m_server.LastError();
        return false;
    }
    m_port = m_server.Port();
    m_publicKeyHex = m_server.PublicKeyHex();
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Must not be called from a command or the ticker: they run on m_thread, which would then join
// itself. Commands still queued are dropped unrun.
void CLoopbackServer::Stop() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_server.Wake();
        m_thread.join();
    }
    m_server.Stop();
    std::lock_guard lock(m_mutex);
    m_commands.clear();
    m_clients.clear();
}

void CLoopbackServer::Run() {
    for (;;) {
        std::function<void()> ticker;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) {
                return;
            }
            // Copied so that the ticker runs without the lock and may itself call Post or
            // SetTicker.
            ticker = m_ticker;
        }
        RunCommands();
        if (ticker) {
            {
                std::lock_guard lock(m_roundMutex);
                ++m_roundsBegun;
            }
            ticker();
            // A second pass sends what the ticker has just posted within the same round, before
            // Settle sees the round as ended.
            RunCommands();
            {
                std::lock_guard lock(m_roundMutex);
                ++m_roundsEnded;
            }
            m_roundDone.notify_all();
        }
        m_server.Poll(ticker ? 10 : 100);
    }
}

void CLoopbackServer::RunCommands() {
    std::deque<std::function<void()>> commands;
    {
        std::lock_guard lock(m_mutex);
        // Swapping the queue out lets a command post another without blocking; the new one waits
        // for the next pass.
        commands.swap(m_commands);
    }
    for (auto& command : commands) {
        command();
    }
}

// Waits until a full ticker round has begun and ended after the call. With 5 rounds begun and 4
// ended the target is 6, so the end of round 5 is not enough. Without a ticker no rounds are
// counted, and it returns false once the limit has passed.
bool CLoopbackServer::Settle(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(m_roundMutex);
    // A round under way may have read its clock before it moved: the next one counts.
    const uint64_t target = m_roundsBegun + 1;
    while (m_roundsEnded < target) {
        m_server.Wake();
        if (m_roundDone.wait_until(lock, end) == std::cv_status::timeout) {
            // The last round may have ended just as the wait timed out, so the count decides.
            return m_roundsEnded >= target;
        }
    }
    return true;
}

void CLoopbackServer::Post(std::function<void()> command) {
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_server.Wake();
}

// An empty reply removes the entry, the built-in ones included; messages with that ID are then
// recorded but not answered.
void CLoopbackServer::SetReply(uint16_t id, Reply reply) {
    std::lock_guard lock(m_mutex);
    if (reply) {
        m_replies[id] = std::move(reply);
    } else {
        m_replies.erase(id);
    }
}

CLoopbackServer::Reply CLoopbackServer::GetReply(uint16_t id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_replies.find(id);
    return it != m_replies.end() ? it->second : Reply{};
}

void CLoopbackServer::SetTicker(std::function<void()> ticker) {
    {
        std::lock_guard lock(m_mutex);
        m_ticker = std::move(ticker);
    }
    m_server.Wake();
}

void CLoopbackServer::SetGate(Gate gate) {
    std::lock_guard lock(m_mutex);
    m_gate = std::move(gate);
}

void CLoopbackServer::SetTrace(std::FILE* out) {
    std::lock_guard lock(m_mutex);
    m_trace = out;
}

// A negative size leaves the third column out, as for open and close lines. The stream is
// borrowed: it must stay open while it is set here.
void CLoopbackServer::Trace(const char* kind, unsigned a, long size) {
    std::FILE* out = nullptr;
    {
        std::lock_guard lock(m_mutex);
        out = m_trace;
    }
    if (out == nullptr) {
        return;
    }
    if (size >= 0) {
        std::fprintf(out, "%s %u %ld\n", kind, a, size);
    } else {
        std::fprintf(out, "%s %u\n", kind, a);
    }
    std::fflush(out);
}

void CLoopbackServer::Send(ConnId conn, const CMsg& msg) {
    Trace("out", msg.GetID(), static_cast<long>(msg.Body().size()));
    m_server.Send(conn, msg);
}

// The message is captured by value, so the caller's copy may go before the command runs.
void CLoopbackServer::Push(ConnId conn, const CMsg& msg) {
    Post([this, conn, msg] { Send(conn, msg); });
}

// Goes around Send, so raw bytes leave no "out" line in the trace.
void CLoopbackServer::SendRaw(ConnId conn, std::vector<uint8_t> bytes) {
    Post([this, conn, bytes = std::move(bytes)] {
        m_server.SendRaw(conn, bytes.data(), bytes.size());
    });
}

void CLoopbackServer::Disconnect(ConnId conn) {
    Post([this, conn] { m_server.Drop(conn); });
}

void CLoopbackServer::OnMessage(ConnId conn, CMsg& msg) {
    Trace("in", msg.GetID(), static_cast<long>(msg.Body().size()));
    Reply reply;
    Gate gate;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the gate and the reply run, so the log also holds messages the gate
        // holds back, with the body as it arrived.
        m_received.push_back({conn, msg.GetID(), msg.Body()});
        auto it = m_replies.find(msg.GetID());
        if (it != m_replies.end()) {
            // Working on a copy lets a reply replace or remove its own table entry while it runs.
            reply = it->second;
        }
        gate = m_gate;
    }
    if (gate && !gate(conn, msg)) {
        return;
    }
    if (!reply) {
        return;
    }
    for (const CMsg& out : reply(conn, msg)) {
        Send(conn, out);
    }
}

std::vector<CLoopbackServer::ConnId> CLoopbackServer::Clients() const {
    std::lock_guard lock(m_mutex);
    return m_clients;
}

// Returns a copy taken under the lock, so the caller can walk it while the server thread keeps
// appending.
std::vector<CLoopbackServer::Received> CLoopbackServer::ReceivedMessages() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<uint8_t> CLoopbackServer::RawInput() const {
    std::lock_guard lock(m_mutex);
    return m_rawInput;
}

std::vector<std::string> CLoopbackServer::CloseReasons() const {
    std::lock_guard lock(m_mutex);
    return m_closeReasons;
}

std::vector<uint8_t> CLoopbackServer::Options() const {
    std::lock_guard lock(m_mutex);
    return m_options;
}
