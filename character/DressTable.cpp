/*
 * Turns three text files into tables keyed by item id. A loader reads its file whole into a
 * buffer, the matching parser walks it line by line, and each accepted line becomes one entry that
 * is put into the table under the table's own lock. The dress and pet dress parsers derive part
 * kinds from substrings of the model name and carry the last kind forward, so the order of lines
 * matters. The head-ear parser only reorders numbers and converts angles. Parsing works on memory
 * alone, so it can run without the archive.
 */
#include "character/DressTable.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "system/File.h"
#include "system/VecHelpers.h"

namespace {

bool Contains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

// Suffix order decides the kind of a name that holds more than one.
struct KindSuffix {
    // Must start with the five characters "_man_", because KindOf cuts them off to build the
    // female form.
    const char* suffix;
    uint32_t kind;
};
// The leading underscore keeps "_man_coat" from matching inside "_woman_coat", so female names
// fall through to the second pass of KindOf.
constexpr KindSuffix kMaleSuffixes[] = {
    {"_man_face", kPartFace},         {"_man_hair", kPartHair},
    {"_man_coat", kPartCoat},         {"_man_pant", kPartTrousers},
    {"_man_shoes", kPartShoes},       {"_man_hand", kPartHand},
    {"_man_daoju", kPartHand},        {"_man_expression", kPartExpression},
    {"_man_glass", kPartGlasses},     {"_man_mask", kPartMask},
    {"_man_chibang", kPartWings},     {"_man_lingdang", kPartBell},
    {"_man_one", kPartOnePiece},      {"_man_set", kPartSetMale},
    {"_man_starface", kPartStarFace},
};

// The companion's list has no prop suffix.
bool InVariant(const KindSuffix& s, DressVariant variant) {
    return variant == DressVariant::kGame || std::strcmp(s.suffix, "_man_daoju") != 0;
}

// Tries the male suffixes first, then their female forms, and takes the first hit in table order.
// With no hit it returns the kind of the line before.
uint32_t KindOf(const char* name, uint32_t previous, DressVariant variant) {
    for (const KindSuffix& s : kMaleSuffixes) {
        if (InVariant(s, variant) && Contains(name, s.suffix)) {
            return s.kind;
        }
    }
    for (const KindSuffix& s : kMaleSuffixes) {
        if (!InVariant(s, variant)) {
            continue;
        }
        // Skipping five characters turns "_man_coat" into "coat", then "_woman_coat"; its kind is
        // 2 + 100 = 102.
        const std::string female = std::string("_woman_") + (s.suffix + 5);
        if (Contains(name, female.c_str())) {
            // The sets break the step of 100: 201 + 100 would give 301, while the female set is
            // 200.
            return s.kind == kPartSetMale ? static_cast<uint32_t>(kPartSetFemale)
                                          : s.kind + kFemaleKindStep;
        }
    }
    return previous;
}

// Puts an underscore in front of the first dot, so "a_man_coat.an" becomes "a_man_coat_.an". A
// name without a dot comes back unchanged.
std::string InsertBeforeDot(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        return name;
    }
    return name.substr(0, dot) + "_" + name.substr(dot);
}

// Reads every non-empty line of the text (as the archive's line reader does).
template <class F> void ForEachLine(const char* text, size_t size, F&& f) {
    // The line reader stops at a zero byte; it gets its own terminated copy.
    std::vector<char> copy(text, text + size);
    // The added zero also means that an empty text still gives a buffer of one byte.
    copy.push_back(0);
    CMemFile file;
    file.Attach(copy.data(), static_cast<uint32_t>(copy.size()));
    char line[CMemFile::kLineSize];
    while (file.ReadLine(line)) {
        // The buffer is reused for the next line, so f must copy whatever it wants to keep.
        f(line);
    }
}

// The whole file of the archive Datas.bin; false when it is missing.
bool ReadDataFile(const char* name, std::vector<char>* out) {
    // The archive has to be selected before Open, which is given only the entry name.
    SetCurrentArc("Datas.bin");
    CArcEntryFile file;
    if (!file.Open(name)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    out->assign(size, 0);
    const uint32_t got = size ? file.Read(out->data(), size) : 0;
    // Cut to the bytes really read, so a short read leaves no padding zeros for the parser. An
    // empty file gives an empty buffer and still counts as success.
    out->resize(got);
    file.Close();
    return true;
}

} // namespace

// Item 1040003 with pet value 5 gives 3 x 100 + 5 = 305. Keys of different items stay distinct
// while petValue is within 0 to 99. On false, *key is left untouched.
bool HeadEarKey(int32_t item, int32_t petValue, int32_t* key) {
    const int64_t wide =
        (static_cast<int64_t>(item) - kFirstHeadEarItem) * 100 + static_cast<int64_t>(petValue);
    if (wide < INT32_MIN || wide > INT32_MAX) {
        return false;
    }
    *key = static_cast<int32_t>(wide);
    return true;
}

// The display name and the part kind are worked out separately: the first from loose words
// anywhere in the name, the second from the full suffixes in KindOf.
DressEntry MakeDressEntry(int32_t id, const char* name, uint32_t previousKind,
                          DressVariant variant) {
    const bool game = variant == DressVariant::kGame;
    DressEntry entry;
    entry.modelName = name;
    entry.displayModelName = name;
    if (Contains(name, "coat") || Contains(name, "pant") || Contains(name, "shoes") ||
        Contains(name, "one") || (game && Contains(name, "daoju"))) {
        entry.displayModelName = InsertBeforeDot(entry.modelName);
    } else if ((id >= 1421 && id <= 1432) || (game && (id == 2532 || id == 2533))) {
        // Unlike InsertBeforeDot, this replaces all that follows the first dot: "x.abc" becomes
        // "x_.an".
        const size_t dot = entry.modelName.find('.');
        entry.displayModelName =
            dot == std::string::npos ? std::string(".an") : entry.modelName.substr(0, dot) + "_.an";
    }
    entry.partKind = KindOf(name, previousKind, variant);
    return entry;
}

