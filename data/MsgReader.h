// Reading one server message that may be cut short, carry counts it cannot hold or names
// built to collide. A handler reads the whole message through a reader first, checks it,
// and changes its model only when the reader reports no fault; otherwise it drops the
// message with one warning (id, size and fault, never the body).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/Netvio.h"

class CMsgReader {
public:
    // Longest key name: longer ones would be cut and could merge two users into one.
    static constexpr std::size_t kKeyNameMax = 32;
    static constexpr uint8_t kNoPlace = 255;

    // Rewinds the message: every handler reads from its first field.
    explicit CMsgReader(CMsg& msg);

    template <class T> T Get() {
        T v{};
        m_msg >> v;
        return v;
    }
    template <class T> CMsgReader& operator>>(T& v) {
        m_msg >> v;
        return *this;
    }
    // A shown text: cut on a character boundary to fit, the rest skipped.
    CMsgReader& Text(char* buf, std::size_t size) {
        m_msg.ReadString(buf, size);
        return *this;
    }
    template <std::size_t N> CMsgReader& Text(char (&buf)[N]) { return Text(buf, N); }
    std::string String();

    // A name that keys a user: false when it is empty or longer than kKeyNameMax bytes,
    // and then the entry it names is dropped (out holds the cut text).
    bool KeyName(char (&out)[kKeyNameMax + 1]);
    // A count of entries of at least minEntryBytes each: a fault when the rest of the body
    // cannot hold them. Checked before any entry is read.
    bool Count(uint64_t count, std::size_t minEntryBytes);
    // A place index below limit, else a fault (a message about one place is dropped).
    bool Place(uint8_t place, uint8_t limit);

    std::size_t Left() const;
    // Keeps the first fault.
    void Fail(const char* fault);
    bool Ok() const { return !m_fault && !m_msg.IsShort(); }
    const char* Fault() const;

    // Logs the message as dropped by who; returns false (the state must not see it).
    bool Drop(const char* who) const;
    // Logs what a message that still applies lost (dropped entries, ignored values).
    void Warn(const char* who, const char* what) const;

private:
    CMsg& m_msg;
    const char* m_fault = nullptr;
};

// An own or owner place: 16 or more reads as none.
inline uint8_t ClampPlace(uint8_t place) {
    return place < 16 ? place : CMsgReader::kNoPlace;
}
