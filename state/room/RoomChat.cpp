// Room chat: sending lines (room, whisper, family, friend), the flood guard, gesture
// words, horns, received lines, the chat-mode menu, expressions and the sent-line history.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/ExprPicker.h"
#include "ZorUIMgr.h"
#include "character/RoomChar.h"
#include "data/ChatMgr.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyControls.h"
#include "state/room/RoomUi.h"
#include "state/room/StateRoom.h"
#include "system/Gbk936.h"

using namespace roomui;
using namespace screenui;

namespace {

constexpr const char* kChatWho = "CStateRoom chat";
constexpr uint32_t kNoticeColour = 0xffffff00;
constexpr uint32_t kWhisperColour = 0xff1effff;
constexpr uint32_t kFriendColour = 0xffebbed7;
constexpr uint32_t kFamilyColour = 0xff00ff00;
constexpr uint32_t kGestureCooldownMs = 8000;
constexpr std::size_t kHistoryMax = 20;

// A name that FindUser does not know, or a call before the user manager exists, counts as not
// blacklisted, so lines from strangers still get through.
bool Blacklisted(const char* name) {
    const CPlayerInfo* known = g_pUserMgr != nullptr ? g_pUserMgr->FindUser(name) : nullptr;
    return known != nullptr && known->isBlacklisted != 0;
}

std::string Filtered(CWordFilter& filter, const char* text) {
    std::string out;
    filter.Filter(out, text);
    return out;
}

// Falls back to an empty string when there is no local record, so callers can hand the result to
// strcmp or a string comparison without a null check.
const char* OwnName() {
    const CPlayerInfo* me = Local();
    return me != nullptr ? me->name : "";
}

// "[" + name + "] " cut on a character boundary to what the edit holds.
std::string WhisperPrefix(const char* name) {
    char cut[40];
    MbsCopy(cut, sizeof cut, name);
    return std::string("[") + cut + "] ";
}

// A said line's sender and text; false (dropped) when the message is short.
bool ReadSaid(CMsg& msg, char (&sender)[33], char (&text)[256]) {
    // The buffers are taken as array references, so their sizes stay part of the type for r.Text.
    // Ok is tested once after both reads, and the caller must not use either buffer when the
    // result is false.
    CMsgReader r(msg);
    r.Text(sender);
    r.Text(text);
    if (!r.Ok()) {
        r.Drop(kChatWho);
        return false;
    }
    return true;
}

} // namespace

void CStateRoom::OnChatEditEnter() {
    const std::string text = ChatText();
    // Enter on an empty edit gives up the keyboard focus and ends the typing mark. Anything else
    // goes to SendChat, which decides whether the edit is cleared.
    if (text.empty()) {
        Ctl2D::SetKeyboardFocus(nullptr);
        bubbleTyping = 0;
        return;
    }
    SendChat(text);
}

