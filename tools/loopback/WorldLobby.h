// The channel lobby's messages in the loopback world: the room list and its pushes, the
// chat lines, the serverconfig.dat transfer, the prizes and the player record of 2038;
// and the world's answers to the lobby's requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

// One room of the lobby's list (2003, 2006, 2020).
struct LobbyRoom {
    uint32_t number = 0;
    uint8_t status = 1; // 1 waiting, 2 playing
    std::string name;
    uint8_t badge = 0;
    uint32_t priority = 0;
    uint8_t password = 0;
    uint8_t device = 0;
    uint8_t mode = 0, subMode = 0;
    uint8_t players = 1, males = 1, capacity = 6;
    uint32_t kept = 0;
    uint8_t songLevel = 0;
    std::string passwordText; // the world's own: what 3002 must carry
    bool refuses = false;     // the world refuses every join (full)
};

CMsg LobbyRooms(const std::vector<LobbyRoom>& rooms, bool last, Break brk = {}); // 2003
CMsg LobbyRoomUpdate(const LobbyRoom& room, Break brk = {});                     // 2006
CMsg LobbyRoomChange(const LobbyRoom& room, Break brk = {});                     // 2020
CMsg LobbyRoomRemove(uint32_t number, Break brk = {});                           // 2007
CMsg LobbyRoomCount(uint32_t number, uint8_t players, uint8_t males, uint8_t capacity,
                    Break brk = {});                                             // 2009
CMsg JoinRefused(int32_t code, Break brk = {});                                  // 3003
CMsg ChannelChat(const std::string& sender, const std::string& text, Break brk = {}); // 2013
CMsg WhisperReply(int32_t result, const std::string& name, const std::string& text, uint8_t kind,
                  Break brk = {}); // 2018
CMsg WhisperPush(const std::string& sender, const std::string& text, Break brk = {}); // 2019
// 2046 (small) or 2053 (big).
CMsg SpeakerLine(bool big, int32_t result, const std::string& sender, uint32_t colourItem,
                 const std::string& text, Break brk = {});
CMsg FamilyChat(const std::string& family, const std::string& sender, const std::string& text,
                Break brk = {}); // 7530
// 2072: kind 1 last part, 2 more follow; total only on a transfer's first part.
CMsg ServerConfigPart(uint32_t kind, bool first, uint32_t total, const std::string& bytes,
                      Break brk = {});
CMsg Prize(uint16_t id, int32_t value, Break brk = {});                          // 2074, 2076
CMsg UserStatus(const std::string& name, int32_t location, Break brk = {});      // 2028
// 2038: a player record (name, sex, partner, level, body and worn items).
CMsg PlayerInfo(const std::string& name, uint8_t sex, const std::string& partner, uint32_t level,
                int32_t result = 0, Break brk = {});

} // namespace world
