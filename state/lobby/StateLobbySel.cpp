/*
 * Runs the screen where a player picks a server and a channel, and leads on to the lobby, the
 * login or another state. Controls are bound to handlers, the lists are requested, and
 * OnNetMessage stores the answers and marks the screen for redrawing in MainStep. Leaving takes
 * several steps: a handler sets m_nextState and m_switchPending and starts the fade and the
 * closing effects, m_leave follows at once or when the closing effect ends, and MainStep then
 * changes the state. The last choice is kept in file-level variables, so a later visit can restore
 * it.
 */
#include "state/lobby/StateLobbySel.h"

#include <cstdio>
#include <string>

#include "2DControl/BGMgr.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlWebBrowse.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "data/ServerList.h"
#include "data/UserMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/dialog/NewPlayerDlg.h"
#include "state/lobby/LobbyControls.h"
#include "state/lobby/WebPages.h"
#include "state/play/TeachingDlg.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Gbk936.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace {

using LobbySelUi = screenui::Controls<driven::kLobbySel>;

constexpr const char* kNewsPage = "/gameweb/gundong_v22.html";
constexpr int kSelSound = 3;
constexpr const char* kSelWho = "CStateLobbySel::OnNetMessage";

// The selection that outlives the state (main thread only).
int s_lastServer = -1;
// Server and channel are zero-based indices counted across pages, with -1 for nothing chosen yet;
// the page is one-based.
int s_lastChannel = -1;
int s_lastChannelPage = 1;

INetHandler* SelNet() {
    return g_pKernel ? g_pKernel->GetNetHandler() : nullptr;
}

// Sends a message that is only an id, with no body. Without a net handler nothing is sent and the
// caller is not told.
void SelSend(uint16_t id, int flag) {
    if (INetHandler* net = SelNet()) {
        CMsg msg;
        msg.ID(id);
        net->SendMsg(msg, flag, 0);
    }
}

void SelSound() {
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayEffect(kSelSound, false, 0);
    }
}

void SelFadeOut(uint32_t ms) {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->FadeOut(ms);
    }
}

void SelEnableScreen(bool enabled) {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(enabled);
    }
}

// Active, time 0, not finished.
void StartSelEffect(Ctl2D::IEffect* effect) {
    // A null effect fails all three casts, so a transition the screen does not have is simply
    // skipped.
    if (auto* t = dynamic_cast<Ctl2D::CEftTransform*>(effect)) {
        t->Restart();
    } else if (auto* a = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        a->Restart();
    } else if (auto* n = dynamic_cast<Ctl2D::CEftAnimation*>(effect)) {
        n->Restart();
    }
}

void RestartMarker(Ctl2D::CCtlStatic* marker) {
    if (marker->GetBackground()) {
        marker->GetBackground()->Restart();
    }
}

void SetNumber(Ctl2D::CCtlLabel* label, int value) {
    if (label) {
        label->SetText(std::to_string(value).c_str());
    }
}

// The load bar's value: 0 to 9, from products taken in 64 bits.
int LoadValue(uint32_t users, uint32_t capacity) {
    // This also keeps a capacity of 0 away from the division below, since any user count is at
    // least 0.
    if (users == 0 || users >= capacity) {
        return 0;
    }
    // 50 users of 100 give 500 / 100 + 1 = 6; 95 of 100 give 9 + 1 = 10, which is capped to 9. The
    // added 1 makes a single user visible on the bar.
    const uint64_t value = uint64_t{users} * 10 / capacity + 1;
    return value > 9 ? 9 : static_cast<int>(value);
}

// The threshold is four fifths of the capacity, rounded down: 80 users for a capacity of 100, 79
// for 99. A capacity of 0 counts as busy even with no users.
bool IsBusy(uint32_t users, uint32_t capacity) {
    return users >= static_cast<uint64_t>(static_cast<double>(capacity) * 0.8);
}

// Searches by the channelIndex stored in the record, not by position, so gaps in the numbering
// give null. The pointer refers into the server's own channel vector and must not be kept across a
// change of that list.
const ChannelRecord* FindChannelByIndex(const ServerRecord& server, int index) {
    for (const ChannelRecord& c : server.channels) {
        if (c.channelIndex == index) {
            return &c; // the earlier of two entries with one index
        }
    }
    return nullptr;
}

// The limit counts bytes of the encoded text, not characters.
std::string CutName(const std::string& text, std::size_t maxBytes) {
    return text.substr(0, plat::GbkPrefixLength(text, maxBytes));
}

} // namespace

// Puts the three remembered values back to their starting state, so that RefreshList picks the
// first usable server and channel again.
void CStateLobbySel::ResetRemembered() {
    s_lastServer = -1;
    s_lastChannel = -1;
    s_lastChannelPage = 1;
}

int CStateLobbySel::RememberedServer() {
    return s_lastServer;
}

int CStateLobbySel::RememberedChannel() {
    return s_lastChannel;
}

int CStateLobbySel::RememberedChannelPage() {
    return s_lastChannelPage;
}

CStateLobbySel::CStateLobbySel() = default;

// Both dialogs belong to this state and may still be open when it ends. The browser belongs to it
// only until it is attached.
CStateLobbySel::~CStateLobbySel() {
    delete m_newPlayerDlg;
    m_newPlayerDlg = nullptr;
    delete m_teachingDlg;
    m_teachingDlg = nullptr;
    if (!m_browserAttached) {
        delete m_browser; // not yet under the screen, which would free it
    }
    m_browser = nullptr;
}

