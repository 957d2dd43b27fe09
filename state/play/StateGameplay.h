// The playing state (id 10): one song danced in a room by up to six players and watched
// by up to ten spectators. It loads the song's dance set on a second thread, then on its
// first running frame the stage, the dancers, the chart and the replay recorder; tells the
// server it is ready (4027) and counts down from the start time of 4028; turns every
// judgement into combo, life and milestones; reports each dance step (4014) and follows the
// others' reports (4015); ends with the closing dances and the results dialog, which 4018
// fills while the recorded song plays behind it; and goes back to the room.
//
// Modes 0 (normal, also ShowTime rooms) and 5 (item battle) play here; the team (1), couple
// (2) and pet (6) modes in their own files.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/Delegate.h"
#include "2DControl/EftGauge.h"
#include "sound/SoundObj.h"
#include "system/Eft3DMgr.h"
#include "data/WordFilter.h"
#include "state/StateBase.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/play/PlayRules.h"
#include "state/play/Replay.h"
#include "state/play/Results.h"
#include "state/play/TurnPlateDlg.h"
#include "state/play/ScoreReport.h"

class CBillboardAnim;
class CBillboardSet;
class CEft3DHandle;
class CPhotoFrameDlg;
class CCamera;
class CDancer;
class CExprPicker;
class CNoteController;
class CPasFile;
class CPlayerInfo;
class CReplay;
struct ReplayEvent;
class CStageScene;
class CStatisticDlg;
struct JudgeReport;
struct NoteHeader;
class CNewNote;

namespace Ctl2D {
class CCtlAvtShow;
class CCtlNotesShow;
class CCtlBase;
class CCtlLabel;
class CUIPiece;
} // namespace Ctl2D

class CStateGameplay : public IState {
public:
    static constexpr uint32_t kStateId = 10;
    static constexpr int kPlayers = 6;
    static constexpr uint8_t kNone = 255;

    CStateGameplay();
    ~CStateGameplay() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override;
    bool IsLoading() override;
    void RenderLoading() override;

    // Returns 1 while the dance-motion loader runs; raises its error once it has ended.
    int WaitLoading();
    void LoadPlayResources();
    void CreateDancers();
    void UpdateNormal();

    // Judge callbacks.
    void OnJudge(JudgeReport* report);
    void OnGradeLife(uint32_t grade);
    uint32_t OnGradeGauge(uint32_t grade);
    void SetHpTable(int difficulty);
    void OnSongMarker(int unused, CNewNote* note);
    void OnMeasureJudged(uint32_t measure, uint32_t grade);

    // Score reports and the end of play.
    void SendReady();
    // A finished group: its report (in ShowTime rooms the ShowTime form) and the next steps.
    void SendStepResult(bool showTimeRoom);
    void SendMeasureResult(uint32_t measure, uint8_t grade);
    void CheckDeaths();
    void CheckDeathsByMode();
    void ShowResults();
    void RunResultSteps();
    bool CheckLevelMission();

    // Dancers.
    void UpdateLeaderSpot();
    void UpdateTeamSpots();
    void UpdateDancerEffects();
    void SortPanelLayers();
    // The camera's follow point: the own dancer, or the watched place's for a spectator or
    // a player who is out (left unchanged when that place has no dancer).
    void FollowCamera();
    void FinishDeadDancers();
    void ShowGameOver();
    uint8_t GetDisplayIndex(uint8_t place) const;
    uint32_t GetPlayTime(uint32_t* out = nullptr) const;
    // The replay header's game block of this game: its song, chart and room at set-up.
    ReplayGameBlock ReplayBlock(uint32_t random, int32_t song, uint32_t levelLength,
                                uint32_t lastMeasure, uint8_t difficulty) const;
    void ShowMilestoneAnimation(uint8_t displayIndex, uint16_t code);
    void AddDancerMotionEvent(uint32_t playTime, uint8_t displayIndex, uint8_t category,
                              uint8_t index);
    // The picture over a display dancer's head (0 without a billboard).
    uint32_t ExpressionPicture(int index) const;

