// The shop's try-on: items and sets on the preview of the shown sex with the one-piece,
// star-face and mask rules, the record of what the own sex tried (the cart buys it), the
// reset, and the pet preview with the pet's clothes.
#include <algorithm>
#include <memory>

#include "2DControl/CtlAvtShow.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/MsgReader.h"
#include "state/ScreenUi.h"
#include "state/item/ItemControls.h"
#include "state/item/StateShop.h"
#include "system/File.h"

namespace {

using ShopUi = screenui::Controls<driven::kShop>;

// The avatar part of a part kind: female kinds less 100, one-piece 2, star face 1, mask 7.
int PartOfKind(uint32_t kind) {
    // Kind 103 becomes part 3 and kind 150 becomes 50, then part 2. A kind such as 12 has no part
    // and gives -1, which makes TryOnItem stop.
    if (kind >= 100) {
        kind -= 100;
    }
    switch (kind) {
    case 50:
        return 2;
    case 51:
        return 1;
    case 57:
        return 7;
    default:
        return kind < 11 ? static_cast<int>(kind) : -1;
    }
}

// The recent list (less the filter) a tried part kind goes to; 0 none.
uint32_t RecentKeyOf(uint32_t kind) {
    // Parts 0, 1, 6 and 7 share one list, 2-5 another, 8 and 9 a third. Kinds from 100 up get the
    // key ending in 0, the lower ones the key ending in 1. Kind 10 has a part but no list, so it
    // can be tried without being remembered.
    switch (kind) {
    case 0:
    case 1:
    case 6:
    case 7:
    case 51:
    case 57:
        return 33001;
    case 2:
    case 3:
    case 4:
    case 5:
    case 50:
        return 32001;
    case 8:
    case 9:
        return 34001;
    case 100:
    case 101:
    case 106:
    case 107:
    case 151:
    case 157:
        return 33000;
    case 102:
    case 103:
    case 104:
    case 105:
    case 150:
        return 32000;
    case 108:
    case 109:
        return 34000;
    default:
        return 0;
    }
}

uint32_t PartKindOf(uint32_t itemId) {
    DressEntry entry;
    // The table takes signed ids. A negative id that was cast to unsigned lands above 0x7FFFFFFF
    // and is turned away here.
    if (itemId > 0x7FFFFFFFu || !GetDressTable().Find(static_cast<int32_t>(itemId), &entry)) {
        return kNoPartKind;
    }
    return entry.partKind;
}

} // namespace

Ctl2D::CCtlAvtShow* CStateShop::Preview(uint8_t sex) const {
    const CPlayerInfo* me = screenui::Local();
    const uint8_t own = me != nullptr && me->sex == 1 ? 1 : 0;
    // The control names do not tell the sex: "AvtMan" holds the player's own sex and "AvtWoman"
    // the other one. For a player of sex 0, Preview(0) is therefore "AvtMan". Any sex but 1, or no
    // player, counts as 0.
    return ShopUi::Find<Ctl2D::CCtlAvtShow>(sex == own ? ShopUi::Name<Ctl2D::CCtlAvtShow>("AvtMan")
                                                       : "AvtWoman");
}

const ShopItemRecord* CStateShop::TriedRecord(int part) const {
    // The result points into m_triedRecords and dies when that part is tried again or reset. Null
    // means nothing is recorded for the part, or the part is out of range.
    return part >= 0 && part < kParts ? m_triedRecords[part].get() : nullptr;
}

const ShopSetRecord* CStateShop::TriedSet() const {
    return m_triedSet.get();
}

