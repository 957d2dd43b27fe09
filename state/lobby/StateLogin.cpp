/*
 * Runs the login screen as a chain of steps spread over frames. A click on OK or Enter in an edit
 * copies the typed texts and starts a connection; MainStep then polls it and either sends request
 * 1000 once it is up or gives up after the timeout. The answer 1001 is judged in OnLoginAck, which
 * starts the fade and sends 2066, and message 2067 names the next state. MainStep changes the
 * state only when the fade has finished. m_requestSent, m_connectStart and the net handler's
 * pending flag together tell how far an attempt has come, so they have to be changed together.
 */
#include "state/lobby/StateLogin.h"

#include <cstdio>
#include <cstring>

#include "2DControl/BGMgr.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/QuitDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/net/NetCrypto.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "platform/web/Web.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyControls.h"
#include "state/lobby/WebPages.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "system/ZorException.h"

namespace {

constexpr const char* kLoginFolder = "login\\";
constexpr const char* kAdPage = "/gameweb/login_ad.html";
constexpr const char* kVersionTitle = " Season 1";

// Null without a kernel, so callers test the result before use.
INetHandler* LoginNet() {
    return g_pKernel ? g_pKernel->GetNetHandler() : nullptr;
}

// Gives 0 without a kernel or clock. MainStep reads a start of 0 as "none yet", so the timeout
// does not run then.
uint32_t LoginFrameTime() {
    return g_pKernel && g_pKernel->GetLocalTime() ? g_pKernel->GetLocalTime()->GetTime() : 0;
}

using LoginUi = screenui::Controls<driven::kLogin>;

} // namespace

CStateLogin::CStateLogin() = default;

CStateLogin::~CStateLogin() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
    // The state owns the quit dialog, which may still be open when the state goes.
    delete m_quitDlg;
    m_quitDlg = nullptr;
    ForgetTexts();
}

// Also runs at the start of an attempt, so nothing from an earlier one is mixed into the new
// request.
void CStateLogin::ForgetTexts() {
    plat::net::WipeString(m_account);
    plat::net::WipeString(m_password);
}

// Takes UTF-8, as the literals in this code are, and converts it to GBK for the box. The box is
// opened first and its text set afterwards. Type 0 is used while connecting, type 1 for results
// and errors.
void CStateLogin::ShowBox(int type, const char* utf8Text) {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(type, true);
        g_pZorUIMgr->SetMessageText(plat::Gbk(utf8Text));
    }
}

// Leave unloads the same folder; the two calls must stay a pair.
void CStateLogin::PreLoad() {
    if (g_pUIPicMgr) {
        g_pUIPicMgr->LoadPics(kLoginFolder);
    }
}

void CStateLogin::Load2DInterface() {
    Ctl2D::CCtlAvtShow::CreateHierarchy();
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr) {
        g_pZorUIMgr->OpenStateScreenById(1);
    }
}