    // Scoreboard and replay view.
    void RefreshScoreboard();
    void RefreshLookers();
    void PlayReplayStep();
    void StepReplayDancers();
    // The team and couple modes' part of the replay view (PlayReplayView.cpp).
    CPasFile* ReplayViewRoutine() const;
    bool StepsInReplayView(int32_t place) const;
    void ResetHeartsForReplay();
    void StartModeReplayView();
    void ShowModeReplayEvent(const ReplayEvent& e);
    void NextReplayViewRound();
    void LightReplayHeart(uint8_t place);
    // The view's hearts: lit by their marks and counts, and animated.
    void StepReplayHearts();
    void StepHeartMoves();
    // A recorded place left the view (kind 1): its dancer, panel, fight and couple seat.
    void ReplayPlaceLeft(uint8_t place);
    // The team view's round starts (kind 4): its song, lengths and fighters' first group.
    void StartReplayViewRound();
    // A couple action of a place (kind 13): the partner's shift and the heart effect.
    void ShowReplayCoupleAction(const ReplayEvent& e);
    // The photo of couple c (kind 15): the others off the stage, the couple on its spot.
    void PlaceReplayPhotoCouple(uint8_t c);
    // The couple (0-2) and seat (0-1) of a place by the view's couple seat bytes; false
    // when it sits in none.
    bool ReplayCoupleSeat(uint8_t place, int* couple, int* seat) const;
    int32_t replayViewRound = 0;
    int32_t replayViewRounds = 0;
    int32_t replaySongPending = 0;
    uint8_t replayMarkedPair = kNone; // a couple's heart move waiting for its partner's
    CDancer* viewFighters[2] = {};
    struct HeartMove {
        uint32_t active = 0;
        int32_t couple = -1;
        float to[3] = {};
        uint32_t start = 0;
    };
    HeartMove heartMoves[3];

    // Message handlers; each reads the whole message before it changes anything.
    void OnStartAck(CMsg& msg);
    // 4028 while waiting for the start: its time kept and the friend list asked for (2031);
    // false at another phase.
    bool TakeStartTime(uint32_t start);
    // The screen at the start: the play panel shown, the life bars full (not in team rooms),
    // the other mode's panel hidden and the scoreboard rows empty.
    void ShowStartScreen(Ctl2D::CCtlBase* otherPanel, bool lifeBars);
    void OnPlayerScoreNormal(CMsg& msg);
    void OnPlaceLeftAck(CMsg& msg);
    void OnLeaveRoomAck(CMsg& msg);
    void OnResultsAck(CMsg& msg);
    void OnComboMilestoneAck(CMsg& msg);
    void OnMilestoneAck(CMsg& msg);
    void OnReviveAck(CMsg& msg);
    void OnItem100876CountAck(CMsg& msg);
    void SetServerTimeInPlay(CMsg& msg);
    void OnIgnoredAck(CMsg& msg);
    // The ids every mode takes alike (time, leaving, milestones, items); false for others.
    bool OnEveryModeMessage(CMsg& msg);

    // The play font (chat and names), shared by every playing state.
    static uint32_t playFont;

