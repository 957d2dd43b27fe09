// The game servers and their channels, as the server selection shows them.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/Netvio.h"

struct ChannelRecord {
    uint16_t channelServerId = 0;
    uint16_t channelIndex = 0;
    char channelName[20] = {}; // 19 characters at most
    uint32_t channelCapacity = 0;
    uint32_t channelUsers = 0;
    uint8_t channelOpen = 0; // 1 delivered, 0 a placeholder for a missing position
};

struct ServerRecord {
    uint16_t serverId = 0;
    char serverName[260] = {};
    std::vector<ChannelRecord> channels;
    uint32_t serverFlag = 1;
};

// The model holds the nine servers 0-8, each with at most one entry per channel index
// 0-255 (and as many more listed again within one list, up to that count). A list may come
// in parts (list flag 1: more follows); the first part of a new list replaces the channels
// of each server it names, so a server listed again is not doubled.
class CServerList {
public:
    static constexpr int kFixedServers = 9;
    // A larger channel number would make up to millions of placeholders.
    static constexpr uint16_t kMaxChannel = 255;
    static constexpr std::size_t kMaxChannels = std::size_t{kMaxChannel} + 1;

    CServerList();
    ~CServerList();
    CServerList(const CServerList&) = delete;
    CServerList& operator=(const CServerList&) = delete;

    // 1003; false when dropped. Records of servers beyond the nine, of channels above 255
    // and beyond a server's 256 entries are left out, with one warning each.
    bool OnChannelListAck(CMsg& msg);
    // Also starts a new list.
    void ClearChannels();

    int GetServerCount() const { return static_cast<int>(m_servers.size()); }
    int GetChannelCount(int server) const;
    uint16_t GetServerId(int server) const;
    uint16_t GetChannelId(int server, int channel) const;
    // Copies at most max - 1 bytes (whole characters) and a terminator.
    void GetChannelName(int server, int channel, char* out, int max) const;
    ServerRecord* FindServer(uint16_t serverId);
    uint8_t GetChannelFlag(uint16_t serverId, uint16_t channel);

private:
    const ChannelRecord* Channel(int server, int channel) const;

    std::vector<ServerRecord> m_servers;
    // The list being received: more parts follow, and the servers it has named.
    bool m_listOpen = false;
    std::bitset<kFixedServers> m_listed;
};

extern CServerList* g_pServerList;
