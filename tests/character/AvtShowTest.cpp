// The avatar preview on the recording device: drags that turn and zoom it, the root's
// framing by focus part, ShowItem over each range of item ids, and the shop bodies that
// must exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "system/File.h"
#include "system/AnimPlayer.h"
#include "system/InputEvent.h"
#include "system/MotionLibrary.h"
#include "system/SceneNode.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"
#include "tests/character/CharFixture.h"

namespace {

using Ctl2D::CCtlAvtShow;

InputEvent Mouse(uint32_t type, int x, int y) {
    return InputEvent{type, 0, static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16};
}

class Previews : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"Datas/Avatar", "Datas/daoju", "Datas/PetAvatar"}) {
            std::filesystem::create_directories(dir);
        }
        for (const char* body : {"mshop0001", "mshop0002", "mshop0003", "wshop0001", "wshop0002"}) {
            chartest::WriteBiped(std::string("Datas/Avatar/") + body + ".hrc");
        }
        chartest::WriteBiped("Datas/daoju/daoju.hrc");
        for (const char* pet : {"chongwu", "chongwu_shop"}) {
            chartest::WriteBiped(std::string("Datas/PetAvatar/") + pet + ".hrc");
        }
        chartest::WriteRootOnly("Datas/PetAvatar/1030000_all_headear.hrc");
        // Items shown alone wear their display models: only those are written, the worn
        // models an avatar would put on are not.
        for (const char* dir : {"Datas/Avatar/", "Datas/daoju/", "Datas/PetAvatar/"}) {
            chartest::WritePart(std::string(dir) + "part.msh", {"part.dds"});
            chartest::WritePart(std::string(dir) + "shown.msh", {"part.dds"});
        }
        CDressTable& dress = GetDressTable();
        dress.Clear();
        const std::pair<int32_t, uint32_t> kinds[] = {
            {900001, 0}, {900007, 100}, {1001, 2},   {1002, 1},   {1003, 51},
            {1004, 200}, {1005, 105},   {1006, 50},  {100001, 1}, {100400, 1}};
        for (const auto& [id, kind] : kinds) {
            dress.Put(id, DressEntry{"worn.msh", "shown.msh", kind});
        }
        CPetDressTable& pets = GetPetDressTable();
        pets.Clear();
        for (int32_t id : {1030001, 1041000, 1040001}) {
            pets.Put(id, PetDressEntry{"part.msh", "", 1, 0});
        }
        pets.Put(1030002, PetDressEntry{"worn.msh", "shown.msh", 2, 100});
        // Pet kind 1000002's own body and coat.
        pets.Put(1010002, PetDressEntry{"part.msh", "", 0, 2});
        pets.Put(1020002, PetDressEntry{"part.msh", "", 1, 2});
        pets.Put(1050001, PetDressEntry{"part.dds", "", 0, 3});
        pets.Put(1050002, PetDressEntry{"part.dds", "", 0, 9});
        preview = std::make_unique<CCtlAvtShow>();
        const RECT r{100, 100, 300, 400};
        ASSERT_TRUE(preview->Create(nullptr, &r, nullptr));
    }
    void TearDown() override {
        preview.reset();
        CCtlAvtShow::ReleaseHierarchy();
        GetDressTable().Clear();
        GetPetDressTable().Clear();
        ClearCurrentArc();
    }
    int WornSlots() const {
        int mask = 0;
        for (int slot = 0; slot < kAvatarSlotCount; ++slot) {
            if (preview->GetMainModel() && preview->GetMainModel()->GetPart(slot)) {
                mask |= 1 << slot;
            }
        }
        return mask;
    }

    chartest::World world;
    std::unique_ptr<CCtlAvtShow> preview;
};