    // What tests and the benchmark read.
    int32_t blockChance = -1; // the local pet's chance (percent) to block an item
    uint32_t gameMode = 0;
    uint8_t playSubMode = 0;
    uint8_t showTime = 0;
    uint8_t spectator = 0;
    uint8_t inputEnabled = 1;
    uint32_t playerCount = 0;
    uint32_t playersAtStart = 0;
    uint32_t playPhase = 0;
    uint32_t startTime = 0;
    uint32_t songStartClock = 0;
    uint32_t sevenLaneStartClock = 0;
    uint32_t measureMs = 0;
    uint32_t stepIndex = 0;
    float lastStepRate = 1.0f;
    uint32_t stepMs = 0;
    uint32_t noteStarted = 0;
    int32_t resultsShown = 0;
    uint8_t seatToDancer[kPlayers];
    uint8_t ownDisplayIndex = kNone;
    uint8_t watchedPlace = 0; // nothing in play moves it off the first place
    int32_t roundEnd = 0;
    int32_t deadCount = 0;
    uint32_t gameOverClock = 0;
    uint32_t gameOverShow = 0;
    uint32_t gameOverFrame = 0;
    uint32_t gameOverFrames = 0;
    uint32_t initClock = 0;
    uint32_t firstStepTime = 0;
    int32_t firstStepPending = 0;
    int32_t hpTable[4] = {};
    uint32_t resultStep = 0;
    uint32_t resultDoneCount = 0;
    uint8_t roomNamesFlag = 0;
    uint32_t songSeconds = 0;
    uint32_t songLevelValue = 0;
    uint32_t firstFrameClock = 0;
    uint32_t voiceSecondA = 0;
    uint32_t voiceSecondB = 0;
    uint32_t lastCombo = 0;
    play::StepCounts stepCounts;
    std::vector<uint8_t> gradeLog;
    uint32_t showTimeActive = 0;
    uint32_t itemJudged = 0;
    uint32_t itemHits = 0;
    int32_t songMarkerSeen = 0;
    int32_t petLoops = 0;
    int32_t measureReports = 0;
    CEft3DHandle measureEffect; // MoveUp: a measure of grade 3 or more
    CEft3DHandle levelEffect;   // MoveUp: the gauge's new level
    uint8_t missionDone = 0;
    uint8_t petDanceByte = 0;
    uint8_t teamRoom = 0;
    int32_t spotSeat[3] = {-1, -1, -1};
    int32_t spotList[3] = {-1, -1, -1};
    int32_t moveActive[3] = {};
    uint32_t moveStartTime = 0;
    int32_t moveSeats[3][2] = {};
    float movePos[3][2][3] = {};
    play::BoardRows board{};
    uint8_t resultRow[kPlayers];
    int32_t nextState = -1;
    uint32_t replayStep = 0;
    uint32_t replayRecordIndex = 0;
    int32_t replayStepState = 0;
    uint32_t replayStepClock = 0;
    float replayStepMs = 0;
    uint8_t replayViewStarted = 0;
    // The view after the song brings the pets back in smoke; an ending that showed them
    // (the lover test's reactions, the team show) clears it.
    uint8_t petSmokeOnView = 1;
    int32_t gaugeLevelValues[3] = {};
    int32_t showTimeDurations[3] = {8000, 12000, 18000};
    std::vector<int32_t> rankingOrder;
    std::deque<std::pair<uint32_t, float>> stepQueues[kPlayers];

    CStageScene* stageScene = nullptr;
    CNoteController* noteController = nullptr;
    CDancer* ownDancer = nullptr;
    CDancer* dancers[kPlayers] = {};
    CDancer* placeDancers[kPlayers] = {};
    CReplay* replay = nullptr;
    CStatisticDlg* resultsDialog = nullptr;
    std::unique_ptr<CPasFile> danceSet;
    CDelegateList delegates;

    // ---- the male-against-female team mode (game mode 1)
    struct TeamSwap {
        int32_t leaving = -1;  // slot walking back to the side, -1: no walk
        int32_t entering = -1; // slot walking to its team's centre
        float leavingTo[3] = {};
        float enteringTo[3] = {};
        float leavingFacing = 0;
        float enteringFacing = 0;
    };
    void ResetTeamState();
    void LoadTeamRounds();
    void LoadTeamGameResources();
    void UpdateTeamPK();
    void OnTeamJudge(uint32_t grade);
    void OnTeamDanceStep();
    void CheckTeamDeath();
    void CheckTeamGameOver();
    void EndTeamRound();
    void SendTeamRoundDone();
    void StartNextTeamRound();
    void StepTeamSwaps();
    void BeginTeamResult();
    void UpdateTeamResultAnim();
    void RefreshTeamScoreboard();
    void UpdateTeamDancers();
    void RenderTeam();
    void FreeTeamData();
    bool CanTeamPlayerAct(uint8_t place) const;
    void SendTeamCheer(uint8_t key);
    void SendTeamWalkStart(uint8_t direction);
    void SendTeamWalkStop();
    // Team and couple messages; true when the mode took the message.
    bool OnModeMessage(CMsg& msg);
    void OnTeamScoreAck(CMsg& msg);
    void OnTeamStartAck(CMsg& msg);
    void OnTeamPlayerLeftAck(CMsg& msg);
    void OnTeamPlayerOutAck(CMsg& msg);
    void OnTeamRoundAck(CMsg& msg);
    void OnTeamCheerAck(CMsg& msg);
    void OnTeamWalkAck(CMsg& msg);
    void OnTeamResultAck(CMsg& msg);
    // What every mode frees when the state leaves.
    void LeaveModes();

