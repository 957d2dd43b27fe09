// The sample's worlds against the sample archive: every player they seat, bring in, change
// or log in (with its pets and their items), as the client reads the world's messages,
// wears clothes, and only items the archive has a model for; the players of a room stand apart on
// its floor; and every room stands on a scene the archive has scenery for.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "character/DressTable.h"
#include "character/StageSceneTables.h"
#include "data/ItemBag.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/d3dx/D3dxMath.h"
#include "platform/text/Gbk.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/GoldenWindow.h"
#include "tests/support/SampleWorld.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldRoom.h"

namespace {

// A file of an archive folder as the client's selection names it ("Datas\Avatar.bin").
bool InArchive(const std::string& folder, const std::string& name) {
    if (name.empty()) {
        return false;
    }
    const std::string path = folder.substr(0, folder.rfind('.')) + "\\" + name;
    return CArcFile::FindEntry(path.c_str()) != nullptr;
}

// The client's models, fresh for each player or room they read; with a local player of
// the name given (none: every player is another's).
struct Models {
    explicit Models(const std::string& local = "")
        : kernel(std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime,
                                           new test::FakeNetHandler)) {
        if (!local.empty()) {
            CPlayerInfo own;
            std::snprintf(own.name, sizeof own.name, "%s", local.c_str());
            users.AddUser(&own, true, true);
        }
    }
    bool Route(const CMsg& msg) { return test::Deliver(msg); }
    std::unique_ptr<CKernel> kernel;
    CUserMgr users;
    CItemBag bag;
    CRoomMgr room;
};

using Faults = std::set<std::string>;

bool IsBasicPart(int32_t item) {
    return item >= kFirstBasicMale && item < kFirstBasicFemale + 6;
}

// The record wears clothes, a coat and trousers (or a one-piece) over the basic body, and
// every item it wears names a dress record whose model the archive holds.
void DressFaults(const CPlayerInfo& rec, Faults& out) {
    const std::string who = plat::GbkToUtf8(rec.name);
    bool onePiece = false;
    for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
        const int32_t item = rec.equippedItems[slot];
        if (item == kEmptyItem) {
            continue;
        }
        const std::string worn =
            who + " wears item " + std::to_string(item) + " in slot " + std::to_string(slot);
        DressEntry entry;
        if (!GetDressTable().Find(item, &entry)) {
            out.insert(worn + ", which has no dress record");
        } else if (!InArchive("Datas\\Avatar.bin", entry.modelName)) {
            out.insert(worn + ", whose model \"" + entry.modelName + "\" the archive lacks");
        }
        onePiece |=
            entry.partKind == kPartOnePiece || entry.partKind == kPartOnePiece + kFemaleKindStep;
    }
    const auto bare = [&rec](int slot) {
        const int32_t item = rec.equippedItems[slot];
        return item == kEmptyItem || IsBasicPart(item);
    };
    if (bare(kPartCoat) && !onePiece) {
        out.insert(who + " wears no coat");
    }
    if (bare(kPartTrousers) && !onePiece) {
        out.insert(who + " wears no trousers");
    }
}

// A name the pet builder can put on a material: a picture, not a mesh.
bool IsPicture(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == "dds" || extension == "png" || extension == "tga" || extension == "bmp";
}

// A pet entry as the pet builder dresses it: the default body and coat of its kind, a worn
// body's or coat's picture, and a head-ear through its record.
void PetFaults(CPetEntry pet, Faults& out) {
    const std::string who =
        "the pet " + plat::GbkToUtf8(pet.petName) + " (value " + std::to_string(pet.petValue) + ")";
    if (IsPetKindId(pet.petValue)) {
        pet.petItems[3] = kFirstPetBody + (pet.petValue - kFirstPetKindId);
        pet.petItems[4] = kFirstPetCoat + (pet.petValue - kFirstPetKindId);
    }
    const auto model = [&who, &out](int32_t item, const char* what, bool picture) {
        const std::string part = who + ": its " + what + " " + std::to_string(item);
        PetDressEntry entry;
        if (!GetPetDressTable().Find(item, &entry)) {
            out.insert(part + " has no pet dress record");
        } else if (!InArchive("Datas\\PetAvatar.bin", entry.modelName)) {
            out.insert(part + " names \"" + entry.modelName + "\", which the archive lacks");
        } else if (picture && !IsPicture(entry.modelName)) {
            out.insert(part + " names \"" + entry.modelName + "\", which is no picture");
        }
    };
    const char* const parts[2] = {"body", "coat"};
    for (int slot = 0; slot < 2; ++slot) {
        model(pet.petItems[3 + slot], parts[slot], false);
        const int32_t worn = pet.petItems[slot];
        if (worn != kEmptyItem && worn != pet.petItems[3 + slot]) {
            model(worn, parts[slot], true); // its picture on the default mesh
        }
    }
    const int32_t headEar = pet.petItems[2] != kEmptyItem ? pet.petItems[2] : pet.petItems[5];
    if (headEar == kEmptyItem) {
        return;
    }
    int32_t key = 0;
    HeadEarRecord record;
    if (!HeadEarKey(headEar, pet.petValue, &key) || !GetPetHeadEarTable().Find(key, &record)) {
        out.insert(who + ": its head-ear " + std::to_string(headEar) + " has no head-ear record");
        return;
    }
    model(record.modelItem, "head-ear", false);
}