TEST_F(Previews, DragsTurnAndZoomOnlyWhileTurningIsSet) {
    EXPECT_FALSE(preview->OnInput(Mouse(INPUT_LBUTTON_DOWN, 150, 150)));
    preview->OnInput(Mouse(INPUT_MOUSE_MOVE, 160, 150));
    EXPECT_FLOAT_EQ(preview->m_yaw, 0.0f);
    preview->m_dragTurning = true;
    EXPECT_TRUE(preview->OnInput(Mouse(INPUT_LBUTTON_DOWN, 150, 150)));
    preview->OnInput(Mouse(INPUT_MOUSE_MOVE, 160, 150));
    EXPECT_FLOAT_EQ(preview->m_yaw, -4.0f);
    // Far down and up: the pitch stays within -30 to 15.
    preview->OnInput(Mouse(INPUT_MOUSE_MOVE, 160, 400));
    EXPECT_FLOAT_EQ(preview->m_pitch, -30.0f);
    preview->OnInput(Mouse(INPUT_MOUSE_MOVE, 160, 0));
    EXPECT_FLOAT_EQ(preview->m_pitch, 15.0f);
    preview->OnInput(Mouse(INPUT_LBUTTON_UP, 160, 0));
    EXPECT_FLOAT_EQ(preview->m_lastDx, 0.0f);
    preview->OnInput(Mouse(INPUT_RBUTTON_DOWN, 150, 150));
    preview->OnInput(Mouse(INPUT_MOUSE_MOVE, 150, 0));
    EXPECT_FLOAT_EQ(preview->m_zoom, 1.15f);
    preview->OnInput(Mouse(INPUT_MOUSE_MOVE, 150, 599));
    EXPECT_FLOAT_EQ(preview->m_zoom, 0.8f);
    preview->OnInput(Mouse(INPUT_RBUTTON_UP, 150, 599));

    preview->m_yaw = 0.0f;
    preview->TurnRight();
    EXPECT_FLOAT_EQ(preview->m_yaw, 355.0f);
    preview->TurnLeft();
    EXPECT_FLOAT_EQ(preview->m_yaw, 0.0f);
    preview->SetViewMode(3);
    preview->SetViewMode(12);
    EXPECT_EQ(preview->m_focusPart, 3);
}

TEST_F(Previews, TheRootFramesTheFocusPartOrKeepsItsPlace) {
    preview->ShowItem(1001, true); // a coat: slot 2 on the male body
    preview->PlaceRoot();
    EXPECT_EQ(preview->GetRoot()->GetLocalPosition(), D3DXVECTOR3(0, -240, 0));
    preview->SetViewMode(5);
    preview->m_male = false;
    preview->PlaceRoot();
    EXPECT_EQ(preview->GetRoot()->GetLocalPosition(), D3DXVECTOR3(15, -60, 0));
    // Nothing worn: focus 255 finds no part, the root stays.
    preview->SetViewMode(255);
    preview->GetMainModel()->ClearParts();
    preview->PlaceRoot();
    EXPECT_EQ(preview->GetRoot()->GetLocalPosition(), D3DXVECTOR3(15, -60, 0));
    // A pet part beyond the pet table keeps it too.
    preview->SetState(4);
    preview->SetViewMode(7);
    preview->PlaceRoot();
    EXPECT_EQ(preview->GetRoot()->GetLocalPosition(), D3DXVECTOR3(15, -60, 0));
    preview->SetViewMode(2);
    preview->PlaceRoot();
    EXPECT_EQ(preview->GetRoot()->GetLocalPosition(), D3DXVECTOR3(-15, -370, 0));
    // A new preview's focus part is 255: a pet coat alone frames the first worn pet part,
    // the coat.
    preview = std::make_unique<CCtlAvtShow>();
    const RECT r{100, 100, 300, 400};
    ASSERT_TRUE(preview->Create(nullptr, &r, nullptr));
    preview->ShowItem(1040001, true);
    preview->PlaceRoot();
    EXPECT_EQ(preview->GetRoot()->GetLocalPosition(), D3DXVECTOR3(0, -62, 0));
    EXPECT_FLOAT_EQ(preview->GetRoot()->GetWorldScale().x, 13.6f * preview->m_zoom);
}