    std::vector<CNoteController*> roundNotes;
    std::vector<std::unique_ptr<CPasFile>> roundDances;
    std::vector<uint16_t> roundSongs;
    int32_t roundCount = -1;
    int32_t round = 0;
    CDancer* fighterA = nullptr;
    CDancer* fighterB = nullptr;
    uint8_t teamGameOver = 0;
    uint8_t teamOut[2] = {};
    uint8_t ownIsFighter = 0;
    uint8_t roundEnded = 0;
    uint8_t roundDoneSent = 0;
    uint8_t loadFailed = 0;
    uint8_t endEventSent = 0;
    uint32_t swapStart = 0;
    TeamSwap swapA;
    TeamSwap swapB;
    uint32_t teamScores[kPlayers] = {}; // each slot's running team score (4015)
    uint32_t walkStates[kPlayers] = {}; // result show: 1 to line up, 2 moving, 3 in place
    uint32_t walkStamps[kPlayers] = {};
    int32_t resultSpots[kPlayers] = {};
    uint8_t waitingMarks[kPlayers] = {};
    uint32_t teamTotal[2] = {};
    uint8_t mvp = kNone;
    uint32_t resultTimer = 0;
    uint8_t turnPlateSent = 0;
    uint8_t teamDraw = 0;
    uint32_t poseDoneCount = 0;
    uint8_t teamPanelArmed = 0;
    uint8_t teamPanelState = 0; // 0 closed, 1 open
    uint32_t teamPanelTime = 0;
    uint8_t teamDancersPrimed = 0;

    // ---- the pet dance mode (game mode 6)
    void InitPetDance();
    // On the dance-motion loader thread.
    void LoadPetDance();
    void CreatePetDancers();
    void OnPetCookyNote(int32_t* unused);
    void UpdatePet();

    uint8_t cookyCount = 0; // wraps after 255
    uint8_t cookyLevel = 0;
    int32_t petIntroStep = -1;

    // ---- the couple mode (game mode 2)
    struct CoupleHearts {
        std::unique_ptr<CBillboardAnim> big;
        std::unique_ptr<CBillboardAnim> inner;
        std::unique_ptr<CBillboardAnim> small[42]; // 0 tip, 1-20 left, 21-40 right, 41 middle
        uint32_t chaseStyle = 0;
        uint32_t chaseTick[2] = {};
        uint32_t chaseIndex[2] = {1, 1};
        uint32_t chaseLimit[2] = {};
        int32_t litLeft = 0;
        int32_t litRight = 0;
        uint8_t tipRecorded = 0;
        uint8_t middleRecorded = 0;
    };
    void InitCouple();
    void CreateCoupleDancers();
    void UpdateCouple();
    void OnCoupleStartAck(CMsg& msg);
    void OnCoupleCameraChange(uintptr_t, uintptr_t, uintptr_t);
    void OnCouplePlayerLeft(CMsg& msg);
    void OnCoupleResultAck(CMsg& msg);
    void LeaveCouple();
    void RecordDancerPose(uint32_t time, uint8_t slot, uint8_t category, uint8_t index);
    void GreetCouple(int couple);
    void CreateHearts(int couple);
    void UpdateHearts();
    void AnimateHearts();
    void ReleaseHeartBillboards();
    void ReleaseCoupleHearts(int couple);
    void UpdateCoupleEnding();
    void UpdateLoverTest();
    void OnPhotoCameraEnd(uintptr_t, uintptr_t, uintptr_t);
    float GetCouplePerfectRate(uint8_t a, uint8_t b) const;
    void HideCoupleDancer(uint8_t slot);
    void PlaceCoupleOnShowSpot(uint8_t a, uint8_t b);
    // The couple photo into "screensave" (false: no photo).
    bool TakeCouplePhoto();

