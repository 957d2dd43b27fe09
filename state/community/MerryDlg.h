// The wedding hall: a single player proposes to another with a ring from the bag and a
// vow; a married player asks for a divorce or proposes a change of the couple's ring.
// The other player's answers come through the square's boxes and the mail dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"

class CMsg;
namespace Ctl2D {
class CCtlLabel;
class CCtlReportList;
} // namespace Ctl2D

class CMerryDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "MerryDlg\\MerryDlg.xml";
    static constexpr int kPages = 8;
    static constexpr int kTabs = 8;

    struct OwnedRing {
        uint8_t ring = 0;
        std::string name; // the bag item's name
    };

    CMerryDlg();
    ~CMerryDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void OnEscape() override { Close(); }

    void OnNetMessage(CMsg& msg);
    void OnFriendListAck(CMsg& msg);
    void OnProposeAck(CMsg& msg);
    void OnDivorceAck(CMsg& msg);
    void OnRingChangeRequestAck(CMsg& msg);
    void OnApplicationInfo(CMsg& msg);

    // A tab button's click (the control that fired it).
    void OnTabClick(uintptr_t ignored, uintptr_t control, uintptr_t value);
    void OnTab(int tab);
    void OnBackClick();
    void OnSendClick();
    void OnCancelApplicationClick();
    void OnRequestConfirm(uintptr_t result);
    void OnRingChangeConfirm(uintptr_t result);
    void OnFriendClick();
    void OnFriendPick();
    void OnRingClick();
    void OnRingPick();
    void OnRing1Click();
    void OnRing1Pick();

    int32_t Page() const { return m_page; }
    uint8_t ChosenRing() const { return m_chosenRing; }
    const std::vector<OwnedRing>& OwnedRings() const { return m_rings; }
    const CMsg* Prepared() const { return m_prepared.get(); }

protected:
    void Initialize() override;
    void Update() override;

private:
    void SetPage(int32_t page);
    // The tab buttons a player of this marital status has.
    void ShowTabs();
    void PickRing(Ctl2D::CCtlReportList* list, Ctl2D::CCtlLabel* label);

    std::unique_ptr<CMsg> m_prepared;
    std::vector<OwnedRing> m_rings;
    uint8_t m_chosenRing = 0;
    int32_t m_page = 0;
    uint8_t m_pageChanged = 0;
};
