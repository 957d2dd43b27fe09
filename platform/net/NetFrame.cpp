/*
 * Turns messages into length-prefixed frames and back, and moves the bytes over a non-blocking
 * socket. The Append functions write frames to a byte buffer, which for a connection is the link's
 * own output, and Flush sends from it. Receive gathers input and NextFrame cuts it into payloads,
 * which go to AnswerHello first and to OpenMsgFrame once the keys are derived. Sealing and opening
 * both step the counters in the cipher, so frames must be sent and opened in the order they were
 * sealed.
 */
#include "platform/net/NetFrame.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/Netvio.h"

namespace plat::net {
namespace {

// Low byte first whatever the host's byte order: 300 (0x12C) goes out as 2C 01 00 00.
void AppendU32(uint32_t v, std::vector<uint8_t>& out) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Widened before shifting, as a p[3] of 0x80 or more shifted by 24 does not fit an int. The caller
// checks that four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A message's id and body, the fields of a frame before any sealing.
void AppendMsgFields(const CMsg& msg, std::vector<uint8_t>& out) {
    out.push_back(static_cast<uint8_t>(msg.GetID()));
    out.push_back(static_cast<uint8_t>(msg.GetID() >> 8));
    out.insert(out.end(), msg.Body().begin(), msg.Body().end());
}

// fields holds at least the two bytes of the id; the rest becomes the body where it lies.
void SetMsg(std::vector<uint8_t> fields, CMsg& msg) {
    msg.ID(static_cast<uint16_t>(fields[0] | fields[1] << 8));
    fields.erase(fields.begin(), fields.begin() + 2);
    msg.SetBody(std::move(fields));
}

} // namespace

void AppendFrame(FrameKind kind, std::span<const uint8_t> fields, std::vector<uint8_t>& out) {
    // The length counts the kind byte but not its own four: 48 field bytes give a length of 49 and
    // 53 bytes on the wire.
    AppendU32(static_cast<uint32_t>(1 + fields.size()), out);
    out.push_back(static_cast<uint8_t>(kind));
    out.insert(out.end(), fields.begin(), fields.end());
}

bool AnswerHello(std::span<const uint8_t> payload, const NetKeyPair& keys, CSessionCipher& cipher,
                 std::vector<uint8_t>& out, std::string& error) {
    // The exact size is tested first, so the reads of the kind, the version and the 32 key bytes
    // from offset 2 stay inside the payload.
    if (payload.size() != kHelloPayload || payload[0] != static_cast<uint8_t>(FrameKind::Hello)) {
        error = "expected a key exchange request";
        return false;
    }
    if (payload[1] != kProtocolVersion) {
        error = "key exchange request of protocol " + std::to_string(payload[1]) + ", not " +
                std::to_string(kProtocolVersion);
        return false;
    }
    if (!cipher.DeriveAsServer(keys, payload.data() + 2)) {
        error = "key exchange failed: unusable client key";
        return false;
    }
    // The proof: an empty message sealed under the first counter, which only the holder of
    // the secret half of the key sent can make.
    std::vector<uint8_t> fields(keys.publicKey.begin(), keys.publicKey.end());
    // With no plain bytes Seal appends just the 16-byte tag behind the 32-byte public key. It also
    // uses up a counter, so the client has to open this proof before the first message.
    if (!cipher.Seal(nullptr, 0, fields)) {
        error = "key exchange failed: cannot seal";
        return false;
    }
    AppendFrame(FrameKind::Welcome, fields, out);
    return true;
}

bool AppendSealedMsgFrame(const CMsg& msg, CSessionCipher& cipher, std::vector<uint8_t>& out) {
    const std::vector<uint8_t>& body = msg.Body();
    // The limit, 262144 - 1 - 2 - 16 = 262125, makes the largest body fill a payload to exactly
    // kMaxFramePayload, which NextFrame still accepts.
    if (body.size() > kMaxMsgBody) {
        return false;
    }
    // Written in place and sealed where it lies: the plain body (a password, say) leaves
    // no copy behind, as long as the buffer does not move meanwhile.
    const std::size_t at = out.size();
    const std::size_t plain = 2 + body.size();
    // For a 10-byte body in an empty buffer plain is 12 and need is 4 + 1 + 12 + 16 = 33, while
    // the length field says 29.
    const std::size_t need = at + kFrameHeaderBytes + 1 + plain + kTagBytes;
    if (out.capacity() < need) {
        out.reserve(std::max(need, 2 * out.capacity()));
    }
    AppendU32(static_cast<uint32_t>(1 + plain + kTagBytes), out);
    out.push_back(static_cast<uint8_t>(FrameKind::Sealed));
    AppendMsgFields(msg, out);
    out.resize(out.size() + kTagBytes);
    // The offset skips the length and the kind, which travel in the clear; the id and body are
    // sealed and the tag fills the 16 bytes just added.
    if (!cipher.SealInPlace(out.data() + at + kFrameHeaderBytes + 1, plain)) {
        // Shrinking alone would leave the plain bytes in the unused capacity, so they are zeroed
        // first.
        WipeBytes(out.data() + at, out.size() - at);
        out.resize(at);
        return false;
    }
    return true;
}

bool OpenMsgFrame(std::span<const uint8_t> payload, CSessionCipher& cipher, CMsg& msg,
                  std::string& error) {
    if (payload.empty()) {
        error = "empty frame";
        return false;
    }
    if (payload[0] == static_cast<uint8_t>(FrameKind::Plain)) {
        error = "plain frame after the key exchange";
        if (payload.size() >= 3) {
            error += " (message " + std::to_string(payload[1] | payload[2] << 8) + ")";
        }
        return false;
    }
    if (payload[0] != static_cast<uint8_t>(FrameKind::Sealed)) {
        error = "unexpected frame kind " + std::to_string(payload[0]);
        return false;
    }
    const std::span<const uint8_t> sealed = payload.subspan(1);
    // A tag and an id are the least a message can have, so the smallest payload is 19 bytes. This
    // also gives SetMsg the two id bytes it needs.
    if (sealed.size() < kTagBytes + 2) {
        error = "sealed frame too short (" + std::to_string(payload.size()) + " bytes)";
        return false;
    }
    std::vector<uint8_t> opened;
    // The counter nonce makes a replayed, dropped or reordered frame fail here too.
    if (!cipher.Open(sealed.data(), sealed.size(), opened)) {
        error = "sealed frame failed to authenticate";
        return false;
    }
    SetMsg(std::move(opened), msg); // the only plain copy is the message's
    return true;
}

bool AppendPlainMsgFrame(const CMsg& msg, std::vector<uint8_t>& out) {
    if (msg.Body().size() > kMaxMsgBody) {
        return false;
    }
    AppendU32(static_cast<uint32_t>(1 + 2 + msg.Body().size()), out);
    out.push_back(static_cast<uint8_t>(FrameKind::Plain));
    AppendMsgFields(msg, out);
    return true;
}

bool ReadPlainMsgFrame(std::span<const uint8_t> payload, CMsg& msg, std::string& error) {
    if (payload.empty() || payload[0] != static_cast<uint8_t>(FrameKind::Plain)) {
        error = payload.empty() ? "empty frame" : "not a plain frame";
        return false;
    }
    if (payload.size() < 3) {
        error = "plain frame without a message id";
        return false;
    }
    SetMsg(std::vector<uint8_t>(payload.begin() + 1, payload.end()), msg);
    return true;
}

// Takes over fd. Both buffers are emptied with the old socket, so bytes of one stream never run
// into the next.
void CNetLink::Reset(int fd) {
    Close();
    m_fd = fd;
}

void CNetLink::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_in.clear();
    m_inPos = 0;
    m_out.clear();
    m_outPos = 0;
}

