/*
 * Plays recorded events back on a live dancer, takes a dancer's figures out of the scene and eases
 * a position toward a target. Nothing here keeps state between calls: the caller picks the dancer,
 * passes the routine file and calls Toward once a frame.
 */
#include "state/play/ReplayView.h"

#include "character/Avatar.h"
#include "character/Dancer.h"
#include "state/play/DanceSteps.h"
#include "state/play/Replay.h"
#include "system/PasFile.h"

namespace play {

void ShowDancerEvent(CDancer* d, const ReplayEvent& e, CPasFile* routine) {
    if (d == nullptr) {
        return;
    }
    switch (e.kind) {
    case 5:
        d->PlayGesture(e.f);
        break;
    case 6:
        if (e.d >= 0) {
            d->ShowComboEffect(e.d);
        }
        break;
    case 8:
        d->stagePosition = D3DXVECTOR3{e.A(), e.B(), e.C()};
        d->Walk(e.e);
        break;
    case 9:
        d->SetFacing(e.e);
        d->CheckWalkTarget(D3DXVECTOR3{e.A(), e.B(), e.C()});
        break;
    case 22:
        if (CPasFile* special = d->LoadRoutine(e.e, e.f)) {
            if (special->GetGroupCount() > 0) {
                // The integer division comes before the cast, so the fraction is lost: D = 2500
                // gives 2.0 seconds.
                d->SetRoutine(special->GetGroup(0), static_cast<float>(e.d / 1000));
                d->NextStep();
            }
        }
        d->StartStarEffect();
        break;
    case 23:
        d->StopStarEffect();
        break;
    case 24:
        if (routine != nullptr && e.d >= 0 &&
            static_cast<uint32_t>(e.d) < routine->GetGroupCount()) {
            DanceGroupFrom(*d, routine->GetGroup(static_cast<uint32_t>(e.d)), e.B(), e.a);
        }
        break;
    default:
        break;
    }
}

void TakeOffStage(CDancer* d) {
    if (d == nullptr) {
        return;
    }
    // Every figure goes: the avatar with the pet beside it, or a pet room's pet.
    for (CAvatar* figure : {d->GetAvatar(), d->GetCompanion(), d->GetPetAvatar()}) {
        // A figure without a parent is already off the scene, so a second call leaves it alone.
        if (figure != nullptr && figure->GetParent() != nullptr) {
            figure->GetParent()->RemoveChild(figure);
        }
    }
    d->StopRingEffect();
}

D3DXVECTOR3 Toward(const D3DXVECTOR3& at, const D3DXVECTOR3& to, bool arrived) {
    if (arrived) {
        return to;
    }
    // From 0 toward 10 the frames give 1, 1.9, 2.71: the steps shrink, so it is arrived that puts
    // the figure exactly on the target.
    return D3DXVECTOR3{0.9f * at.x + 0.1f * to.x, 0.9f * at.y + 0.1f * to.y,
                       0.9f * at.z + 0.1f * to.z};
}

} // namespace play
