// The playing state's life: construction, loading, the frame step of modes 0 and 5 and
// leaving.
#include "state/play/StateGameplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2DControl/BGMgr.h"
#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/ExprPicker.h"
#include "2DControl/UIDrawList.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/play/DanceSteps.h"
#include "state/play/GameplayControls.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/StatisticDlg.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "system/BillboardAnim.h"
#include "system/Camera.h"
#include "system/Eft3DMgr.h"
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

namespace {

constexpr const char* kPlayLayout = "GamePlay\\ZorGamePlay.xml";

} // namespace

// One handle for the whole class, filled by the constructor when there is a font manager.
uint32_t CStateGameplay::playFont = 0;

// Copies the room's modes into members first, because the key bindings and the pet and couple
// set-up below choose by them. Each global manager may be null; its part is then skipped and the
// members keep their defaults.
CStateGameplay::CStateGameplay() : m_ui(std::make_unique<Controls>()) {
    std::fill(std::begin(seatToDancer), std::end(seatToDancer), kNone);
    std::fill(std::begin(resultRow), std::end(resultRow), kNone);
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr) {
        gameMode = room->mode;
        playSubMode = room->subMode;
        showTime = room->showTime;
        // The lean view overrides the sub-mode in the room as well as here, because later code
        // reads both: LoadDanceSet takes the room's, Load2DInterface the member. It must come
        // before the key binding, so that a replaced sub-mode 3 or 4 binds no special keys.
        if (g_pClientConfig != nullptr && g_pClientConfig->IsLeanView()) {
            room->subMode = 1;
            playSubMode = 1;
        }
        teamRoom = static_cast<uint8_t>(room->teamLayout);
        // Kept as a member because StartIntroEffects clears the room's pushByte at the end of the
        // countdown, while RunSongPanel still asks for the family battle after that.
        m_familyBattle = room->pushByte != 0 ? 1 : 0;
        for (int p = 0; p < kPlayers; ++p) {
            if (room->places[p] != nullptr) {
                room->places[p]->ready = 0;
                if (room->places[p]->isListed == 0) {
                    roomNamesFlag = 1;
                }
            }
        }
        playerCount = static_cast<uint32_t>(room->GetPlayerCount());
        playersAtStart = playerCount;
    }
    if (g_pClientConfig != nullptr) {
        // These bindings replace the user's keys until Leave calls BindUserKeys for the same two
        // sub-modes. A further sub-mode with its own keys needs an entry in both places.
        if (playSubMode == 3) {
            g_pClientConfig->BindSevenKeys();
        } else if (playSubMode == 4) {
            g_pClientConfig->BindShiftKeys();
        }
        // Leave writes this position back to the configuration.
        m_notesPadPos = g_pClientConfig->GetNotesPadPos();
    }
    delegates.Append(MakeMemberDelegate(this, &CStateGameplay::ShowMilestoneAnimation));
    board = play::ComputeBoard(play::BoardInput{});
    ResetTeamState();
    if (gameMode == 6) {
        InitPetDance();
    }
    if (gameMode == 2) {
        InitCouple();
    }
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->GetFont(&playFont, "SimSun", 0, 12, 14, false);
    }
    play::MakeFixedCameras(m_fixedCameras);
    // The loading picture: one of Loading_2 to Loading_8.
    play::LoadLoadingPicture(2 + (static_cast<uint32_t>(GameRandom()()) >> 17) % 7,
                             m_loadingPictures);
    DrawLoadingImage(0, 1, 1);
}

CStateGameplay::~CStateGameplay() {
    // Leave normally joins the loader. This covers a state destroyed without it, as destroying a
    // std::thread that is still joinable ends the program.
    if (m_motionLoaderStarted && m_motionLoader.joinable()) {
        m_motionLoader.join();
    }
    if (g_pTextureMgr != nullptr) {
        // The loading pictures live as long as the object: Leave does not release them, so they
        // can still be drawn until here.
        for (uint32_t handle : m_loadingPictures) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
    }
}

// The listed folders are the ones Leave loads again for the screens after the song, so the two
// lists must be changed together.
void CStateGameplay::PreLoad() {
    play::LoadPlayPictures("Statis\\", {"lobbydlg\\", "maildlg\\", "itemdlg\\", "Item2D_Pack\\",
                                         "Item2D_PackUse\\", "MatchItems\\"});
}