// With a null text the box opens without its message being set, as MainStep does after the
// tutorial dialog. Text is passed as UTF-8 and converted to GBK here.
void CStateLobbySel::ShowBox(int type, const char* utf8Text) {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(type, true);
        if (utf8Text) {
            g_pZorUIMgr->SetMessageText(plat::Gbk(utf8Text));
        }
    }
}

// The wish is stored even while there is no attached browser; OnOpenTransFormEnd applies it once
// the control has been created.
void CStateLobbySel::EnableBrowser(bool enabled) {
    m_browserDisabled = !enabled;
    if (m_browser && m_browserAttached) {
        m_browser->SetEnabled(enabled);
    }
}

void CStateLobbySel::PreLoad() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    g_pUIPicMgr->LoadPics("TeachingDlg\\");
    g_pUIPicMgr->LoadPics("NewPlayerDlg\\");
    // The counterpart of the test in Leave: the two folders shared with state 3 stay loaded on the
    // way there, and are not loaded again on the way back.
    if (g_pStateMgr == nullptr || g_pStateMgr->GetPreviousStateId() != 3) {
        g_pUIPicMgr->LoadPics("lobby\\");
        g_pUIPicMgr->LoadPics("lobbysel\\");
    }
}

void CStateLobbySel::Leave() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    g_pUIPicMgr->UnloadPics("NewPlayerDlg\\");
    g_pUIPicMgr->UnloadPics("TeachingDlg\\");
    // The lobby shares these two folders.
    if (g_pStateMgr == nullptr || g_pStateMgr->GetCurrentStateId() != 3) {
        g_pUIPicMgr->UnloadPics("lobby\\");
        g_pUIPicMgr->UnloadPics("lobbysel\\");
    }
}

// Needs the state screen to be open already. Server buttons, channel buttons and busy markers are
// mandatory, so the rest of the class uses them without null tests; load bars, labels and the
// other controls may be null and are tested at each use.
void CStateLobbySel::FindControls() {
    auto find = [](const std::string& name) {
        return g_pZorUIMgr ? g_pZorUIMgr->FindControl(name) : nullptr;
    };
    // Each of these must be there, of its kind.
    const auto must = [](auto* control, const char* format, int i) {
        if (control == nullptr) {
            ZOR_RAISE("CStateLobbySel::Load2DInterface", "Can't find control: Name=%s",
                      screenui::Named(format, i).c_str());
        }
        return control;
    };
    for (int i = 0; i < kServerButtons; ++i) {
        m_servers[i] =
            must(LobbySelUi::Find<Ctl2D::CCtl3StateButton>({"Server%d", i}), "Server%d", i);
        // Handler list 2 takes the click handlers and list 3, used for the channels below, the
        // double click.
        m_servers[i]->List(2).Append(MakeMemberDelegate(this, &CStateLobbySel::OnServerClick));
    }
    for (int i = 0; i < kChannelButtons; ++i) {
        m_channels[i] =
            must(LobbySelUi::Find<Ctl2D::CCtl3StateButton>({"Channel%d", i}), "Channel%d", i);
        m_channels[i]->List(2).Append(MakeMemberDelegate(this, &CStateLobbySel::OnChannelClick));
        m_channels[i]->List(3).Append(
            MakeMemberDelegate(this, &CStateLobbySel::OnChannelDoubleClick));
        m_busy[i] =
            must(LobbySelUi::Find<Ctl2D::CCtlStatic>({"ChannelState%d", i}), "ChannelState%d", i);
        m_bars[i] = LobbySelUi::Find<Ctl2D::CCtlProgressBar>({"exp_progress%d", i});
    }
    struct Binding {
        const char* name;
        void (CStateLobbySel::*handler)(uintptr_t, uintptr_t, uintptr_t);
    };
    // A name the screen does not have is skipped. The two device buttons share one handler, which
    // tells them apart by the control address it receives.
    for (const Binding& b : {Binding{"EnterRoom", &CStateLobbySel::OnEnterClick},
                             Binding{"Quit", &CStateLobbySel::OnQuitClick},
                             Binding{"NewerTeach", &CStateLobbySel::OnTeachClick},
                             Binding{"keyboardmode", &CStateLobbySel::OnDeviceClick},
                             Binding{"blanketmode", &CStateLobbySel::OnDeviceClick},
                             Binding{"btleft", &CStateLobbySel::OnPrevChannelPage},
                             Binding{"btright", &CStateLobbySel::OnNextChannelPage},
                             Binding{"btServerleft", &CStateLobbySel::OnPrevServerPage},
                             Binding{"btServerright", &CStateLobbySel::OnNextServerPage}}) {
        if (Ctl2D::CCtlBase* control = find(b.name)) {
            control->List(2).Append(MakeMemberDelegate(this, b.handler));
        }
    }
    m_keyboardMode = LobbySelUi::Find<Ctl2D::CCtl3StateButton>("keyboardmode");
    m_blanketMode = LobbySelUi::Find<Ctl2D::CCtl3StateButton>("blanketmode");
    m_keyboardSelected = find("keyboardselected");
    m_blanketSelected = find("blanketselected");
    m_curPage = LobbySelUi::Find<Ctl2D::CCtlLabel>("curpage");
    m_maxPage = LobbySelUi::Find<Ctl2D::CCtlLabel>("maxpage");
    m_curServerPage = LobbySelUi::Find<Ctl2D::CCtlLabel>("curServerpage");
    m_maxServerPage = LobbySelUi::Find<Ctl2D::CCtlLabel>("maxServerpage");
    m_hint = find("hint");
    m_webPos = find("WebPos");
    // Even positions are the opening effects and odd ones the closing effects; StartOpening and
    // StartClosing rely on this order.
    const char* transitions[6] = {"tranwin11", "tranwin12", "tranwin21",
                                  "tranwin22", "tranwin31", "tranwin32"};
    for (int i = 0; i < 6; ++i) {
        m_transitions[i] = g_pZorUIMgr ? g_pZorUIMgr->FindEffect(transitions[i]) : nullptr;
    }
    // Only the first effect of each group reports its end, so tranwin11 decides when the screen
    // counts as open and tranwin12 when it counts as closed.
    if (auto* open = dynamic_cast<Ctl2D::CEftBase*>(m_transitions[0])) {
        open->FinishList().Append(MakeMemberDelegate(this, &CStateLobbySel::OnOpenTransFormEnd));
    }
    if (auto* close = dynamic_cast<Ctl2D::CEftBase*>(m_transitions[1])) {
        close->FinishList().Append(
            MakeMemberDelegate(this, &CStateLobbySel::OnCloseTransFormEnd));
    }
    for (const char* hidden : {"xmas", "normal", "hint"}) {
        if (Ctl2D::CCtlBase* control = find(hidden)) {
            control->SetVisible(false);
        }
    }
}