void CStateShop::BindTryOnControls() {
    const CPlayerInfo* me = screenui::Local();
    const uint8_t own = me != nullptr && me->sex == 1 ? 1 : 0;
    for (auto name : ShopUi::Names<Ctl2D::CCtlAvtShow>{"AvtMan", "AvtWoman"}) {
        if (auto* preview = ShopUi::Find<Ctl2D::CCtlAvtShow>(name)) {
            preview->SetState(2);
            preview->SetOffset(-45.0f, -4.0f, 0.0f);
            preview->m_freeScale = 0.9f;
            preview->m_dragTurning = true;
        }
    }
    if (auto* pet = ShopUi::Find<Ctl2D::CCtlAvtShow>("AvtPet")) {
        pet->m_dragTurning = true;
    }
    // Just one of the two previews is visible, the one that stands for m_sex.
    screenui::Show("AvtMan", m_sex == own);
    screenui::Show("AvtWoman", m_sex != own);
    // Until DressOwnAvatar or DressOtherSexPreview fills a row, there are no base clothes to go
    // back to.
    for (int p = 0; p < kParts; ++p) {
        for (int s = 0; s < 2; ++s) {
            m_previewParts[s][p] = kEmptyItem;
        }
    }
}

int32_t CStateShop::PreviewPlayerPart(int part) const {
    // The base clothes of the current preview, not what is being tried on. TryOnItem puts these
    // back when a one-piece or star face gives way.
    return part >= 0 && part < kParts ? m_previewParts[m_sex][part] : kEmptyItem;
}

void CStateShop::PutPart(int part, uint32_t itemId) {
    DressEntry entry;
    auto* preview = CurrentPreview();
    // An id missing from the dress table leaves the part as it is. PutPart cannot be used to clear
    // a part; that takes EmptyPart.
    if (preview == nullptr || itemId > 0x7FFFFFFFu ||
        !GetDressTable().Find(static_cast<int32_t>(itemId), &entry)) {
        return;
    }
    preview->SetPartMesh(part, entry.modelName.c_str(), IsGlowItem(static_cast<int32_t>(itemId)));
}

void CStateShop::EmptyPart(int part) {
    if (auto* preview = CurrentPreview()) {
        preview->SetPartMesh(part, "", false);
    }
}

void CStateShop::SetSkinTone() {
    auto* preview = CurrentPreview();
    CAvatar* avatar = preview != nullptr ? preview->GetMainModel() : nullptr;
    const CPlayerInfo* me = screenui::Local();
    if (avatar == nullptr) {
        return;
    }
    // The player's tone belongs only on the preview of the player's own sex. The other body is
    // dressed with tone 0 and must keep it.
    if (me != nullptr && m_sex == (me->sex == 1 ? 1 : 0)) {
        avatar->SetSkinTone(me->skinTone, me->sex);
    } else {
        avatar->SetSkinTone(0, m_sex);
    }
}

void CStateShop::OnTryOnClick(uintptr_t, uintptr_t control) {
    const int k = CellOf(control, "fitnormal_%d", kItemCells);
    // On a package page the cells stand for sets, so the item click is ignored there unless search
    // results are shown.
    if (k < 0 || (m_searching == 0 && IsPackagePage())) {
        return;
    }
    const CShopData::ItemList& list = PageList();
    if (list.empty()) {
        return;
    }
    // The list is known not to be empty here, which std::clamp needs, as its upper bound would
    // otherwise be -1. With 10 records, scroll 8 and cell 3, index 11 becomes 9, the last record.
    const int32_t last = static_cast<int32_t>(list.size()) - 1;
    TryOnItem(*list[static_cast<std::size_t>(std::clamp(ScrollPosition() + k, 0, last))]);
}

