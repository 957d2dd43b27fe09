/*
 * Builds and reads a message body as a plain run of bytes with no field markers. Writes append at
 * the end, integers low byte first and strings with a closing zero. Reads move one shared position
 * forward, so fields must be read in the order and with the types they were written. Reading past
 * the end does not stop the reader: missing bytes come out as zero and m_short is set.
 */
#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/net/NetCrypto.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"

namespace {

// Shifting an unsigned copy gives the same bytes on any host and for negative values: uint16_t
// 0x1234 becomes 34 12, int16_t -2 becomes FE FF.
template <class T> CMsg& WriteLe(CMsg& msg, T v) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(v);
    uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    }
    return msg.WriteData(bytes, sizeof(T));
}

template <class T> CMsg& ReadLe(CMsg& msg, T& v) {
    using U = std::make_unsigned_t<T>;
    uint8_t bytes[sizeof(T)];
    // The result needs no check here because ReadData fills what is missing with zeros. With only
    // the byte 34 left, a uint16_t reads as 0x0034.
    msg.ReadData(bytes, sizeof(T));
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        u = static_cast<U>(u | (static_cast<U>(bytes[i]) << (8 * i)));
    }
    v = static_cast<T>(u);
    return msg;
}

// The string at pos, up to its terminator or the end of the body.
struct StringSpan {
    const uint8_t* text = nullptr;
    std::size_t length = 0;
};

// A null text means nothing was left to read, while an empty string has a text pointer and length
// 0.
StringSpan FindString(const std::vector<uint8_t>& body, std::size_t pos) {
    StringSpan s;
    if (pos >= body.size()) {
        return s;
    }
    s.text = body.data() + pos;
    const std::size_t avail = body.size() - pos;
    const auto* end = static_cast<const uint8_t*>(std::memchr(s.text, 0, avail));
    s.length = end ? static_cast<std::size_t>(end - s.text) : avail;
    return s;
}

} // namespace

void CMsg::Wipe() {
    // Growing to the full capacity brings bytes of earlier, longer contents within reach of the
    // wipe, and does not reallocate, so no unwiped copy is left behind.
    m_body.resize(m_body.capacity());
    plat::net::WipeBytes(m_body.data(), m_body.size());
    m_body.clear();
    Clear();
}

CMsg& CMsg::WriteData(const void* data, std::size_t size) {
    if (size == 0) {
        return *this;
    }
    if (data) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_body.insert(m_body.end(), p, p + size);
    } else {
        // Keeps the field layout when a caller hands no block.
        m_body.insert(m_body.end(), size, 0);
    }
    return *this;
}

bool CMsg::ReadData(void* out, std::size_t size) {
    // The min keeps the unsigned subtraction from wrapping should the position lie beyond the
    // body.
    const std::size_t avail = m_body.size() - std::min(m_readPos, m_body.size());
    const std::size_t n = std::min(avail, size);
    // A null out skips the bytes but still moves the position, which the string readers rely on.
    if (out) {
        auto* p = static_cast<uint8_t*>(out);
        if (n > 0) {
            std::memcpy(p, m_body.data() + m_readPos, n);
        }
        if (size > n) {
            std::memset(p + n, 0, size - n);
        }
    }
    m_readPos += n;
    if (n < size) {
        m_short = true;
        return false;
    }
    return true;
}

// Null text is written as an empty string, a lone terminator, so the reader still finds a field.
CMsg& CMsg::operator<<(const char* text) {
    if (text) {
        WriteData(text, std::strlen(text));
    }
    const uint8_t zero = 0;
    return WriteData(&zero, 1);
}

// Stops at an embedded zero, as the reader would.
CMsg& CMsg::operator<<(const std::string& text) {
    return *this << text.c_str();
}

// The variable's type alone sets the field's width. Reading a uint32_t field into a uint16_t would
// leave two bytes to be taken for the next field.
CMsg& CMsg::operator<<(uint8_t v) {
    return WriteLe(*this, v);
}
CMsg& CMsg::operator<<(uint16_t v) {
    return WriteLe(*this, v);
}
CMsg& CMsg::operator<<(uint32_t v) {
    return WriteLe(*this, v);
}
CMsg& CMsg::operator<<(int8_t v) {
    return WriteLe(*this, v);
}
CMsg& CMsg::operator<<(int16_t v) {
    return WriteLe(*this, v);
}
CMsg& CMsg::operator<<(int32_t v) {
    return WriteLe(*this, v);
}

CMsg& CMsg::operator>>(uint8_t& v) {
    return ReadLe(*this, v);
}
CMsg& CMsg::operator>>(uint16_t& v) {
    return ReadLe(*this, v);
}
CMsg& CMsg::operator>>(uint32_t& v) {
    return ReadLe(*this, v);
}
CMsg& CMsg::operator>>(int8_t& v) {
    return ReadLe(*this, v);
}
CMsg& CMsg::operator>>(int16_t& v) {
    return ReadLe(*this, v);
}
CMsg& CMsg::operator>>(int32_t& v) {
    return ReadLe(*this, v);
}

CMsg& CMsg::ReadString(char* buf, std::size_t size) {
    const StringSpan s = FindString(m_body, m_readPos);
    if (buf && size > 0) {
        // With size 8, a string of 7 bytes is copied whole; one of 8 is cut to a prefix limited to
        // 7, leaving room for the terminator.
        const std::size_t n =
            s.length < size
                ? s.length
                : plat::GbkPrefixLength(
                      std::string_view(reinterpret_cast<const char*>(s.text), s.length), size - 1);
        if (n > 0) {
            std::memcpy(buf, s.text, n);
        }
        buf[n] = '\0';
    }
    // Skips the whole string, the part that did not fit included, and its terminator; a
    // missing terminator reads past the end and so marks the message short.
    ReadData(nullptr, s.length + 1);
    return *this;
}

CMsg& CMsg::operator>>(std::string& out) {
    const StringSpan s = FindString(m_body, m_readPos);
    if (s.text) {
        out.assign(reinterpret_cast<const char*>(s.text), s.length);
    } else {
        out.clear();
    }
    // For "AB" with its terminator this moves 3 bytes. Without the terminator it moves 2 and sets
    // m_short, though out still receives "AB".
    ReadData(nullptr, s.length + 1);
    return *this;
}