void CStateLobbySel::Load2DInterface() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    // The screen must be opened before FindControls, which looks the controls up in it.
    g_pZorUIMgr->OpenStateScreenById(2);
    FindControls();
    if (!m_browserAttached) {
        delete m_browser; // a screen built again: the control it did not take yet
    }
    m_browser = new Ctl2D::CCtlWebBrowse;
    m_browserAttached = false;
    for (Ctl2D::CCtl3StateButton* server : m_servers) {
        server->SetVisible(true);
    }
    // The remembered index counts across pages, so the remainder gives the button: an index equal
    // to kServerButtons is the first button of page 2 and checks button 0.
    CheckOnly(m_servers, kServerButtons, s_lastServer >= 0 ? s_lastServer % kServerButtons : 0);
    for (int i = 0; i < kChannelButtons; ++i) {
        if (m_bars[i]) {
            m_bars[i]->m_fixedText.assign(1, ' '); // not = " ": a false g++ 12 -Wrestrict at -O3
        }
        m_busy[i]->SetVisible(false);
    }
    // A deviceList of 0 stands for the dance mat and anything else for the keyboard, which is also
    // the choice when there is no room manager.
    const bool keyboard = g_pRoomMgr == nullptr || g_pRoomMgr->deviceList != 0;
    if (m_keyboardMode) {
        m_keyboardMode->SetChecked(keyboard);
    }
    if (m_blanketMode) {
        m_blanketMode->SetChecked(!keyboard);
    }
    if (m_blanketSelected) {
        m_blanketSelected->SetVisible(!keyboard);
    }
    if (m_keyboardSelected) {
        m_keyboardSelected->SetVisible(false);
    }
}

// Clears the users and channels left from earlier before asking for new ones. The answers come in
// later through OnNetMessage, and server and channel clicks have no effect until OnChannelListAck
// sets m_selectionEnabled.
void CStateLobbySel::Initialize() {
    if (g_pUserMgr) {
        g_pUserMgr->Clear();
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(0, false);
        g_pZorUIMgr->SetMessageText(plat::Gbk("与服务器连接中……"));
    }
    if (g_pServerList) {
        g_pServerList->ClearChannels();
    }
    SelSend(1018, 1);
    SelSend(1002, 1);
    SelSend(2041, 1);
    SelSound();
    const uint32_t previous = g_pStateMgr ? g_pStateMgr->GetPreviousStateId() : 0;
    // Coming from one of these states, the music rotation is switched on again and asked to move
    // to the next track.
    if ((previous == 4 || previous == 6 || previous == 9 || previous == 10 || previous == 13) &&
        g_pSoundMgr) {
        g_pSoundMgr->bgmRotationOff = 0;
        g_pSoundMgr->bgmForceNext = 1;
    }
    if (g_pZorUIMgr && g_pZorUIMgr->IsFading()) {
        g_pZorUIMgr->FadeBackIn();
    }
    // The new player dialog takes precedence over the tutorial dialog: MainStep opens the latter
    // when the former closes. The progress is set to 0 so that a new player starts the tutorial
    // from the beginning.
    if (g_pClientConfig && g_pClientConfig->characterCreated == 0) {
        m_newPlayerDlg =
            new CNewPlayerDlg(g_pClientConfig->playerName, g_pClientConfig->startingSet);
        g_pClientConfig->tutorialProgress = 0;
        if (m_webPos) {
            EnableBrowser(false);
        }
    } else if (g_pClientConfig && g_pClientConfig->tutorialProgress < 4) {
        m_teachingDlg = new CTeachingDlg;
        if (m_webPos) {
            // MainStep enables the browser again once neither dialog is left.
            EnableBrowser(false);
        }
    }
}