void CStateLogin::Initialize() {
    if (g_pRenderQueue) {
        g_pRenderQueue->DeleteAllNodes();
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
        g_pZorUIMgr->CloseMessageBox();
        g_pZorUIMgr->CloseMessageScreen();
    }
    // Drops the connection of an earlier session, so a login begins from a closed one.
    if (INetHandler* net = LoginNet()) {
        net->Close();
    }
    m_switchPending = false;

    m_userName = LoginUi::Find<Ctl2D::CCtlEdit>("UserName");
    m_passwordEdit = LoginUi::Find<Ctl2D::CCtlEdit>("Password");
    m_saveId = LoginUi::Find<Ctl2D::CCtl3StateButton>("SaveID");
    if (auto* ok = screenui::Find("OK")) {
        ok->List(2).Append(MakeMemberDelegate(this, &CStateLogin::OnLoginClick));
    }
    // Both edits share the handler: Enter in the account field with no password typed ends in the
    // empty-input box of TryLogin.
    for (Ctl2D::CCtlEdit* edit : {m_userName, m_passwordEdit}) {
        if (edit) {
            edit->EnterList().Append(MakeMemberDelegate(this, &CStateLogin::OnEditEnter));
        }
    }
    if (auto* quit = screenui::Find("Quit")) {
        quit->List(2).Append(MakeMemberDelegate(this, &CStateLogin::OnQuitClick));
    }
    if (auto* reg = screenui::Find("register")) {
        reg->List(2).Append(MakeMemberDelegate(this, &CStateLogin::OnRegisterClick));
    }

    if (auto* logo = screenui::Find("logo_normal")) {
        logo->SetVisible(true);
    }
    if (auto* ver = LoginUi::Find<Ctl2D::CCtlLabel>("ver")) {
        ver->SetText((std::string(CWindowWnd::kProductName) + kVersionTitle).c_str());
    }
    // The browser covers the whole WebPos control, measured from that control's own corner. When
    // Create fails, the object is deleted before the error is raised, because nothing else holds
    // it yet.
    if (auto* webPos = screenui::Find("WebPos")) {
        auto* browser = new Ctl2D::CCtlWebBrowse;
        const RECT whole{0, 0, webPos->Width(), webPos->Height()};
        if (!browser->Create(web::HomePage(kAdPage).c_str(), &whole, webPos)) {
            delete browser;
            RaiseError(".\\state\\StateLogin", __LINE__, "CStateLogin::Initialize", "%s",
                       "Fail to create web browser!");
        }
        m_browser = browser;
    }
    // Coming back from the server selection (state 2) leaves the music as it is. Any other entry,
    // or a missing state manager, allows rotation again and asks for the next track.
    if (g_pStateMgr == nullptr || g_pStateMgr->GetPreviousStateId() != 2) {
        if (g_pSoundMgr) {
            g_pSoundMgr->bgmRotationOff = 0;
            g_pSoundMgr->bgmForceNext = 1;
        }
    }
    // A fade-out still running from the state before would leave this screen dark.
    if (g_pZorUIMgr && g_pZorUIMgr->IsFading()) {
        g_pZorUIMgr->FadeBackIn();
    }
    LoadSavedAccount();
    // The screen takes no input at first; m_reenable lets MainStep open it as soon as no fade is
    // running.
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(false);
    }
    m_reenable = true;
    if (g_pNoticeQueue) {
        g_pNoticeQueue->Clear();
    }
    if (m_userName) {
        m_userName->SetFocus();
    }
    if (g_pClientConfig) {
        g_pClientConfig->LoadServerConfig();
    }
}

void CStateLogin::Leave() {
    if (g_pUIPicMgr) {
        g_pUIPicMgr->UnloadPics(kLoginFolder);
    }
}

// The first press opens the dialog, and a press while it is open goes to the dialog itself.
// MainStep deletes it once it reports closed.
void CStateLogin::OnEscape() {
    if (m_quitDlg) {
        m_quitDlg->OnEscape();
    } else {
        m_quitDlg = new CQuitDlg;
    }
}

void CStateLogin::OnLoginClick(uintptr_t, uintptr_t, uintptr_t) {
    m_connectStart = 0;
    TryLogin();
}

void CStateLogin::OnEditEnter(uintptr_t, uintptr_t) {
    OnLoginClick(0, 0, 0);
}

void CStateLogin::OnQuitClick(uintptr_t, uintptr_t, uintptr_t) {
    // A second click while the dialog is open must not replace the pointer, or the first dialog
    // would be lost.
    if (m_quitDlg == nullptr) {
        m_quitDlg = new CQuitDlg;
    }
}

// Takes the same road as an accepted login, but to state 16 and without a connection: the fade
// starts here and MainStep makes the switch when it is done.
void CStateLogin::OnRegisterClick(uintptr_t, uintptr_t, uintptr_t) {
    m_nextState = 16;
    m_switchPending = true;
    if (g_pZorUIMgr) {
        g_pZorUIMgr->FadeOut(kFadeMs);
    }
    if (g_pClientConfig) {
        g_pClientConfig->webPageCode = 0;
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(false);
    }
    m_reenable = true;
}

// Starts an attempt without waiting for its outcome. The request itself is sent by MainStep in a
// later frame, from the copies taken here.
void CStateLogin::TryLogin() {
    ForgetTexts();
    if (m_userName) {
        m_account = m_userName->GetText();
    }
    if (m_passwordEdit) {
        m_password = m_passwordEdit->GetText();
    }
    // One empty text is enough to end the attempt, before the config or the network is touched.
    if (m_account.empty() || m_password.empty()) {
        ForgetTexts();
        ShowBox(1, "帐号密码为空,请重新输入");
        return;
    }
    if (g_pClientConfig) {
        g_pClientConfig->SetAccountName(m_account.c_str());
    }
    // A new attempt replaces a connection left open by a version mismatch: its request
    // is not this attempt's, or the next frame would take the new connection for a drop.
    m_requestSent = false;
    // With 0 the timeout counts from the first pending frame MainStep sees, not from the click.
    m_connectStart = 0;
    INetHandler* net = LoginNet();
    bool connecting = false;
    if (net) {
        // Set before Connect, so that a connection that comes up at once is already marked as
        // asked for; MainStep sends the account only while this flag is set.
        net->SetConnectPending(true);
        connecting = net->Connect(g_pClientConfig ? g_pClientConfig->GetLoginHost() : "",
                                  g_pClientConfig ? g_pClientConfig->loginPort : 0);
    }
    if (connecting) {
        ShowBox(0, "登录中……");
    } else {
        // A missing net handler ends here too, since connecting then stays false.
        ForgetTexts();
        ShowBox(1, "无法连接服务器");
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(false);
    }
}

