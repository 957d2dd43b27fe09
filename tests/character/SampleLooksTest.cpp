// The sample's items as a player tells them apart (build/sample): no two worn items of one
// kind, no two props, pet parts of one kind or flat pictures look alike, worn or shown alone
// in an item cell, so that a swap of two shows; and the basic coat and trousers are
// clothes in every skin tone, far from every skin the tone rows give the face. An item's
// look is what the archive holds for it: the shape its model draws and the pictures on its
// materials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "character/DressTable.h"
#include "platform/d3dx/D3dxImage.h"
#include "system/File.h"
#include "system/Model.h"
#include "system/ResourceMgr.h"
#include "system/UIPicMgr.h"
#include "tests/character/CharFixture.h"

namespace {

// Pictures closer than this (the largest channel's difference, averaged over the picture)
// read as one colour; far more than the goldens' tolerance of 12 a channel.
constexpr float kPicturesApart = 40.0f;
// A shape whose bounds differ by less than this share of their extent reads as the same.
constexpr float kShapesApart = 0.1f;
// Clothes whose colour comes nearer a skin than this (RGB distance) read as bare skin.
constexpr float kClothesFromSkin = 64.0f;
constexpr int kSide = 8;

std::vector<uint8_t> ReadEntry(const std::string& name) {
    CArcEntryFile file;
    std::vector<uint8_t> bytes;
    if (file.Open(name.c_str())) {
        bytes.resize(file.GetSize());
        bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
        file.Close();
    }
    return bytes;
}

// A picture of the current archive as kSide x kSide texels (nearest), 0xAARRGGBB; empty
// when it cannot be read.
std::vector<uint32_t> Texels(const std::string& name) {
    const std::vector<uint8_t> file = ReadEntry(name);
    D3DXImage image;
    if (file.empty() || !D3DXLoadImageFromFileInMemory(file.data(), file.size(), &image) ||
        D3DXImageBytesPerPixel(image.format) != 4 || image.width == 0 || image.height == 0) {
        return {};
    }
    std::vector<uint32_t> out;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t px = (2 * x + 1) * image.width / (2 * kSide);
            const uint32_t py = (2 * y + 1) * image.height / (2 * kSide);
            uint32_t argb = 0;
            std::copy_n(image.data.data() + py * image.pitch + px * 4, 4,
                        reinterpret_cast<uint8_t*>(&argb));
            out.push_back(argb);
        }
    }
    return out;
}

int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

float PicturesApart(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    float sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int most = 0;
        for (int shift : {0, 8, 16}) {
            most = std::max(most, std::abs(Channel(a[i], shift) - Channel(b[i], shift)));
        }
        sum += static_cast<float>(most);
    }
    return a.empty() ? 0.0f : sum / static_cast<float>(a.size());
}

float RgbDistance(uint32_t a, uint32_t b) {
    float sum = 0;
    for (int shift : {0, 8, 16}) {
        const float d = static_cast<float>(Channel(a, shift) - Channel(b, shift));
        sum += d * d;
    }
    return std::sqrt(sum);
}

struct Look {
    std::string what;
    bool shaped = false; // a model of its own; a picture item is worn on another's shape
    uint32_t vertices = 0;
    D3DXVECTOR3 lo{0, 0, 0}, hi{0, 0, 0};
    std::vector<std::vector<uint32_t>> pictures; // one a material
};

// The look of a model of the current archive; false when it or a picture is missing.
bool ModelLook(const std::string& name, Look* out) {
    CModel* model = g_pResourceMgr->GetModel(name.c_str());
    if (model == nullptr) {
        return false;
    }
    out->shaped = true;
    out->vertices = 0;
    out->lo = D3DXVECTOR3(1e30f, 1e30f, 1e30f);
    out->hi = D3DXVECTOR3(-1e30f, -1e30f, -1e30f);
    bool ok = true;
    for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
        CMeshBase* mesh = model->GetMesh(m);
        out->vertices += mesh->GetVertexCount();
        D3DXVec3Minimize(&out->lo, &out->lo, &mesh->GetBound(0));
        D3DXVec3Maximize(&out->hi, &out->hi, &mesh->GetBound(1));
        for (uint32_t i = 0; i < mesh->GetMaterialCount(); ++i) {
            out->pictures.push_back(Texels(mesh->GetMaterial(i)->textureName));
            ok = ok && !out->pictures.back().empty();
        }
    }
    model->Release();
    return ok;
}

