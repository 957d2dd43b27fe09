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
    std::fill(std::begin(equippedItems), std::end(equippedItems), kEmptyItem);
}

CPlayerInfo::CPlayerInfo(const CPlayerInfo& other) {
    CopyFrom(other);
}

CPlayerInfo& CPlayerInfo::operator=(const CPlayerInfo& other) {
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
    // Every field but the owned entries is a plain value: copy them by name.
    std::copy(std::begin(other.name), std::end(other.name), name);
    sex = other.sex;
    coupleLevelIn = other.coupleLevelIn;
    std::copy(std::begin(other.partnerName), std::end(other.partnerName), partnerName);
    coupleLevel = other.coupleLevel;
    age = other.age;
    unusedByteA = other.unusedByteA;
    openBill = other.openBill;
    openInvite = other.openInvite;
    openInfo = other.openInfo;
    reservedByte = other.reservedByte;
    skinTone = other.skinTone;
    team = other.team;
    ready = other.ready;
    isListed = other.isListed;
    unusedByteB = other.unusedByteB;
    onlineFlag = other.onlineFlag;
    appearanceByte = other.appearanceByte;
    std::copy(std::begin(other.partIds), std::end(other.partIds), partIds);
    level = other.level;
    experience = other.experience;
    gamesPlayed = other.gamesPlayed;
    wins = other.wins;
    draws = other.draws;
    losses = other.losses;
    charm = other.charm;
    std::copy(std::begin(other.reservedValuesA), std::end(other.reservedValuesA), reservedValuesA);
    perfectCount = other.perfectCount;
    coolCount = other.coolCount;
    badCount = other.badCount;
    goodCount = other.goodCount;
    missCount = other.missCount;
    std::copy(std::begin(other.reservedValuesB), std::end(other.reservedValuesB), reservedValuesB);
    gCoins = other.gCoins;
    mCoins = other.mCoins;
    reservedValueC = other.reservedValueC;
    privity = other.privity;
    energyMat = other.energyMat;
    energyKeyboard = other.energyKeyboard;
    std::copy(std::begin(other.familyName), std::end(other.familyName), familyName);
    familyId = other.familyId;
    familyByte = other.familyByte;
    familyContribution = other.familyContribution;
    familyPost = other.familyPost;
    std::copy(std::begin(other.familyTitle), std::end(other.familyTitle), familyTitle);
    yPoints = other.yPoints;
    std::copy(std::begin(other.badgeValues), std::end(other.badgeValues), badgeValues);
    std::copy(std::begin(other.extraText), std::end(other.extraText), extraText);
    std::copy(std::begin(other.equippedItems), std::end(other.equippedItems), equippedItems);
    std::copy(std::begin(other.reservedValuesD), std::end(other.reservedValuesD), reservedValuesD);
    bodySize = other.bodySize;
    roomNumber = other.roomNumber;
    smallSpeakerCount = other.smallSpeakerCount;
    mvpCount = other.mvpCount;
    reviveCount = other.reviveCount;
    std::copy(std::begin(other.petWordCounts), std::end(other.petWordCounts), petWordCounts);
    std::copy(std::begin(other.city), std::end(other.city), city);
    std::copy(std::begin(other.qqText), std::end(other.qqText), qqText);
    std::copy(std::begin(other.profileText), std::end(other.profileText), profileText);
    std::copy(std::begin(other.constellation), std::end(other.constellation), constellation);
    isFriend = other.isFriend;
    inChannel = other.inChannel;
    wearSlots = other.wearSlots;
    itemSlots = other.itemSlots;
    rankPosition = other.rankPosition;
    std::copy(std::begin(other.itemCounts), std::end(other.itemCounts), itemCounts);
    points = other.points;
    std::copy(std::begin(other.functionItems), std::end(other.functionItems), functionItems);
    std::copy(std::begin(other.equippedBagSlots), std::end(other.equippedBagSlots),
              equippedBagSlots);
    isBlacklisted = other.isBlacklisted;
    pose = other.pose;
    danGrade = other.danGrade;
    danPoints = other.danPoints;
    weeklyScore = other.weeklyScore;
    std::copy(std::begin(other.reservedValuesE), std::end(other.reservedValuesE), reservedValuesE);
    profileShort = other.profileShort;
    std::copy(std::begin(other.reservedValuesF), std::end(other.reservedValuesF), reservedValuesF);
    companionHours = other.companionHours;
    luck = other.luck;
    std::copy(std::begin(other.storageSlots), std::end(other.storageSlots), storageSlots);
    petCount = other.petCount;
    carriedPetId = other.carriedPetId;
    roomFlagA = other.roomFlagA;
    roomFlagB = other.roomFlagB;
    std::copy(std::begin(other.roomValues), std::end(other.roomValues), roomValues);
    onlineTimeMode = other.onlineTimeMode;
    onlineMinutes = other.onlineMinutes;
    std::copy(std::begin(other.reservedTail), std::end(other.reservedTail), reservedTail);
    item100876Count = other.item100876Count;

    // Eight fresh entries, copies where the source has one; the shown pet follows.
    shownPet = nullptr;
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
    m_roomPet = std::move(entry);
    shownPet = m_roomPet.get();
}

void CPlayerInfo::ShowOwnPet(CPetEntry* entry) {
    m_roomPet.reset();
    shownPet = entry;
}
