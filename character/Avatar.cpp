/*
 * Builds and animates a dressed figure, player or pet, from models hung on one skeleton, with
 * textures swapped over their materials. Redress and CreatePet turn a record into parts through
 * the dress tables, and PlacePart makes or removes a slot's instance. Swaps reach only the parts
 * present at the time, so parts go in first and tone, paint or pictures after them. An update
 * advances the motion, rebuilds the bone matrices, and only then places what follows the bones.
 * The avatar holds a counted reference to its skeleton and the handles in its texture lists until
 * it is cleared or destroyed.
 */
#include "character/Avatar.h"

#include <strings.h>

#include <cmath>
#include <string>

#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "platform/clock/Utilix.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/Random.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"

namespace {

// Subtracted from a head piece's offset in UpdateHeadAttachment: an offset of (6.911, 0, 0.092)
// puts the piece exactly at the head bone, with no shift.
constexpr float kHeadOffset[3] = {6.911f, 0.0f, 0.092f};
constexpr float kPi = 3.14159265f;

// Position matters in these rows: entry j of a tone 0 row names the texture a model carries, and
// entry j of the matching numbered row names what replaces it. The face comes first in each row,
// which PaintName, SetFacePaint and LoadBlinkTextures rely on.
const char* const kMaleTone0[] = {"900001_man_face.dds", "M_Basic_Coat.dds", "M_Basic_Pants.dds"};
// The two coat names differ by a space before the dot. They are compared as whole names, so both
// spellings need an entry, and both lead to the same numbered coat texture.
const char* const kFemaleTone0[] = {"W_Basic_face.dds", "W_Basic_Coat2.dds", "W_Basic_Coat2 .dds",
                                    "W_Basic_Pants.dds", "W_Basic_Pants2.dds"};
const char* const kMaleToneN[] = {"M_Basic_face_%d.dds", "M_Basic_Coat_%d.dds",
                                  "M_Basic_Pants_%d.dds"};
const char* const kFemaleToneN[] = {"W_Basic_face_%d.dds", "W_Basic_Coat2_%d.dds",
                                    "W_Basic_Coat2_%d.dds", "W_Basic_Pants_%d.dds",
                                    "W_Basic_Pants2_%d.dds"};

// Face-paint styles 1 to 15 (style 0 and 6 are faces of the tone row).
const char* const kPaintNames[CAvatar::kPaintStyleCount] = {
    nullptr,       "001yanwu",   "002xuanwo",        "003pingy",    "004biansu",
    "005shanshuo", nullptr,      "009bolang",        "007shangyin", "008xiayin",
    "010luansu",   "011qingxie", "012jingzhongzhao", "013zhuanjia", "014fanshi",
    "015shengdun"};

constexpr int32_t E = kEmptyItem;
// Indexed by sex (0 female, 1 male), then outfit, then slot. An E empties the slot in WearPreset
// rather than leaving what was worn there.
const int32_t kOutfits[2][CAvatar::kOutfitCount - 1][CAvatar::kSlotCount] = {
    {// female
     {E, 963, 964, E, 965, 966, E, E, E, E, E},
     {E, 967, 968, E, E, E, E, E, E, E, E},
     {E, 982, 983, E, E, 984, E, E, E, E, E},
     {900007, 1454, 1455, 1456, 900011, 1457, E, E, E, E, E},
     {900007, 1463, 1464, E, 1466, 1465, E, E, E, E, E}},
    {// male
     {E, 959, 960, E, 961, 962, E, E, E, E, E},
     {E, 971, 972, E, E, E, E, E, E, E, E},
     {E, 979, 980, E, E, 981, E, E, E, E, E},
     {900001, 1449, 1450, 1451, 900005, 1452, E, E, E, E, E},
     {900001, 1459, 1460, E, 1462, 1461, E, E, E, E, E}}};

const char* const kBoneGroupA[] = {"Bip01_Pelvis",  "Bip01_Spine",      "Bip01_Neck",
                                   "Bip01_L_Thigh", "Bip01_R_Thigh",    "Bip01_L_Calf",
                                   "Bip01_R_Calf",  "Bip01_L_UpperArm", "Bip01_R_UpperArm"};
const char* const kBoneGroupB[] = {"Bip01_Spine1", "Bip01_L_Clavicle", "Bip01_L_Forearm",
                                   "Bip01_L_Hand", "Bip01_R_Clavicle", "Bip01_R_Forearm",
                                   "Bip01_R_Hand"};

// Draw orders: the queue sorts, but hair goes last; a lone figure needs the hand prop last.
constexpr int kCollectOrder[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
constexpr int kRenderOrder[] = {0, 5, 6, 7, 8, 10, 2, 3, 1, 9, 4};

// Gives 0 when there is no texture manager. Callers keep a 0 in their lists as a place holder, so
// the later handles stay at the positions of their names.
uint32_t LoadTex(const std::string& name, bool uncounted = false) {
    if (g_pTextureMgr == nullptr) {
        return 0;
    }
    uint32_t handle = 0;
    return g_pTextureMgr->LoadTexture(&handle, name.c_str(), 1, true, uncounted);
}

void ReleaseTex(uint32_t handle) {
    if (handle != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->ReleaseTexture(handle);
    }
}

std::string Format(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Names of a tone row (tone 0 to 4).
std::vector<std::string> ToneRow(uint8_t tone, bool male) {
    std::vector<std::string> row;
    if (tone == 0) {
        if (male) {
            row.assign(std::begin(kMaleTone0), std::end(kMaleTone0));
        } else {
            row.assign(std::begin(kFemaleTone0), std::end(kFemaleTone0));
        }
        return row;
    }
    if (male) {
        for (const char* p : kMaleToneN) {
            row.push_back(Format(p, tone));
        }
    } else {
        for (const char* p : kFemaleToneN) {
            row.push_back(Format(p, tone));
        }
    }
    return row;
}

// The style must be below kPaintStyleCount. Styles 0 and 6 have a null entry in kPaintNames, so
// both must return before the string is built from it. Style 0 is the tone 0 face whatever the
// tone; tone 2 with style 3 gives "003pingy_2.dds", and tone 0 with style 3 gives "003pingy.dds".
std::string PaintName(uint8_t tone, uint8_t style, bool male) {
    if (style == 0) {
        return male ? kMaleTone0[0] : kFemaleTone0[0];
    }
    if (style == 6) {
        return ToneRow(tone, male)[0];
    }
    const std::string base = kPaintNames[style];
    return tone == 0 ? base + ".dds" : base + "_" + std::to_string(tone) + ".dds";
}

// An empty name gives null, which SetPart takes as an empty slot. A model that is returned carries
// a reference the caller must release once the part has been made.
CModel* LoadModel(const std::string& name) {
    if (name.empty() || g_pResourceMgr == nullptr) {
        return nullptr;
    }
    return g_pResourceMgr->GetModel(name.c_str());
}

CSkeleton* LoadSkeleton(const char* name) {
    return g_pResourceMgr != nullptr ? g_pResourceMgr->GetSkeleton(name) : nullptr;
}

} // namespace

CAvatar::CAvatar(CSkeleton* skeleton) : m_skeleton(skeleton) {
    D3DXMatrixIdentity(&m_world);
    // The avatar takes its own reference here and drops it in the destructor, so whoever loaded
    // the skeleton still releases theirs after Create, as CreateFromPlayer and CreatePet do.
    m_skeleton->AddRef();
}

CAvatar* CAvatar::Create(CSkeleton* skeleton) {
    if (skeleton == nullptr) {
        return nullptr;
    }
    return new CAvatar(skeleton);
}

CAvatar::~CAvatar() {
    ClearParts();
    m_skeleton->Release();
}

int CAvatar::GetPoseChoiceCount(int) {
    return 6;
}

// Poses 0 and 3 share the sex's plain skeleton and 1, 2 and 4 its bone skeleton. A pose above 4
// gives null, so the caller must check before loading.
const char* CAvatar::PoseSkeleton(uint8_t pose, bool male) {
    static const char* const kMale[] = {"male.hrc", "manbone.hrc", "manbone.hrc", "male.hrc",
                                        "manbone.hrc"};
    static const char* const kFemale[] = {"female.hrc", "womanbone.hrc", "womanbone.hrc",
                                          "female.hrc", "womanbone.hrc"};
    if (pose > 4) {
        return nullptr;
    }
    return male ? kMale[pose] : kFemale[pose];
}

CAvatar* CAvatar::CreateFromPlayer(const CPlayerInfo* record) {
    CSkeleton* skeleton = LoadSkeleton(record->sex != 0 ? "male.hrc" : "female.hrc");
    CAvatar* avatar = Create(skeleton);
    if (skeleton != nullptr) {
        skeleton->Release();
    }
    if (avatar != nullptr) {
        Redress(record, avatar);
    }
    return avatar;
}

// Dresses an existing avatar from the record. The order counts: parts first, then the removals a
// one-piece or star face calls for, then the body size, and last the tone and blink textures,
// since the tone is applied to the parts then in place.
void CAvatar::Redress(const CPlayerInfo* record, CAvatar* avatar) {
    avatar->SetBasicParts(record);
    bool onePiece = false;
    bool starFace = false;
    const bool male = record->sex != 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int32_t item = record->equippedItems[slot];
        if (item == kEmptyItem) {
            continue;
        }
        const DressEntry entry = GetDressTable().Get(item);
        CModel* model = LoadModel(entry.modelName);
        avatar->SetPart(slot, model, IsGlowItem(item) ? 1 : 0);
        if (model != nullptr) {
            model->Release();
        }
        const uint32_t k = entry.partKind;
        // A female kind is the male kind plus kFemaleKindStep, so an item counts as a one-piece or
        // star face only when its kind fits the record's sex. The flags are gathered over all
        // slots and acted on after the loop; clearing a slot inside it could be undone by a later
        // slot's item.
        onePiece |= (k == kPartOnePiece + kFemaleKindStep && record->sex == 0) ||
                    (k == kPartOnePiece && record->sex == 1);
        starFace |= (k == kPartStarFace && record->sex == 1) ||
                    (k == kPartStarFace + kFemaleKindStep && record->sex == 0);
    }
    if (onePiece) {
        avatar->SetPart(kPartTrousers, nullptr, 0);
    }
    if (starFace) {
        avatar->SetPart(kPartFace, nullptr, 0);
        avatar->SetPart(kPartExpression, nullptr, 0);
        avatar->SetPart(kPartGlasses, nullptr, 0);
    }
    static constexpr float kMaleSizes[] = {100, 110, 120, 130, 140};
    static constexpr float kFemaleSizes[] = {80, 90, 100, 110, 120};
    const uint8_t size = record->bodySize;
    // Sizes 0 to 4 pick a measure from the table, and a larger value is the measure itself. The
    // factors are 1/110 for male and 1/90 for female, so size 1 gives a scale of 1.0 for both;
    // male size 4 gives 140/110, about 1.27.
    const float value =
        size <= 4 ? (male ? kMaleSizes[size] : kFemaleSizes[size]) : static_cast<float>(size);
    const float scale = record->sex == 1 ? value * 0.009090909f : value * 0.011111111f;
    avatar->SetBodySize(1.0f, scale);
    // Values above 4 are the server's: they dress in the base tone.
    const uint8_t tone = record->skinTone <= 4 ? record->skinTone : 0;
    avatar->ReleaseToneTextures();
    if (tone != 0) {
        avatar->SetSkinTone(tone, male ? 1 : 0);
    }
    // The tone release above has already taken every swap off the parts, including one left by a
    // blink, so no part still shows these textures when they are let go.
    avatar->ReleaseBlinkTextures();
    avatar->LoadBlinkTextures(tone, male);
    avatar->m_blinkEnabled = 1;
    avatar->m_blinkIndex = 0;
    avatar->m_blinkStamp = FrameTime();
}

void CAvatar::SetBasicParts(const CPlayerInfo* record) {
    const int32_t first = record->sex != 0 ? kFirstBasicMale : kFirstBasicFemale;
    for (int i = 0; i < kBasicPartCount; ++i) {
        const int32_t id = record->partIds[i];
        // An unset basic part falls back to the sex's default for its position: an empty entry 2
        // on a female record becomes kFirstBasicFemale + 2.
        m_basicParts[i] = id == kEmptyItem ? first + i : id;
    }
}

// In petItems, entries 0 and 1 are the worn body and coat, 2 the worn head piece, 3 and 4 the
// default body and coat, and 5 the default head piece. For a known pet kind this writes entries 3
// and 4 back into the caller's record: the third kind gets kFirstPetBody + 2 and kFirstPetCoat +
// 2.
CAvatar* CAvatar::CreatePet(CPetEntry* entry, uint8_t enlarge) {
    CSkeleton* skeleton = LoadSkeleton("chongwu.hrc");
    CAvatar* pet = Create(skeleton);
    if (skeleton != nullptr) {
        skeleton->Release();
    }
    if (pet == nullptr) {
        return nullptr;
    }
    const int32_t kind = entry->petValue;
    if (IsPetKindId(kind)) {
        entry->petItems[3] = kFirstPetBody + (kind - kFirstPetKindId);
        entry->petItems[4] = kFirstPetCoat + (kind - kFirstPetKindId);
    }
    CPetDressTable& table = GetPetDressTable();
    for (int slot = 0; slot < 2; ++slot) {
        CModel* model = LoadModel(table.Get(entry->petItems[3 + slot]).modelName);
        pet->SetPetPart(slot, model, 0);
        if (model != nullptr) {
            model->Release();
        }
    }
    // A worn item other than the default shows its picture on the default mesh.
    for (int slot : {1, 0}) {
        const int32_t worn = entry->petItems[slot];
        if (worn != kEmptyItem && worn != entry->petItems[3 + slot]) {
            pet->SetPartTexture(slot, table.Get(worn).modelName.c_str());
        }
    }
    // A worn head piece wins over the default one. The piece becomes an avatar of its own with its
    // own skeleton, because its place is worked out from the pet's head bone and not from the
    // pet's own parts.
    const int32_t headEar =
        entry->petItems[2] != kEmptyItem ? entry->petItems[2] : entry->petItems[5];
    int32_t key = 0;
    if (headEar != kEmptyItem && HeadEarKey(headEar, kind, &key)) {
        CSkeleton* headSkeleton = LoadSkeleton("1030000_all_headear.hrc");
        CAvatar* head = Create(headSkeleton);
        if (headSkeleton != nullptr) {
            headSkeleton->Release();
        }
        if (head != nullptr) {
            const HeadEarRecord r = GetPetHeadEarTable().Get(key);
            CModel* model = LoadModel(table.Get(r.modelItem).modelName);
            head->SetPetPart(0, model, 0);
            if (model != nullptr) {
                model->Release();
            }
            head->SetAbsolute(true);
            pet->AddChild(head);
            pet->m_headNode = head;
            pet->SetHeadEarOffsets(r.offset[0], r.offset[1], r.offset[2], r.angle[0], r.angle[1],
                                   r.angle[2], r.scale[0], r.scale[1], r.scale[2]);
        }
    }
    if (enlarge) {
        pet->SetScaleXYZ(1.8f, 1.8f, 1.8f);
    }
    return pet;
}

// Only a male value of exactly 1 picks the male rows; others pick the female ones. An outfit out
// of range changes nothing. The current archive stays set to avatar.bin afterwards.
void CAvatar::WearPreset(uint8_t outfit, uint8_t male) {
    if (outfit >= kOutfitCount) {
        return;
    }
    SetCurrentArc("Datas\\avatar.bin");
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The last outfit has no row in kOutfits, so it must be caught before the table is
        // indexed; it looks up item 0 for every slot.
        const int32_t item = outfit == kOutfitCount - 1 ? 0 : kOutfits[male == 1][outfit][slot];
        if (item == kEmptyItem) {
            SetPart(slot, nullptr, 0);
            continue;
        }
        CModel* model = LoadModel(GetDressTable().Get(item).modelName);
        SetPart(slot, model, 0);
        if (model != nullptr) {
            model->Release();
        }
    }
}

