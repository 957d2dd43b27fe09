// The match playing state's life: construction, loading, the per-frame step, drawing,
// leaving and the dispatcher, with the handlers of a place left, the running scores and
// the friend list.
#include "state/match/StateGameplayMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/EftGauge.h"
#include "2DControl/ExprPicker.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchMessages.h"
#include "state/match/MatchPlayerRules.h"
#include "state/match/MatchScreen.h"
#include "state/play/PlayChatLines.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/ScoreFollow.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/BillboardAnim.h"
#include "system/BillboardSet.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FontMgr.h"
#include "system/FrameClock.h"
#include "system/GlowFilter.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/Random.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/RibbonTrail.h"
#include "system/StateMgr.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

// Copies the room's settings into the state, so the match keeps the rules it began with. Without a
// room manager the members keep their defaults. The loading picture is chosen here and drawn at
// once.
CStateGameplayMatch::CStateGameplayMatch() : m_screen(std::make_unique<Screen>()) {
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr) {
        m_roomMode = room->mode;
        m_showTime = room->showTime;
        // A layout beyond the three team layouts plays as no teams.
        m_teamPlay = room->teamLayout >= 0 && room->teamLayout <= 3
                         ? static_cast<uint8_t>(room->teamLayout)
                         : 0;
        m_teamLayout = m_teamPlay;
        m_leanView = room->subMode;
        // The client's own setting overrides the room's. It is written to the room as well,
        // because OnMarkedNote picks its pictures by room->subMode and not by m_leanView.
        if (g_pClientConfig != nullptr && g_pClientConfig->IsLeanView()) {
            room->subMode = 1;
            m_leanView = 1;
        }
        // The grids outlive the state in the room manager. They are emptied here and again in
        // Leave, so cells of an earlier match cannot be taken as items of this one.
        room->roundGrids.clear();
        room->roundGridWidths.clear();
        for (int p = 0; p < kPlaces; ++p) {
            if (CPlayerInfo* rec = room->places[p]) {
                rec->ready = 0;
                if (rec->isListed == 0) {
                    m_deviceZeroPlayers = 1;
                }
            }
        }
        m_dancerCount = static_cast<uint32_t>(room->GetPlayerCount());
        // m_dancerCount falls as players leave, while this copy keeps the starting number that
        // CheckDeath uses to choose between its two rules.
        m_playerCountAtStart = m_dancerCount;
    }
    play::MakeFixedCameras(m_cameras);
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->GetFont(&CStateGameplay::playFont, "SimSun", 0, 12, 14, false);
    }
    // Local judging and OnMilestoneAck both fire into this list, so ShowMilestone serves the own
    // dancer and the others alike.
    m_milestoneEvents.Append(MakeMemberDelegate(this, &CStateGameplayMatch::ShowMilestone));
    // The remainder is 0 to 6, so the picture number lies between 2 and 8.
    play::LoadLoadingPicture(2 + (static_cast<uint32_t>(GameRandom()()) >> 2) % 7,
                             m_loadingPictures);
    DrawLoadingImage(0, 1, 4);
}

CStateGameplayMatch::~CStateGameplayMatch() {
    // Leave frees the play objects; a state deleted without Leave (a test, a failed load)
    // frees them here.
    FreePlayObjects();
    if (g_pTextureMgr != nullptr) {
        for (uint32_t handle : m_loadingPictures) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
    }
}

// Runs twice when Leave comes before the destructor. Every pointer is therefore cleared after its
// object is freed, which makes the second pass do nothing.
void CStateGameplayMatch::FreePlayObjects() {
    for (int i = 0; i < kPlaces; ++i) {
        delete m_dancers[i];
        m_dancers[i] = nullptr;
    }
    // A second set of dancers, indexed by place, which Render draws instead of m_dancers while a
    // replay runs. The two sets are owned and freed separately.
    for (int i = 0; i < kPlaces; ++i) {
        delete m_dancerByPlace[i];
        m_dancerByPlace[i] = nullptr;
    }
    // Points at one of the dancers deleted above and owns nothing, so it is cleared without a
    // delete.
    m_pMyDancer = nullptr;
    for (auto& camera : m_cameras) {
        camera.reset();
    }
    if (m_roundSlots != nullptr) {
        for (int r = 0; r < kRounds; ++r) {
            // The controllers have to be destroyed while the slot array still exists, since the
            // array holds the pointers to them.
            if (m_roundSlots[r].controller != nullptr) {
                m_roundSlots[r].controller->Destroy();
            }
        }
        m_roundSlots.reset();
    }
    m_roundPas.clear();
    m_pOverlayNode.reset();
    delete m_pReplay;
    m_pReplay = nullptr;
    delete m_pResultDlg;
    m_pResultDlg = nullptr;
    delete m_pGauge;
    m_pGauge = nullptr;
    m_pStageScene.reset();
    m_exprPicker.reset();
}

