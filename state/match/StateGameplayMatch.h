// The match playing state (id 11): the players of a match room dance five songs in a row,
// each round's song chosen by the server. After its screen has loaded it asks for the five
// rounds' data (2503/2504), loads every round's chart and dance at once, tells the server
// it is ready (2511, 2506, 4027) and starts at the time of 4028; each round runs an intro,
// its song and its dance steps (4014 out, 4015 in) and asks for the next (4021/4022); after
// the fifth round, or once the player is out, come the end motions, the results dialog and
// the recorded match played back behind it.
//
// Files by concern: MatchPlayState (life, per-frame step, dispatcher), MatchRounds (round
// data and song flow), MatchScreen (the play screen), MatchDisplays (play-time displays and
// item timers), MatchJudging (judging, life, reports, death), MatchPlayers (dancers and the
// scoreboard), MatchItemBattle (items and keys), MatchChat (chat).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "data/WordFilter.h"
#include "state/lobby/LobbyChatPanel.h"
#include "note/SongRecord.h"
#include "sound/SoundObj.h"
#include "state/StateBase.h"
#include "system/Eft3DMgr.h"

class CBillboardSet;
class CCamera;
class CDancer;
class CEftGauge;
class CExprPicker;
class CMsg;
class CNoteController;
class CNewNote;
class CPasFile;
class CReplay;
class CStageScene;
class CStatisticDlg;
struct JudgeReport;

namespace match {
struct RoundData;
} // namespace match

namespace Ctl2D {
class CCtlBase;
class CCtlLabel;
class CCtlProgressBar;
class CCtlStatic;
class CUIPiece;
class IEffect;
} // namespace Ctl2D

// One round's chart: its note controller owns the round's chart engine.
struct MatchRoundSlot {
    MatchRoundSlot();
    ~MatchRoundSlot();
    std::unique_ptr<CNoteController> controller;
};

class CStateGameplayMatch : public IState {
public:
    static constexpr uint32_t kStateId = 11;
    static constexpr int kPlaces = 6;
    static constexpr int kRounds = 5;
    static constexpr uint8_t kNone = 255;

    CStateGameplayMatch();
    ~CStateGameplayMatch() override;

    // ---- Life, per-frame step, drawing and the dispatcher --------------------------------
    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override {}
    // The ids both match states take alike; the rest go to OnOwnMessage.
    void OnNetMessage(CMsg& msg) override;
    // The results, ShowTime and item ids of this state.
    virtual void OnOwnMessage(CMsg& msg);
    void Render() override;
    bool IsLoading() override;
    void RenderLoading() override;

    int WaitLoading();
    void OnPlaceLeftAck(CMsg& msg);
    // A leaver's index taken by the last dancer: everything kept by dancer index moves along.
    virtual void MoveDancerIndex(uint8_t from, uint8_t to);
    virtual void OnScoreBoardAck(CMsg& msg);
    // A board row's step in the replay (with the first step's record before step 0).
    void RecordBoardScore(uint8_t place, uint32_t step, float length, uint32_t score,
                          int32_t hp, const CDancer* dancer);
    // Another dancer follows a board row's step: now, queued, or caught up.
    void FollowBoardStep(uint8_t dancer, uint32_t step, float value);
    void OnFriendListAck(CMsg& msg);
    // Per-frame pieces of MainStep.
    void StepNameTags();
    void StepMilestoneFrames();
    void FollowCamera();
    void ChangeTo(uint32_t state);
    // Team colours of the name tags (teams 0-3; others white).
    static uint32_t TeamColour(uint8_t team);
    // The dancer index of a place (kNone for places above 5 or without a dancer).
    uint8_t DancerOf(uint8_t place) const;
    // The place of a dancer index (kNone when no place holds it).
    uint8_t PlaceOfDancer(int index) const;
    // The dancer of an index (null outside 0-5).
    CDancer* DancerAt(uint8_t index) const;
    uint8_t OwnPlace() const;
    bool PlaybackRunning() const;
    static void Send(CMsg& msg, int flag);
    // The picture on a dancer's head billboard (0: the empty picture).
    void ShowHeadPicture(uint8_t index, uint32_t picture);
    void FreePlayObjects();

