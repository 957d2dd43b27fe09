// Avatars on the recording device: dressing from records (one-pieces and star faces by
// sex), body sizes, skin tones, outfits, blinking on the fake clock, pets and the head-ear
// placement, and a skeleton that does not load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "system/File.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/Random.h"
#include "system/Skeleton.h"
#include "tests/character/CharFixture.h"

namespace {

// The texture material m of a part shows with its controllers applied.
uint32_t ShownTexture(CModelInstance* part, uint32_t m = 0) {
    // The controllers put their texture into the model's own material, so it has to be read
    // between these two calls. The restore leaves the model as it was for the next reading.
    part->ApplyControllers();
    const uint32_t t = part->GetModel()->GetMaterial(m)->texture;
    part->RestoreControllers();
    return t;
}

// Gives each test a small wardrobe: skeletons, textures and meshes written as files, and the
// dress, pet and head-ear tables filled to match. The tables are global, so they are cleared
// before filling and again in TearDown, and no entry reaches another test. The world is a member
// and is therefore built before SetUp writes the first file.
class Avatars : public ::testing::Test {
protected:
    void SetUp() override {
        chartest::WriteBiped("male.hrc");
        chartest::WriteBiped("female.hrc");
        chartest::WriteBiped("chongwu.hrc");
        chartest::WriteRootOnly("1030000_all_headear.hrc");
        // W_Basic_Pants_3.dds is left out on purpose: the skin tone test needs one base texture
        // with no picture for tone 3.
        const char* textures[] = {
            "900001_man_face.dds", "M_Basic_Coat.dds",   "M_Basic_Pants.dds",
            "W_Basic_face.dds",    "W_Basic_Pants2.dds", "W_Basic_Pants2_3.dds",
            "M_Basic_face_2.dds",  "M_Blink_0_0.dds",    "M_Blink_0_1.dds",
            "W_Blink_3_0.dds",     "W_Blink_3_1.dds",    "W_Basic_face_3.dds",
            "coat9.dds",           "body9.dds"};
        for (const char* t : textures) {
            chartest::WriteTexture(t, 0xFF808080u);
        }
        chartest::WritePart("face_m.msh", {"900001_man_face.dds"});
        // Two materials, so that one part can show a swapped and an unswapped texture side by
        // side.
        chartest::WritePart("pants_w.msh", {"W_Basic_Pants.dds", "W_Basic_Pants2.dds"});
        chartest::WritePart("plain.msh", {"other.dds"});
        chartest::WritePart("pet_body.msh", {"pet.dds"});
        chartest::WritePart("pet_coat.msh", {"pet.dds"});
        chartest::WritePart("headear.msh", {"pet.dds"});
        CDressTable& dress = GetDressTable();
        dress.Clear();
        // The file names decide the kinds: x_man_one gives 50, x_woman_one 150, x_man_starface 51
        // and x_woman_starface 151. The slot tests rest on these kinds.
        const std::string lines =
            "900001 face_m_man_face.msh\n"
            "100 x_man_pant.msh\n101 x_man_one.msh\n102 x_woman_one.msh\n"
            "103 x_man_starface.msh\n104 x_woman_starface.msh\n105 x_man_expression.msh\n"
            "106 x_man_glass.msh\n107 x_woman_pant.msh\n";
        ParseDressTable(lines.data(), lines.size(), &dress);
        // Every entry wears one mesh whatever its name says.
        for (auto& [id, entry] : dress.Snapshot()) {
            // Only the mesh name is replaced and the entry put back, so the kind parsed from the
            // old name stays. Item 900001 keeps a mesh of its own because the blink and face paint
            // tests look for its face texture.
            entry.modelName = id == 900001 ? "face_m.msh" : "plain.msh";
            dress.Put(id, entry);
        }
        dress.Put(200, DressEntry{"pants_w.msh", "pants_w.msh", 103});
        CPetDressTable& pets = GetPetDressTable();
        pets.Clear();
        pets.Put(1010002, PetDressEntry{"pet_body.msh", "", 0, 2});
        pets.Put(1020002, PetDressEntry{"pet_coat.msh", "", 1, 2});
        // This coat names a picture where the others name a mesh.
        pets.Put(1020500, PetDressEntry{"coat9.dds", "", 1, 2});
        pets.Put(1040007, PetDressEntry{"headear.msh", "", 2, 100});
        GetPetHeadEarTable().Clear();
        // The key is the value of the pet that wears the head-ear, while the mesh comes from item
        // 1040007 in the pet table above.
        HeadEarRecord r;
        r.key = 1000002;
        r.modelItem = 1040007;
        r.offset[0] = 6.911f;
        r.offset[2] = 0.092f;
        r.scale[0] = r.scale[1] = r.scale[2] = 1;
        GetPetHeadEarTable().Put(r.key, r);
    }
    void TearDown() override {
        GetDressTable().Clear();
        GetPetDressTable().Clear();
        GetPetHeadEarTable().Clear();
    }