// The order matters: the screen is opened before its controls are looked up, and the controls are
// found before the song panel, the chat, the shortcut keys and the modes use them. Without an
// interface manager all of it is skipped, the pictures and the block chance included.
void CStateGameplay::Load2DInterface() {
    SetCurrentArc("Datas\\Ui.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen(kPlayLayout);
    m_ui->Find(gameMode, playSubMode, showTime);
    const CRoomMgr* room = g_pRoomMgr;
    SongRecord record{};
    // For a team game only the low 16 bits of the first song word are the id: 0x00050012 gives
    // song 18. Without a song manager or a room the record stays empty and the panel is filled
    // from that.
    if (g_pSongMgr != nullptr && room != nullptr) {
        // A team game opens on its first round's song.
        const auto id = gameMode == 1 ? static_cast<int32_t>(room->songWords[0] & 0xFFFF)
                                      : static_cast<int32_t>(room->songId);
        if (playSubMode == 3) {
            g_pSongMgr->CopyMoveUpSong(id, &record);
        } else if (playSubMode == 4) {
            g_pSongMgr->CopyDrumSong(id, &record);
        } else {
            g_pSongMgr->CopySong(id, &record, room->deviceList);
        }
    }
    m_ui->SetSongPanel(record, room != nullptr ? room->songLevel : 0, gameMode == 2);
    // The expression picker on the pop-up.
    // The chat panel with its pop-up (the expression picker) and the room's lines.
    BindPlayChat();
    RegisterEffectEnds();
    if (Ctl2D::CCtlBase* keys = g_pZorUIMgr->FindControl("ShortCutWin")) {
        // List 0 takes the key-down handler and list 1 the key-up handler.
        keys->List(0).Append(MakeMemberDelegate(this, &CStateGameplay::OnShortcutKeyDown));
        keys->List(1).Append(MakeMemberDelegate(this, &CStateGameplay::OnShortcutKeyUp));
    }
    // Places 0 to 5 dance; a place from 6 on only watches.
    const bool watching = room != nullptr && room->ownPlace >= 6;
    ShowControl(m_ui->audiLabel, watching);
    RefreshLookers();

    PlayScreenModes modes;
    modes.gameMode = gameMode;
    modes.subMode = playSubMode;
    modes.showTime = showTime;
    modes.lanesCentred = m_notesPadPos == 1;
    modes.roomMode = room != nullptr ? room->mode : 0;
    m_ui->SetUpModes(modes);
    // The pet preview: placed by the modes, given the local pet, then hidden.
    m_ui->PlacePetShow(modes);
    const CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    CPetEntry* pet = me != nullptr ? me->shownPet : nullptr;
    if (auto* preview = m_ui->petShow) {
        if (pet != nullptr) {
            SetCurrentArc("Datas\\PetAvatar.bin");
            preview->SetState(5);
            preview->SetModelKeepPet(CAvatar::CreatePet(pet, 0));
            preview->SetVisible(false);
        }
    }
    LoadScreenPictures();
    ClearCurrentArc();
    // Render draws the game-over picture with this piece and skips the picture while it is null.
    m_drawNode = std::make_unique<Ctl2D::CUIPiece>();
    m_ui->MoveForModes(modes);
    // Without a shown pet the chance is -1, which keeps "no pet" apart from a chance of 0.
    blockChance = pet != nullptr ? play::BlockChance(pet->petValue, pet->petLevel) : -1;
}

void CStateGameplay::LoadScreenPictures() {
    // Interface pictures: from the interface archive, also after the pet preview has
    // selected the pets' archive.
    SetCurrentArc("Datas\\Ui.bin");
    if (g_pTextureMgr == nullptr) {
        return;
    }
    g_pTextureMgr->LoadTexture(&m_leanGauge[0], "gameplay\\energy_lean\\empty.png");
    char name[64];
    // Index 0 holds the empty gauge and pictures 1 to 15 follow, so the index equals the number in
    // the file name.
    for (int i = 1; i < 16; ++i) {
        std::snprintf(name, sizeof name, "gameplay\\energy_lean\\%d.png", i);
        g_pTextureMgr->LoadTexture(&m_leanGauge[i], name);
    }
    play::LoadItemPictures(m_itemPictures);
    if (Ctl2D::CCtlStatic* gauge = m_ui->energyLean) {
        gauge->SetAniFrames({m_leanGauge[0]});
    }
    for (Ctl2D::CCtlStatic* picture : m_ui->items) {
        if (picture != nullptr) {
            picture->SetAniFrames({m_itemPictures[0]});
        }
    }
}

// Clears what the state before left in the render queue and on the screen, then starts the motion
// loader. From here until WaitLoading has joined it, the dance set belongs to the loader thread.
void CStateGameplay::Initialize() {
    if (g_pRenderQueue != nullptr) {
        g_pRenderQueue->DeleteAllNodes();
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
        g_pZorUIMgr->StopFade();
    }
    // Both flags are set before the thread starts. Set afterwards, the first could overwrite a
    // fast loader's true, and WaitLoading would wait for ever.
    m_motionLoaderDone = false;
    m_motionLoaderStarted = true;
    m_motionLoader = std::thread(&CStateGameplay::MotionLoaderEntry, this);
    firstStepPending = 1;
    initClock = FrameTime();
    if (g_pGlowFilter != nullptr) {
        g_pGlowFilter->active = true;
    }
    gameOverClock = 0;
}

// Runs on the loader thread. An exception that leaves a thread function ends the program, so a
// CZorException is kept as text and WaitLoading raises it on its own thread. Mode 1 matches no
// branch here, so its loader ends at once.
void CStateGameplay::MotionLoaderEntry(CStateGameplay* self) {
    try {
        if (self->gameMode == 0 || self->gameMode == 2 || self->gameMode == 5) {
            self->LoadDanceSet();
        } else if (self->gameMode == 6) {
            self->LoadPetDance();
        }
    } catch (const CZorException& e) {
        SetLoadError(e.what());
    }
    // Set last, on success and after a caught error alike: once it is true, WaitLoading joins the
    // thread and looks for an error.
    self->m_motionLoaderDone = true;
}

// Builds the set in a local and hands it to danceSet only after the motions are bound, so a load
// that throws leaves danceSet as it was.
void CStateGameplay::LoadDanceSet() {
    SongRecord record{};
    const CRoomMgr* room = g_pRoomMgr;
    if (g_pSongMgr != nullptr && room != nullptr) {
        const auto id = static_cast<int32_t>(room->songId);
        if (room->subMode == 3) {
            g_pSongMgr->CopyMoveUpSong(id, &record);
        } else if (room->subMode == 4) {
            g_pSongMgr->CopyDrumSong(id, &record);
        } else {
            g_pSongMgr->CopySong(id, &record, room->deviceList);
        }
    }
    // This thread reads with its own archive selection.
    SetCurrentArc("Datas\\Dance.bin");
    auto set = std::make_unique<CPasFile>();
    set->Load(std::string(record.GetDanceFileName()).c_str());
    // The dance file and its motions come from two archives, so the selection must change between
    // Load and BindMotions.
    SetCurrentArc("Datas\\Motion.bin");
    set->BindMotions();
    ClearCurrentArc();
    danceSet = std::move(set);
}

// Polled once a frame: 1 while the loader works, 0 once it has been joined or when none was
// started. A caller may use the loaded data only after a 0.
int CStateGameplay::WaitLoading() {
    if (!m_motionLoaderStarted) {
        return 0;
    }
    if (!m_motionLoaderDone) {
        // Leave the processor to the loader.
        plat::Sleep(100);
        return 1;
    }
    m_motionLoader.join();
    m_motionLoaderStarted = false;
    char error[kLoadErrorSize];
    // The error is taken after the join, when the loader can no longer write one.
    if (TakeLoadError(error)) {
        RaiseError(".\\state\\StateGameplay", 1107, "CStateGameplay::WaitLoading", "%s", error);
    }
    return 0;
}

// Phase 0 counts as loading too, because LoadPlayResources still has to run in the frame that
// finds the loader finished.
bool CStateGameplay::IsLoading() {
    return IsLoaderRunning() || m_motionLoaderStarted || playPhase == 0;
}

void CStateGameplay::RenderLoading() {
    DrawLoadingImage(0, 1, 1);
}

// Draws in layers: the stage, the hand trails, then, with the depth cleared, screen 2, the lanes
// and the game-over picture. A team game leaves for its own path right after the stage, and the
// other play modes draw nothing more while they are in phase 0.
void CStateGameplay::Render() {
    if (stageScene != nullptr) {
        stageScene->Render();
    }
    if (gameMode == 1) {
        RenderTeam();
        return;
    }
    if (gameMode != 0 && gameMode != 2 && gameMode != 5 && gameMode != 6) {
        return;
    }
    if (playPhase == 0) {
        return;
    }
    // Hand trails of the dancers that dance (none in pet rooms).
    const bool petRoom = g_pRoomMgr != nullptr && g_pRoomMgr->mode == 6;
    const bool view = replay != nullptr && replay->GetState() == CReplay::CLOCK;
    // The replay view finds its dancers through the replay's place order, live play by index below
    // playerCount. A place of -1 or one past the last seat gives no dancer and so no trail.
    for (uint32_t i = 0; i < kPlayers && !petRoom; ++i) {
        CDancer* d = nullptr;
        if (view) {
            const int32_t place =
                i < replay->GetPlayerCount() ? replay->GetPlaceOrder(static_cast<int>(i)) : -1;
            d = place >= 0 && place < kPlayers ? placeDancers[place] : nullptr;
        } else if (i < playerCount) {
            d = dancers[i];
        }
        // A resting dancer has no trails; trailsHidden counts only in a live couple song, not in
        // the replay view.
        if (d != nullptr && d->resting == 0 && !(gameMode == 2 && trailsHidden != 0 && !view)) {
            play::DrawHandTrails(*d);
        }
    }
    // Screen 2 and the lanes draw over the stage whatever its depth.
    if (g_pRenderSysD3D != nullptr) {
        g_pRenderSysD3D->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->RenderScreen2();
    }
    if (noteController != nullptr) {
        noteController->Render(true);
    }
    // The game-over picture, centred, while it animates.
    if (gameOverShow == 2 && gameOverFrame < m_gameOverPictures.size() && m_drawNode != nullptr) {
        play::DrawCentred(*m_drawNode, m_gameOverPictures[gameOverFrame]);
    }
}

// Drops the message when there is no kernel or no net handler, so callers need no test of their
// own.
void CStateGameplay::Send(CMsg& msg, int flag) {
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->SendMsg(msg, flag, 0);
    }
}

