// The network library: one connection to the game server, messages with a 16-bit id and
// a body of fields written and read in order. Numbers are little-endian with explicit
// widths; strings are zero-terminated and read into bounded buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"

class INormalTimer;

class CMsg {
public:
    CMsg() = default;
    CMsg(const CMsg&) = default;
    CMsg& operator=(const CMsg&) = default;
    ~CMsg() = default;

    CMsg& ID(uint16_t id) {
        m_id = id;
        return *this;
    }
    uint16_t GetID() const { return m_id; }

    // Appends raw bytes.
    CMsg& WriteData(const void* data, std::size_t size);
    // Reads the next size bytes; past the end the missing bytes read as zeros and the
    // message is marked short. Returns false when it was short.
    bool ReadData(void* out, std::size_t size);

    CMsg& operator<<(const char* text);
    CMsg& operator<<(const std::string& text);
    CMsg& operator<<(uint8_t v);
    CMsg& operator<<(uint16_t v);
    CMsg& operator<<(uint32_t v);
    CMsg& operator<<(int8_t v);
    CMsg& operator<<(int16_t v);
    CMsg& operator<<(int32_t v);
    // 8-byte longs must never be written as a 4-byte field by accident.
    CMsg& operator<<(long) = delete;
    CMsg& operator<<(unsigned long) = delete;

    CMsg& operator>>(uint8_t& v);
    CMsg& operator>>(uint16_t& v);
    CMsg& operator>>(uint32_t& v);
    CMsg& operator>>(int8_t& v);
    CMsg& operator>>(int16_t& v);
    CMsg& operator>>(int32_t& v);
    CMsg& operator>>(long&) = delete;
    CMsg& operator>>(unsigned long&) = delete;

    // Reads the next zero-terminated string into buf (size bytes, terminator included).
    // A longer string is cut at a GBK character boundary and the rest is skipped.
    CMsg& ReadString(char* buf, std::size_t size);
    template <std::size_t N> CMsg& operator>>(char (&buf)[N]) { return ReadString(buf, N); }
    CMsg& operator>>(std::string& out);

    // Rewinds reading to the first field.
    void Clear() {
        m_readPos = 0;
        m_short = false;
    }

    // Room for a body of bytes, so that writing it never moves it (a secret body leaves
    // no copy behind).
    void Reserve(std::size_t bytes) { m_body.reserve(bytes); }
    // Zeroes the body where it lies and empties it.
    void Wipe();

    bool IsShort() const { return m_short; }
    const std::vector<uint8_t>& Body() const { return m_body; }
    std::size_t ReadPos() const { return m_readPos; }
    void SetBody(std::vector<uint8_t> body) {
        m_body = std::move(body);
        Clear();
    }

private:
    uint16_t m_id = 0;
    std::vector<uint8_t> m_body;
    std::size_t m_readPos = 0;
    bool m_short = false;
};

class INetHandler {
public:
    virtual ~INetHandler() = default;

    // Resolves host and starts a non-blocking connection. False when the name does not
    // resolve or the connection is refused at once; true while under way or made. Poll
    // carries the attempt on and ends it after kConnectDeadlineMs.
    virtual bool Connect(const char* host, int port) = 0;
    virtual void Close() = 0;
    // False from a break until the next Connect.
    virtual bool IsConnected() = 0;
    // True while the attempt of the last Connect is under way (TCP connect or key
    // exchange); false once it is up, has failed (a refusal Poll learnt of, the deadline)
    // or was closed.
    virtual bool IsConnecting() = 0;
    // Only stored: the library never changes it.
    virtual bool IsConnectPending() = 0;
    virtual void SetConnectPending(bool pending) = 0;
    // Sends at once (or queues behind the handshake); false on failure. Sealed whatever
    // the flag says.
    virtual bool SendMsg(CMsg& msg, int flag, int reserved) = 0;
    // Delivers every message received since the last call, in arrival order, on the
    // calling thread, to each receiver: Invoke(&msg) with msg valid only during the call.
    virtual void Poll() = 0;

    CDelegateList m_receivers;
};

INetHandler* CreateNetvio();
// The ids the caller wants enciphered. Every message after the key exchange travels
// sealed, so the table decides nothing on the wire; it is taken and not kept.
void SetEncMsgId(const uint32_t* ids, int count);
void SetNormalTime(INormalTimer* timer);
// The server's public key (hex) to check at connect; empty = accept any.
void SetServerPublicKey(const std::string& hex);

// A connection that is not up (TCP connect and key exchange done) this long after Connect
// fails like a broken one: IsConnected stays false and queued messages are dropped. A
// server that accepts and then stays silent, or trickles bytes, cannot hold the client.
constexpr uint64_t kConnectDeadlineMs = 10000;
// The monotonic millisecond clock that times connection attempts; tests install a fake,
// nullptr restores the real one.
void SetNetClock(uint64_t (*nowMs)());