    // Builds a record that wears just the given pairs of slot and item. All slots are first set to
    // kEmptyItem; if a slot is given twice, the last item wins. Slots must lie below kSlotCount.
    // The empty partIds let the avatar choose its basic parts by sex.
    static CPlayerInfo Record(uint8_t sex, std::vector<std::pair<int, int32_t>> items) {
        CPlayerInfo r;
        r.sex = sex;
        for (int i = 0; i < CAvatar::kSlotCount; ++i) {
            r.equippedItems[i] = kEmptyItem;
            r.partIds[i] = kEmptyItem;
        }
        for (auto [slot, id] : items) {
            r.equippedItems[slot] = id;
        }
        return r;
    }

    chartest::World world;
};

TEST_F(Avatars, OnePiecesAndStarFacesCoverSlotsBySex) {
    struct Case {
        uint8_t sex;
        int32_t cover; // worn in slot 10
        std::vector<int> empty;
        std::vector<int> kept;
    } cases[] = {
        {1, 101, {3}, {0, 6, 7}}, // male one-piece (50)
        {0, 101, {}, {3}},        // a female keeps her trousers under kind 50
        {0, 102, {3}, {0}},       // female one-piece (150)
        {1, 103, {0, 6, 7}, {3}}, // male star face (51)
        {0, 103, {}, {0, 6, 7}},  // a female ignores kind 51
        {0, 104, {0, 6, 7}, {3}}, // female star face (151)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        // Every case wears the same face, trousers, expression and glasses in slots 0, 3, 6 and 7,
        // so that only the sex and the item in slot 10 decide what goes. With sex 1 and item 103,
        // slots 0, 6 and 7 end up empty and the trousers in slot 3 stay.
        CPlayerInfo r = Record(c.sex, {{0, 900001}, {3, 100}, {6, 105}, {7, 106}, {10, c.cover}});
        CAvatar* a = CAvatar::CreateFromPlayer(&r);
        ASSERT_NE(a, nullptr);
        for (int s : c.empty) {
            EXPECT_EQ(a->GetPart(s), nullptr) << "slot " << s;
        }
        for (int s : c.kept) {
            EXPECT_NE(a->GetPart(s), nullptr) << "slot " << s;
        }
        // The covering item itself loads in every case, even where its kind belongs to the other
        // sex and covers nothing.
        EXPECT_NE(a->GetPart(10), nullptr);
        delete a;
    }
}

TEST_F(Avatars, BasicPartsDefaultBySexAndUnknownItemsLeaveSlotsEmpty) {
    CPlayerInfo r = Record(0, {{4, 555}});
    r.partIds[2] = 1234;
    CAvatar* a = CAvatar::CreateFromPlayer(&r);
    ASSERT_NE(a, nullptr);
    // A woman's basic parts count up from 900007. Index 2 would be 900009, but the record names
    // 1234 there, and a named part wins over the default. It is kept although the dress table has
    // no such item.
    const int32_t expected[] = {900007, 900008, 1234, 900010, 900011, 900012};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a->GetBasicParts()[i], expected[i]);
    }
    EXPECT_EQ(a->GetPart(4), nullptr) << "an item without a dress entry loads nothing";
    delete a;
}

