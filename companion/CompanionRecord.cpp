/*
 * Decodes the account, item, channel and login messages and works out what the avatar wears. Each
 * reader fills a local object and assigns it to the output as its last step. For the clothes the
 * order matters: ReadAccountInfo brings the worn bag slots and empties the parts, WearOwnedItems
 * turns slots into item ids, and FillDefaultParts fills what is still empty.
 */
#include "companion/CompanionRecord.h"

#include <cstring>

#include "character/DressTable.h"
#include "data/MsgReader.h"

namespace zaz {

namespace {

constexpr uint16_t kFirstBagSlot = 400;
// The fewest bytes one entry can take on the wire (empty strings).
constexpr std::size_t kItemMinBytes = 2 + 4 + 2 + 1 + 1 + 1 + 1 + 2;
constexpr std::size_t kChannelMinBytes = 2 + 2 + 1 + 4 + 4;

// The length comes from the array's declaration, so resizing such a field changes how many values
// are read and shifts everything after it in the message.
template <class T, std::size_t N> void ReadAll(CMsgReader& in, T (&values)[N]) {
    for (T& v : values) {
        in >> v;
    }
}

} // namespace

// Wipes the whole object with memset, so its members must stay plain data; a std::string or a
// virtual method would be corrupted.
void CPlayerInfo::Reset() {
    // Numbers and texts 0 or empty, the slots empty, a few flags 1.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    sex = 1;
    kept62 = 0xFFFF;
    for (uint16_t& slot : wornSlots) {
        slot = kNoBagSlot;
    }
    for (int i = 0; i < kPartSlots; ++i) {
        partIds[i] = kEmptyItem;
        equippedItems[i] = kEmptyItem;
    }
}

bool ReadAccountInfo(CMsg& msg, CPlayerInfo& out, int32_t* result) {
    CMsgReader in(msg);
    int32_t code = 0;
    in >> code;
    if (!in.Ok()) {
        return false;
    }
    // Handed out before the rest is read, so the caller has the code even when the record is then
    // refused.
    if (result != nullptr) {
        *result = code;
    }
    if (code != 0) {
        return false;
    }
    CPlayerInfo r = out;
    in.Text(r.accountName) >> r.sex >> r.kept3;
    in.Text(r.secondName) >> r.kept5;
    ReadAll(in, r.kept6);
    in >> r.kept12;
    ReadAll(in, r.kept13);
    ReadAll(in, r.kept15);
    ReadAll(in, r.kept19);
    in >> r.kept21 >> r.bodySize >> r.skinTone;
    ReadAll(in, r.kept24);
    in >> r.kept44 >> r.kept45;
    ReadAll(in, r.kept46);
    ReadAll(in, r.wornSlots);
    in.Text(r.familyName) >> r.kept62 >> r.kept63 >> r.kept64 >> r.kept65;
    in.Text(r.kept66);
    ReadAll(in, r.kept67);
    in >> r.kept70 >> r.coupons;
    ReadAll(in, r.kept72);
    in >> r.kept80;
    if (!in.Ok()) {
        return in.Drop("zaz::ReadAccountInfo");
    }
    if (r.kept65 == 0) {
        r.kept62 = 0xFFFF;
    }
    // The ids belong to the previous record's slots, so WearOwnedItems and FillDefaultParts have
    // to run again after each successful read.
    for (int i = 0; i < kPartSlots; ++i) {
        r.partIds[i] = kEmptyItem;
        r.equippedItems[i] = kEmptyItem;
    }
    out = r;
    return true;
}

bool ReadItemList(CMsg& msg, std::vector<OwnedItem>& out) {
    CMsgReader in(msg);
    uint32_t count = 0;
    in >> count;
    if (!in.Ok() || !in.Count(count, kItemMinBytes)) {
        return in.Drop("zaz::ReadItemList");
    }
    std::vector<OwnedItem> kept;
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        OwnedItem item;
        in >> item.bagSlot >> item.itemId >> item.count >> item.lastByte;
        in.Text(item.firstText) >> item.secondByte;
        in.Text(item.secondText) >> item.last16;
        // Unwanted entries are still read in full, because the next entry starts right behind
        // them.
        if (item.bagSlot < kFirstBagSlot && item.lastByte == 0) {
            kept.push_back(item);
        }
    }
    if (!in.Ok()) {
        return in.Drop("zaz::ReadItemList");
    }
    out = std::move(kept);
    return true;
}

