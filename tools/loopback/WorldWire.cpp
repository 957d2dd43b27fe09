/*
 * Collects fields low byte first in a body that Done turns into a message. Count, Place and Name
 * each swap in their break on first use and set a flag, so later fields of that kind go out
 * intact. Cut and NoTerminator wait for Done, which trims a copy and leaves the collected body
 * unchanged.
 */
#include "tools/loopback/WorldWire.h"

#include <algorithm>

namespace world {

Wire& Wire::Put(uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        m_body.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return *this;
}

Wire& Wire::Str(const std::string& text) {
    m_body.insert(m_body.end(), text.begin(), text.end());
    m_lastTerminator = m_body.size();
    m_hasString = true;
    m_body.push_back(0);
    return *this;
}

Wire& Wire::Name(const std::string& name) {
    if (!m_nameBroken && (m_break.kind == Break::LongName || m_break.kind == Break::EmptyName)) {
        m_nameBroken = true;
        return Str(m_break.kind == Break::LongName ? std::string(40, 'N') : std::string());
    }
    return Str(name);
}

Wire& Wire::Count(uint32_t count) {
    if (!m_countBroken && m_break.kind == Break::Count) {
        m_countBroken = true;
        count = m_break.value;
    }
    return U32(count);
}

Wire& Wire::Place(uint8_t place) {
    if (!m_placeBroken && m_break.kind == Break::Place) {
        m_placeBroken = true;
        place = static_cast<uint8_t>(m_break.value);
    }
    return U8(place);
}

CMsg Wire::Done() const {
    std::vector<uint8_t> body = m_body;
    if (m_break.kind == Break::Cut) {
        // The min keeps a cut longer than the body from padding it with zeros.
        body.resize(std::min<std::size_t>(body.size(), m_break.value));
    } else if (m_break.kind == Break::NoTerminator && m_hasString) {
        body.resize(m_lastTerminator);
    }
    CMsg msg;
    msg.ID(m_id);
    msg.SetBody(std::move(body));
    return msg;
}

} // namespace world
