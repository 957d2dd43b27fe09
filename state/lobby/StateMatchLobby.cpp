/*
 * Runs the lobby in which players wait for a match, in two forms: server type 6 gets the stage
 * folder, screen and target state, other types the plain ones. The shared lobby parts in m_parts
 * do most of the work; this code binds the controls, hides the room list, drives the countdown and
 * picks out the messages that need their own handling. Load2DInterface prepares the screen,
 * Initialize clears old data and sends the entry requests, message 2501 starts the clock, and a
 * result of 0 in 2005 or 3003 starts the move to the match. Handlers only start a departure;
 * MainStep completes it once it is due.
 */
#include "state/lobby/StateMatchLobby.h"

#include <cstdio>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/ChatHistory.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyControls.h"
#include "state/lobby/LobbyReader.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlBase;

namespace {

using MatchLobbyUi = screenui::Controls<driven::kMatchLobby>;

// The lines the match lobby remembers for recall, apart from the channel lobby's.
CLobbyChatPanel::Recall s_matchRecall;

constexpr const char* kMatchWho = "CStateMatchLobby::OnNetMessage";
constexpr int kMatchSound = 3;
constexpr int kTickSound = 16;
constexpr int kLastTickSound = 17;
constexpr uint32_t kNpcYellow = 0xFFFFFF00u;
constexpr std::size_t kPrizeTextBytes = 259;
// Compared with m_serverType, which is read once in the constructor, so a lobby keeps its form for
// its whole life.
constexpr int kStageServer = 6;

// The room-row controls the match lobby keeps hidden, and the stage marks.
constexpr const char* kMatchRowControls[] = {
    "room_chk%d", "room_chk%d_l", "notemptywin%d", "roomname%d", "roommusic%d",
    "roommusiclevel%d", "roomnum%d", "roomstate%d_waitting", "roomstate%d_playing",
    "roomuser%d", "roommaxuser%d", "password%d", "room%d", "Stage%d",
};

// Accepts null, so the result of a lookup can be passed on unchecked.
void MatchShow(CCtlBase* c, bool on) {
    if (c) {
        c->SetVisible(on);
    }
}

// Gives 0 when there is no picture manager.
uint32_t MatchPicture(const std::string& name) {
    return g_pUIPicMgr ? g_pUIPicMgr->GetPicture(name.c_str()) : 0;
}

void SetMatchNumber(Ctl2D::CCtlNumLabel* n, uint32_t value) {
    if (n != nullptr) {
        n->SetNumber(value);
    }
}

// For controls the layout has to contain: a missing one raises an error with its name, while a
// plain lookup gives null and is skipped.
CCtlBase* RequireMatchControl(const std::string& name) {
    CCtlBase* c = screenui::Find(name);
    if (!c) {
        ZOR_RAISE("CStateMatchLobby::Load2DInterface", "Can't find control: Name=%s",
                  name.c_str());
    }
    return c;
}

} // namespace

// m_serverType chooses the menu file for m_parts, so it has to stay declared before m_parts in the
// class: members are built in declaration order, whatever order this list has. Without a room
// manager the type is 5, which gives the plain lobby.
CStateMatchLobby::CStateMatchLobby()
    : m_serverType(g_pRoomMgr ? g_pRoomMgr->currentServer : 5),
      m_parts(*this, s_matchRecall,
              m_serverType == kStageServer ? "MatchLobbyStage\\MatchLobbyPopMenu.xml"
                                           : "MatchLobby\\MatchLobbyPopMenu.xml",
              kMatchWho, true) {
    m_chatFocusArmed = 1;
    const bool stage = m_serverType == kStageServer;
    m_parts.users.Pictures().matIcon = stage ? "MatchLobbyStage\\twt.an" : "MatchLobby\\twt.an";
    m_parts.users.Pictures().emptyIcon =
        stage ? "MatchLobbyStage\\empty.an" : "MatchLobby\\empty.an";
}

CStateMatchLobby::~CStateMatchLobby() {
    m_parts.dialogs.DeleteAll();
}

const char* CStateMatchLobby::Folder() const {
    return m_serverType == kStageServer ? "MatchLobbyStage\\" : "MatchLobby\\";
}

// The index is also the order in which OnEscape looks for an open dialog. It asks for 0 to 5 only,
// so the exploration result at 6 is not closed by Escape. The result is null for an unknown index.
CDialogBase* CStateMatchLobby::OpenDialog(int index) const {
    switch (index) {
    case 0:
        return m_parts.dialogs.Profile();
    case 1:
        return m_parts.dialogs.Options();
    case 2:
        return m_parts.dialogs.Mail();
    case 3:
        return m_parts.dialogs.FriendNotice();
    case 4:
        return m_parts.dialogs.AddFriend();
    case 5:
        return m_parts.dialogs.Bag();
    case 6:
        return m_parts.dialogs.ExplorationResult();
    default:
        return nullptr;
    }
}

