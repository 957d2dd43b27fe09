/*
 * Runs one tutorial lesson from its loading picture to the way back to state 2. A worker thread
 * reads the dance routine while the picture shows; the main thread then builds the dancer, sign,
 * note chart and camera. From there MainStep drives the lesson through the numbered values of
 * m_lessonPhase, and callbacks from the note, the network and the leave button set flags or the
 * phase for it to act on. Judgements gathered during the song steer the dance steps and decide
 * pass or fail. A first pass waits for the server's reply before the result is shown.
 */
#include "state/play/StateTeaching.h"

#include "2DControl/BGMgr.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/play/PlayControls.h"
#include "state/play/TeachingDlg.h"
#include "state/play/TeachingRules.h"
#include "system/AnimPlayer.h"
#include "system/BillboardAnim.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/LightNode.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/RenderQueue.h"
#include "system/StateMgr.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

CStateTeaching::CStateTeaching() {
    // Start of the minimum showing time of the loading picture: phase 3 of MainStep measures
    // kLoadingMs from here, not from the end of loading.
    m_created = Now();
    SetCurrentArc("Datas\\Loading.bin");
    if (g_pTextureMgr != nullptr) {
        uint32_t handle = 0;
        g_pTextureMgr->LoadTexture(&handle, "Loading_1.png");
        m_loadingPictures.push_back(handle);
    }
}

// The loading textures are released here and not in Leave, which frees what the lesson built.
// Leave may already have run by now: it nulls each pointer it deletes, so a second pass finds
// nothing left to free.
CStateTeaching::~CStateTeaching() {
    if (m_loader.joinable()) {
        m_loader.join();
    }
    Leave();
    if (g_pTextureMgr != nullptr) {
        for (uint32_t handle : m_loadingPictures) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
    }
}

uint32_t CStateTeaching::Now() const {
    return FrameTime();
}

void CStateTeaching::PreLoad() {
    if (g_pUIPicMgr) {
        g_pUIPicMgr->LoadPics("Teaching\\");
        g_pUIPicMgr->LoadPics("arrow\\");
        m_picturesLoaded = true;
    }
}

// The screen has to be open before its controls can be looked up. The leave button and the labels
// may each be missing from the layout, so their users test for null.
void CStateTeaching::Load2DInterface() {
    SetCurrentArc("Datas\\Ui.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen(kLayout);
    m_left = g_pZorUIMgr->FindControl("left");
    if (m_left) {
        m_left->List(2).Append(MakeMemberDelegate(this, &CStateTeaching::OnLeaveClick));
    }
    using TeachingUi = screenui::Controls<driven::kTeaching>;
    m_musicName = TeachingUi::Find<Ctl2D::CCtlLabel>("musicname");
    m_musicLevel = TeachingUi::Find<Ctl2D::CCtlLabel>("musiclev");
    m_musicTime = TeachingUi::Find<Ctl2D::CCtlLabel>("musictime");
}

void CStateTeaching::Initialize() {
    const uint8_t lesson = g_pClientConfig ? g_pClientConfig->tutorialLesson : 0;
    if (lesson >= teaching::kLessons) {
        // The lesson byte indexes the lesson tables: back to the selection instead.
        ZOR_LOG(LOG_WARNING, "CStateTeaching::Initialize", "lesson %u out of range", lesson);
        // With phase 10 both switches in MainStep fall to their defaults, so no lesson is built
        // from the bad index. Just the fade check at its end still acts, and it makes the change
        // of state.
        m_lessonPhase = 10;
        OnLeaveClick(0, 0, 0);
        return;
    }
    m_lesson = lesson;
    m_lessonName = teaching::LessonName(m_lesson);
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
        g_pZorUIMgr->StopFade();
    }
    // Reset before the thread starts: a quick loader could otherwise set the flag first, have it
    // overwritten with false, and leave phase 0 waiting for good.
    m_loaderDone = false;
    m_loaderRunning = true;
    m_loader = std::thread([this] { MotionLoader(); });
    if (g_pClientConfig) {
        g_pClientConfig->SetTransparence(255);
        g_pClientConfig->SetNotesPadPos(0);
    }
}

// Runs on the worker thread. Failures, thrown or returned, are stored with SetLoadError for
// WaitLoading to raise on the main thread, since an exception leaving a thread's function ends the
// program.
void CStateTeaching::MotionLoader() {
    try {
        SetCurrentArc("Datas\\Dance.bin");
        m_routine = new CPasFile;
        const std::string name = teaching::RoutineName(m_lesson);
        if (!m_routine->Load(name.c_str())) {
            SetLoadError(("Can't load " + name).c_str());
        } else {
            SetCurrentArc("Datas\\Motion.bin");
            m_routine->BindMotions();
        }
    } catch (const CZorException& e) {
        SetLoadError(e.what());
    }
    // Set last, and after a failure too, so that WaitLoading stops polling in either case and the
    // routine is no longer being written when it joins.
    m_loaderDone = true;
}