void CStateGameplayMatch::PreLoad() {
    play::LoadPlayPictures("MatchStatis\\", {"lobbydlg\\", "maildlg\\", "itemdlg\\",
                                              "Item2D_Pack\\", "Item2D_PackUse\\"});
}

void CStateGameplayMatch::Initialize() {
    if (g_pRenderQueue != nullptr) {
        g_pRenderQueue->DeleteAllNodes();
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
        g_pZorUIMgr->StopFade();
    }
    // The round data load on the main thread (2504): no second worker is started.
    m_hMotionThread = -1;
    m_firstStepPending = 1;
    m_gameStartTime = FrameTime();
    if (g_pGlowFilter != nullptr) {
        g_pGlowFilter->active = true;
    }
    m_deathTime = 0;
}

// Loading lasts while the loader runs, while the motion handle is anything but -1, or while the
// round phase is 1. Initialize sets the handle to -1, or this would wait on a worker that was
// never started.
bool CStateGameplayMatch::IsLoading() {
    return IsLoaderRunning() || m_hMotionThread != -1 || m_roundPhase == 1;
}

int CStateGameplayMatch::WaitLoading() {
    // Without a second worker there is nothing to wait for; a loader error kept for it is
    // still raised.
    char error[kLoadErrorSize];
    if (TakeLoadError(error)) {
        ZOR_RAISE("CStateGameplayMatch::WaitLoading", "%s", error);
    }
    return 0;
}

void CStateGameplayMatch::RenderLoading() {
    DrawLoadingImage(0, 1, 4);
}

void CStateGameplayMatch::Render() {
    // In phases 0 and 1 MainStep is still working on the round data, so nothing of the stage is
    // drawn.
    if (m_roundPhase == 0 || m_roundPhase == 1) {
        return;
    }
    if (m_pStageScene != nullptr) {
        m_pStageScene->Render();
    }
    // Decided once for the whole pass, so that the trails of the live and the replayed dancers are
    // never mixed.
    const bool playback = m_pReplay != nullptr && m_pReplay->GetState() == CReplay::CLOCK;
    for (int i = 0; i < kPlaces; ++i) {
        CDancer* d = playback ? m_dancerByPlace[i] : m_dancers[i];
        if (d != nullptr && d->noTrail == 0) {
            play::DrawHandTrails(*d);
        }
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RenderScreen2();
    }
    if (CNoteController* c = RoundController(m_currentRound)) {
        c->Render(true);
    }
    // The overlay comes last and only in state 2. The index test matters because StepOutAnimation
    // lets m_outFrame reach the frame count when it ends.
    if (m_outState == 2 && m_outFrame < m_outFrames.size() && m_pOverlayNode != nullptr) {
        play::DrawCentred(*m_pOverlayNode, m_outFrames[m_outFrame]);
    }
}

