// The sample archive (build/sample): avatars dressed from sample records, the pet with its
// head-ear, the clips and routine sets the dancer plays, and the sample song danced
// through all its measures as the score reports will drive it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/ModelInstance.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/ResourceMgr.h"
#include "system/UIPicMgr.h"
#include "tests/character/CharFixture.h"

namespace {

// Checks the built sample archive end to end: player and pet records go in, and the tests look at
// the models, textures, clips and routines that come out. The fixture opens the archive and fills
// the process-wide dress tables and the motion library before each test, then undoes this in
// TearDown, so no test leans on another's state. Loading code reads from whichever archive was
// last made current, so the tests select one before each kind of load. The dance tests share
// DanceSong, which steps the fake clock frame by frame and returns step times for the caller to
// judge.
class SampleAvatars : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive has to be open before the tables and the library load from it.
        // ZOR_BINARY_DIR must be set in the environment, as a std::string cannot be built from a
        // null pointer.
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        // The tables outlive a single test, so they are emptied first; entries left by another
        // suite could otherwise hide a record that the sample lacks.
        GetDressTable().Clear();
        GetPetDressTable().Clear();
        GetPetHeadEarTable().Clear();
        ASSERT_TRUE(LoadDressTable());
        ASSERT_TRUE(LoadPetDress());
        ASSERT_TRUE(LoadPetHeadEar());
        library = std::make_unique<CMotionLibrary>();
        library->Load();
        room = std::make_unique<CRoomMgr>();
    }
    void TearDown() override {
        Ctl2D::CCtlAvtShow::ReleaseHierarchy(); // the shop bodies, before the cache goes
        // The room and the library go while the archive is still open, the reverse of the order in
        // SetUp. After a failed ASSERT there, these pointers may still be null, and reset accepts
        // that.
        room.reset();
        library.reset();
        ClearCurrentArc();
        CArcFile::EndArc();
        GetDressTable().Clear();
        GetPetDressTable().Clear();
        GetPetHeadEarTable().Clear();
    }
    // Builds a fully dressed record. Slots are emptied first, then 0 to 5 take the basic set
    // (900001 to 900006 for sex 1, 900007 to 900012 for sex 0), and later lines replace or add
    // items. Slots from 10 up stay empty, which leaves the one-piece slot free for a test to fill.
    static CPlayerInfo Record(uint8_t sex) {
        CPlayerInfo r;
        r.sex = sex;
        const int32_t items = sex ? 10000 : 20000;
        const int32_t basic = sex ? 900001 : 900007;
        for (int i = 0; i < CAvatar::kSlotCount; ++i) {
            r.partIds[i] = kEmptyItem;
            r.equippedItems[i] = kEmptyItem;
        }
        for (int i = 0; i < 6; ++i) {
            r.equippedItems[i] = basic + i;
        }
        r.equippedItems[2] = items + 3; // a coat item
        // Slot k takes item base + 1 + k: for sex 1, slots 6 to 9 get 10007 to 10010, and for sex
        // 0 they get 20007 to 20010.
        for (int k = 6; k <= 9; ++k) {
            r.equippedItems[k] = items + 1 + k; // expression, glasses, wings, bell
        }
        return r;
    }

    // Declared first, so it is constructed before the library and the room and destroyed after
    // them.
    chartest::World world;
    std::unique_ptr<CMotionLibrary> library;
    std::unique_ptr<CRoomMgr> room;
};

