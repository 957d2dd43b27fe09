/*
 * Looks up the pet dance's files and stage positions in fixed tables and advances the cookie
 * counter as a plain value. The point functions check their indices first and write x and z only
 * when they return true.
 */
#include "state/play/PetRules.h"

namespace play {

namespace {

// x, z of layouts 1 to 12 (y is 0); unused entries are (0, 0).
constexpr float kPetLayouts[12][6][2] = {
    {{0, 0}},
    {{-25, 0}, {-50, 50}},
    {{0, 0}, {-50, 50}, {50, 50}},
    {{-25, 0}, {-50, 50}, {50, 50}, {0, 50}},
    {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}},
    {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}, {0, 50}},
    {{-15, -25}},
    {{-15, -25}, {-55, 15}},
    {{-15, -25}, {-55, 15}, {35, 15}},
    {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}},
    {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}, {-90, 50}},
    {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}, {-90, 50}, {85, 50}}};

constexpr float kPetTeams1[3][2][2] = {{{-25, 0}, {-75, 50}}, {{25, 0}, {75, 50}}, {{0, 0}, {0, 0}}};
constexpr float kPetTeams2[2][3][2] = {{{-60, 0}, {-90, 50}, {-30, 50}},
                                       {{60, 0}, {30, 50}, {90, 50}}};
constexpr float kPetTeams3[3][2][2] = {{{-45, 0}, {-75, 50}}, {{15, 0}, {-15, 50}}, {{75, 0}, {45, 50}}};

} // namespace

const char* PetRoutineFile(uint8_t index) {
    static constexpr const char* kFiles[3] = {"10955(P).dps", "10978(P).dps", "10984(P).dps"};
    return index < 3 ? kFiles[index] : nullptr;
}

bool PetLayoutPoint(uint32_t layout, uint32_t entry, float* x, float* z) {
    // An entry past the layout's own dancers but below 6 still succeeds and gives (0, 0), so the
    // caller has to keep to the dancer count.
    if (layout < 1 || layout > 12 || entry > 5) {
        return false;
    }
    *x = kPetLayouts[layout - 1][entry][0];
    *z = kPetLayouts[layout - 1][entry][1];
    return true;
}

uint32_t PetTeamSlots(int32_t pairing) {
    // A setting outside 1-3 also gets 3 slots here; PetTeamPoint is what rejects it.
    return pairing == 2 ? 2 : 3;
}

uint32_t PetTeamEntries(int32_t pairing) {
    return pairing == 2 ? 3 : 2;
}

bool PetTeamPoint(int32_t pairing, uint32_t slot, uint32_t entry, float* x, float* z) {
    // The limits follow the pairing because the tables differ in shape: 2 slots by 3 entries for
    // setting 2, 3 by 2 for the others.
    if (pairing < 1 || pairing > 3 || slot >= PetTeamSlots(pairing) ||
        entry >= PetTeamEntries(pairing)) {
        return false;
    }
    const float* p = pairing == 1   ? kPetTeams1[slot][entry]
                     : pairing == 2 ? kPetTeams2[slot][entry]
                                    : kPetTeams3[slot][entry];
    *x = p[0];
    *z = p[1];
    return true;
}

Cookies AddCookie(Cookies c) {
    c.count = static_cast<uint8_t>(c.count + 1);
    // Seven cookies give level 1 and a bar of 40; the tenth gives level 2, filled, and a bar of 0.
    c.level = c.count >= 5 ? static_cast<uint8_t>(c.count / 5) : 0;
    c.bar = static_cast<int32_t>(static_cast<float>(c.count % 5) * 0.2f * 100.0f);
    // After 255 the count wraps to 0, which also divides by 5; the first test keeps that from
    // passing as a completed five.
    c.filled = c.count != 0 && c.count % 5 == 0;
    if (c.filled) {
        c.bar = 0;
    }
    return c;
}

} // namespace play
