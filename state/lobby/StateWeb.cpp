/*
 * Shows one web page in a browser control laid over a position control, and leaves for another
 * state through a fade. Initialize opens the screen and picks the buttons by page code; MainStep
 * creates the page once the fade-in is over. The buttons, Escape and a granted channel request
 * only mark the state as leaving and start the fade-out, and MainStep changes state when that fade
 * is done. The target is m_nextState if one was set, otherwise m_previous.
 */
#include "state/lobby/StateWeb.h"

#include "2DControl/BGMgr.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/lobby/WebPages.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace {

// Goes through IControl first because that cast may shift the address; the result is what a click
// handler's control argument is compared with.
uintptr_t WebControlId(Ctl2D::CCtlBase* control) {
    return reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(control));
}

Ctl2D::CCtlBase* FindWebControl(const char* name) {
    return g_pZorUIMgr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void ShowWebControl(Ctl2D::CCtlBase* control, bool shown) {
    if (control) {
        control->SetVisible(shown);
    }
}

// A reason outside -5 to -1 has no text of its own, yet the caller still opens the notice and
// hides the page behind it.
const char* RefusalText(int32_t reason) {
    switch (reason) {
    case -5:
        return "G币/M币不足,请检查";
    case -4:
        return "比赛时间不能进入";
    case -3:
        return "非开放时间";
    case -2:
        return "频道不存在";
    case -1:
        return "频道已满";
    default:
        return "";
    }
}

} // namespace

CStateWeb::CStateWeb() = default;

CStateWeb::~CStateWeb() {
    m_browser = nullptr; // the layout's tree frees it
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(0, true); // stays open for the next state
    }
}

void CStateWeb::PreLoad() {
    if (g_pUIPicMgr) {
        g_pUIPicMgr->LoadPics(kFolder);
    }
}

void CStateWeb::Leave() {
    if (g_pUIPicMgr) {
        g_pUIPicMgr->UnloadPics(kFolder);
    }
}

void CStateWeb::Initialize() {
    m_leaving = false;
    // A fresh visit: the screen built below replaces any earlier one and its page.
    m_browser = nullptr;
    m_pageSetUp = false;
    if (g_pRenderQueue) {
        g_pRenderQueue->DeleteAllNodes();
    }
    SetCurrentArc("datas\\ui.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen(kLayout);
    m_close = FindWebControl("close");
    m_next = FindWebControl("next");
    m_enter = FindWebControl("enter");
    m_back = FindWebControl("back");
    m_normalWeb = FindWebControl("NormalWeb");
    m_matchWeb = FindWebControl("MatchWeb");
    if (m_close) {
        m_close->List(2).Append(MakeMemberDelegate(this, &CStateWeb::OnCloseClick));
    }
    if (m_next) {
        // Shares the handler with "close", which tells the two apart by the control argument.
        m_next->List(2).Append(MakeMemberDelegate(this, &CStateWeb::OnCloseClick));
    }
    if (m_enter) {
        m_enter->List(2).Append(MakeMemberDelegate(this, &CStateWeb::OnEnterClick));
    }
    if (m_back) {
        m_back->List(2).Append(MakeMemberDelegate(this, &CStateWeb::OnBackClick));
    }
    // Exactly one way out is picked here: code 1 shows "next", code 10 shows "enter" and "back",
    // and the other codes show "close".
    const uint8_t code = g_pClientConfig ? g_pClientConfig->webPageCode : 0;
    const bool star = code == 1;
    const bool match = code == web::kMatchPage;
    ShowWebControl(m_next, star);
    ShowWebControl(m_close, !star && !match);
    ShowWebControl(m_normalWeb, !match);
    ShowWebControl(m_matchWeb, match);
    // The match page's own buttons: elsewhere "back" would lie over "close" and "enter"
    // would ask for a channel from any page.
    ShowWebControl(m_enter, match);
    ShowWebControl(m_back, match);
    m_pos = FindWebControl(match ? "MatchWebPos" : "WebPos");
    // Read on entry as the state to return to; without a state manager it is 0, which OnCloseClick
    // refuses.
    m_previous = g_pStateMgr ? static_cast<int>(g_pStateMgr->GetPreviousStateId()) : 0;
    if (g_pZorUIMgr->IsFading()) {
        g_pZorUIMgr->FadeBackIn();
    }
    g_pZorUIMgr->CloseMessageBox();
}

void CStateWeb::SetUpPage() {
    // Set before the work, so a page that fails to be created is not tried again on the next
    // frame.
    m_pageSetUp = true;
    const uint8_t code = g_pClientConfig ? g_pClientConfig->webPageCode : 0;
    m_address = web::PageAddress(code, g_pClientConfig ? g_pClientConfig->webPageAddress : "");
    // The stored query serves one visit: it is cleared once the address is built, so a later page
    // cannot pick it up.
    if (g_pClientConfig) {
        g_pClientConfig->webPageAddress.clear();
    }
    if (m_pos) {
        auto* browser = new Ctl2D::CCtlWebBrowse;
        // The rectangle is relative to the position control, the browser's parent, so it starts at
        // 0, 0 and covers that control fully.
        const RECT whole{0, 0, m_pos->Width(), m_pos->Height()};
        if (!browser->Create(m_address.c_str(), &whole, m_pos)) {
            delete browser; // not taken by the tree
            RaiseError(".\\state\\StateWeb", __LINE__, "CStateWeb::MainStep", "%s",
                       "Fail to create web browser!");
        }
        m_browser = browser;
    }
    // Coming from state 11 or 12, the way back is redirected to state 2. This runs after the
    // browser is made so that ShowNotice can hide it too.
    if (m_previous == 11 || m_previous == 12) {
        m_previous = 2;
        if (m_pos) {
            ShowNotice("本轮大赛已经结束,相关大赛信息请关注官方公告");
        }
        if (g_pSoundMgr) {
            g_pSoundMgr->bgmRotationOff = 0;
            g_pSoundMgr->bgmForceNext = 1;
        }
    }
}

void CStateWeb::ShowNotice(const char* utf8Text) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    CNoticeBoxDlg* box = g_pZorUIMgr->MessageBox(1, true);
    g_pZorUIMgr->SetMessageText(plat::Gbk(utf8Text));
    // Hidden through its position control: the page follows it every frame.
    ShowWebControl(m_pos, false);
    ShowWebControl(m_browser, false);
    if (box) {
        box->m_results.Append(MakeMemberDelegate(this, &CStateWeb::OnNoticeClosed));
    }
}

