#include "tools/loopback/WorldPetAnswers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

namespace {

using Replies = std::vector<CMsg>;

constexpr uint8_t kAnswerResting = 0;
constexpr uint8_t kAnswerCarried = 1;
constexpr uint8_t kAnswerRanAway = 2;
constexpr uint8_t kAnswerExploring = 3;
constexpr int32_t kAnswerClaimPrice = 500;     // M coins
constexpr uint32_t kAnswerSpacePrice = 1000;   // G coins
constexpr uint8_t kAnswerSpaceStep = 4;
constexpr uint8_t kAnswerSpaceMost = 40;
constexpr int16_t kAnswerFull = 100;
constexpr uint32_t kAnswerBadFood = 1090000;
constexpr uint32_t kAnswerCandy = 1090005;
constexpr uint32_t kAnswerWornPrice = 100;     // G coins a worn-type item sells for
constexpr uint32_t kAnswerFoodPrice = 20;
constexpr uint32_t kAnswerRenewPrice = 300;    // G coins for 7 more days
constexpr uint16_t kAnswerRenewDays = 7;

Pet* AnswerPet(World& w, uint32_t id) {
    for (Pet& p : w.player.pets) {
        if (static_cast<uint32_t>(p.uid) == id) {
            return &p;
        }
    }
    return nullptr;
}

BagItem* AnswerItem(World& w, uint16_t slot) {
    for (BagItem& i : w.petItems) {
        if (i.slot == slot) {
            return &i;
        }
    }
    return nullptr;
}

// The storage areas 1000 items, 1100 head, 1200 cloth, 1300 face, and the pet-space
// counter of each (head, cloth, face, items).
uint32_t AnswerArea(uint16_t slot) {
    return slot >= 1300 ? 1300 : slot >= 1200 ? 1200 : slot >= 1100 ? 1100 : 1000;
}

int AnswerCounter(uint32_t area) {
    switch (area) {
    case 1100: return 0;
    case 1200: return 1;
    case 1300: return 2;
    case 1000: return 3;
    default: return -1;
    }
}

// The worn place of a worn-type item: cloth first, face second, head third.
int AnswerWornPlace(uint16_t slot) {
    const uint32_t area = AnswerArea(slot);
    return area == 1100 ? 2 : area == 1300 ? 1 : 0;
}

int32_t AnswerSaturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

CMsg AnswerResult(uint16_t id, int32_t result, uint32_t after) {
    Wire w(id);
    w.I32(result).U32(after);
    return w.Done();
}

// 11005's record of one item, as the storage holds it after the use.
void AnswerUsedRecord(Wire& w, const BagItem& item) {
    w.U16(item.slot).U32(item.id).U16(item.count).Str(item.text).U8(item.byteBefore);
    w.Str(item.note).U16(item.value);
}

CMsg AnswerUseFailed(int32_t result) {
    Wire w(11005);
    w.I32(result);
    return w.Done();
}

// A food or candy from the item tab, given to the pet.
CMsg AnswerFeed(World& w, BagItem& item, Pet& pet) {
    if (pet.expired != 0) {
        return AnswerUseFailed(-8);
    }
    if (item.id < 1090000 || item.id > 1099999) {
        return AnswerUseFailed(-4);
    }
    bool sick = false;
    if (item.id == kAnswerCandy) {
        if (pet.mood >= kAnswerFull) {
            return AnswerUseFailed(-9);
        }
        pet.mood = static_cast<int16_t>(std::min<int>(pet.mood + 10, kAnswerFull));
    } else {
        if (pet.fullness >= kAnswerFull) {
            return AnswerUseFailed(-7);
        }
        static constexpr int kGain[] = {20, 50, kAnswerFull, 10, 80};
        const uint32_t k = item.id - 1090000;
        const int gain = k < 5 ? kGain[k] : 10;
        // Cheap food upsets an already well-fed pet.
        sick = item.id == kAnswerBadFood && pet.fullness >= 70;
        const int after = sick ? pet.fullness - 5 : pet.fullness + gain;
        pet.fullness = static_cast<int16_t>(std::clamp(after, 0, int{kAnswerFull}));
    }
    item.count = static_cast<uint16_t>(item.count > 0 ? item.count - 1 : 0);
    Wire r(11005);
    r.I32(0).U32(1);
    AnswerUsedRecord(r, item);
    if (item.id == kAnswerBadFood) {
        r.U8(sick ? 1 : 0);
    }
    if (item.count == 0) {
        const uint16_t slot = item.slot;
        std::erase_if(w.petItems, [slot](const BagItem& i) { return i.slot == slot; });
    }
    return r.Done();
}

// A worn-type item put on the pet, or taken off when it wears it.
CMsg AnswerDress(BagItem& item, Pet& pet) {
    bool off = false;
    for (int16_t& worn : pet.extra) {
        if (worn == static_cast<int16_t>(item.slot)) {
            worn = 0;
            off = true;
        }
    }
    if (!off) {
        if (item.lastByte != 0) {
            return AnswerUseFailed(-3);
        }
        pet.extra[AnswerWornPlace(item.slot)] = static_cast<int16_t>(item.slot);
    }
    Wire r(11005);
    r.I32(0).U32(1);
    AnswerUsedRecord(r, item);
    return r.Done();
}

bool AnswerIsWorn(const World& w, uint16_t slot) {
    for (const Pet& p : w.player.pets) {
        for (int16_t worn : p.extra) {
            if (worn != 0 && static_cast<uint16_t>(worn) == slot) {
                return true;
            }
        }
    }
    return false;
}

int32_t AnswerRenewalPrice(int32_t type) {
    switch (type) {
    case 1000000: case 1000001: return 6300;
    case 1000002: case 1000008: case 1000005: return 5100;
    case 1000003: return 5300;
    case 1000004: return 4900;
    case 1000006: case 1000007: return 8800;
    case 1000009: return 6700;
    default: return 0;
    }
}

int32_t AnswerType(const Pet& p) {
    return p.value >= 1000000 && p.value <= 1000009 ? p.value : p.kind;
}

} // namespace