// The id range decides the path: pet clothes, a whole pet, or avatar clothes. For clothes the
// order matters: the new part goes on first, then the rules of an earlier one-piece or star face
// are undone, and only then those of the new item are applied.
void CStateShop::TryOnItem(const ShopItemRecord& r) {
    SetCurrentArc("Datas\\Avatar.bin");
    const uint32_t id = r.itemId;
    if ((id >= 100000 && id <= 999999) || (id >= 1090000 && id <= 1099999)) {
        return;
    }
    if (id >= 1030000 && id <= 1059999) {
        SetCurrentArc("Datas\\PetAvatar.bin");
        PetDressEntry entry;
        if (!GetPetDressTable().Find(static_cast<int32_t>(id), &entry)) {
            return;
        }
        // Clothes for all pets fit as soon as some pet kind is known; others need the exact kind.
        // -1 means no pet on the preview yet, and nothing fits.
        const bool fits = (entry.petKind == kPetKindAll && m_petKind != -1) ||
                          (m_petKind >= 0 && entry.petKind == static_cast<uint32_t>(m_petKind));
        auto* pet = ShopUi::Find<Ctl2D::CCtlAvtShow>("AvtPet");
        if (!fits || pet == nullptr) {
            return;
        }
        if (id >= 1050000) {
            pet->PutOnPetItem(0, static_cast<int32_t>(id), true, false);
        } else if (id >= 1040000) {
            pet->PutOnPetItem(1, static_cast<int32_t>(id), true, false);
        } else {
            // The third pet part is rebuilt from a whole pet record. It is set in a copy, so
            // m_previewPet keeps the clothes it had.
            CPetEntry withEar = m_previewPet;
            withEar.petItems[2] = static_cast<int32_t>(id);
            pet->AttachHeadEarModel(withEar);
        }
        return;
    }
    if (id >= 1000000 && id <= 1009999) {
        m_trialPet.petKind = static_cast<int32_t>(id);
        m_trialPet.petValue = static_cast<int32_t>(id);
        m_previewPet = m_trialPet;
        // Marks the preview as not the player's pet, which keeps OnPetStatusAck from writing the
        // real pet's values into it. SetPetKind then lets clothes for the new pet be tried on.
        m_previewPetOwn = false;
        ShowPetOnPreview();
        SetPetKind(static_cast<int32_t>(id));
        m_tryingPet = 1;
        return;
    }
    const uint32_t kind = PartKindOf(id);
    const int p = PartOfKind(kind);
    if (p < 0) {
        return;
    }
    const bool points = m_filter == kPointFilter;
    // Point items are not remembered, nor are items tried while button 4 of the "Shop_%d" row is
    // pushed, unless they come from a search.
    if (!points && (!ShopUi::IsPushed({"Shop_%d", 4}) || m_searching != 0)) {
        if (const uint32_t recent = RecentKeyOf(kind)) {
            AddRecent(static_cast<uint32_t>(m_filter) + recent, &r);
        }
    }
    const CPlayerInfo* me = screenui::Local();
    // Only clothes for the player's own sex, outside the point filter, are recorded as tried. The
    // rest change the preview and m_tried alone.
    const bool own = me != nullptr && m_sex == (me->sex == 1 ? 1 : 0) && !points;
    m_tried[m_sex][p] = id;
    PutPart(p, id);
    if (own) {
        // The record is copied, so it does not depend on the list the click came from. The part no
        // longer belongs to a tried set.
        m_triedRecords[p] = std::make_unique<ShopItemRecord>(r);
        m_fromSet[p] = 0;
    }
    const auto forget = [&](int part) {
        if (own) {
            m_triedRecords[part].reset();
            m_fromSet[part] = 0;
        }
    };
    // A one-piece sits on part 2 and leaves part 3 empty. A new part 2 brings the base part 3
    // back; a new part 3 brings the base part 2 back and drops the record of the one-piece. For a
    // second one-piece this puts part 3 back and clears the flag, and the block below empties it
    // and sets the flag again.
    if (m_onePiece[m_sex] != 0) {
        if (p == 2) {
            PutPart(3, static_cast<uint32_t>(PreviewPlayerPart(3)));
            m_onePiece[m_sex] = 0;
        } else if (p == 3) {
            PutPart(2, static_cast<uint32_t>(PreviewPlayerPart(2)));
            m_onePiece[m_sex] = 0;
            forget(2);
        }
    }
    // A star face sits on part 1 and leaves part 0 empty, so a new part 0, 1 or 6 ends it. Part 1
    // is emptied first because PutPart would leave the star face in place if the base part had no
    // dress entry.
    if (m_starFace[m_sex] != 0 && (p == 1 || p == 0 || p == 6)) {
        if (p == 1) {
            EmptyPart(1);
            PutPart(1, id);
            PutPart(0, static_cast<uint32_t>(PreviewPlayerPart(0)));
        } else if (p == 0) {
            EmptyPart(1);
            PutPart(1, static_cast<uint32_t>(PreviewPlayerPart(1)));
            forget(1);
        } else {
            // Part 6 replaces neither place of the star face, so both base parts return and both
            // records are dropped.
            EmptyPart(1);
            PutPart(0, static_cast<uint32_t>(PreviewPlayerPart(0)));
            PutPart(1, static_cast<uint32_t>(PreviewPlayerPart(1)));
            forget(0);
            forget(1);
        }
        m_starFace[m_sex] = 0;
    }
    if (kind == 50 || kind == 150) {
        // The one-piece covers part 3 as well, so a part 3 tried earlier must lose its record too,
        // or it would stay recorded without being shown.
        EmptyPart(3);
        m_onePiece[m_sex] = 1;
        forget(3);
    } else if (kind == 51 || kind == 151) {
        EmptyPart(1);
        EmptyPart(0);
        PutPart(1, id);
        m_starFace[m_sex] = 1;
        forget(0);
    } else if (kind == 57 || kind == 157) {
        PutPart(7, id);
    }
    // The set stays recorded while at least one part still comes from it. With a set on parts 2
    // and 4, trying another part 2 keeps the set, and then another part 4 drops it.
    if (m_triedSet && std::none_of(std::begin(m_fromSet), std::end(m_fromSet),
                                   [](uint8_t f) { return f != 0; })) {
        m_triedSet.reset();
    }
    SetSkinTone();
}