bool SameShape(const Look& a, const Look& b) {
    if (!a.shaped || !b.shaped) {
        return true;
    }
    if (a.vertices != b.vertices) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float ea = (&a.hi.x)[axis] - (&a.lo.x)[axis];
        const float eb = (&b.hi.x)[axis] - (&b.lo.x)[axis];
        if (std::fabs(ea - eb) > kShapesApart * std::max({ea, eb, 1e-3f})) {
            return false;
        }
    }
    return true;
}

bool Alike(const Look& a, const Look& b) {
    if (!SameShape(a, b) || a.pictures.size() != b.pictures.size()) {
        return false;
    }
    for (size_t i = 0; i < a.pictures.size(); ++i) {
        if (PicturesApart(a.pictures[i], b.pictures[i]) >= kPicturesApart) {
            return false;
        }
    }
    return true;
}

// Every pair of one group that looks alike, one message a pair.
void ExpectApart(const std::map<std::string, std::vector<Look>>& groups) {
    for (const auto& [group, looks] : groups) {
        for (size_t i = 0; i < looks.size(); ++i) {
            for (size_t j = i + 1; j < looks.size(); ++j) {
                EXPECT_FALSE(Alike(looks[i], looks[j]))
                    << group << ": " << looks[i].what << " and " << looks[j].what << " look alike";
            }
        }
    }
}

class SampleLooks : public ::testing::Test {
protected:
    void SetUp() override {
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        GetDressTable().Clear();
        GetPetDressTable().Clear();
        ASSERT_TRUE(LoadDressTable());
        ASSERT_TRUE(LoadPetDress());
    }
    void TearDown() override {
        ClearCurrentArc();
        CArcFile::EndArc();
        GetDressTable().Clear();
        GetPetDressTable().Clear();
    }

    chartest::World world;
};

bool EndsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

TEST_F(SampleLooks, NoTwoItemsOfAKindLookAlike) {
    // Worn and alone: a pair that looks alike either way fails.
    std::map<std::string, std::vector<Look>> worn, alone;
    for (const auto& [id, entry] : GetDressTable().Snapshot()) {
        if (!EndsWith(entry.modelName, ".msh") || (id >= 1421 && id <= 1432)) {
            continue; // the 2-D items and the flat glasses show pictures (below)
        }
        const bool prop = entry.modelName.find("daoju") != std::string::npos;
        SetCurrentArc(prop ? "Datas\\daoju.bin" : "Datas\\avatar.bin");
        const std::string group = prop ? "props" : "kind " + std::to_string(entry.partKind);
        Look look;
        look.what = std::to_string(id);
        ASSERT_TRUE(ModelLook(entry.modelName, &look)) << entry.modelName;
        worn[group].push_back(look);
        Look shown;
        shown.what = look.what;
        if (entry.displayModelName != entry.modelName &&
            ModelLook(entry.displayModelName, &shown)) {
            alone[group].push_back(shown);
        }
    }
    ASSERT_GE(worn["kind 102"].size(), 10u) << "the women's coats";
    ASSERT_GE(worn["props"].size(), 20u);
    ExpectApart(worn);
    ExpectApart(alone);

    // Pets: bodies, coats and head items; a picture item is worn on the kind's own model.
    std::map<std::string, std::vector<Look>> pets;
    SetCurrentArc("Datas\\PetAvatar.bin");
    for (const auto& [id, entry] : GetPetDressTable().Snapshot()) {
        Look look;
        look.what = std::to_string(id);
        if (EndsWith(entry.modelName, ".msh")) {
            ASSERT_TRUE(ModelLook(entry.modelName, &look)) << entry.modelName;
        } else if (EndsWith(entry.modelName, ".dds")) {
            look.pictures.push_back(Texels(entry.modelName));
            ASSERT_FALSE(look.pictures.back().empty()) << entry.modelName;
        } else {
            continue; // pet food and hauls: 2-D pictures
        }
        pets["pet part " + std::to_string(entry.petPartKind)].push_back(look);
    }
    ASSERT_GE(pets["pet part 1"].size(), 8u) << "the pets' coats";
    ExpectApart(pets);

    // The flat glasses, in the game's bag (Item2D_Pack) and in the companion's wardrobe.
    SetCurrentArc("Datas\\UI.bin");
    const std::vector<uint8_t> pid = ReadEntry("Item2D_Pack\\pid.dat");
    const std::vector<uint8_t> ani = ReadEntry("Item2D_Pack\\ani.dat");
    const std::vector<uint8_t> ann = ReadEntry("Item2D_Pack\\ann.dat");
    std::map<std::string, std::string> frames;
    for (const UIPicAnim& anim :
         ParseUIPicIndex(pid.data(), pid.size(), ani.data(), ani.size(), ann.data(), ann.size())) {
        if (!anim.frames.empty()) {
            frames[UIPicKey(anim.name.c_str())] = anim.frames.front();
        }
    }
    std::map<std::string, std::vector<Look>> flat;
    for (int32_t id = 1421; id <= 1432; ++id) {
        const std::string name = GetDressTable().Get(id).displayModelName; // <stem>_.an
        ASSERT_TRUE(EndsWith(name, "_.an")) << id;
        const std::string stem = name.substr(0, name.size() - 3);
        Look bag, wardrobe;
        bag.what = wardrobe.what = std::to_string(id);
        SetCurrentArc("Datas\\UI.bin");
        bag.pictures.push_back(Texels(frames[UIPicKey(("Item2D_Pack\\" + name).c_str())]));
        SetCurrentArc("Datas.bin");
        wardrobe.pictures.push_back(Texels("UI\\Item2D_Pack\\" + stem + ".png"));
        ASSERT_FALSE(bag.pictures.back().empty()) << name;
        ASSERT_FALSE(wardrobe.pictures.back().empty()) << stem << ".png";
        flat["the bag's flat items"].push_back(bag);
        flat["the wardrobe's flat items"].push_back(wardrobe);
    }
    ExpectApart(flat);
}