void CAvatar::WearItem(int slot, int32_t item, uint8_t glow) {
    if (slot < 0 || slot >= kSlotCount) {
        return;
    }
    // Emptied before the lookup, so an item without a model leaves the slot bare instead of
    // keeping the old part.
    SetPart(slot, nullptr, 0);
    CModel* model = LoadModel(GetDressTable().Get(item).modelName);
    if (model != nullptr) {
        SetPart(slot, model, glow);
        model->Release();
    }
}

// The old instance is dropped first, so a null model means an empty slot. The new instance starts
// without texture swaps: after a change of part, the tone has to be applied again for it to show.
void CAvatar::PlacePart(int slot, CModel* model, uint8_t glow, bool cullAll) {
    if (slot < 0 || slot >= kSlotCount) {
        return;
    }
    m_parts[slot].reset();
    if (model == nullptr) {
        return;
    }
    auto part = std::make_unique<CModelInstance>(model, m_skeleton);
    // Thin cloth and props are seen from both sides.
    if (cullAll || slot == 1 || slot == 2 || slot == 3 || slot == 4 || slot == 8 || slot == 9) {
        part->DisableCulling();
    }
    if (glow) {
        part->AddUVScroll(0, 0.0f, 2.0f);
    }
    m_parts[slot] = std::move(part);
}