// Sends one typed line. ParseChatTarget splits off a target and gives the kind: 0 room, 1 whisper,
// 2 family. The visible chat list may then change that kind, and a room line may become a friend
// line. After sending, the same text is compared with the gesture words, so one line can be both
// chat and a gesture request.
void CStateRoom::SendChat(const std::string& typed) {
    std::string text = typed;
    std::string target;
    chatKind = g_pChatMgr != nullptr ? g_pChatMgr->ParseChatTarget(text, target) : 0;
    // A line with nothing left after its target is dropped here, before the flood guard and the
    // history see it.
    if (text.empty()) {
        return;
    }
    // Result 1 drops the line silently and 2 drops it with a notice. Both return before the
    // history is touched, so a refused line cannot be recalled and stays in the edit.
    const int flood = g_pChatMgr != nullptr ? g_pChatMgr->CheckChatFlood(text.c_str()) : 0;
    if (flood == 1) {
        return;
    }
    if (flood == 2) {
        ChatLine(mainChatList, plat::Gbk("请休息片刻，禁止刷屏！"), kNoticeColour, nullptr);
        return;
    }
    // The filtered text is what the messages carry. The unfiltered text is kept for the gesture
    // comparison further down.
    const std::string filtered = Filtered(wordFilter, text.c_str());
    SentLines& history = History();
    // The line is stored as typed, target prefix included, so that recalling it also brings back
    // whom it was for.
    history.lines.push_back(typed);
    // Once a 21st line is added the oldest one goes, which keeps the history at 20.
    if (history.lines.size() > kHistoryMax) {
        history.lines.erase(history.lines.begin());
    }
    // Tells RecallSentLine to start from the newest line again instead of from where the last
    // browsing stopped.
    history.fresh = true;
    friendChat = 0;
    CPlayerInfo* me = Local();
    // With the family list on screen, everything except a whisper becomes a family line. A player
    // whose familyPost is 0 gets an empty target, which leads to the "no family" notice below
    // instead of a message.
    if (chatKind != 1 && IsShown("FamilyChatList")) {
        chatKind = 2;
        target = me != nullptr && me->familyPost != 0 ? me->familyName : "";
    }
    // The friend list turns a plain room line into a friend line. Whispers and family lines keep
    // their kind.
    if (chatKind == 0 && IsShown("FriendChatList")) {
        friendChat = 1;
    }
    if (chatKind == 0 && !friendChat) {
        CMsg msg;
        msg.ID(3011) << filtered;
        Send(msg, 0);
        SetChatText("");
    } else if (chatKind == 1) {
        // A whisper to oneself is not sent and only clears the edit.
        if (target == OwnName()) {
            SetChatText("");
        } else {
            CMsg msg;
            // The last byte of message 2017 tells the two uses apart: 0 is a whisper, 1 a friend
            // line. OnChatAck branches on the same kind byte.
            msg.ID(2017) << target << filtered << uint8_t{0};
            Send(msg, 0);
            // The prefix is put back so that the next line goes to the same player without typing
            // the name again.
            SetChatText(WhisperPrefix(target.c_str()).c_str());
        }
    } else if (chatKind == 2) {
        if (!target.empty()) {
            CMsg msg;
            msg.ID(7529) << target << filtered;
            Send(msg, 0);
            SetChatText(plat::Gbk("/家族 "));
        } else {
            // Nothing was sent here, so the edit keeps the text. The notice goes to both lists to
            // be seen whichever one is open.
            ChatLine("FamilyChatList", plat::Gbk("你没有家族"), kFamilyColour, nullptr);
            ChatLine(mainChatList, plat::Gbk("你没有家族"), kFamilyColour, nullptr);
        }
    }
    if (friendChat) {
        CMsg own;
        // One copy is addressed to the player's own name. OnChatAck prints a sent friend line just
        // for that copy, so it appears once and not once for each friend.
        own.ID(2017) << OwnName() << filtered << uint8_t{1};
        Send(own, 0);
        const std::vector<std::string>& friends = FriendNames();
        // The smaller of the two counts bounds the loop: with 12 names and a friendCount of 10,
        // ten are looked at. Without a user manager n is 0, which also keeps the loop from using
        // the null pointer.
        const std::size_t n = g_pUserMgr != nullptr && g_pUserMgr->friendCount > 0
                                  ? std::min<std::size_t>(friends.size(),
                                                          static_cast<std::size_t>(g_pUserMgr->friendCount))
                                  : 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Friends without a user record, or whose record is offline, are skipped without a
            // notice.
            const CPlayerInfo* f = g_pUserMgr->FindUser(friends[i].c_str());
            if (f != nullptr && f->onlineFlag != 0) {
                CMsg msg;
                msg.ID(2017) << friends[i] << filtered << uint8_t{1};
                Send(msg, 0);
            }
        }
        SetChatText("");
    }
    // Gesture words.
    static const char* const kMaleWords[5] = {"跪", "跪下", "嫁给我", "抱", "抱抱"};
    static const char* const kFemaleWords[5] = {"跪", "跪下", "害羞", "抱", "抱抱"};
    // The lists differ only at index 2. Without a local record the second list is taken, but the
    // check after the loop then returns anyway.
    const char* const* words = me != nullptr && me->sex == 1 ? kMaleWords : kFemaleWords;
    int gesture = -1;
    for (int i = 0; i < 5 && gesture < 0; ++i) {
        // The whole line must equal the word; a word inside a longer sentence does not count.
        // Indexes 0 to 2 give gesture 0 and indexes 3 and 4 give gesture 1, so "抱" at index 3
        // yields 1.
        if (strcasecmp(text.c_str(), plat::Gbk(words[i])) == 0) {
            gesture = i < 3 ? 0 : 1;
        }
    }
    if (gesture < 0 || me == nullptr) {
        return;
    }
    // A new gesture must wait 8000 ms from actionWordStamp, which OnGestureAck renews when a
    // gesture is granted, and also until the current one has finished playing.
    if (ownRoomChar != nullptr &&
        (ServerNow() - ownRoomChar->actionWordStamp < kGestureCooldownMs ||
         ownRoomChar->gesturePlaying != 0)) {
        ChatLine(mainChatList, plat::Gbk("不能连续动作，请休息片刻"), kNoticeColour, nullptr);
        return;
    }
    if (me->petWordCounts[gesture] <= 0) {
        return;
    }
    // The use is taken off at once, before the answer. OnGestureAck later replaces the number with
    // the remaining count sent by the server.
    --me->petWordCounts[gesture];
    CMsg msg;
    msg.ID(3034) << static_cast<uint8_t>(gesture);
    Send(msg, 0);
}

