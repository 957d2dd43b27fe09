// The item battle's rules shared by the playing states of single songs and of matches:
// which items attack and which shield, whom a shield sends an attack on to, the neighbours
// on the scoreboard, and the relayed item messages, read whole before anything changes.
//   4048 (sent) and 4049, 4053 (relayed): u8 user place, u8 target place, u8 item,
//   u8 reflected (1: a shield sent it on); 4051: u8 place, u8 item; 4054: no fields.
#pragma once

#include <cstdint>

#include "platform/net/Netvio.h"

namespace play {

constexpr uint8_t kNoPlace = 255;

// Attacks 1-11 act on a neighbour, self items 12-15 on the user; 12 blocks, 13 reflects to
// the player ahead, 14 back to the attacker.
constexpr bool IsAttackItem(uint8_t item) {
    return item >= 1 && item <= 11;
}
constexpr bool IsSelfItem(uint8_t item) {
    return item >= 12 && item <= 15;
}
constexpr bool IsShield(uint8_t item) {
    return item >= 12 && item <= 14;
}

// Where a shield sends the attack it took: the player ahead (13), the attacker (14), or
// nobody (12, or a place above 5).
uint8_t ShieldTarget(uint8_t shield, uint8_t aheadPlace, uint8_t attacker);

// An attack relayed to the local player: held back by a shield (nothing pending; 4054 and,
// when reflectTo is a place, a reflected 4048 go out), else pending. A reflected attack is
// never reflected again.
struct AttackAnswer {
    bool blocked = false;
    uint8_t reflectTo = kNoPlace;
};
AttackAnswer AnswerAttack(uint8_t ownSelfItem, uint8_t reflected, uint8_t aheadPlace,
                          uint8_t attacker);

// The first place 0-5 that is seated and whose dancer stands on the scoreboard row; none
// for a row outside 0-5.
uint8_t PlaceOnBoardRow(const uint8_t placeToDancer[6], const uint8_t boardRow[6],
                        const bool seated[6], int32_t row);

// The item a scoreboard row shows: the self item, else the attack; 0 none.
constexpr uint8_t ShownItem(uint8_t selfItem, uint8_t attackItem) {
    return selfItem != 0 ? selfItem : attackItem;
}

// The 3-D effect templates of a self item's four effects (-1: none); null for other items.
const int* SelfItemTemplates(uint8_t item);

struct ItemRelay {
    uint8_t user = 0;
    uint8_t target = 0;
    uint8_t item = 0;
    uint8_t reflected = 0;
};
// 4049 or 4053: false (out untouched, one warning by who) when cut short, when the target
// is 6 or more, or when userInRange asks for a user below 6 too.
bool ReadItemRelay(CMsg& msg, const char* who, bool userInRange, ItemRelay* out);
struct ItemEnd {
    uint8_t place = 0;
    uint8_t item = 0;
};
// 4051: false when cut short or the place is 6 or more.
bool ReadItemEnd(CMsg& msg, const char* who, ItemEnd* out);

CMsg ItemUseMsg(uint8_t user, uint8_t target, uint8_t item, uint8_t reflected);
CMsg ShieldTookMsg();

} // namespace play
