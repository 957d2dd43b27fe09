// The wire format and one buffered, non-blocking TCP stream, shared by the client
// handler and the server side.
//
// frame   = u32 payload length (little-endian, 1..kMaxFramePayload) + payload
// payload = u8 kind + the kind's fields:
//   Hello   (client first): u8 protocol version, 32-byte client public key (fresh per connect)
//   Welcome (server reply): 32-byte server public key, sealed empty proof (16-byte tag)
//   Sealed: sealed(u16 id, body): every message after the key exchange, both ways; the id
//           travels sealed too
//   Plain:  u16 id, body: only in recorded streams outside a connection (fuzz seeds,
//           benchmarks). A connection takes nothing but Sealed after the key exchange: a
//           forged reply cannot be slipped between the sealed ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetCrypto.h"

class CMsg;

namespace plat::net {

constexpr std::size_t kFrameHeaderBytes = 4;
constexpr std::size_t kMaxFramePayload = 256 * 1024;
// The largest message body that fits a frame, sealed or not.
constexpr std::size_t kMaxMsgBody = kMaxFramePayload - 1 - 2 - kTagBytes;
// Output waiting for the peer beyond this is refused rather than buffered.
constexpr std::size_t kMaxQueuedOutput = 4 * 1024 * 1024;
// Bytes read per pump, so a flooding peer cannot stall the caller.
constexpr std::size_t kReadBudget = 4 * 1024 * 1024;
// 2: every message sealed, with ChaCha20-Poly1305 (1: only the ids the client named, with
// XChaCha20-Poly1305).
constexpr uint8_t kProtocolVersion = 2;

enum class FrameKind : uint8_t { Hello = 1, Welcome = 2, Plain = 3, Sealed = 4 };

constexpr std::size_t kHelloPayload = 1 + 1 + kKeyBytes;
constexpr std::size_t kWelcomePayload = 1 + kKeyBytes + kTagBytes;

void AppendFrame(FrameKind kind, std::span<const uint8_t> fields, std::vector<uint8_t>& out);

// The server's side of the key exchange: checks the client's Hello payload, derives the
// session keys into cipher and appends the Welcome frame to out. On failure error names
// the fault and nothing is appended.
bool AnswerHello(std::span<const uint8_t> payload, const NetKeyPair& keys, CSessionCipher& cipher,
                 std::vector<uint8_t>& out, std::string& error);

// Appends msg as one Sealed frame. False (and nothing appended) when the body is too large
// or the cipher cannot seal.
bool AppendSealedMsgFrame(const CMsg& msg, CSessionCipher& cipher, std::vector<uint8_t>& out);
// Turns a payload received after the key exchange into msg: only a Sealed frame that opens
// under the next counter; a Plain frame, a replayed or reordered one is refused. On failure
// error names the fault (never the body).
bool OpenMsgFrame(std::span<const uint8_t> payload, CSessionCipher& cipher, CMsg& msg,
                  std::string& error);

// Recorded streams outside a connection: msg as one Plain frame, and back.
bool AppendPlainMsgFrame(const CMsg& msg, std::vector<uint8_t>& out);
bool ReadPlainMsgFrame(std::span<const uint8_t> payload, CMsg& msg, std::string& error);

// One connected socket with its input and output buffers. Owns the descriptor.
class CNetLink {
public:
    CNetLink() = default;
    explicit CNetLink(int fd) : m_fd(fd) {}
    CNetLink(const CNetLink&) = delete;
    CNetLink& operator=(const CNetLink&) = delete;
    ~CNetLink() { Close(); }

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Reset(int fd);
    void Close();

    enum class ReadStatus { Open, Closed, Failed };
    // Reads what the socket holds, up to budget bytes. Bytes read are appended to the
    // input; newBytes (optional) receives the range just read.
    ReadStatus Receive(std::size_t budget, std::string& error,
                       std::span<const uint8_t>* newBytes = nullptr);

    enum class FrameStatus { None, Frame, Bad };
    // The next complete frame's payload, valid until the next Receive.
    FrameStatus NextFrame(std::span<const uint8_t>& payload, std::string& error);
    // True when input holds the start of a frame that has not fully arrived.
    bool HasPartialFrame() const { return m_inPos < m_in.size(); }

    std::vector<uint8_t>& Output() { return m_out; }
    std::size_t PendingOutput() const { return m_out.size() - m_outPos; }
    // Writes as much output as the socket takes. False on a socket error.
    bool Flush(std::string& error);

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    int m_fd = -1;
    std::unique_ptr<uint8_t[]> m_chunk; // recv target, made on the first read
    std::vector<uint8_t> m_in;
    std::size_t m_inPos = 0;
    std::vector<uint8_t> m_out;
    std::size_t m_outPos = 0;
};

} // namespace plat::net