// The state number also selects the background music type, which is set before the state change is
// asked for.
void CStateGameplay::ChangeTo(uint32_t state) {
    if (g_pBGMgr != nullptr) {
        g_pBGMgr->SetType(static_cast<int>(state));
    }
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->ChangeState(state);
    }
}

// Reports to the server and leaves for the room, which is state 6. A pet room's message is one
// byte longer, so the mode must still be known when this runs.
void CStateGameplay::SendNobodyPlays() {
    CMsg msg;
    msg.ID(4016) << uint8_t{1} << uint8_t{0};
    if (gameMode == 6) {
        msg << petDanceByte;
    }
    Send(msg, 1);
    playPhase = 7;
    SetCurrentArc("Datas\\UI.bin");
    ChangeTo(6);
}

// The frame's entry. Extras, name tags, panel order and crowd voices run for every mode; then the
// update of the one game mode takes over and moves the phases on.
void CStateGameplay::MainStep() {
    StepPlayExtras();
    if (m_ui->HasTags()) {
        // Name tags follow the dancers' heads.
        for (int i = 0; i < kPlayers; ++i) {
            // The live dancer, else in the replay view the dancer of that header entry.
            CDancer* d = dancers[i] != nullptr ? dancers[i] : ReplayViewDancer(i);
            if (d != nullptr) {
                float x = 0, y = 0;
                d->GetHeadScreenPos(&x, &y);
                m_ui->PlaceTag(i, x, y);
            }
        }
    }
    SortPanelLayers();
    if (playPhase >= 3 && g_pSoundMgr != nullptr && g_pRoomMgr != nullptr) {
        // The crowd of some stages; the sound manager spaces the voices itself.
        switch (g_pRoomMgr->sceneId) {
        case 4:
            g_pSoundMgr->PlayCrowdVoice(30);
            break;
        case 14:
            g_pSoundMgr->PlayCrowdVoice(31);
            break;
        case 15:
            g_pSoundMgr->PlayCrowdVoice(33);
            break;
        case 12:
        case 13:
            g_pSoundMgr->PlayCrowdVoice(52);
            break;
        default:
            break;
        }
    }
    // Time messages start with phase 4 and stop as soon as the results dialog exists.
    if (playPhase >= 4 && resultsDialog == nullptr && g_pKernel != nullptr) {
        g_pKernel->SendNormalTime();
    }
    switch (gameMode) {
    case 0:
    case 5:
        UpdateNormal();
        break;
    case 1:
        UpdateTeamPK();
        break;
    case 6:
        UpdatePet();
        break;
    case 2:
        UpdateCouple();
        break;
    default:
        // Modes 3 and 4 never reach play: such a room leaves as a room without players does.
        if (playPhase == 0) {
            ZOR_LOG(LOG_WARNING, "CStateGameplay::MainStep", "No play for game mode %u", gameMode);
            if (WaitLoading() != 0) {
                return;
            }
            SendNobodyPlays();
        }
        break;
    }
}