CNetLink::ReadStatus CNetLink::Receive(std::size_t budget, std::string& error,
                                       std::span<const uint8_t>* newBytes) {
    // Drops frames already taken before the buffer grows.
    if (m_inPos > 0) {
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(m_inPos));
        m_inPos = 0;
    }
    const std::size_t start = m_in.size();
    ReadStatus status = ReadStatus::Open;
    // Read into a scratch chunk kept for the link, so the input never grows by zeroed
    // bytes the socket does not fill.
    if (!m_chunk) {
        m_chunk.reset(new uint8_t[kChunk]);
    }
    std::size_t total = 0;
    while (m_fd >= 0 && total < budget) {
        const ssize_t n = ::recv(m_fd, m_chunk.get(), kChunk, MSG_DONTWAIT);
        if (n > 0) {
            m_in.insert(m_in.end(), m_chunk.get(), m_chunk.get() + n);
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            status = ReadStatus::Closed;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = std::string("receive failed: ") + std::strerror(errno);
            status = ReadStatus::Failed;
        }
        break;
    }
    // Taken after the loop, since each insert may move m_in.
    if (newBytes) {
        *newBytes = std::span<const uint8_t>(m_in.data() + start, m_in.size() - start);
    }
    return status;
}

CNetLink::FrameStatus CNetLink::NextFrame(std::span<const uint8_t>& payload, std::string& error) {
    const std::size_t avail = m_in.size() - m_inPos;
    if (avail < kFrameHeaderBytes) {
        return FrameStatus::None;
    }
    // The length is checked before anything waits for or reads the payload.
    const uint32_t length = ReadU32(m_in.data() + m_inPos);
    // Zero cannot hold even the kind byte. A bad length leaves m_inPos alone, because there is no
    // way to find the next frame start; the caller has to give up the stream.
    if (length == 0 || length > kMaxFramePayload) {
        error = "frame length " + std::to_string(length) + " out of range";
        return FrameStatus::Bad;
    }
    if (avail - kFrameHeaderBytes < length) {
        return FrameStatus::None;
    }
    payload = std::span<const uint8_t>(m_in.data() + m_inPos + kFrameHeaderBytes, length);
    m_inPos += kFrameHeaderBytes + length;
    return FrameStatus::Frame;
}

bool CNetLink::Flush(std::string& error) {
    while (m_fd >= 0 && m_outPos < m_out.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that could
        // end the process.
        const ssize_t n = ::send(m_fd, m_out.data() + m_outPos, m_out.size() - m_outPos,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            m_outPos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest stays queued from m_outPos on, and PendingOutput shows that a writable
            // event is worth waiting for.
            return true;
        }
        error = std::string("send failed: ") + std::strerror(n < 0 ? errno : EPIPE);
        return false;
    }
    if (m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    return true;
}

} // namespace plat::net
