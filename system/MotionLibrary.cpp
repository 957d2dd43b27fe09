/*
 * Turns tables of file names into lists of loaded clips and hands the clips out by position or at
 * random. Load fills the category and pet lists; added pairs, costume sets and listed pet clips
 * join later, on request. Clips are loaded through the resource manager while m_lock is free, and
 * the results are stored under it. A clip that fails to load keeps its place as a null, so
 * positions still match the names and a lookup can return null for a valid index. Clip lookups
 * take the lock, then call At, Pick or PetList, which expect it to be held.
 */
#include "system/MotionLibrary.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "system/File.h"
#include "system/Motion.h"
#include "system/ResourceMgr.h"

CMotionLibrary* g_pMotionLibrary = nullptr;

namespace {

constexpr const char* kMotionArc = "Datas\\Motion.bin";
constexpr const char* kPetMotionArc = "Datas\\petmotion.bin";
constexpr const char* kExtension = ".mot";

// The row is the category and the place in the row is the clip index that GetMotion takes, so
// reordering either changes what callers get. Repeats hold places too: row 34 has mrest0067 at
// indexes 0, 8 and 9, which keeps the clips after them at their numbers.
const std::vector<const char*> kMaleNames[CMotionLibrary::kCategoryCount] = {
    {"mrest0067"},
    {"mrest0036", "mrest0024", "mrest0032", "mrest0028", "mrest0027", "mrest0025", "mrest0034", "mrest0026", "mrest0017", "mrest0018"},
    {"mrest0003", "mrest0002_01", "mrest0002_02", "mrest0002_03", "mrest0007", "mrest0008", "mrest0009", "mrest0010"},
    {"mrest0002_01", "mrest0002_02", "mrest0002_03"},
    {"mrest0004"},
    {"mwin0001"},
    {"mwalk0001"},
    {"mrest0031", "mrest0029"},
    {"mdance0141", "mrest0023"},
    {"mrest0020", "mrest0004"},
    {"mrest0045"},
    {"mrest0050"},
    {"mrest0041", "mrest0042", "mrest0043"},
    {"mrest0044"},
    {"mrest0046", "mrest0060"},
    {"mrest0048", "mrest0061"},
    {"mrest0047", "mrest0062"},
    {"mrest0080"},
    {"mrest0055"},
    {"mrest0052", "mrest0054"},
    {"mrest0065"},
    {"mrest0082"},
    {"mrest0068"},
    {"mrest0069"},
    {"mrest0070", "mrest0071", "mrest0083", "mrest0073", "mrest0074", "mrest0075", "mrest0076", "mrest0084"},
    {"marest0070", "marest0071", "marest0083", "marest0073", "marest0074", "marest0075", "marest0076", "marest0084"},
    {"dance0001_fox"},
    {"mrest0066"},
    {"mrest0058"},
    {"mwalk0002"},
    {"mrest0078", "mrest0079"},
    {"mwin0003"},
    {"mlost0004"},
    {"mwaiting004", "mwaiting007", "mwaiting006", "mwaiting005", "mwaiting003", "mwaiting002", "mwaiting008", "mwaiting001", "mwaiting010", "mwaiting009", "mwaiting012", "mwaiting011"},
    {"mrest0067", "mitem0001_yanwu", "mitem0002_xuanwo", "mitem0003_pingyi", "mitem0004_biansu", "mitem0005_shanshuo", "mitem0006_mangyan", "mitem0009_bolang", "mrest0067", "mrest0067", "mitem0010_luansu", "mitem0011_qingxie", "mitem0012_jinzhongzhao", "mitem0013_zhuanjia", "mitem0014_fanshi", "mitem0015_shengdun"},
    {"mitem0001_tools_win"},
    {"gui_nan", "yongbao_nan"},
    {"xuanzhuan_nan"},
    {"tiaobeishang_nan"},
    {"chouerguang_nan"},
};
// Rows pair with the male table by category, but their lengths can differ: row 3 holds three male
// clips and five female ones, so index 4 is a clip for one sex and null for the other. Ask
// GetMotionCount with the same sex that is passed to GetMotion.
const std::vector<const char*> kFemaleNames[CMotionLibrary::kCategoryCount] = {
    {"wrest0056"},
    {"wrest0026", "wrest0025", "wrest0024", "wrest0023", "wrest0022", "wrest0021", "wrest0020", "wrest0015", "wrest0016", "wrest0019"},
    {"wrest0011", "wrest0012", "wrest0013", "wrest0014", "wrest0015", "wrest0017", "wrest0018", "wrest0019"},
    {"wrest0011", "wrest0013", "wrest0016", "wrest0017", "wrest0018"},
    {"wlost0003"},
    {"wwin0002"},
    {"wwalk0001"},
    {"wrest0011", "wrest0014"},
    {"wrest0003", "wrest0027"},
    {"wrest0028", "wrest0004"},
    {"wrest0035"},
    {"wrest0040"},
    {"wrest0031", "wrest0032", "wrest0033"},
    {"wrest0034"},
    {"wrest0036", "wrest0049"},
    {"wrest0038", "wrest0050"},
    {"wrest0037", "wrest0051"},
    {"wrest0070"},
    {"wrest0047"},
    {"wrest0043", "wrest0046"},
    {"wrest0052"},
    {"wrest0072"},
    {"wrest0066"},
    {"wrest0067"},
    {"wrest0058", "wrest0059", "wrest0073", "wrest0061", "wrest0062", "wrest0063", "wrest0064", "wrest0074"},
    {"warest0058", "warest0059", "warest0073", "warest0061", "warest0062", "warest0063", "warest0064", "warest0074"},
    {"dance0001_fox"},
    {"wrest0053"},
    {"wrest0057"},
    {"wwalk0002"},
    {"wrest0068", "wrest0069"},
    {"wwin0003"},
    {"wlost0004"},
    {"wwaiting004", "wwaiting007", "wwaiting006", "wwaiting005", "wwaiting003", "wwaiting002", "wwaiting008", "wwaiting001", "wwaiting010", "wwaiting009", "wwaiting012", "wwaiting011"},
    {"wrest0056", "witem0001_yanwu", "witem0002_xuanwo", "witem0003_pingyi", "witem0004_biansu", "witem0005_shanshuo", "witem0006_mangyan", "witem0009_bolang", "wrest0056", "wrest0056", "witem0010_luansu", "witem0011_qingxie", "witem0012_jinzhongzhao", "witem0013_zhuanjia", "witem0014_fanshi", "witem0015_shengdun"},
    {"witem0002_tools_win"},
    {"gui_nv", "yongbao_nv"},
    {"xuanzhuan_nv"},
    {"tiaobeishang_nv"},
    {"chouerguang_nv"},
};

// Pet tables in load order, and the table each identifier from 1000000 selects.
const char* const kPetWords[CMotionLibrary::kPetCount] = {
    "laoshu", "mao", "gou", "zhu", "tuzi", "limao", "houzi", "xiongmao", "langzai", "m_youxihou",
};
// Identifiers do not follow load order: 1000002 has offset 2, which selects table 5, "limao",
// while table 2, "gou", belongs to 1000003. Each table number appears once, so no two identifiers
// share a pet.
const int kPetTableById[CMotionLibrary::kPetCount] = {0, 1, 5, 2, 8, 6, 7, 3, 4, 9};

// "_w" stands for the pet word.
const std::vector<const char*> kPetActions[CMotionLibrary::kPetActionCount] = {
    {"pwait001_all", "pwait002_all", "pwait001_w"},
    {"pwalk001_all"},
    {"prun001_all"},
    {"pwalk001_w"},
    {"plose001_all", "plose002_all", "plose003_all"},
    {"pwin001_all", "pwin002_all", "pwin003_all"},
    {"pshop001_w", "pshop002_w"},
    {"pwait002_all", "pwalk001_all", "prun001_all", "pwin001_all", "pwin002_all", "pwin003_all",
     "plose001_all", "plose002_all", "plose003_all", "pwalk001_w", "pshop002_w"},
};

// The word of the costume family's clip files.
constexpr const char* kCostumeWord = "costume";

// Puts the pet word in place of the final "w" and adds the extension: "pwait001_w" with "mao"
// becomes "pwait001_mao.mot", while "pwait001_all" only gains ".mot" and is therefore the same
// file for all pets.
std::string PetClipName(const char* pattern, const char* word) {
    std::string name = pattern;
    // The size test comes first because size() - 2 would wrap on a shorter name and make compare
    // throw.
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "_w") == 0) {
        name.replace(name.size() - 1, 1, word);
    }
    return name + kExtension;
}