// The order matters: the connection is looked at before the pending switch, so a drop noticed in
// this frame still cancels the change of state.
void CStateLogin::MainStep() {
    if (g_pSoundMgr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
    if (m_quitDlg) {
        m_quitDlg->Show();
        // Deleted only after Show has returned; from then on Escape or the quit button can open a
        // new dialog.
        if (m_quitDlg->IsClosed()) {
            delete m_quitDlg;
            m_quitDlg = nullptr;
        }
    }
    // The login screen keeps the keyboard: a click in its page does not take the account
    // and the password typed next.
    plat::WebBackend().ReturnKeyboard();

    INetHandler* net = LoginNet();
    if (net) {
        // The three cases exclude each other. No connection before the request was sent only means
        // that it is still being made, which is left to the timeout case; the same after sending
        // is a drop.
        const bool connected = net->IsConnected();
        if (!connected && m_requestSent) {
            // Dropped before the reply, or after an accepted reply while fading out: the
            // fade turns back in so the box can be seen, and no switch is left waiting.
            ShowBox(1, "无法登录服务器");
            net->SetConnectPending(false);
            net->Close();
            m_requestSent = false;
            m_connectStart = 0;
            m_switchPending = false;
            ForgetTexts();
            if (g_pZorUIMgr && g_pZorUIMgr->IsFading()) {
                g_pZorUIMgr->FadeBackIn();
            }
        } else if (connected && !m_requestSent && net->IsConnectPending()) {
            // Only a connection this screen asked for carries the account.
            CMsg request;
            // Reserved once: no reallocation leaves a copy of the password behind.
            request.Reserve(m_account.size() + m_password.size() + 8);
            // The protocol number sent here is the one OnLoginAck expects back.
            request.ID(1000) << m_account << m_password << kProtocol << uint16_t{0}
                             << uint8_t{0};
            net->SendMsg(request, 1, 0);
            request.Wipe();
            // Keeps the request from going out again in the next frame, and makes a later loss of
            // the connection count as a drop. The -1 below takes the attempt out of the timeout.
            m_requestSent = true;
            m_connectStart = -1;
            net->SetConnectPending(false);
            // Kept past the wipe because SaveAccount needs the name after the server has accepted
            // it, when m_account is already empty.
            g_loginAccountName = m_account;
            ForgetTexts();
        } else if (m_connectStart != -1 && net->IsConnectPending()) {
            const uint32_t now = LoginFrameTime();
            // The first pending frame only notes the time. The unsigned difference stays right
            // when the clock wraps. With a start at 1000, the frame at 31000 still waits (30000 is
            // not over the limit) and the one at 31001 times out.
            if (m_connectStart == 0) {
                m_connectStart = static_cast<int32_t>(now);
            } else if (now - static_cast<uint32_t>(m_connectStart) > kConnectTimeoutMs) {
                ShowBox(1, "连接超时……");
                m_connectStart = 0;
                net->SetConnectPending(false);
                net->Close();
                ForgetTexts();
            }
        }
    }

    // m_nextState is 2 after message 2067 or 16 after the register button; both start with a fade
    // that has to finish first.
    if (m_switchPending && g_pZorUIMgr && g_pZorUIMgr->IsFadeDone()) {
        if (g_pBGMgr) {
            g_pBGMgr->SetType(m_nextState);
        }
        if (g_pStateMgr) {
            g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
        }
        m_switchPending = false;
        g_pZorUIMgr->EnableStateScreen(false);
    }
    // Waits out the fade, so the screen takes no clicks while it is not fully shown.
    if (m_reenable && g_pZorUIMgr && !g_pZorUIMgr->IsFading()) {
        g_pZorUIMgr->EnableStateScreen(true);
        m_reenable = false;
    }
    Ctl2D::CCtlWebBrowse::HideLastPageIfGameWindowMoved();
}

void CStateLogin::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 1001:
        OnLoginAck(msg);
        break;
    // The fade was already started by OnLoginAck; this message only adds the target. One too short
    // to hold the byte changes nothing and starts no switch.
    case 2067: {
        CMsgReader r(msg);
        const auto variant = r.Get<uint8_t>();
        if (!r.Ok()) {
            r.Drop("CStateLogin::OnNetMessage");
            break;
        }
        if (g_pRoomMgr) {
            g_pRoomMgr->stageVariantByte = variant;
        }
        m_nextState = 2;
        m_switchPending = true;
        break;
    }
    default:
        break;
    }
}

