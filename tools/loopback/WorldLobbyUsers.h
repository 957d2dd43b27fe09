// The lobby's user, notice and pet messages and the match lobby's in the loopback world:
// arrivals and departures, invitations, proposals and ring changes with their results,
// the pet's outings, items and status, the match clock, bonus, leave lock and stage prizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/loopback/World.h"
#include "tools/loopback/WorldWire.h"

namespace world {

// 2026: a user enters the channel (keyboard 1, 0 dance mat).
CMsg ChannelEnter(const std::string& name, int32_t level, uint8_t sex, uint8_t keyboard,
                  int32_t title, Break brk = {});
CMsg ChannelLeave(const std::string& name, Break brk = {}); // 2027
CMsg Invite(const std::string& inviter, int32_t room, uint8_t password, Break brk = {}); // 2058
CMsg Proposal(uint32_t kind, const std::string& name, uint8_t ring, const std::string& vow,
              Break brk = {}); // 6501
CMsg ProposalResult(uint8_t answer, int32_t result, const std::string& name,
                    Break brk = {}); // 6505
CMsg RingChange(uint32_t kind, uint8_t ring, Break brk = {}); // 6507
CMsg RingChangeResult(uint8_t answer, int32_t result, uint8_t ring, Break brk = {}); // 6511
// 11013: an outing's event code, or an exploration's items and points; result non-zero
// carries nothing else.
CMsg PetOuting(int32_t code, int32_t result = 0, Break brk = {});
CMsg PetExploration(const std::vector<uint32_t>& items, int32_t points, Break brk = {});
CMsg PetItems(const std::vector<BagItem>& items, Break brk = {}); // 11015
CMsg PetStatusMsg(uint8_t level, uint32_t value, int16_t satiety, int16_t mood, int16_t third,
                  Break brk = {}); // 11019
CMsg MatchTime(uint32_t endTime, Break brk = {}); // 2501
CMsg MatchBonus(uint32_t bonus, Break brk = {});  // 2510
CMsg LeaveLock(Break brk = {});                   // 2508
CMsg MatchLeave(Break brk = {});                  // 1010
// 4059: five entries; an empty text stands for a refused entry (result 1).
CMsg StagePrizes(const std::vector<std::string>& texts, Break brk = {});

} // namespace world
