// The player block of the player-information reply 2038: one player's look, record,
// family, privacy, details, puzzles and pets, after the reply's result. The profile card
// and the bag read it through this one function.
//
// Wire order: string name (33), u8 sex, string partner (17), u8 couple kind, i32 level,
// experience, G coins, M coins, charm, MVP count, u8 device, i32 wins, other results,
// losses, perfect, good, bad, miss, u8 body shape, u8 skin, i32 card background item,
// tier points, tier, weekly score, u16 medal mask, 4 x i32 base parts, 11 x i32 equipped
// items, string family name (260), u16 family value, u8 family byte, i32 contribution,
// u8 in a family, string family text (260), u8 refuse bills, refuse invitations, open
// details, [u8 age, string city (13), QQ (13), constellation (7): only when open details
// is set or the block is the local player's], i32 further counter, 8 x u16 puzzle masks,
// i32 companion minutes, i16 luck, i32 further value, u8 pet count, then per pet: i32 id,
// string name (16), i32 type, i32 further value, string expiry (20), u8 state (1 carried),
// u8 level, u32 experience, i16 satiety, mood, action power, 3 x i32 pet items (the third
// first), u8 expired.
#pragma once

#include "data/PlayerInfo.h"

class CMsgReader;

// Reads one block into out (a fresh or scratch record: apply it only when the reader
// reports no fault). Pets beyond the record's eight are read and dropped; the carried
// pet becomes the record's shown pet.
void ReadPlayerBlock(CMsgReader& r, CPlayerInfo& out);
