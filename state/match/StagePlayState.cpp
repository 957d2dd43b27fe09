// The stage playing state's life: construction, loading, the per-frame step, the
// dispatcher, the start of the run, leaving and the keys.
#include "state/match/StateGameplayMatch_Stage.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "character/StageScene.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchControls.h"
#include "state/match/MatchMessages.h"
#include "state/match/MatchScreen.h"
#include "state/match/StatisticStageDlg.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/PasFile.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Key codes as they reach OnKeyDown in its first argument. They are raw numbers, not characters.
constexpr uint32_t kStageKeyQ = 16;
constexpr uint32_t kStageKeyF2 = 60;
constexpr uint32_t kStageKeyEnter = 28;
constexpr uint32_t kStageKeyUp = 200;
constexpr uint32_t kStageKeyDown = 208;
// A bit tested with & against the flags argument of OnKeyDown, not a key code. Other bits may be
// set beside it.
constexpr uint32_t kStageCtrlFlag = 8;

// Gives 0 when the kernel or its timer is missing, so MainStep can ask for the time without
// checking either.
uint32_t StageServerNow() {
    INormalTimer* timer = g_pKernel != nullptr ? g_pKernel->GetNormalTimer() : nullptr;
    return timer != nullptr ? timer->GetTime() : 0;
}

} // namespace

CStateGameplayMatch_Stage::CStateGameplayMatch_Stage() {
    // No ShowTime in a stage run; milestones show nothing here.
    m_showTime = 0;
    // The stage's front dancers never change: no team row hands its front spot on.
    m_teamLayout = 0;
    // Clearing first leaves NoMilestone as the single handler, whatever was registered before this
    // body runs.
    m_milestoneEvents.Clear();
    m_milestoneEvents.Append(MakeMemberDelegate(this, &CStateGameplayMatch_Stage::NoMilestone));
}

// Leave also deletes the dialog and nulls the pointer, so after a normal exit this delete gets
// null and does nothing. It matters when the state is destroyed without Leave.
CStateGameplayMatch_Stage::~CStateGameplayMatch_Stage() {
    delete m_pStageDlg;
    m_pStageDlg = nullptr;
}

void CStateGameplayMatch_Stage::PreLoad() {
    play::LoadPlayPictures("MatchStatisStage\\", {"lobbydlg\\", "maildlg\\", "itemdlg\\",
                                                   "Item2D_Pack\\", "Item2D_PackUse\\"});
}

// Opens the stage layout, then looks up its controls by name and keeps the ones later frames need.
// If the layout does not open, everything below is skipped, because the lookups and m_screen rely
// on it.
void CStateGameplayMatch_Stage::Load2DInterface() {
    if (!OpenPlayScreen("GamePlay\\ZorGamePlayMatchStage.xml")) {
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(driven::kPortraitPicture.name, &m_portraitFrames);
        g_pUIPicMgr->GetPicture(driven::kAwardPicture.name, &m_awardFrames);
    }
    Screen& s = *m_screen;
    // Modes 0 and 2 hide one panel and mode 1 the other. In another room mode both stay as the
    // layout left them. OnGoAck repeats the same choice when the run starts.
    if (m_roomMode == 0 || m_roomMode == 2) {
        Show(s.pkGame, false);
    } else if (m_roomMode == 1) {
        Show(s.normalGame, false);
    }
    // Shown nowhere in this state.
    for (int k = 1; k <= 10; ++k) {
        Show(match::ScreenControl("stage_win%d", k), false);
        auto* item = match::MatchControl<Ctl2D::CCtlStatic>("item%d", k);
        // Controls are numbered from 1 and frames from 0, so item3 takes frame 2. With fewer than
        // ten frames loaded, the later items get no picture but are still hidden.
        if (static_cast<std::size_t>(k - 1) < m_awardFrames.size()) {
            SetPicture(item, m_awardFrames[static_cast<std::size_t>(k - 1)]);
        }
        Show(item, false);
        Show(match::ScreenControl("boom%d", k), false);
    }
    for (int j = 1; j <= 5; ++j) {
        Show(match::ScreenControl("BG_Stage%d", j), false);
        Show(match::ScreenControl("BG_Stage%d_bg", j), false);
    }
    m_meProgress = match::MatchControl<Ctl2D::CCtlProgressBar>("Stage_Me_Progress");
    m_npcProgress = match::MatchControl<Ctl2D::CCtlProgressBar>("Stage_NPC_Progress");
    m_progressCenter = match::ScreenControl("stageprogresscenter");
    m_portraitL = match::MatchControl<Ctl2D::CCtlStatic>("touxiangL");
    m_portraitR = match::MatchControl<Ctl2D::CCtlStatic>("touxiangR");
    s.stage = match::ScreenControl("Stage");
    Show(s.stage, true);
    s.audiLabel = match::ScreenControl("AudiLabel");
    // Shown only to someone who has a place beyond the dancers' rows. kNone is excluded by itself
    // because it means no place at all, though it would otherwise pass as a high number.
    Show(s.audiLabel, OwnPlace() >= kPlaces && OwnPlace() != kNone);
    // This is where the keys are connected. Without the shortcut window nothing is attached here,
    // and OnKeyDown gets no calls from it.
    if (s.shortCutWin != nullptr) {
        s.shortCutWin->List(0).Append(
            MakeMemberDelegate(this, &CStateGameplayMatch_Stage::OnKeyDown));
    }
    FinishPlayScreen();
    if (m_leanView == 1) {
        match::MoveControl(s.stage, -250, 0);
        // The sample layout's bar stands under the stage's seats, left of the score board's
        // column: the lean view moves it into that column, above the plates.
        match::MoveControl(match::ScreenControl("StageProgress"), 190, 0);
    }
}