// Without a resource manager the result is null, the same as the callers store for a clip that
// could not be had.
CMotion* LoadMotion(const std::string& path) {
    return g_pResourceMgr != nullptr ? g_pResourceMgr->GetMotion(path.c_str()) : nullptr;
}

} // namespace

CMotionLibrary::CMotionLibrary() {
    g_pMotionLibrary = this;
}

CMotionLibrary::~CMotionLibrary() {
    // The pointer is cleared only by the library it names, so destroying an older library leaves a
    // newer one registered.
    if (g_pMotionLibrary == this) {
        g_pMotionLibrary = nullptr;
    }
}

const std::vector<const char*>& CMotionLibrary::CategoryNames(uint32_t category, bool male) {
    // Static because the function returns a reference, which has to outlive the call.
    static const std::vector<const char*> none;
    if (category >= kCategoryCount) {
        return none;
    }
    return male ? kMaleNames[category] : kFemaleNames[category];
}

const char* CMotionLibrary::PetWord(uint32_t pet) {
    return pet < kPetCount ? kPetWords[pet] : "";
}

const std::vector<const char*>& CMotionLibrary::PetActionNames(uint32_t action) {
    static const std::vector<const char*> none;
    return action < kPetActionCount ? kPetActions[action] : none;
}

int CMotionLibrary::PetTable(uint32_t petId) {
    // Identifier 1000009 has offset 9 and is the last one accepted; 1000010 has offset 10, equal
    // to kPetCount, and gives -1.
    if (petId < kFirstPetId || petId - kFirstPetId >= kPetCount) {
        return -1;
    }
    return kPetTableById[petId - kFirstPetId];
}

