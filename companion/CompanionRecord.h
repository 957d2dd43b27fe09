// The companion's own forms of the server's records: the account record of message 2001
// (an older, shorter layout than the game's), the owned clothes of 7001, the channel list
// entries of 1003 and the login reply 1001. Every reader takes the whole message through
// a CMsgReader first and fills its output only when nothing was short or out of bounds,
// so a broken message changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "data/PlayerInfo.h"

class CMsg;

namespace zaz {

constexpr int kPartSlots = 11;
constexpr int kBasicParts = 6;
constexpr uint16_t kNoBagSlot = 0xFFFF;

// The account record, companion layout (message 2001 in this order).
class CPlayerInfo {
public:
    CPlayerInfo() { Reset(); }
    void Reset();

    char accountName[34];
    uint8_t sex;        // 1 male, other values female
    uint8_t kept3;
    char secondName[27];
    uint8_t kept5;
    uint32_t kept6[6];
    uint32_t kept12;
    uint32_t kept13[2];
    uint32_t kept15[4];
    uint8_t kept19[2];
    uint32_t kept21;
    uint8_t bodySize;   // 0-4
    uint8_t skinTone;
    uint16_t kept24[20];
    uint32_t kept44;
    uint8_t kept45;
    uint32_t kept46[4];
    uint16_t wornSlots[kPartSlots]; // bag slots of the worn items
    char familyName[260];
    uint16_t kept62;    // 0xFFFF when kept65 is 0
    uint8_t kept63;
    uint32_t kept64;
    uint8_t kept65;
    char kept66[263];
    uint32_t kept67[3];
    uint16_t kept70;
    uint32_t coupons;
    uint32_t kept72[8];
    uint32_t kept80;
    // Not on the wire: what the avatar wears (largest 32-bit integer = empty).
    int32_t partIds[kPartSlots];
    int32_t equippedItems[kPartSlots];
};

// One owned item (56 bytes in the original; the fields in the order of 7001).
struct OwnedItem {
    uint16_t bagSlot = 0;
    uint32_t itemId = 0;
    uint16_t count = 0;
    char firstText[21] = {};
    char secondText[21] = {};
    uint16_t last16 = 0;
    uint8_t secondByte = 0; // the u8 before the second text
    uint8_t lastByte = 0;   // the u8 before the first text
};

struct ChannelEntry {
    uint16_t serverId = 0;
    uint16_t index = 0;
    char name[21] = {};
    uint32_t unused = 0;
    uint32_t load = 0;
};

struct ChannelListPart {
    uint8_t flag = 0; // 0 the last part
    std::vector<ChannelEntry> entries;
};

struct LoginReply {
    int32_t result = 0;
    uint16_t protocol = 0;
    uint16_t option = 0;
    char name[17] = {};
    uint8_t byteA = 0;
    uint8_t hasCharacter = 0;
    char playerName[17] = {};
    uint8_t last = 0;
};

// 2001 from its first field; false (out untouched) for a broken message or result != 0.
// result gets the first field whenever it could be read.
bool ReadAccountInfo(CMsg& msg, CPlayerInfo& out, int32_t* result);
// 7001: the records kept (bag slot below 400, first flag byte 0); false when broken.
bool ReadItemList(CMsg& msg, std::vector<OwnedItem>& out);
bool ReadChannelList(CMsg& msg, ChannelListPart& out);
// 1001: fields beyond the result only when wanted; false when broken.
bool ReadLoginReply(CMsg& msg, bool whole, LoginReply& out);

// The worn item ids from the owned items by bag slot.
void WearOwnedItems(CPlayerInfo& record, const std::vector<OwnedItem>& items);
// Empty part slots take the default parts of the sex (900001-900006 male, 900007-900012
// female); empty worn slots take their part; a one-piece coat (part kind 50 or 150) empties
// the trousers.
void FillDefaultParts(CPlayerInfo& record);

// The body-size scale: female 70..110 / 90, male 80..130 / 110; above 4: 1.0.
float BodyScale(uint8_t sex, uint8_t bodySize);

} // namespace zaz