void CStateGameplayMatch_Stage::Initialize() {
    CStateGameplayMatch::Initialize();
    // The run's clock starts at 4028.
    m_gameStartTime = 0;
}

// Undoes what the stage run changed outside itself, in a fixed order: own dialog first, then the
// shared managers, then the base, and last the stage's picture folder.
void CStateGameplayMatch_Stage::Leave() {
    delete m_pStageDlg;
    m_pStageDlg = nullptr;
    // The results table held room messages back; the next room's must pass again.
    if (g_pRoomMgr != nullptr) {
        g_pRoomMgr->roomMessagesOn = 1;
    }
    // The ranking hid the state screen under the results; the screen outlives the state,
    // and every later state's layout would stay unseen (its transforms never end).
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ShowStateScreen(true);
    }
    CStateGameplayMatch::Leave();
    if (g_pUIPicMgr != nullptr) {
        // The base unloaded the match's folder; this state loaded the stage's.
        g_pUIPicMgr->UnloadPics("MatchStatisStage\\");
    }
}

// One frame of the run, steered by m_roundPhase. Phases 0 and 1 only step the round data, phase 2
// shows the loading picture, phase 3 waits for the start time and phases from 4 up play. The early
// returns keep later steps from running before their phase, so a new step must be placed with them
// in mind.
void CStateGameplayMatch_Stage::MainStep() {
    StepRoundStartDisplay();
    StepChatShortcut();
    // Second half of LeaveRun: the state changes only when the fade is over. Setting
    // m_pendingState to 16 makes this happen once; otherwise 1009 would be sent again on each
    // frame in which the fade still counts as done.
    if (m_pendingState != 16 && g_pZorUIMgr != nullptr && g_pZorUIMgr->IsFading() &&
        g_pZorUIMgr->IsFadeDone()) {
        CMsg msg;
        msg.ID(1009);
        Send(msg, 1);
        m_pendingState = 16;
        ChangeTo(16);
    }
    StepNameTags();
    // The time is sent only while the stage is being played, and stops as soon as the results
    // dialog exists.
    if (m_roundPhase > 3 && m_pStageDlg == nullptr && g_pKernel != nullptr) {
        g_pKernel->SendNormalTime();
    }
    if (m_roundPhase == 1 || m_roundPhase == 0) {
        StepRoundData();
        return;
    }
    if (m_pStageDlg == nullptr) {
        StepMilestoneFrames();
    }
    if (m_pStageScene != nullptr) {
        m_pStageScene->Update();
    }
    UpdateDancerTrails();
    UpdateStageEnd();
    // OnGoAck ends this phase by setting it to 3. Until then the frame stops here, after the scene
    // and the stage's end have been stepped.
    if (m_roundPhase == 2) {
        DrawLoadingImage(0, 1, 4);
        return;
    }
    if (m_stageDlgMade == 0) {
        RefreshScoreBoard();
    }
    if (m_roundPhase >= 3) {
        CheckDeath();
    }
    // Without team play the dancers step in each frame that gets this far; with it, only in phase
    // 4.
    if (m_teamPlay == 0 || m_roundPhase == 4) {
        StepDancers();
    }
    FollowCamera();
    // A true result ends the frame at once, so neither the start check nor the playing step runs
    // after it.
    if (m_pStageDlg != nullptr && StepStageDialog()) {
        return;
    }
    // The phase is tested again below instead of with an else, so if StartStage raises it, playing
    // begins in this same frame.
    if (m_roundPhase == 3) {
        uint32_t t = 0;
        if (match::StartReached(StageServerNow(), m_roundStartTime, &t)) {
            StartStage();
        }
    }
    if (m_roundPhase >= 4) {
        StepStagePlaying();
    }
}