TEST_F(Avatars, BodySizesScaleTheBoneGroups) {
    // The factors are 1/110 for a man and 1/90 for a woman. Size 4 stands for 140 or 120, giving
    // about 1.273 and 1.333, and size 1 gives exactly 1. Size 9 has no such value and is used as
    // the number itself: 9/110, about 0.082.
    struct Case {
        uint8_t sex;
        uint8_t size;
        float scale;
    } cases[] = {
        {1, 4, 140 * 0.009090909f}, {0, 4, 120 * 0.011111111f}, {1, 1, 1.0f}, {0, 1, 1.0f},
        {1, 9, 9 * 0.009090909f},
    };
    for (const Case& c : cases) {
        CPlayerInfo r = Record(c.sex, {});
        r.bodySize = c.size;
        CAvatar* a = CAvatar::CreateFromPlayer(&r);
        ASSERT_NE(a, nullptr);
        // Bones take only a share of the change. For a man of size 4, d is about 0.273, so the
        // head's y becomes about 1.074 and the thigh's z about 1.522, while the hand takes the
        // full 1.273.
        const float d = c.scale - 1;
        const Bone* head = a->FindBone("Bip01_Head");
        EXPECT_FLOAT_EQ(head->displayScale.x, 1);
        EXPECT_NEAR(head->displayScale.y, 0.2725275f * d + 1, 1e-5);
        EXPECT_FLOAT_EQ(head->displayScale.z, 1);
        const Bone* thigh = a->FindBone("Bip01_L_Thigh");
        EXPECT_NEAR(thigh->displayScale.z, 1.9128205f * d + 1, 1e-5);
        const Bone* hand = a->FindBone("Bip01_R_Hand");
        EXPECT_NEAR(hand->displayScale.y, c.scale, 1e-5);
        EXPECT_FLOAT_EQ(hand->displayScale.x, 1);
        delete a;
    }
}

TEST_F(Avatars, SkinTonesSwapTheBaseRowsTextures) {
    CPlayerInfo r = Record(0, {{3, 200}});
    r.skinTone = 3;
    CAvatar* a = CAvatar::CreateFromPlayer(&r);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetToneTextures().size(), 5u);
    const uint32_t tone3 = world.HandleOf("W_Basic_Pants2_3.dds");
    // A texture that did not load must not pass the comparisons below by matching another zero
    // handle.
    ASSERT_NE(tone3, 0u);
    CModelInstance* pants = a->GetPart(3);
    ASSERT_NE(pants, nullptr);
    EXPECT_EQ(ShownTexture(pants, 1), tone3);
    EXPECT_NE(ShownTexture(pants, 0), tone3) << "W_Basic_Pants_3.dds is missing: unswapped";

    // Back to the base tone on a dressed avatar: the trousers are not loaded again, they lose
    // their controllers and show their own texture, so the same part pointer is used on.
    a->SetSkinTone(0, 0);
    EXPECT_TRUE(a->GetToneTextures().empty());
    EXPECT_EQ(pants->GetControllerCount(), 0u);
    EXPECT_NE(ShownTexture(pants, 1), tone3);

    // A tone beyond the table dresses in the base tone.
    r.skinTone = 9;
    CAvatar* b = CAvatar::CreateFromPlayer(&r);
    EXPECT_TRUE(b->GetToneTextures().empty());
    delete b;
    delete a;
}