// Returns 1 while the worker is busy and 0 once there is nothing to wait for. The join comes
// before the error is fetched and before the caller touches m_routine, so both are final by then.
// The sleep keeps the polling frames from spinning.
int CStateTeaching::WaitLoading() {
    if (!m_loaderRunning) {
        return 0;
    }
    if (!m_loaderDone) {
        plat::Sleep(100);
        return 1;
    }
    m_loader.join();
    m_loaderRunning = false;
    char error[kLoadErrorSize];
    if (TakeLoadError(error)) {
        RaiseError(".\\state\\StateTeaching", __LINE__, "CStateTeaching::WaitLoading", "%s",
                   error);
    }
    return 0;
}

// Leaves m_dancer null when no avatar can be made; the rest of the lesson checks for that and goes
// on without a dancer. The idle motion comes last because PlayMotion reaches the avatar through
// m_dancer.
void CStateTeaching::CreateDancer() {
    const CTeachingDlg::LessonDancer& look = CTeachingDlg::kDancers[m_lesson];
    CPlayerInfo record;
    CTeachingDlg::FillDancer(m_lesson, record);
    SetCurrentArc("Datas\\Avatar.bin");
    CAvatar* avatar = CAvatar::CreateFromPlayer(&record);
    if (avatar == nullptr) {
        return;
    }
    m_dancer = new CDancer(look.male ? 1 : 0, avatar);
    PlayMotion(0, 0xFFFFFFFFu, true);
}

// An index of 0xFFFFFFFF picks a random clip of the category, any other index that exact clip,
// both for the lesson dancer's sex. Phases 4 and 9 wait for a one-off clip to end, so a missing
// one has to stop the avatar's current loop or they would never move on.
void CStateTeaching::PlayMotion(uint32_t category, uint32_t index, bool loop) {
    CAvatar* avatar = m_dancer ? m_dancer->GetAvatar() : nullptr;
    if (avatar == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    const bool male = CTeachingDlg::kDancers[m_lesson].male;
    CMotion* clip = index == 0xFFFFFFFFu ? g_pMotionLibrary->GetRandomMotion(category, male)
                                         : g_pMotionLibrary->GetMotion(category, index, male);
    if (clip == nullptr && !loop) {
        avatar->StopMotion(); // no such clip: the one-off dance is over at once
        return;
    }
    avatar->PlayMotion(clip, loop ? 1 : 0, true, 0.0f, 0.0f);
}

// True without an avatar as well, so the phases that wait for a motion pass straight through when
// there is no dancer.
bool CStateTeaching::MotionEnded() const {
    CAvatar* avatar = m_dancer ? m_dancer->GetAvatar() : nullptr;
    return avatar == nullptr || !avatar->IsMotionPlaying();
}

void CStateTeaching::ShowSign(uint32_t frame) {
    m_sign = frame;
    if (m_signBoard && frame < m_signFrames.size()) {
        m_signBoard->SetFrame(m_signFrames[frame]);
    }
}

// Called once from phase 0, after the loader was joined. The order matters: the sign's frames and
// the avatar must exist before the board is attached, and the chart must be loaded before its
// length and last measure go into the time unit.
void CStateTeaching::LoadLesson() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pUIPicMgr) {
        g_pUIPicMgr->GetPicture(driven::kSignPicture.name, &m_signFrames);
    }
    if (g_pRenderQueue) {
        m_light = new CLightNode;
        m_light->kind = 1;
        m_light->direction = D3DXVECTOR3(-1, -1, 1);
        m_light->diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
        m_light->directionChanged = 1;
        m_light->visible = true;
        g_pRenderQueue->GetRoot()->AddChild(m_light);
    }
    CreateDancer();
    if (m_dancer && m_dancer->GetAvatar()) {
        // On the avatar (its root follows the Bip01 bone's stand), at the sign's offset.
        m_signBoard = std::make_unique<CBillboardAnim>();
        m_signBoard->AttachFrames(m_signFrames, D3DXVECTOR2(100, 50), 50, 65, 30, 1.0f,
                                  m_dancer->GetAvatar());
        m_signBoard->SetLoop(false);
    }
    ShowSign(teaching::SignFrame(m_lesson, teaching::Sign::Intro));
    if (g_pSoundMgr) {
        g_pSoundMgr->PlaySong(teaching::SongPath(m_lesson).c_str());
    }
    m_controller = new CNoteController;
    m_controller->Create();
    CNewNote* note = m_controller->GetNote();
    note->SetSpeed(1);
    if (!note->LoadNote(teaching::ChartPath(m_lesson).c_str())) {
        ZOR_LOG(LOG_WARNING, "CStateTeaching::LoadLesson", "lesson chart %s refused",
                teaching::ChartPath(m_lesson).c_str());
    }
    // Milliseconds per unit of a group's value. With a unit of 500, a group of value 4 lasts 4 *
    // 500 = 2000 ms in MainStep.
    m_timeUnit = teaching::TimeUnit(note->GetLevelLength(),
                                    m_routine ? m_routine->GetHeaderValue() : 0,
                                    note->GetLastMeasure());
    if (m_dancer && g_pRenderQueue) {
        g_pRenderQueue->GetRoot()->AddChild(m_dancer->GetAvatar());
    }
}