void CStateMatchLobby::PreLoad() {
    LoadLobbyPictures(m_serverType == kStageServer ? "MatchLobbyStage\\" : "matchlobby\\");
}

void CStateMatchLobby::Load2DInterface() {
    SetCurrentArc("Datas\\UI.bin");
    if (!g_pZorUIMgr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreenById(m_serverType == kStageServer ? 5 : 4);
    // Stays disabled until the end of Initialize, so no click arrives before the old data is
    // cleared and the requests are sent.
    g_pZorUIMgr->EnableStateScreen(false);

    m_bonus = MatchLobbyUi::Find<Ctl2D::CCtlNumLabel>("bonus");
    SetMatchNumber(m_bonus, 0);
    // The stage form shows no bonus, but the number is still set, so message 2510 needs no special
    // case.
    MatchShow(m_bonus, m_serverType != kStageServer);
    m_minutes = MatchLobbyUi::Find<Ctl2D::CCtlNumLabel>("time_minute");
    m_seconds = MatchLobbyUi::Find<Ctl2D::CCtlNumLabel>("time_second");
    // Shows the one picture whose number matches: 2 shows gamemode2 and hides the other three, and
    // a value of 4 or more hides all four.
    const uint8_t picture = g_pRoomMgr ? g_pRoomMgr->matchPicture : 0;
    for (int i = 0; i < 4; ++i) {
        screenui::Show(screenui::Named("gamemode%d", i), i == picture);
    }
    screenui::Bind("web1", 2,
                   MakeMemberDelegate(&m_parts.departure, &CLobbyDeparture::OnWeb1Click));
    screenui::Show("web1", false);

    m_parts.Bind();
    ShowLobbyMailButtons(false);
    // Kept because messages 2508 and 1010 disable and enable this button later, and its handler
    // checks that state.
    m_return = screenui::Find("returnlubbysel");
    screenui::Bind("returnlubbysel", 2,
                   MakeMemberDelegate(this, &CStateMatchLobby::OnReturnLobbySelClick));
    screenui::SetTip("returnlubbysel", plat::Gbk("返回"));
    screenui::Bind("help", 2,
                   MakeMemberDelegate(&m_parts.departure, &CLobbyDeparture::OnHelpClick));
    for (const char* name : {"win1", "win3"}) {
        if (CCtlBase* c = screenui::Find(name)) {
            // A check-style button reports its left press as its click.
            c->List(2).Append(MakeMemberDelegate(this, &CStateMatchLobby::OnWinPress));
        }
    }
    // The room rows and the stage marks are never shown.
    for (int row = 0; row < kRoomRows; ++row) {
        // Each format takes the row number, so row 0 gives names such as room_chk0 and roomname0;
        // the inner loop adds roomplayer0_0 to roomplayer0_5. A layout that lacks one of them
        // raises an error here.
        for (const char* format : kMatchRowControls) {
            char name[64];
            std::snprintf(name, sizeof name, format, row);
            MatchShow(RequireMatchControl(name), false);
        }
        for (int slot = 0; slot < 6; ++slot) {
            MatchShow(RequireMatchControl("roomplayer" + std::to_string(row) + "_" +
                                          std::to_string(slot)),
                      false);
        }
    }
    m_parts.dialogs.OpenOptionsWhenPrompted();
}

// Room, users and render nodes of the state before are cleared ahead of the requests, so the
// answers do not mix with old entries.
void CStateMatchLobby::Initialize() {
    if (g_pRoomMgr) {
        g_pRoomMgr->ResetRoom();
    }
    if (g_pUserMgr) {
        g_pUserMgr->Clear();
    }
    if (g_pRenderQueue) {
        g_pRenderQueue->DeleteAllNodes();
    }
    const std::string folder = Folder();
    m_parts.users.Pictures().male = MatchPicture(folder + "male.an");
    m_parts.users.Pictures().female = MatchPicture(folder + "female.an");
    m_parts.users.Pictures().empty = MatchPicture(folder + "empty.an");

    SendLobbyEntryRequests(m_parts.dialogs.OptionsPrompted());
    SendMailListRequest();
    SendLobbyRequest(2509);
    ShowLobbyConnecting();
    if (g_pSoundMgr) {
        g_pSoundMgr->PlayBgm(1, 1);
    }
    SendLobbyRequest(2500);
    if (g_pZorUIMgr) {
        g_pZorUIMgr->EnableStateScreen(true);
    }
}

void CStateMatchLobby::Leave() {
    m_parts.dialogs.Leave();
    LeaveLobbyScreen(m_serverType == kStageServer ? "MatchLobbyStage\\" : "matchlobby\\");
}

void CStateMatchLobby::StepDialogs() {
    m_parts.dialogs.StepProfile();
    m_parts.dialogs.StepOptionsFriendsMail();
    m_parts.dialogs.StepBag();
    m_parts.dialogs.StepExplorationResult();
}

void CStateMatchLobby::MainStep() {
    m_parts.chat.Step();
    // There is no end time to count towards until message 2501 has come.
    if (m_clockRunning) {
        UpdateMatchClock();
    }
    m_parts.dialogs.StepPendingExploration(m_parts.pets.Exploration(), m_parts.dialogs.AnyOpen());
    StepDialogs();
    // Done once, in the first frame, so the opening and its sound start when the lobby begins to
    // run and not while it loads.
    if (!m_effectsStarted) {
        m_effectsStarted = true;
        m_parts.departure.Open();
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayEffect(kMatchSound, true, 0);
        }
    }
    if (g_pKernel) {
        g_pKernel->SendNormalTime();
    }
    // The dialogs are dealt with before Complete, which finishes the departure begun by Start.
    if (m_parts.departure.Due()) {
        m_parts.dialogs.DeleteOnMatchDeparture();
        m_parts.departure.Complete();
    }
    // The server type is tested first, so the notice timer is not touched at all in the plain
    // lobby.
    if (m_serverType == kStageServer && FrameTimeUp(&m_npcNoticeTime, kNpcNoticeMs)) {
        AppendChatLine(
            m_parts.chat.AllList(),
            plat::Gbk("即将举行NPC闯关大赛，战胜他们即可领取丰富奖品，连过五关还能获得精美大奖，"
                      "请舞者们做好准备~！"),
            kNpcYellow, nullptr, false);
    }
}