    uint8_t couples[3][2] = {{kNone, kNone}, {kNone, kNone}, {kNone, kNone}};
    uint8_t coupleCount = 0;
    int32_t couplePairing = 0; // the room's pairing setting at the start
    // False when the normal scoreboard is to run instead.
    bool RefreshCoupleScoreboard();
    uint8_t firstOfTeam[3] = {kNone, kNone, kNone};
    uint8_t layoutFailed = 0;
    uint32_t noteCount = 0;
    uint8_t noteTier = 255;
    uint8_t trailsHidden = 0;
    uint32_t introCameraCount = 0;
    CoupleHearts hearts[3];
    std::vector<uint32_t> winkPictures;
    uint8_t frontCouple = 0;
    uint8_t swapActive = 0;
    uint8_t swapSlots[6] = {};
    float swapTargets[6][3] = {};
    uint32_t testStep = 0;
    uint8_t testCouple = 0;
    uint32_t testTime = 0;
    uint32_t poseTime = 0;
    uint8_t useLoverCamera = 0;
    int32_t poseRollCouple = -1;
    uint32_t poseIndex = 0;
    float testRate = 0;
    std::unique_ptr<CEft3DHandle> fireworks;
    CPhotoFrameDlg* photoFrame = nullptr;
    int32_t photoFrameStyle = -1;
    uint8_t endingDone = 0; // bits of the dancers whose reaction has ended
    uint32_t photosTaken = 0;
    std::unique_ptr<CCamera> showCamera;
    std::unique_ptr<CCamera> photoCamera;
    std::unique_ptr<CCamera> loverCamera;

private:
    struct Controls;
    struct Walk {
        int32_t active = 0;
        int32_t place = -1;
        float x = 0, y = 0, z = 0;
        uint32_t start = 0;
    };

    static void MotionLoaderEntry(CStateGameplay* self);
    void LoadDanceSet();
    void SendNobodyPlays();
    void RegisterJudgeCallbacks();
    void Countdown();
    void PlayFrame();
    void UpdateLifeBar();
    void ShowSongTime();
    void StartReplayView();
    void Send(CMsg& msg, int flag);
    uint32_t GroupCount() const;
    float GroupLength(uint32_t group) const;
    uint32_t GroupValue(uint32_t group) const;
    // The local step's tail shared by both step reports.
    void StepOthers();
    void StepOwn(float rate);
    void SetLabel(Ctl2D::CCtlLabel* label, const char* text);
    void ShowControl(Ctl2D::CCtlBase* control, bool shown);
    void ChangeTo(uint32_t state);

    void LoadScreenPictures();
    // The song panel: opens once after the room's intro, closes 4 s later.
    void RunSongPanel();
    void StartIntroEffects();
    void StepExpressions();
    // A front spot's running move (true while it runs), a new one, and the per-frame step
    // of every dancer with the spot list.
    bool StepSpotMove(int spot);
    void StartSpotMove(int spot, int32_t leader, float x, float z);
    void StepDancersAndSpots();
    // The replay view's dancer of a replay-header entry (null outside the view).
    CDancer* ReplayViewDancer(int entry) const;
    void ShowExpressionPicture(int index, uint32_t picture);

    std::unique_ptr<Controls> m_ui;
    std::unique_ptr<CExprPicker> m_exprPicker;
    // The plain 2-D node the game-over picture is drawn through (identity transform).
    std::unique_ptr<Ctl2D::CUIPiece> m_drawNode;
    uint8_t m_panelArmed[2] = {}; // by 4028: after ShowTime's intro / without an intro
    uint8_t m_panelState = 0;     // 0 waiting, 1 open, 2 closed
    uint32_t m_panelOpenTime = 0;
    uint8_t m_familyBattle = 0; // the room's family-battle intro at the start
    uint32_t m_itemIntroStep = 0;
    uint8_t m_moveUpIntroStep = 0; // 1 logo shown, 2 fading, 3 gone
    uint32_t m_leanGauge[16] = {};
    uint32_t m_itemPictures[16] = {};
    std::unique_ptr<CCamera> m_fixedCameras[6];
    int32_t m_cameraIndex = -1;
    CSoundObj m_warningVoice;
    std::thread m_motionLoader;
    bool m_motionLoaderStarted = false;
    std::atomic<bool> m_motionLoaderDone{false};
    std::vector<uint32_t> m_gameOverPictures;
    uint32_t m_locusTexture = 0;
    uint8_t m_notesPadPos = 0;
    uint8_t m_effectsPrimed = 0;
    uint32_t m_showTimeEnd = 0;
    Walk m_walks[kPlayers];
    uint8_t m_stepsPlayed = 0;
    uint32_t m_expressionStart = 0;
    std::vector<uint32_t> m_expressionFrames[kPlayers];
    uint32_t m_expressionFrame[kPlayers] = {};
    // The billboard over each display dancer's head (owned by its avatar node), its empty
    // picture and the 200 ms step.
    CBillboardSet* m_expressionSets[kPlayers] = {};
    uint32_t m_emptyExpression = 0;
    // The team mode's own-player marker (the first picture of "Arrow\arrow.an"), which its
    // billboards over the own dancers show.
    uint32_t m_markerPicture = 0;
    uint32_t m_lastTagTick = 0;
    std::vector<ResultRow> m_teamResults[4];

public:
    // Keys in play (the key window's lists) and their actions.
    void OnShortcutKeyDown(uintptr_t key, uintptr_t flags, uintptr_t);
    void OnShortcutKeyUp(uintptr_t key, uintptr_t, uintptr_t);
    void ChangeNoteSpeed(bool up);
    // Enter on the dance mat and Space: the item, full-life, ShowTime and drum keys; each
    // returns true when its conditions applied (the key ends there).
    void GameKey(bool space);
    bool UseFullLifeItem(bool space);
    bool StartShowTime(bool space);
    bool DrumBigHit(bool space);
    // The big hit's steps: 1 + the next two steps not beyond the chart's last measure.
    uint8_t DrumStepCount(int32_t lastMeasure) const;

