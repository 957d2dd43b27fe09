/*
 * Runs the chat of a lobby, match or play screen: it finds the controls by name, sends typed lines
 * and shows received ones in the all, friend and family lists. Bind comes first, since the other
 * methods work on the control pointers it stores. SendChat picks the message from the typed prefix
 * and the list on show, and adds only notices itself; chat lines reach the lists through
 * OnNetMessage. A received whisper leaves its sender in m_talkback, which Step and the talkback
 * menu item put into the edit. Sent lines go to the recall history, which RecallLine walks.
 */
#include "state/lobby/LobbyChatPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/ExprPicker.h"
#include "ZorUIMgr.h"
#include "data/ChatHistory.h"
#include "data/ChatMgr.h"
#include "data/MsgReader.h"
#include "data/UserMgr.h"
#include "data/WordFilter.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/StateBase.h"
#include "state/lobby/LobbyControls.h"
#include "state/lobby/LobbyParts.h"
#include "state/lobby/LobbyReader.h"
#include "system/File.h"

using Ctl2D::CCtlBase;
using Ctl2D::CCtlEdit;
using Ctl2D::CCtlTextList;

namespace {

constexpr const char* kChatWho = "CLobbyChatPanel::OnNetMessage";
using ChatPanelUi = screenui::Controls<driven::kChatPanel>;
using PopMenuUi = screenui::Controls<driven::kChatPopMenus>;

// Index 0 is all, 1 friend and 2 family, here, in kModeButtonNames and in m_lists; ShowList relies
// on the three agreeing.
const ChatPanelUi::Name<CCtlTextList> kChatListNames[3] = {"AllChatList", "FriendChatList",
                                                           "FamilyChatList"};
constexpr const char* kModeButtonNames[3] = {"chatmode", "friendchatmode", "Familychatmode"};

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kFriendEcho = 0xFFEBBED7u;
constexpr uint32_t kWhisperColour = 0xFF1EFFFFu;
constexpr uint32_t kFamilyColour = 0xFF00FF00u;
constexpr uint32_t kWarningColour = 0xFFFFFF00u;
constexpr int32_t kSmallSpeaker = 100000;
constexpr int32_t kBigSpeaker = 100140;
// Sent when no colour item is equipped. SpeakerColour has no case for it, so such a line gets the
// default 0xFFFF8400.
constexpr uint32_t kPlainSpeakerColourItem = 100069;
// Indices into the player's functionItems: one slot holds the equipped speaker colour, the other
// the speaker itself.
constexpr int kSpeakerColourPair = 2;
constexpr int kSpeakerPair = 3;

// Sizes of the received texts (terminator excluded).
constexpr std::size_t kNameBytes = 19;
constexpr std::size_t kTextBytes = 99;
constexpr std::size_t kSpeakerSenderBytes = 31;
constexpr std::size_t kFamilyBytes = 259;

CPlayerInfo* Me() {
    return g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
}

void ShowSpeakersLeft(CCtlBase* button) {
    if (const CPlayerInfo* me = Me(); me != nullptr && button != nullptr) {
        button->SetTipText(SpeakersLeftTip(*me).c_str());
    }
}

// Points into the player record, so use it at once rather than keep it. Without a local player it
// is an empty string.
const char* OwnName() {
    const CPlayerInfo* me = Me();
    return me ? me->name : "";
}

// A sender the user manager does not know counts as not blacklisted, so the line is shown.
bool Blacklisted(const std::string& name) {
    const CPlayerInfo* user = g_pUserMgr ? g_pUserMgr->FindUser(name.c_str()) : nullptr;
    return user && user->isBlacklisted;
}

// Highlight is always written; only item 100891 turns it on.
uint32_t SpeakerColour(uint32_t item, bool* highlight) {
    *highlight = false;
    switch (item) {
    case 100070:
        return 0xFFFF2525u;
    case 100071:
        return 0xFF6F58FFu;
    case 100072:
        return 0xFF5DFF4Cu;
    case 100891:
        *highlight = true;
        return 0xFFFFFFFFu;
    default:
        return 0xFFFF8400u;
    }
}

void ChatSend(CMsg& msg) {
    screenui::Send(msg, 0);
}

CCtlBase* Find(const char* name) {
    return g_pZorUIMgr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

// Visibility and enabling change together because OnChatListClick tells the list on show by which
// one is enabled.
void ShowControl(CCtlBase* c, bool on) {
    if (c) {
        c->SetVisible(on);
        c->SetEnabled(on);
    }
}

} // namespace

// The equipped speaker decides which counter is shown: the small one has its own field, the big
// one uses itemCounts[0]. With item 100140 equipped and itemCounts[0] at 3, the tip ends in 3.
std::string SpeakersLeftTip(const CPlayerInfo& me) {
    char tip[64];
    const int32_t speaker = me.functionItems[kSpeakerPair].itemId;
    if (speaker == kSmallSpeaker) {
        std::snprintf(tip, sizeof tip, plat::Gbk("剩余小喇叭个数: %d"), me.smallSpeakerCount);
    } else if (speaker == kBigSpeaker) {
        std::snprintf(tip, sizeof tip, plat::Gbk("剩余大喇叭个数: %d"), me.itemCounts[0]);
    } else {
        std::snprintf(tip, sizeof tip, "%s", plat::Gbk("没有喇叭"));
    }
    return tip;
}

CLobbyChatPanel::CLobbyChatPanel(IState& state, CWordFilter& filter, Recall& recall,
                                 const char* popMenu, bool match)
    : m_state(state), m_filter(filter), m_recall(recall), m_popMenu(popMenu), m_match(match) {}

// The tag selects the play setup. It sets m_match as well, so each test of m_match covers play
// too. Friend chat then takes its names from friendNames instead of the FriendList control; a null
// pointer means no friend is addressed.
CLobbyChatPanel::CLobbyChatPanel(PlayTag, IState& state, CWordFilter& filter, Recall& recall,
                                 const char* popMenu,
                                 const std::vector<std::string>* friendNames)
    : m_state(state), m_filter(filter), m_recall(recall), m_popMenu(popMenu), m_match(true),
      m_play(true), m_friendNames(friendNames) {}

CLobbyChatPanel::~CLobbyChatPanel() = default;

// A control the layout does not have is skipped, so the same code serves screens with different
// sets of controls.
void CLobbyChatPanel::Bind() {
    for (int i = 0; i < 3; ++i) {
        m_lists[i] = ChatPanelUi::Find<CCtlTextList>(
            i == 0 && m_play ? ChatPanelUi::Name<CCtlTextList>("ChatList") : kChatListNames[i]);
        if (m_lists[i]) {
            m_lists[i]->m_emoticons = true;
            m_lists[i]->m_outlineStyle = 1; // shadow
            m_lists[i]->m_outlineColour = 0xFF373737u;
        }
    }
    // The family list gets no click handler; OnChatListClick looks at these two lists only.
    for (int i : {0, 1}) {
        if (m_lists[i]) {
            m_lists[i]->m_pressed.Append(MakeMemberDelegate(this, &CLobbyChatPanel::OnChatListClick));
        }
    }
    m_edit = ChatPanelUi::Find<CCtlEdit>("ChatEdit");
    if (m_edit) {
        m_edit->EnterList().Append(MakeMemberDelegate(this, &CLobbyChatPanel::OnChatEditEnter));
    }
    m_sendButton = Find("ChatSendButton");
    if (m_sendButton) {
        m_sendButton->List(2).Append(
            MakeMemberDelegate(this, &CLobbyChatPanel::OnChatSendButtonClick));
        if (m_play) {
            ShowSpeakersLeft(m_sendButton);
        }
    }
    for (int i = 0; i < 3; ++i) {
        m_modeButtons[i] = Find(kModeButtonNames[i]);
        if (m_modeButtons[i]) {
            m_modeButtons[i]->List(2).Append(
                MakeMemberDelegate(this, &CLobbyChatPanel::OnChatModeClick));
        }
    }
    if (CCtlBase* expression = Find(m_play ? "expression1" : "expression")) {
        expression->List(2).Append(MakeMemberDelegate(this, &CLobbyChatPanel::OnExpressionClick));
    }
    // Play hooks no control for keys here, so OnShortcutKeyDown is connected only for the other
    // two setups.
    CCtlBase* shortcut = m_play ? nullptr : Find(m_match ? "time_minute" : "shortcut");
    if (shortcut) {
        shortcut->List(0).Append(MakeMemberDelegate(this, &CLobbyChatPanel::OnShortcutKeyDown));
    }
    for (auto list :
         ChatPanelUi::Names<Ctl2D::CCtlReportList>{"AllUserList", "FriendList", "FamilyList"}) {
        if (auto* users = ChatPanelUi::Find<Ctl2D::CCtlReportList>(list)) {
            users->m_doubleClicked.Append(
                MakeMemberDelegate(this, &CLobbyChatPanel::OnUserRowDoubleClick));
        }
    }
    // The start state: mode menu closed, the all list on show, and so plain chat as the send mode.
    RebuildPopMenu(false);
    ShowList(0);
}

// Creates the popup menu anew and connects everything that hangs on it, because the handlers and
// the picker belong to the controls of one particular menu. Does nothing without a UI manager or a
// menu name.
void CLobbyChatPanel::RebuildPopMenu(bool showModeMenu) {
    if (!g_pZorUIMgr || !m_popMenu) {
        return;
    }
    // Chosen before CreatePopMenu so that the menu is made with this archive as the current one.
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->CreatePopMenu(m_popMenu);
    // A new picker is needed each time: the former one was initialised with the previous menu's
    // page labels.
    m_picker = std::make_unique<CExprPicker>();
    if (auto* menu = PopMenuUi::Find<Ctl2D::CCtlPopMenu>("expression")) {
        m_picker->Init(menu, PopMenuUi::Find<Ctl2D::CCtlLabel>("TotalPage"),
                       PopMenuUi::Find<Ctl2D::CCtlLabel>("CurrentPage"));
    }
    m_picker->m_results.Append(MakeMemberDelegate(this, &CLobbyChatPanel::OnExpressionPicked));
    ShowControl(Find("chatmodemenu"), showModeMenu);
    for (const char* item : {"chatmode_cur", "chatmode_friend", "chatmode_family",
                             "chatmode_talkback"}) {
        if (CCtlBase* c = Find(item)) {
            c->List(2).Append(MakeMemberDelegate(this, &CLobbyChatPanel::OnChatModeClick));
        }
    }
}

// Besides switching the view this sets the send mode, since SendChat asks which list is visible.
// Only the mode button of the chosen list stays visible, so it also shows the current mode.
void CLobbyChatPanel::ShowList(int which) {
    for (int i = 0; i < 3; ++i) {
        ShowControl(m_lists[i], i == which);
        if (m_modeButtons[i]) {
            m_modeButtons[i]->SetVisible(i == which);
        }
    }
}

// The cast is there only because IsVisible is not a const method.
bool CLobbyChatPanel::Shown(const CCtlTextList* list) const {
    return list && const_cast<CCtlTextList*>(list)->IsVisible();
}

std::string CLobbyChatPanel::EditText() const {
    return m_edit ? m_edit->GetText() : std::string();
}

void CLobbyChatPanel::SetEdit(const std::string& text) {
    if (m_edit) {
        m_edit->SetText(text.c_str());
    }
}

void CLobbyChatPanel::SetEditText(const std::string& text) {
    if (m_edit) {
        m_edit->SetTextCaretEnd(text.c_str());
        m_edit->SetFocus();
    }
}

void CLobbyChatPanel::AddLine(CCtlTextList* list, const std::string& text, uint32_t colour,
                              const char* sender, bool highlight) {
    AppendChatLine(list, text.c_str(), colour, sender, highlight);
}

void CLobbyChatPanel::FloodWarning() {
    AddLine(m_lists[0], plat::Gbk("请休息片刻，禁止刷屏！"), kWarningColour, nullptr);
}

// Swaps a typed "/r " for the address of the last whisperer as soon as the third character is in.
// The replacement has the form "[name] ", which does not match "/r ", so the next step leaves it
// alone.
void CLobbyChatPanel::Step() {
    if (!m_edit) {
        return;
    }
    const std::string text = m_edit->GetText();
    if (text.size() >= 3 && text.compare(0, 3, "/r ") == 0) {
        m_edit->SetTextCaretEnd(m_talkback.c_str());
    }
}

void CLobbyChatPanel::OnChatEditEnter(uintptr_t, uintptr_t) {
    if (EditText().empty()) {
        Ctl2D::SetKeyboardFocus(nullptr);
        // Disarmed so that, if this same Enter also reaches OnShortcutKeyDown, it only rearms
        // there and does not give the focus straight back to the edit.
        m_state.m_chatFocusArmed = 0;
        return;
    }
    SendChat();
}

// Works in a fixed order: parse the prefix, check for flooding, filter, record for recall, settle
// the mode, send. Mode 0 is plain or friend chat, 1 a whisper to target, 2 family chat with target
// as the family name.
void CLobbyChatPanel::SendChat() {
    // Kept apart from text, which is handed to the parser, so that recall brings back the line
    // with its prefix.
    const std::string typed = EditText();
    std::string text = typed;
    std::string target;
    uint8_t mode = g_pChatMgr ? g_pChatMgr->ParseChatTarget(text, target) : 0;
    // Nothing is left to send when the line held only an address; the edit keeps it so the player
    // can type on.
    if (text.empty()) {
        return;
    }
    // Result 1 drops the line silently, 2 drops it with a warning. Either way it returns before
    // the recall history is touched and leaves the edit as it was.
    const int flood = g_pChatMgr ? g_pChatMgr->CheckChatFlood(text.c_str()) : 0;
    if (flood == 1) {
        return;
    }
    if (flood == 2) {
        FloodWarning();
        return;
    }
    std::string filtered;
    m_filter.Filter(filtered, text.c_str());
    // Marks the history as freshly extended, so the next Up starts at the newest line whatever the
    // old index was.
    m_recall.fresh = true;
    m_recall.lines.push_back(typed);
    if (m_recall.lines.size() > Recall::kLines) {
        m_recall.lines.erase(m_recall.lines.begin());
    }
    const CPlayerInfo* me = Me();
    // With the family list on show all but a whisper becomes family chat. A player whose
    // familyPost is 0 gets an empty target, which leads to the notice at the end instead of a
    // message.
    if (mode != 1 && Shown(m_lists[2])) {
        mode = 2;
        target = me && me->familyPost != 0 ? me->familyName : "";
    }
    if (mode == 0) {
        // Friend list hidden means plain chat; only the message number differs between play and
        // the other screens.
        if (!Shown(m_lists[1])) {
            CMsg msg;
            msg.ID(m_play ? 3011 : 2012) << filtered;
            ChatSend(msg);
            SetEdit("");
            return;
        }
        // Friend chat is one message per friend plus this one to the player. OnWhisper shows a
        // result of kind 1 only when it carries the player's own name, so the line appears once
        // however many friends are addressed.
        CMsg echo;
        echo.ID(2017) << OwnName() << filtered << uint8_t{1};
        ChatSend(echo);
        if (m_play) {
            const std::size_t count =
                g_pUserMgr ? static_cast<std::size_t>(std::max(g_pUserMgr->friendCount, 0)) : 0;
            // Bounded by both the friend count and the names given: a count of 5 with 3 names
            // addresses 3. Without a user manager the count is 0, so the lookup in the loop never
            // meets a null manager.
            for (std::size_t i = 0; m_friendNames && i < count && i < m_friendNames->size();
                 ++i) {
                const std::string& name = (*m_friendNames)[i];
                const CPlayerInfo* user = g_pUserMgr->FindUser(name.c_str());
                if (user && user->inChannel) {
                    CMsg msg;
                    msg.ID(2017) << name << filtered << uint8_t{1};
                    ChatSend(msg);
                }
            }
        } else if (auto* friends = ChatPanelUi::Find<Ctl2D::CCtlReportList>("FriendList")) {
            for (int32_t row = 0; row < friends->RowCount(); ++row) {
                std::string name;
                // The friend's name is taken from column 4 of the row. A row without one, or with
                // a name the user manager does not know, is passed over.
                const CPlayerInfo* user = friends->GetCellText(row, 4, name) && g_pUserMgr
                                              ? g_pUserMgr->FindUser(name.c_str())
                                              : nullptr;
                // In a match only friends in the channel are addressed; elsewhere any known friend
                // is.
                if (user && (!m_match || user->inChannel)) {
                    CMsg msg;
                    msg.ID(2017) << name << filtered << uint8_t{1};
                    ChatSend(msg);
                }
            }
        }
        SetEdit(""); // the friend line is gone from the edit as the other modes' are
        return;
    }
    if (mode == 1) {
        // A whisper to oneself is not sent, only cleared. After any other whisper the address
        // stays in the edit, so with "[abc] " the next line goes to the same player without
        // retyping.
        if (target != OwnName()) {
            CMsg msg;
            msg.ID(2017) << target << filtered << uint8_t{0};
            ChatSend(msg);
            SetEdit("[" + target + "] ");
        } else {
            SetEdit("");
        }
        return;
    }
    if (!target.empty()) {
        CMsg msg;
        msg.ID(7529) << target << filtered;
        ChatSend(msg);
        // The family prefix is put back so that the next line is family chat too, even while
        // another list is on show.
        SetEdit(plat::Gbk("/家族 "));
    } else {
        const char* none = plat::Gbk("你没有家族");
        AddLine(m_lists[2], none, kFamilyColour, nullptr);
        AddLine(m_lists[0], none, kFamilyColour, nullptr);
    }
}

// The send button is for speakers, not for ordinary chat, which goes out with Enter. The line is
// not stored for recall.
void CLobbyChatPanel::OnChatSendButtonClick(uintptr_t, uintptr_t, uintptr_t) {
    CPlayerInfo* me = Me();
    // A missing player counts as an empty slot, so the test below returns before me is used.
    const int32_t speaker = me ? me->functionItems[kSpeakerPair].itemId : kEmptyItem;
    const bool equipped = speaker == kSmallSpeaker || speaker == kBigSpeaker;
    if (!equipped || (me->smallSpeakerCount < 1 && me->itemCounts[0] < 1)) {
        if (g_pZorUIMgr) {
            g_pZorUIMgr->MessageBox(1, false);
            std::string text = plat::Gbk("您没有装备喇叭道具\r\n");
            text += "\r\n\r\n";
            text += plat::Gbk("请到商城道具店购买，并在道具包中装备喇叭");
            g_pZorUIMgr->SetMessageText(text.c_str());
        }
        return;
    }
    const std::string text = EditText();
    if (text.empty()) {
        return;
    }
    // Speakers have a flood check of their own, with the same meaning of results 1 and 2 as in
    // SendChat.
    const int flood = g_pChatMgr ? g_pChatMgr->CheckSpeakerFlood(text.c_str()) : 0;
    if (flood == 1) {
        return;
    }
    if (flood == 2) {
        FloodWarning();
        return;
    }
    std::string filtered;
    m_filter.Filter(filtered, text.c_str());
    SetEdit("");
    const int32_t colourItem = me->functionItems[kSpeakerColourPair].itemId;
    const uint32_t colour =
        colourItem == kEmptyItem ? kPlainSpeakerColourItem : static_cast<uint32_t>(colourItem);
    CMsg msg;
    // The equipped speaker selects the message, while the body is the same for both: colour item,
    // then text. The count is not lowered here but in OnSpeaker, once the result has arrived.
    msg.ID(speaker == kBigSpeaker ? 2052 : 2045) << colour << filtered;
    ChatSend(msg);
}

// One handler serves both the mode buttons, which open the menu, and the menu's items, which
// choose a list; the control's name tells them apart.
void CLobbyChatPanel::OnChatModeClick(uintptr_t, uintptr_t control, uintptr_t) {
    auto* clicked = reinterpret_cast<Ctl2D::IControl*>(control);
    if (!clicked) {
        return;
    }
    const std::string name = clicked->GetName();
    if (name == "chatmode" || name == "friendchatmode" || name == "Familychatmode") {
        // In a match the menu made by Bind is kept and merely shown. Elsewhere it is created
        // again, already open.
        if (m_match) {
            ShowControl(Find("chatmodemenu"), true);
        } else {
            RebuildPopMenu(true);
        }
    } else if (name == "chatmode_cur") {
        ShowList(0);
    } else if (name == "chatmode_friend") {
        ShowList(1);
    } else if (name == "chatmode_family") {
        ShowList(2);
    } else if (name == "chatmode_talkback") {
        // Talkback only fills in the address; the list on show stays as it is.
        SetEditText(m_talkback);
    }
}

void CLobbyChatPanel::OnExpressionClick(uintptr_t, uintptr_t, uintptr_t) {
    // Outside a match the popup menu is made again before each use, which also replaces m_picker.
    // The pointer is therefore tested only afterwards.
    if (!m_match) {
        RebuildPopMenu(false);
    }
    if (m_picker) {
        m_picker->MoveToCursor();
        m_picker->Show(true);
        m_picker->ShowPageBackground();
    }
}

void CLobbyChatPanel::OnExpressionPicked(uintptr_t index) {
    std::string command;
    CChatMgr::GetExpressionCommand(static_cast<int>(index), command);
    if (command.empty() || !m_edit) {
        return;
    }
    std::string text = m_edit->GetText() + command;
    // Cuts to the byte limit at a character boundary, since half of a two-byte GBK character would
    // garble the end of the text.
    text.resize(plat::GbkPrefixLength(text, kExpressionEditBytes));
    m_edit->SetTextCaretEnd(text.c_str());
    m_edit->SetFocus();
}

// Starts a whisper by putting "[name] " into the edit. Empty names and the player's own are
// ignored, the latter because SendChat would not send such a whisper.
void CLobbyChatPanel::TakeTarget(const char* name) {
    if (!name || !*name || std::strcmp(name, OwnName()) == 0) {
        return;
    }
    SetEditText(std::string("[") + name + "] ");
}

// The event brings only a row number, so the list it belongs to is taken to be the enabled one of
// the first two. ShowList keeps at most one enabled.
void CLobbyChatPanel::OnChatListClick(uintptr_t, uintptr_t row) {
    CCtlTextList* list = nullptr;
    if (m_lists[0] && !m_lists[0]->IsDisabled()) {
        list = m_lists[0];
    } else if (m_lists[1] && !m_lists[1]->IsDisabled()) {
        list = m_lists[1];
    }
    const CCtlTextList::Row* r = list ? list->GetRow(static_cast<int32_t>(row)) : nullptr;
    if (r) {
        TakeTarget(r->sender.c_str());
    }
}

void CLobbyChatPanel::OnUserRowDoubleClick(uintptr_t, uintptr_t row) {
    static const struct {
        ChatPanelUi::Name<Ctl2D::CCtl3StateButton> button;
        ChatPanelUi::Name<Ctl2D::CCtlReportList> list;
    } kTabs[4] = {{"AllUserButton", "AllUserList"},
                  {"FriendButton", "FriendList"},
                  {"FamilyButton", "FamilyList"},
                  {"BlacklistButton", "BlackList"}};
    // The row number alone does not say which list was clicked, so the checked tab decides. The
    // search ends at the first checked tab, even if its row yields no name.
    for (const auto& tab : kTabs) {
        auto* button = ChatPanelUi::Find<Ctl2D::CCtl3StateButton>(tab.button);
        if (!button || !button->IsChecked()) {
            continue;
        }
        auto* list = ChatPanelUi::Find<Ctl2D::CCtlReportList>(tab.list);
        std::string name;
        if (list && list->GetCellText(static_cast<int32_t>(row), 0, name)) {
            TakeTarget(name.c_str());
        }
        return;
    }
}

// Steps through the sent lines, -1 to older and +1 to newer. With lines a, b, c just sent, Up
// gives c, b, a and then stays on a; Down from there gives b, c and then stays on c. An empty
// history shows an empty edit.
void CLobbyChatPanel::RecallLine(int direction) {
    auto& lines = m_recall.lines;
    const int32_t count = static_cast<int32_t>(lines.size());
    std::string shown;
    if (direction < 0) {
        if (m_recall.fresh) {
            m_recall.index = count - 1;
            m_recall.fresh = false;
        } else {
            --m_recall.index;
        }
        if (m_recall.index <= 0) {
            m_recall.index = 0;
        }
        if (count > 0) {
            shown = lines[static_cast<std::size_t>(m_recall.index)];
        }
    } else {
        // Down right after sending has nothing newer to show, so it clears the edit. The fresh
        // mark stays set, and the next Up still begins at the newest line.
        if (m_recall.fresh) {
            SetEdit("");
            m_recall.index = count;
            return;
        }
        ++m_recall.index;
        if (m_recall.index < count) {
            shown = lines[static_cast<std::size_t>(m_recall.index)];
        } else {
            if (count > 0) {
                shown = lines.back();
            }
            // Takes back the step past the end, so that the next Up moves to the line before the
            // newest instead of repeating it.
            --m_recall.index;
        }
    }
    shown.resize(plat::GbkPrefixLength(shown, kRecallBytes));
    if (m_edit) {
        m_edit->SetTextCaretEnd(shown.c_str());
    }
}

// Enter moves the focus to the edit, but only when armed; an unarmed Enter just arms it for the
// next one. Keys are ignored while a modal dialog is open.
void CLobbyChatPanel::OnShortcutKeyDown(uintptr_t key, uintptr_t, uintptr_t) {
    if (g_pZorUIMgr && g_pZorUIMgr->IsModalOpen()) {
        return;
    }
    if (key == kKeyEnter) {
        if (m_state.m_chatFocusArmed && m_edit) {
            m_edit->SetFocus();
        }
        m_state.m_chatFocusArmed = 1;
        return;
    }
    // The focus is held as an IControl, so the edit is converted to that base before the pointers
    // are compared. Up and Down recall lines only while the edit has the focus.
    const bool focused =
        m_edit && Ctl2D::GetKeyboardFocus() == static_cast<Ctl2D::IControl*>(m_edit);
    if (!focused) {
        return;
    }
    if (key == kKeyUp) {
        RecallLine(-1);
    } else if (key == kKeyDown) {
        RecallLine(+1);
    }
}

// Returns whether the message belongs to this panel, not whether it was shown: a malformed or
// blacklisted one still counts as handled. Plain chat has one number in play and another
// elsewhere, and the one not in use is refused unread.
bool CLobbyChatPanel::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2013:
        if (m_play) {
            return false;
        }
        OnChat(msg);
        return true;
    case 3012:
        if (!m_play) {
            return false;
        }
        OnChat(msg);
        return true;
    case 2018:
        OnWhisper(msg);
        return true;
    case 2019:
        OnWhisperBC(msg);
        return true;
    case 2046:
        OnSpeaker(msg, false);
        return true;
    case 2053:
        OnSpeaker(msg, true);
        return true;
    case 7530:
        OnFamilyChat(msg);
        return true;
    default:
        return false;
    }
}