void CAvatar::SetPart(int slot, CModel* model, uint8_t glow) {
    PlacePart(slot, model, glow, false);
}

// Pets use slots 0 to 2 only, and all their parts are drawn from both sides. A negative slot is
// turned away in PlacePart.
void CAvatar::SetPetPart(int slot, CModel* model, uint8_t glow) {
    if (slot > 2) {
        return;
    }
    PlacePart(slot, model, glow, true);
}

CModelInstance* CAvatar::GetPart(int slot) const {
    return slot >= 0 && slot < kSlotCount ? m_parts[slot].get() : nullptr;
}

void CAvatar::SetPartTexture(int slot, const char* textureName) {
    if (textureName == nullptr || textureName[0] == 0) {
        return;
    }
    // Other parts may still show the list's textures: they stay held until the avatar
    // lets its textures go.
    m_shownTextures.insert(m_shownTextures.end(), m_toneTextures.begin(), m_toneTextures.end());
    m_toneTextures.clear();
    const uint32_t handle = LoadTex(textureName);
    m_toneTextures.push_back(handle);
    CModelInstance* part = GetPart(slot);
    if (part != nullptr) {
        // The old swaps come off even when the new texture failed to load, so the part then shows
        // its model's own texture.
        part->RemoveMaterialSwaps();
        if (handle != 0) {
            part->AddMaterialSwap(0, handle);
        }
    }
}