TEST_F(Avatars, OutfitsFiveAndSixAndFacePaintBounds) {
    CPlayerInfo r = Record(1, {{0, 900001}, {3, 100}});
    CAvatar* a = CAvatar::CreateFromPlayer(&r);
    ASSERT_NE(a, nullptr);
    // Outfit 6 is tried first, while the avatar still wears something it could lose; outfit 5 then
    // strips every slot.
    a->WearPreset(6, 1);
    EXPECT_NE(a->GetPart(0), nullptr) << "outfit 6 does nothing";
    a->WearPreset(5, 1);
    for (int s = 0; s < CAvatar::kSlotCount; ++s) {
        EXPECT_EQ(a->GetPart(s), nullptr) << s;
    }
    ClearCurrentArc();
    // Outfit 5 took the face off, and face paint needs a part in slot 0 to show on.
    a->WearItem(0, 900001, 0);
    a->SetFacePaint(2, 16, 1);
    EXPECT_TRUE(a->GetToneTextures().empty()) << "a style past the table changes nothing";
    // The same call with a style inside the table: the face now shows M_Basic_face_2.dds in place
    // of its own 900001_man_face.dds.
    a->SetFacePaint(2, 6, 1);
    ASSERT_EQ(a->GetToneTextures().size(), 3u);
    EXPECT_EQ(ShownTexture(a->GetPart(0)), world.HandleOf("M_Basic_face_2.dds"));
    delete a;
}

TEST_F(Avatars, BlinkingFollowsTheFrameClock) {
    GameRandom() = NewGameRandom();
    // The clock is set before the avatar is created, because the first blink is counted from that
    // moment: 10000 + 5000 = 15000.
    world.clock->time = 10000;
    CPlayerInfo r = Record(1, {{0, 900001}});
    CAvatar* a = CAvatar::CreateFromPlayer(&r);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->IsBlinking());
    const uint32_t face = world.HandleOf("900001_man_face.dds");
    const uint32_t blink0 = world.HandleOf("M_Blink_0_0.dds");
    const uint32_t blink1 = world.HandleOf("M_Blink_0_1.dds");
    ASSERT_NE(blink0, 0u);
    CModelInstance* part = a->GetPart(0);
    // Sets the clock to an absolute time, steps the avatar once and reads the face. The steps
    // change the blink's state, so the calls below go forward in time and stand on both sides of
    // each change.
    auto at = [&](uint32_t t) {
        world.clock->time = t;
        a->UpdateTransform(false);
        return ShownTexture(part);
    };
    EXPECT_EQ(at(13999), face);
    EXPECT_EQ(at(14000), face) << "the face again after the first 4000 ms";
    EXPECT_EQ(at(14999), face);
    // One blink runs through two pictures, the first for 100 ms and the second for 50 ms, and the
    // face is back at 15150.
    EXPECT_EQ(at(15000), blink0) << "the first blink 5000 ms after creation";
    EXPECT_EQ(at(15099), blink0);
    EXPECT_EQ(at(15100), blink1);
    EXPECT_EQ(at(15149), blink1);
    EXPECT_EQ(at(15150), face);
    // The pause is random, so it is read back once the blink has ended, and the exact times follow
    // from it. With 3500, the pause ends at 18650 and the next blink starts 1000 ms later at
    // 19650, 4500 ms after the last one ended.
    const uint32_t next = a->GetBlinkIntervals()[0];
    EXPECT_GE(next, 3000u);
    EXPECT_LT(next, 4000u);
    EXPECT_EQ(at(15150 + next - 1), face);
    EXPECT_EQ(at(15150 + next), face);
    EXPECT_EQ(at(15150 + next + 999), face);
    EXPECT_EQ(at(15150 + next + 1000), blink0) << "later blinks 4000-4999 ms apart";
    delete a;
}