// Undoes the match in a fixed order: camera and song first, then the play objects, then textures
// and pictures. The state's own lists and handles are emptied after their release, so nothing is
// released twice.
void CStateGameplayMatch::Leave() {
    if (g_pGlowFilter != nullptr) {
        g_pGlowFilter->active = false;
    }
    if (CRoomMgr* room = g_pRoomMgr) {
        room->roundGrids.clear();
        room->roundGridWidths.clear();
    }
    SaveChatLists();
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
        // FollowCamera gives the camera manager a pointer to a dancer, so the follow must be
        // cleared before FreePlayObjects deletes the dancers.
        g_pCameraMgr->ClearFollow();
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    FreePlayObjects();
    if (g_pMotionLibrary != nullptr) {
        g_pMotionLibrary->ReleaseAddedMotions();
    }
    if (g_pRenderQueue != nullptr) {
        g_pRenderQueue->DeleteAllNodes();
    }
    if (g_pTextureMgr != nullptr) {
        // These handles are still needed for the release, which is why the list is cleared only
        // further down, when the picture manager's turn comes.
        for (uint32_t handle : m_outFrames) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
        if (m_trailTexture != 0) {
            g_pTextureMgr->ReleaseTexture(m_trailTexture);
        }
    }
    play::ReleasePictures(m_leanPictures, std::size(m_leanPictures));
    play::ReleasePictures(m_itemPictures, std::size(m_itemPictures));
    m_outFrames.clear();
    m_trailTexture = 0;
    if (g_pUIPicMgr != nullptr) {
        // The arrow pictures stay loaded when the requested next state is 6; for any other state
        // they are unloaded with the rest.
        const bool toRoom = g_pStateMgr != nullptr && g_pStateMgr->GetRequestedStateId() == 6;
        g_pUIPicMgr->UnloadPics("gameplay\\");
        g_pUIPicMgr->UnloadPics("PlayingExp\\");
        if (!toRoom) {
            g_pUIPicMgr->UnloadPics("arrow\\");
        }
        g_pUIPicMgr->UnloadPics("MatchStatis\\");
        for (const char* folder : {"expressions\\", "lobbydlg\\", "maildlg\\", "itemdlg\\",
                                   "Item2D_Pack\\", "Item2D_PackUse\\"}) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
    play::LeaveRoomModel();
    DeleteNameTags();
    *m_screen = Screen{};
}

// Without a kernel or a net handler the message is dropped silently, so callers need no check of
// their own and get no word of it.
void CStateGameplayMatch::Send(CMsg& msg, int flag) {
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->SendMsg(msg, flag, 0);
    }
}

void CStateGameplayMatch::ChangeTo(uint32_t state) {
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->ChangeState(state);
    }
}

uint32_t CStateGameplayMatch::TeamColour(uint8_t team) {
    return team < 4 ? kTeamColours[team] : kTeamColours[0];
}

uint8_t CStateGameplayMatch::OwnPlace() const {
    return g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
}

// Places are the server's numbers, and dancer indexes are positions in m_dancers, which close up
// when someone leaves. The arrays kept per dancer must go through this map.
uint8_t CStateGameplayMatch::DancerOf(uint8_t place) const {
    return place < kPlaces ? m_placeToDancer[place] : kNone;
}

// Reverses DancerOf by search: the map is kept in one direction only, so there is no second table
// to update when OnPlaceLeftAck renumbers the dancers.
uint8_t CStateGameplayMatch::PlaceOfDancer(int index) const {
    for (uint8_t p = 0; p < kPlaces; ++p) {
        if (m_placeToDancer[p] == index) {
            return p;
        }
    }
    return kNone;
}

// Takes the result of DancerOf directly: an index out of range gives null, so one null test covers
// an unknown place and an empty slot.
CDancer* CStateGameplayMatch::DancerAt(uint8_t index) const {
    return index < kPlaces ? m_dancers[index] : nullptr;
}

bool CStateGameplayMatch::PlaybackRunning() const {
    return m_pReplay != nullptr && m_pReplay->GetState() == CReplay::CLOCK;
}

