// The replay view after the results in the team and couple modes, and the recorded events
// the common view leaves to them: the rounds' songs, fighters and walks of a team room
// (4, 8, 9, 10, 24), the hearts, cameras and photo of a couple room (2 for a heart, 12, 14-17)
// and a ShowTime dance (22).
#include <algorithm>

#include "character/Dancer.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/CoupleRules.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "state/play/TeamRules.h"
#include "system/BillboardAnim.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/FrameClock.h"
#include "system/PasFile.h"

namespace {

// The facings of the round's leaving fighters, by round (as the round switch turns them).
constexpr float kViewTurnFirst[3] = {270, 305, 330};
constexpr float kViewTurnSecond[3] = {90, 30, 55};

} // namespace

CPasFile* CStateGameplay::ReplayViewRoutine() const {
    if (gameMode != 1) {
        return danceSet.get();
    }
    if (roundDances.empty()) {
        return nullptr;
    }
    const auto last = static_cast<int32_t>(roundDances.size()) - 1;
    return roundDances[static_cast<std::size_t>(std::clamp(replayViewRound, 0, last))].get();
}

bool CStateGameplay::StepsInReplayView(int32_t place) const {
    if (gameMode != 1) {
        return true;
    }
    const CDancer* d = place >= 0 && place < kPlayers ? placeDancers[place] : nullptr;
    return d != nullptr && (d == viewFighters[0] || d == viewFighters[1]);
}

void CStateGameplay::ResetHeartsForReplay() {
    for (int c = 0; c < 3; ++c) {
        CoupleHearts& h = hearts[c];
        if (h.big == nullptr) {
            continue;
        }
        h.big->SetVisible(true);
        for (auto& small : h.small) {
            if (small != nullptr) {
                small->SetVisible(false);
            }
        }
        h.litLeft = 0;
        h.litRight = 0;
        h.tipRecorded = 0;
        h.middleRecorded = 0;
    }
}

void CStateGameplay::StartModeReplayView() {
    if (gameMode == 2) {
        for (HeartMove& m : heartMoves) {
            m = HeartMove{};
        }
        return;
    }
    if (gameMode != 1) {
        return;
    }
    // The live fighters went with the live dancers; the view's own fight round 0.
    fighterA = nullptr;
    fighterB = nullptr;
    replayViewRound = 0;
    replayViewRounds = roundCount;
    int32_t a = 0, b = 0;
    play::RoundFighters(playersAtStart, 0, &a, &b);
    viewFighters[0] = a >= 0 && a < kPlayers ? placeDancers[a] : nullptr;
    viewFighters[1] = b >= 0 && b < kPlayers ? placeDancers[b] : nullptr;
    if (viewFighters[0] != nullptr) {
        viewFighters[0]->SetFacingDegrees(270.0f);
    }
    if (viewFighters[1] != nullptr) {
        viewFighters[1]->SetFacingDegrees(90.0f);
    }
    // The steps wait for the round's start (event 4).
    replayStepState = 3;
}