    CDelegateList m_milestoneEvents;
    int32_t m_pendingState = -1;
    uint32_t m_gameStartTime = 0;
    uint32_t m_firstStepTime = 0;
    int32_t m_firstStepPending = 0;
    int32_t m_hMotionThread = -1; // no second worker thread: stays -1
    // The billboard over each dancer's head and its empty picture ("Expressions\empty.an"),
    // set by CreateDancers; the milestone frames show on it.
    CBillboardSet* m_headBillboards[kPlaces] = {};
    uint32_t m_emptyHeadPicture = 0;

    // ---- Round data and song flow --------------------------------------------------------
    void StepRoundData();
    void SendRoundRequest();
    // A match that cannot start leaves as the results dialog leaves a match server.
    void LeaveAsResults();
    void CreateGauge();
    void StepItemBanner(uint32_t t);
    bool StepShowTimeIntro(uint32_t t);
    void ShowClockRemaining();
    const CDancer* WinnerDancer() const;
    virtual void OnDEDODOZUMusicDataAck(CMsg& msg);
    // Steps of a round's data that differ by server: whether 2504 carries the item grid,
    // whether the round sets the HP table, and what the state keeps of it before the
    // chart loads (the gauge thresholds, the grid).
    virtual bool RoundsCarryGrids() const;
    virtual bool RoundHpTable() const;
    virtual void TakeRoundData(uint8_t round, const match::RoundData& d, const SongRecord& rec);
    virtual void OnMatchStartAck(CMsg& msg);
    virtual void OnGoAck(CMsg& msg);
    virtual void OnNextRoundAck(CMsg& msg);
    // The round's end: recorded (kind 10), its song stopped, its combo carried over.
    void EndRoundSong();
    void BeginNextRound();
    void StepRoundStartDisplay();
    // True when the frame ends in the intro (banner or ShowTime intro running).
    bool StepRoundIntro();
    void StartSong();
    // Phase 4: the round's chart starts (only watched by a spectator; a round without a chart
    // is over at its start); its note engine.
    CNewNote* StartRoundChart();
    // The own life bar, shown with the first round.
    void ShowLifeBar();
    // Once the song has started (phase 4): the round recorded, every dancer on the round's
    // first group, phase 5.
    void BeginRoundSteps();
    // Phase 5: each group's end reports it and steps on (the first end is the replay's start).
    void StepGroupEnd();
    // The round's music, and the start effects from the second round on.
    void PlayRoundSong(const SongRecord& rec);
    // True when the frame ends here (waiting for the next round).
    bool StepPlaying();
    // The round's chart steps a frame; true once its song is over (the song then stops).
    bool StepRoundChart();
    // The next round asked for (4021) once a round; false when it was already.
    bool RequestNextRound();
    void UpdateMatchResult();
    void OpenResultDialog();
    void StepReplayPlayback();
    void UpdateDancerRoutines();
    void SetRoundLabels(uint8_t round);
    void ShowClockTotal();
    // The song record of a round (the room's list), false when the song is unknown.
    bool RoundSong(uint8_t round, SongRecord* out) const;
    // Milliseconds per routine unit from the round engine and routine (0 when either has
    // no length).
    int32_t ComputeStepUnit(uint8_t round) const;
    void ComputeStepDuration();
    CNoteController* RoundController(uint8_t round) const;
    CNewNote* RoundNote(uint8_t round) const;
    CPasFile* RoundPas(uint8_t round) const;