// One frame of the match. The round phase picks the work: 0 and 1 step the round data, 2 shows the
// loading picture, 3 the intro, and 4 and up the play itself. Start display, chat and name tags
// come first because they run in every phase.
void CStateGameplayMatch::MainStep() {
    StepRoundStartDisplay();
    StepChatShortcut();
    StepNameTags();
    if (m_roundPhase > 3 && m_pResultDlg == nullptr && g_pKernel != nullptr) {
        g_pKernel->SendNormalTime();
    }
    if (m_roundPhase == 1 || m_roundPhase == 0) {
        StepRoundData();
        return;
    }
    if (m_pResultDlg != nullptr) {
        m_pResultDlg->Show();
        // The dialog is left only when it is closed and the fade has finished, so the state
        // changes behind a dark screen. The replay is saved first, while m_pReplay still exists.
        if (m_pResultDlg->IsClosed() && g_pZorUIMgr != nullptr && g_pZorUIMgr->IsFading() &&
            g_pZorUIMgr->IsFadeDone()) {
            if (m_pResultDlg->saveReplay && m_isSpectator == 0 && m_pReplay != nullptr) {
                m_pReplay->SaveToFile();
            }
            // Copied out of the dialog before the dialog is deleted below.
            const auto next = static_cast<uint32_t>(m_pResultDlg->nextState);
            ChangeTo(next);
            delete m_pResultDlg;
            m_pResultDlg = nullptr;
            m_resultShown = 0;
            return;
        }
    }
    // While the results are open the stage, the end motions and the recorded match go on.
    StepMilestoneFrames();
    if (m_pStageScene != nullptr) {
        m_pStageScene->Update();
    }
    UpdateDancerTrails();
    UpdateMatchResult();
    if (PlaybackRunning()) {
        StepReplayPlayback();
    }
    if (m_roundPhase == 2) {
        DrawLoadingImage(0, 1, 4);
        return;
    }
    if (m_roundPhase == 3) {
        // True from the intro, or from StepPlaying below, ends the frame here: scores, deaths,
        // camera and a pending state change are left for a later frame.
        if (StepRoundIntro()) {
            return;
        }
    }
    if (m_roundPhase >= 4) {
        if (StepPlaying()) {
            return;
        }
    }
    // The live rules rest during a replay, which moves its own dancers; CheckDeath would otherwise
    // send a death report for a recorded match.
    if (!PlaybackRunning()) {
        RefreshScoreBoard();
        CheckDeath();
        if (m_teamPlay != 0) {
            UpdateTeamLeaders();
        } else {
            UpdateLeaders();
        }
        FollowCamera();
    }
    if (m_pendingState >= 0 && g_pZorUIMgr != nullptr && g_pZorUIMgr->IsFading() &&
        g_pZorUIMgr->IsFadeDone()) {
        const auto next = static_cast<uint32_t>(m_pendingState);
        // Cleared before the change, so the same request cannot be carried out again on the next
        // frame.
        m_pendingState = -1;
        ChangeTo(next);
    }
}

void CStateGameplayMatch::StepNameTags() {
    for (int i = 0; i < kPlaces; ++i) {
        // The live dancer has precedence; the replay's dancer in the same slot is used when there
        // is none, so the tags work in both cases.
        CDancer* d = m_dancers[i] != nullptr ? m_dancers[i] : m_dancerByPlace[i];
        if (d == nullptr || m_tagHolders[i] == nullptr) {
            continue;
        }
        float x = 0, y = 0;
        d->GetHeadScreenPos(&x, &y);
        m_tagHolders[i]->m_x = x;
        m_tagHolders[i]->m_y = y;
    }
    SortNameLayers();
}

void CStateGameplayMatch::StepMilestoneFrames() {
    const uint32_t now = FrameTime();
    // One tick drives all dancers: the pictures move on after more than 200 ms, and they stand
    // still while the results are open.
    if (now - m_milestoneTick <= 200 || m_pResultDlg != nullptr) {
        return;
    }
    for (int i = 0; i < kPlaces; ++i) {
        std::vector<uint32_t>& frames = m_milestoneFrames[i];
        if (m_dancers[i] == nullptr || frames.empty()) {
            continue;
        }
        // The animation ends after 3 seconds, but only at its last frame, so a loop is always
        // finished. With four frames it waits for index 3; until then the index wraps to 0 and
        // goes on.
        if (now - m_milestoneTime >= 3000 && m_milestoneFrame[i] + 1 >= frames.size()) {
            ShowHeadPicture(static_cast<uint8_t>(i), 0);
            frames.clear();
            m_milestoneFrame[i] = 0;
        } else {
            m_milestoneFrame[i] = m_milestoneFrame[i] + 1 < frames.size() ? m_milestoneFrame[i] + 1 : 0;
            ShowHeadPicture(static_cast<uint8_t>(i), frames[m_milestoneFrame[i]]);
            m_milestoneSizeStep[i] = 0;
        }
    }
    m_milestoneTick = now;
}

void CStateGameplayMatch::ShowHeadPicture(uint8_t index, uint32_t picture) {
    CBillboardSet* set = index < kPlaces ? m_headBillboards[index] : nullptr;
    if (set == nullptr) {
        return;
    }
    // Picture 0 means nothing to show. The billboard stays in place and gets the empty picture
    // instead.
    set->texture = picture != 0 ? picture : m_emptyHeadPicture;
    for (Billboard* b : set->Billboards()) {
        b->width = 16;
        b->height = 16;
    }
}