void CAvatar::ReleaseToneTextures() {
    for (uint32_t h : m_toneTextures) {
        ReleaseTex(h);
    }
    // These handles were moved out of the tone list by SetPartTexture, each with its own count, so
    // both lists must be released. The swaps are taken off all parts below, since their handles
    // may no longer be valid.
    for (uint32_t h : m_shownTextures) {
        ReleaseTex(h);
    }
    m_toneTextures.clear();
    m_shownTextures.clear();
    for (auto& part : m_parts) {
        if (part) {
            part->RemoveMaterialSwaps();
        }
    }
}

void CAvatar::ReleaseBlinkTextures() {
    for (uint32_t h : m_blinkTextures) {
        ReleaseTex(h);
    }
    m_blinkTextures.clear();
    m_blinkIntervals.clear();
}

// Matches each material's name, ignoring case, against the tone 0 row and swaps in the handle at
// the same position: a man's "m_basic_coat.dds" is entry 1 and takes m_toneTextures[1]. The list
// must therefore follow ToneRow's order, which is why both callers rebuild it first. A handle of 0
// leaves the material as it is.
void CAvatar::ApplyToneTextures(CModelInstance* part, bool male) {
    if (part == nullptr) {
        return;
    }
    const std::vector<std::string> base = ToneRow(0, male);
    CModel* model = part->GetModel();
    for (uint32_t m = 0; m < model->GetMaterialCount(); ++m) {
        const char* name = model->GetMaterial(m)->textureName;
        for (size_t j = 0; j < base.size(); ++j) {
            if (strcasecmp(name, base[j].c_str()) == 0) {
                if (j < m_toneTextures.size() && m_toneTextures[j] != 0) {
                    part->AddMaterialSwap(m, m_toneTextures[j]);
                }
                break;
            }
        }
    }
}

