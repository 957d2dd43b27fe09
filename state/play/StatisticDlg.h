// The results dialog of a song: up to six rows revealed one after another, the own
// experience counted up, the win or lose banner and the level-mission reminder; it closes
// on OK or 30 s after the first row and names the state that follows (3 lobby, 6 room,
// 16 ranking page). Opening it sends 4016 {u8 0, u8 level flag[, u8 pet counter]}.
#pragma once

#include <cstdint>
#include <vector>

#include "2DControl/DialogBase.h"
#include "state/play/PlayControls.h"
#include "system/Eft3DMgr.h"

class CMsg;

struct ResultRow;
namespace Ctl2D {
class CCtlBase;
}

class CStatisticDlg : public CDialogBase {
public:
    static constexpr int kRows = 6;
    static constexpr uint32_t kCloseAfterMs = 30000;

    CStatisticDlg(uint8_t layoutKind, uint8_t missionDone, uint8_t petCounter);
    ~CStatisticDlg() override;

    void SetSpectator(bool spectator) { m_spectator = spectator; }
    void SetRowCount(int rows) { m_rowCount = rows; }
    // Fills row 0-5 (later rows count only); the hit rate goes back into the row.
    void SetPlayerRow(ResultRow& row, int index);
    // The song's name, level for the room's difficulty and speed factor.
    void ShowSongLabels();
    // The team results: the best score, the winners' first row, no banner when all tied.
    void SetBestScore(int score);
    void MarkFirstRow();
    void HideResultBanners();
    void OnOkClick(uintptr_t = 0, uintptr_t = 0, uintptr_t = 0);
    void OnSaveRecordClick(uintptr_t = 0, uintptr_t = 0, uintptr_t = 0) { saveReplay = true; }
    // The match server's prizes (2507): medal, piece and gift pack panels in turn.
    void OnMatchPrizeAck(CMsg* msg);

    bool saveReplay = false;
    int32_t nextState = 6;
    uint32_t petBonusCount = 0;

    // What tests read.
    int RevealPhase() const { return m_phase; }
    int RevealedRows() const { return m_revealed; }
    bool Won() const { return m_won; }
    bool Sent4016() const { return m_sent; }
    const CEft3DHandle& Firework(int i) const { return m_fireworks[i]; }

protected:
    void Initialize() override;
    void Update() override;

private:
    Ctl2D::CCtlBase* Find(const char* format, int n = -1) const;
    void ShowMissionTexts();
    // Phase 2 of the pet layout: the pet's experience bar and gain.
    void RevealPetExperience();
    void Closing(bool byOk);
    // Every 4000 ms of the prize timer the next prize panel takes over.
    void StepPrizes();
    // The item's picture in a prize panel's control: an avatar view shows its model's
    // picture, another control its background.
    void ShowPrizePicture(driven::Name<Ctl2D::CCtlAvtShow, driven::kResults> control,
                          int32_t item);

    uint8_t m_layoutKind;
    uint8_t m_levelFlag;
    uint8_t m_petCounter;
    bool m_spectator = true;
    int m_rowCount = 0;
    int m_revealed = 0;
    int m_phase = 1;
    uint32_t m_revealTimer = 0;
    uint32_t m_firstRowTime = 0xFFFFFFFFu;
    bool m_firstRow = false;
    bool m_allFirst = true;
    bool m_noneRanked = true;
    bool m_won = false;
    bool m_noBanner = false; // HideResultBanners found every row first
    bool m_sent = false;
    uint32_t m_expGained = 0;
    uint32_t m_expBonus = 0;
    bool m_showTime = false; // the room's flag, cleared once the layout is open
    bool m_moveUp = false;   // the level-test sub-mode's rows
    bool m_petLayout = false;
    uint32_t m_petLevel = 0;
    int32_t m_petExp = 0;
    uint32_t m_petLevelUp = 0;
    uint32_t m_petExpGained = 0;
    uint8_t m_missionPending = 0;
    int32_t m_ownLevel = 0;
    std::vector<uint32_t> m_gradePictures;
    CEft3DHandle m_fireworks[9]; // the match winner's
    bool m_medal = false;
    bool m_piece = false;
    bool m_gift = false;
    uint32_t m_prizeTimer = 0;
};
