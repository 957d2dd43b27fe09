/*
 * Keeps the channel lists of nine fixed servers, filled from list messages and read by position or
 * by server id. OnChannelListAck first reads the whole message into a temporary vector and merges
 * it into m_servers after a clean read. m_listOpen and m_listed last from one call to the next, so
 * that the parts of one list add up while a new list replaces the old one. Positions out of range
 * give 0, null or an empty name.
 */
#include "data/ServerList.h"

#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "system/Gbk936.h"

CServerList* g_pServerList = nullptr;

namespace {

constexpr const char* kServerListWho = "CServerList::OnChannelListAck";
// The least a record can take: two 16-bit numbers, one byte of name and four 32-bit values, 21
// bytes together.
constexpr std::size_t kChannelMinBytes = 2 + 2 + 1 + 4 * 4;

} // namespace

CServerList::CServerList() {
    g_pServerList = this;
    m_servers.resize(kFixedServers);
    for (int i = 0; i < kFixedServers; ++i) {
        // The id equals the position, which lets the merge index m_servers by the id of a record.
        m_servers[i].serverId = static_cast<uint16_t>(i);
    }
}

CServerList::~CServerList() {
    if (g_pServerList == this) {
        g_pServerList = nullptr;
    }
}

bool CServerList::OnChannelListAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t flag = r.Get<uint8_t>();
    r.Count(count, kChannelMinBytes);
    std::vector<ChannelRecord> delivered;
    bool tooHigh = false;
    bool unknown = false;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        ChannelRecord c;
        r >> c.channelServerId >> c.channelIndex;
        r.Text(c.channelName);
        r >> c.channelCapacity >> c.channelUsers;
        // Two of the four 32-bit values are not kept, but must be read for the next record to
        // start at the right byte.
        r.Get<uint32_t>();
        r.Get<uint32_t>();
        c.channelOpen = 1;
        if (c.channelServerId >= kFixedServers) {
            unknown = true;
        } else if (c.channelIndex > kMaxChannel) {
            tooHigh = true;
        } else {
            delivered.push_back(c);
        }
    }
    // Nothing in the model has changed up to here, so a dropped message leaves the old list and
    // its open state standing.
    if (!r.Ok()) {
        return r.Drop(kServerListWho);
    }
    if (unknown) {
        r.Warn(kServerListWho, "servers beyond the nine ignored");
    }
    if (tooHigh) {
        r.Warn(kServerListWho, "channels above 255 ignored");
    }
    if (flag == 0 && g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    // The last message did not announce more parts, so this one begins a new list.
    if (!m_listOpen) {
        m_listed.reset();
    }
    bool full = false;
    for (const ChannelRecord& c : delivered) {
        std::vector<ChannelRecord>& channels = m_servers[c.channelServerId].channels;
        if (!m_listed.test(c.channelServerId)) {
            // A server listed again: the new list stands for the old one.
            channels.clear();
            m_listed.set(c.channelServerId);
        }
        if (channels.size() >= kMaxChannels) {
            full = true;
            continue;
        }
        // Fills the gap so that the position matches the channel index: after channel 0, channel 3
        // first adds closed entries 1 and 2. An index below the current size adds no filler and
        // goes to the end.
        for (std::size_t i = channels.size(); i < c.channelIndex; ++i) {
            ChannelRecord placeholder = c;
            placeholder.channelIndex = static_cast<uint16_t>(i);
            placeholder.channelOpen = 0;
            channels.push_back(placeholder);
        }
        channels.push_back(c);
    }
    if (full) {
        r.Warn(kServerListWho, "channels beyond a server's 256 ignored");
    }
    m_listOpen = flag == 1;
    return true;
}

void CServerList::ClearChannels() {
    for (ServerRecord& server : m_servers) {
        server.channels.clear();
    }
    m_listOpen = false;
    m_listed.reset();
}

int CServerList::GetChannelCount(int server) const {
    if (server < 0 || server >= GetServerCount()) {
        return 0;
    }
    return static_cast<int>(m_servers[server].channels.size());
}

uint16_t CServerList::GetServerId(int server) const {
    return server >= 0 && server < GetServerCount() ? m_servers[server].serverId : 0;
}

// The pointer leads into the vector and holds until that server's channels change. A bad server
// counts 0 channels, so one test covers both arguments.
const ChannelRecord* CServerList::Channel(int server, int channel) const {
    if (channel < 0 || channel >= GetChannelCount(server)) {
        return nullptr;
    }
    return &m_servers[server].channels[channel];
}

uint16_t CServerList::GetChannelId(int server, int channel) const {
    const ChannelRecord* c = Channel(server, channel);
    return c ? c->channelIndex : 0;
}

void CServerList::GetChannelName(int server, int channel, char* out, int max) const {
    if (!out || max <= 0) {
        return;
    }
    const ChannelRecord* c = Channel(server, channel);
    MbsCopy(out, static_cast<std::size_t>(max), c ? c->channelName : "");
}

ServerRecord* CServerList::FindServer(uint16_t serverId) {
    for (ServerRecord& s : m_servers) {
        if (s.serverId == serverId) {
            return &s;
        }
    }
    return nullptr;
}

// Searches by channel index, not by position, and the first match decides. An unknown server, an
// absent channel and a placeholder all give 0.
uint8_t CServerList::GetChannelFlag(uint16_t serverId, uint16_t channel) {
    const ServerRecord* s = FindServer(serverId);
    if (!s) {
        return 0;
    }
    for (const ChannelRecord& c : s->channels) {
        if (c.channelIndex == channel) {
            return c.channelOpen;
        }
    }
    return 0;
}