// Without a note controller and its note nothing is registered, so UpdateNormal calls this after
// LoadPlayResources and before the countdown can start the notes.
void CStateGameplay::RegisterJudgeCallbacks() {
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    if (note == nullptr) {
        return;
    }
    note->m_onJudge.Append(MakeMemberDelegate(this, &CStateGameplay::OnJudge));
    note->m_onReady.Append(MakeMemberDelegate(this, &CStateGameplay::OnSongMarker));
    note->m_onMeasure.Append(MakeMemberDelegate(this, &CStateGameplay::OnMeasureJudged));
}

// State 0 waits until the intro of the current mode has played, state 1 shows the song panel,
// state 2 is the end. The tests run in order of precedence: an item battle with ShowTime waits for
// the ShowTime effects, not for its own.
void CStateGameplay::RunSongPanel() {
    if (m_panelState == 0 && playPhase >= 3) {
        bool open = false;
        // The flag cleared when the panel opens: slot 0 for ShowTime outside pet rooms, slot 1 for
        // all else.
        int armed = 1;
        if (gameMode == 6) {
            // The pet room's own intro, with or without ShowTime: once its logo has played.
            open = petIntroStep >= 7 && screenui::EffectFinished("TransPetLogo7");
        } else if (showTime != 0) {
            open = m_panelArmed[0] != 0 && screenui::EffectFinished("TransShowTime2") &&
                   screenui::EffectFinished("Cirwin1") && screenui::EffectFinished("Cirwin2");
            armed = 0;
        } else if (gameMode == 5) {
            open = screenui::EffectFinished("TransItemBattle2");
        } else if (m_familyBattle != 0) {
            open = screenui::EffectFinished("TransFamilyBattle2");
        } else if (playSubMode == 3) {
            Ctl2D::CCtlBase* logo =
                g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("WinMoveUpLogo") : nullptr;
            // The effect can end while the logo is still up; StepMoveUpIntro hides the logo at
            // 5000 ms, so both are asked for.
            open = screenui::EffectFinished("MoveUpTransItemBattle1") &&
                   (logo == nullptr || !logo->IsVisible());
        } else if (playSubMode == 4) {
            open = screenui::EffectFinished("TransDrum2");
        } else {
            open = m_panelArmed[1] != 0;
        }
        if (open) {
            for (Ctl2D::CCtlBase* c : {m_ui->songName, m_ui->songLevel, m_ui->songBpm}) {
                ShowControl(c, true);
            }
            play::StartPlayEffect("Start1");
            m_panelArmed[armed] = 0;
            m_panelOpenTime = FrameTime();
            m_panelState = 1;
        }
    } else if (m_panelState == 1 && screenui::EffectFinished("Start1") &&
               FrameTime() - m_panelOpenTime > 4000) {
        // Start2 needs Start1 to be over and more than 4000 ms to have passed, so a short Start1
        // cannot cut the panel's time.
        play::StartPlayEffect("Start2");
        m_panelState = 2;
    }
}

// A family battle's banner returns early and so replaces the ShowTime and item battle effects;
// those two can play together.
void CStateGameplay::StartIntroEffects() {
    if (m_familyBattle != 0 && g_pRoomMgr != nullptr && g_pRoomMgr->pushByte != 0) {
        // Cleared in the room, so the next song there shows no banner unless the flag is set
        // again.
        g_pRoomMgr->pushByte = 0;
        play::StartPlayEffect("TransFamilyBattle2");
        return;
    }
    if (showTime != 0) {
        play::StartPlayEffect("TransShowTime2");
        play::StartPlayEffect("Cirwin1");
        play::StartPlayEffect("Cirwin2");
    }
    if (gameMode == 5) {
        play::StartPlayEffect("TransItemBattle2");
    }
}