TEST_F(SampleAvatars, RecordsDressFromTheArchive) {
    CPlayerInfo male = Record(1);
    male.skinTone = 2;
    SetCurrentArc("Datas\\avatar.bin");
    CAvatar* a = CAvatar::CreateFromPlayer(&male);
    ASSERT_NE(a, nullptr);
    // Record fills exactly slots 0 to 9, so each of these must have produced a part.
    for (int slot = 0; slot < 10; ++slot) {
        EXPECT_NE(a->GetPart(slot), nullptr) << "slot " << slot;
    }
    ASSERT_EQ(a->GetToneTextures().size(), 3u);
    for (uint32_t h : a->GetToneTextures()) {
        EXPECT_NE(h, 0u);
    }
    EXPECT_GT(a->GetPart(0)->GetControllerCount(), 0u) << "the face takes tone 2";
    for (uint32_t h : a->GetBlinkTextures()) {
        EXPECT_NE(h, 0u);
    }
    delete a;

    CPlayerInfo female = Record(0);
    // The same record with two changes: the one-piece in slot 10 must leave slot 3 without a part
    // although its basic item is still equipped, and the star face must leave slot 0 without one.
    female.equippedItems[10] = 20011; // one-piece
    female.equippedItems[0] = 20012;  // star face
    CAvatar* b = CAvatar::CreateFromPlayer(&female);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetPart(3), nullptr);
    EXPECT_EQ(b->GetPart(0), nullptr);
    EXPECT_NE(b->GetPart(10), nullptr);
    delete b;

    SetCurrentArc("Datas\\petavatar.bin");
    CPetEntry pet;
    pet.petValue = 1000000;
    // Entry 2 of petItems is the head item. It does not become a part of the body: it hangs on a
    // separate head node, as that node's part 0.
    pet.petItems[2] = 1030002;
    CAvatar* p = CAvatar::CreatePet(&pet, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->GetPart(0), nullptr);
    EXPECT_NE(p->GetPart(1), nullptr);
    ASSERT_NE(p->GetHeadNode(), nullptr);
    EXPECT_NE(p->GetHeadNode()->GetPart(0), nullptr);
    delete p;
}