    int32_t m_roundPhase = 1;
    uint32_t m_roundStartTime = 0;
    uint32_t m_stepStartTime = 0;
    int32_t m_stepUnitMs = 0;
    int32_t m_stepIndex = 0;
    int32_t m_stepDurationMs = 0;
    int32_t m_songStarted = 0;
    int32_t m_resultShown = 0;
    int32_t m_resultPhase = 0;
    uint32_t m_resultMotionsDone = 0;
    uint32_t m_resultPhaseTime = 0;
    uint8_t m_roundCount = kRounds;
    uint8_t m_requestRound = 0;
    uint8_t m_roundsReceived = 0;
    uint8_t m_roundChartLoaded[kRounds] = {};
    uint8_t m_matchRefused = 0; // a round's data was refused: the state leaves
    uint8_t m_resultMotionsSeen = 0;
    std::unique_ptr<MatchRoundSlot[]> m_roundSlots;
    std::vector<std::unique_ptr<CPasFile>> m_roundPas;
    uint8_t m_currentRound = 0;
    uint8_t m_nextRoundRequested = 0;
    uint8_t m_eliminated = 0;
    int32_t m_carriedCombo = 0;
    int32_t m_roundGaugeThresholds[kRounds][3] = {};
    uint32_t m_roundSongIndex[kRounds] = {};
    uint8_t m_roundLevel[kRounds] = {};
    int32_t m_songTimeSec = 0;
    uint32_t m_startFxTime = 0;
    uint32_t m_startFxNow = 0;
    uint8_t m_introShowTime = 0;
    uint8_t m_startFxPending = 0;
    uint8_t m_introNormal = 0;
    uint32_t m_introStepTime = 0;
    uint8_t m_introStepCount = 0;
    // 2506, stored only: {u8 marker, u32 value, u8 value} as eight bytes each.
    struct StartEntry {
        uint8_t marker = 0;
        uint32_t value = 0;
        uint8_t extra = 0;
    };
    std::vector<StartEntry> m_startEntries;
    // Replay playback.
    uint8_t m_playbackSetupPending = 1;
    int32_t m_playbackRound = -1;
    SongRecord m_playbackSong{};
    uint8_t m_playbackNewRound = 0;
    int32_t m_playbackStepState = 0;
    uint32_t m_playbackRecordIndex = 0;
    uint8_t m_playbackPending = 0;
    struct PlaybackMove {
        uint8_t running = 0;
        uint32_t start = 0;
        float target[3] = {};
    };
    PlaybackMove m_playbackMoves[kPlaces];

    // ---- The play screen ------------------------------------------------------------------
    struct Screen; // state/match/MatchScreen.h
    // The layout opened (false without a UI manager), its controls found, the chat bound and
    // the panels set for the room's modes; at the end the name tags, the overlay and the lean
    // view's moves.
    bool OpenPlayScreen(const char* layout);
    void FinishPlayScreen();
    void FindControls();
    // The chat panel bound and the controls of its pop-up menu, which exist only then.
    void BindChatPopup();
    void SetUpScreenForModes();
    void MoveForLeanView();
    void CreateNameTags();
    void DeleteNameTags();
    // A watcher's screen: neither mode's panel, and no own rank or player count (they stand
    // on the scoreboard, which a watcher sees too).
    void HideWatcherPanels();
    static bool EffectStopped(Ctl2D::IEffect* effect);
    static void Show(Ctl2D::CCtlBase* control, bool shown);
    static void SetText(Ctl2D::CCtlLabel* label, const std::string& text);
    static void SetPicture(Ctl2D::CCtlStatic* picture, uint32_t texture);