// The result comes first and stands alone in a refusal, so the other fields are read only when it
// is 0. They go into locals and reach the config once the whole reply has been read.
void CStateLogin::OnLoginAck(CMsg& msg) {
    INetHandler* net = LoginNet();
    CMsgReader r(msg);
    const auto result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop("CStateLogin::OnLoginAck");
        return;
    }
    if (result != 0) {
        m_connectStart = 0;
        // Cleared so that the next MainStep does not take the connection closed here for a drop
        // and put its own box over the reason shown below.
        m_requestSent = false;
        if (net) {
            net->Close();
            net->SetConnectPending(false);
        }
        ForgetTexts();
        // Codes -5 to -2 have a text of their own; any other non-zero result, such as -1 or 3,
        // gets the general one.
        const char* text = result == -5   ? "版本错误 请下载最新客户端!"
                           : result == -4 ? "此帐号已被封!"
                           : result == -3 ? "用户已在线上!"
                           : result == -2 ? "帐号密码错误 请重新输入!"
                                          : "无法登录!";
        ShowBox(1, text);
        return;
    }
    uint16_t protocol = 0, flag = 0;
    uint8_t prompt = 0, created = 0, startingSet = 0;
    char playerName[17] = {};
    r >> protocol >> flag >> prompt >> created;
    r.Text(playerName);
    r >> startingSet;
    if (!r.Ok()) {
        r.Drop("CStateLogin::OnLoginAck"); // a cut reply changes nothing
        return;
    }
    if (g_pClientConfig) {
        g_pClientConfig->optionsPrompt = prompt;
        g_pClientConfig->characterCreated = created;
        // Copies all 17 bytes, zero fill included, so the config's field must be at least that
        // long.
        std::memcpy(g_pClientConfig->playerName, playerName, sizeof playerName);
        g_pClientConfig->startingSet = startingSet;
    }
    // The server must answer with protocol 6 and a flag of 0 or 1, which also keeps the narrowing
    // to uint8_t below without loss. A mismatch shows a box and leaves the connection open.
    if (protocol == kProtocol && flag <= 1) {
        // The file is rewritten only when the flag has changed, not at every login.
        if (g_pClientConfig && g_pClientConfig->loginFlag != flag) {
            g_pClientConfig->loginFlag = static_cast<uint8_t>(flag);
            g_pClientConfig->WriteConfigFile();
        }
        if (g_pZorUIMgr) {
            g_pZorUIMgr->FadeOut(kFadeMs);
        }
        if (net) {
            CMsg next;
            next.ID(2066);
            net->SendMsg(next, 0, 0);
        }
        // Called only after acceptance, so a refused name is not remembered.
        SaveAccount();
        if (m_passwordEdit) {
            m_passwordEdit->SetText(""); // accepted: the edit keeps it no longer
        }
    } else {
        ShowBox(1, "服务器与客户端版本不匹配!");
    }
}

// With the box unticked, a name saved earlier is removed. "wb" empties the file first, so a
// shorter name leaves no tail of a longer one.
void CStateLogin::SaveAccount() {
    if (m_saveId && m_saveId->IsChecked()) {
        if (std::FILE* file = std::fopen(kSavedAccountFile, "wb")) {
            std::fwrite(g_loginAccountName.data(), 1, g_loginAccountName.size(), file);
            std::fclose(file);
        }
    } else {
        std::remove(kSavedAccountFile);
    }
}

// A missing or empty file leaves the edit and the box as they are. From a file of 25 bytes only
// the first 20 are taken.
void CStateLogin::LoadSavedAccount() {
    std::FILE* file = std::fopen(kSavedAccountFile, "rb");
    if (file == nullptr) {
        return;
    }
    // Zeroed and one byte longer: a full read still ends in a terminator.
    char name[kSavedAccountBytes + 1] = {};
    const std::size_t n = std::fread(name, 1, kSavedAccountBytes, file);
    std::fclose(file);
    if (n > 0 && m_userName && m_saveId) {
        m_userName->SetTextCaretEnd(name);
        // The box must be ticked along with the name, or the next login would make SaveAccount
        // delete the file.
        m_saveId->SetChecked(true);
    }
}
