// The motion library over the sample archive (build/sample), with the routines that
// name its dance clips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "system/File.h"
#include "system/Motion.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/ResourceMgr.h"

namespace {

// Opens the sample archive, then the cache, then the library, because the library's clips come
// through the cache and the cache reads from the archive. Every test starts with all clips loaded.
class MotionLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        m_cache = std::make_unique<CResourceMgr>();
        m_library = std::make_unique<CMotionLibrary>();
        m_library->Load();
    }
    void TearDown() override {
        // Clips are given back while the cache still exists, and the cache goes before the archive
        // closes. The current archive is cleared last, since the tests change it and it would
        // carry over to the next one.
        m_library->Unload();
        m_library.reset();
        m_cache.reset();
        CArcFile::EndArc();
        ClearCurrentArc();
    }

    std::unique_ptr<CResourceMgr> m_cache;
    std::unique_ptr<CMotionLibrary> m_library;
};

TEST_F(MotionLibraryTest, EveryEntryOfTheTablesLoads) {
    for (uint32_t category = 0; category < CMotionLibrary::kCategoryCount; ++category) {
        for (bool male : {true, false}) {
            const uint32_t count = m_library->GetMotionCount(category, male);
            // The count alone would also match a table of clips that failed to load, so each entry
            // is fetched as well and named on failure.
            EXPECT_EQ(count, CMotionLibrary::CategoryNames(category, male).size());
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_NE(m_library->GetMotion(category, i, male), nullptr)
                    << CMotionLibrary::CategoryNames(category, male)[i];
            }
        }
    }
    for (uint32_t pet = 0; pet < CMotionLibrary::kPetCount; ++pet) {
        for (uint32_t action = 0; action < CMotionLibrary::kPetActionCount; ++action) {
            const std::size_t count = CMotionLibrary::PetActionNames(action).size();
            for (uint32_t i = 0; i < count; ++i) {
                // Pets are looked up by id and not by position, so the loop number is added to the
                // first id.
                EXPECT_NE(m_library->GetPetMotion(action, CMotionLibrary::kFirstPetId + pet, i),
                          nullptr)
                    << CMotionLibrary::PetWord(pet) << " action " << action << " clip " << i;
            }
        }
    }
}

TEST_F(MotionLibraryTest, LookUpsByCategoryAndPet) {
    for (bool male : {true, false}) {
        EXPECT_EQ(m_library->GetMotionCount(33, male), 12u);
        // Twelve clips have indexes 0 to 11, so 12 is the first one past the end.
        EXPECT_EQ(m_library->GetMotion(33, 12, male), nullptr);
        EXPECT_EQ(m_library->GetMotion(40, 0, male), nullptr);
    }
    SetCurrentArc("Datas\\petmotion.bin");
    // The cache returns the same object for the same file, which lets the checks below compare
    // pointers. The reference obtained here is released after them.
    CMotion* limaoWalk = m_cache->GetMotion("pwalk001_limao.mot");
    ASSERT_NE(limaoWalk, nullptr);
    for (int i = 0; i < 5; ++i) {
        // The value 99 shows that the call writes the index. This pet has a single clip for action
        // 3, so each of the five random draws must give index 0.
        uint32_t index = 99;
        EXPECT_EQ(m_library->GetRandomPetMotion(3, 1000002, &index), limaoWalk);
        EXPECT_EQ(index, 0u);
    }
    limaoWalk->Release();
    // Actions past 7, unknown pets and empty lists give no clip.
    EXPECT_EQ(m_library->GetRandomPetMotion(8, 1000002), nullptr);
    EXPECT_EQ(m_library->GetRandomPetMotion(3, 1000010), nullptr);
    EXPECT_EQ(m_library->GetPetMotion(3, 999999, 0), nullptr);
    EXPECT_EQ(m_library->GetRandomTrioMotion(), nullptr);
    EXPECT_EQ(m_library->GetCostumeMotion(0), nullptr);
}

TEST_F(MotionLibraryTest, EveryRoutineBindsBothFormsOfItsClips) {
    const struct {
        char level;
        int count;
    } sets[] = {{'E', 6}, {'N', 8}, {'H', 8}};
    // Runs on through all 22 routines without restarting, because the added clips share one
    // numbering in the library. A step bound twice or left out would shift every later index.
    uint32_t expectedIndex = 0;
    for (const auto& set : sets) {
        for (int n = 1; n <= set.count; ++n) {
            const std::string name =
                std::string("breaking_") + set.level + "_" + std::to_string(n) + ".dps";
            SetCurrentArc("Datas\\Dance.bin");
            CPasFile routine;
            ASSERT_TRUE(routine.Load(name.c_str())) << name;
            // Routine files and clips lie in different archives, so the current one is switched
            // between loading and binding, and back again for the next routine.
            SetCurrentArc("Datas\\Motion.bin");
            ASSERT_TRUE(routine.BindMotions());
            ASSERT_GT(routine.GetGroupCount(), 0u) << name;
            for (uint32_t g = 0; g < routine.GetGroupCount(); ++g) {
                for (const PasStep& step : routine.GetGroup(g)->steps) {
                    EXPECT_EQ(step.motionIndex, expectedIndex++) << name;
                    EXPECT_NE(m_library->GetAddedMotion(step.motionIndex, true), nullptr)
                        << name << " " << step.name;
                    EXPECT_NE(m_library->GetAddedMotion(step.motionIndex, false), nullptr)
                        << name << " " << step.name;
                }
            }
        }
    }
    // This drops the clips of all routines at once, so even index 0 no longer gives one.
    m_library->ReleaseAddedMotions();
    EXPECT_EQ(m_library->GetAddedMotion(0, true), nullptr);
}

} // namespace
