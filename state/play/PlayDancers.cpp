#include "state/play/PlayDancers.h"

#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "system/BillboardSet.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"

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
        SetCurrentArc("Datas\\PetAvatar.bin");
        *first = CAvatar::CreatePet(player.shownPet, 0);
        *second = CAvatar::CreatePet(player.shownPet, 0);
    }
    const auto kind =
        player.shownPet != nullptr ? static_cast<uint32_t>(player.shownPet->petValue) : 0u;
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
    for (int i = 0; i < boards; ++i) {
        set->CreateBillboard(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(16, 16));
    }
    set->SetPosition(at);
    set->texture = picture;
    head.AddChild(set);
    return set;
}

void PutOnShowSpot(CDancer& d) {
    d.stagePosition = D3DXVECTOR3{d.isMale != 0 ? 20.0f : -20.0f, 0, 0};
    d.SetFacingDegrees(0);
}

} // namespace play