void CMotionLibrary::Load() {
    // Loaded outside the lock (the cache has its own), stored under it.
    SetCurrentArc(kMotionArc);
    for (int sex = 0; sex < 2; ++sex) {
        for (uint32_t category = 0; category < kCategoryCount; ++category) {
            List loaded;
            for (const char* name : CategoryNames(category, sex == 0)) {
                // Nulls are stored as well: skipping a failed clip would shift each later one to a
                // lower index.
                loaded.push_back(LoadMotion(std::string(name) + kExtension));
            }
            // Held for one list at a time, so a reader on another thread waits only for a move. It
            // can also find some categories filled and others still empty while Load runs.
            std::lock_guard<std::mutex> hold(m_lock);
            (sex == 0 ? m_male : m_female)[category] = std::move(loaded);
        }
    }
    ClearCurrentArc();
    SetCurrentArc(kPetMotionArc);
    for (uint32_t pet = 0; pet < kPetCount; ++pet) {
        for (uint32_t action = 0; action < kPetActionCount; ++action) {
            List loaded;
            for (const char* pattern : kPetActions[action]) {
                loaded.push_back(LoadMotion(PetClipName(pattern, kPetWords[pet])));
            }
            // The same short hold as for the categories, here once per pet and action.
            std::lock_guard<std::mutex> hold(m_lock);
            m_pets[pet][action] = std::move(loaded);
        }
    }
    ClearCurrentArc();
}

// Gives back one reference for each entry that is not null, then empties the list. The callers
// hold m_lock, so no lookup can see an entry between its release and the clear.
void CMotionLibrary::ReleaseList(List& list) {
    for (CMotion* motion : list) {
        if (motion != nullptr) {
            motion->Release();
        }
    }
    list.clear();
}