// The switch handles what this screen needs; afterwards the same message, whatever its id, is also
// offered to the new player dialog while that is open.
void CStateLobbySel::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 1003:
        OnChannelListAck(msg);
        break;
    case 1005:
        OnEnterChannelAck(msg);
        break;
    case 1012:
        OnTeachingInfoAck(msg);
        break;
    case 1019:
        OnServerNamesAck(msg);
        break;
    case 2042:
        if (g_pClientConfig) {
            g_pClientConfig->OnOptionsAck(msg);
        }
        break;
    case 2067: {
        CMsgReader r(msg);
        const auto variant = r.Get<uint8_t>();
        // A message too short for its byte is dropped and the stored variant stays as it was.
        if (!r.Ok()) {
            r.Drop(kSelWho);
        } else if (g_pRoomMgr) {
            g_pRoomMgr->stageVariantByte = variant;
        }
        break;
    }
    default:
        break;
    }
    if (m_newPlayerDlg) {
        // The handlers above may have read from the message already. Clear moves reading back to
        // the start and keeps the content, so the dialog sees the whole message.
        msg.Clear();
        m_newPlayerDlg->OnNetMessage(msg);
    }
}

void CStateLobbySel::OnChannelListAck(CMsg& msg) {
    // The model checks the whole list first: a damaged one changes nothing here either.
    msg.Clear();
    if (g_pServerList == nullptr || !g_pServerList->OnChannelListAck(msg)) {
        return;
    }
    // The server list has read the message to its own ends, so it is rewound to read the two
    // leading fields once more.
    msg.Clear();
    uint32_t count = 0;
    uint8_t flag = 0;
    msg >> count >> flag;
    // Flag 0 sends 2066, closes the waiting box and, by the test below, enables the selection.
    // Flag 1 only stores the list. Other values enable the selection but leave the box open.
    if (flag == 0) {
        SelSend(2066, 0);
        if (g_pZorUIMgr) {
            g_pZorUIMgr->CloseMessageBox();
        }
    }
    if (flag != 1) {
        m_selectionEnabled = true;
        // The redraw is left to MainStep, which runs RefreshList once and clears the mark.
        m_refreshDue = true;
    }
}

void CStateLobbySel::OnServerNamesAck(CMsg& msg) {
    CMsgReader r(msg);
    // Names are gathered in a local vector and moved over only when the full set was read, so a
    // short message leaves the former names in place. A name's position is the server index it
    // belongs to.
    std::vector<std::string> names;
    for (int i = 0; i < kServerNames && r.Ok(); ++i) {
        names.push_back(r.String());
    }
    if (!r.Ok()) {
        r.Drop("CStateLobbySel::OnServerNamesAck");
        return;
    }
    m_serverNames = std::move(names);
}

void CStateLobbySel::OnTeachingInfoAck(CMsg& msg) {
    CMsgReader r(msg);
    const auto progress = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop("CStateLobbySel::OnTeachingInfoAck");
        return;
    }
    if (g_pClientConfig) {
        g_pClientConfig->tutorialProgress = progress;
    }
    // A dialog that is already open is kept. Unlike in Initialize, the dialog opens here whatever
    // the progress is, because this message can follow a click on the tutorial button.
    if (m_teachingDlg == nullptr) {
        m_teachingDlg = new CTeachingDlg;
    }
    if (m_webPos && m_browser) {
        EnableBrowser(false);
    }
}

void CStateLobbySel::OnEnterChannelAck(CMsg& msg) {
    CMsgReader r(msg);
    const auto result = r.Get<int32_t>();
    // The reason is read only after a refusal; reading it after a success could make a valid short
    // message count as damaged.
    const auto reason = result != 0 ? r.Get<int32_t>() : 0;
    if (!r.Ok()) {
        r.Drop("CStateLobbySel::OnEnterChannelAck");
        return;
    }
    if (result == 0) {
        if (g_pKernel && g_pKernel->GetNormalTimer()) {
            g_pKernel->GetNormalTimer()->OnChannelEntered();
        }
        // m_leave is not set here. OnCloseTransFormEnd sets it when the closing effect ends, so
        // the change to state 3 waits for both the effect and the fade. m_requestInFlight stays
        // set, which keeps a second request from going out meanwhile.
        m_nextState = 3;
        m_switchPending = true;
        SelFadeOut(kFadeMs);
        StartClosing();
        SelSound();
        ShowBox(0, "进入游戏大厅中……");
        EnableBrowser(false);
        return;
    }
    // After a refusal the player may try again, so EnterChannel must be allowed to send once more.
    m_requestInFlight = false;
    switch (reason) {
    case -6:
        ShowBox(1, "等级超过30级，不能进入初级频道！");
        break;
    case -2:
        ShowBox(1, "频道不存在");
        break;
    case -1: {
        ShowBox(1, "频道已满,请尝试其他频道");
        // The refused channel is still the checked one, so its row gets the busy marker.
        // Restarting the visible markers together keeps their animations in step.
        const int checked = FirstChecked(m_channels, kChannelButtons);
        if (checked < kChannelButtons) {
            m_busy[checked]->SetVisible(true);
        }
        for (Ctl2D::CCtlStatic* marker : m_busy) {
            if (marker->IsVisible()) {
                RestartMarker(marker);
            }
        }
        break;
    }
    default:
        // No box is shown for other reasons, so the screen that EnterChannel disabled is enabled
        // again right here.
        SelEnableScreen(true);
        break;
    }
}

