// The server and channel selection (state 2): asks for the server names, the channel
// list and the player's options, shows nine servers a page and fifteen channels a page
// with a load bar and a busy marker each, lets the player choose the input device and
// enters a channel (1004, and on its answer the lobby), or a match server through the
// web page state. A new account gets the new-player dialog first, then the tutorial
// choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/StateBase.h"

class CNewPlayerDlg;
class CTeachingDlg;
namespace Ctl2D {
class CCtlBase;
class CCtl3StateButton;
class CCtlLabel;
class CCtlProgressBar;
class CCtlStatic;
class CCtlWebBrowse;
class CEftBase;
class IEffect;
} // namespace Ctl2D

class CStateLobbySel : public IState {
public:
    static constexpr int kServerButtons = 9;
    static constexpr int kChannelButtons = 15;
    static constexpr int kServerNames = 50;
    static constexpr uint32_t kFadeMs = 1000;

    CStateLobbySel();
    ~CStateLobbySel() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    // Handlers (code 1 = a press of the left button).
    void OnServerClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnChannelClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnChannelDoubleClick(uintptr_t control, uintptr_t param);
    void OnEnterClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnQuitClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnTeachClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnDeviceClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnPrevChannelPage(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnNextChannelPage(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnPrevServerPage(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnNextServerPage(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnOpenTransFormEnd(uintptr_t effect);
    void OnCloseTransFormEnd(uintptr_t effect);

    void ShowServerPage(int page);
    void ShowChannelPage(int page);

    // What tests look at.
    int GetChannelPage() const { return m_channelPage; }
    int GetChannelPages() const { return m_channelPages; }
    int GetServerPage() const { return m_serverPage; }
    int GetServerPages() const { return m_serverPages; }
    int GetSelectedChannel() const { return m_selectedChannel; }
    bool IsSelectionEnabled() const { return m_selectionEnabled; }
    bool IsRequestInFlight() const { return m_requestInFlight; }
    bool IsSwitchPending() const { return m_switchPending; }
    int GetNextState() const { return m_nextState; }
    bool IsOpeningEnded() const { return m_openEnded; }
    const std::vector<std::string>& GetServerNames() const { return m_serverNames; }
    CNewPlayerDlg* GetNewPlayerDlg() const { return m_newPlayerDlg; }
    CTeachingDlg* GetTeachingDlg() const { return m_teachingDlg; }
    // The selection that outlives the state (-1, -1, 1 at start).
    static void ResetRemembered();
    static int RememberedServer();
    static int RememberedChannel();
    static int RememberedChannelPage();

private:
    void EnterChannel();
    void OnChannelListAck(CMsg& msg);
    void OnServerNamesAck(CMsg& msg);
    void OnTeachingInfoAck(CMsg& msg);
    void OnEnterChannelAck(CMsg& msg);
    void StartOpening();
    void StartClosing();
    void ShowBox(int type, const char* utf8Text);
    void EnableBrowser(bool enabled);
    void RefreshList();
    // Index of the first checked button of a row (count when none).
    static int FirstChecked(Ctl2D::CCtl3StateButton* const* buttons, int count);
    static void CheckOnly(Ctl2D::CCtl3StateButton* const* buttons, int count, int index);
    int ServerIndex() const;
    void FindControls();

    Ctl2D::CCtl3StateButton* m_servers[kServerButtons] = {};
    Ctl2D::CCtl3StateButton* m_channels[kChannelButtons] = {};
    Ctl2D::CCtlStatic* m_busy[kChannelButtons] = {};
    Ctl2D::CCtlProgressBar* m_bars[kChannelButtons] = {};
    Ctl2D::CCtl3StateButton* m_keyboardMode = nullptr;
    Ctl2D::CCtl3StateButton* m_blanketMode = nullptr;
    Ctl2D::CCtlBase* m_keyboardSelected = nullptr;
    Ctl2D::CCtlBase* m_blanketSelected = nullptr;
    Ctl2D::CCtlLabel* m_curPage = nullptr;
    Ctl2D::CCtlLabel* m_maxPage = nullptr;
    Ctl2D::CCtlLabel* m_curServerPage = nullptr;
    Ctl2D::CCtlLabel* m_maxServerPage = nullptr;
    Ctl2D::CCtlBase* m_hint = nullptr;
    Ctl2D::CCtlBase* m_webPos = nullptr;
    Ctl2D::IEffect* m_transitions[6] = {}; // 11, 12, 21, 22, 31, 32
    Ctl2D::CCtlWebBrowse* m_browser = nullptr;

    int m_channelPage = 1;
    int m_channelPages = 0;
    int m_serverPage = 1;
    int m_serverPages = 0;
    int m_selectedServer = -1;
    int m_selectedChannel = -1;
    bool m_hintUnshown = true;
    bool m_deviceKeyboard = true;
    bool m_switchPending = false;
    bool m_leave = false;
    bool m_openStarted = false;
    bool m_openEnded = false;
    bool m_browserAttached = false;
    bool m_browserDisabled = false;
    bool m_refreshDue = false;
    bool m_selectionEnabled = false;
    bool m_requestInFlight = false;
    int m_nextState = -1;
    CNewPlayerDlg* m_newPlayerDlg = nullptr;
    CTeachingDlg* m_teachingDlg = nullptr;
    std::vector<std::string> m_serverNames;
};