// One frame of modes 0 and 5. Phases run from 0 (loading) over 1 or 2 (waiting), 3 (countdown), 4
// (notes started) and 5 (dancing) to 6 (play over). The order counts: an open results dialog can
// end the state before anything else moves, and the replay view changes the phase before the play
// code looks at it.
void CStateGameplay::UpdateNormal() {
    RunSongPanel();
    if (playPhase == 0) {
        DrawLoadingImage(0, 1, 1);
        if (WaitLoading() != 0) {
            return;
        }
        LoadPlayResources();
        RegisterJudgeCallbacks();
        RegisterPlayExtras();
        // Needs the loaded dance set and the measure length: a group value of 4 at 2000 ms a
        // measure gives 8000 ms. Without a dance set it is 0, and PlayFrame then never ends a
        // step.
        stepMs = GroupValue(stepIndex) * measureMs;
        // Sub-mode 2 waits in phase 1 for the room's mirror picks.
        playPhase = playSubMode == 2 ? 1 : 2;
        // Comes last, when the resources, the judge callbacks and the first step's length are in
        // place.
        SendReady();
        return;
    }
    if (WaitTickMap()) {
        return;
    }
    if (resultsDialog != nullptr) {
        resultsDialog->Show();
        if (resultsDialog->IsClosed()) {
            // A closed dialog stays until the fade has finished; without an interface manager
            // there is no fade to wait for.
            const bool fadeOver =
                g_pZorUIMgr == nullptr || (g_pZorUIMgr->IsFading() && g_pZorUIMgr->IsFadeDone());
            if (!fadeOver) {
                return;
            }
            // The replay is written before the dialog goes, because the saveReplay choice lives in
            // the dialog. A looker's replay is not saved.
            if (resultsDialog->saveReplay && spectator == 0 && replay != nullptr) {
                replay->SaveToFile();
            }
            // Copied out first, since the dialog that holds it is deleted on the next line.
            const uint32_t next = static_cast<uint32_t>(resultsDialog->nextState);
            delete resultsDialog;
            resultsDialog = nullptr;
            resultsShown = 0;
            ChangeTo(next);
            return;
        }
    }
    StepExpressions();
    if (stageScene != nullptr) {
        stageScene->Update();
    }
    UpdateDancerEffects();
    RunResultSteps();
    if (replay != nullptr && replay->GetState() == CReplay::CLOCK) {
        if (replayViewStarted == 0) {
            StartReplayView();
        }
        PlayReplayStep();
        StepReplayDancers();
        // From phase 6 on PlayFrame returns before the life bar, item and step work, so the replay
        // view is not disturbed by live steps.
        if (playPhase == 5) {
            playPhase = 6;
        }
    }
    // The loading picture stays up while the start is awaited, and the rest of the frame is
    // skipped.
    if (playPhase == 2) {
        DrawLoadingImage(0, 1, 1);
        return;
    }
    if (playPhase == 3) {
        Countdown();
    }
    // A test of its own, not an else: when Countdown has just set phase 4, the first play frame
    // runs in this same frame.
    if (playPhase >= 4) {
        PlayFrame();
    }
    // The live scoreboard, death check, spots and camera stop once the replay view has started.
    if (replayViewStarted == 0) {
        RefreshScoreboard();
        CheckDeathsByMode();
        if (gameMode == 2) {
            UpdateHearts();
            AnimateHearts();
        } else if (teamRoom == 0) {
            UpdateLeaderSpot();
            FollowCamera();
        } else {
            UpdateTeamSpots();
            FollowCamera();
        }
    }
    if (g_pZorUIMgr != nullptr && nextState >= 0 && g_pZorUIMgr->IsFading() &&
        g_pZorUIMgr->IsFadeDone()) {
        const uint32_t next = static_cast<uint32_t>(nextState);
        // -1 means that no change is wanted. It is reset before ChangeTo, so the change is asked
        // for once.
        nextState = -1;
        ChangeTo(next);
        return;
    }
    // Crowd voices at the two drawn seconds; a couple song has none.
    if (gameMode == 2) {
        return;
    }
    const uint32_t seconds = (FrameTime() - firstFrameClock) / 1000;
    // 0 marks a voice as played, so each sounds once: with voiceSecondA = 25 it comes when second
    // 26 begins. Values up to 20 here, and up to 40 for the other voice, count as not set.
    if (voiceSecondA > 20 && seconds > voiceSecondA) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(53, true, 0);
        }
        voiceSecondA = 0;
    }
    if (voiceSecondB > 40 && seconds > voiceSecondB) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(53, true, 0);
        }
        voiceSecondB = 0;
    }
}

// Follows the own dancer while it lives. A looker, or a player whose hp is down to -150, follows
// the dancer of watchedPlace instead. The display index is checked against the seats, and without
// a dancer the camera keeps what it followed before.
void CStateGameplay::FollowCamera() {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    CDancer* followed = ownDancer;
    if (spectator != 0 || ownDancer == nullptr || ownDancer->hp < -149) {
        const uint8_t d = GetDisplayIndex(watchedPlace);
        followed = d < kPlayers ? dancers[d] : nullptr;
    }
    if (followed != nullptr) {
        g_pCameraMgr->SetFollow(followed->stagePosition, followed);
    }
}