// Returns count, not -1, when nothing is checked; a caller must test for that before using the
// result as an array index.
int CStateLobbySel::FirstChecked(Ctl2D::CCtl3StateButton* const* buttons, int count) {
    for (int i = 0; i < count; ++i) {
        if (buttons[i] && buttons[i]->IsChecked()) {
            return i;
        }
    }
    return count;
}

// An index outside the range, such as -1, clears the check on every button.
void CStateLobbySel::CheckOnly(Ctl2D::CCtl3StateButton* const* buttons, int count, int index) {
    for (int i = 0; i < count; ++i) {
        if (buttons[i]) {
            buttons[i]->SetChecked(i == index);
        }
    }
}

// Turns the checked button and the one-based page into a zero-based index: button 2 on page 1
// gives 2, on page 2 it gives 2 + kServerButtons. With nothing checked on page 1 the result is
// kServerButtons, which ShowChannelPage treats as no server.
int CStateLobbySel::ServerIndex() const {
    return FirstChecked(m_servers, kServerButtons) + m_serverPage * kServerButtons -
           kServerButtons;
}

// Takes a one-based page. A server without channels has its button hidden, and RefreshList later
// relies on that visibility when it picks a default server.
void CStateLobbySel::ShowServerPage(int page) {
    const int servers = g_pServerList ? g_pServerList->GetServerCount() : 0;
    for (int k = 0; k < kServerButtons; ++k) {
        const int s = page * kServerButtons + k - kServerButtons;
        if (s < 0 || (s >= servers && s >= static_cast<int>(m_serverNames.size()))) {
            continue;
        }
        // The position serves as the server id here. The bound keeps the 16-bit cast from
        // wrapping, as 65536 would otherwise ask for server 0.
        const ServerRecord* server =
            g_pServerList && s <= 0xFFFF ? g_pServerList->FindServer(static_cast<uint16_t>(s))
                                         : nullptr;
        if (server == nullptr) {
            continue;
        }
        if (server->channels.empty()) {
            m_servers[k]->SetVisible(false);
        } else {
            m_servers[k]->SetVisible(true);
            const std::size_t at = static_cast<std::size_t>(s);
            // Names arrive in a message of their own, so a server can be listed before its name is
            // known; its button is then blank.
            m_servers[k]->SetText(at < m_serverNames.size() ? m_serverNames[at].c_str() : "");
        }
    }
    // Rounds up: kServerButtons servers fill one page and one more makes two. With no servers the
    // division of -1 truncates to 0, provided there is more than one button, which still leaves
    // one page.
    m_serverPages = (servers - 1) / kServerButtons + 1;
    SetNumber(m_curServerPage, page);
    SetNumber(m_maxServerPage, m_serverPages);
}

// Fills the rows for the server that is checked at this moment, so the server buttons must be set
// before the call. The page is remembered at once, not only when a channel is entered.
void CStateLobbySel::ShowChannelPage(int page) {
    CheckOnly(m_channels, kChannelButtons, -1);
    m_channelPage = page;
    s_lastChannelPage = page;
    // Hides the channel buttons and busy markers, and the load bars only when asked to.
    auto hideRow = [this](bool bars) {
        for (int k = 0; k < kChannelButtons; ++k) {
            m_channels[k]->SetVisible(false);
            m_busy[k]->SetVisible(false);
            if (bars && m_bars[k]) {
                m_bars[k]->SetVisible(false);
            }
        }
    };
    const int index = ServerIndex();
    if (index >= kServerButtons || index < 0) {
        SetNumber(m_curPage, 0);
        SetNumber(m_maxPage, 0);
        hideRow(false);
        return;
    }
    const ServerRecord* server =
        g_pServerList ? g_pServerList->FindServer(static_cast<uint16_t>(index)) : nullptr;
    if (server == nullptr) {
        m_channelPage = 0;
        m_channelPages = 0;
        hideRow(false);
        return;
    }
    const int n = static_cast<int>(server->channels.size());
    if (n == 0) {
        hideRow(true);
        m_channelPage = 0;
        m_channelPages = 0;
        SetNumber(m_curPage, 0);
        SetNumber(m_maxPage, 0);
        return;
    }
    m_channelPages = (n - 1) / kChannelButtons + 1;
    SetNumber(m_curPage, page);
    SetNumber(m_maxPage, m_channelPages);
    // The hint about further pages appears at most once for each time m_hintUnshown is set;
    // OnNextChannelPage hides it.
    if (m_channelPages > 1 && m_hintUnshown && m_hint) {
        m_hint->SetVisible(true);
        m_hintUnshown = false;
    }
    for (int k = 0; k < kChannelButtons; ++k) {
        // Row 0 of page 2 is channel kChannelButtons. The number is matched against channelIndex,
        // so a number the server did not send gives a blank, disabled row between the others.
        const int c = page * kChannelButtons + k - kChannelButtons;
        Ctl2D::CCtl3StateButton* button = m_channels[k];
        if (button->IsChecked()) {
            m_selectedChannel = c;
        }
        button->SetVisible(true);
        button->SetEnabled(true);
        const ChannelRecord* channel = FindChannelByIndex(*server, c);
        Ctl2D::CCtlProgressBar* bar = m_bars[k];
        if (channel && channel->channelOpen) {
            char name[50] = {};
            MbsCopy(name, sizeof name, channel->channelName);
            button->SetText(name);
            if (bar) {
                bar->SetVisible(true);
                bar->m_min = 0;
                // The range matches the 0 to 9 that LoadValue returns.
                bar->m_max = 9;
                bar->SetPos(LoadValue(channel->channelUsers, channel->channelCapacity));
            }
            if (IsBusy(channel->channelUsers, channel->channelCapacity)) {
                m_busy[k]->SetVisible(true);
                RestartMarker(m_busy[k]);
            } else {
                m_busy[k]->SetVisible(false);
            }
        } else {
            button->SetText("");
            button->SetEnabled(false);
            m_busy[k]->SetVisible(false);
            if (bar) {
                bar->SetVisible(false);
            }
        }
    }
    // The remembered channel is reduced to a row, so that row is checked on whichever page is
    // shown, unless it is disabled.
    if (s_lastChannel >= 0 && !m_channels[s_lastChannel % kChannelButtons]->IsDisabled()) {
        m_channels[s_lastChannel % kChannelButtons]->SetChecked(true);
    }
}