void CStateRoom::OnChatLineClick(uintptr_t, uintptr_t row, uintptr_t) {
    const char* name = IsEnabled(mainChatList) ? mainChatList : "FriendChatList";
    auto* list = ChatList(name);
    const Ctl2D::CCtlTextList::Row* r =
        list != nullptr ? list->GetRow(static_cast<int32_t>(row)) : nullptr;
    // Rows without a sender, and the player's own lines, offer nobody to whisper to.
    if (r == nullptr || r->sender.empty() || r->sender == OwnName()) {
        return;
    }
    // Replaces the edit's content with the whisper prefix, then gives it the focus so that typing
    // continues behind the name.
    SetChatText(WhisperPrefix(r->sender.c_str()).c_str());
    if (Ctl2D::CCtlEdit* edit = ChatEdit()) {
        edit->SetFocus();
    }
}

void CStateRoom::OnChatWindowPress(uintptr_t control, uintptr_t, uintptr_t) {
    // The window's press list names it by its control interface.
    auto* window = RoomUi::Find<Ctl2D::CCtlStatic>("win4");
    // The cast to IControl must come before the comparison: a base class part may lie at another
    // address than the whole object, so comparing the raw window pointer could miss a match.
    if (window != nullptr &&
        control == reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(window))) {
        window->TakeScrollWheel();
    }
}

// Sends the edit's text as a horn line. The horn in functionItems[3] decides both the message and
// the counter: 100140 is the big horn, counted in itemCounts[0], and 100000 the small one, counted
// in smallSpeakerCount. Neither counter is reduced here; OnHornAck does that through
// ConsumeSpeaker.
void CStateRoom::OnChatSendButton() {
    CPlayerInfo* me = Local();
    const int32_t horn = me != nullptr ? me->functionItems[3].itemId : kNoItem;
    const int32_t count =
        me == nullptr ? 0 : horn == 100140 ? me->itemCounts[0] : me->smallSpeakerCount;
    // This check also covers a missing local record, because count is 0 then. The use of me
    // further down depends on that.
    if ((horn != 100000 && horn != 100140) || count <= 0) {
        Box(1, "您没有装备喇叭道具\r\n\r\n\r\n请到商城道具店购买，并在道具包中装备喇叭");
        return;
    }
    // The text is taken as it stands, without ParseChatTarget, so a whisper prefix would be sent
    // as part of the horn line. It is not entered in the history either.
    const std::string text = ChatText();
    if (text.empty()) {
        return;
    }
    const int flood = g_pChatMgr != nullptr ? g_pChatMgr->CheckSpeakerFlood(text.c_str()) : 0;
    if (flood == 1) {
        return;
    }
    if (flood == 2) {
        ChatLine(mainChatList, plat::Gbk("请休息片刻，禁止刷屏！"), kNoticeColour, nullptr);
        return;
    }
    const std::string filtered = Filtered(wordFilter, text.c_str());
    SetChatText("");
    const int32_t style = me->functionItems[2].itemId;
    CMsg msg;
    // functionItems[2] supplies the line's style, with 100069 standing in when that slot is empty.
    // OnHornAck turns the style into a colour.
    msg.ID(horn == 100140 ? 2052 : 2045)
        << static_cast<uint32_t>(style == kNoItem ? 100069 : style) << filtered;
    Send(msg, 0);
}