void CStateGameplay::StepItemBattleIntro(uint32_t elapsed) {
    // One element a frame, each once, when its time has come.
    static constexpr uint32_t kAt[9] = {0, 1100, 1400, 1800, 2000, 2150, 2200, 2350, 2600};
    // The counter rises by at most one a frame, so a late start catches up in order: with 2000 ms
    // gone at the first call, steps 0 to 4 come in five successive frames.
    if (m_itemIntroStep >= 9 || elapsed < kAt[m_itemIntroStep]) {
        return;
    }
    const auto show = [this](const char* name) {
        ShowControl(g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr, true);
    };
    const auto sound = [](int entry) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(entry, true, 0);
        }
    };
    const uint32_t step = m_itemIntroStep++;
    if (step == 0) {
        show("ItemBattle");
        show("ItemBattle1");
        play::StartPlayEffect("TransItemBattle1");
        play::StartPlayEffect("CirItem2");
        play::StartPlayEffect("CirItem3");
        sound(95);
    } else if (step == 1) {
        show("ItemBattle2");
        play::StartPlayEffect("ScaleItem1");
        sound(96);
    } else if (step == 2) {
        show("ItemBattle3");
        play::StartPlayEffect("ScaleItem2");
        play::StartPlayEffect("CirItem1");
    } else {
        char name[32];
        // Steps 3 to 8 become the stars 1 to 6.
        std::snprintf(name, sizeof name, "ItemStar%u", step - 2);
        show(name);
        std::snprintf(name, sizeof name, "ScaleItemStar%u", step - 2);
        play::StartPlayEffect(name);
    }
}

// The three tests follow one another, so a late frame can pass more than one stage. A first call
// at 5000 ms or later skips the logo and its effects; the last stage still hides the logo and
// creates the gauge, because it asks for a step below 3 and not for step 2.
void CStateGameplay::StepMoveUpIntro(uint32_t elapsed) {
    Ctl2D::CCtlBase* logo =
        g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("WinMoveUpLogo") : nullptr;
    if (m_moveUpIntroStep == 0 && elapsed < 5000) {
        m_moveUpIntroStep = 1;
        ShowControl(logo, true);
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(116, true, 0);
        }
        for (const char* name :
             {"ScaleMoveUp", "MoveUpTransItemBattle1", "MoveUpCirItem2", "MoevUpCirItem3"}) {
            play::StartPlayEffect(name);
        }
    }
    if (m_moveUpIntroStep == 1 && elapsed >= 4000) {
        m_moveUpIntroStep = 2;
        play::StartPlayEffect("AlphaMoveUpLogo2");
    }
    if (m_moveUpIntroStep < 3 && elapsed >= 5000) {
        m_moveUpIntroStep = 3;
        ShowControl(logo, false);
        CreateEnergyGauge(false);
    }
}

// Waits for the start time on the kernel's timer, plays the intro of the mode and then starts the
// notes. It runs each frame in phase 3 and leaves that phase itself by setting phase 4.
void CStateGameplay::Countdown() {
    INormalTimer* server = g_pKernel != nullptr ? g_pKernel->GetNormalTimer() : nullptr;
    const uint32_t now = server != nullptr ? server->GetTime() : 0;
    // The signed difference stays right when the timer wraps: now = 5 and startTime = 0xFFFFFFF0
    // give 21, so the countdown has begun. A plain now < startTime would wait on.
    if (static_cast<int32_t>(now - startTime) < 0) {
        return;
    }
    const uint32_t elapsed = now - startTime;
    // Becomes the longest of the intros that apply, not their sum: an item battle with ShowTime
    // takes 6200 ms, not 11200.
    uint32_t intro = 0;
    if (playSubMode == 4) {
        intro = 2000;
    }
    if (gameMode == 5) {
        intro = std::max<uint32_t>(intro, 5000);
    }
    // The flag is still set here; StartIntroEffects clears it only when the countdown is over.
    if (g_pRoomMgr != nullptr && g_pRoomMgr->pushByte != 0) {
        intro = std::max<uint32_t>(intro, 3000);
    }
    if (showTime != 0 && gameMode != 6) {
        // 800 ms before the energy panel, then its demonstration up to 6200 ms.
        intro = std::max<uint32_t>(intro, 6200);
    }
    if (playSubMode == 3) {
        intro = std::max<uint32_t>(intro, 5000);
    }
    if (gameMode == 6) {
        intro = std::max<uint32_t>(intro, 5000);
    }
    if (playSubMode == 4 && elapsed < 1000) {
        play::StartPlayEffect("TransDrum2");
    }
    if (gameMode == 5 && elapsed < 5000) {
        StepItemBattleIntro(elapsed);
    }
    // Has no upper limit, unlike the item battle and pet intros: its last stage falls at 5000 ms,
    // the earliest moment at which a MoveUp countdown can end.
    if (playSubMode == 3) {
        StepMoveUpIntro(elapsed);
    }
    StepShowTimeIntro(elapsed);
    if (gameMode == 6 && elapsed < 5000) {
        StepPetIntro(elapsed);
    }
    if (elapsed < intro) {
        return;
    }
    if (showTime == 0) {
        if (gameMode == 5 && spectator == 0 && g_pZorUIMgr != nullptr) {
            ShowControl(g_pZorUIMgr->FindControl("winitem"), true);
        }
        if (playSubMode == 3) {
            ShowControl(m_ui->myScore, true);
        }
    }
    // UpdateNormal calls Countdown in phase 3 only, so setting phase 4 makes this closing part run
    // once.
    playPhase = 4;
    // A countdown joined late leaves no time for the demonstration: the gauge follows play.
    gaugeIntroClock = 0;
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    if (note != nullptr) {
        if (spectator != 0) {
            note->m_stopped = 1;
        }
        note->Start(0);
    }
    // A ShowTime room shows no life bar; MoveUp gets the bar without its glow and its full mark.
    if (showTime == 0) {
        ShowControl(m_ui->myHp, true);
        ShowControl(m_ui->hpEffect, playSubMode != 3);
        ShowControl(m_ui->myFullHp, playSubMode != 3);
    }
    ShowControl(m_ui->myHpBack, true);
    StartIntroEffects();
}