void CStateWeb::OnNoticeClosed(uintptr_t) {
    // The browser needs no call here: MainStep copies the position control's visibility to it.
    ShowWebControl(m_pos, true);
}

void CStateWeb::MainStep() {
    if (g_pSoundMgr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
    if (!m_pageSetUp && g_pZorUIMgr && !g_pZorUIMgr->IsFading()) {
        SetUpPage();
    }
    Ctl2D::CCtlWebBrowse::HideLastPageIfGameWindowMoved();
    // All the fade tests are needed: m_leaving tells this fade-out from the one that may still run
    // on entry, and the change waits until the screen is covered.
    if (m_leaving && g_pZorUIMgr && g_pZorUIMgr->IsFading() && g_pZorUIMgr->IsFadeDone()) {
        // With m_nextState at 4 after a granted channel the target is 4; with -1 and a previous
        // state of 7 it is 7.
        const int target = m_nextState == -1 ? m_previous : m_nextState;
        if (g_pBGMgr) {
            g_pBGMgr->SetType(target);
        }
        if (g_pStateMgr && target >= 0) {
            g_pStateMgr->ChangeState(static_cast<uint32_t>(target));
        }
    }
    if (m_pos && m_browser) {
        m_browser->SetVisible(m_pos->IsShown());
    }
}

// Only starts the fade; the state stays current and MainStep must keep running for the change to
// happen.
void CStateWeb::StartLeaving() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->FadeOut(kFadeMs);
    }
    m_leaving = true;
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(0, true);
    }
}

void CStateWeb::OnCloseClick(uintptr_t, uintptr_t control, uintptr_t) {
    if (m_next && control == WebControlId(m_next)) {
        m_nextState = 2;
    }
    // A previous state of 22, for example, is out of range, so the page stays open and no fade
    // starts.
    if (m_previous < 1 || m_previous > 17) {
        return; // kept: after the viewer states only back leaves
    }
    // Only the window goes now; the control object stays in the layout's tree, and MainStep may
    // still use the pointer during the fade.
    if (m_browser) {
        m_browser->DestroyWindow();
    }
    StartLeaving();
}

// Passes the id of "close", never that of "next", so Escape goes back to the previous state under
// the same range check.
void CStateWeb::OnEscape() {
    OnCloseClick(1, m_close ? WebControlId(m_close) : 0, 0);
}

// Has no range check, unlike OnCloseClick, so it also leads back to states that "close" refuses.
void CStateWeb::OnBackClick(uintptr_t, uintptr_t, uintptr_t) {
    StartLeaving();
}

void CStateWeb::OnEnterClick(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pZorUIMgr && g_pZorUIMgr->IsFading()) {
        return;
    }
    if (INetHandler* net = g_pKernel ? g_pKernel->GetNetHandler() : nullptr) {
        CMsg request;
        // The body is two 16-bit numbers, server first and then channel; a missing room manager
        // sends zeros.
        request.ID(1004) << (g_pRoomMgr ? g_pRoomMgr->currentServer : uint16_t{0})
                         << (g_pRoomMgr ? g_pRoomMgr->currentChannel : uint16_t{0});
        net->SendMsg(request, 1, 0);
    }
    if (g_pZorUIMgr) {
        // Keeps the player from pressing again while the request is out; the 1005 answer enables
        // the screen.
        g_pZorUIMgr->EnableStateScreen(false);
    }
}

void CStateWeb::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 1005) {
        OnEnterChannelAck(msg);
    }
}

void CStateWeb::OnEnterChannelAck(CMsg& msg) {
    // Any answer, even a damaged one, ends the wait that Enter began.
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(true);
    }
    // Read whole first: a damaged answer changes nothing else.
    CMsgReader r(msg);
    const auto result = r.Get<int32_t>();
    int32_t reason = 0;
    uint8_t picture = 0;
    // The field after the result depends on it: 1 is followed by a 32-bit reason, anything else by
    // a picture byte.
    if (result == 1) {
        reason = r.Get<int32_t>();
    } else {
        picture = r.Get<uint8_t>();
    }
    if (!r.Ok()) {
        r.Drop("CStateWeb::OnEnterChannelAck");
        return;
    }
    if (result == 1) {
        ShowNotice(RefusalText(reason));
        return;
    }
    if (g_pRoomMgr) {
        // Only the last decimal digit counts, and 4 to 9 fall back to 0: 12 gives 2, 27 gives 7
        // and so 0.
        const uint8_t index = picture % 10;
        g_pRoomMgr->matchPicture = index > 3 ? 0 : index;
    }
    if (result != 0) {
        return;
    }
    if (g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->OnChannelEntered();
    }
    // Must be set before the fade ends, or MainStep would return to the previous state.
    m_nextState = 4;
    if (m_browser) {
        m_browser->DestroyWindow();
    }
    StartLeaving();
}