void CStateRoom::OnHornAck(CMsg& msg, bool big) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    // The sender, style and text are read only after a result of 0, so a refused horn ends here
    // quietly.
    if (!r.Ok() || result != 0) {
        return;
    }
    char sender[33];
    char text[256];
    r.Text(sender);
    const uint32_t style = r.Get<uint32_t>();
    r.Text(text);
    if (!r.Ok()) {
        r.Drop(kChatWho);
        return;
    }
    CPlayerInfo* me = Local();
    // The player's own horn is recognised by name. ConsumeSpeaker runs before the tip is set, so
    // that the tip shows the count as it stands afterwards.
    if (me != nullptr && std::strcmp(sender, me->name) == 0 && g_pUserMgr != nullptr) {
        g_pUserMgr->ConsumeSpeaker();
        SetHornTip(big ? 100140 : 100000, big ? me->itemCounts[0] : me->smallSpeakerCount);
    }
    // Used for each style without a case below, including 100069, the style sent when none is
    // equipped. Only 100891 also turns on the highlight.
    uint32_t colour = 0xffff8400;
    bool highlight = false;
    switch (style) {
    case 100070:
        colour = 0xffff2525;
        break;
    case 100071:
        colour = 0xff6f58ff;
        break;
    case 100072:
        colour = 0xff5dff4c;
        break;
    case 100891:
        colour = 0xffffffff;
        highlight = true;
        break;
    default:
        break;
    }
    std::string line = plat::Gbk(big ? "[大喇叭]" : "[小喇叭]");
    line += sender;
    line += ":";
    line += Filtered(wordFilter, text);
    ChatLine(mainChatList, line.c_str(), colour, sender, highlight);
}

void CStateRoom::OnRoomChatAck(CMsg& msg) {
    char sender[33];
    char text[256];
    if (!ReadSaid(msg, sender, text)) {
        return;
    }
    // The check comes before the bubble, the action and the list, so a blacklisted sender leaves
    // no trace of the line.
    if (Blacklisted(sender)) {
        return;
    }
    const std::string filtered = Filtered(wordFilter, text);
    CRoomMgr* room = g_pRoomMgr;
    // Looks for the sender among the player places. Someone not found there, such as a spectator,
    // gets no bubble or action, but the line below is still added to the chat list.
    for (int p = 0; p < kPlayerPlaces && room != nullptr; ++p) {
        if (room->places[p] != nullptr && roomChars[p] != nullptr &&
            std::strcmp(room->places[p]->name, sender) == 0) {
            roomChars[p]->ShowBubble(filtered.c_str());
            roomChars[p]->PlayChatAction(filtered.c_str());
            if (PetsHearChat()) {
                roomChars[p]->PetCommand(filtered.c_str());
            }
            break;
        }
    }
    const std::string line = std::string(sender) + ":" + filtered;
    ChatLine(mainChatList, line.c_str(), 0xffffffff, sender);
}

void CStateRoom::OnWhisperAck(CMsg& msg) {
    char sender[33];
    char text[256];
    if (!ReadSaid(msg, sender, text)) {
        return;
    }
    SetChatText("");
    // Whispers from oneself or from a blacklisted player stop here, before they can become the
    // reply target.
    if (std::strcmp(sender, OwnName()) == 0 || Blacklisted(sender)) {
        return;
    }
    // Kept as a ready-made prefix: the "chatmode_talkback" entry of the chat-mode menu copies it
    // into the edit.
    replyTarget = WhisperPrefix(sender);
    const std::string line = std::string(sender) + plat::Gbk("对你说:") + Filtered(wordFilter, text);
    ChatLine("FriendChatList", line.c_str(), kWhisperColour, sender);
    ChatLine(mainChatList, line.c_str(), kWhisperColour, sender);
}