void CAvatar::SetSkinTone(uint8_t tone, uint8_t male) {
    ReleaseToneTextures();
    if (tone == 0 || tone >= kToneCount) {
        return;
    }
    for (const std::string& name : ToneRow(tone, male != 0)) {
        m_toneTextures.push_back(LoadTex(name));
    }
    for (auto& part : m_parts) {
        ApplyToneTextures(part.get(), male != 0);
    }
}

void CAvatar::SetFacePaint(uint8_t tone, uint8_t style, uint8_t male) {
    if (style >= kPaintStyleCount) {
        return;
    }
    if (tone >= kToneCount) {
        tone = 0;
    }
    const bool isMale = male != 0;
    ReleaseToneTextures();
    if (style == 0) {
        // Kept loaded for a quick change of style; held by the manager, not here.
        for (uint8_t s = 0; s < kPaintStyleCount; ++s) {
            LoadTex(PaintName(tone, s, isMale), true);
        }
    }
    // The painted face takes position 0 in place of the row's own face, and the loop below starts
    // at 1 so that coat and trousers keep their positions for ApplyToneTextures.
    m_toneTextures.push_back(LoadTex(PaintName(tone, style, isMale)));
    const std::vector<std::string> row = ToneRow(tone, isMale);
    for (size_t i = 1; i < row.size(); ++i) {
        m_toneTextures.push_back(LoadTex(row[i]));
    }
    for (auto& part : m_parts) {
        ApplyToneTextures(part.get(), isMale);
    }
}

