// The web page state (16): one outside page, chosen by the client configuration's page
// code, in the web control over the layout's position control. It is the way to the
// registration and the player's pages, and the entry to match servers: on the match page
// its enter button sends the channel request itself and its answer leads to the match
// lobby. After a match the player is told the match is over.
#pragma once

#include <cstdint>
#include <string>

#include "state/StateBase.h"

namespace Ctl2D {
class CCtlBase;
class CCtlWebBrowse;
} // namespace Ctl2D

class CStateWeb : public IState {
public:
    static constexpr uint32_t kFadeMs = 1000;
    static constexpr const char* kLayout = "StateWeb\\StateWeb.xml";
    static constexpr const char* kFolder = "StateWeb\\";

    CStateWeb();
    ~CStateWeb() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    void OnCloseClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnEnterClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnBackClick(uintptr_t code, uintptr_t control, uintptr_t param);
    // A closed notice: the page shows again.
    void OnNoticeClosed(uintptr_t result);

    // What tests look at.
    const std::string& GetAddress() const { return m_address; }
    Ctl2D::CCtlWebBrowse* GetBrowser() const { return m_browser; }
    Ctl2D::CCtlBase* GetPositionControl() const { return m_pos; }
    int GetPreviousState() const { return m_previous; }
    int GetNextState() const { return m_nextState; }
    bool IsLeaving() const { return m_leaving; }
    bool IsPageSetUp() const { return m_pageSetUp; }

private:
    void OnEnterChannelAck(CMsg& msg);
    void SetUpPage();
    void ShowNotice(const char* utf8Text);
    void StartLeaving();

    Ctl2D::CCtlBase* m_close = nullptr;
    Ctl2D::CCtlBase* m_next = nullptr;
    Ctl2D::CCtlBase* m_enter = nullptr;
    Ctl2D::CCtlBase* m_back = nullptr;
    Ctl2D::CCtlBase* m_normalWeb = nullptr;
    Ctl2D::CCtlBase* m_matchWeb = nullptr;
    Ctl2D::CCtlBase* m_pos = nullptr;
    Ctl2D::CCtlWebBrowse* m_browser = nullptr; // the layout's tree owns it
    std::string m_address;
    int m_previous = 0;
    int m_nextState = -1; // -1: back to the previous state
    bool m_leaving = false;
    bool m_pageSetUp = false; // once per visit, with or without a position control
};