void CMotionLibrary::Unload() {
    std::lock_guard<std::mutex> hold(m_lock);
    for (uint32_t category = 0; category < kCategoryCount; ++category) {
        ReleaseList(m_male[category]);
        ReleaseList(m_female[category]);
    }
    ReleaseList(m_listed);
    ReleaseList(m_addedMale);
    ReleaseList(m_addedFemale);
}

// Needs m_lock held. Null means either an index past the end or a clip that did not load; the
// caller cannot tell which.
CMotion* CMotionLibrary::At(const List& list, uint32_t index) {
    return index < list.size() ? list[index] : nullptr;
}

// Needs m_lock held. An empty list returns before outIndex is written, so the caller's variable
// keeps its old value. A null return from a list with entries does write it, since the entry drawn
// may be a clip that failed to load.
CMotion* CMotionLibrary::Pick(const List& list, uint32_t* outIndex) {
    if (list.empty()) {
        return nullptr;
    }
    // The remainder keeps the index inside the list: a draw of 17 over ten clips gives index 7.
    // The empty list has to be ruled out first, as it would make this a division by zero.
    const auto index = static_cast<uint32_t>(static_cast<unsigned>(std::rand()) % list.size());
    if (outIndex != nullptr) {
        *outIndex = index;
    }
    return list[index];
}

// The clip comes back without a reference added for the caller, so the pointer must not be used
// after the library has released the clip, unless someone else still holds a reference.
CMotion* CMotionLibrary::GetMotion(uint32_t category, uint32_t index, bool male) {
    if (category >= kCategoryCount) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    return At((male ? m_male : m_female)[category], index);
}

uint32_t CMotionLibrary::GetMotionCount(uint32_t category, bool male) {
    if (category >= kCategoryCount) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    // Counts places, including those of clips that failed to load, so it is the limit for indexes
    // and not the number of usable clips.
    return static_cast<uint32_t>((male ? m_male : m_female)[category].size());
}

CMotion* CMotionLibrary::GetRandomMotion(uint32_t category, bool male, uint32_t* outIndex) {
    if (category >= kCategoryCount) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    return Pick((male ? m_male : m_female)[category], outIndex);
}

// Returns a pointer into m_pets and takes no lock itself: the caller must hold m_lock from before
// this call until it has finished with the list. Null stands for an unknown pet or action, whereas
// a known pair gives a list that may be empty.
const CMotionLibrary::List* CMotionLibrary::PetList(uint32_t action, uint32_t petId) {
    const int table = PetTable(petId);
    if (table < 0 || action >= kPetActionCount) {
        return nullptr;
    }
    return &m_pets[table][action];
}

CMotion* CMotionLibrary::GetRandomPetMotion(uint32_t action, uint32_t petId, uint32_t* outIndex) {
    std::lock_guard<std::mutex> hold(m_lock);
    const List* list = PetList(action, petId);
    return list != nullptr ? Pick(*list, outIndex) : nullptr;
}

CMotion* CMotionLibrary::GetPetMotion(uint32_t action, uint32_t petId, uint32_t index) {
    std::lock_guard<std::mutex> hold(m_lock);
    const List* list = PetList(action, petId);
    return list != nullptr ? At(*list, index) : nullptr;
}

// The name must carry its own extension, as none is added here: "xspin.mot" loads "mspin.mot" and
// "wspin.mot". A pair is appended even when one or both clips fail, so the call always yields a
// new index.
uint32_t CMotionLibrary::AddMotionPair(const char* name) {
    CMotion* male = nullptr;
    CMotion* female = nullptr;
    // An empty name has no first letter to replace: it pairs two null clips.
    if (name != nullptr && name[0] != '\0') {
        std::string variant = name;
        variant[0] = 'm';
        male = LoadMotion(variant);
        variant[0] = 'w';
        female = LoadMotion(variant);
    }
    // Both lists grow under one hold. That keeps them equally long, so one index serves both
    // sexes, and gives two threads adding at once different indexes.
    std::lock_guard<std::mutex> hold(m_lock);
    m_addedMale.push_back(male);
    m_addedFemale.push_back(female);
    return static_cast<uint32_t>(m_addedMale.size() - 1);
}