void PlayerFaults(const CPlayerInfo& rec, Faults& out) {
    DressFaults(rec, out);
    if (rec.shownPet != nullptr) {
        PetFaults(*rec.shownPet, out);
    }
}

void ExpectNone(const Faults& faults) {
    for (const std::string& fault : faults) {
        ADD_FAILURE() << fault;
    }
}

Faults Prefixed(const std::string& where, const Faults& faults) {
    Faults out;
    for (const std::string& fault : faults) {
        out.insert(where + ": " + fault);
    }
    return out;
}

// A player logged in (the world's own player, or a record of its own in as): its bag, its
// record and its pets' storage as the lobby reads them, and the player as the others in a
// room see it come in (3004), its carried pet with the items the world gives it there.
Faults LoggedInFaults(const world::World& as) {
    Faults own, others;
    {
        Models m;
        m.Route(world::Bag(as.bag));
        m.Route(world::OwnInfo(as.player));
        const CPlayerInfo* me = m.users.GetLocalPlayer();
        if (me == nullptr) {
            return {"the record does not read"};
        }
        DressFaults(*me, own);
        const std::vector<BagItemRecord> stored = test::PetStorage(as);
        for (int i = 0; i < me->petCount; ++i) {
            CPetEntry pet = *me->pets[i];
            WearPetItems(pet, stored);
            PetFaults(pet, own);
        }
    }
    Models m;
    m.Route(world::PlayerIn(0, 1, world::OwnRoomPlayer(as)));
    if (m.room.places[1] == nullptr) {
        return {"the player does not come into a room"};
    }
    PlayerFaults(*m.room.places[1], others);
    Faults out = own;
    for (const std::string& fault : others) {
        out.insert("as the others in a room see it, " + fault);
    }
    return out;
}

// Each room visited as the world plays it: after the entry and after every scripted event,
// every place's player as the client's room model holds it. A new look reaches only the
// room state (3024): the place list once the script has run, which ends the visit, carries
// it to the model.
Faults RoomFaults(const world::World& w, const world::Room& room) {
    Models m(w.player.name);
    Faults faults;
    for (const world::VisitMessage& v : world::RoomVisit(w, room.header.number, true)) {
        m.Route(v.msg);
        for (const CPlayerInfo* rec : m.room.places) {
            if (rec != nullptr) {
                PlayerFaults(*rec, faults);
            }
        }
    }
    return Prefixed("room " + std::to_string(room.header.number), faults);
}

// Where a place's player stands on the room's floor (x, z), as its walk values give it.
D3DXVECTOR2 Spot(const CPlayerInfo& rec) {
    float x = 0, z = 0;
    std::memcpy(&x, &rec.roomValues[0], sizeof x);
    std::memcpy(&z, &rec.roomValues[2], sizeof z);
    return D3DXVECTOR2(x, z);
}

// Once a room's script has run, its players stand on spots of their own, a body's width
// apart: a seat or a join without a spot would stand on the own player's, in the middle.
Faults SpotFaults(const world::World& w, const world::Room& room) {
    constexpr float kApart = 20;
    Models m(w.player.name);
    for (const world::VisitMessage& v : world::RoomVisit(w, room.header.number, true)) {
        m.Route(v.msg);
    }
    Faults faults;
    for (int p = 0; p < CRoomMgr::kPlayerPlaces; ++p) {
        for (int q = p + 1; q < CRoomMgr::kPlayerPlaces; ++q) {
            const CPlayerInfo* a = m.room.places[p];
            const CPlayerInfo* b = m.room.places[q];
            const D3DXVECTOR2 d =
                a != nullptr && b != nullptr ? Spot(*a) - Spot(*b) : D3DXVECTOR2(kApart, 0);
            if (D3DXVec2Length(&d) < kApart) {
                faults.insert(plat::GbkToUtf8(a->name) + " (place " + std::to_string(p) + ") and " +
                              plat::GbkToUtf8(b->name) + " (place " + std::to_string(q) +
                              ") stand " + std::to_string(D3DXVec2Length(&d)) + " apart");
            }
        }
    }
    return Prefixed("room " + std::to_string(room.header.number), faults);
}