void CStateShop::OnTryOnSetClick(uintptr_t, uintptr_t control) {
    const int k = CellOf(control, "fitsuit_%d", kSetCells);
    const CShopData::SetList& sets = SetPageList();
    if (k < 0 || sets.empty()) {
        return;
    }
    // The same clamp as for items: a cell past the end tries the last set.
    const int32_t last = static_cast<int32_t>(sets.size()) - 1;
    TryOnSet(*sets[static_cast<std::size_t>(std::clamp(ScrollPosition() + k, 0, last))]);
}

void CStateShop::TryOnSet(const ShopSetRecord& s) {
    SetCurrentArc("Datas\\Avatar.bin");
    if (auto* preview = CurrentPreview()) {
        // A set starts from the default clothes, so single items tried before do not stay under
        // it.
        preview->PutOnDefaultClothes();
    }
    m_onePiece[m_sex] = 0;
    const CPlayerInfo* me = screenui::Local();
    const bool points = m_filter == kPointFilter;
    const bool own = me != nullptr && m_sex == (me->sex == 1 ? 1 : 0) && !points;
    // The set takes the place of the single records. Items tried afterwards are recorded again by
    // TryOnItem, beside the set.
    if (own) {
        for (auto& r : m_triedRecords) {
            r.reset();
        }
        m_triedSet = std::make_unique<ShopSetRecord>(s);
    }
    if (!points && !ShopUi::IsPushed({"Shop_%d", 4})) {
        if (s.category == 200 || s.category == 201) {
            // Category 200 goes to key 31000 and 201 to 31001, each with the filter added. Other
            // categories are not remembered.
            AddRecentSet(static_cast<uint32_t>(m_filter) + 31000 + (s.category == 201 ? 1 : 0), &s);
        }
    }
    for (const ShopSetMember& m : s.rows) {
        if (m.itemId == kNoShopId) {
            return; // the end of the try-on, skin tone as it was
        }
        // This mark also ends the rows, but by break, so the skin tone is still set afterwards. A
        // row whose item has no dress entry is only skipped.
        if (m.itemId == static_cast<uint32_t>(kEmptyItem)) {
            break;
        }
        uint32_t kind = PartKindOf(m.itemId);
        if (kind == kNoPartKind) {
            continue;
        }
        // The same mapping as in PartOfKind: 150 becomes 50, which empties part 3 and goes on part
        // 2. Rows apply in order, so a later row for the same part wins.
        kind = kind >= 100 ? kind - 100 : kind;
        int p = static_cast<int>(kind);
        if (kind == 50) {
            EmptyPart(3);
            m_onePiece[m_sex] = 1;
            p = 2;
        } else if (kind == 51) {
            EmptyPart(1);
            EmptyPart(0);
            m_starFace[m_sex] = 1;
            p = 1;
        } else if (kind == 57) {
            p = 7;
        }
        // p indexes m_fromSet below, so a kind without a part of its own must not get through.
        if (p < 0 || p >= kParts) {
            continue;
        }
        PutPart(p, m.itemId);
        m_fromSet[p] = 1;
    }
    SetSkinTone();
}