void CStateGameplay::ShowModeReplayEvent(const ReplayEvent& e) {
    const bool player = e.place < kPlayers;
    CDancer* d = player ? placeDancers[e.place] : nullptr;
    switch (e.kind) {
    case 2:
        // A big heart's move (place 240 + couple).
        if (gameMode == 2 && e.place >= 240 && e.place < 243) {
            const int c = e.place - 240;
            heartMoves[c] = HeartMove{1, c, {e.A(), e.B(), e.C()}, FrameTime()};
        }
        break;
    case 4:
        if (gameMode == 1) {
            CPasFile* routine = ReplayViewRoutine();
            if (routine == nullptr || routine->GetGroupCount() == 0) {
                break;
            }
            for (CDancer* f : viewFighters) {
                if (f != nullptr) {
                    f->SetRoutine(routine->GetGroup(0), routine->GetGroupLength(0));
                    f->NextStep();
                }
            }
            replayRecordIndex = 0;
            replayStepState = 1;
            replayStepMs = static_cast<float>(routine->GetGroupValue(0)) *
                           static_cast<float>(measureMs);
            replayStepClock = FrameTime();
        }
        break;
    case 8:
        if (d != nullptr) {
            d->stagePosition = D3DXVECTOR3{e.A(), e.B(), e.C()};
            d->Walk(e.e);
        }
        break;
    case 9:
        if (d != nullptr) {
            d->SetFacing(e.e);
            d->CheckWalkTarget(D3DXVECTOR3{e.A(), e.B(), e.C()});
        }
        break;
    case 10:
        if (gameMode == 1) {
            NextReplayViewRound();
        }
        break;
    case 12:
        if (gameMode == 2) {
            LightReplayHeart(e.place);
        }
        break;
    case 14:
        if (gameMode == 2) {
            ReleaseHeartBillboards();
        }
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
        break;
    case 15:
    case 16: {
        CCamera* camera = e.kind == 15 ? showCamera.get()
                                       : (useLoverCamera != 0 ? loverCamera.get()
                                                              : photoCamera.get());
        if (camera != nullptr && g_pCameraMgr != nullptr) {
            camera->Restart();
            g_pCameraMgr->ChangeCamera(camera);
        }
        if (e.kind == 15) {
            delete photoFrame;
            photoFrame = nullptr;
        }
        break;
    }
    case 17:
        delete photoFrame;
        photoFrame = new CPhotoFrameDlg(e.d);
        break;
    case 22:
        if (d != nullptr) {
            CPasFile* special = d->LoadRoutine(e.e, e.f);
            if (special != nullptr && special->GetGroupCount() > 0) {
                d->SetRoutine(special->GetGroup(0), static_cast<float>(e.d / 1000));
                d->NextStep();
            }
            d->StartStarEffect();
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->StartAlternateList();
            }
        }
        break;
    case 24:
        if (d != nullptr && e.d >= 0) {
            CPasFile* routine = ReplayViewRoutine();
            if (routine != nullptr && static_cast<uint32_t>(e.d) < routine->GetGroupCount()) {
                d->SetRoutine(routine->GetGroup(static_cast<uint32_t>(e.d)), e.B());
                d->NextStep();
                d->SeekRoutine(static_cast<float>(e.a));
            }
        }
        break;
    default: // kinds no view of this mode shows
        break;
    }
}

void CStateGameplay::NextReplayViewRound() {
    replayStepState = 3; // until the next round's start
    if (replayViewRound + 1 >= replayViewRounds) {
        return;
    }
    ++replayViewRound;
    const std::size_t r = static_cast<std::size_t>(std::min(replayViewRound, 2));
    if (viewFighters[0] != nullptr) {
        viewFighters[0]->SetFacingDegrees(kViewTurnFirst[r]);
    }
    if (viewFighters[1] != nullptr) {
        viewFighters[1]->SetFacingDegrees(kViewTurnSecond[r]);
    }
    int32_t a = 0, b = 0;
    play::RoundFighters(playersAtStart, replayViewRound, &a, &b);
    const int32_t next[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        const int32_t place = next[k];
        CDancer* f = place >= 0 && place < kPlayers ? placeDancers[place] : nullptr;
        if (f != nullptr && replay != nullptr && replay->GetPlaceState(place) == CReplay::LEFT) {
            f = nullptr;
        }
        viewFighters[k] = f;
        if (f != nullptr) {
            f->SetFacingDegrees(k == 0 ? 270.0f : 90.0f);
        }
    }
}

void CStateGameplay::LightReplayHeart(uint8_t place) {
    if (place >= 240 && place < 243) {
        CoupleHearts& h = hearts[place - 240];
        if (h.small[0] != nullptr) {
            h.small[0]->SetVisible(true);
        }
    } else if (place >= 224 && place < 227) {
        CoupleHearts& h = hearts[place - 224];
        if (h.small[41] != nullptr) {
            h.small[41]->SetVisible(true);
        }
    } else if (place < 6) {
        CoupleHearts& h = hearts[place / 2];
        const int side = place % 2;
        int32_t& lit = side == 0 ? h.litLeft : h.litRight;
        if (lit >= 20) {
            return;
        }
        ++lit;
        CBillboardAnim* small = h.small[(side == 0 ? 0 : 20) + lit].get();
        if (small != nullptr) {
            small->SetVisible(true);
        }
    }
}

void CStateGameplay::StepHeartMoves() {
    ILocalTime* clock = FrameClock();
    for (HeartMove& m : heartMoves) {
        if (m.active == 0 || m.couple < 0 || m.couple >= 3 || clock == nullptr) {
            continue;
        }
        CBillboardAnim* big = hearts[m.couple].big.get();
        uint32_t stamp = m.start;
        const bool over = clock->IsTimeUp(&stamp, 1000, 0);
        const D3DXVECTOR3 to{m.to[0], m.to[1], m.to[2]};
        if (big != nullptr) {
            big->SetPosition(over ? to : to * 0.1f + big->GetPosition() * 0.9f);
        }
        if (over) {
            m = HeartMove{};
        }
    }
}