void CStateGameplayMatch::FollowCamera() {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    CDancer* followed = m_pMyDancer;
    // The own dancer is followed while its life is -149 or more. A spectator, or a player who is
    // out, follows the leader instead.
    if (m_isSpectator != 0 || m_pMyDancer == nullptr || m_pMyDancer->hp < -149) {
        followed = nullptr;
        const int32_t leader = m_leaderSlot[0];
        // m_leaderSlot holds a place, not a dancer index, so it is checked for range and then sent
        // through the map.
        if (leader >= 0 && leader < kPlaces) {
            followed = DancerAt(m_placeToDancer[leader]);
        }
    }
    // With nobody to follow, the camera keeps the target it had.
    if (followed != nullptr) {
        g_pCameraMgr->SetFollow(followed->stagePosition, followed);
    }
}

void CStateGameplayMatch::OnNetMessage(CMsg& msg) {
    // Handles the messages listed here and passes any other number to OnOwnMessage, which takes
    // results, ShowTime and items and ignores what it does not know.
    switch (msg.GetID()) {
    case 2018:
        OnWhisperResultAck(msg);
        break;
    case 2019:
        OnWhisperAck(msg);
        break;
    case 2030:
        OnServerTimeAck(msg);
        break;
    case 2032:
        OnFriendListAck(msg);
        break;
    case 2046:
        OnSmallSpeakerAck(msg);
        break;
    case 2053:
        OnBigSpeakerAck(msg);
        break;
    case 2504:
        OnDEDODOZUMusicDataAck(msg);
        break;
    case 2506:
        OnMatchStartAck(msg);
        break;
    case 3006:
        OnLeaveAck(msg);
        break;
    case 3007:
        OnPlaceLeftAck(msg);
        break;
    case 3012:
        OnRoomChatAck(msg);
        break;
    case 4015:
        OnScoreBoardAck(msg);
        break;
    case 4022:
        OnNextRoundAck(msg);
        break;
    case 4028:
        OnGoAck(msg);
        break;
    case 4030: {
        CMsgReader r(msg);
        (void)r.Get<uint8_t>();
        break;
    }
    case 4036:
        OnComboAck(msg);
        break;
    case 4045:
        OnMilestoneAck(msg);
        break;
    case 4069:
        OnMarkedNotesAck(msg);
        break;
    case 7530:
        OnFamilyChatAck(msg);
        break;
    default:
        OnOwnMessage(msg);
        break;
    }
}

void CStateGameplayMatch::OnOwnMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2507:
        // The prize belongs to the results dialog; when that is not open the message has no
        // effect.
        if (m_pResultDlg != nullptr) {
            m_pResultDlg->OnMatchPrizeAck(&msg);
        }
        break;
    case 4018:
        OnResultListAck(msg);
        break;
    case 4047:
        OnShowTimeAck(msg);
        break;
    case 4049:
        OnItemUseAck(msg);
        break;
    case 4051:
        OnItemEndAck(msg);
        break;
    case 4053:
        OnItemHitAck(msg);
        break;
    default:
        break; // 4055 and the rest
    }
}