void CLobbyChatPanel::OnChat(CMsg& msg) {
    CLobbyReader r(msg, kChatWho);
    std::string sender, text;
    r.Shown(sender, kNameBytes).Shown(text, kTextBytes);
    // Outside a match the body has one more byte. It is read, though unused, before Finish judges
    // the message.
    if (!m_match) {
        r.Get<uint8_t>();
    }
    if (!r.Finish()) {
        return;
    }
    if (Blacklisted(sender)) {
        return;
    }
    std::string filtered;
    // Received text is filtered here as well, whether or not the sender's side did so.
    m_filter.Filter(filtered, text.c_str());
    AddLine(m_lists[0], sender + ":" + filtered, kWhite, sender.c_str());
}

// Handles the outcome of a line this player sent. The closing byte matches the one SendChat puts
// in message 2017: 1 for friend chat, 0 for a whisper.
void CLobbyChatPanel::OnWhisper(CMsg& msg) {
    CLobbyReader r(msg, kChatWho);
    const int32_t result = r.Get<int32_t>();
    std::string name, text;
    r.Shown(name, kNameBytes).Shown(text, kTextBytes);
    const uint8_t kind = r.Get<uint8_t>();
    if (!r.Finish()) {
        return;
    }
    std::string filtered;
    m_filter.Filter(filtered, text.c_str());
    if (kind != 0) {
        if (name == OwnName() && result == 0) {
            const std::string line = plat::Gbk("你说:") + filtered;
            AddLine(m_lists[0], line, kFriendEcho, OwnName());
            AddLine(m_lists[1], line, kFriendEcho, OwnName());
        }
        // Results for the single friends end here, the failed ones too, without a line in the
        // lists.
        return;
    }
    if (result == 0) {
        const std::string line = plat::Gbk("你对") + name + plat::Gbk("说:") + filtered;
        // The line is stored under the recipient's name, so a click on it addresses that player
        // again.
        AddLine(m_lists[0], line, kWhisperColour, name.c_str());
        AddLine(m_lists[1], line, kWhisperColour, name.c_str());
    } else {
        const std::string line = name + plat::Gbk("不在当前频道");
        AddLine(m_lists[0], line, kWhisperColour, nullptr);
        AddLine(m_lists[1], line, kWhisperColour, nullptr);
    }
}