void CStateMatchLobby::UpdateMatchClock() {
    INormalTimer* timer = g_pKernel ? g_pKernel->GetNormalTimer() : nullptr;
    if (!timer) {
        return;
    }
    const uint32_t now = timer->GetTime();
    // Past the end the last numbers stay on screen. The test also keeps the unsigned subtraction
    // below from wrapping to a huge value.
    if (now >= m_matchEnd) {
        return;
    }
    // Whole hours are dropped, as there are only minutes and seconds to show. With 125400 ms left,
    // s is 125 and the clock reads 2 and 5; with 3725 s left it reads the same.
    const uint32_t s = ((m_matchEnd - now) / 1000) % 3600;
    SetMatchNumber(m_minutes, s / 60);
    SetMatchNumber(m_seconds, s % 60);
    // m_countdownSound is the next second to be sounded. It goes down by one after each tick, so a
    // second sounds once although this runs every frame. At 0 the last tick plays and the value
    // becomes -1, which no second matches.
    if (s / 60 == 0 && static_cast<int32_t>(s % 60) == m_countdownSound) {
        if (g_pSoundMgr) {
            g_pSoundMgr->PlayEffect(m_countdownSound == 0 ? kLastTickSound : kTickSound, true, 0);
        }
        --m_countdownSound;
    }
}

// One press closes at most one dialog, the first one found; with none of them open it acts like
// the return button.
void CStateMatchLobby::OnEscape() {
    for (int i = 0; i <= 5; ++i) {
        if (CDialogBase* dialog = OpenDialog(i)) {
            dialog->OnEscape();
            return;
        }
    }
    OnReturnLobbySelClick(0, 0, 0);
}

// ---- Buttons ----

void CStateMatchLobby::OnReturnLobbySelClick(uintptr_t, uintptr_t, uintptr_t) {
    // Tested here because Escape calls this handler directly, without a click on the button that a
    // disabled control could hold back.
    if (m_return && m_return->IsDisabled()) {
        return;
    }
    m_parts.departure.Start(2, plat::Gbk("退回服务器选择界面……"));
}

// Makes win1 and win3 a pair of which only the pressed one stays checked. The button is cast to
// IControl before the comparison because control carries that base's address, which can differ
// from the button's own.
void CStateMatchLobby::OnWinPress(uintptr_t, uintptr_t control, uintptr_t) {
    for (auto name : MatchLobbyUi::Names<CCtl3StateButton>{"win1", "win3"}) {
        if (auto* button = MatchLobbyUi::Find<CCtl3StateButton>(name)) {
            button->SetChecked(reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(
                                   button)) == control);
        }
    }
}

// ---- Messages ----

