// Dance-floor, idle and pet motions by category, sex and index, or at random: clip lists
// filled at start from the built-in name tables ("Datas\Motion.bin" and
// "Datas\petmotion.bin", through the resource cache), plus lists the game extends while
// states load (routine pairs, costume sets, further pet motions). Loader threads add to
// the lists while the main thread reads them: every list is behind one lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class CMotion;

class CMotionLibrary {
public:
    static constexpr uint32_t kCategoryCount = 40;
    static constexpr uint32_t kPetCount = 10;
    static constexpr uint32_t kPetActionCount = 8;
    static constexpr uint32_t kFirstPetId = 1000000;
    static constexpr uint32_t kCostumeWalkCount = 5;
    static constexpr uint32_t kCostumePairCount = 2;
    static constexpr uint32_t kCostumeRandomCount = 3;

    CMotionLibrary();
    ~CMotionLibrary();
    CMotionLibrary(const CMotionLibrary&) = delete;
    CMotionLibrary& operator=(const CMotionLibrary&) = delete;

    // Every category list and pet table; a clip that does not load is a null entry.
    void Load();
    // Releases the category lists, the listed motions and the added lists.
    void Unload();

    // Null for an index past the list or a category past the table.
    CMotion* GetMotion(uint32_t category, uint32_t index, bool male);
    uint32_t GetMotionCount(uint32_t category, bool male);
    // A random clip (rand() modulo the length); null for an empty list.
    CMotion* GetRandomMotion(uint32_t category, bool male, uint32_t* outIndex = nullptr);
    // Actions 0 to 7 of pets 1000000 to 1000009; null otherwise or for an empty list.
    CMotion* GetRandomPetMotion(uint32_t action, uint32_t petId, uint32_t* outIndex = nullptr);
    CMotion* GetPetMotion(uint32_t action, uint32_t petId, uint32_t index);

    // Loads the name with its first letter made "m" and "w" (in the archive selected
    // now) into the added lists; the new pair's index.
    uint32_t AddMotionPair(const char* name);
    CMotion* GetAddedMotion(uint32_t index, bool male);
    void ReleaseAddedMotions();

    // The costume family's four names (the stage opponents' key names), shared by the
    // players that load costume motions. Costumes 1 and 2 are female, 3 and 4 male. Short,
    // as a name tag over a seat of a full room reads only when it is narrower than the seats
    // in front and behind stand apart.
    static constexpr const char* kCostumeNames[4] = {"Queen", "Diva", "King", "Prince"};
    static bool IsCostumeName(const char* name);
    // Once per run: the costume named (any other name: the first costume).
    void LoadCostumeMotions(const char* costumeName);
    CMotion* GetCostumeMotion(uint32_t index);
    CMotion* GetPairMotion(uint32_t value);
    CMotion* GetRandomTrioMotion();

    // A pet motion from "Datas\petmotion.bin" into the listed motions; its index.
    uint32_t LoadPetMotions(const char* name);
    CMotion* GetListedMotion(uint32_t index);

    // The built-in tables (file names without ".mot"); tests and the sample data read them.
    static const std::vector<const char*>& CategoryNames(uint32_t category, bool male);
    static const char* PetWord(uint32_t pet); // by table, 0 to 9
    static const std::vector<const char*>& PetActionNames(uint32_t action); // "w" = the pet word
    // The table of a pet identifier, or -1.
    static int PetTable(uint32_t petId);

private:
    using List = std::vector<CMotion*>;
    static void ReleaseList(List& list);
    static CMotion* Pick(const List& list, uint32_t* outIndex);
    static CMotion* At(const List& list, uint32_t index);
    const List* PetList(uint32_t action, uint32_t petId);

    std::mutex m_lock;
    List m_male[kCategoryCount];
    List m_female[kCategoryCount];
    List m_pets[kPetCount][kPetActionCount];
    List m_addedMale;
    List m_addedFemale;
    List m_costumeWalk;
    List m_costumePair;
    List m_costumeRandom;
    List m_listed;
};

extern CMotionLibrary* g_pMotionLibrary;
