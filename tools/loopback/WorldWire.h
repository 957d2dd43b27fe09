// Writing one server message field by field, with the faults a hostile server could put in
// it. A break hits the first field of its kind (the first count, place or key name), or the
// message as a whole (cut, no terminator), so every builder can break every message it
// writes in the same ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/Netvio.h"

namespace world {

struct Break {
    enum Kind : uint8_t {
        None,
        Cut,          // keep the first value bytes of the body
        Count,        // the first count reads value
        Place,        // the first place index reads value (16 or 255)
        LongName,     // the first key name is 40 bytes
        EmptyName,    // the first key name is empty
        NoTerminator, // the body ends inside the last string, before its terminator
    };
    Kind kind = None;
    uint32_t value = 0;
};

class Wire {
public:
    explicit Wire(uint16_t id, Break brk = {}) : m_id(id), m_break(brk) {}

    Wire& U8(uint8_t v) { return Put(v, 1); }
    Wire& U16(uint16_t v) { return Put(v, 2); }
    Wire& U32(uint32_t v) { return Put(v, 4); }
    Wire& I16(int16_t v) { return Put(static_cast<uint16_t>(v), 2); }
    Wire& I32(int32_t v) { return Put(static_cast<uint32_t>(v), 4); }
    // A shown text, zero-terminated.
    Wire& Str(const std::string& text);
    // A name that keys a user.
    Wire& Name(const std::string& name);
    // The number of entries that follow.
    Wire& Count(uint32_t count);
    // A place index (one byte).
    Wire& Place(uint8_t place);

    // The message with its break applied.
    CMsg Done() const;
    const std::vector<uint8_t>& Body() const { return m_body; }

private:
    Wire& Put(uint32_t v, int bytes);

    uint16_t m_id;
    Break m_break;
    std::vector<uint8_t> m_body;
    bool m_countBroken = false;
    bool m_placeBroken = false;
    bool m_nameBroken = false;
    std::size_t m_lastTerminator = 0;
    bool m_hasString = false;
};

} // namespace world