int32_t PetStateChange(World& w, uint32_t petId, uint32_t state) {
    Pet* pet = AnswerPet(w, petId);
    if (pet == nullptr) {
        return -5;
    }
    if (pet->expired != 0) {
        return -6;
    }
    Pet* exploring = nullptr;
    for (Pet& p : w.player.pets) {
        if (p.state == kAnswerExploring) {
            exploring = &p;
        }
    }
    switch (state) {
    case kAnswerResting:
        if (pet->state != kAnswerCarried) {
            return -1;
        }
        pet->state = kAnswerResting;
        pet->carried = 0;
        return 0;
    case kAnswerCarried:
        if (pet->state != kAnswerResting) {
            return -1;
        }
        if (exploring != nullptr) {
            return -2;
        }
        for (Pet& p : w.player.pets) {
            if (p.state == kAnswerCarried) {
                p.state = kAnswerResting;
                p.carried = 0;
            }
        }
        pet->state = kAnswerCarried;
        pet->carried = 1;
        w.player.carriedPet = pet->uid;
        return 0;
    case kAnswerExploring:
        if (pet->state != kAnswerCarried) {
            return -7;
        }
        if (exploring != nullptr) {
            return -3;
        }
        if (pet->fullness <= 0) {
            return -9;
        }
        pet->state = kAnswerExploring;
        pet->carried = 0;
        w.player.carriedPet = -1;
        return 0;
    default:
        return -1;
    }
}