void CStateShop::FillPetClothes(CPetEntry& pet) const {
    for (int part = 0; part < 3; ++part) {
        pet.petItems[part] = kEmptyItem;
        // petExtra holds the bag slots of the worn clothes, and m_petClothes turns a slot into an
        // item id. A slot without a match leaves the part empty, so the list must have arrived
        // before this is of use.
        const int16_t slot = pet.petExtra[part];
        for (const BagItemRecord& r : m_petClothes) {
            if (r.bagSlot == static_cast<uint16_t>(slot)) {
                pet.petItems[part] = static_cast<int32_t>(r.itemId);
            }
        }
    }
}

void CStateShop::ShowPetOnPreview() {
    auto* pet = ShopUi::Find<Ctl2D::CCtlAvtShow>("AvtPet");
    if (pet == nullptr) {
        return;
    }
    // The archive has to be switched before CreatePet, since the dressing code sets it to the
    // avatar one. The model is built from m_previewPet, which the caller must fill first.
    SetCurrentArc("Datas\\PetAvatar.bin");
    pet->SetState(5);
    pet->SetModelKeepPet(CAvatar::CreatePet(&m_previewPet, 0));
    pet->SetPendingObject(0, m_previewPet.petKind, true, true);
}

void CStateShop::TakeOwnPet() {
    const CPlayerInfo* me = screenui::Local();
    if (me == nullptr || me->shownPet == nullptr) {
        return;
    }
    // A copy, so trying things on does not touch the player's pet. Without a shown pet the preview
    // keeps what it had.
    m_previewPet = *me->shownPet;
    m_previewPetOwn = true;
    FillPetClothes(m_previewPet);
}

void CStateShop::OnUndoChangeClick() {
    const CPlayerInfo* me = screenui::Local();
    m_tryingPet = 0;
    if (me != nullptr && me->shownPet != nullptr) {
        TakeOwnPet();
        if (auto* pet = ShopUi::Find<Ctl2D::CCtlAvtShow>("AvtPet")) {
            pet->ShowItem(static_cast<uint32_t>(kEmptyItem), false);
        }
        ShowPetOnPreview();
        SetPetKind(m_previewPet.petKind);
    }
    DressOwnAvatar();
    // Undo on the other sex's preview only redresses it; what the own sex has tried stays
    // recorded.
    if (me != nullptr && m_sex == (me->sex == 1 ? 1 : 0)) {
        for (auto& r : m_triedRecords) {
            r.reset();
        }
        std::fill(std::begin(m_fromSet), std::end(m_fromSet), 0);
        m_triedSet.reset();
    }
}

