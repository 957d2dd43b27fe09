// Reading one lobby message as the online-data rules say: the whole message first, then
// applied; an unterminated string or a short body drops it with one warning; an over-long
// shown text is cut on a character boundary and logged once for the message.
#pragma once

#include <cstddef>
#include <string>

#include "data/MsgReader.h"

class CLobbyReader {
public:
    CLobbyReader(CMsg& msg, const char* who) : m_reader(msg), m_who(who) {}

    template <class T> T Get() { return m_reader.Get<T>(); }
    template <class T> CLobbyReader& operator>>(T& v) {
        m_reader >> v;
        return *this;
    }
    // A text of at most maxBytes bytes.
    CLobbyReader& Shown(std::string& out, std::size_t maxBytes);
    CMsgReader& Base() { return m_reader; }
    // An entry dropped while the rest applies: noted for the one warning of Finish.
    void Skipped(const char* what) {
        if (!m_skipped) {
            m_skipped = what;
        }
    }
    // True when the message applies; logs the drop or the one warning otherwise owed.
    bool Finish();

private:
    CMsgReader m_reader;
    const char* m_who;
    bool m_cut = false;
    const char* m_skipped = nullptr;
};