// Hands the dancer the group numbered m_step, so the caller sets m_step and m_stepLength first.
void CStateTeaching::StartStep() {
    if (m_dancer == nullptr || m_routine == nullptr) {
        return;
    }
    m_dancer->SetRoutine(m_routine->GetGroup(static_cast<uint32_t>(m_step)), m_stepLength);
    m_dancer->NextStep();
}

// One frame of the lesson. The first switch covers setup (0 to 5), then the notes are updated,
// then the second switch covers play and result (6 to 9). Because the phase is read again after
// the update, a lesson failed in this frame already starts its result in the same frame. Phases 0,
// 2 and 3 return early while the loading picture is up, so the fade check at the end is not
// reached in them.
void CStateTeaching::MainStep() {
    const uint32_t now = Now();
    switch (m_lessonPhase) {
    case 0: {
        DrawLoadingImage(0, 1, 4);
        if (WaitLoading() != 0) {
            return;
        }
        LoadLesson();
        CNewNote* note = m_controller->GetNote();
        // Attached before phase 5 starts the note, so neither the ready signal nor a judgement can
        // come before its handler.
        note->m_onJudge.Append(MakeMemberDelegate(this, &CStateTeaching::OnJudge));
        note->m_onReady.Append(MakeMemberDelegate(this, &CStateTeaching::OnMusicReady));
        m_step = 0;
        m_stepDuration = static_cast<int>(m_routine ? m_routine->GetGroupValue(0) : 0) * m_timeUnit;
        m_stepLength = m_routine ? m_routine->GetGroupLength(0) : 0.0f;
        m_camera = std::make_unique<CCamera>(D3DXVECTOR3{0, 50, -130}, D3DXVECTOR3{-20, 40, 0});
        if (g_pCameraMgr) {
            g_pCameraMgr->ChangeCamera(m_camera.get());
        }
        if (m_musicName) {
            m_musicName->SetText(plat::Gbk("新手教学"));
        }
        // Taken from the frame's start, so the time LoadLesson needed counts towards the wait in
        // phase 5.
        m_setupTime = now;
        m_lessonPhase = 3;
        return;
    }
    case 2:
        DrawLoadingImage(0, 1, 4);
        return;
    case 3:
        if (now - m_created < kLoadingMs) {
            DrawLoadingImage(0, 1, 4);
            return;
        }
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayBgm(teaching::IntroVoice(m_lesson), 0);
        }
        // Lessons 0 and 1 use clip 0 of the category, the later ones clip 1.
        PlayMotion(30, m_lesson < 2 ? 0 : 1, false);
        m_lessonPhase = 4;
        return;
    case 4:
        if (MotionEnded()) {
            PlayMotion(0, 0xFFFFFFFFu, true);
            m_lessonPhase = 5;
        }
        break;
    case 5:
        // The notes start once the greeting motion is over and more than kLoadingMs has passed
        // since setup, whichever comes later.
        if (now - m_setupTime > kLoadingMs) {
            ShowSign(teaching::kPlayingSign);
            m_controller->GetNote()->Start(0);
            m_lessonPhase = 6;
        }
        break;
    default:
        break;
    }
    if (m_lessonPhase >= 6 && m_controller) {
        m_controller->Update(true);
        // m_evaluated keeps this to one run: after a first pass the phase stays put until the
        // server replies, and the finished note would otherwise be evaluated, and reported, again
        // each frame.
        if (m_controller->GetNote()->GetState() == CNewNote::STATE_OVER && !m_evaluated) {
            m_evaluated = true;
            if (g_pSoundMgr) {
                g_pSoundMgr->StopSong();
            }
            EvaluateLesson();
        }
    }
    switch (m_lessonPhase) {
    case 6:
        if (m_musicReady) {
            m_lessonPhase = 7;
            m_stepStart = now;
            StartStep();
        }
        break;
    case 7: {
        const uint32_t groups = m_routine ? m_routine->GetGroupCount() : 0;
        // The last group has no successor and keeps its step until the song is over: with 8 groups
        // the final change is from 6 to 7. A missing routine counts as 0 groups, which also keeps
        // the block from using a null m_routine.
        if (static_cast<int>(now - m_stepStart) >= m_stepDuration &&
            static_cast<uint32_t>(m_step + 1) < groups) {
            // Advanced by the planned duration, not set to now, so late frames don't add up. With
            // a start of 10000 and a duration of 2000, a frame at 12016 sets 12000, and the next
            // step is due at 14000 rather than 14016.
            m_stepStart += static_cast<uint32_t>(m_stepDuration);
            const float accuracy =
                teaching::StepAccuracy(m_counts[0], m_counts[1], m_counts[2], m_counts[3]);
            const int ended = m_step++;
            const uint32_t step = static_cast<uint32_t>(m_step);
            m_stepDuration = static_cast<int>(m_routine->GetGroupValue(step)) * m_timeUnit;
            // Uses the accuracy stored at the previous step change, one step behind; the value
            // just computed is stored afterwards for the next change. The counts are not reset
            // between steps, so each accuracy covers the lesson so far.
            m_stepLength =
                teaching::StepLength(ended, m_lastAccuracy, m_routine->GetGroupLength(step));
            m_lastAccuracy = accuracy;
            StartStep();
        }
        if (m_musicTime && g_pSoundMgr) {
            const int remaining = g_pSoundMgr->GetSongRemaining();
            // The remaining time comes in seconds and the position in milliseconds. With 90 s left
            // at 30500 ms, the label gets 90000 of a length of 120500.
            const int64_t length =
                static_cast<int64_t>(remaining) * 1000 + g_pSoundMgr->GetSongPositionMs();
            m_musicTime->SetText(
                teaching::MusicTimeText(static_cast<int64_t>(remaining) * 1000, length).c_str());
        }
        break;
    }
    case 8:
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayBgm(m_passed ? teaching::PassVoice(m_lesson)
                                          : teaching::FailVoice(m_lesson),
                                 0);
        }
        if (m_dancer && m_dancer->GetAvatar() && m_dancer->GetAvatar()->GetAnimPlayer()) {
            m_dancer->GetAvatar()->GetAnimPlayer()->SetSpeed(kResultMotionSpeed);
        }
        PlayMotion(m_passed ? 31 : 32, 0, false);
        m_lessonPhase = 9;
        break;
    case 9:
        if (MotionEnded()) {
            PlayMotion(0, 0xFFFFFFFFu, true);
            OnLeaveClick(0, 0, 0);
            // Moves off phase 9 at once, so the fade is not started anew on each following frame.
            m_lessonPhase = 10;
        }
        break;
    default:
        break;
    }
    if (m_lessonPhase >= 5 && m_dancer) {
        m_dancer->Dance(0);
    }
    // A negative m_nextState means no leave was asked for. The state changes only when the fade
    // begun by OnLeaveClick has finished; until then frames go on as usual.
    if (m_nextState >= 0 && g_pZorUIMgr && g_pZorUIMgr->IsFadeDone() &&
        g_pZorUIMgr->IsFading()) {
        if (g_pBGMgr) {
            g_pBGMgr->SetType(m_nextState);
        }
        if (g_pStateMgr) {
            g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
        }
    }
}

