/*
 * Cuts over-long texts as they are read and decides at the end whether the message applies.
 */
#include "state/lobby/LobbyReader.h"

#include "platform/text/Gbk.h"

CLobbyReader& CLobbyReader::Shown(std::string& out, std::size_t maxBytes) {
    out = m_reader.String();
    if (out.size() > maxBytes) {
        out.resize(plat::GbkPrefixLength(out, maxBytes));
        m_cut = true;
    }
    return *this;
}

bool CLobbyReader::Finish() {
    if (!m_reader.Ok()) {
        return m_reader.Drop(m_who);
    }
    // A skipped entry outranks a cut text, so one warning covers both.
    if (m_skipped) {
        m_reader.Warn(m_who, m_skipped);
    } else if (m_cut) {
        m_reader.Warn(m_who, "over-long text cut");
    }
    return true;
}