void AttachPetAnswers(CLoopbackServer& server, World& w) {
    World* world = &w;
    server.SetReply(11000, [world](CLoopbackServer::ConnId, CMsg& request) {
        uint32_t id = 0, amount = 0;
        request >> id >> amount;
        if (request.IsShort()) {
            return Replies{};
        }
        Pet* pet = AnswerPet(*world, id);
        int32_t result = 0;
        uint32_t spent = 0;
        if (pet == nullptr) {
            result = -2;
        } else if (pet->state != kAnswerRanAway) {
            result = -3;
        } else if (world->player.mCoins < kAnswerClaimPrice) {
            result = -1;
        } else {
            pet->state = kAnswerResting;
            world->player.mCoins -= kAnswerClaimPrice;
            spent = kAnswerClaimPrice;
        }
        Wire r(11001);
        r.I32(result).U32(id).U32(spent);
        return Replies{r.Done()};
    });
    server.SetReply(11002, [world](CLoopbackServer::ConnId, CMsg& request) {
        uint32_t id = 0;
        request >> id;
        if (request.IsShort()) {
            return Replies{};
        }
        auto& pets = world->player.pets;
        const auto before = pets.size();
        std::erase_if(pets, [id](const Pet& p) { return static_cast<uint32_t>(p.uid) == id; });
        return Replies{AnswerResult(11003, pets.size() < before ? 0 : -1, id)};
    });
    server.SetReply(11004, [world](CLoopbackServer::ConnId, CMsg& request) {
        uint16_t slot = 0;
        uint32_t id = 0;
        request >> slot >> id;
        if (request.IsShort()) {
            return Replies{};
        }
        BagItem* item = AnswerItem(*world, slot);
        Pet* pet = AnswerPet(*world, id);
        if (item == nullptr) {
            return Replies{AnswerUseFailed(-2)};
        }
        if (pet == nullptr) {
            return Replies{AnswerUseFailed(-5)};
        }
        if (AnswerArea(slot) == 1000) {
            if (pet->state != kAnswerCarried) {
                return Replies{AnswerUseFailed(-6)};
            }
            return Replies{AnswerFeed(*world, *item, *pet)};
        }
        return Replies{AnswerDress(*item, *pet)};
    });
    server.SetReply(11006, [world](CLoopbackServer::ConnId, CMsg& request) {
        // Rest and carry send their state in one byte, exploring in four.
        const bool wide = request.Body().size() >= 8;
        uint32_t id = 0, state = 0;
        request >> id;
        if (wide) {
            request >> state;
        } else {
            uint8_t narrow = 0;
            request >> narrow;
            state = narrow;
        }
        if (request.IsShort()) {
            return Replies{};
        }
        if (wide != (state == kAnswerExploring)) {
            return Replies{AnswerResult(11007, -1, id)};
        }
        return Replies{AnswerResult(11007, PetStateChange(*world, id, state), id)};
    });
    server.SetReply(11008, [world](CLoopbackServer::ConnId, CMsg& request) {
        uint32_t area = 0;
        request >> area;
        if (request.IsShort()) {
            return Replies{};
        }
        const int counter = AnswerCounter(area);
        int32_t result = 0;
        uint32_t size = 0;
        if (counter < 0) {
            result = -1;
        } else {
            uint8_t& space = world->player.storage[counter];
            size = space;
            if (space >= kAnswerSpaceMost) {
                result = -2;
            } else if (world->player.gCoins < static_cast<int32_t>(kAnswerSpacePrice)) {
                result = -1;
            } else {
                space = static_cast<uint8_t>(std::min<int>(space + kAnswerSpaceStep, kAnswerSpaceMost));
                size = space;
                world->player.gCoins -= static_cast<int32_t>(kAnswerSpacePrice);
            }
        }
        Wire r(11009);
        r.U32(area).I32(result).U32(result == 0 ? kAnswerSpacePrice : 0).U32(size);
        return Replies{r.Done()};
    });
    server.SetReply(11016, [world](CLoopbackServer::ConnId, CMsg& request) {
        uint16_t slot = 0;
        request >> slot;
        if (request.IsShort()) {
            return Replies{};
        }
        const BagItem* item = AnswerItem(*world, slot);
        int32_t result = -1;
        if (item != nullptr && !AnswerIsWorn(*world, slot)) {
            const uint32_t price = AnswerArea(slot) == 1000 ? kAnswerFoodPrice : kAnswerWornPrice;
            world->player.gCoins = AnswerSaturate(int64_t{world->player.gCoins} + price);
            std::erase_if(world->petItems, [slot](const BagItem& i) { return i.slot == slot; });
            result = 0;
        }
        Wire r(11017);
        r.U16(slot).I32(result);
        return Replies{r.Done()};
    });
    server.SetReply(11020, [world](CLoopbackServer::ConnId, CMsg& request) {
        uint32_t id = 0;
        request >> id;
        if (request.IsShort()) {
            return Replies{};
        }
        Pet* pet = AnswerPet(*world, id);
        int32_t result = 0;
        if (pet == nullptr) {
            result = 2;
        } else if (pet->expired == 0) {
            result = 3;
        } else if (AnswerRenewalPrice(AnswerType(*pet)) == 0) {
            result = 5;
        } else if (world->player.mCoins < AnswerRenewalPrice(AnswerType(*pet))) {
            result = 4;
        } else {
            world->player.mCoins -= AnswerRenewalPrice(AnswerType(*pet));
            pet->expired = 0;
            pet->expiry = "2099年01月01日";
        }
        Wire r(11021);
        r.U32(id).I32(result);
        return Replies{r.Done()};
    });
    server.SetReply(11022, [world](CLoopbackServer::ConnId, CMsg&) {
        // The explorer comes back carried; any other carried pet rests.
        Pet* back = nullptr;
        for (Pet& p : world->player.pets) {
            if (p.state == kAnswerExploring) {
                back = &p;
            }
        }
        const int32_t result = back != nullptr ? 0 : -1;
        for (Pet& p : world->player.pets) {
            if (back != nullptr && p.state == kAnswerCarried) {
                p.state = kAnswerResting;
                p.carried = 0;
            }
        }
        if (back != nullptr) {
            back->state = kAnswerCarried;
            back->carried = 1;
            world->player.carriedPet = back->uid;
        }
        Wire r(11023);
        r.I32(result);
        return Replies{r.Done()};
    });
    // The bag's and the house's slots go on to the answer set before this one.
    const CLoopbackServer::Reply priceBefore = server.GetReply(5006);
    server.SetReply(5006, [world, priceBefore](CLoopbackServer::ConnId conn, CMsg& request) {
        uint16_t slot = 0;
        request >> slot;
        const BagItem* item = request.IsShort() ? nullptr : AnswerItem(*world, slot);
        if (item == nullptr) {
            request.Clear();
            return priceBefore ? priceBefore(conn, request) : Replies{};
        }
        const bool food = AnswerArea(slot) == 1000;
        Wire r(5007);
        r.I32(0).Str(item->note).U32(food ? kAnswerFoodPrice : kAnswerWornPrice);
        r.U16(food ? 0 : kAnswerRenewDays).U8(0).U32(food ? 0 : kAnswerRenewPrice);
        return Replies{r.Done()};
    });
    const CLoopbackServer::Reply renewBefore = server.GetReply(7010);
    server.SetReply(7010, [world, renewBefore](CLoopbackServer::ConnId conn, CMsg& request) {
        uint16_t slot = 0;
        request >> slot;
        BagItem* item = request.IsShort() ? nullptr : AnswerItem(*world, slot);
        if (item == nullptr) {
            request.Clear();
            return renewBefore ? renewBefore(conn, request) : Replies{};
        }
        int32_t result = 0;
        if (AnswerArea(slot) == 1000 || world->player.gCoins < static_cast<int32_t>(kAnswerRenewPrice)) {
            result = -1;
        } else {
            world->player.gCoins -= static_cast<int32_t>(kAnswerRenewPrice);
            item->lastByte = 0;
        }
        Wire r(7011);
        r.U16(slot).I32(result);
        return Replies{r.Done()};
    });
}

} // namespace world