TEST_F(Previews, ShowItemOverEachRangeOfIds) {
    struct Case {
        uint32_t id;
        bool male;
        uint8_t kind;
        bool pose;
        int slots; // bit per worn slot of the main model, -1: no main model
    };
    const Case cases[] = {
        {1001, true, 0, false, 1 << 2},               // coat on the clothes body
        {1002, false, 0, false, 1 << 1 | 1 << 0},     // hair brings the default face
        {1005, true, 0, false, 1 << 5},               // a female shoe: kind 105 - 100
        {1006, true, 0, false, 1 << 2},               // one-piece into the coat slot
        {1003, true, 0, false, 1 << 1},               // star face: hair slot only
        {1004, true, 0, false, 0},                    // a set names no slot: cleared
        {100001, true, 0, true, 1 << 1},              // a prop
        {600001, true, 0, true, 1 << 1},              // as a prop, item 100400's mesh
        {200123, true, 0, false, -1},                 // a picture only
        {1000002, true, 5, false, 1 << 0 | 1 << 1},   // a pet on its own body and coat
        {1030002, true, 7, true, 1 << 1},             // a pet head-ear
        {1040001, true, 4, false, 1 << 1},            // a pet coat
        {1050001, true, 4, false, 1 << 0},            // a pet body by body number 3
        {1050002, true, 4, false, 0},                 // body number 9: no body
        {1090001, true, 0, false, -1},                // a pet picture
        {5000000, true, 0, false, -1},                // no range: nothing further
        {0x7FFFFFFFu, true, 2, false, -1},            // only clears
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        preview = std::make_unique<CCtlAvtShow>();
        const RECT r{100, 100, 300, 400};
        ASSERT_TRUE(preview->Create(nullptr, &r, nullptr));
        preview->ShowItem(c.id, c.male);
        EXPECT_EQ(preview->m_viewKind, c.kind);
        EXPECT_EQ(preview->m_itemPose, c.pose);
        if (c.slots < 0) {
            EXPECT_EQ(preview->GetMainModel(), nullptr);
        } else {
            ASSERT_NE(preview->GetMainModel(), nullptr);
            EXPECT_EQ(WornSlots(), c.slots);
        }
    }
    // Showing the largest id clears what was shown.
    preview->ShowItem(1001, true);
    preview->ShowItem(0x7FFFFFFFu, true);
    EXPECT_EQ(WornSlots(), 0);
}

// The shop's hover: a motion category loops on the shown body, for the body's sex, until
// it is stopped.
TEST_F(Previews, StartMotionLoopsAClipUntilStopMotion) {
    std::filesystem::create_directories("Datas/Motion");
    chartest::WriteMotion("Datas/Motion/mrest0045.mot", 30); // category 10's male clip
    CMotionLibrary library;
    library.Load();
    preview->StartMotion(10); // nothing shown: nothing to play
    preview->ShowItem(1001, true);
    CAvatar* body = preview->GetMainModel();
    ASSERT_NE(body, nullptr);
    for (int32_t unknown : {-1, 40, 9}) { // no category, none, one without a file
        preview->StartMotion(unknown);
        EXPECT_FALSE(body->IsMotionPlaying()) << unknown;
    }
    preview->StartMotion(10);
    ASSERT_TRUE(body->IsMotionPlaying());
    EXPECT_EQ(body->GetAnimPlayer()->GetMotion(), library.GetMotion(10, 0, true));
    body->GetAnimPlayer()->Update(16); // the first update holds the start pose
    body->GetAnimPlayer()->Update(5000); // five times the clip
    EXPECT_TRUE(body->IsMotionPlaying()) << "it loops";
    preview->StopMotion();
    EXPECT_FALSE(body->IsMotionPlaying());
    preview.reset();
    library.Unload();
}

TEST_F(Previews, SizelessPicturesAndHeadEarKeysBeyondTheTableShowNothing) {
    CUIPicMgr pictures; // knows no picture: every size is 0 x 0
    preview->ShowPicture("Item2D_Pack\\none.png");
    EXPECT_EQ(preview->GetPicture(), nullptr);

    CHeadEarTable& heads = GetPetHeadEarTable();
    heads.Clear();
    HeadEarRecord record;
    record.key = 1030001 * 100 - 102999999;
    record.modelItem = 1030001;
    record.scale[0] = record.scale[1] = record.scale[2] = 1.0f;
    heads.Put(record.key, record);
    preview->ShowItem(1040001, true);
    ASSERT_NE(preview->GetMainModel(), nullptr);
    preview->PutOnPetItem(2, 1030001, false, false);
    CAvatar* head = preview->GetSecondModel();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetParent(), preview->GetMainModel());
    // Ids whose key leaves 32 bits find nothing and change nothing.
    preview->PutOnPetItem(2, 2147483000, false, false);
    preview->PutOnPetItem(2, -2147483000, false, false);
    EXPECT_EQ(preview->GetSecondModel(), head);
    heads.Clear();
}

TEST_F(Previews, AMissingShopBodyEndsTheRunWithItsText) {
    std::filesystem::remove("Datas/Avatar/mshop0003.hrc");
    std::string raised;
    try {
        preview->ShowItem(1001, true);
    } catch (const CZorException& e) {
        raised = e.what();
    }
    EXPECT_NE(raised.find("can't load wshop0003.hrc"), std::string::npos) << raised;
}

} // namespace