void CStateLobbySel::OnServerClick(uintptr_t code, uintptr_t control, uintptr_t) {
    // Only the code with 1 in its low 16 bits counts, and nothing can be picked before a channel
    // list has enabled the selection.
    if ((code & 0xFFFF) != 1 || !m_selectionEnabled) {
        return;
    }
    for (int i = 0; i < kServerButtons; ++i) {
        // The control arrives as the address of its IControl part. With several base classes that
        // can differ from the address of the button, so the cast must come before the comparison.
        m_servers[i]->SetChecked(reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(
                                     m_servers[i])) == control);
    }
    ShowChannelPage(1);
    // Must come after ShowChannelPage, which can check the remembered channel's row; a newly
    // picked server starts with its first row instead.
    CheckOnly(m_channels, kChannelButtons, 0);
}

void CStateLobbySel::OnChannelClick(uintptr_t code, uintptr_t control, uintptr_t) {
    if ((code & 0xFFFF) != 1 || !m_selectionEnabled) {
        return;
    }
    for (int i = 0; i < kChannelButtons; ++i) {
        m_channels[i]->SetChecked(reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(
                                      m_channels[i])) == control);
    }
    const int checked = FirstChecked(m_channels, kChannelButtons);
    // Zero-based across pages: row 3 on page 2 gives 3 + kChannelButtons.
    m_selectedChannel = checked + m_channelPage * kChannelButtons - kChannelButtons;
}

void CStateLobbySel::OnChannelDoubleClick(uintptr_t, uintptr_t) {
    EnterChannel();
}

void CStateLobbySel::OnEnterClick(uintptr_t, uintptr_t, uintptr_t) {
    EnterChannel();
}

// Reached by the enter button and by a double click on a channel. It checks the choice against the
// current list, records it in the room manager, then either asks the server for entry or changes
// the state directly.
void CStateLobbySel::EnterChannel() {
    if (!m_selectionEnabled || g_pServerList == nullptr) {
        return;
    }
    const int checkedChannel = FirstChecked(m_channels, kChannelButtons);
    if (checkedChannel >= kChannelButtons) {
        return; // "none" would name the next page's first channel
    }
    const int server = ServerIndex();
    const int channel = checkedChannel + m_channelPage * kChannelButtons - kChannelButtons;
    m_selectedServer = server;
    m_selectedChannel = channel;
    // Remembered before the range checks, so a choice that turns out to be unusable is still the
    // one restored later.
    s_lastServer = server;
    s_lastChannel = channel;
    if (server < 0 || server >= g_pServerList->GetServerCount() || channel < 0 ||
        channel >= g_pServerList->GetChannelCount(server)) {
        return;
    }
    // From here on the server's id is used instead of its position in the list.
    const uint16_t serverId = g_pServerList->GetServerId(server);
    const ServerRecord* record = g_pServerList->FindServer(serverId);
    if (record == nullptr) {
        return;
    }
    const ChannelRecord& entry = record->channels[static_cast<std::size_t>(channel)];
    if (entry.channelOpen == 0) {
        return;
    }
    if (g_pRoomMgr) {
        g_pRoomMgr->currentServer = serverId;
        g_pRoomMgr->currentChannel = entry.channelIndex;
        const std::size_t at = static_cast<std::size_t>(server);
        // The name is cut to 19 bytes, and is empty when the server names have not come in.
        g_pRoomMgr->serverName = at < m_serverNames.size() ? CutName(m_serverNames[at], 19) : "";
        g_pRoomMgr->channelName = CutName(entry.channelName, 19);
    }
    // Server ids 0 to 4 are entered by request 1004, and the screen waits for OnEnterChannelAck.
    // Ids from 5 up skip the request and go to state 16.
    if (serverId < 5) {
        // One request at a time: a second click before the answer must not send another 1004.
        if (!m_requestInFlight) {
            if (INetHandler* net = SelNet()) {
                CMsg request;
                request.ID(1004) << serverId << entry.channelIndex;
                net->SendMsg(request, 1, 0);
            }
            m_requestInFlight = true;
            SelEnableScreen(false);
        }
        return;
    }
    m_nextState = 16;
    m_switchPending = true;
    // Set at once, so this departure waits for the fade but not for the end of the closing effect.
    m_leave = true;
    if (g_pClientConfig) {
        g_pClientConfig->webPageCode = 10;
    }
    SelFadeOut(kFadeMs);
    StartClosing();
    ShowBox(0, "进入游戏大厅中……");
}

