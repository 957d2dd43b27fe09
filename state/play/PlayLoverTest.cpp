// The couple mode's end: every dancer's reaction to its couple's rate, then the lover test
// (each couple on the show spot with its pose, the photo of a couple that did well) and the
// results dialog.
#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "platform/clock/Utilix.h"
#include "sound/SoundMgr.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/CoupleRules.h"
#include "state/play/GameplayControls.h"
#include "state/play/PlayDancers.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/AnimPlayer.h"
#include "system/BillboardAnim.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/FrameClock.h"
#include "system/GameMgr.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"
#include "system/Random.h"
#include "system/RenderQueue.h"

namespace {

// Plays a clip a single time, so that its end can be read from the motion flags; both the ending
// and the lover test wait for that. The motion speed is reset first so that a speed left from the
// dance does not carry over. Without a clip the current motion goes on.
void LoverPlayOnce(CDancer* d, const CMotion* clip) {
    CAvatar* avatar = d != nullptr ? d->GetAvatar() : nullptr;
    if (avatar == nullptr || clip == nullptr) {
        return;
    }
    d->ResetMotionSpeed();
    avatar->PlayMotion(clip, 0, true, 0, 0);
}

void LoverPetMotion(CDancer* d, uint32_t category, int32_t loop) {
    CAvatar* pet = d != nullptr ? d->GetCompanion() : nullptr;
    if (pet != nullptr && g_pMotionLibrary != nullptr) {
        if (const CMotion* clip = g_pMotionLibrary->GetRandomPetMotion(category, d->petKind)) {
            pet->PlayMotion(clip, loop, true, 0, 0);
        }
    }
}

} // namespace

// The sum is always halved, also when one partner is absent or has fallen to -150 life or below
// and adds nothing. Partners at 0.9 and 0.8 give 0.85; one at 0.9 with an empty seat gives 0.45,
// which stays under the 0.8 needed for a photo.
float CStateGameplay::GetCouplePerfectRate(uint8_t a, uint8_t b) const {
    float sum = 0;
    for (uint8_t j : {a, b}) {
        const CDancer* d = j < kPlayers ? dancers[j] : nullptr;
        if (d != nullptr && d->hp >= -149) {
            sum += play::PerfectRate(d->perfectCount, noteCount);
        }
    }
    return sum / 2;
}

// The dancer is moved far off the stage and not removed, so its object and motion stay usable and
// PlaceCoupleOnShowSpot can bring it back by setting the position again.
void CStateGameplay::HideCoupleDancer(uint8_t slot) {
    if (slot < kPlayers && dancers[slot] != nullptr) {
        dancers[slot]->stagePosition = D3DXVECTOR3{0, -500, -1500};
    }
}

void CStateGameplay::PlaceCoupleOnShowSpot(uint8_t a, uint8_t b) {
    for (uint8_t j : {a, b}) {
        CDancer* d = j < kPlayers ? dancers[j] : nullptr;
        if (d == nullptr) {
            continue;
        }
        play::PutOnShowSpot(*d);
        // Copied after the move, so that both positions name the show spot.
        d->stopPosition = d->stagePosition;
    }
}

bool CStateGameplay::TakeCouplePhoto() {
    // The Print Screen key's own step: a missing folder is made first.
    if (!SaveToScreensave()) {
        return false;
    }
    // Only a picture that was really saved is counted.
    ++photosTaken;
    return true;
}