// Removes the dancer of a place that has left and keeps the dancers packed in slots 0 to
// m_dancerCount - 1. With four dancers and dancer 1 gone, the count falls to 3, dancer 3 moves
// into slot 1, and the place map is rewritten to match.
void CStateGameplayMatch::OnPlaceLeftAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnPlaceLeftAck");
        return;
    }
    // During a replay the message does not concern the dancers shown, and in phases 0 and 1 it is
    // ignored before anything is touched.
    if (PlaybackRunning() || m_roundPhase <= 1) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    // Asks for state 16 when the own place has left, but does not return: the dancer is still
    // taken off the stage below.
    if (room != nullptr && place == room->ownPlace) {
        ChangeTo(16);
    }
    if (room != nullptr && place < CRoomMgr::kPlaceCount && room->places[place] != nullptr) {
        // The record is the user manager's: the place only forgets it.
        room->places[place] = nullptr;
        RefreshSpectators();
    }
    if (m_pReplay != nullptr && place < kPlaces) {
        m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), place, 1, 0, 0, 0, 0);
    }
    const uint8_t d = DancerOf(place);
    // A place without a dancer, such as a spectator's, is finished here. The zero test keeps the
    // unsigned count from wrapping in the decrement.
    if (d >= kPlaces || m_dancerCount == 0) {
        return;
    }
    --m_dancerCount;
    const auto last = static_cast<uint8_t>(m_dancerCount);
    if (m_dancers[d] != nullptr) {
        // m_pMyDancer points at the same object, so it must be cleared before the delete or later
        // frames would read freed memory.
        if (m_dancers[d] == m_pMyDancer) {
            m_pMyDancer = nullptr;
        }
        CAvatar* avatar = m_dancers[d]->GetAvatar();
        // The avatar is taken out of the scene tree first, so that its parent keeps no child
        // belonging to a deleted dancer.
        if (avatar != nullptr && avatar->GetParent() != nullptr) {
            avatar->GetParent()->RemoveChild(avatar);
        }
        delete m_dancers[d];
        m_dancers[d] = nullptr;
    }
    m_milestoneFrames[d].clear();
    m_headBillboards[d] = nullptr; // went with the avatar
    m_attackItemOf[d] = 0;
    m_selfItemOf[d] = 0;
    m_remoteShowTimeDancing[d] = 0;
    m_remoteShowTimeLevel[d] = kNone;
    // When the leaving dancer was in the last slot there is no gap and nothing moves.
    if (d != last && last < kPlaces) {
        MoveDancerIndex(last, d);
        if (m_dancers[d] != nullptr) {
            // Name tags stay with their slot and do not move with the dancer, so slot d has to
            // take over the name and team colour of the dancer moved into it.
            if (auto* tag = m_nameTags[d]) {
                tag->SetText(m_dancers[d]->name);
                tag->m_textColour = TeamColour(m_dancers[d]->ringLevel);
            }
            if (m_dancers[d] == m_pMyDancer) {
                Show(m_arrowTags[d], true);
            }
        }
    }
    if (last < kPlaces) {
        Show(m_arrowTags[last], false);
        Show(m_tagHolders[last], false);
    }
    // The leaver's entry is tested first, so when d and last are equal it becomes kNone and does
    // not keep pointing at a removed slot.
    for (uint8_t& entry : m_placeToDancer) {
        if (entry == d) {
            entry = kNone;
        } else if (entry == last) {
            entry = d;
        }
    }
    if (m_isSpectator == 0) {
        // The own dancer may be the one that moved, so its index is read again from the map once
        // that is complete.
        const uint8_t own = OwnPlace();
        m_myDancerIndex = own < kPlaces ? m_placeToDancer[own] : kNone;
    }
    ReplaceLeftLeader(place);
}

// Moves everything kept per dancer index from one slot to another and resets the source. The
// target's dancer must be deleted already, because its pointer is overwritten. A new array indexed
// by dancer has to be added here, or its values would stay with the wrong dancer.
void CStateGameplayMatch::MoveDancerIndex(uint8_t from, uint8_t to) {
    m_dancers[to] = m_dancers[from];
    m_dancers[from] = nullptr;
    std::swap(m_milestoneFrames[to], m_milestoneFrames[from]);
    m_milestoneFrames[from].clear();
    m_milestoneFrame[to] = m_milestoneFrame[from];
    m_milestoneSizeStep[to] = m_milestoneSizeStep[from];
    // Swapping and then clearing the source hands over the queue without a copy and throws away
    // what the leaver had queued.
    std::swap(m_remoteSteps[to], m_remoteSteps[from]);
    m_remoteSteps[from].clear();
    m_headBillboards[to] = m_headBillboards[from];
    m_headBillboards[from] = nullptr;
    m_attackItemOf[to] = m_attackItemOf[from];
    m_selfItemOf[to] = m_selfItemOf[from];
    m_attackItemOf[from] = 0;
    m_selfItemOf[from] = 0;
    // A ShowTime the server announced for it, or the one it dances, goes with it.
    m_remoteShowTimeLength[to] = m_remoteShowTimeLength[from];
    m_remoteShowTimeFirst[to] = m_remoteShowTimeFirst[from];
    m_remoteShowTimeEnd[to] = m_remoteShowTimeEnd[from];
    m_remoteShowTimeDancing[to] = m_remoteShowTimeDancing[from];
    m_remoteShowTimeLevel[to] = m_remoteShowTimeLevel[from];
    m_remoteShowTimeLength[from] = 0;
    m_remoteShowTimeFirst[from] = 0;
    m_remoteShowTimeEnd[from] = 0;
    m_remoteShowTimeDancing[from] = 0;
    m_remoteShowTimeLevel[from] = kNone;
}