    // Chat in play.
    static std::vector<std::string>& FriendNames();
    static CLobbyChatPanel::Recall& ChatRecall();
    void BindPlayChat();
    // A left press on "winchat": the chat lists take the mouse wheel.
    void OnChatWindowPress(uintptr_t control, uintptr_t, uintptr_t);
    void SavePlayChat();
    void StepPlayChat();
    bool OnPlayChatMessage(CMsg& msg);
    bool IsLoadingForChat() const;
    void OnFriendListAck(CMsg& msg);

    // Item battle.
    void OnItemNoteHit(int32_t* lane);
    bool UseItemKey(uint8_t slot);
    void OnItemAttackAck(CMsg& msg);
    void OnItemEndAck(CMsg& msg);
    void OnItemSelfAck(CMsg& msg);
    void StepItemBattle();
    void OnItemJudge(JudgeReport* report);
    void RefreshItemIcon(uint8_t displayIndex);
    // The item panel's avatar view of a place 0-5 (null when the layout has none), showing
    // an item's face paint and clip; a view whose clip has ended goes each frame.
    Ctl2D::CCtlAvtShow* ItemPortrait(uint8_t place);
    void ShowItemPortrait(uint8_t place, uint8_t item);
    void StepItemPortraits();
    // The self item's effects on the note boards (items 12-15).
    void StartSelfItemEffects(uint8_t c);
    // The judge and mark callbacks of this file family, after the judge callbacks.
    void RegisterPlayExtras();
    // The first place 0-5 with a player whose dancer sits on the scoreboard row.
    uint8_t PlaceOnRow(int32_t row) const;
    uint8_t OwnRow() const;

    // ShowTime.
    void OnShowTimeStartAck(CMsg& msg);
    void StepShowTime();
    // ShowTime's level, warnings and end (the part of StepShowTime before the gauge).
    void StepShowTimeLevel(uint32_t now);
    // The level indicator's bar after a change, and the tilt view's dial.
    void StepLevelFlash(uint32_t now);
    // The countdown's energy panel, 800 ms in (not for spectators).
    void StepShowTimeIntro(uint32_t elapsed);
    void StepPetIntro(uint32_t elapsed);
    void ShowEnergyPanel();
    uint8_t showTimeIntroShown = 0;
    // The energy gauge: ShowTime's in the normal view and MoveUp's, made by the countdown
    // (hidden until shown), dropped with the results. Its thresholds are gaugeLevelValues.
    void CreateEnergyGauge(bool shown);
    void DropEnergyGauge();
    // MoveUp's gauge follows the note engine's page and the own gauge value.
    void StepMoveUpGauge();
    // MoveUp's dance: one step every measureMs from sevenLaneStartClock; the dancers whose
    // players did well enough dance on through it.
    void StepMoveUpDance();
    // The first finished group of the song: its time and the replay's start offset.
    void RecordFirstStep();
    std::unique_ptr<CEftGauge> energyGauge;
    // The countdown's demonstration of the levels: its clock (0 when none runs) and step.
    uint32_t gaugeIntroClock = 0;
    uint8_t gaugeIntroStep = 0;
    void StepLeanDial();
    void StepShowDances();
    void StartOwnShowTimeDance();
    // Mirror: the tick map exchange of sub-mode 2.
    void SendTickMap();
    void OnTickMapAck(CMsg& msg);
    // Phase 1's frame (true: the frame ends here).
    bool WaitTickMap();
    uint8_t sceneReady = 0;