// Grades 3 and up extend the combo, lower ones reset it. The tallies run from best to worst: grade
// 4 goes to m_counts[0], 3 to [1], 2 to [2], and 0 and 1 share [3]. A grade 2 at combo 7 thus sets
// the combo to 0 and adds one to m_counts[2] and badCount. The tallies are kept without a dancer
// too, as the pass decision needs them.
void CStateTeaching::OnJudge(JudgeReport* report) {
    if (report == nullptr) {
        return;
    }
    const uint32_t g = report->grade;
    if (m_dancer) {
        if (g >= 3) {
            ++m_dancer->combo;
            m_dancer->UpdateMaxCombo();
        } else {
            m_dancer->combo = 0;
        }
    }
    if (g == 4) {
        ++m_counts[0];
    } else if (g == 3) {
        ++m_counts[1];
        if (m_dancer) {
            ++m_dancer->coolCount;
        }
    } else if (g == 2) {
        ++m_counts[2];
        if (m_dancer) {
            ++m_dancer->badCount;
        }
    } else if (g <= 1) {
        ++m_counts[3];
        if (m_dancer) {
            m_dancer->AddMisses(1);
        }
    }
}

// Sets a flag and leaves the phase alone: phase 6 picks it up, so the step clock starts from that
// frame's own time.
void CStateTeaching::OnMusicReady(uintptr_t, uintptr_t) {
    m_musicReady = true;
    if (g_pSoundMgr) {
        g_pSoundMgr->ResumeSong();
    }
}