    std::unique_ptr<Screen> m_screen;
    std::unique_ptr<CExprPicker> m_exprPicker;
    std::unique_ptr<Ctl2D::CUIPiece> m_pOverlayNode;
    std::vector<uint32_t> m_moveFrames; // "GamePlay\normalmove.an"
    std::vector<uint32_t> m_teamHpFrames[2];
    uint32_t m_leanPictures[17] = {}; // empty, then 0-15
    // The lean dial's last angle: each new turn restarts its steps, so it turns only on a change.
    int32_t m_leanDialAngle = -1;
    uint32_t m_itemPictures[16] = {};
    Ctl2D::CCtlBase* m_tagHolders[16] = {};
    Ctl2D::CCtlLabel* m_nameTags[kPlaces] = {};
    Ctl2D::CCtlBase* m_arrowTags[kPlaces] = {};
    int32_t m_tagLayerOrder[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    Ctl2D::CCtlBase* m_itemPics[45] = {};
    Ctl2D::CCtlBase* m_itemPicsLean[45] = {};
    Ctl2D::IEffect* m_getItemAlpha[3] = {};
    Ctl2D::IEffect* m_getItemScale[3] = {};
    CEftGauge* m_pGauge = nullptr;

    // ---- Play-time displays and item timers ---------------------------------------------
    void StepItemTimers();
    void StepHpDisplay();
    void StepGaugeDisplay();
    void StepLevelAnimation();
    // The own ShowTime's fields back to none and the space hint hidden; its effects stopped
    // (the star, the charts' ShowTime, the item effects, the camera's alternate list).
    void ResetOwnShowTime();
    void StopOwnShowTimeEffects();
    void EndOwnShowTime();
    void StepRemoteShowTimes();
    void SetTimerBars(int32_t max, int32_t value);

    uint8_t m_gaugeLevel = kNone;
    uint32_t m_showTimeActive = 0;
    uint32_t m_showTimeStart = 0;
    uint32_t m_showTimeLength = 0;
    uint32_t m_showTimeLengths[3] = {};
    int32_t m_gaugeAfterPay = 0;
    int32_t m_endingCueDone = 0;
    int32_t m_finalCueDone = 0;
    uint32_t m_levelAnimStart = 0;
    uint8_t m_levelAnimLevel = kNone;
    int32_t m_levelAnimRising = 1;
    uint32_t m_pendingTime = 0;
    uint8_t m_pendingItem = 0;
    uint8_t m_pendingAttacker = kNone;
    uint8_t m_pendingReflected = 0;
    uint32_t m_attackStart = 0;
    uint32_t m_selfItemStart = 0;
    // Per dancer index: the attack item acting on it and its self item (0 none).
    uint8_t m_attackItemOf[kPlaces] = {};
    uint8_t m_selfItemOf[kPlaces] = {};
    uint32_t m_remoteShowTimeLength[kPlaces] = {};
    uint8_t m_remoteShowTimeFirst[kPlaces] = {};
    uint8_t m_remoteShowTimeEnd[kPlaces] = {};
    uint32_t m_remoteShowTimeDancing[kPlaces] = {};
    uint8_t m_remoteShowTimeLevel[kPlaces] = {kNone, kNone, kNone, kNone, kNone, kNone};
    CEft3DHandle m_showTimeEffect;
    CEft3DHandle m_itemEffects[4];

    // ---- Judging, life and score reports ------------------------------------------------
    void SetHpTable(int difficulty);
    virtual void OnJudge(JudgeReport* report);
    void JudgeGrade(uint8_t grade);
    void JudgeNormal(uint8_t grade);
    void JudgeShowTime(uint8_t grade);
    // The own dancer's combo after a grade, and a miss counted, with their milestones.
    void GradeCombo(CDancer& d, uint8_t grade);
    void MissMilestone();
    // A grade counted on the own dancer (a perfect only where `perfects`), a miss with its
    // milestone.
    void CountGrade(CDancer& d, uint8_t grade, bool perfects);
    // A grade's life and energy for the own dancer, and the grade counted for the results.
    void GradeLife(CDancer& d, uint8_t grade);
    // The low-life voice once a grade has taken the own dancer's life below 100.
    void WarnLowLife(int32_t hpBefore);
    virtual void OnComboAck(CMsg& msg);
    void OnMilestoneAck(CMsg& msg);
    void ShowMilestone(uintptr_t index, uintptr_t code, uintptr_t);
    virtual void ReportStep();
    void ReportStepShowTime();
    // A finished group's report (the ShowTime form in ShowTime rooms) and the next steps.
    void SendStepReport(bool showTimeRoom);
    // At the step after the ShowTime key: the own ShowTime dance of the level reached.
    void StartOwnShowTimeDance();
    void StepOtherDancers(bool showTimeRoom);
    void StepOwnDancer(float rate, bool inPlay);
    void SendDeathReport();
    virtual void CheckDeath();
    // Alone at the start: the own death ends the player's play at once.
    void OwnDeathAlone();
    // Each dancer whose life has just gone is out (the own one reports it); true when the
    // own dancer was among them.
    bool MarkNewDeaths();
    // Every player is out (a spectator's play ends with them).
    void EveryoneOut();
    // The own out animation: started (out state 1), then a frame each 300 ms until done.
    void StepOutAnimation();
    void MarkDeadDancers();
    void OnMarkedNote(int32_t* column);
    void OnSongReady(int, CNewNote*);
    uint32_t GetElapsedTime(uint32_t* out = nullptr) const;
    void SendReady();
    void SendMarkedNotes();
    void OnMarkedNotesAck(CMsg& msg);
    float GroupLength(uint32_t step) const;
    uint32_t GroupValue(uint32_t step) const;
    uint32_t StepCount() const;
    void ResetGradeCounts();

    int32_t m_hpTable[4] = {};
    uint32_t m_gradeCount[4] = {};
    std::vector<uint8_t> m_gradeLog;
    uint32_t m_attackNotes = 0;
    uint32_t m_attackHits = 0;
    int32_t m_displayCombo = 0;
    float m_lastStepRate = 1.0f;
    int32_t m_deathState = 0;
    uint32_t m_deathTime = 0;
    uint32_t m_deadCount = 0;
    std::vector<uint32_t> m_outFrames;
    uint32_t m_outFrameCount = 0;
    uint32_t m_outState = 0;
    uint32_t m_outFrame = 0;
    uint32_t m_milestoneTick = 0;
    uint32_t m_milestoneTime = 0;
    uint32_t m_milestoneFrame[kPlaces] = {};
    uint32_t m_milestoneSizeStep[kPlaces] = {};
    std::vector<uint32_t> m_milestoneFrames[kPlaces];
    CSoundObj m_sound;
    struct RemoteStep {
        uint32_t step;
        float rate;
    };
    std::deque<RemoteStep> m_remoteSteps[kPlaces];

    // ---- Players, avatars and scoreboard (match-players) --------------------------------
    void SetUpMatch();
    void CreateDancers();
    void UpdateLeaders();
    void UpdateTeamLeaders();
    // The best of a team row becomes its front dancer when it beats the one in front (or
    // that one has left); true when a swap starts. A row whose team has gone has none.
    bool ChooseTeamLeader(uint8_t row, uint32_t now);
    // A front dancer that left hands the front spot to its best teammate at once, before
    // the board is drawn without its team.
    void ReplaceLeftLeader(uint8_t place);
    // The dancer standing at a place (null for none).
    CDancer* LeaderDancer(int32_t place) const;
    // A running swap of a front spot moves its two dancers (true while it runs); a new one
    // sends the new leader to the front point and the old to where the new one stood.
    struct LeaderSwap;
    bool StepLeaderSwap(LeaderSwap& swap, uint32_t now);
    void StartLeaderSwap(LeaderSwap& swap, int32_t candidate, int32_t leader, const float front[3],
                         const CDancer& newer, bool recordOld, uint32_t now);
    // Every dancer dances its frame; the leader slots follow the front spots.
    void DanceWithLeaders();
    void UpdateDancerTrails();
    void UpdateReplayDancers();
    void SortNameLayers();
    virtual void RefreshScoreBoard();
    void RefreshSpectators();
    // The screen and camera work of 4028 after the round flow's part.
    void GoScreenSetUp();
    void OnServerTimeAck(CMsg& msg);
    void OnResultListAck(CMsg& msg);
    void ShowMatchResult();
    // The place standing on a scoreboard row (kNone for none), and the own row.
    uint8_t PlaceOnRow(int32_t row) const;
    uint8_t OwnRow() const;
    // The stage point a dancer stands on (false: none, it stands at (0, 0, 0)).
    bool StagePointOf(uint8_t place, float out[3]) const;

    std::unique_ptr<CCamera> m_cameras[kPlaces];
    struct LeaderSwap {
        uint32_t running = 0;
        uint32_t newPlace = 0;
        uint32_t oldPlace = 0;
        float newTarget[3] = {};
        float oldTarget[3] = {};
    };
    LeaderSwap m_leaderSwaps[3];
    uint32_t m_swapStartTime = 0;
    std::unique_ptr<CStageScene> m_pStageScene;
    CDancer* m_pMyDancer = nullptr;
    CDancer* m_dancers[kPlaces] = {};
    CDancer* m_dancerByPlace[kPlaces] = {};
    uint32_t m_dancerCount = 0;
    uint32_t m_playerCountAtStart = 0;
    int32_t m_leaderPlace[3] = {-1, -1, -1};
    int32_t m_leaderSlot[3] = {-1, -1, -1};
    uint32_t m_teamOrder[3] = {};
    CStatisticDlg* m_pResultDlg = nullptr;
    uint8_t m_placeToDancer[kPlaces] = {kNone, kNone, kNone, kNone, kNone, kNone};
    uint8_t m_myDancerIndex = kNone;
    uint8_t m_isSpectator = 0;
    uint8_t m_teamPlay = 0;
    // The room's team layout as the match began: the board may lower m_teamPlay, the
    // dancers keep standing in this layout's rows.
    uint8_t m_teamLayout = 0;
    uint32_t m_trailTexture = 0;
    std::vector<uint32_t> m_arrowFrames;
    int32_t m_firstFrame = 0;
    CReplay* m_pReplay = nullptr;
    uint8_t m_deviceZeroPlayers = 0;
    int32_t m_rank[kPlaces] = {-1, -1, -1, -1, -1, -1};
    int32_t m_rankDevice1[kPlaces] = {-1, -1, -1, -1, -1, -1};
    int32_t m_rankDevice0[kPlaces] = {-1, -1, -1, -1, -1, -1};
    uint8_t m_boardRow[kPlaces] = {kNone, kNone, kNone, kNone, kNone, kNone};
    int32_t m_roomMode = 0;
    uint8_t m_showTime = 0;
    uint8_t m_leanView = 0;
    // Per place 0-5: the team row its dancer stands in (kNone none) and its stage point
    // (by place, so a dancer renumbered by 3007 keeps them).
    uint8_t m_rowOfPlace[kPlaces] = {kNone, kNone, kNone, kNone, kNone, kNone};
    float m_pointOfPlace[kPlaces][3] = {};

    // ---- Item battle and keys (match-players) -------------------------------------------
    virtual void OnKeyDown(uintptr_t key, uintptr_t flags, uintptr_t);
    void OnKeyUp(uintptr_t, uintptr_t, uintptr_t);
    bool UseItemSlot(uint8_t slot);
    void StartShowTime(bool space);
    void OnShowTimeAck(CMsg& msg);
    void OnItemUseAck(CMsg& msg);
    void OnItemEndAck(CMsg& msg);
    void OnItemHitAck(CMsg& msg);
    virtual void OnLeaveAck(CMsg& msg);
    void OnEffectFinished(uintptr_t effect, uintptr_t, uintptr_t);

    int32_t m_chatFocus = 1;
    int32_t m_cameraIndex = -1;
    uint8_t m_keyFlag = 1;
    uint8_t m_itemByte0 = 0;
    uint8_t m_itemByte1 = 0;
    // The scoreboard row's item icon of a dancer.
    void RefreshItemIcon(uint8_t dancer);
    // The six portraits hidden, the place's shown with the item's face paint and motion.
    void ShowItemPortrait(uint8_t place, uint8_t item);
    void StartSelfItemEffects(uint8_t item);

    // ---- Chat (match-players) -----------------------------------------------------------
    // Binds the chat controls and fills the lists (on the loader thread, in Load2DInterface).
    void BindChat();
    // The "/r " shortcut of the chat entry (first steps of MainStep).
    void StepChatShortcut();
    // Saves the three lists into the chat histories (Leave).
    void SaveChatLists();
    void OnChatEditEnter(uintptr_t, uintptr_t, uintptr_t);
    void SendChat();
    void OnSpeakerButton(uintptr_t, uintptr_t, uintptr_t);
    void OnChatModeButton(uintptr_t control, uintptr_t, uintptr_t);
    void OnChatListSelect(uintptr_t, uintptr_t, uintptr_t);
    void OnExpressionButton(uintptr_t, uintptr_t, uintptr_t);
    void OnExpressionPicked(uintptr_t, uintptr_t, uintptr_t);
    void OnChatWindowPress(uintptr_t control, uintptr_t, uintptr_t);
    // Up and Down recall (true when the key was taken).
    bool RecallChatLine(bool up);
    void OnRoomChatAck(CMsg& msg);
    void OnWhisperAck(CMsg& msg);
    void OnWhisperResultAck(CMsg& msg);
    void OnSmallSpeakerAck(CMsg& msg);
    void OnBigSpeakerAck(CMsg& msg);
    void OnFamilyChatAck(CMsg& msg);

    // The chat panel in its playing form; its lines and friend names are every playing
    // state's (state/play/PlayChatLines.h).
    std::unique_ptr<CLobbyChatPanel> m_chatPanel;
    uint32_t m_chatMode = 0;
    uint8_t m_chatTarget = 0;
    std::string m_chatReplyText;
    CWordFilter m_wordFilter;
};
