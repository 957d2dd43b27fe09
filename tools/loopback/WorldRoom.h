// The room's share of the loopback world: the messages of walking, chat, gestures, looks,
// tips and the start, and the scripted acts of a room's players. Each builder can break its
// message as every world builder can (Break).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/loopback/World.h"

namespace world {

CMsg RoomChat(const std::string& sender, const std::string& text, Break brk = {}); // 3012
CMsg PlaceGesture(uint8_t place, uint8_t gesture, Break brk = {});                 // 3036
CMsg GestureReply(int32_t result, int32_t remaining, uint8_t gesture, Break brk = {}); // 3035
CMsg PlaceWalk(uint8_t place, uint8_t direction, uint8_t action, float x, float y, float z,
               Break brk = {}); // 4034
// 3024: skin, body, second look, sticker and the eleven equipped items of a player.
CMsg PlaceLooks(uint8_t place, const RoomPlayer& p, Break brk = {});
CMsg Tip(const std::string& text, Break brk = {}); // 2049
// 4011 and 4038: the result, then header A and (unless withB is false) header B.
CMsg StartAnswer(uint16_t id, int32_t result, const std::vector<uint8_t>& a,
                 const std::vector<uint8_t>& b, bool withB, Break brk = {});
// 4013: the result, the headers, five song words, the place order and the difficulty.
CMsg BattleAnswer(int32_t result, const std::vector<std::vector<uint8_t>>& headers,
                  const uint32_t (&words)[5], const uint8_t (&order)[6], uint8_t difficulty,
                  Break brk = {});

// The start answers' chart headers from a folder of the sample build ("headers/"): the
// normal chart's (*.vgn.hdr), the MoveUp one's (*m.newGn.hdr), the drum one's (*d.newGn.hdr).
bool LoadChartHeaders(const std::string& dir, World& w, std::string& error);

// The own player's visit to room number as the world plays it, each message with the time
// the world sends it (ms after the entry): the entry (3003), then the room's script in order
// (a refresh answered with the place list, 3014), and with settled the place list once the
// script has run. Empty without the room or a free place in it.
struct VisitMessage {
    uint32_t after = 0;
    CMsg msg;
};
std::vector<VisitMessage> RoomVisit(const World& w, uint32_t number, bool settled = false);

// The chart header a room's start answer carries: the MoveUp chart's in sub-mode 3, the drum
// chart's in 4, else the normal chart's; empty when the world has not loaded it.
std::vector<uint8_t> StartHeader(const World& w, uint8_t subMode);

// The sample room's visit (room 100, when the world has it): the entry, its whole script
// and a start answer, appended to out.
void AppendSampleRoom(const World& w, std::vector<CMsg>& out);

// A walk, chat line, gesture or new look of the player at p (a place entry of a live room);
// false when the place is empty.
bool ApplyScriptedAct(const Event& e, PlaceEntry& p, CMsg& out);

// The start checks a server makes over places 0-5 (owner at master): 0 start, 1 someone is
// not ready, 2 the teams do not start, 3 the players' devices differ in a team game.
// places holds sixteen entries.
int32_t StartCheck(const PlaceEntry* places, uint8_t master, uint8_t mode);

} // namespace world
