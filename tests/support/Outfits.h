// The clothes of the picture fixtures' players: each of six players in items of its own from
// the sample's dress tables (hair, coat, trousers, shoes, and for some glasses or a
// gemstone), by its sex, so that no two players of a picture wear the same outfit and a
// coat or a pair of trousers drawn wrong shows on the one who wears it.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

class CAvatar;
class CPlayerInfo;

namespace test {

// The items player i (0-5) of a fixture wears, by equipment slot (kEmptyItem: none).
struct Outfit {
    int32_t items[11];
};
const Outfit& OutfitOf(int i, bool male);

// Dresses the record of player i in its outfit for the record's sex: the sex's basic parts
// and the outfit's items worn over them, every other slot empty.
void DressApart(CPlayerInfo& record, int i);

// The avatar wears what the record wears: in each slot the record fills, the part is the
// mesh of that item's dress-table model.
::testing::AssertionResult WearsItsItems(const CAvatar& avatar, const CPlayerInfo& record);

} // namespace test
