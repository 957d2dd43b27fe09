/*
 * Wraps a message so that handlers can read all fields first and ask once, through Ok, whether
 * everything was sound. Faults come from two sources: the message itself running short, and checks
 * such as Count and Place that call Fail.
 */
#include "data/MsgReader.h"

#include "system/LogMgr.h"

CMsgReader::CMsgReader(CMsg& msg) : m_msg(msg) {
    m_msg.Clear();
}

std::string CMsgReader::String() {
    std::string s;
    m_msg >> s;
    return s;
}

// "Bob" skips 4 bytes and gives length 3; a 33-byte name fails although out holds its cut form. A
// bad name sets no fault, so the caller can drop just that entry.
bool CMsgReader::KeyName(char (&out)[kKeyNameMax + 1]) {
    // The name's length from what the read skipped: the name and its terminator, or the
    // rest of the body when there is none.
    const std::size_t from = m_msg.ReadPos();
    m_msg.ReadString(out, sizeof out);
    std::size_t length = m_msg.ReadPos() - from;
    if (!m_msg.IsShort() && length > 0) {
        --length;
    }
    return length >= 1 && length <= kKeyNameMax;
}

bool CMsgReader::Count(uint64_t count, std::size_t minEntryBytes) {
    // The product is 64 bits wide, so a 32-bit count times a small entry size can't overflow.
    if (count * minEntryBytes > Left()) {
        Fail("count larger than the body");
        return false;
    }
    return true;
}

bool CMsgReader::Place(uint8_t place, uint8_t limit) {
    if (place >= limit) {
        Fail("place out of range");
        return false;
    }
    return true;
}

std::size_t CMsgReader::Left() const {
    const std::size_t size = m_msg.Body().size();
    return m_msg.ReadPos() < size ? size - m_msg.ReadPos() : 0;
}

void CMsgReader::Fail(const char* fault) {
    if (!m_fault) {
        m_fault = fault;
    }
}

const char* CMsgReader::Fault() const {
    // A recorded fault takes precedence over the message being short.
    if (m_fault) {
        return m_fault;
    }
    return m_msg.IsShort() ? "cut short" : "none";
}

bool CMsgReader::Drop(const char* who) const {
    ZOR_LOG(LOG_WARNING, who, "message %u (%zu bytes) dropped: %s", unsigned{m_msg.GetID()},
            m_msg.Body().size(), Fault());
    return false;
}

void CMsgReader::Warn(const char* who, const char* what) const {
    ZOR_LOG(LOG_WARNING, who, "message %u (%zu bytes): %s", unsigned{m_msg.GetID()},
            m_msg.Body().size(), what);
}