// Serves both device buttons and is also called by OnOpenTransFormEnd to apply the initial mode.
// The choice is reported with message 1007, where 0 is the mat and 1 the keyboard, and copied to
// the room manager and the client configuration.
void CStateLobbySel::OnDeviceClick(uintptr_t, uintptr_t control, uintptr_t) {
    auto is = [control](Ctl2D::CCtl3StateButton* button) {
        return button && reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(button)) ==
                             control;
    };
    INetHandler* net = SelNet();
    auto report = [net](uint8_t device) {
        if (net) {
            CMsg msg;
            msg.ID(1007) << device;
            net->SendMsg(msg, 1, 0);
        }
    };
    if (is(m_blanketMode)) {
        if (g_pInputMgr) {
            // The mat is initialized again on each click, before HasDanceRug is asked whether
            // there is one.
            g_pInputMgr->InitDanceRug();
        }
        if (g_pInputMgr && g_pInputMgr->HasDanceRug()) {
            report(0);
            m_blanketMode->SetChecked(true);
            if (m_keyboardMode) {
                m_keyboardMode->SetChecked(false);
            }
            m_deviceKeyboard = false;
            if (g_pRoomMgr) {
                g_pRoomMgr->deviceList = 0;
            }
            if (g_pClientConfig) {
                g_pClientConfig->SetDeviceMode(0);
            }
            if (m_blanketSelected) {
                m_blanketSelected->SetVisible(true);
            }
            if (m_keyboardSelected) {
                m_keyboardSelected->SetVisible(false);
            }
        } else {
            ShowBox(1, "请插入Quenta专用USB接口跳舞毯");
            // Clicking may have changed the check marks already, so both are set back to show the
            // keyboard as chosen.
            m_blanketMode->SetChecked(false);
            if (m_keyboardMode) {
                m_keyboardMode->SetChecked(true);
            }
        }
    } else if (is(m_keyboardMode)) {
        report(1);
        m_deviceKeyboard = true;
        m_keyboardMode->SetChecked(true);
        if (m_blanketMode) {
            m_blanketMode->SetChecked(false);
        }
        if (g_pRoomMgr) {
            g_pRoomMgr->deviceList = 1;
        }
        if (g_pClientConfig) {
            g_pClientConfig->SetDeviceMode(1);
        }
        if (m_keyboardSelected) {
            m_keyboardSelected->SetVisible(false);
        }
        if (m_blanketSelected) {
            m_blanketSelected->SetVisible(false);
        }
    }
}

// Sets m_leave directly, so MainStep goes to state 1 as soon as the fade allows. State 1 is exempt
// from the connection test there, so quitting also works after the connection is lost.
void CStateLobbySel::OnQuitClick(uintptr_t, uintptr_t, uintptr_t) {
    ShowBox(0, "退回登录界面……");
    SelEnableScreen(false);
    m_nextState = 1;
    StartClosing();
    SelSound();
    SelFadeOut(kFadeMs);
    m_switchPending = true;
    m_leave = true;
}

void CStateLobbySel::OnEscape() {
    OnQuitClick(1, 0, 0);
}

void CStateLobbySel::OnTeachClick(uintptr_t, uintptr_t, uintptr_t) {
    // Only asks; the dialog is opened by OnTeachingInfoAck.
    SelSend(1011, 1);
}

void CStateLobbySel::OnPrevChannelPage(uintptr_t, uintptr_t, uintptr_t) {
    if (m_channelPage > 1 && m_selectionEnabled) {
        ShowChannelPage(m_channelPage - 1);
    }
}

void CStateLobbySel::OnNextChannelPage(uintptr_t, uintptr_t, uintptr_t) {
    if (m_hint) {
        // The hint has done its work once the button is pressed, so it goes even when there is no
        // further page.
        m_hint->SetVisible(false);
    }
    if (m_channelPage < m_channelPages && m_selectionEnabled) {
        ShowChannelPage(m_channelPage + 1);
    }
}

void CStateLobbySel::OnPrevServerPage(uintptr_t, uintptr_t, uintptr_t) {
    if (m_serverPage > 1) {
        // m_serverPage has to change together with the page shown, because ServerIndex computes
        // the server from it.
        ShowServerPage(--m_serverPage);
    }
}

void CStateLobbySel::OnNextServerPage(uintptr_t, uintptr_t, uintptr_t) {
    if (m_serverPage < m_serverPages) {
        ShowServerPage(++m_serverPage);
    }
}

void CStateLobbySel::StartOpening() {
    StartSelEffect(m_transitions[0]);
    StartSelEffect(m_transitions[2]);
    StartSelEffect(m_transitions[4]);
    SelSound();
}

void CStateLobbySel::StartClosing() {
    StartSelEffect(m_transitions[1]);
    StartSelEffect(m_transitions[3]);
    StartSelEffect(m_transitions[5]);
}