// Overwrites both lists without releasing what they held, so ReleaseBlinkTextures must come first.
// The face is loaded twice on purpose of the count: it fills steps 0 and 3, and each entry is
// released on its own.
void CAvatar::LoadBlinkTextures(uint8_t tone, bool male) {
    if (tone >= kToneCount) {
        tone = 0;
    }
    const std::string face = ToneRow(tone, male)[0];
    const char* blink = male ? "M_Blink_%d_" : "W_Blink_%d_";
    m_blinkIntervals = {4000, 1000, 100, 50};
    m_blinkTextures = {LoadTex(face), LoadTex(Format(blink, tone) + "0.dds"),
                       LoadTex(Format(blink, tone) + "1.dds"), LoadTex(face)};
}

// Steps through four waits and textures in parallel. After wait 0 the plain face is shown, 1000
// later the first blink picture, 100 later the second, and 50 later the face again. The first wait
// of 4000 is replaced by a random 3000 to 3999 each time step 0 comes due, so figures do not keep
// blinking in step.
void CAvatar::UpdateBlink() {
    ILocalTime* clock = FrameClock();
    if (!m_blinkEnabled || clock == nullptr || m_blinkIntervals.empty()) {
        return;
    }
    if (m_blinkIndex >= m_blinkIntervals.size()) {
        m_blinkIndex = 0;
    }
    if (!clock->IsTimeUp(&m_blinkStamp, m_blinkIntervals[m_blinkIndex], 1)) {
        return;
    }
    if (m_blinkIndex == 0) {
        m_blinkIntervals[0] = (static_cast<uint32_t>(GameRandom()()) >> 1) % 1000 + 3000;
    }
    if (m_parts[0] && m_blinkIndex < m_blinkTextures.size() && m_blinkTextures[m_blinkIndex]) {
        m_parts[0]->AddMaterialSwap(0, m_blinkTextures[m_blinkIndex]);
    }
    m_blinkIndex = (m_blinkIndex + 1) % m_blinkIntervals.size();
}