// Goes through resultStep 1, 4, 5 and 6, at most one step per call, and then sets testStep to 1,
// which hands over to UpdateLoverTest. Step 4 starts the reactions and step 5 waits until they
// have ended.
void CStateGameplay::UpdateCoupleEnding() {
    switch (resultStep) {
    case 1:
        resultStep = 4;
        trailsHidden = 1;
        break;
    case 4: {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(25, true, 0);
        }
        resultStep = 5;
        // Read once, so that the recorded poses of this step carry the same time.
        const uint32_t t = GetPlayTime();
        for (int c = 0; c < coupleCount && c < 3; ++c) {
            const float rate = GetCouplePerfectRate(couples[c][0], couples[c][1]);
            // Both partners react to the couple's shared rate, not to their own: 0.8 or more
            // selects category 10 and pet category 5, less selects 11 and 4.
            const uint8_t category = rate >= 0.8f ? 10 : 11;
            const uint32_t petCategory = rate >= 0.8f ? 5 : 4;
            for (uint8_t j : couples[c]) {
                CDancer* d = j < kPlayers ? dancers[j] : nullptr;
                if (d == nullptr) {
                    continue;
                }
                d->StopRingEffect();
                if (d->GetAvatar() != nullptr && g_pMotionLibrary != nullptr) {
                    LoverPetMotion(d, petCategory, 0);
                    LoverPlayOnce(d, g_pMotionLibrary->GetRandomMotion(category, d->isMale != 0));
                    // GetRandomMotion returns the clip without its index, so 255 is recorded in
                    // place of one.
                    RecordDancerPose(t, j, category, 255);
                }
                if (d->GetCompanion() != nullptr) {
                    // The smoke is stopped before the pet is attached to the render root and
                    // started again afterwards; petSmokeOnView is cleared because the smoke no
                    // longer belongs to the pet view, which is hidden below.
                    d->StopSmokeEffect();
                    if (g_pRenderQueue != nullptr) {
                        g_pRenderQueue->GetRoot()->AddChild(d->GetCompanion());
                    }
                    d->StartSmokeEffect();
                    petSmokeOnView = 0;
                }
            }
        }
        ShowControl(m_ui->petShow, false);
        // Emptied here because step 5 collects one bit per dancer in it.
        endingDone = 0;
        break;
    }
    case 5: {
        uint32_t done = 0;
        for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
            CDancer* d = dancers[i];
            const bool stopped = d == nullptr || d->GetAvatar() == nullptr ||
                                 (d->GetAvatar()->GetMotionFlags() & 1) == 0;
            // The bit makes sure each dancer is switched to its idle clip once. It also keeps the
            // dancer counted as finished although the looping idle sets the running flag again. A
            // missing dancer or avatar counts as finished, so it cannot hold up the ending.
            if (stopped && (endingDone & (1u << i)) == 0) {
                endingDone = static_cast<uint8_t>(endingDone | (1u << i));
                if (d != nullptr && d->GetAvatar() != nullptr && g_pMotionLibrary != nullptr) {
                    if (const CMotion* idle = g_pMotionLibrary->GetRandomMotion(0, d->isMale != 0)) {
                        d->GetAvatar()->PlayMotion(idle, 1, true, 0, 0);
                    }
                    LoverPetMotion(d, 0, 1);
                }
            }
            done += (endingDone >> i) & 1u;
        }
        // With four players and a mask of 1011 three are finished, and the step waits for the
        // fourth.
        if (done >= playerCount) {
            resultStep = 6;
        }
        break;
    }
    case 6:
        resultStep = 0;
        testStep = 1;
        break;
    default:
        break;
    }
}

// Called by the photo camera at the end of its path, or directly by step 4 when there is no
// camera. Outside step 5 the call is ignored, so a late signal cannot open a second frame.
void CStateGameplay::OnPhotoCameraEnd(uintptr_t, uintptr_t, uintptr_t) {
    if (testStep != 5) {
        return;
    }
    testStep = 6;
    // Rolled while it is still -1 and then kept, so later couples get the same frame style, from 0
    // to 2.
    if (photoFrameStyle == -1) {
        photoFrameStyle = static_cast<int32_t>((static_cast<uint32_t>(GameRandom()()) >> 17) % 3);
    }
    delete photoFrame;
    photoFrame = new CPhotoFrameDlg(photoFrameStyle);
}