void CLobbyChatPanel::OnWhisperBC(CMsg& msg) {
    CLobbyReader r(msg, kChatWho);
    std::string sender, text;
    r.Shown(sender, kNameBytes).Shown(text, kTextBytes);
    if (!r.Finish()) {
        return;
    }
    SetEdit("");
    // Own and blacklisted senders are dropped before m_talkback is set, so "/r " never addresses
    // them.
    if (sender == OwnName() || Blacklisted(sender)) {
        return;
    }
    m_talkback = "[" + sender + "] ";
    std::string filtered;
    m_filter.Filter(filtered, text.c_str());
    const std::string line = sender + plat::Gbk("对你说:") + filtered;
    AddLine(m_lists[1], line, kWhisperColour, sender.c_str());
    AddLine(m_lists[0], line, kWhisperColour, sender.c_str());
}

// The fields must be read in the order of the body: result, sender, colour item, text. A nonzero
// result shows nothing and uses up no speaker.
void CLobbyChatPanel::OnSpeaker(CMsg& msg, bool big) {
    CLobbyReader r(msg, kChatWho);
    const int32_t result = r.Get<int32_t>();
    std::string sender, text;
    r.Shown(sender, kSpeakerSenderBytes);
    const uint32_t colourItem = r.Get<uint32_t>();
    r.Shown(text, kTextBytes);
    if (!r.Finish() || result != 0) {
        return;
    }
    if (sender == OwnName() && g_pUserMgr) {
        // Done before the count is read, so the tip tells what is left after this use. The kind of
        // speaker in the message, not the one equipped now, decides which counter that is.
        g_pUserMgr->ConsumeSpeaker();
        const CPlayerInfo* me = Me();
        const int32_t left = me ? (big ? me->itemCounts[0] : me->smallSpeakerCount) : 0;
        if (m_sendButton) {
            char tip[64];
            if (left == 0) {
                std::snprintf(tip, sizeof tip, "%s", plat::Gbk("没有喇叭"));
            } else {
                std::snprintf(tip, sizeof tip,
                              big ? plat::Gbk("剩余大喇叭个数: %d") : plat::Gbk("剩余小喇叭个数: %d"),
                              left);
            }
            m_sendButton->SetTipText(tip);
        }
    }
    bool highlight = false;
    const uint32_t colour = SpeakerColour(colourItem, &highlight);
    std::string filtered;
    m_filter.Filter(filtered, text.c_str());
    const std::string line =
        (big ? plat::Gbk("[大喇叭]") : plat::Gbk("[小喇叭]")) + sender + ":" + filtered;
    // Speaker lines go to the all list only, and just this kind of line can be highlighted.
    AddLine(m_lists[0], line, colour, sender.c_str(), highlight);
}

void CLobbyChatPanel::OnFamilyChat(CMsg& msg) {
    CLobbyReader r(msg, kChatWho);
    std::string family, sender, text;
    r.Shown(family, kFamilyBytes).Shown(sender, kNameBytes).Shown(text, kTextBytes);
    if (!r.Finish()) {
        return;
    }
    const CPlayerInfo* me = Me();
    // A line for another family is dropped. Without a local player there is no name to compare, so
    // only the blacklist applies.
    if ((me && family != me->familyName) || Blacklisted(sender)) {
        return;
    }
    std::string filtered;
    m_filter.Filter(filtered, text.c_str());
    const std::string line = plat::Gbk("<家族>") + sender + ":" + filtered;
    // Shown in both lists, so a player watching the all list sees family chat too; the tag and
    // colour set it apart there.
    AddLine(m_lists[2], line, kFamilyColour, sender.c_str());
    AddLine(m_lists[0], line, kFamilyColour, sender.c_str());
}