void CStateGameplay::PlayFrame() {
    // Taken before the notes run, so the frame that goes from phase 4 to 5 only starts the dance,
    // and the step work below begins with the next frame.
    const uint32_t phaseAtStart = playPhase;
    if (noteController != nullptr) {
        noteController->Update(inputEnabled != 0);
        if (CNewNote* note = noteController->GetNote()) {
            lastCombo = note->m_combo;
            if (note->GetState() == CNewNote::STATE_OVER) {
                EndDrumPlay();
                if (g_pSoundMgr != nullptr) {
                    g_pSoundMgr->StopSong();
                }
                ShowResults();
            }
        }
    }
    // Phase 4 lasts until noteStarted is set. Then the step clock and every dancer's first group
    // start in the same frame, which keeps dance and steps together. A dancer is left alone when
    // there is no dance set or the step is past its last group.
    if (playPhase == 4 && noteStarted != 0) {
        playPhase = 5;
        songStartClock = FrameTime();
        sevenLaneStartClock = songStartClock;
        for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
            if (dancers[i] != nullptr && danceSet != nullptr && stepIndex < GroupCount()) {
                play::StartGroup(*dancers[i], *danceSet, stepIndex);
            }
        }
    }
    // Phase 6 needs only the time label and the hiding of the play controls; the next test ends
    // its frame.
    if (phaseAtStart == 6) {
        ShowSongTime();
        HideAfterPlay();
    }
    if (phaseAtStart != 5) {
        return;
    }
    UpdateLifeBar();
    StepItemBattle();
    StepShowTime();
    StepMoveUpGauge();
    StepShowDances();
    StepDrum();
    // A step of no length would report every frame: it never ends.
    ILocalTime* clock = FrameClock();
    const bool groupOver =
        stepMs > 0 && clock != nullptr && clock->IsTimeUp(&songStartClock, stepMs, 1);
    if (groupOver && spectator == 0 && firstStepPending != 0) {
        RecordFirstStep();
    }
    if (playSubMode == 3) {
        // MoveUp reports its measures, not its groups.
        StepMoveUpDance();
    } else if (groupOver) {
        SendStepResult(showTime != 0);
    }
    ShowSongTime();
}

// Called when the first step is over. Initialize sets firstStepPending and this clears it, so it
// happens once a song; the replay gets the same time as its start offset.
void CStateGameplay::RecordFirstStep() {
    firstStepTime = GetPlayTime();
    if (replay != nullptr) {
        replay->SetStartOffset(static_cast<int32_t>(firstStepTime));
    }
    firstStepPending = 0;
}

void CStateGameplay::ShowSongTime() {
    if (songSeconds > 0 && g_pSoundMgr != nullptr) {
        // A negative remainder counts as 0. With 75 seconds left of 200 the label reads "1 : 15
        // 3 : 20".
        const int left = std::max(g_pSoundMgr->GetSongRemaining(), 0);
        char text[64];
        std::snprintf(text, sizeof text, "%d : %02d    %u : %02u", left / 60, left % 60,
                      songSeconds / 60, songSeconds % 60);
        SetLabel(m_ui->musicTime, text);
    }
}

void CStateGameplay::UpdateLifeBar() {
    // A looker has no life of its own to show, and ShowTime and MoveUp rooms do without this
    // display.
    if (ownDancer == nullptr || spectator != 0 || showTime != 0 || playSubMode == 3) {
        return;
    }
    const int32_t hp = ownDancer->hp;
    if (auto* bar = m_ui->myHp) {
        bar->SetPos(hp);
    }
    ShowControl(m_ui->hpEffect, hp >= -149);
    if (hp >= -149 && m_ui->hpEffect != nullptr && m_ui->myHp != nullptr) {
        // The glow rides the bar's end, never left of the bar.
        const int32_t barWidth = m_ui->myHp->Width();
        const int32_t ownWidth = m_ui->hpEffect->Width();
        // hp runs from -150 to 1000, a span of 1150: hp 425 on a bar 230 wide gives 575 * 230 /
        // 1150 = 115. Adding 14 and taking off the glow's width puts its right edge 14 past that
        // point. The product comes before the division, or the integers would round to 0.
        const float x = static_cast<float>((hp + 150) * barWidth / 1150 + 14 - ownWidth) +
                        m_ui->myHp->m_x;
        m_ui->hpEffect->m_x = std::max(x, m_ui->myHp->m_x);
        if (auto* glow = m_ui->hpEffect) {
            // Moves the glow's value on by the part of its range that 14 units of its width stand
            // for, to match the 14 above. A width of 0 would divide by zero, so the plain hp is
            // used then.
            glow->SetPos(ownWidth != 0 ? hp + (glow->m_max - glow->m_min) * 14 / ownWidth : hp);
        }
    }
    ShowControl(m_ui->myFullHp, hp >= 1000);
}