void CStateGameplayMatch::RecordBoardScore(uint8_t place, uint32_t step, float length,
                                           uint32_t score, int32_t hp, const CDancer* dancer) {
    const uint32_t g = StepCount();
    // A score counts for the group two steps on, so the last two steps have nothing to record: of
    // 10 groups, step 7 is stored as 9 and step 8 is refused. The g < 2 test comes first because g
    // - 2 would wrap.
    if (m_pReplay == nullptr || g < 2 || step >= g - 2) {
        return;
    }
    CNewNote* note = RoundNote(m_currentRound);
    const uint32_t measure = note != nullptr ? match::RecordedMeasure(note->GetPosition()) : 0;
    m_pReplay->AddStepReport({place, static_cast<int32_t>(step + 2), measure, length,
                              static_cast<int32_t>(score), hp, m_currentRound},
                             GroupLength(1), dancer != nullptr ? dancer->hp : 0);
}

// Fits another player's reported step to the local one, as SyncOf judges their distance. The
// caller passes other places only; the own dancer is stepped by StepOwnDancer.
void CStateGameplayMatch::FollowBoardStep(uint8_t d, uint32_t step, float value) {
    CDancer* dancer = DancerAt(d);
    CPasFile* pas = RoundPas(m_currentRound);
    const uint32_t g = StepCount();
    if (dancer == nullptr || pas == nullptr || step >= g) {
        return;
    }
    switch (play::SyncOf(step, g, static_cast<uint32_t>(m_stepIndex), false)) {
    case play::Sync::InStep:
        dancer->SetRoutine(pas->GetGroup(step), value);
        // The report came in the middle of the step, so the routine is moved to the time already
        // passed: 500 ms into the step it starts at 0.5 seconds.
        dancer->SeekRoutine(static_cast<float>(FrameTime() - m_stepStartTime) * 0.001f);
        dancer->syncMark = 2;
        break;
    case play::Sync::Ahead:
        // Kept for two steps later, when StepOtherDancers takes it out: a report for step 4 is
        // danced at step 6.
        m_remoteSteps[d].push_back({step + 2, value});
        dancer->queuedSteps = 1;
        dancer->syncMark = 1;
        break;
    case play::Sync::Behind:
        dancer->SetRoutine(pas->GetGroup(step), value);
        dancer->NextStep();
        dancer->syncMark = 0;
        break;
    case play::Sync::None:
        break;
    }
}

void CStateGameplayMatch::OnScoreBoardAck(CMsg& msg) {
    match::BoardScore s;
    if (!match::ReadBoardScore(msg, m_showTime == 1, &s)) {
        return;
    }
    const uint8_t own = OwnPlace();
    if (s.place == own) {
        if (auto* num = m_screen->myScore) {
            num->AnimateTo(static_cast<int32_t>(s.score));
        }
        if (m_showTime == 1 && m_resultPhase == 0) {
            if (auto* num = m_screen->energyScore) {
                num->AnimateTo(static_cast<int32_t>(s.score));
            }
            if (auto* num = m_screen->energyBonus) {
                num->AnimateTo(static_cast<int32_t>(s.showTimeBonus));
            }
        }
    }
    const uint8_t d = DancerOf(s.place);
    CDancer* dancer = DancerAt(d);
    // Each message adds its bonus to the running total, so one handled twice would count twice.
    // Nothing is added once the reported value is at or below kDeadHp.
    if (dancer != nullptr && s.hp > CDancer::kDeadHp) {
        dancer->perfectCount += s.bonus; // the dancer's bonus total
    }
    // Must come before the dancer's life is overwritten below, because the record also stores the
    // life the dancer had until now.
    RecordBoardScore(s.place, s.step, s.rate, s.score, s.hp, dancer);
    if (dancer == nullptr) {
        return;
    }
    dancer->score = static_cast<int32_t>(s.score);
    RefreshScoreBoard();
    // For the own place only the score and the bonus are taken over. Its life, gauge and steps
    // come from the local judging, and a late report would set them back.
    if (s.place == own) {
        return;
    }
    if (m_showTime == 1) {
        dancer->gauge = s.hp;
    } else {
        dancer->hp = s.hp;
    }
    if (s.step >= StepCount() || RoundPas(m_currentRound) == nullptr) {
        return;
    }
    dancer->hp = s.hp;
    FollowBoardStep(d, s.step, s.rate);
}

void CStateGameplayMatch::OnFriendListAck(CMsg& msg) {
    play::ReadFriendList(msg, "CStateGameplayMatch::OnFriendListAck");
}