// The shop's pets wear their kinds' head items: the pet built from its entry (on the stage,
// the shop's pet preview) and the item tried on the preview each hang the item's mesh on
// the head, found under the key of the item and the pet's kind.
TEST_F(SampleAvatars, TheShopPetsWearTheirHeadItems) {
    struct Case {
        int32_t kind, item;
        const char* mesh;
    } cases[] = {{1000006, 1030006, "1030006_xiongmao_headear.msh"},
                 {1000004, 1030004, "1030004_huli_headear.msh"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetCurrentArc("Datas\\PetAvatar.bin");
        // The expected mesh is fetched through the same cache the avatars use, so comparing
        // pointers is enough to prove which model is worn. The reference taken here is given back
        // at the end of the pass.
        CModel* mesh = g_pResourceMgr->GetModel(c.mesh);
        ASSERT_NE(mesh, nullptr);
        CPetEntry pet;
        pet.petKind = c.kind;
        pet.petValue = c.kind;
        pet.petItems[2] = c.item;
        CAvatar* worn = CAvatar::CreatePet(&pet, 0);
        ASSERT_NE(worn, nullptr);
        const CAvatar* head = worn->GetHeadNode();
        // The null checks let a missing head show up as a failed expectation instead of a crash,
        // so the rest of the case still runs.
        const CModelInstance* part = head != nullptr ? head->GetPart(0) : nullptr;
        EXPECT_NE(part, nullptr) << "no head item on the pet built";
        EXPECT_EQ(part != nullptr ? part->GetModel() : nullptr, mesh);
        delete worn;

        Ctl2D::CCtlAvtShow preview;
        const RECT r{0, 0, 100, 120};
        ASSERT_TRUE(preview.Create(nullptr, &r, nullptr));
        // The preview starts from a copy without the head item. The second model must therefore be
        // null at first, and whatever appears there later can only come from AttachHeadEarModel.
        CPetEntry bare = pet;
        bare.petItems[2] = kEmptyItem;
        preview.SetModelKeepPet(CAvatar::CreatePet(&bare, 0));
        ASSERT_NE(preview.GetMainModel(), nullptr);
        EXPECT_EQ(preview.GetSecondModel(), nullptr);
        preview.AttachHeadEarModel(pet);
        const CAvatar* tried = preview.GetSecondModel();
        // The tried-on item sits in part 1 of the second model, whereas on a pet built with it the
        // item is part 0 of the head node.
        const CModelInstance* triedPart = tried != nullptr ? tried->GetPart(1) : nullptr;
        EXPECT_NE(triedPart, nullptr) << "no head item tried on";
        EXPECT_EQ(triedPart != nullptr ? triedPart->GetModel() : nullptr, mesh);
        mesh->Release();
    }
}

// An item shown alone in a preview (a shop cell, the bag) wears its display model: the
// sample's "_" meshes on the shop bodies, and the flat glasses show their "_.an" picture.
TEST_F(SampleAvatars, ItemPreviewsShowTheDisplayModels) {
    CUIPicMgr pictures;
    // LoadPics reads from the current archive, so UI.bin is selected first. The picture manager
    // stays alive for the whole test because the flat glasses at the end need its pictures.
    SetCurrentArc("Datas\\UI.bin");
    pictures.LoadPics("Item2D_Pack\\");
    struct Case {
        uint32_t id;
        bool male;
        const char* arc;
        int slot;
        const char* mesh;
    } cases[] = {
        {2203, true, "Datas\\Avatar.bin", 2, "2203_man_coat_.msh"},
        {2211, true, "Datas\\Avatar.bin", 2, "2211_man_one_.msh"},
        {20006, false, "Datas\\Avatar.bin", 5, "20006_woman_shoes_.msh"},
        {100400, true, "Datas\\daoju.bin", 1, "100400_daoju_.msh"},
        {1030001, true, "Datas\\PetAvatar.bin", 1, "1030001_all_headear_.msh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Ctl2D::CCtlAvtShow preview;
        const RECT r{0, 0, 100, 120};
        ASSERT_TRUE(preview.Create(nullptr, &r, nullptr));
        // Avatar.bin is current even for the prop and the pet item, so those cases also check that
        // ShowItem copes when the caller has not selected the item's own archive.
        SetCurrentArc("Datas\\Avatar.bin");
        preview.ShowItem(c.id, c.male);
        ASSERT_NE(preview.GetMainModel(), nullptr);
        const CModelInstance* part = preview.GetMainModel()->GetPart(c.slot);
        ASSERT_NE(part, nullptr);
        // Only now is the item's own archive selected, to look up the mesh the preview should be
        // showing.
        SetCurrentArc(c.arc);
        CModel* shown = g_pResourceMgr->GetModel(c.mesh);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(part->GetModel(), shown);
        shown->Release();
    }
    // The two ends of the flat glasses' id range, 1421 to 1432.
    for (uint32_t flat : {1421u, 1432u}) {
        SCOPED_TRACE(flat);
        Ctl2D::CCtlAvtShow preview;
        const RECT r{0, 0, 100, 120};
        ASSERT_TRUE(preview.Create(nullptr, &r, nullptr));
        preview.ShowItem(flat, true);
        ASSERT_NE(preview.GetPicture(), nullptr) << "the flat item's picture";
        EXPECT_TRUE(preview.GetPicture()->IsVisible());
    }
}

TEST_F(SampleAvatars, ClipsRoutinesAndTheSongsDanceSetAreThere) {
    for (uint32_t category : {0u, 1u, 2u, 3u, 6u, 17u}) {
        EXPECT_NE(library->GetRandomMotion(category, true), nullptr) << category;
        EXPECT_NE(library->GetRandomMotion(category, false), nullptr) << category;
    }
    // Loading routines needs no figure, so the dancer is made without an avatar.
    CDancer dancer(1, nullptr);
    dancer.LoadRoutines();
    for (int level = 0; level < 3; ++level) {
        ASSERT_NE(dancer.GetRoutineSet(level), nullptr);
        EXPECT_GT(dancer.GetRoutineSet(level)->GetGroupCount(), 0u) << level;
    }
    struct Case {
        uint8_t level, index;
        int filled; // the one set that holds groups, -1 none
    } singles[] = {{0, 7, 0}, {2, 9, 2}, {3, 0, -1}, {255, 0, -1}};
    // All three sets hold groups when this loop starts, so the first case also proves that
    // LoadRoutine empties the others: after level 0, sets 1 and 2 must have none. Levels 3 and 255
    // must return null and leave all three empty, since -1 matches no level.
    for (const Case& c : singles) {
        CPasFile* one = dancer.LoadRoutine(c.level, c.index);
        EXPECT_EQ(one != nullptr, c.filled >= 0) << +c.level;
        for (int level = 0; level < 3; ++level) {
            EXPECT_EQ(dancer.GetRoutineSet(level)->GetGroupCount() > 0, level == c.filled)
                << +c.level << "/" << level;
        }
    }
    CPasFile set;
    // The routine file and the clips it names lie in different archives: load from Dance.bin
    // first, then make Motion.bin current before binding.
    SetCurrentArc("Datas\\Dance.bin");
    ASSERT_TRUE(set.Load("vktm0001.dps"));
    SetCurrentArc("Datas\\Motion.bin");
    EXPECT_TRUE(set.BindMotions());
    ClearCurrentArc();
    EXPECT_EQ(set.GetGroupCount(), 12u);
    for (const PasStep& step : set.GetGroup(0)->steps) {
        EXPECT_NE(library->GetAddedMotion(step.motionIndex, true), nullptr) << step.name;
    }
}

TEST_F(SampleAvatars, RoomCharacterClipsAreThere) {
    // Idle, walk and gesture categories by pose (plain, then the posed ones) and the chat
    // actions, for both sexes; then the pet's idle, walk and command clips.
    for (uint32_t category : {0u, 17u, 6u, 29u, 36u, 24u, 25u}) {
        EXPECT_GT(library->GetMotionCount(category, true), 0u) << category;
        EXPECT_GT(library->GetMotionCount(category, false), 0u) << category;
    }
    for (uint32_t action : {0u, 2u, 7u}) {
        EXPECT_NE(library->GetRandomPetMotion(action, 1000000), nullptr) << action;
    }
}

// The song as the score reports drive it: each measure 2000 ms after the last, SetRoutine
// with the group's length (times value) and NextStep; Dance and Update every 16-ms frame.
struct StepTrace {
    uint32_t start = 0; // the frame the step began
    // Stays 0 if the next step replaces the clip before it is seen to finish, so test for 0 before
    // subtracting.
    uint32_t end = 0;   // the first frame its clip was seen finished
};

// Returns one list of steps for each group, in playing order. The dancer must have an avatar and
// the set's motions must be bound. The loop's t mirrors the fake clock, starting 16 ms ahead
// because each pass updates the clock first; the two agree only while an update moves the clock by
// 16 ms.
std::vector<std::vector<StepTrace>> DanceSong(chartest::World& world, CDancer& dancer,
                                              CPasFile& set, float value) {
    std::vector<std::vector<StepTrace>> trace(set.GetGroupCount());
    const uint32_t songStart = world.clock->time + 16;
    CAvatar* avatar = dancer.GetAvatar();
    int group = -1;
    uint32_t lastIndex = 0;
    const uint32_t songEnd = songStart + 2000 * set.GetGroupCount();
    // The extra 600 ms after the last measure give its final step time to finish, even when it
    // began a few frames late.
    for (uint32_t t = songStart; t < songEnd + 600; t += 16) {
        world.clock->Update();
        // The test for zero works because 2000 is a whole number of frames (125 of 16 ms); another
        // frame length could step over a measure's start. The bound on songEnd matters too: at t
        // == songEnd the remainder is 0 again and the group index would be one past the last.
        if (t < songEnd && (t - songStart) % 2000 == 0) {
            group = static_cast<int>((t - songStart) / 2000);
            dancer.SetRoutine(set.GetGroup(group), set.GetGroupLength(group) * value);
            dancer.NextStep();
            // The step index is expected to start over with the new routine; clearing the copy
            // keeps that restart from being logged as a step.
            lastIndex = 0;
        }
        dancer.Dance(0);
        if (group >= 0 && dancer.GetStepIndex() != lastIndex) {
            lastIndex = dancer.GetStepIndex();
            trace[group].push_back(StepTrace{t, 0});
        }
        dancer.Update();
        // Read just before the transform update, so that a clip ending within this very update
        // shows as a change from playing to stopped.
        const bool wasPlaying = avatar->IsMotionPlaying();
        avatar->UpdateTransform(false);
        if (group >= 0 && wasPlaying && !avatar->IsMotionPlaying() && !trace[group].empty() &&
            trace[group].back().end == 0) {
            trace[group].back().end = t;
        }
    }
    return trace;
}

TEST_F(SampleAvatars, TheSongsStepsKeepTheBeat) {
    CPasFile set;
    SetCurrentArc("Datas\\Dance.bin");
    ASSERT_TRUE(set.Load("vktm0001.dps"));
    SetCurrentArc("Datas\\Motion.bin");
    ASSERT_TRUE(set.BindMotions());
    SetCurrentArc("Datas\\avatar.bin");
    CPlayerInfo male = Record(1);
    CDancer dancer(1, CAvatar::CreateFromPlayer(&male));
    ASSERT_NE(dancer.GetAvatar(), nullptr);
    ClearCurrentArc();
    // Must be read before DanceSong, which moves the clock; it repeats the sum made there so that
    // both agree on when measure 0 begins.
    const uint32_t songStart = world.clock->time + 16;
    const auto trace = DanceSong(world, dancer, set, 1.0f);
    for (size_t g = 0; g < trace.size(); ++g) {
        ASSERT_EQ(trace[g].size(), 4u) << "group " << g;
        const uint32_t measure = songStart + static_cast<uint32_t>(g) * 2000;
        EXPECT_EQ(trace[g][0].start, measure) << "the group starts in its measure's frame";
        for (size_t k = 0; k < 4; ++k) {
            const uint32_t beat = measure + static_cast<uint32_t>(k) * 500;
            EXPECT_GE(trace[g][k].start, beat) << g << "/" << k;
            // Lateness may add up within a group but not across groups: step 0 must be exact,
            // while step 3, due 1500 ms into the measure, may begin up to 96 ms late.
            EXPECT_LE(trace[g][k].start, beat + 32 * k) << g << "/" << k << ": two frames a step";
            if (trace[g][k].end != 0) {
                // The first advancing update is the frame after the start.
                const int32_t ran = static_cast<int32_t>(trace[g][k].end - trace[g][k].start - 16);
                // One frame of slack either way: a step begun at 5016 and seen finished at 5528
                // ran 5528 - 5016 - 16 = 496 ms, inside 484 to 516.
                EXPECT_GE(ran, 500 - 16) << g << "/" << k;
                EXPECT_LE(ran, 500 + 16) << g << "/" << k;
            }
        }
    }
    // A 0.9 value cuts the group's last step short: 0.3 s of its 0.5.
    CDancer second(1, CAvatar::CreateFromPlayer(&male));
    ASSERT_NE(second.GetAvatar(), nullptr);
    // Four steps of 500 ms fill 2000 ms; at 0.9 the group has 1800, and the first three steps use
    // 1500 of it, leaving 300.
    const auto cut = DanceSong(world, second, set, 0.9f);
    for (size_t g = 0; g < cut.size(); ++g) {
        ASSERT_EQ(cut[g].size(), 4u);
        // Here an end is required: the cut step stops about 200 ms before the next measure, so no
        // new step can replace it first.
        ASSERT_NE(cut[g][3].end, 0u) << g;
        const int32_t ran = static_cast<int32_t>(cut[g][3].end - cut[g][3].start - 16);
        EXPECT_GE(ran, 300 - 16) << g;
        EXPECT_LE(ran, 300 + 16) << g;
    }
}

} // namespace

namespace {

TEST_F(SampleAvatars, EndPosesFollowThePose) {
    // Compares against every male clip of the category, since the test fixes only the category and
    // not which of its clips gets played.
    const auto inCategory = [&](const CMotion* m, uint32_t category) {
        for (uint32_t i = 0; i < library->GetMotionCount(category, true); ++i) {
            if (library->GetMotion(category, i, true) == m) {
                return true;
            }
        }
        return false;
    };
    struct Case {
        uint8_t pose;
        uint32_t category;
    } cases[] = {{255, 0}, {1, 17}, {5, 3}, {3, 2}, {20, 0}};
    SetCurrentArc("Datas\\avatar.bin");
    CPlayerInfo male = Record(1);
    for (const Case& c : cases) {
        // A new dancer for each case, so a clip left playing by the previous pose cannot satisfy
        // the check.
        CDancer dancer(1, CAvatar::CreateFromPlayer(&male));
        ASSERT_NE(dancer.GetAvatar(), nullptr);
        PasGroup done; // a routine whose steps are all played
        dancer.SetRoutine(&done, 0);
        // The pose has to be set before Dance, the call that finds no step left to play and picks
        // the end pose.
        dancer.poseIndex = c.pose;
        dancer.Dance(0);
        const CMotion* m = dancer.GetAvatar()->GetAnimPlayer()->GetMotion();
        ASSERT_NE(m, nullptr) << +c.pose;
        EXPECT_TRUE(inCategory(m, c.category)) << "pose " << +c.pose;
    }
    ClearCurrentArc();
}

} // namespace
