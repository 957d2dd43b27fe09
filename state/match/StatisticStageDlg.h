// The stage result dialog: after a stage, ten seconds to go on (4056 {1}) or stop (4056 {0}
// and the quit question); at the end of a run the results table, revealed row by row, with
// the own experience counted up and the win or lose picture. It never changes the state:
// the stage playing state reads its flags and deletes it once it is done (closed).
#pragma once

#include <cstdint>
#include <vector>

#include "2DControl/DialogBase.h"

class CMsg;
class CPlayerInfo;

class CStatisticStageDlg : public CDialogBase {
public:
    static constexpr int kRows = 5;
    static constexpr int kStages = 5;
    static constexpr uint32_t kStepMs = 10000;
    static constexpr uint32_t kCloseAfterMs = 30000;

    // The room mode is not used; table mode 1 makes the prize OK show the results table.
    CStatisticStageDlg(uint8_t roomMode, uint8_t tableMode);
    ~CStatisticStageDlg() override;

    void ShowExtraControls() override;
    // Esc does nothing here.
    void OnEscape() override {}

    void SetRowCount(int32_t rows) { m_rowCount = rows; }
    // Starts the ten-second step.
    void SetStagePassed(bool passed);
    // Row 0-4 of the table for a record on place with its rank (1-based, 255 none) and the
    // stages it passed; other rows are not shown.
    void AddRow(const CPlayerInfo& record, uint8_t place, uint8_t rank, int32_t row,
                uint8_t passedCount, uint8_t extra);
    // The match prize (2507).
    void OnNetMessage(CMsg& msg);

    void OnPrizeOkClick(uintptr_t = 0, uintptr_t = 0, uintptr_t = 0);
    void OnContinueClick(uintptr_t = 0, uintptr_t = 0, uintptr_t = 0);
    void OnStopClick(uintptr_t = 0, uintptr_t = 0, uintptr_t = 0);
    void OnOkClick(uintptr_t = 0, uintptr_t = 0, uintptr_t = 0);
    void OnSaveRecordClick(uintptr_t = 0, uintptr_t = 0, uintptr_t = 0) { saveReplay = true; }
    void AskQuit();
    void OnQuitAnswer(uintptr_t answer);

    // Written and read by the stage playing state.
    uint8_t stageNumber = 0;      // 0-4, written before the first Show
    uint32_t stepClock = 0;       // timeGetTime of the current step; 0 = no countdown
    uint32_t revealPhase = 0;     // 0 idle, 1-7 the reveal
    bool saveReplay = false;
    bool continued = false;
    bool stopped = false;
    bool quit = false;

    // What tests read.
    bool Passed() const { return m_passed; }
    bool Won() const { return m_won; }
    int32_t RevealedRows() const { return m_revealed; }
    uint32_t ExperienceTarget() const { return m_expTarget; }

protected:
    void Initialize() override;
    void Update() override;

private:
    void UpdateReveal();
    void UpdateStep();
    void UpdateAutoClose();
    bool RevealAfter(uint32_t ms);
    void Done() { m_closed = true; }

    uint8_t m_tableMode;
    bool m_passed = false;
    uint32_t m_autoCloseStart = 0xFFFFFFFFu;
    uint32_t m_expTarget = 0;
    bool m_won = false;
    bool m_winLoseShown = false;
    int32_t m_revealed = 0;
    int32_t m_rowCount = 0;
    uint32_t m_revealClock = 0;
    std::vector<uint32_t> m_marks; // frame 0 passed, frame 1 not
};