bool ReadChannelList(CMsg& msg, ChannelListPart& out) {
    CMsgReader in(msg);
    uint32_t count = 0;
    ChannelListPart part;
    in >> count >> part.flag;
    // Has to come before the resize, which allocates for whatever count the message states.
    if (!in.Ok() || !in.Count(count, kChannelMinBytes)) {
        return in.Drop("zaz::ReadChannelList");
    }
    part.entries.resize(count);
    for (ChannelEntry& e : part.entries) {
        in >> e.serverId >> e.index;
        in.Text(e.name) >> e.unused >> e.load;
    }
    if (!in.Ok()) {
        return in.Drop("zaz::ReadChannelList");
    }
    out = std::move(part);
    return true;
}

bool ReadLoginReply(CMsg& msg, bool whole, LoginReply& out) {
    CMsgReader in(msg);
    LoginReply r;
    in >> r.result;
    // When these fields are not read they keep their defaults, and the assignment below then
    // clears them in the output too.
    if (whole && r.result == 0) {
        in >> r.protocol >> r.option;
        in.Text(r.name) >> r.byteA >> r.hasCharacter;
        in.Text(r.playerName) >> r.last;
    }
    if (!in.Ok()) {
        return in.Drop("zaz::ReadLoginReply");
    }
    out = r;
    return true;
}

void WearOwnedItems(CPlayerInfo& record, const std::vector<OwnedItem>& items) {
    for (const OwnedItem& item : items) {
        for (int slot = 0; slot < kPartSlots; ++slot) {
            // There is no break: slots naming the same bag slot all get the item. Slots without a
            // matching item keep their value.
            if (record.wornSlots[slot] == item.bagSlot) {
                record.equippedItems[slot] = static_cast<int32_t>(item.itemId);
            }
        }
    }
}

void FillDefaultParts(CPlayerInfo& record) {
    const int32_t first = record.sex > 0 ? kFirstBasicMale : kFirstBasicFemale;
    for (int i = 0; i < kBasicParts; ++i) {
        if (record.partIds[i] == kEmptyItem) {
            record.partIds[i] = first + i;
        }
        // Relies on partIds having just been filled, so none of the first six slots is empty after
        // this loop.
        if (record.equippedItems[i] == kEmptyItem) {
            record.equippedItems[i] = record.partIds[i];
        }
    }
    // Done after the loop, which would otherwise put the default trousers back under a one-piece.
    const int32_t coat = record.equippedItems[kPartCoat];
    DressEntry entry;
    if (coat != kEmptyItem && GetDressTable().Find(coat, &entry) &&
        (entry.partKind == kPartOnePiece || entry.partKind == kPartOnePiece + kFemaleKindStep)) {
        record.equippedItems[kPartTrousers] = kEmptyItem;
    }
}

// Size 2 is the neutral one for both sexes: 110 / 110 and 90 / 90 give 1.0, while a female of size
// 1 gets 80 / 90, about 0.89.
float BodyScale(uint8_t sex, uint8_t bodySize) {
    static constexpr float kFemale[] = {70, 80, 90, 100, 110};
    static constexpr float kMale[] = {80, 90, 110, 120, 130};
    if (bodySize > 4) {
        return 1.0f;
    }
    return sex == 1 ? kMale[bodySize] / 110.0f : kFemale[bodySize] / 90.0f;
}

} // namespace zaz
