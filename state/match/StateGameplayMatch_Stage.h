// The stage playing state (id 12): the match playing state on a stage server, where the
// players dance up to five stages against a computer opponent in place 0 whose score grows
// evenly towards each stage's target. Between stages the stage result dialog asks each
// player to go on or stop; the server's verdicts (4060), choices (4057) and final ranking
// (4063) drive the run.
//
// Files by concern: StagePlayState (life, per-frame step, dispatcher, start, leaving and
// keys), StageOpponent (set-up, judging, the tug-of-war bar, stage events, the stage end),
// StageScoreBoard (the other players' scores, the step reports and the opponent's steps),
// StageDeaths (who is out and the walk to the out spots),
// StageContinuation (the dialog, 4057, 4060, 4063, the next stage).
#pragma once

#include <cstdint>
#include <vector>

#include "state/match/StateGameplayMatch.h"

class CStatisticStageDlg;

class CStateGameplayMatch_Stage : public CStateGameplayMatch {
public:
    static constexpr uint32_t kStateId = 12;
    static constexpr int kCostumes = 4;

    CStateGameplayMatch_Stage();
    ~CStateGameplayMatch_Stage() override;

    // ---- Life, per-frame step, dispatcher (StagePlayState) --------------------------------
    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override {}
    void NoMilestone(uintptr_t, uintptr_t, uintptr_t) {}
    // The stage dialog's 2507 and the run's 2512, 4057, 4060 and 4063.
    void OnOwnMessage(CMsg& msg) override;

    void OnMatchStartAck(CMsg& msg) override;
    void OnStageReadyAck(CMsg& msg);
    void OnGoAck(CMsg& msg) override;
    bool RoundsCarryGrids() const override;
    bool RoundHpTable() const override;
    void TakeRoundData(uint8_t round, const match::RoundData& d, const SongRecord& rec) override;
    void OnNextRoundAck(CMsg& msg) override;
    void OnLeaveAck(CMsg& msg) override;
    void OnKeyDown(uintptr_t key, uintptr_t flags, uintptr_t) override;
    // 3005, the camera back to the default, the 1000 ms fade (Ctrl+Q, the quit answer).
    void LeaveRun();
    // True when the frame ends here (the song's end, waiting for the next stage).
    bool StepStagePlaying();

    // ---- Opponent, dancers and stage score (StageOpponent) --------------------------------
    // Once per run (a second 2512 or 2506 would build the dancers twice).
    void SetUpStage();
    void StepDancers();
    // The song of the current stage starts; the stage's counters are reset.
    void StartStage();
    void OnJudge(JudgeReport* report) override;
    void JudgeStage(uint8_t grade);
    void ResetStageCounters();
    void UpdateStageProgress();
    // The front stage event of the current stage fires when the song's remaining seconds
    // reach its time; one a frame.
    void FireStageEvent(uint32_t remainingSec);
    void UpdateStageEnd();
    void ShowStageResult();

    // ---- Deaths (StageDeaths) ---------------------------------------------------------------
    void CheckDeath() override;
    void MoveOutDancers();
    void MoveDancerIndex(uint8_t from, uint8_t to) override;
    uint32_t m_outTimeOf[kPlaces] = {};
    uint32_t m_outSpotOf[kPlaces] = {};

    // ---- Running scores (StageScoreBoard) --------------------------------------------------
    void OnScoreBoardAck(CMsg& msg) override;
    void ReportStep() override;
    void RefreshScoreBoard() override;
    void OnComboAck(CMsg& msg) override;

    bool m_stageSetUp = false;
    int32_t m_stageScore = 0;
    int32_t m_opponentProgress = 0;
    uint32_t m_noteCount = 0;
    uint32_t m_judgedNotes = 0;
    uint32_t m_stageEndPhase = 0;
    uint32_t m_stageEndMotionsDone = 0;
    uint8_t m_stageEndMotionsSeen = 0; // dancer indexes counted in phase 6
    // The sound of the stage end has been played for this stage (room modes without the
    // end motions would replay it every frame).
    bool m_stageEndSoundPlayed = false;
    std::vector<uint32_t> m_freeOutSpots;
    std::vector<uint32_t> m_portraitFrames; // "GamePlay\touxiang.an"
    std::vector<uint32_t> m_awardFrames;    // "GamePlay\award.an"

    // ---- Stage results and continuation (StageContinuation) -------------------------------
    // Deletes an open dialog first; the stage number is the stage index.
    void OpenStageDialog(uint8_t tableMode);
    // The run ends with this stage's dialog: the player is out of it, the fifth stage was
    // played or the ranking has come (its prize OK then shows the results table).
    bool FinalStageDialog() const;
    // True when the frame ends here (the dialog quit).
    bool StepStageDialog();
    void OnStageContinueAck(CMsg& msg);
    void BeginNextStage();
    void OnStagePassAck(CMsg& msg);
    void OnStageRankingAck(CMsg& msg);

    CStatisticStageDlg* m_pStageDlg = nullptr;
    uint32_t m_stageDlgMade = 0;
    uint8_t m_stageResultReceived = 0;
    uint8_t m_ownDialogPending = 1;

    // Stage controls.
    Ctl2D::CCtlProgressBar* m_meProgress = nullptr;
    Ctl2D::CCtlProgressBar* m_npcProgress = nullptr;
    Ctl2D::CCtlBase* m_progressCenter = nullptr;
    Ctl2D::CCtlStatic* m_portraitL = nullptr;
    Ctl2D::CCtlStatic* m_portraitR = nullptr;
};