// Only y and z are scaled and x stays at 1; the first argument is not used. The two bone groups
// and the head take the change at different strengths: a scale of 1.2 gives about 1.38 for group
// A, 1.2 for group B and 1.05 for the head's y. A scale of 1 leaves every bone at 1.
void CAvatar::SetBodySize(float, float scale) {
    const float d = scale - 1.0f;
    if (Bone* head = FindBone("Bip01_Head")) {
        head->displayScale = D3DXVECTOR3(1, 0.2725275f * d + 1, 1);
    }
    for (const char* name : kBoneGroupA) {
        if (Bone* b = FindBone(name)) {
            const float s = 1.9128205f * d + 1;
            b->displayScale = D3DXVECTOR3(1, s, s);
        }
    }
    for (const char* name : kBoneGroupB) {
        if (Bone* b = FindBone(name)) {
            b->displayScale = D3DXVECTOR3(1, scale, scale);
        }
    }
}

void CAvatar::SetHeadEarOffsets(float ox, float oy, float oz, float ax, float ay, float az,
                                float sx, float sy, float sz) {
    // UpdateHeadAttachment reads these by index: 0 to 2 offset, 3 to 5 angles in radians, 6 to 8
    // scale.
    const float values[9] = {ox, oy, oz, ax, ay, az, sx, sy, sz};
    std::copy(std::begin(values), std::end(values), m_headEar);
}

Bone* CAvatar::FindBone(const char* name) const {
    return m_skeleton->FindBone(name);
}

// Points into the bone itself and is no copy: it shows later updates, and must not be used once
// the skeleton is gone.
const D3DXMATRIX* BoneMatrix(CAvatar* avatar, const char* name) {
    if (avatar == nullptr) {
        return nullptr;
    }
    const Bone* bone = avatar->FindBone(name);
    return bone != nullptr ? &bone->world : nullptr;
}

CAnimPlayer* CAvatar::GetAnimPlayer() {
    return m_skeleton->GetAnimPlayer();
}

void CAvatar::PlayMotion(const CMotion* motion, int32_t loop, bool crossFade, float start,
                         float end) {
    if (motion == nullptr) {
        return;
    }
    CAnimPlayer* player = m_skeleton->GetAnimPlayer();
    player->SetLoop(loop);
    player->Play(motion, crossFade, start, end);
}

void CAvatar::StopMotion() {
    m_skeleton->GetAnimPlayer()->Stop();
}

bool CAvatar::IsMotionPlaying() {
    return m_skeleton->GetAnimPlayer()->IsPlaying();
}

void CAvatar::ClearParts() {
    // Textures go while the parts still exist, so their swaps can be removed first. Blinking is
    // switched off as well, its lists now being empty.
    ReleaseToneTextures();
    ReleaseBlinkTextures();
    m_blinkEnabled = 0;
    for (auto& part : m_parts) {
        part.reset();
    }
}

void CAvatar::OnUpdate() {
    // A frozen avatar, or one whose matrix is set from outside like a pet's head piece, keeps the
    // m_world it was given.
    if (IsDirty() && !IsFrozen() && !HasExternalMatrix()) {
        GetWorldMatrix(&m_world);
    }
    if (!m_posing) {
        ILocalTime* clock = FrameClock();
        m_skeleton->GetAnimPlayer()->Update(clock != nullptr ? clock->GetElapsed() : 0);
    }
    // Must follow the motion update, which sets the pose, and come before the attachments below,
    // which read the bones' world matrices.
    m_skeleton->UpdateBoneMatrices(m_world);
    if (m_posing) {
        return;
    }
    UpdateAttachedChildren();
    UpdateBlink();
    UpdateHeadAttachment();
}

void CAvatar::UpdateAttachedChildren() {
    if (m_bip01 == nullptr) {
        return;
    }
    for (Held& held : m_attached) {
        // The node follows the bone in x and z but keeps its own height: with a base x of 2 and
        // the bone at 5 it stands at 7, whatever the bone's y.
        const D3DXVECTOR3& local = held.node->GetLocalPosition();
        held.node->SetPositionXYZ(held.base.x + m_bip01->m[3][0], local.y,
                                  held.base.z + m_bip01->m[3][2]);
    }
}