// Handles the answers to whispers and friend lines. Every field is read before the result is
// judged, because a refused whisper still needs the target's name for its notice.
void CStateRoom::OnChatAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    char target[33];
    char text[256];
    r.Text(target);
    r.Text(text);
    const uint8_t kind = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop(kChatWho);
        return;
    }
    const std::string filtered = Filtered(wordFilter, text);
    // Friend lines print only for the copy the player addressed to themselves. Answers for the
    // single friends, failed ones included, show nothing.
    if (kind != 0) {
        if (result == 0 && std::strcmp(target, OwnName()) == 0) {
            const std::string line = plat::Gbk("你说:") + filtered;
            ChatLine(mainChatList, line.c_str(), kFriendColour, OwnName());
            ChatLine("FriendChatList", line.c_str(), kFriendColour, OwnName());
        }
        return;
    }
    if (result == 0) {
        const std::string line =
            std::string(plat::Gbk("你对")) + target + plat::Gbk("说:") + filtered;
        ChatLine(mainChatList, line.c_str(), kWhisperColour, target);
        ChatLine("FriendChatList", line.c_str(), kWhisperColour, target);
    } else {
        // The notice is added without a sender, unlike the successful whisper above, which names
        // the target.
        const std::string line = std::string(target) + plat::Gbk("不在当前频道");
        ChatLine(mainChatList, line.c_str(), kWhisperColour, nullptr);
        ChatLine("FriendChatList", line.c_str(), kWhisperColour, nullptr);
    }
}

void CStateRoom::OnFamilyChatAck(CMsg& msg) {
    CMsgReader r(msg);
    char family[64];
    char sender[33];
    char text[256];
    r.Text(family);
    r.Text(sender);
    r.Text(text);
    if (!r.Ok()) {
        r.Drop(kChatWho);
        return;
    }
    const CPlayerInfo* me = Local();
    // A line for another family than the player's current one is dropped, for example one that was
    // on its way when the family changed.
    if (me == nullptr || std::strcmp(family, me->familyName) != 0 || Blacklisted(sender)) {
        return;
    }
    const std::string line = plat::Gbk("<家族>") + std::string(sender) + ":" + Filtered(wordFilter, text);
    ChatLine("FamilyChatList", line.c_str(), kFamilyColour, sender);
    ChatLine(mainChatList, line.c_str(), kFamilyColour, sender);
}

void CStateRoom::OnFriendListAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok() || result != 0) {
        return;
    }
    const int32_t count = r.Get<int32_t>();
    // The sign is tested first, because a negative count cast to an unsigned type would become
    // huge. Count then checks the number against the message before the loop trusts it.
    if (count < 0 || !r.Count(static_cast<uint64_t>(count), 1)) {
        r.Fail("bad count");
    }
    std::vector<std::string> names;
    for (int32_t i = 0; r.Ok() && i < count; ++i) {
        names.push_back(r.String());
    }
    // A list that breaks off partway is thrown away whole, and the friend names already held stay
    // in use.
    if (!r.Ok()) {
        r.Drop(kChatWho);
        return;
    }
    // Each answer carries the whole list: kept appended, removed friends would still get
    // friend lines and new ones fall past the friend count.
    FriendNames() = std::move(names);
}

// Gives the expression picker its controls, first loading the pop menu again if popMenuReplaced is
// set. With the flag clear, only the picker is made anew. Pass true for bindMenuEntries when the
// chat-mode entries of a newly loaded menu must answer to clicks.
void CStateRoom::RebuildPopMenu(bool bindMenuEntries) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    if (popMenuReplaced) {
        g_pZorUIMgr->CreatePopMenu("Room\\RoomPopMenu.xml");
    }
    // The old picker was set up with controls of the previous menu, so a new one is made after the
    // menu has been loaded.
    exprPicker = std::make_unique<CExprPicker>();
    using PopMenuUi = screenui::Controls<driven::kChatPopMenus>;
    exprPicker->Init(PopMenuUi::Find<Ctl2D::CCtlPopMenu>("expression"),
                     PopMenuUi::Find<Ctl2D::CCtlLabel>("TotalPage"),
                     PopMenuUi::Find<Ctl2D::CCtlLabel>("CurrentPage"));
    exprPicker->m_results.Append(MakeMemberDelegate(this, &CStateRoom::OnExpressionPicked));
    if (popMenuReplaced) {
        Show("chatmodemenu", false);
        Enable("chatmodemenu", false);
        if (bindMenuEntries) {
            for (const char* name :
                 {"chatmode_cur", "chatmode_friend", "chatmode_family", "chatmode_talkback"}) {
                Bind(name, 2, MakeMemberDelegate(this, &CStateRoom::OnChatModeMenu));
            }
        }
    }
    // Cleared last, since the steps above still test it. The next button press then uses the menu
    // as it is.
    popMenuReplaced = 0;
}

