/*
 * Dresses fixture players from two fixed tables, one for each sex, and checks that an avatar shows
 * what its record wears. DressApart copies a table row into the record; WearsItsItems takes each
 * worn item through the dress table to a model and compares that with the model of the avatar's
 * part in the slot.
 */
#include "tests/support/Outfits.h"

#include <string>

#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ResourceMgr.h"

namespace test {

namespace {

constexpr int32_t E = kEmptyItem;

// Slots: 0 face, 1 hair, 2 coat, 3 trousers, 4 hand, 5 shoes, 6 expression, 7 glasses,
// 8 wings, 9 bell, 10 the eleventh. An empty face or hand is the sex's basic part.
constexpr Outfit kMen[6] = {
    {{E, 2101, 2203, 2305, E, 2507, E, E, E, E, E}},
    {{E, 2102, 2204, 2306, E, 2507, E, 1420, E, E, E}},
    {{E, 1434, 1133, 1311, E, 1438, E, E, E, E, E}},
    {{E, 1125, 1242, 1258, E, 1437, E, 1433, E, E, E}},
    {{E, 10002, 10003, 10004, E, 10006, E, E, E, 10010, E}},
    {{E, 2102, 1450, 1311, E, 1437, E, 1420, E, E, E}},
};
constexpr Outfit kWomen[6] = {
    {{E, 1178, 1285, 1292, 828, 358, E, E, E, E, E}},
    {{E, 1408, 1277, 1278, 949, 1411, E, E, E, E, E}},
    {{E, 20002, 2221, 20004, E, 20006, E, E, E, E, E}},
    {{E, 1178, 2223, 1278, E, 358, E, 20008, E, E, E}},
    {{E, 1408, 2225, 1292, E, 1411, E, E, E, E, E}},
    {{E, 20002, 2227, 20004, E, 358, E, E, E, 20010, E}},
};

} // namespace

// Any index is wrapped into 0 to 5, negative ones included: 7 gives 1, and -1 gives (-1 + 6) % 6 =
// 5.
const Outfit& OutfitOf(int i, bool male) {
    const int k = ((i % 6) + 6) % 6;
    return male ? kMen[k] : kWomen[k];
}

void DressApart(CPlayerInfo& record, int i) {
    const Outfit& outfit = OutfitOf(i, record.sex != 0);
    // The slot also indexes Outfit::items, so kPartSlots must not exceed its 11 entries.
    for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
        record.partIds[slot] = kEmptyItem;
        record.equippedItems[slot] = outfit.items[slot];
    }
    // Has to follow the loop, which has just emptied the part slots this call fills.
    record.FillDefaultParts();
}

::testing::AssertionResult WearsItsItems(const CAvatar& avatar, const CPlayerInfo& record) {
    if (g_pResourceMgr == nullptr) {
        return ::testing::AssertionFailure() << "no resource manager";
    }
    for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
        const int32_t item = record.equippedItems[slot];
        if (item == kEmptyItem) {
            // An empty slot is passed over, so whatever basic part shows there goes unchecked.
            continue;
        }
        DressEntry entry;
        if (!GetDressTable().Find(item, &entry) || entry.modelName.empty()) {
            return ::testing::AssertionFailure()
                   << record.name << " wears item " << item << " (slot " << slot
                   << "), which the dress table lacks";
        }
        // The comparison is by address and so relies on the manager giving the same model object
        // for the same name. The reference taken here is released before the verdict, which needs
        // only the pointer's value.
        CModel* model = g_pResourceMgr->GetModel(entry.modelName.c_str());
        const CModelInstance* part = avatar.GetPart(slot);
        const CModel* worn = part != nullptr ? part->GetModel() : nullptr;
        if (model != nullptr) {
            model->Release();
        }
        if (model == nullptr || worn != model) {
            return ::testing::AssertionFailure()
                   << record.name << "'s slot " << slot << " does not show item " << item << " ("
                   << entry.modelName << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
