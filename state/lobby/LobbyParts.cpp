/*
 * Carries a lobby screen from entry to departure: it sends the first requests, shows the wait box,
 * loads and unloads pictures, and picks the notice to show. A departure begins with Start, which
 * runs the closing transforms and the fade together. The end of the first transform marks it
 * ready, Due then waits for the fade, and Complete makes the switch. The owner has to poll Due and
 * call Complete, since nothing here does so by itself.
 */
#include "state/lobby/LobbyParts.h"

#include <cstdio>

#include "2DControl/BGMgr.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "data/MailBox.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyReader.h"
#include "platform/text/Gbk.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* kOpenTransforms[4] = {"tranwin11", "tranwin21", "tranwin31", "tranwin41"};
constexpr const char* kCloseTransforms[4] = {"tranwin12", "tranwin22", "tranwin32", "tranwin42"};
constexpr int kOpenCloseSound = 3;

// A transform restarts as a whole, while other effects are rewound and must also be released from
// their stopped state. A null effect fails both casts and is skipped.
void RestartTransform(Ctl2D::IEffect* effect) {
    if (auto* t = dynamic_cast<Ctl2D::CEftTransform*>(effect)) {
        t->Restart();
    } else if (auto* b = dynamic_cast<Ctl2D::CEftBase*>(effect)) {
        b->Rewind();
        b->SetStopped(false);
    }
}

} // namespace

void SendLobbyRequest(uint16_t id) {
    CMsg msg;
    msg.ID(id);
    screenui::Send(msg, 1);
}

void SendMailListRequest() {
    CMsg msg;
    msg.ID(6000) << uint8_t{0};
    screenui::Send(msg, 1);
}

void SendLobbyEntryRequests(bool optionsPrompted) {
    SendLobbyRequest(2000);
    if (!optionsPrompted) {
        SendLobbyRequest(2073);
    }
    SendLobbyRequest(2010);
    SendLobbyRequest(2002);
    SendLobbyRequest(2031);
}

void ShowLobbyConnecting() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(0, true);
        g_pZorUIMgr->SetMessageText(plat::Gbk("与服务器连接中……"));
        g_pZorUIMgr->FadeBackIn();
    }
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayEffect(kOpenCloseSound, true, 0);
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(false);
    }
}

void OnLobbyServerTime(CMsg& msg, const char* who) {
    CLobbyReader r(msg, who);
    const uint32_t echoed = r.Get<uint32_t>();
    const uint32_t server = r.Get<uint32_t>();
    // Both values must have been read completely; a malformed message leaves the clock as it was.
    if (r.Finish() && g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->SetServerTime(echoed, server);
    }
}

void LoadLobbyPictures(const char* folder) {
    // State 2 keeps the folders when it is entered from a lobby, so they are still loaded on the
    // way back. LeaveLobbyScreen makes the matching exception.
    if (g_pStateMgr && g_pStateMgr->GetPreviousStateId() == 2) {
        return;
    }
    if (g_pUIPicMgr) {
        g_pUIPicMgr->LoadPics(folder);
        g_pUIPicMgr->LoadPics("lobbysel\\");
    }
}

void LeaveLobbyScreen(const char* folder) {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CreatePopMenu(nullptr);
        g_pZorUIMgr->ClearStateScreen();
    }
    // Relies on the current state id already naming the state being entered, not the lobby being
    // left.
    const bool toSelection = g_pStateMgr && g_pStateMgr->GetCurrentStateId() == 2;
    if (!toSelection && g_pUIPicMgr) {
        g_pUIPicMgr->UnloadPics(folder);
        g_pUIPicMgr->UnloadPics("lobbysel\\");
    }
}

// The texts say, from -1 to -4: no such room, room full, wrong password, game in progress. Callers
// must expect null for other codes, 0 included.
const char* JoinRefusalText(int32_t code) {
    switch (code) {
    case -1:
        return plat::Gbk("该房间不存在");
    case -2:
        return plat::Gbk("该房间已满");
    case -3:
        return plat::Gbk("密码输入错误");
    case -4:
        return plat::Gbk("该房间正在游戏中");
    default:
        return nullptr;
    }
}

// The two buttons get opposite settings, so one replaces the other.
void ShowLobbyMailButtons(bool unread) {
    struct Button {
        const char* name;
        bool on;
    };
    for (const Button b : {Button{"NotesButtonFlash", unread}, Button{"NotesButton", !unread}}) {
        if (Ctl2D::CCtlBase* c = g_pZorUIMgr ? g_pZorUIMgr->FindControl(b.name) : nullptr) {
            c->SetVisible(b.on);
            c->SetEnabled(b.on);
        }
    }
}

