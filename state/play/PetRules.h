// The pet dance mode's rules without a screen: the routine file of a pet-dance index, the
// pets' stage positions and the cookie counter.
#pragma once

#include <cstdint>

namespace play {

// "10955(P).dps", "10978(P).dps" or "10984(P).dps"; null for an index above 2.
const char* PetRoutineFile(uint8_t index);
// Entry (0-5) of layout L = dancers + 6 x layout flag (1-12); false outside the table.
bool PetLayoutPoint(uint32_t layout, uint32_t entry, float* x, float* z);
// Entry of a team slot by the pairing setting 1-3; false where the table has none.
bool PetTeamPoint(int32_t pairing, uint32_t slot, uint32_t entry, float* x, float* z);
// Team slots (3, or 2 with setting 2) and entries per slot (2, or 3 with setting 2).
uint32_t PetTeamSlots(int32_t pairing);
uint32_t PetTeamEntries(int32_t pairing);

struct Cookies {
    uint8_t count = 0; // wraps after 255
    uint8_t level = 0;
    int32_t bar = 0;   // 0-100: 20 a cookie of the current five
    bool filled = false; // this cookie completed five
};
// One cookie more.
Cookies AddCookie(Cookies c);

} // namespace play