void CStateRoom::OnChatModeMenu(uintptr_t, uintptr_t sender, uintptr_t) {
    // The name must be read before the rebuild, which may replace the very control that sender
    // refers to.
    const std::string name = SenderName(sender);
    if (popMenuReplaced) {
        RebuildPopMenu(true);
    }
    // Shows exactly one list and one mode button and hides the others. SendChat looks at which
    // list is visible, so this choice also decides where the next untargeted line goes.
    auto choose = [&](uint32_t mode, const char* list, const char* button) {
        chatMode = mode;
        for (const char* l : {mainChatList, "FriendChatList", "FamilyChatList"}) {
            const bool on = std::strcmp(l, list) == 0;
            Show(l, on);
            Enable(l, on);
        }
        for (const char* b : {"chatmode", "friendchatmode", "Familychatmode"}) {
            Show(b, std::strcmp(b, button) == 0);
        }
    };
    if (name == "chatmode" || name == "friendchatmode" || name == "Familychatmode") {
        Show("chatmodemenu", true);
        Enable("chatmodemenu", true);
    } else if (name == "chatmode_cur") {
        choose(0, mainChatList, "chatmode");
    } else if (name == "chatmode_friend") {
        choose(1, "FriendChatList", "friendchatmode");
    } else if (name == "chatmode_family") {
        choose(2, "FamilyChatList", "Familychatmode");
    } else if (name == "chatmode_talkback") {
        // Talkback fills in the last whisperer's prefix and leaves the mode and the lists alone.
        SetChatText(replyTarget.c_str());
        if (Ctl2D::CCtlEdit* edit = ChatEdit()) {
            edit->SetFocus();
        }
    }
}

void CStateRoom::OnExpressionButton() {
    if (popMenuReplaced) {
        RebuildPopMenu(false);
    }
    // The picker is made by RebuildPopMenu and may not exist yet. It is moved to the cursor before
    // it is shown, so that it does not appear at its old position.
    if (exprPicker != nullptr) {
        exprPicker->MoveToCursor();
        exprPicker->Show(true);
        exprPicker->ShowPageBackground();
    }
}

void CStateRoom::OnExpressionPicked(uintptr_t index) {
    std::string command;
    CChatMgr::GetExpressionCommand(static_cast<int>(index), command);
    const std::string typed = ChatText();
    // With an empty edit the expression goes out at once as a room line and makes no history
    // entry. Otherwise it is added behind the typed text and waits for Enter.
    if (typed.empty()) {
        CMsg msg;
        msg.ID(3011) << command;
        Send(msg, 0);
        return;
    }
    // The edit takes the expression through a 260-byte buffer, cut on a character.
    char joined[260];
    MbsCopy(joined, sizeof joined, (typed + command).c_str());
    SetChatText(joined);
    if (Ctl2D::CCtlEdit* edit = ChatEdit()) {
        edit->SetFocus();
    }
}

// Steps through the sent lines, towards older ones with up and newer ones without. With lines a, b
// and c, up shows c, b, a and then stays on a; down from a shows b, then c, and stays on c.
void CStateRoom::RecallSentLine(bool up) {
    SentLines& h = History();
    if (h.lines.empty()) {
        SetChatText("");
        return;
    }
    const int32_t last = static_cast<int32_t>(h.lines.size()) - 1;
    if (up) {
        if (h.fresh) {
            h.index = last;
            h.fresh = false;
        } else {
            h.index = std::max(0, h.index - 1);
        }
        // Keeps the index inside the list. After a down press on a fresh history it stood one past
        // the end, and up then returns to the newest line.
        h.index = std::min(h.index, last);
        SetChatText(h.lines[static_cast<std::size_t>(h.index)].c_str());
        return;
    }
    // Down straight after sending has nothing newer to show. It clears the edit and parks the
    // index behind the last line.
    if (h.fresh) {
        SetChatText("");
        h.index = last + 1;
        h.fresh = false;
        return;
    }
    if (h.index + 1 > last) {
        SetChatText(h.lines[static_cast<std::size_t>(last)].c_str());
        return;
    }
    ++h.index;
    SetChatText(h.lines[static_cast<std::size_t>(h.index)].c_str());
}