// Takes the ids that belong to the stage run. 2507 is of use only to the results dialog and is
// dropped while there is none.
void CStateGameplayMatch_Stage::OnOwnMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2507:
        if (m_pStageDlg != nullptr) {
            m_pStageDlg->OnNetMessage(msg);
        }
        break;
    case 2512:
        OnStageReadyAck(msg);
        break;
    case 4057:
        OnStageContinueAck(msg);
        break;
    case 4060:
        OnStagePassAck(msg);
        break;
    case 4063:
        OnStageRankingAck(msg);
        break;
    default:
        break; // 4018, the item battle's ids and the rest
    }
}

// Setup can be reached through 2506, which brings note entries, or through 2512, which brings
// none. Both check m_stageSetUp first, so a message arriving after setup is logged and dropped,
// and its entries are not added a second time.
void CStateGameplayMatch_Stage::OnMatchStartAck(CMsg& msg) {
    if (m_stageSetUp) {
        ZOR_LOG(LOG_WARNING, "CStateGameplayMatch_Stage::OnMatchStartAck", "%s", "Dropped 2506: set up already");
        return;
    }
    std::vector<match::StartEntry> entries;
    if (!match::ReadStartEntries(msg, &entries)) {
        return;
    }
    for (const match::StartEntry& e : entries) {
        // The note engine knows event kinds 0-3 only.
        if (e.extra <= 3) {
            m_startEntries.push_back({e.marker, e.value, e.extra});
        }
    }
    SetUpStage();
}

void CStateGameplayMatch_Stage::OnStageReadyAck(CMsg&) {
    if (m_stageSetUp) {
        ZOR_LOG(LOG_WARNING, "CStateGameplayMatch_Stage::OnStageReadyAck", "%s", "Dropped 2512: set up already");
        return;
    }
    SetUpStage();
}

// Moves the run from phase 2 to phase 3. The phase check stands before the start time is stored,
// so a repeated message cannot shift the start of a run already under way.
void CStateGameplayMatch_Stage::OnGoAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch_Stage::OnGoAck");
        return;
    }
    if (m_roundPhase != 2) {
        return; // the run has started already
    }
    m_roundStartTime = start;
    CMsg friends;
    friends.ID(2031);
    Send(friends, 1);
    m_roundPhase = 3;
    // This is the local frame clock, while m_roundStartTime comes from the server and is compared
    // with StageServerNow. The two must not be mixed.
    m_gameStartTime = FrameTime();
    Screen& s = *m_screen;
    Show(s.win2, true);
    for (Ctl2D::CCtlProgressBar* bar : {s.myHp, s.hpEffect}) {
        if (bar != nullptr) {
            // Aims for 1000 but stays inside the bar's own range: a bar from 0 to 100 is set to
            // 100.
            bar->SetPos(std::clamp(1000, bar->m_min, bar->m_max));
        }
    }
    if (m_roomMode == 0 || m_roomMode == 2) {
        Show(s.pkGame, false);
    } else if (m_roomMode == 1) {
        Show(s.normalGame, false);
    }
    for (int row = 0; row < kPlaces; ++row) {
        SetText(s.nick[row], "");
        SetText(s.score[row], "");
        Show(s.hpBar[row], false);
    }
    if (g_pCameraMgr != nullptr) {
        // Four or more players at the start use camera set 39, fewer use 38. Both sets are loaded
        // before the main list starts.
        g_pCameraMgr->LoadSceneCameras(m_playerCountAtStart > 3 ? 39 : 38);
        g_pCameraMgr->LoadSceneCameras(52);
        g_pCameraMgr->StartMainList();
        // The index is set along with the camera, so the next F2 press goes on from camera 0 to
        // camera 1.
        if (g_pClientConfig != nullptr && g_pClientConfig->IsFixedView() && m_cameras[0]) {
            m_cameraIndex = 0;
            g_pCameraMgr->ChangeCamera(m_cameras[0].get());
        }
    }
    m_introNormal = 1;
}