// The test goes through testStep: 1 clears the screen, 2 sets up a couple, 3 waits for its pose, 4
// to 6 run the photo camera, 7 and 8 hold the picture, and then 2 follows for the next couple.
// When the couples are through, 9 opens the results and 0 ends the test.
void CStateGameplay::UpdateLoverTest() {
    if (testStep == 0) {
        return;
    }
    ILocalTime* clock = FrameClock();
    const auto t = static_cast<int32_t>(GetPlayTime());
    // The effect is started again whenever it has run out, which keeps it going as long as the
    // couple is on show.
    if (testStep >= 3 && testStep <= 8 && fireworks != nullptr && fireworks->IsFinished()) {
        fireworks->Start(26, D3DXVECTOR3{0, 45, 10}, D3DXVECTOR3{0, 0, 0},
                         D3DXVECTOR3{30, 30, 30}, CEft3DHandle::kAlwaysOn, 0);
    }
    // Chosen anew on each call, but useLoverCamera changes in step 2 only, so steps 4 and 6 attach
    // and detach the handler on the same camera.
    CCamera* photo = useLoverCamera != 0 ? loverCamera.get() : photoCamera.get();
    switch (testStep) {
    case 1:
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->ShowStateScreen(false);
        }
        inputEnabled = 0;
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
        for (CoupleHearts& h : hearts) {
            if (h.big != nullptr) {
                h.big->SetVisible(false);
            }
        }
        if (replay != nullptr) {
            replay->AddEvent(t, -1, 14, 0, 0, 0, -1);
        }
        testStep = 2;
        break;
    case 2: {
        if (showCamera != nullptr && g_pCameraMgr != nullptr) {
            showCamera->Restart();
            g_pCameraMgr->ChangeCamera(showCamera.get());
        }
        // The last couple's frame and fireworks are removed before the check for the end, so they
        // are also gone when step 9 follows.
        delete photoFrame;
        photoFrame = nullptr;
        fireworks.reset();
        if (replay != nullptr) {
            replay->AddEvent(t, testCouple, 15, 0, 0, 0, 0);
        }
        if (testCouple >= coupleCount) {
            testStep = 9;
            break;
        }
        // Set before the early exits below: a couple with an empty seat leaves the case and still
        // goes on to step 3.
        testStep = 3;
        // The loop covers the three couple entries whatever coupleCount is; unused seats are
        // caught by the bounds test. Only the tested couple's name tags stay visible.
        for (int c = 0; c < 3; ++c) {
            for (uint8_t j : couples[c]) {
                if (j >= kPlayers) {
                    continue;
                }
                if (c != testCouple) {
                    HideCoupleDancer(j);
                }
                ShowControl(m_ui->tags[j], c == testCouple);
            }
        }
        const uint8_t a = couples[testCouple][0];
        const uint8_t b = couples[testCouple][1];
        // A couple with an empty seat is shown without a pose; its own rate, at most half,
        // takes no photo.
        testRate = GetCouplePerfectRate(a, b);
        if (a == kNone || b == kNone) {
            break;
        }
        PlaceCoupleOnShowSpot(a, b);
        useLoverCamera = 0;
        const CDancer* first = dancers[a];
        uint32_t item = 0;
        // The ring of the first partner decides for the couple. Levels 1-3 map to entries 0-2, and
        // without such a ring the item stays 0.
        if (first != nullptr && first->ringLevel >= 1 && first->ringLevel <= 3 &&
            g_pRoomMgr != nullptr) {
            item = g_pRoomMgr->roomValues3037[first->ringLevel - 1];
        }
        const bool out = (dancers[a] != nullptr && dancers[a]->finishState != 0) ||
                         (dancers[b] != nullptr && dancers[b]->finishState != 0);
        const play::LoverPose pose = play::ChooseLoverPose(testRate, item, noteTier, out);
        useLoverCamera = pose.loverCamera ? 1 : 0;
        // Neither a ring item nor a pose means there is nothing to show, so the next couple is set
        // up on the following call; its pass through the loop above moves this one off the stage.
        if (item == 0 && !pose.pose) {
            ++testCouple;
            testStep = 2;
            break;
        }
        if (pose.fireworks) {
            fireworks = std::make_unique<CEft3DHandle>();
            fireworks->Start(26, D3DXVECTOR3{0, 45, 10}, D3DXVECTOR3{0, 0, 0},
                             D3DXVECTOR3{30, 30, 30}, CEft3DHandle::kAlwaysOn, 0);
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlayEffect(19, true, 0);
            }
        }
        if (pose.pose) {
            for (int seat = 0; seat < 2; ++seat) {
                CDancer* d = dancers[seat == 0 ? a : b];
                if (d == nullptr) {
                    continue;
                }
                uint32_t index = pose.index >= 0 ? static_cast<uint32_t>(pose.index) : 0;
                if (pose.index < 0) {
                    // The index is rolled for the first partner and reused for the second, so that
                    // their poses belong together. If the category has no clips the index is 0,
                    // which avoids a remainder by zero. With 5 clips a drawn value of 13 gives
                    // index 3.
                    if (poseRollCouple != testCouple && g_pMotionLibrary != nullptr) {
                        const uint32_t n =
                            g_pMotionLibrary->GetMotionCount(pose.category, d->isMale != 0);
                        poseIndex = n == 0 ? 0
                                           : (static_cast<uint32_t>(GameRandom()()) >> 17) % n;
                        poseRollCouple = testCouple;
                    }
                    index = poseIndex;
                }
                if (pose.placed) {
                    d->stagePosition.x = pose.x[seat];
                    d->stagePosition.z = pose.z;
                    d->SetFacingDegrees(seat == 0 ? -90.0f : 90.0f);
                } else {
                    // The shift is added to the present position, so it relies on
                    // PlaceCoupleOnShowSpot having set that just before; a placed pose overwrites
                    // x and z instead.
                    d->stagePosition.x += play::ShowShift(seat, pose.category, index);
                }
                if (g_pMotionLibrary != nullptr) {
                    LoverPlayOnce(d, g_pMotionLibrary->GetMotion(pose.category, index,
                                                                 d->isMale != 0));
                }
                RecordDancerPose(static_cast<uint32_t>(t), seat == 0 ? a : b, pose.category,
                                 static_cast<uint8_t>(index));
                d->idleSuppressed = 1;
                // Needed for the wait in step 3, which takes a dancer whose IsDancing is set as
                // finished and would otherwise cut the pose short.
                d->ClearDancing();
            }
        }
        poseTime = FrameTime();
        break;
    }
    case 3: {
        bool done = true;
        for (uint8_t j : couples[testCouple < 3 ? testCouple : 0]) {
            const CDancer* d = j < kPlayers ? dancers[j] : nullptr;
            // An absent dancer or avatar counts as finished, so the remaining partner alone
            // decides.
            done = done && (d == nullptr || d->IsDancing() != 0 || d->GetAvatar() == nullptr ||
                            (d->GetAvatar()->GetMotionFlags() & 1) == 0);
        }
        if (done) {
            // The same limit as for the good reaction in the ending. Below it the couple gets no
            // photo and the next one follows.
            if (testRate >= 0.8f) {
                testStep = 4;
            } else {
                ++testCouple;
                testStep = 2;
            }
        }
        break;
    }
    case 4:
        if (photo != nullptr) {
            photo->Restart();
            // The handler is attached anew for each photo and taken off in step 6; left on, it
            // would be called more than once for later couples that use the same camera.
            photo->endOfPath.Append(MakeMemberDelegate(this, &CStateGameplay::OnPhotoCameraEnd));
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->ChangeCamera(photo);
            }
        }
        if (replay != nullptr) {
            replay->AddEvent(t, -1, 16, 0, 0, 0, -1);
        }
        // Set before the direct call below, because OnPhotoCameraEnd does nothing in another step.
        testStep = 5;
        // A path that cannot run (no camera) ends at once.
        if (photo == nullptr) {
            OnPhotoCameraEnd(0, 0, 0);
        }
        break;
    // Nothing to do here: OnPhotoCameraEnd moves on to step 6.
    case 5:
        break;
    case 6:
        if (photo != nullptr) {
            photo->endOfPath.Remove(MakeMemberDelegate(this, &CStateGameplay::OnPhotoCameraEnd));
        }
        testTime = FrameTime();
        if (replay != nullptr) {
            replay->AddEvent(t, -1, 17, 0, 0, 0, photoFrameStyle);
        }
        testStep = 7;
        break;
    case 7:
        // The frame stands for a second before the picture. If both partners have left by then,
        // the couple is passed over without one.
        if (clock != nullptr && clock->IsTimeUp(&testTime, 1000, 0)) {
            const uint8_t a = couples[testCouple][0];
            const uint8_t b = couples[testCouple][1];
            const bool none = (a == kNone || dancers[a] == nullptr) &&
                              (b == kNone || dancers[b] == nullptr);
            if (none) {
                ++testCouple;
                testStep = 2;
                break;
            }
            testStep = 8;
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlayEffect(18, true, 0);
            }
            // The picture is saved only by a player who is half of this couple; the others just
            // watch.
            if (ownDancer != nullptr && ((a < kPlayers && dancers[a] == ownDancer) ||
                                         (b < kPlayers && dancers[b] == ownDancer))) {
                TakeCouplePhoto();
            }
            // Starts the time again for the five seconds that step 8 keeps the picture up.
            testTime = FrameTime();
        }
        break;
    case 8:
        if (clock != nullptr && clock->IsTimeUp(&testTime, 5000, 0)) {
            ++testCouple;
            testStep = 2;
        }
        break;
    case 9:
        // Worked out before the dialog is made, since its constructor takes the outcome.
        missionDone = CheckLevelMission() ? 1 : 0;
        resultsDialog = new CStatisticDlg(static_cast<uint8_t>(gameMode), missionDone, 0);
        resultsDialog->SetSpectator(spectator != 0);
        ShowControl(m_ui->win2, false);
        // Ends the test: further calls return at the top, and the screen hidden in step 1 is shown
        // again.
        testStep = 0;
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->ShowStateScreen(true);
        }
        if (g_pRoomMgr != nullptr) {
            g_pRoomMgr->roomMessagesOn = 0;
        }
        if (replay != nullptr) {
            replay->AddEvent(t, -1, CReplay::kEndKind, 0, 0, 0, -1);
        }
        break;
    default:
        break;
    }
}
