// Item ids and part kinds, and the three process-wide tables that turn item ids into model
// names: the dress table ("dress.txt"), the pet dress table ("petdress.txt") and the pet
// head-ear table ("petheadear.txt"), all read from Datas.bin once at start-up.
//
// Text formats, one record a line, fields separated by blanks; a line short of its fields
// is skipped, a later line with the same id replaces the earlier entry:
//   dress.txt, petdress.txt   "%d %s"   item id, model name (one token, cut to 99 chars)
//   petheadear.txt            twelve numbers: key, model item, third, offset y, offset z,
//                             offset x, angle x, angle z, angle y (degrees), scale x,
//                             scale z, scale y
// A name holding no kind substring keeps the kind of the line before; the first line of a
// file has kNoPartKind then.
//
// Loader threads dress avatars while the main thread does: every table is locked, and a
// look-up hands out a copy.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "data/PlayerInfo.h"

// Part kinds of male items; female items add 100 (the female set is 200).
enum PartKind : uint32_t {
    kPartFace = 0,
    kPartHair = 1,
    kPartCoat = 2,
    kPartTrousers = 3,
    kPartHand = 4,
    kPartShoes = 5,
    kPartExpression = 6,
    kPartGlasses = 7,
    kPartWings = 8,
    kPartBell = 9,
    kPartOnePiece = 50, // covers the trousers slot
    kPartStarFace = 51, // covers face, expression and glasses
    kPartMask = 57,
    kPartSetMale = 201,
    kPartSetFemale = 200,
    kFemaleKindStep = 100,
    kNoPartKind = 0xFFFFFFFFu, // a name without a kind substring, or an added empty entry
};

// Avatar part slots: kinds 0 to 9, and slot 10 for the record's eleventh equipment slot.
constexpr int kAvatarSlotCount = 11;

// Item ids with a meaning of their own.
constexpr int32_t kFirstGlowItem = 40000; // first material scrolls, to 49999
constexpr int32_t kLastGlowItem = 49999;
constexpr int32_t kFirstBasicMale = 900001;   // face, hair, coat, trousers, hand, shoes
constexpr int32_t kFirstBasicFemale = 900007; // the same for female avatars
constexpr int32_t kFirstPetKindId = 1000000;  // ten pet kinds
constexpr int32_t kPetKindCount = 10;
constexpr int32_t kFirstPetBody = 1010000; // + n: default body of pet kind 1000000 + n
constexpr int32_t kFirstPetCoat = 1020000; // + n: default coat
constexpr int32_t kFirstHeadEarItem = 1040000;

inline bool IsGlowItem(int32_t id) {
    return id >= kFirstGlowItem && id <= kLastGlowItem;
}
inline bool IsPetKindId(int64_t id) {
    return id >= kFirstPetKindId && id < kFirstPetKindId + kPetKindCount;
}

// Pet part kinds and the pet kind "every pet".
constexpr uint32_t kPetPartBody = 0;
constexpr uint32_t kPetPartCoat = 1;
constexpr uint32_t kPetPartHeadEar = 2;
constexpr uint32_t kPetKindAll = 100;

struct DressEntry {
    std::string modelName;
    std::string displayModelName; // the name an item shown alone uses
    uint32_t partKind = kNoPartKind;
};

struct PetDressEntry {
    std::string modelName;
    std::string displayModelName;
    uint32_t petPartKind = kNoPartKind;
    uint32_t petKind = kNoPartKind;
};

struct HeadEarRecord {
    int32_t key = 0;
    int32_t modelItem = 0; // pet dress id whose model is the head-ear
    int32_t third = 0;
    float offset[3] = {};
    float angle[3] = {}; // radians
    float scale[3] = {};
};

// The key of head-ear item on pet kind petValue: (item - 1040000) x 100 + petValue, in 64
// bits (both come from the server); false when it leaves the 32-bit key range.
bool HeadEarKey(int32_t item, int32_t petValue, int32_t* key);

template <class T> class CIdTable {
public:
    // The entry of id; an id the table lacks gets an empty entry, as every caller sees it.
    T Get(int32_t id) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_map[id];
    }
    // Without adding: false when id has no entry.
    bool Find(int32_t id, T* out) const {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_map.find(id);
        if (it == m_map.end()) {
            return false;
        }
        if (out) {
            *out = it->second;
        }
        return true;
    }
    void Put(int32_t id, const T& value) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_map[id] = value;
    }
    size_t Size() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_map.size();
    }
    // A copy of every entry (tools, tests, lists).
    std::map<int32_t, T> Snapshot() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_map;
    }
    // Tests only: the game never empties a table.
    void Clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_map.clear();
    }

private:
    mutable std::mutex m_lock;
    std::map<int32_t, T> m_map;
};

using CDressTable = CIdTable<DressEntry>;
using CPetDressTable = CIdTable<PetDressEntry>;
using CHeadEarTable = CIdTable<HeadEarRecord>;

CDressTable& GetDressTable();
CPetDressTable& GetPetDressTable();
CHeadEarTable& GetPetHeadEarTable();

// The companion's older loader: no prop suffix ("_man_daoju", "_woman_daoju"), and second
// names only for coats, trousers, shoes and one-pieces and for the items 1421 to 1432.
enum class DressVariant { kGame, kCompanion };

// Each selects Datas.bin and reads its file into the table: false when the file is missing
// (the table stays as it was).
bool LoadDressTable(DressVariant variant = DressVariant::kGame);
bool LoadPetDress();
bool LoadPetHeadEar();

// The line readers of the three files, over a text in memory (the loaders and the fuzz
// target use them). size bytes; the text needs no terminating zero.
void ParseDressTable(const char* text, size_t size, CDressTable* table);
// The same with the loader of a variant.
void ParseDressTableAs(const char* text, size_t size, CDressTable* table, DressVariant variant);
void ParsePetDress(const char* text, size_t size, CPetDressTable* table);
void ParsePetHeadEar(const char* text, size_t size, CHeadEarTable* table);

// One entry from one line's id and name.
DressEntry MakeDressEntry(int32_t id, const char* name, uint32_t previousKind,
                          DressVariant variant = DressVariant::kGame);
PetDressEntry MakePetDressEntry(const char* name, const PetDressEntry& previous);
