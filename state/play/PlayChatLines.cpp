/*
 * Keeps the sent lines and friend names in function-local statics, so they outlast each playing
 * state, and moves three chat lists between the screen and their histories. One index ties a
 * history name to its control, so the name table and PlayChatListControl must keep the same order.
 */
#include "state/play/PlayChatLines.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "data/ChatHistory.h"
#include "data/MsgReader.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/play/PlayControls.h"

namespace {

using PlayScreensUi = screenui::Controls<driven::kPlayScreens>;

constexpr const char* kPlayHistoryNames[3] = {"AllChatList", "FriendChatList", "FamilyChatList"};
// Bytes of one friend name in 2032 (terminator excluded).
constexpr std::size_t kFriendListNameBytes = 19;

Ctl2D::CCtlTextList* PlayChatListControl(int i) {
    switch (i) {
    case 0:
        return PlayScreensUi::Find<Ctl2D::CCtlTextList>("ChatList");
    case 1:
        return PlayScreensUi::Find<Ctl2D::CCtlTextList>("FriendChatList");
    default:
        return PlayScreensUi::Find<Ctl2D::CCtlTextList>("FamilyChatList");
    }
}

} // namespace

namespace play {

CLobbyChatPanel::Recall& SentChatLines() {
    // Every playing state shares one record, apart from the lobbies' and the room's.
    static CLobbyChatPanel::Recall recall;
    return recall;
}

std::vector<std::string>& FriendNames() {
    static std::vector<std::string> names;
    return names;
}

void ReadFriendList(CMsg& msg, const char* who) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    // A refusal and a message too short for the result both end here without a warning.
    if (!r.Ok() || result != 0) {
        return;
    }
    const uint32_t count = r.Get<uint32_t>();
    // The count comes from the message and bounds the loop below, so it has to pass the reader
    // first.
    if (!r.Count(count, 1)) {
        r.Drop(who);
        return;
    }
    // Names gather in a local list that replaces the shared one only after the whole message has
    // been read, so a cut list leaves the old names.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        char name[kFriendListNameBytes + 1] = {};
        r.Text(name);
        names.emplace_back(name);
    }
    if (!r.Ok()) {
        r.Drop(who);
        return;
    }
    FriendNames() = std::move(names);
}

void RestorePlayChatLists() {
    for (int i = 0; i < 3; ++i) {
        if (CChatHistory* history = CChatHistory::For(kPlayHistoryNames[i])) {
            history->Restore(PlayChatListControl(i));
            history->Clear();
        }
    }
}

void SavePlayChatLists() {
    for (int i = 0; i < 3; ++i) {
        Ctl2D::CCtlTextList* list = PlayChatListControl(i);
        CChatHistory* history = CChatHistory::For(kPlayHistoryNames[i]);
        // A list the screen lacks is skipped, and its history keeps what it held.
        if (list != nullptr && history != nullptr) {
            history->Save(*list);
        }
    }
}

void TakeChatWheel(uintptr_t control) {
    // The press is compared after a cast to IControl because a base can lie at another address
    // than the whole control.
    auto* window = PlayScreensUi::Find<Ctl2D::CCtlStatic>("winchat");
    // The window's press list names it by its control interface.
    if (window != nullptr &&
        control == reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(window))) {
        window->TakeScrollWheel();
    }
}

} // namespace play
