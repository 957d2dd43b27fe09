// The shown pet's status as the server reports it (11019): one reader for every state that
// keeps the pet up to date.
#pragma once

#include <cstdint>

#include "platform/net/Netvio.h"

struct CPetEntry;

struct PetStatus {
    uint8_t level = 0;
    uint32_t value = 0; // the pet's experience
    int16_t satiety = 0;
    int16_t mood = 0;
    int16_t third = 0; // action points
};

// Reads the whole message; false (logged once as dropped by who) when it is cut short.
bool ReadPetStatus(CMsg& msg, PetStatus& out, const char* who);
// Stores the status in the pet record.
void ApplyPetStatus(const PetStatus& status, CPetEntry& pet);
