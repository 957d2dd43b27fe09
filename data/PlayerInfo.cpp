/*
 * Manages the pet entries a player record owns and fills in its default look. The shown pet is
 * null, one of the record's own slots, or a separate room pet held by the record, and the two
 * setters keep that choice and its ownership together. Copying duplicates the entries and points
 * the copy's shown pet at its own duplicate, so two records never share one. Assignment must free
 * the old entries before copying over them.
 */
#include "data/PlayerInfo.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int32_t kDefaultPartMale = 900001;
constexpr int32_t kDefaultPartFemale = 900007;
constexpr int kDefaultPartKinds = 6;

} // namespace

CPlayerInfo::CPlayerInfo() {
    Reset();
    // Reset leaves the equipped slots alone, and their initial zero does not count as empty to
    // FillDefaultParts, so they are marked empty here.
    std::fill(std::begin(equippedItems), std::end(equippedItems), kEmptyItem);
}

CPlayerInfo::CPlayerInfo(const CPlayerInfo& other) {
    CopyFrom(other);
}

CPlayerInfo& CPlayerInfo::operator=(const CPlayerInfo& other) {
    // Without this test, self-assignment would free the pets it is about to copy.
    if (this != &other) {
        FreePets();
        CopyFrom(other);
    }
    return *this;
}

CPlayerInfo::~CPlayerInfo() {
    FreePets();
}

void CPlayerInfo::FreePets() {
    for (CPetEntry*& pet : pets) {
        delete pet;
        pet = nullptr;
    }
    shownPet = nullptr;
    m_roomPet.reset();
}

void CPlayerInfo::CopyFrom(const CPlayerInfo& other) {
    PlayerValues::operator=(other);

    // Eight fresh entries, copies where the source has one; the shown pet follows.
    shownPet = nullptr;
    // Overwrites the slots without deleting, so the caller must have freed them. A null source
    // slot becomes a blank entry, which means a copy has eight entries even when its source had
    // none.
    for (int i = 0; i < kPetSlots; ++i) {
        pets[i] = other.pets[i] ? new CPetEntry(*other.pets[i]) : new CPetEntry();
        if (other.shownPet && other.shownPet == other.pets[i]) {
            shownPet = pets[i];
        }
    }
    if (other.shownPet && !shownPet) {
        m_roomPet = std::make_unique<CPetEntry>(*other.shownPet);
        shownPet = m_roomPet.get();
    }
}

void CPlayerInfo::Reset() {
    name[0] = partnerName[0] = familyName[0] = familyTitle[0] = '\0';
    sex = coupleLevelIn = coupleLevel = age = openInfo = reservedByte = 0;
    skinTone = team = ready = 0;
    isListed = onlineFlag = openBill = openInvite = 1;
    std::fill(std::begin(partIds), std::end(partIds), kEmptyItem);
    level = experience = gamesPlayed = wins = draws = losses = charm = 0;
    std::fill(std::begin(reservedValuesA), std::end(reservedValuesA), 0);
    perfectCount = coolCount = badCount = goodCount = missCount = 0;
    std::fill(std::begin(reservedValuesB), std::end(reservedValuesB), 0);
    gCoins = mCoins = reservedValueC = privity = energyMat = energyKeyboard = 0;
    familyId = -1;
    familyByte = 0;
    familyContribution = 0;
    familyPost = 0;
    yPoints = 0;
    badgeValues[0] = 0;
    extraText[0] = city[0] = profileText[0] = '\0';
    bodySize = 0;
    roomNumber = -1;
    smallSpeakerCount = mvpCount = reviveCount = 0;
    petWordCounts[0] = petWordCounts[1] = 0;
    isFriend = inChannel = 0;
    rankPosition = points = 0;
    std::fill(std::begin(itemCounts), std::end(itemCounts), 0);
    item100889Count = 0;
    std::fill(std::begin(functionItems), std::end(functionItems), FunctionItem{});
    isBlacklisted = 0;
    pose = 255;
    danGrade = weeklyScore = 0;
    profileShort = 0;
    companionHours = 0;
    luck = 0;
    std::fill(std::begin(storageSlots), std::end(storageSlots), 0);
    petCount = 0;
    carriedPetId = -1;
    FreePets();
    roomFlagA = roomFlagB = 1;
    std::fill(std::begin(roomValues), std::end(roomValues), 0);
    onlineTimeMode = 0;
    onlineMinutes = 0;
    item100876Count = 0;
}

void CPlayerInfo::FillDefaultParts() {
    // Male parts run from 900001 to 900006 and female ones from 900007 to 900012: kind 3 gives
    // 900004 or 900010.
    const int32_t base = sex != 0 ? kDefaultPartMale : kDefaultPartFemale;
    for (int kind = 0; kind < kDefaultPartKinds; ++kind) {
        if (partIds[kind] == kEmptyItem) {
            partIds[kind] = base + kind;
        }
        if (equippedItems[kind] == kEmptyItem) {
            equippedItems[kind] = partIds[kind];
        }
    }
}

void CPlayerInfo::SetRoomPet(std::unique_ptr<CPetEntry> entry) {
    // The move frees any earlier room pet, so shownPet has to be set again straight afterwards.
    m_roomPet = std::move(entry);
    shownPet = m_roomPet.get();
}

void CPlayerInfo::ShowOwnPet(CPetEntry* entry) {
    // Showing the room pet again keeps it: releasing it first would show freed memory.
    if (entry == nullptr || entry != m_roomPet.get()) {
        m_roomPet.reset();
    }
    shownPet = entry;
}