CMotion* CMotionLibrary::GetAddedMotion(uint32_t index, bool male) {
    std::lock_guard<std::mutex> hold(m_lock);
    return At(male ? m_addedMale : m_addedFemale, index);
}

// The two added lists are emptied together, which keeps their indexes paired. Numbers handed out
// earlier are void afterwards, and the next pair starts again at 0.
void CMotionLibrary::ReleaseAddedMotions() {
    std::lock_guard<std::mutex> hold(m_lock);
    ReleaseList(m_addedMale);
    ReleaseList(m_addedFemale);
    m_listed.clear();
}

bool CMotionLibrary::IsCostumeName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    for (const char* costume : kCostumeNames) {
        // An exact match, case included: "queen" is not a costume name.
        if (std::strcmp(name, costume) == 0) {
            return true;
        }
    }
    return false;
}

void CMotionLibrary::LoadCostumeMotions(const char* costumeName) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // One filled list is enough to count as loaded. Failed clips are stored as nulls and fill
        // the lists too, so a costume whose files were missing is not tried again, and a later
        // call with another name changes nothing.
        if (!m_costumeWalk.empty() || !m_costumePair.empty() || !m_costumeRandom.empty()) {
            return;
        }
    }
    // Stays 1 for a null or unknown name, which therefore loads the first costume.
    int costume = 1;
    for (int i = 0; i < 4; ++i) {
        if (costumeName != nullptr && std::strcmp(costumeName, kCostumeNames[i]) == 0) {
            costume = i + 1;
            break;
        }
    }
    // "King" is entry 2, so costume 3 and prefix "m"; its first walk clip is then
    // "mcostume3_w1.mot".
    const char sex = costume >= 3 ? 'm' : 'w';
    const auto clip = [&](char kind, int number) {
        return std::string(1, sex) + kCostumeWord + std::to_string(costume) + "_" +
               std::string(1, kind) + std::to_string(number) + kExtension;
    };
    // Filled locally without the lock, then moved into the members together, so readers find
    // either none of the set or the whole of it.
    List walk;
    List pair;
    List trio;
    SetCurrentArc(kMotionArc);
    for (uint32_t i = 1; i <= kCostumeWalkCount; ++i) {
        walk.push_back(LoadMotion(clip('w', static_cast<int>(i))));
    }
    for (uint32_t i = 1; i <= kCostumePairCount; ++i) {
        pair.push_back(LoadMotion(clip('l', static_cast<int>(i))));
    }
    for (uint32_t i = 1; i <= kCostumeRandomCount; ++i) {
        trio.push_back(LoadMotion(clip('r', static_cast<int>(i))));
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_costumeWalk = std::move(walk);
    m_costumePair = std::move(pair);
    m_costumeRandom = std::move(trio);
}

CMotion* CMotionLibrary::GetCostumeMotion(uint32_t index) {
    std::lock_guard<std::mutex> hold(m_lock);
    return At(m_costumeWalk, index);
}

// Values 0 to 2 give the first clip of the pair and anything higher the second; before the costume
// is loaded both give null.
CMotion* CMotionLibrary::GetPairMotion(uint32_t value) {
    std::lock_guard<std::mutex> hold(m_lock);
    return At(m_costumePair, value <= 2 ? 0 : 1);
}

CMotion* CMotionLibrary::GetRandomTrioMotion() {
    std::lock_guard<std::mutex> hold(m_lock);
    return Pick(m_costumeRandom, nullptr);
}

// Appends one clip per call. The name is used as given, extension included, and an empty or failed
// one still takes a place, so the returned index is valid but leads to null.
uint32_t CMotionLibrary::LoadPetMotions(const char* name) {
    SetCurrentArc(kPetMotionArc);
    CMotion* motion = name != nullptr && name[0] != '\0' ? LoadMotion(name) : nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    m_listed.push_back(motion);
    return static_cast<uint32_t>(m_listed.size() - 1);
}

CMotion* CMotionLibrary::GetListedMotion(uint32_t index) {
    std::lock_guard<std::mutex> hold(m_lock);
    return At(m_listed, index);
}
