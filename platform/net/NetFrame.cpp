#include "platform/net/NetFrame.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/Netvio.h"

namespace plat::net {
namespace {

void AppendU32(uint32_t v, std::vector<uint8_t>& out) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

void AppendFrame(FrameKind kind, std::span<const uint8_t> fields, std::vector<uint8_t>& out) {
    AppendU32(static_cast<uint32_t>(1 + fields.size()), out);
    out.push_back(static_cast<uint8_t>(kind));
    out.insert(out.end(), fields.begin(), fields.end());
}

bool AppendMsgFrame(const CMsg& msg, bool seal, CSessionCipher& cipher, std::vector<uint8_t>& out) {
    const std::vector<uint8_t>& body = msg.Body();
    if (body.size() > kMaxMsgBody) {
        return false;
    }
    std::vector<uint8_t> fields;
    fields.reserve(2 + body.size());
    fields.push_back(static_cast<uint8_t>(msg.GetID()));
    fields.push_back(static_cast<uint8_t>(msg.GetID() >> 8));
    fields.insert(fields.end(), body.begin(), body.end());
    if (!seal) {
        AppendFrame(FrameKind::Plain, fields, out);
        return true;
    }
    std::vector<uint8_t> sealed;
    const bool done = cipher.Seal(fields.data(), fields.size(), sealed);
    // The plain copy of a sealed body (a password, say) does not outlive the sealing.
    WipeBytes(fields.data(), fields.size());
    if (!done) {
        return false;
    }
    AppendFrame(FrameKind::Sealed, sealed, out);
    return true;
}

bool DecodeMsgPayload(std::span<const uint8_t> payload, CSessionCipher& cipher, CMsg& msg,
                      bool& sealed, std::string& error) {
    if (payload.empty()) {
        error = "empty frame";
        return false;
    }
    const auto kind = static_cast<FrameKind>(payload[0]);
    std::span<const uint8_t> fields = payload.subspan(1);
    std::vector<uint8_t> opened;
    if (kind == FrameKind::Sealed) {
        if (fields.size() < kTagBytes + 2) {
            error = "sealed frame too short (" + std::to_string(payload.size()) + " bytes)";
            return false;
        }
        if (!cipher.Open(fields.data(), fields.size(), opened)) {
            error = "sealed frame failed to authenticate";
            return false;
        }
        fields = opened;
        sealed = true;
    } else if (kind == FrameKind::Plain) {
        if (fields.size() < 2) {
            error = "plain frame without a message id";
            return false;
        }
        sealed = false;
    } else {
        error = "unexpected frame kind " + std::to_string(payload[0]);
        return false;
    }
    msg.ID(static_cast<uint16_t>(fields[0] | fields[1] << 8));
    msg.SetBody(std::vector<uint8_t>(fields.begin() + 2, fields.end()));
    WipeBytes(opened.data(), opened.size()); // the message holds its own copy
    return true;
}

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