    // The turntable (4026) and the per-frame work of this file family.
    void OnTurnPlateResult(CMsg& msg);
    void StepPlayExtras();
    std::unique_ptr<CTurnPlateDlg> turnPlate;
    uint32_t turnPlateTime = 0;
    uint8_t turnPlateShown = 0;
    int32_t turnPlateResult = -1;

    // The drum sub-mode's play step and phase 6's hiding.
    void StepDrum();
    // The note engine is over: the drum's hint and effects end with it.
    void EndDrumPlay();
    void HideAfterPlay();
    int32_t drumValue = 0;
    int32_t drumShownValue = 0;

    // Chained screen effects.
    void RegisterEffectEnds();
    // The countdown's item-battle banner and stars, and the MoveUp logo.
    void StepItemBattleIntro(uint32_t elapsed);
    void StepMoveUpIntro(uint32_t elapsed);
    void OnEffectEnd(uintptr_t effect);
    // A slot's get-item flash has ended: its marks go and the note engine shows its item.
    void ItemSlotShown(uint8_t slot);
    // Play messages of this file family; false for other ids.
    bool OnPlayExtraMessage(CMsg& msg);

    std::unique_ptr<CLobbyChatPanel> chatPanel;
    CWordFilter wordFilter;
    uint8_t showTimeLevel = kNone;
    uint32_t showTimeClock = 0;
    uint32_t showTimeMs = 0;
    int32_t showTimeBase = 0;
    uint32_t showTimeWarned[2] = {};
    uint32_t levelFlashClock = 0;
    uint8_t levelFlash = kNone;
    uint8_t levelFlashMode = 1; // 1 rising, 0 dropping
    int32_t leanDialAngle = -1;
    uint8_t notes3DOn = 0;
    // The 3-D note boards of note skin 11: the song's, and a ShowTime room's second one.
    Ctl2D::CCtlNotesShow* notes3D[2] = {};
    void CreateNotes3D(const char* chartPath, const NoteHeader& header);
    // A team room's board: the chart of the round the local player fights in.
    void CreateTeamNotes3D();
    struct BoardPlace {
        float scale;
        D3DXVECTOR3 offset;
    };
    // The first count boards over this engine's chart; the second one hidden.
    void MakeNotesBoards(CNewNote* note, const char* chartPath, const NoteHeader& header,
                         const BoardPlace& place, int count);
    // ShowTime starts on the second board and ends back on the first.
    void SwapNotes3D(bool showTimeOn);
    void DropNotes3D();
    uint8_t otherShowTimeStart[kPlayers] = {};
    uint8_t otherShowTimeEnd[kPlayers] = {};
    uint32_t otherShowTimeMs[kPlayers] = {};
    uint8_t otherShowTimeLevel[kPlayers] = {kNone, kNone, kNone, kNone, kNone, kNone};
    uint32_t otherShowTimeActive[kPlayers] = {};
    uint8_t drumOn[kPlayers] = {};
    uint8_t drumNew[kPlayers] = {};
    uint32_t drumFrom[kPlayers] = {};
    uint32_t drumTo[kPlayers] = {};
    uint32_t drumCombo = 0;
    uint8_t attackItem = 0;
    uint32_t attackClock = 0;
    uint8_t attacker = kNone;
    uint8_t attackReflected = 0;
    uint32_t itemEffectClock = 0;
    uint32_t selfItemClock = 0;
    uint8_t shortItem = 0; // the attack in force on the local player
    uint8_t longItem = 0;  // the local player's self item in force
    // Per display index: the attack item hitting that dancer and its self item.
    uint8_t attackMark[kPlayers] = {};
    uint8_t selfMark[kPlayers] = {};
    CEft3DHandle playEffects[5];
};