void CStateShop::DressOwnAvatar() {
    SetCurrentArc("Datas\\Avatar.bin");
    auto* preview = CurrentPreview();
    const CPlayerInfo* me = screenui::Local();
    if (preview == nullptr) {
        return;
    }
    if (me != nullptr && m_sex == (me->sex == 1 ? 1 : 0)) {
        // FillDefaultParts changes the record it is called on, so it works on a copy and the local
        // player stays as it is.
        CPlayerInfo copy(*me);
        copy.FillDefaultParts();
        for (int p = 0; p < kParts; ++p) {
            // Kept as the base that TryOnItem goes back to, so it must match the model built
            // below.
            m_previewParts[m_sex][p] = copy.equippedItems[p];
        }
        preview->SetModel(CAvatar::CreateFromPlayer(&copy), me->sex == 1);
    } else {
        CPlayerInfo body;
        body.sex = m_sex;
        body.skinTone = 0;
        body.bodySize = 2;
        const int32_t first = m_sex == 1 ? kFirstBasicMale : kFirstBasicFemale;
        for (int p = 0; p < kParts; ++p) {
            // The basic clothes have consecutive ids, one for each of parts 0-5: part 3 wears
            // first + 3. Parts from 6 up stay empty.
            body.equippedItems[p] = p < 6 ? first + p : kEmptyItem;
            m_previewParts[m_sex][p] = body.equippedItems[p];
        }
        preview->SetModel(CAvatar::CreateFromPlayer(&body), m_sex == 1);
    }
    preview->SetPendingAction(21, true);
    preview->m_pitch = -30.0f;
    preview->m_yaw = -10.0f;
    // The base clothes may themselves be a one-piece or star face, so the flags are taken from
    // them. Kinds 50 and 150 both leave 50 after the modulo.
    m_onePiece[m_sex] = PartKindOf(static_cast<uint32_t>(m_previewParts[m_sex][2])) % 100 == 50;
    m_starFace[m_sex] = PartKindOf(static_cast<uint32_t>(m_previewParts[m_sex][1])) % 100 == 51;
}

void CStateShop::DressOtherSexPreview() {
    const CPlayerInfo* me = screenui::Local();
    // The opposite of the own sex as Preview counts it, so this dresses "AvtWoman". With no player
    // the own sex is 0 and the other 1.
    const uint8_t other = me != nullptr && me->sex == 1 ? 0 : 1;
    auto* preview = Preview(other);
    if (preview == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    CPlayerInfo body;
    body.sex = other;
    body.bodySize = 2;
    const int32_t first = other == 1 ? kFirstBasicMale : kFirstBasicFemale;
    for (int p = 0; p < kParts; ++p) {
        body.equippedItems[p] = p < 6 ? first + p : kEmptyItem;
        m_previewParts[other][p] = body.equippedItems[p];
    }
    preview->SetModel(CAvatar::CreateFromPlayer(&body), other == 1);
    preview->SetPendingAction(21, true);
}

void CStateShop::OnPetListAck(CMsg& msg) {
    CMsgReader r(msg);
    std::vector<BagItemRecord> clothes;
    // Read into a local list first, so a broken message leaves the old clothes in place.
    if (!ReadBagItems(r, clothes)) {
        r.Drop("CStateShop::OnPetListAck");
        return;
    }
    // This has to come before TakeOwnPet, which looks the worn slots up in m_petClothes.
    m_petClothes = std::move(clothes);
    const CPlayerInfo* me = screenui::Local();
    if (me != nullptr && me->shownPet != nullptr) {
        TakeOwnPet();
        ShowPetOnPreview();
        if (auto* pet = ShopUi::Find<Ctl2D::CCtlAvtShow>("AvtPet")) {
            pet->m_petCameraPosition = D3DXVECTOR3(0.0f, 165.0f, 300.0f);
        }
        SetPetKind(m_previewPet.petKind);
        m_tryingPet = 0;
    }
    screenui::Show("expre", false);
}

void CStateShop::SetPetKind(int32_t petId) {
    static const int32_t kKinds[] = {0, 1, 3, 2, 8, 7, 5, 6, 4, 9};
    // The kind is the number that TryOnItem compares with a garment's pet kind: id 1000004 gives
    // 8. An id outside the table keeps the previous kind.
    if (petId >= 1000000 && petId <= 1000009) {
        m_petKind = kKinds[petId - 1000000];
    }
}
