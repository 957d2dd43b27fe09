/*
 * Sets up the figures that stand for the players in play and the billboards hung on them. Figures
 * are scene nodes: avatars, companions and pets go under the render queue's root, while name tags
 * and markers are children of a figure and so move with it. Nothing is kept here between calls;
 * the finders walk a figure's children to get back what the add functions hung there. Missing
 * managers and figures given as null pointers are skipped.
 */
#include "state/play/PlayDancers.h"

#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "system/BillboardSet.h"
#include "system/File.h"
#include "system/FontMgr.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/TextBillboard.h"

namespace play {

void PrepareDancer(CDancer& d, const CPlayerInfo& player, uint32_t trails) {
    d.SetName(player.name);
    d.maxHp = 1000;
    d.hp = d.maxHp;
    d.maxEnergy = 400;
    d.BindHandTrails(trails);
    d.FindRootBones();
    d.ringLevel = player.team;
}

void CreatePetPair(const CPlayerInfo& player, CAvatar** first, CAvatar** second) {
    *first = nullptr;
    *second = nullptr;
    if (player.shownPet != nullptr) {
        // The pets' archive must be current before the two figures are created; it is not switched
        // back here.
        SetCurrentArc("Datas\\PetAvatar.bin");
        *first = CAvatar::CreatePet(player.shownPet, 0);
        *second = CAvatar::CreatePet(player.shownPet, 0);
    }
    const auto kind =
        player.shownPet != nullptr ? static_cast<uint32_t>(player.shownPet->petValue) : 0u;
    // Each figure draws its own clip, so the two can idle differently. A null clip leaves that
    // figure without a motion from here.
    for (CAvatar* pet : {*first, *second}) {
        if (pet == nullptr || g_pMotionLibrary == nullptr) {
            continue;
        }
        if (const CMotion* clip = g_pMotionLibrary->GetRandomPetMotion(3, kind)) {
            pet->PlayMotion(clip, 1, true, 0, 0);
        }
    }
}

void LinkFigures(CDancer& d) {
    if (g_pRenderQueue == nullptr) {
        return;
    }
    for (CAvatar* figure : {d.GetAvatar(), d.GetCompanion(), d.GetPetAvatar()}) {
        if (figure != nullptr) {
            g_pRenderQueue->GetRoot()->AddChild(figure);
        }
    }
}

void QueueAtFront(CSceneNode* figure) {
    if (figure == nullptr || g_pRenderQueue == nullptr) {
        return;
    }
    // A figure is taken from its old parent before it is added, even when that parent is the root
    // itself.
    if (CSceneNode* parent = figure->GetParent()) {
        parent->RemoveChild(figure);
    }
    g_pRenderQueue->GetRoot()->AddChild(figure);
}

void PlayCompanionAction(CDancer& d, uint32_t action, int32_t loop) {
    CAvatar* pet = d.GetCompanion();
    if (pet == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    if (const CMotion* clip = g_pMotionLibrary->GetRandomPetMotion(action, d.petKind)) {
        pet->PlayMotion(clip, loop, true, 0, 0);
    }
}

CBillboardSet* AddHeadBillboard(CSceneNode& head, const D3DXVECTOR3& at, uint32_t picture,
                                int boards) {
    CBillboardSet* set = CBillboardSet::CreateInstance();
    set->srcBlend = BLEND_SRCALPHA;
    set->dstBlend = BLEND_INVSRCALPHA;
    set->bucket = 2;
    // All boards start at the set's own origin; the offset lies in the set's position. With 0
    // boards the set is hung empty.
    for (int i = 0; i < boards; ++i) {
        set->CreateBillboard(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(16, 16));
    }
    set->SetPosition(at);
    set->texture = picture;
    head.AddChild(set);
    return set;
}

CTextBillboard* AddNameBillboard(CSceneNode& figure, const char* name, uint32_t colour) {
    auto* tag = new CTextBillboard;
    // Without a font manager the tag is still made and hung, its font left as constructed.
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->GetFont(&tag->font, "SimSun", 0, 24, 700, false);
    }
    tag->SetText(name != nullptr ? name : "");
    tag->colour = colour;
    tag->SetScaleXYZ(0.15f, 0.15f, 0.15f);
    tag->SetPositionXYZ(0, 70, 0);
    figure.AddChild(tag);
    return tag;
}

CBillboardSet* AddMarkerBillboard(CSceneNode& figure, uint32_t picture) {
    CBillboardSet* set = CBillboardSet::CreateInstance();
    set->srcBlend = BLEND_SRCALPHA;
    set->dstBlend = BLEND_INVSRCALPHA;
    set->bucket = 2;
    set->CreateBillboard(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(5, 5));
    set->SetPositionXYZ(0, 75, 0);
    set->texture = picture;
    figure.AddChild(set);
    return set;
}

// Returns the first text billboard among the direct children.
CTextBillboard* NameBillboardOf(const CSceneNode* figure) {
    for (CSceneNode* c = figure != nullptr ? figure->GetFirstChild() : nullptr; c != nullptr;
         c = c->GetNextSibling()) {
        if (auto* tag = dynamic_cast<CTextBillboard*>(c)) {
            return tag;
        }
    }
    return nullptr;
}

// Head billboards and markers are the same type, so the texture tells them apart. Picture 0 finds
// nothing, and only direct children are looked at.
CBillboardSet* MarkerBillboardOf(const CSceneNode* figure, uint32_t picture) {
    for (CSceneNode* c = figure != nullptr ? figure->GetFirstChild() : nullptr; c != nullptr;
         c = c->GetNextSibling()) {
        auto* set = dynamic_cast<CBillboardSet*>(c);
        if (set != nullptr && picture != 0 && set->texture == picture) {
            return set;
        }
    }
    return nullptr;
}

void PutOnShowSpot(CDancer& d) {
    d.stagePosition = D3DXVECTOR3{d.isMale != 0 ? 20.0f : -20.0f, 0, 0};
    d.SetFacingDegrees(0);
}

} // namespace play
