// The house computer: the player's own record on three pages (personal data with the
// avatar and the editable details, statistics with the graph of recent results, and the
// per-song records by device and difficulty), filled from the server's replies.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

class CMsg;
class CPlayerInfo;

namespace Ctl2D {
class CCtlLineGraph;
}

class CHouseComputerDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HouseComputerDlg.xml";
    static constexpr int32_t kRowsPerPage = 10;

    CHouseComputerDlg();
    ~CHouseComputerDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg);

    void OnUserInfoPage();
    void OnStatisticPage();
    void OnMusicListPage();
    void OnMusicPage(uintptr_t, uintptr_t sender);
    void OnModeSelect(uintptr_t, uintptr_t sender);
    void OnLevelSelect(uintptr_t, uintptr_t sender);
    void OnSubmit();

    uint8_t Device() const { return m_device; }
    uint8_t Difficulty() const { return m_difficulty; }
    int32_t Page() const { return m_page; }
    int32_t PageCount() const { return m_pageCount; }
    int32_t Matched() const { return m_matched; }
    Ctl2D::CCtlLineGraph* Graph() const { return m_graph; }

protected:
    void Initialize() override;

private:
    void OnPlayerInfoAck(CMsg& msg);
    void OnSaveInfoAck(CMsg& msg);
    void OnSongRecordAck(CMsg& msg);
    void OnHistoryAck(CMsg& msg);
    void RequestSongRecords();
    void ShowPage(int which);
    void FillRecord(const CPlayerInfo& r, bool details);

    uint8_t m_device = 0;
    uint8_t m_difficulty = 0;
    uint32_t m_perfectPicture = 0;
    uint32_t m_emptyPicture = 0;
    uint32_t m_font = 0;
    int32_t m_matched = 0;
    int32_t m_page = 1;
    int32_t m_pageCount = 0;
    Ctl2D::CCtlLineGraph* m_graph = nullptr; // owned by the control tree
};