// A pass counts as new while the stored progress is not above the lesson. Passing lesson 2 with
// progress 2 sends 3 and waits, with sign and phase unchanged, for OnNetMessage. With progress 3,
// or after a failure, nothing is sent and the result phase starts directly.
void CStateTeaching::EvaluateLesson() {
    m_passed = teaching::Passes(m_counts[0], m_counts[1], m_counts[2], m_counts[3]);
    const uint8_t progress = g_pClientConfig ? g_pClientConfig->tutorialProgress : 0;
    if (m_passed && progress <= m_lesson) {
        INetHandler* net = g_pKernel ? g_pKernel->GetNetHandler() : nullptr;
        if (net) {
            CMsg msg;
            msg.ID(1013) << static_cast<uint8_t>(m_lesson + 1);
            net->SendMsg(msg, 0, 0);
        }
        return; // the reply goes on
    }
    ShowSign(teaching::SignFrame(m_lesson,
                                 m_passed ? teaching::Sign::Passed : teaching::Sign::Failed));
    m_lessonPhase = 8;
}

// The reply's body is not read: the new progress comes from the lesson being played. m_passed is
// still true from EvaluateLesson, so phase 8 goes on with the pass voice and motion.
void CStateTeaching::OnNetMessage(CMsg& msg) {
    if (msg.GetID() != 1014) {
        return;
    }
    if (g_pClientConfig) {
        g_pClientConfig->tutorialProgress = static_cast<uint8_t>(m_lesson + 1);
    }
    ShowSign(teaching::SignFrame(m_lesson, teaching::Sign::Passed));
    m_lessonPhase = 8;
}

// Serves the button, the refused lesson and the end of phase 9. It only asks for the change:
// MainStep makes it after the fade, and the disabled screens take no second click meanwhile.
void CStateTeaching::OnLeaveClick(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pSoundMgr) {
        g_pSoundMgr->StopBgm();
    }
    m_nextState = 2;
    if (g_pZorUIMgr) {
        g_pZorUIMgr->FadeOut(1000);
        g_pZorUIMgr->EnableStateScreen(false);
        g_pZorUIMgr->EnableDialogScreen(false);
    }
}

void CStateTeaching::Render() {
    if (m_lessonPhase != 0 && m_controller) {
        m_controller->Render(true);
    }
}

// The worker is joined first because it writes m_routine, deleted below. The camera manager
// returns to its default before the lesson's camera is destroyed, and light and avatar leave the
// render root before their deletion, so neither keeps a dangling pointer.
void CStateTeaching::Leave() {
    if (m_loader.joinable()) {
        m_loader.join();
        m_loaderRunning = false;
    }
    if (g_pCameraMgr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
    }
    m_camera.reset();
    // The controller exists only once LoadLesson has started the lesson's song, so a lesson left
    // earlier doesn't stop a song it never played.
    if (g_pSoundMgr && m_controller) {
        g_pSoundMgr->StopSong();
    }
    m_signBoard.reset(); // leaves the avatar first
    if (m_light) {
        if (g_pRenderQueue) {
            g_pRenderQueue->GetRoot()->RemoveChild(m_light);
        }
        delete m_light;
        m_light = nullptr;
    }
    if (m_dancer) {
        if (g_pRenderQueue && m_dancer->GetAvatar()) {
            g_pRenderQueue->GetRoot()->RemoveChild(m_dancer->GetAvatar());
        }
        delete m_dancer;
        m_dancer = nullptr;
    }
    if (m_controller) {
        m_controller->Destroy();
        delete m_controller;
        m_controller = nullptr;
    }
    // Comes after the dancer is gone, as its avatar may still be playing one of these motions.
    if (m_routine != nullptr && g_pMotionLibrary != nullptr) {
        // The routine's motions were added for this lesson only.
        g_pMotionLibrary->ReleaseAddedMotions();
    }
    delete m_routine;
    m_routine = nullptr;
    if (g_pUIPicMgr && m_picturesLoaded) {
        g_pUIPicMgr->UnloadPics("Teaching\\");
        m_picturesLoaded = false;
    }
}
