// The login screen (state 1): takes the account and the password, connects to the login
// server of the command line, sends the login request and, once the server has accepted
// it and sent the scene byte, hands over to the server selection.
#pragma once

#include <cstdint>
#include <string>

#include "state/StateBase.h"

class CQuitDlg;
namespace Ctl2D {
class CCtlBase;
class CCtlEdit;
class CCtl3StateButton;
class CCtlWebBrowse;
} // namespace Ctl2D

class CStateLogin : public IState {
public:
    static constexpr uint16_t kProtocol = 6;
    static constexpr uint32_t kConnectTimeoutMs = 30000;
    static constexpr uint32_t kFadeMs = 1000;
    // The remembered account: raw name bytes, no terminator; at most this many are read.
    static constexpr const char* kSavedAccountFile = "login.dat";
    static constexpr std::size_t kSavedAccountBytes = 20;

    CStateLogin();
    ~CStateLogin() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    // What tests look at.
    bool HasQuitDialog() const { return m_quitDlg != nullptr; }
    bool IsRequestSent() const { return m_requestSent; }
    int32_t GetConnectStart() const { return m_connectStart; }
    // The copies of the typed texts: empty outside an attempt.
    const std::string& HeldAccount() const { return m_account; }
    const std::string& HeldPassword() const { return m_password; }

    void OnLoginClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnEditEnter(uintptr_t control, uintptr_t param);
    void OnQuitClick(uintptr_t code, uintptr_t control, uintptr_t param);
    void OnRegisterClick(uintptr_t code, uintptr_t control, uintptr_t param);

private:
    void TryLogin();
    void OnLoginAck(CMsg& msg);
    void SaveAccount();
    void LoadSavedAccount();
    // Ends an attempt: the typed copies are wiped and freed.
    void ForgetTexts();
    void ShowBox(int type, const char* utf8Text);

    Ctl2D::CCtlEdit* m_userName = nullptr;
    Ctl2D::CCtlEdit* m_passwordEdit = nullptr;
    Ctl2D::CCtl3StateButton* m_saveId = nullptr;
    Ctl2D::CCtlWebBrowse* m_browser = nullptr;
    CQuitDlg* m_quitDlg = nullptr;
    int32_t m_connectStart = 0; // 0 none yet, -1 request sent, else the first pending frame
    std::string m_account;
    std::string m_password;
    bool m_requestSent = false;
    bool m_switchPending = false;
    int m_nextState = -1;
    bool m_reenable = false;
};