void CStateGameplayMatch_Stage::OnNextRoundAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch_Stage::OnNextRoundAck");
        return;
    }
    // The start time only: 4057 begins the next stage.
    m_roundStartTime = start;
    // For an eliminated player m_songStarted is left as it is; only those still in the run have it
    // reset.
    if (m_eliminated == 0) {
        m_songStarted = 0;
    }
}

void CStateGameplayMatch_Stage::OnLeaveAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t result = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch_Stage::OnLeaveAck");
        return;
    }
    // A result of 0 leaves the message box open.
    if (result != 0 && g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
}

// Only begins the exit: it sends 3005 and starts the fade. MainStep changes the state once the
// fade is done, so without a UI manager no change follows.
void CStateGameplayMatch_Stage::LeaveRun() {
    CMsg msg;
    msg.ID(3005);
    Send(msg, 1);
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
}

void CStateGameplayMatch_Stage::OnKeyDown(uintptr_t key, uintptr_t flags, uintptr_t) {
    if (m_keyFlag == 0) {
        return;
    }
    const uint8_t own = OwnPlace();
    switch (key) {
    case kStageKeyQ:
        // Ctrl+Q leaves the run for spectators and for places beyond the dancers' rows. For a
        // dancer the key does nothing.
        if ((flags & kStageCtrlFlag) != 0 &&
            (m_isSpectator != 0 || (own >= kPlaces && own != kNone))) {
            LeaveRun();
        }
        break;
    case kStageKeyF2:
        // Steps through cameras 0 to 5 and then -1, which selects no camera: 4 goes to 5, 5 to -1
        // and -1 to 0. The negative value must be handled before m_cameras is indexed.
        m_cameraIndex = m_cameraIndex + 1 > 5 ? -1 : m_cameraIndex + 1;
        if (g_pCameraMgr != nullptr) {
            if (m_cameraIndex < 0) {
                g_pCameraMgr->SetAutoSwitch(0);
            } else {
                g_pCameraMgr->SetAutoSwitch(1);
                g_pCameraMgr->ChangeCamera(m_cameras[m_cameraIndex].get());
            }
        }
        break;
    case kStageKeyEnter:
        // The edit box gets the focus only if m_chatFocus was set before this press. The press
        // that finds it at 0 just sets it.
        if (m_chatFocus != 0) {
            if (auto* edit = m_screen->chatEdit) {
                edit->SetFocus();
            }
        }
        m_chatFocus = 1;
        break;
    case kStageKeyUp:
    case kStageKeyDown:
        RecallChatLine(key == kStageKeyUp);
        break;
    default:
        break;
    }
}

bool CStateGameplayMatch_Stage::RoundsCarryGrids() const {
    return false; // a stage server sends no item grid, whatever the room mode
}

// True for room modes 0 to 2, the same modes for which OnComboAck passes others' combos on to the
// base.
bool CStateGameplayMatch_Stage::RoundHpTable() const {
    return m_roomMode == 0 || m_roomMode == 1 || m_roomMode == 2;
}

void CStateGameplayMatch_Stage::TakeRoundData(uint8_t, const match::RoundData&, const SongRecord&) {}
