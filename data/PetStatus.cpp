/*
 * Decodes the status into a local copy and hands it out only after a clean read, so a truncated
 * message leaves the caller's values as they were.
 */
#include "data/PetStatus.h"

#include "data/MsgReader.h"
#include "data/PlayerInfo.h"

bool ReadPetStatus(CMsg& msg, PetStatus& out, const char* who) {
    CMsgReader r(msg);
    PetStatus s;
    r >> s.level >> s.value >> s.satiety >> s.mood >> s.third;
    if (!r.Ok()) {
        return r.Drop(who);
    }
    out = s;
    return true;
}

void ApplyPetStatus(const PetStatus& status, CPetEntry& pet) {
    pet.petLevel = status.level;
    pet.petExp = static_cast<int32_t>(status.value);
    pet.fullness = status.satiety;
    pet.mood = status.mood;
    pet.actionPoints = status.third;
}