Faults SceneFaults(const world::Room& room) {
    const std::string archive = SceneArchiveName(static_cast<int32_t>(room.header.scene));
    if (InArchive(archive, "scene.msh")) {
        return {};
    }
    return {"room " + std::to_string(room.header.number) + " (" +
            plat::GbkToUtf8(room.header.name) + ") plays on scene " +
            std::to_string(room.header.scene) + ", which has no scenery in the archive" +
            (archive.empty() ? std::string() : " (" + archive + ")")};
}

class SampleWorlds : public ::testing::Test {
protected:
    void SetUp() override {
        CArcFile::StartArc((std::string(ZOR_BINARY_DIR) + "/sample/Datas").c_str());
        test::ClearDressTables();
        ASSERT_TRUE(test::LoadSampleDressTables());
    }
    void TearDown() override {
        ClearCurrentArc();
        CArcFile::EndArc();
        test::ClearDressTables();
    }
    // The sample's worlds, as the servers of its roads read them.
    static world::World Sample() {
        world::World w;
        EXPECT_TRUE(test::LoadSampleWorld(w, {"world-modes.txt", "world-bag.txt"}));
        return w;
    }
    // Every logged-in player of w: its own player and the accounts' records.
    static Faults AllLoggedInFaults(const world::World& w) {
        Faults out = Prefixed("the own player", LoggedInFaults(w));
        for (const world::PlayerRecord& r : w.records) {
            world::World as = w;
            as.player = r.player;
            as.bag = r.bag;
            as.petItems = r.petItems;
            const Faults faults = Prefixed("the record of " + r.account, LoggedInFaults(as));
            out.insert(faults.begin(), faults.end());
        }
        return out;
    }
};

TEST_F(SampleWorlds, EveryLoggedInPlayerWearsWhatTheArchiveHolds) {
    ExpectNone(AllLoggedInFaults(Sample()));
}

TEST_F(SampleWorlds, EveryPlayerInTheRoomsWearsWhatTheArchiveHolds) {
    const world::World w = Sample();
    ASSERT_FALSE(w.rooms.empty());
    for (const world::Room& room : w.rooms) {
        ExpectNone(RoomFaults(w, room));
    }
}

TEST_F(SampleWorlds, EveryRoomsPlayersStandApart) {
    const world::World w = Sample();
    for (const world::Room& room : w.rooms) {
        ExpectNone(SpotFaults(w, room));
    }
}

TEST_F(SampleWorlds, EveryRoomStandsOnAStageTheArchiveHasScenery) {
    for (const world::Room& room : Sample().rooms) {
        ExpectNone(SceneFaults(room));
    }
}

// A small world with one of each fault, as the checks above would meet it.
TEST_F(SampleWorlds, AWorldOfFaultsFailsEachCheck) {
    world::World w;
    std::string error;
    ASSERT_TRUE(
        w.Parse(R"(player name=Mira sex=0 hair=2101 coat=2203 trousers=2305 shoes=2507 carry=7
pet kind=1000007 name=Tuft value=1000007 uid=7 carried=1 extra0=1200 extra2=1100 item1=3101
petitem slot=1200 id=1030002 count=1
petitem slot=1100 id=1030000 count=1
room number=9 name=Bare scene=9
seat place=1 name=Kai sex=1 eq2=2299 eq3=2305 carry=8 petkind=1000002 petname=Dot petuid=8
event kind=join after=100 place=2 name=Ivy sex=0 eq3=2331
)",
                error))
        << error;
    const std::vector<std::string> expected[] = {
        {"the own player: the pet Tuft (value 1000007): its body 1030002 names "
         "\"1030002_all_headear.msh\", which is no picture",
         "the own player: the pet Tuft (value 1000007): its head-ear 1030000 has no head-ear "
         "record",
         "the own player: as the others in a room see it, the pet Tuft (value 1000007): its "
         "coat 3101 has no pet dress record"},
        {"room 9: Kai wears item 2299 in slot 2, which has no dress record",
         "room 9: Ivy wears no coat",
         "room 9: the pet Dot (value 0): its body 2147483647 has "
         "no pet dress record"},
        {"room 9: Mira (place 0) and Ivy (place 2) stand 0.000000 apart"},
        {"room 9 (Bare) plays on scene 9, which has no scenery in the archive "
         "(Datas\\Scene\\scn0009.bin)"},
    };
    const Faults found[] = {AllLoggedInFaults(w), RoomFaults(w, w.rooms.front()),
                            SpotFaults(w, w.rooms.front()), SceneFaults(w.rooms.front())};
    for (std::size_t i = 0; i < std::size(found); ++i) {
        for (const std::string& fault : expected[i]) {
            EXPECT_EQ(found[i].count(fault), 1u) << "missing: " << fault;
        }
    }
}

} // namespace