void CStateGameplay::SetLabel(Ctl2D::CCtlLabel* label, const char* text) {
    if (label != nullptr) {
        label->SetText(text);
    }
}

// Takes null, so callers can pass the result of a control lookup without testing it.
void CStateGameplay::ShowControl(Ctl2D::CCtlBase* control, bool shown) {
    if (control != nullptr) {
        control->SetVisible(shown);
    }
}

// Without a dance set this and the next two give 0, so no step index passes the group count test
// and a step has no length.
uint32_t CStateGameplay::GroupCount() const {
    return danceSet != nullptr ? danceSet->GetGroupCount() : 0;
}

float CStateGameplay::GroupLength(uint32_t group) const {
    return danceSet != nullptr ? danceSet->GetGroupLength(group) : 0.0f;
}

uint32_t CStateGameplay::GroupValue(uint32_t group) const {
    return danceSet != nullptr ? danceSet->GetGroupValue(group) : 0;
}

// Takes the state apart in order of dependence: the loader thread, the settings, sound and camera,
// then the dancers and what they use, then pictures and chat, and the controls last. Deleted
// pointers are set to null.
void CStateGameplay::Leave() {
    // The motion loader writes what is freed here: it ends first.
    if (m_motionLoaderStarted && m_motionLoader.joinable()) {
        m_motionLoader.join();
        m_motionLoaderStarted = false;
    }
    LeaveModes();
    if (g_pClientConfig != nullptr) {
        if (playSubMode == 3 || playSubMode == 4) {
            g_pClientConfig->BindUserKeys();
        }
        g_pClientConfig->SetNotesPadPos(m_notesPadPos);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopVoice();
        g_pSoundMgr->StopSong();
    }
    if (g_pGlowFilter != nullptr) {
        g_pGlowFilter->active = false;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
        g_pCameraMgr->ClearFollow();
    }
    for (auto& camera : m_fixedCameras) {
        camera.reset();
    }
    // The dancers, the board and the stage own nodes that hang in the queue: they go
    // first, each taking its nodes out, so the queue deletes none of theirs twice.
    for (int i = 0; i < kPlayers; ++i) {
        m_expressionSets[i] = nullptr; // owned by the avatars
        delete dancers[i];
        dancers[i] = nullptr;
        delete placeDancers[i];
        placeDancers[i] = nullptr;
    }
    // Only cleared, not deleted: the loop above has already freed the dancers.
    ownDancer = nullptr;
    // The boards hook into the note engine: they go before it.
    DropNotes3D();
    if (noteController != nullptr) {
        noteController->Destroy();
        delete noteController;
        noteController = nullptr;
    }
    delete replay;
    replay = nullptr;
    delete resultsDialog;
    resultsDialog = nullptr;
    DropEnergyGauge();
    // The song's dance motions were added to the library for this song only; the dancers
    // that played them are gone.
    if (g_pMotionLibrary != nullptr) {
        g_pMotionLibrary->ReleaseAddedMotions();
    }
    // Freed after the dancers, which were started on its groups.
    danceSet.reset();
    delete stageScene;
    stageScene = nullptr;
    if (g_pRenderQueue != nullptr) {
        g_pRenderQueue->DeleteAllNodes();
    }
    if (g_pTextureMgr != nullptr) {
        for (uint32_t handle : m_gameOverPictures) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
        // 0 means that no such texture is held; the handle is reset to 0 below.
        if (m_locusTexture != 0) {
            g_pTextureMgr->ReleaseTexture(m_locusTexture);
        }
    }
    m_gameOverPictures.clear();
    m_locusTexture = 0;
    play::ReleasePictures(m_leanGauge, std::size(m_leanGauge));
    play::ReleasePictures(m_itemPictures, std::size(m_itemPictures));
    m_exprPicker.reset();
    m_drawNode.reset();
    turnPlate.reset();
    SavePlayChat();
    if (g_pUIPicMgr != nullptr) {
        // On the way to the room, state 6, the arrow pictures stay loaded; for any other state
        // they are dropped.
        const bool toRoom = g_pStateMgr != nullptr && g_pStateMgr->GetRequestedStateId() == 6;
        g_pUIPicMgr->UnloadPics("gameplay\\");
        if (!toRoom) {
            g_pUIPicMgr->UnloadPics("arrow\\");
        }
        g_pUIPicMgr->UnloadPics("Statis\\");
        g_pUIPicMgr->UnloadPics("PlayingExp\\");
        // For the room and lobby after the song; nothing comes after it when the program ends.
        if (g_pStateMgr == nullptr || !g_pStateMgr->IsStopping()) {
            for (const char* folder : {"lobbydlg\\", "maildlg\\", "itemdlg\\",
                                       "Item2D_Pack\\", "Item2D_PackUse\\", "MatchItems\\"}) {
                g_pUIPicMgr->LoadPics(folder);
            }
        }
    }
    play::LeaveRoomModel();
    if (g_pZorUIMgr != nullptr) {
        // The name-tag anchors hang under the layers: each goes with the tags on it.
        play::DeleteNameTags(m_ui->anchors);
    }
    // Comes last, because the steps above still reach controls through m_ui, as the name tags just
    // did through its anchors.
    m_ui->Forget();
}