// Part and animal are inherited separately, so a name that holds only an animal word keeps the
// part kind of the previous entry.
PetDressEntry MakePetDressEntry(const char* name, const PetDressEntry& previous) {
    PetDressEntry entry;
    entry.modelName = name;
    entry.displayModelName = name;
    // A coat whose name holds "all" keeps its model name for display, though it still gets the
    // coat kind below.
    if ((Contains(name, "coat") && !Contains(name, "all")) || Contains(name, "headear")) {
        entry.displayModelName = InsertBeforeDot(entry.modelName);
    }
    if (Contains(name, "face")) {
        entry.petPartKind = kPetPartBody;
    } else if (Contains(name, "coat")) {
        entry.petPartKind = kPetPartCoat;
    } else if (Contains(name, "headear")) {
        entry.petPartKind = kPetPartHeadEar;
    } else {
        entry.petPartKind = previous.petPartKind;
    }
    // The first word found wins. "all" stands last, so a name that also holds an animal word gets
    // that animal.
    static constexpr struct {
        const char* word;
        uint32_t kind;
    } kAnimals[] = {{"xiaomao", 1}, {"xiaogou", 2},  {"laoshu", 0},       {"huanxiong", 3},
                    {"tuzi", 4},    {"xiongmao", 5}, {"xiaozhu", 6},      {"houzi", 7},
                    {"huli", 8},    {"youxihou", 9}, {"all", kPetKindAll}};
    entry.petKind = previous.petKind;
    for (const auto& animal : kAnimals) {
        if (Contains(name, animal.word)) {
            entry.petKind = animal.kind;
            break;
        }
    }
    return entry;
}

void ParseDressTable(const char* text, size_t size, CDressTable* table) {
    ParseDressTableAs(text, size, table, DressVariant::kGame);
}

void ParseDressTableAs(const char* text, size_t size, CDressTable* table, DressVariant variant) {
    // Lives across the callbacks. A skipped line returns before changing it, so the next line
    // inherits from the last accepted one.
    uint32_t kind = kNoPartKind;
    ForEachLine(text, size, [&](const char* line) {
        int id = 0;
        char name[100] = {};
        // The width 99 leaves room for the terminating zero in name.
        if (std::sscanf(line, "%d %99s", &id, name) != 2) {
            return;
        }
        DressEntry entry = MakeDressEntry(id, name, kind, variant);
        kind = entry.partKind;
        table->Put(id, entry);
    });
}

void ParsePetDress(const char* text, size_t size, CPetDressTable* table) {
    PetDressEntry previous;
    ForEachLine(text, size, [&](const char* line) {
        int id = 0;
        char name[100] = {};
        if (std::sscanf(line, "%d %99s", &id, name) != 2) {
            return;
        }
        // The new entry is complete before it overwrites previous, so passing previous as the
        // argument is sound.
        previous = MakePetDressEntry(name, previous);
        table->Put(id, previous);
    });
}

void ParsePetHeadEar(const char* text, size_t size, CHeadEarTable* table) {
    ForEachLine(text, size, [&](const char* line) {
        int v[3] = {};
        float f[9] = {};
        // Values land in local arrays first, so a line with fewer than twelve numbers leaves the
        // table as it was.
        if (std::sscanf(line, "%d %d %d %f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &f[0],
                        &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]) != 12) {
            return;
        }
        HeadEarRecord r;
        r.key = v[0];
        r.modelItem = v[1];
        r.third = v[2];
        // Values 4 to 12 are f[0] to f[8].
        r.offset[0] = f[2];
        // The file lists offsets as y, z, x: the values 1 2 3 are stored as 3, 1, 2.
        r.offset[1] = f[0];
        r.offset[2] = f[1];
        // Angles and scales come as x, z, y, so their last two values swap places. Angles are
        // stored in radians: 90 becomes about 1.5708.
        r.angle[0] = f[3] * kDegToRad;
        r.angle[1] = f[5] * kDegToRad;
        r.angle[2] = f[4] * kDegToRad;
        r.scale[0] = f[6];
        r.scale[1] = f[8];
        r.scale[2] = f[7];
        table->Put(r.key, r);
    });
}

// Built on the first call, which C++ makes thread-safe for a local static; later calls return the
// same object. The two getters below work alike.
CDressTable& GetDressTable() {
    static CDressTable table;
    return table;
}

CPetDressTable& GetPetDressTable() {
    static CPetDressTable table;
    return table;
}

CHeadEarTable& GetPetHeadEarTable() {
    static CHeadEarTable table;
    return table;
}

// Loading adds to what the table holds: a second load replaces matching ids and keeps the others.
// The lock is taken per entry, so another thread can see a half-filled table meanwhile.
bool LoadDressTable(DressVariant variant) {
    std::vector<char> text;
    if (!ReadDataFile("dress.txt", &text)) {
        return false;
    }
    ParseDressTableAs(text.data(), text.size(), &GetDressTable(), variant);
    return true;
}

bool LoadPetDress() {
    std::vector<char> text;
    if (!ReadDataFile("petdress.txt", &text)) {
        return false;
    }
    ParsePetDress(text.data(), text.size(), &GetPetDressTable());
    return true;
}

bool LoadPetHeadEar() {
    std::vector<char> text;
    if (!ReadDataFile("petheadear.txt", &text)) {
        return false;
    }
    ParsePetHeadEar(text.data(), text.size(), &GetPetHeadEarTable());
    return true;
}