void CStateMatchLobby::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 1010:
        // Enabled first, or the handler would turn the call down if message 2508 had disabled the
        // button before.
        if (m_return) {
            m_return->SetEnabled(true);
        }
        OnReturnLobbySelClick(0, 0, 0);
        break;
    // The room rows are hidden in this lobby, yet the room messages are still passed to the room
    // table.
    case 2003:
        m_parts.roomTable.OnRoomList(msg);
        break;
    case 2006:
    case 2020:
        m_parts.roomTable.OnRoomUpdate(msg);
        break;
    case 2007: {
        // OnRoomRemove needs a place for the room number; this lobby has no use for it.
        uint32_t number = 0;
        m_parts.roomTable.OnRoomRemove(msg, &number);
        break;
    }
    case 2009:
        m_parts.roomTable.OnRoomCount(msg);
        break;
    case 2005:
    case 3003:
        OnSeatAck(msg);
        break;
    case 2501:
        OnMatchTimeAck(msg);
        break;
    case 2508:
        if (m_return) {
            m_return->SetEnabled(false);
        }
        break;
    case 2510:
        OnBonusAck(msg);
        break;
    case 4059:
        OnStagePrizeListAck(msg);
        break;
    case 7001:
        OnItemListAck(msg);
        break;
    case 11013:
        OnPetRiskAck(msg);
        break;
    default:
        m_parts.OnNetMessage(msg);
        break;
    }
    // A listening dialog gets the same message after the lobby. The handlers above have already
    // read from it, which is why Clear comes before Forward.
    if (m_parts.dialogs.Listening()) {
        msg.Clear();
        m_parts.dialogs.Forward(msg);
    }
}

void CStateMatchLobby::OnMatchTimeAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    const uint32_t end = r.Get<uint32_t>();
    // The clock is set only from a complete message; a cut one leaves a running countdown alone.
    // The end time is compared with the kernel's normal timer, so it has to be in that timer's
    // milliseconds.
    if (r.Finish()) {
        m_matchEnd = end;
        m_clockRunning = true;
    }
}

void CStateMatchLobby::OnBonusAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    const uint32_t bonus = r.Get<uint32_t>();
    if (r.Finish()) {
        SetMatchNumber(m_bonus, bonus);
    }
}

void CStateMatchLobby::OnStagePrizeListAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    std::string texts[CRoomMgr::kStageCount];
    bool given[CRoomMgr::kStageCount] = {};
    for (int i = 0; i < CRoomMgr::kStageCount; ++i) {
        // A leading 0 means that a text follows; any other value stands alone. With 0, 1, 0 the
        // first and third stages bring a text and the second brings none. Reading a text after a
        // non-zero value would shift all later entries.
        given[i] = r.Get<int32_t>() == 0;
        if (given[i]) {
            r.Shown(texts[i], kPrizeTextBytes);
        }
    }
    // Everything is read into locals first, so a cut list changes no stage. Stages without a text
    // keep the one they had.
    if (!r.Finish() || !g_pRoomMgr) {
        return;
    }
    for (int i = 0; i < CRoomMgr::kStageCount; ++i) {
        if (given[i]) {
            g_pRoomMgr->stagePrizeTexts[i] = texts[i];
        }
    }
}

void CStateMatchLobby::OnSeatAck(CMsg& msg) {
    CLobbyReader r(msg, kMatchWho);
    const int32_t result = r.Get<int32_t>();
    // Checked before the result is used, so that a cut message cannot pass for a granted seat.
    if (!r.Base().Ok()) {
        r.Finish();
        return;
    }
    if (result == 0) {
        // The stage form goes on to state 8, the plain one to state 7.
        m_parts.departure.Start(m_serverType == kStageServer ? 8 : 7, plat::Gbk("进入房间中……"));
        return;
    }
    // Only 3003 carries a second number with the reason; a refusal in 2005 ends here without a
    // box.
    if (msg.GetID() != 3003) {
        return;
    }
    const int32_t code = r.Get<int32_t>();
    if (!r.Finish()) {
        return;
    }
    // A code without a text of its own gives null and shows nothing.
    if (const char* text = JoinRefusalText(code)) {
        screenui::BoxGbk(1, text);
    }
}

// The message itself is not read here; the work starts from OnItemList, and when that returns
// false the rest is skipped.
void CStateMatchLobby::OnItemListAck(CMsg&) {
    if (!m_parts.own.OnItemList(true)) {
        return;
    }
    // With the mail or bag dialog open the message box is left alone, since it may belong to that
    // dialog.
    if (!m_parts.dialogs.Mail() && !m_parts.dialogs.Bag() && g_pZorUIMgr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    if (g_pKernel && g_pKernel->GetNormalTimer()) {
        g_pKernel->GetNormalTimer()->OnLobbyItemList();
    }
    m_parts.own.SetOwnRowIcon(true);
    m_parts.dialogs.ShowPrizeNotice();
}

void CStateMatchLobby::OnPetRiskAck(CMsg& msg) {
    if (!m_parts.pets.OnPetRisk(msg)) {
        return;
    }
    // Passes on whether a dialog is already open, as MainStep does each frame for a result that is
    // still pending.
    m_parts.dialogs.OnExploration(m_parts.pets.Exploration(), m_parts.dialogs.AnyOpen());
}