// Runs when the first opening effect ends. The browser is created only now, sized to fill the
// WebPos control, and the screen accepts input from here on unless a message box is open.
void CStateLobbySel::OnOpenTransFormEnd(uintptr_t) {
    m_openEnded = true;
    if (m_webPos && m_browser && !m_browserAttached) {
        const RECT whole{0, 0, m_webPos->Width(), m_webPos->Height()};
        if (!m_browser->Create(web::HomePage(kNewsPage).c_str(), &whole, m_webPos)) {
            RaiseError(".\\state\\StateLobbySel", __LINE__, "CStateLobbySel::OnOpenTransFormEnd",
                       "%s", "Fail to create web browser!");
        }
        // Set only after Create has succeeded: from now on the screen frees the control, and the
        // destructor must leave it alone.
        m_browserAttached = true;
        // Catches up with EnableBrowser calls made before the control existed, for example while a
        // dialog was open.
        m_browser->SetEnabled(!m_browserDisabled);
    }
    if (g_pZorUIMgr && g_pZorUIMgr->GetMessageBox() == nullptr) {
        g_pZorUIMgr->EnableStateScreen(true);
    }
    Ctl2D::CCtl3StateButton* device =
        m_blanketMode && m_blanketMode->IsChecked() ? m_blanketMode : m_keyboardMode;
    if (device) {
        // Acts as if the player had clicked the device marked on the screen, so the server and the
        // stored settings learn the initial mode without a real click.
        OnDeviceClick(1, reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(device)), 0);
    }
}

void CStateLobbySel::OnCloseTransFormEnd(uintptr_t) {
    m_leave = true;
}

// The order matters. Server buttons are filled first, because the default server is the first
// visible and enabled one. The channels are shown again after the server check is settled, because
// ShowChannelPage reads which server is checked. The default channel can be chosen only from those
// final rows.
void CStateLobbySel::RefreshList() {
    ShowServerPage(m_serverPage);
    ShowChannelPage(s_lastChannelPage);
    const int servers = g_pServerList ? g_pServerList->GetServerCount() : 0;
    m_serverPages = (servers - 1) / kServerButtons + 1;
    if (s_lastServer == -1) {
        for (int k = 0; k < kServerButtons; ++k) {
            if (m_servers[k]->IsVisible() && !m_servers[k]->IsDisabled()) {
                // The button is turned into an index across pages, the same form EnterChannel
                // stores.
                s_lastServer = k + m_serverPage * kServerButtons - kServerButtons;
                break;
            }
        }
    }
    if (s_lastServer >= 0 && !m_servers[s_lastServer % kServerButtons]->IsDisabled()) {
        CheckOnly(m_servers, kServerButtons, s_lastServer % kServerButtons);
    }
    ShowChannelPage(s_lastChannelPage);
    // Only when nothing is remembered; an earlier choice is kept even if its row is disabled now.
    if (s_lastChannel == -1) {
        for (int k = 0; k < kChannelButtons; ++k) {
            if (m_channels[k]->IsVisible() && !m_channels[k]->IsDisabled()) {
                s_lastChannel = k + m_channelPage * kChannelButtons - kChannelButtons;
                break;
            }
        }
    }
    if (s_lastChannel >= 0 && !m_channels[s_lastChannel % kChannelButtons]->IsDisabled()) {
        CheckOnly(m_channels, kChannelButtons, s_lastChannel % kChannelButtons);
    }
    m_refreshDue = false;
}

void CStateLobbySel::MainStep() {
    if (g_pSoundMgr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
    if (m_teachingDlg) {
        m_teachingDlg->Show();
        if (m_teachingDlg->IsClosed()) {
            // The result has to be read before the dialog is deleted. Result 4 stays on this
            // screen; any other leads to state 9.
            const int result = m_teachingDlg->GetResult();
            delete m_teachingDlg;
            m_teachingDlg = nullptr;
            if (result != 4) {
                m_nextState = 9;
                m_switchPending = true;
                StartClosing();
                SelSound();
                ShowBox(0, nullptr);
                SelFadeOut(kFadeMs);
                if (g_pSoundMgr) {
                    g_pSoundMgr->StopBgm();
                }
            }
        }
    }
    if (m_newPlayerDlg) {
        m_newPlayerDlg->Show();
        if (m_newPlayerDlg->IsClosed()) {
            delete m_newPlayerDlg;
            m_newPlayerDlg = nullptr;
            // Created in the same step in which the first dialog goes, so the test below still
            // finds a dialog open and the browser does not appear between the two.
            m_teachingDlg = new CTeachingDlg;
        }
    }
    if (!m_newPlayerDlg && !m_teachingDlg && m_browserDisabled && m_webPos) {
        EnableBrowser(true);
    }
    if (m_refreshDue) {
        RefreshList();
    }
    if (!m_openStarted) {
        // Set before starting, so the opening effects run once and not again on each step.
        m_openStarted = true;
        StartOpening();
    }
    // A drop while fading out to another server state: the box of the lost connection
    // must be seen, so the fade turns back in and nothing waits to switch.
    INetHandler* net = SelNet();
    if (m_switchPending && m_nextState != 1 && net && !net->IsConnected()) {
        m_switchPending = false;
        m_leave = false;
        if (g_pZorUIMgr && g_pZorUIMgr->IsFading()) {
            g_pZorUIMgr->FadeBackIn();
        }
    }
    // Waits until the fade is complete, or until no fade is running, so the screen is not swapped
    // halfway through fading out.
    if (m_leave && g_pZorUIMgr && (g_pZorUIMgr->IsFadeDone() || !g_pZorUIMgr->IsFading())) {
        if (m_switchPending) {
            if (g_pBGMgr) {
                g_pBGMgr->SetType(m_nextState);
            }
            if (g_pStateMgr) {
                g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
            }
            m_switchPending = false;
        }
        m_leave = false;
    }
    if (!m_openEnded) {
        // Repeated on each step until the opening effect ends, so that nothing else that enables
        // the screen lets clicks through early.
        SelEnableScreen(false);
    }
    Ctl2D::CCtlWebBrowse::HideLastPageIfGameWindowMoved();
}