// The basic coat and trousers as every tone row swaps them in: each texel far from every
// skin the rows give the face.
TEST_F(SampleLooks, TheBasicSetIsClothesInEveryTone) {
    SetCurrentArc("Datas\\avatar.bin");
    std::vector<uint32_t> skins;
    for (int tone = 0; tone < 5; ++tone) {
        const std::string t = "_" + std::to_string(tone);
        for (const std::string& face :
             {tone == 0 ? std::string("900001_man_face.dds") : "M_Basic_face" + t + ".dds",
              tone == 0 ? std::string("W_Basic_face.dds") : "W_Basic_face" + t + ".dds"}) {
            const std::vector<uint32_t> texels = Texels(face);
            ASSERT_FALSE(texels.empty()) << face;
            skins.insert(skins.end(), texels.begin(), texels.end());
        }
    }
    // Tone 0 is what the basic parts' materials name.
    std::vector<std::string> clothes;
    for (const int32_t basic : {900003, 900004, 900009, 900010}) {
        CModel* model = g_pResourceMgr->GetModel(GetDressTable().Get(basic).modelName.c_str());
        ASSERT_NE(model, nullptr) << basic;
        for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
            for (uint32_t i = 0; i < model->GetMesh(m)->GetMaterialCount(); ++i) {
                clothes.push_back(model->GetMesh(m)->GetMaterial(i)->textureName);
            }
        }
        model->Release();
    }
    for (int tone = 1; tone < 5; ++tone) {
        const std::string t = "_" + std::to_string(tone) + ".dds";
        for (const char* row : {"M_Basic_Coat", "M_Basic_Pants", "W_Basic_Coat2", "W_Basic_Pants",
                                "W_Basic_Pants2"}) {
            clothes.push_back(row + t);
        }
    }
    for (const std::string& name : clothes) {
        const std::vector<uint32_t> texels = Texels(name);
        ASSERT_FALSE(texels.empty()) << name;
        float nearest = 1e9f;
        for (uint32_t c : texels) {
            for (uint32_t skin : skins) {
                nearest = std::min(nearest, RgbDistance(c, skin));
            }
        }
        EXPECT_GE(nearest, kClothesFromSkin) << name << " shows as bare skin";
    }
}

} // namespace