// One notice per call, in order of rank. With level 10, 60 minutes and unread mail, the first call
// announces the level, the second the minutes and the third the mail. The mail flag is passed by
// value, so the caller has to clear it.
CNoticeBoxDlg* ShowPrizeNotice(int32_t* levelPrize, int32_t* onlineMinutes, bool unreadMail) {
    char text[256];
    if (*levelPrize >= 0) {
        std::snprintf(text, sizeof text,
                      plat::Gbk("恭喜您，您的等级达到%d级，我们已将您的奖品通过短信发送给您，请注意查收！"),
                      *levelPrize);
        *levelPrize = -1;
    } else if (*onlineMinutes >= 0) {
        std::snprintf(
            text, sizeof text,
            plat::Gbk("恭喜您，您的在线时长超过%d分钟，我们已将您的奖品通过短信发送给您，请注意查收！"),
            *onlineMinutes);
        *onlineMinutes = -1;
    } else if (unreadMail) {
        std::snprintf(text, sizeof text, "%s",
                      plat::Gbk("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？"));
    } else {
        ShowLobbyMailButtons(false);
        return nullptr;
    }
    // Prize notices light the flashing button too, as their texts tell the player that the prize
    // came by message.
    ShowLobbyMailButtons(true);
    return screenui::BoxGbk(4, text);
}

void CLobbyDeparture::Bind() {
    if (!g_pZorUIMgr) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        m_open[i] = g_pZorUIMgr->FindEffect(kOpenTransforms[i]);
        m_close[i] = g_pZorUIMgr->FindEffect(kCloseTransforms[i]);
    }
    // Just the first closing transform reports its end; the other three are not waited for.
    if (auto* end = dynamic_cast<Ctl2D::CEftBase*>(m_close[0])) {
        end->FinishList().Append(MakeMemberDelegate(this, &CLobbyDeparture::OnCloseEffectEnd));
    }
}

void CLobbyDeparture::OnHelpClick(uintptr_t, uintptr_t, uintptr_t) {
    // The page code is set before the departure starts, so that it is in place when state 16 is
    // entered.
    if (g_pClientConfig) {
        g_pClientConfig->webPageCode = 5;
    }
    Start(16, "");
}

void CLobbyDeparture::OnWeb1Click(uintptr_t, uintptr_t, uintptr_t) {
    if (g_pClientConfig) {
        g_pClientConfig->webPageCode = 7;
        g_pClientConfig->webPageAddress = "id=" + g_loginAccountName;
    }
    Start(16, "");
}

void CLobbyDeparture::Open() {
    for (Ctl2D::IEffect* e : m_open) {
        RestartTransform(e);
    }
}

// A repeated call restarts the transforms and the fade and replaces the target state.
void CLobbyDeparture::Start(int32_t nextState, const char* waitText) {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(0, true);
        g_pZorUIMgr->SetMessageText(waitText);
    }
    for (Ctl2D::IEffect* e : m_close) {
        RestartTransform(e);
    }
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayEffect(kOpenCloseSound, true, 0);
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    m_nextState = nextState;
    m_backgroundChange = true;
    // Without the transform nothing would ever end the departure.
    if (!dynamic_cast<Ctl2D::CEftBase*>(m_close[0])) {
        m_leaveReady = true;
    }
}

// Both the transform and the fade must be over. A fade that is not running counts as over,
// otherwise the departure would hang.
bool CLobbyDeparture::Due() const {
    if (!m_leaveReady) {
        return false;
    }
    return !g_pZorUIMgr || g_pZorUIMgr->IsFadeDone() || !g_pZorUIMgr->IsFading();
}

void CLobbyDeparture::Complete() {
    // State 2 is announced with 1009 before the state change is requested.
    if (m_nextState == 2) {
        CMsg msg;
        msg.ID(1009);
        screenui::Send(msg, 1);
    }
    if (m_backgroundChange && g_pBGMgr) {
        g_pBGMgr->SetType(m_nextState);
    }
    if (g_pStateMgr) {
        g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
    }
    // Due turns false again, so an owner polling it does not request the change twice. Started and
    // NextState keep their values.
    m_leaveReady = false; // once
}

void CLobbyMailPoll::Step(uint32_t now) {
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x00049400 it yields
    // 300288, which is due. Exactly 300000 is not yet due.
    if (now - m_time <= kPeriodMs) {
        return;
    }
    SendMailListRequest();
    m_time = now;
    // Emptied along with the request, so that the new list does not add to the old entries.
    if (g_pMailBox) {
        g_pMailBox->Clear();
    }
}
