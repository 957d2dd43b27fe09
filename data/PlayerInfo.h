// The record of one player: the local player and every other user the client knows of.
// A plain value type with fixed GBK text buffers; it owns up to eight pet entries.
#pragma once

#include <cstdint>
#include <memory>

// No item in an item-id field.
constexpr int32_t kEmptyItem = 2147483647;

struct CPetEntry {
    int32_t petKind = -1; // pet item id 1000000-1000009
    char petName[16] = {};
    int32_t petUid = 0; // matches carriedPetId
    char petExpiry[20] = {};
    uint8_t carried = 255; // 1: the carried pet
    int32_t petValue = 0;  // the pet id the game rules test
    uint8_t petLevel = 0;
    int32_t petExp = 0;
    int16_t fullness = 0;
    int16_t mood = 0;
    int16_t actionPoints = 0;
    uint8_t petFlag = 0;
    uint8_t petState = 0;
    int32_t petItems[6] = {kEmptyItem, kEmptyItem, kEmptyItem, kEmptyItem, kEmptyItem, kEmptyItem};
    int16_t petExtra[3] = {};
};

struct FunctionItem {
    int16_t bagSlot = -1;
    int32_t itemId = kEmptyItem;
};

// The record's plain values: everything but the pet entries it owns, copied as they are.
struct PlayerValues {
    static constexpr int kPartSlots = 11;
    static constexpr int kFunctionItems = 20;
    // The part slots of the basic look, in the order messages carry them.
    static constexpr int kBasicPartSlots[] = {1, 2, 3, 5};

    char name[33] = {};
    uint8_t sex = 0; // 1 male
    uint8_t coupleLevelIn = 0;
    char partnerName[17] = {};
    uint8_t coupleLevel = 0;
    uint8_t age = 0;
    uint8_t unusedByteA = 0;
    uint8_t openBill = 1;
    uint8_t openInvite = 1;
    uint8_t openInfo = 0;
    uint8_t reservedByte = 0;
    uint8_t skinTone = 0;
    uint8_t team = 0;
    uint8_t ready = 0;
    uint8_t isListed = 1;
    uint8_t unusedByteB = 0;
    uint8_t onlineFlag = 1;
    uint8_t appearanceByte = 0;
    int32_t partIds[kPartSlots] = {};
    int32_t level = 0;
    int32_t experience = 0;
    int32_t gamesPlayed = 0;
    int32_t wins = 0;
    int32_t draws = 0;
    int32_t losses = 0;
    int32_t charm = 0;
    int32_t reservedValuesA[2] = {};
    int32_t perfectCount = 0;
    int32_t coolCount = 0;
    int32_t badCount = 0;
    int32_t goodCount = 0;
    int32_t missCount = 0;
    int32_t reservedValuesB[4] = {};
    int32_t gCoins = 0;
    int32_t mCoins = 0;
    int32_t reservedValueC = 0;
    int32_t privity = 0;
    int32_t energyMat = 0;
    int32_t energyKeyboard = 0;
    char familyName[260] = {};
    int16_t familyId = -1;
    uint8_t familyByte = 0;
    int32_t familyContribution = 0;
    uint8_t familyPost = 0;
    char familyTitle[263] = {};
    int32_t yPoints = 0;
    uint16_t badgeValues[8] = {};
    char extraText[260] = {};
    int32_t equippedItems[kPartSlots] = {};
    int32_t reservedValuesD[2] = {};
    uint8_t bodySize = 0;
    int32_t roomNumber = -1;
    int32_t smallSpeakerCount = 0;
    int32_t mvpCount = 0;
    int32_t reviveCount = 0;
    int32_t petWordCounts[2] = {}; // the kneel (100895) and hug (100896) items held
    char city[13] = {};
    char qqText[13] = {};
    char profileText[401] = {};
    char constellation[7] = {};
    uint8_t isFriend = 0;
    uint8_t inChannel = 0;
    uint8_t wearSlots = 0;
    uint8_t itemSlots = 0;
    int32_t rankPosition = 0;
    int32_t itemCounts[5] = {};
    int32_t points = 0;
    FunctionItem functionItems[kFunctionItems];
    int16_t equippedBagSlots[kPartSlots] = {};
    uint8_t isBlacklisted = 0;
    uint8_t pose = 255;
    int32_t danGrade = 0;
    int32_t danPoints = 0;
    int32_t weeklyScore = 0;
    int32_t reservedValuesE[3] = {};
    int16_t profileShort = 0;
    int32_t reservedValuesF[2] = {};
    int32_t companionHours = 0;
    int16_t luck = 0;
    uint8_t storageSlots[4] = {};
    uint8_t petCount = 0;
    int32_t carriedPetId = -1;
    uint8_t roomFlagA = 1;
    uint8_t roomFlagB = 1;
    int32_t roomValues[3] = {};
    uint8_t onlineTimeMode = 0;
    int32_t onlineMinutes = 0;
    int32_t reservedTail[7] = {};
    int32_t item100876Count = 0;
    // Counted from the item list by the lobby states.
    int32_t item100889Count = 0;
};

class CPlayerInfo : public PlayerValues {
public:
    static constexpr int kPetSlots = 8;

    CPlayerInfo();
    CPlayerInfo(const CPlayerInfo& other);
    CPlayerInfo& operator=(const CPlayerInfo& other);
    ~CPlayerInfo();

    // Back to the constructed values; the pet entries are freed (a reset record has none).
    void Reset();
    // Empty part slots 0-5 take the default part of the sex; equipped slots still empty
    // take the part.
    void FillDefaultParts();
    bool HasPose() const { return pose < 128; }

    // Makes entry the shown pet, owned by this record (a pet delivered with a room place);
    // null shows none. Releases an earlier owned shown pet.
    void SetRoomPet(std::unique_ptr<CPetEntry> entry);
    // Shows one of the record's own pets (or none); releases an owned room pet.
    void ShowOwnPet(CPetEntry* entry);

    CPetEntry* pets[kPetSlots] = {};
    CPetEntry* shownPet = nullptr;

private:
    void CopyFrom(const CPlayerInfo& other);
    void FreePets();

    // A shown pet that is none of pets: this record's own copy.
    std::unique_ptr<CPetEntry> m_roomPet;
};