TEST_F(Avatars, PetCoatsAndTheHeadEarOnTheHead) {
    CPetEntry entry;
    entry.petValue = 1000002;
    entry.petItems[1] = 1020002; // the default coat
    entry.petItems[2] = 1040000;
    CAvatar* pet = CAvatar::CreatePet(&entry, 0);
    ASSERT_NE(pet, nullptr);
    // CreatePet writes into the caller's entry: for pet 1000002 it fills in the default body
    // 1010002 and the default coat 1020002.
    EXPECT_EQ(entry.petItems[3], 1010002);
    EXPECT_EQ(entry.petItems[4], 1020002);
    ASSERT_NE(pet->GetPart(1), nullptr);
    EXPECT_EQ(pet->GetPart(1)->GetControllerCount(), 0u) << "the default coat keeps its texture";
    EXPECT_EQ(pet->GetPart(2), nullptr) << "the head-ear is a node of its own";
    CAvatar* head = pet->GetHeadNode();
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->GetPart(0), nullptr);

    // Angles 0, scale 1 and the default offset: the head-ear turns half round and a quarter
    // back, on the head bone at (0, 60, 0).
    pet->UpdateTransform(true);
    D3DXVECTOR3 p;
    const D3DXVECTOR3 unit(1, 0, 0);
    // The turns bring the x axis upright, so the point one unit along it lands one above the head
    // bone: 60 + 1 = 61.
    D3DXVec3TransformCoord(&p, &unit, &head->WorldMatrix());
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 61, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    delete pet;

    CPetEntry other;
    other.petValue = 1000002;
    other.petItems[1] = 1020500;
    other.petItems[5] = kEmptyItem;
    pet = CAvatar::CreatePet(&other, 1);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(ShownTexture(pet->GetPart(1)), world.HandleOf("coat9.dds"))
        << "another coat shows its picture on the default mesh";
    EXPECT_EQ(pet->GetHeadNode(), nullptr);
    // The pet's size reaches the world scale only with an update; until then it reads 1.
    EXPECT_FLOAT_EQ(pet->GetWorldScale().x, 1.0f);
    pet->UpdateTransform(true);
    EXPECT_FLOAT_EQ(pet->GetWorldScale().x, 1.8f);
    delete pet;

    // Server ids whose head-ear key leaves 32 bits build no head node.
    CPetEntry far;
    // The largest signed 32-bit value and the one below it. The pet is still created, only without
    // a head node and without default items.
    far.petValue = 2147483647;
    far.petItems[2] = 2147483646;
    pet = CAvatar::CreatePet(&far, 0);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->GetHeadNode(), nullptr);
    EXPECT_EQ(far.petItems[3], kEmptyItem) << "a kind outside the ten keeps its defaults";
    delete pet;
}

TEST_F(Avatars, MissingSkeletonsGiveNoAvatar) {
    // The files go before this test loads anything. A woman needs the first skeleton and a pet the
    // second, so both ways of creating an avatar fail and return null.
    std::remove("female.hrc");
    std::remove("chongwu.hrc");
    CPlayerInfo r = Record(0, {});
    EXPECT_EQ(CAvatar::CreateFromPlayer(&r), nullptr);
    CPetEntry entry;
    EXPECT_EQ(CAvatar::CreatePet(&entry, 0), nullptr);
    EXPECT_EQ(CAvatar::Create(nullptr), nullptr);
}

TEST_F(Avatars, SetPositionPutsTheHeadAtTheOrigin) {
    CPlayerInfo r = Record(1, {});
    CAvatar* a = CAvatar::CreateFromPlayer(&r);
    ASSERT_NE(a, nullptr);
    // The head bone stands 60 above the avatar's origin, so the node itself must go down to -60.
    // No update is called here: SetPosition has to leave the bone's world matrix current.
    a->SetPosition(0, 0, 0);
    const Bone* head = a->FindBone("Bip01_Head");
    EXPECT_NEAR(head->world.m[3][1], 0, 1e-4);
    EXPECT_NEAR(a->GetWorldPosition().y, -60, 1e-4);
    delete a;
}

} // namespace