CSceneNode* CAvatar::AttachToBip01(CSceneNode* child) {
    Bone* bip = FindBone("Bip01");
    if (bip == nullptr || child == nullptr) {
        return nullptr;
    }
    m_bip01 = &bip->world;
    // The local position at this moment becomes the fixed base for later updates, so the child
    // must be placed before it is attached. Attaching it twice adds a second entry.
    m_attached.push_back(Held{child, child->GetLocalPosition()});
    return child;
}

void CAvatar::UpdateHeadAttachment() {
    if (m_headNode == nullptr) {
        return;
    }
    const Bone* head = FindBone("Bip01_Head");
    if (head == nullptr) {
        return;
    }
    D3DXMATRIX s, r, t, m;
    D3DXMatrixScaling(&s, m_headEar[6], m_headEar[7], m_headEar[8]);
    D3DXQUATERNION q1, q2, q3, q12, q;
    D3DXQuaternionRotationYawPitchRoll(&q1, kPi, 0, 0);
    D3DXQuaternionRotationYawPitchRoll(&q2, m_headEar[4], m_headEar[3], m_headEar[5]);
    D3DXQuaternionRotationYawPitchRoll(&q3, 0, 0, -kPi / 2);
    // Multiplied in this order, the turns apply as a half turn about y, then the record's own
    // angles, then a quarter turn back about z. Changing the order changes how the piece sits.
    D3DXQuaternionMultiply(&q12, &q1, &q2);
    D3DXQuaternionMultiply(&q, &q12, &q3);
    D3DXMatrixRotationQuaternion(&r, &q);
    D3DXMatrixTranslation(&t, m_headEar[0] - kHeadOffset[0], m_headEar[1] - kHeadOffset[1],
                          -(m_headEar[2] - kHeadOffset[2]));
    D3DXMatrixMultiply(&m, &s, &r);
    D3DXMatrixMultiply(&m, &m, &t);
    // Scale, rotation and offset apply in the head bone's space, then the bone's matrix carries
    // the piece into the world. The external flag set next keeps the piece's own update from
    // computing its matrix anew.
    D3DXMatrixMultiply(&m_headNode->m_world, &m, &head->world);
    m_headNode->SetExternalMatrix(true);
}

// While m_posing is set, OnUpdate rebuilds the matrices without advancing the motion, blinking or
// moving attachments, so the bones can be read at once and no animation time passes.
void CAvatar::Pose() {
    m_posing = true;
    UpdateTransform(true);
    m_posing = false;
}

void CAvatar::SetPosition(float x, float y, float z) {
    SetPositionXYZ(x, y, z);
    Pose();
    const Bone* head = FindBone("Bip01_Head");
    if (head == nullptr) {
        return;
    }
    const D3DXVECTOR3 at(head->world.m[3][0], head->world.m[3][1], head->world.m[3][2]);
    SetPosition(GetLocalPosition() - at);
    // The first pass put the bones in place so that the head could be read; this one brings them
    // along to the moved position.
    Pose();
}

void CAvatar::OnCollect() {
    if (!visible) {
        return;
    }
    for (int slot : kCollectOrder) {
        if (m_parts[slot]) {
            m_parts[slot]->Collect();
        }
    }
}

// Draws the parts at once in kRenderOrder instead of handing them to the queue as OnCollect does,
// so each part's controllers are updated here, before it is drawn.
void CAvatar::Render() {
    if (!visible) {
        return;
    }
    for (int slot : kRenderOrder) {
        if (CModelInstance* part = m_parts[slot].get()) {
            part->UpdateControllers();
            part->Render();
            part->RenderParts();
        }
    }
}

uint32_t CAvatar::GetMotionFlags() const {
    return m_skeleton != nullptr ? m_skeleton->GetAnimPlayer()->GetFlags() : 0;
}
