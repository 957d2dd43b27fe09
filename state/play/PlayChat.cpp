// The chat panel of the playing state: the lobby's panel in its playing variant, the lists
// carried over from the room, the friend names of 2032 and the lines the player sent.
#include <cstring>

#include "2DControl/CtlTextList.h"
#include "ZorUIMgr.h"
#include "data/ChatHistory.h"
#include "data/MsgReader.h"
#include "platform/net/Netvio.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/play/StateGameplay.h"

namespace {

constexpr const char* kPlayChatLists[3] = {"ChatList", "FriendChatList", "FamilyChatList"};
constexpr const char* kHistoryNames[3] = {"AllChatList", "FriendChatList", "FamilyChatList"};
// Bytes of one friend name in 2032 (terminator excluded).
constexpr std::size_t kFriendNameBytes = 19;

Ctl2D::CCtlTextList* PlayChatList(int i) {
    return g_pZorUIMgr != nullptr
               ? dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl(kPlayChatLists[i]))
               : nullptr;
}

} // namespace

std::vector<std::string>& CStateGameplay::FriendNames() {
    static std::vector<std::string> names;
    return names;
}

CLobbyChatPanel::Recall& CStateGameplay::ChatRecall() {
    // Every playing state shares one record, apart from the lobbies' and the room's.
    static CLobbyChatPanel::Recall recall;
    return recall;
}

void CStateGameplay::BindPlayChat() {
    chatPanel = std::make_unique<CLobbyChatPanel>(CLobbyChatPanel::PlayTag{}, *this, wordFilter,
                                                  ChatRecall(), "GamePlay\\RoomPopMenu.xml",
                                                  &FriendNames());
    chatPanel->Bind();
    m_chatFocusArmed = 1;
    // The lines of the room, in their colours and order.
    for (int i = 0; i < 3; ++i) {
        if (CChatHistory* history = CChatHistory::For(kHistoryNames[i])) {
            history->Restore(PlayChatList(i));
            history->Clear();
        }
    }
}

void CStateGameplay::SavePlayChat() {
    for (int i = 0; i < 3; ++i) {
        Ctl2D::CCtlTextList* list = PlayChatList(i);
        CChatHistory* history = CChatHistory::For(kHistoryNames[i]);
        if (list != nullptr && history != nullptr) {
            history->Save(*list);
        }
    }
    chatPanel.reset();
}

void CStateGameplay::StepPlayChat() {
    if (chatPanel != nullptr) {
        chatPanel->Step();
    }
}

bool CStateGameplay::OnPlayChatMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2032:
        OnFriendListAck(msg);
        return true;
    case 2046:
    case 2053:
        // Speaker lines wait for nobody: dropped while loading.
        if (IsLoadingForChat()) {
            return true;
        }
        return chatPanel != nullptr && chatPanel->OnNetMessage(msg);
    case 2018:
    case 2019:
    case 3012:
    case 7530:
        return chatPanel != nullptr && chatPanel->OnNetMessage(msg);
    default:
        return false;
    }
}

bool CStateGameplay::IsLoadingForChat() const {
    return m_motionLoaderStarted || playPhase == 0;
}

void CStateGameplay::OnFriendListAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok() || result != 0) {
        return;
    }
    const uint32_t count = r.Get<uint32_t>();
    if (!r.Count(count, 1)) {
        r.Drop("CStateGameplay::OnFriendListAck");
        return;
    }
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        char name[kFriendNameBytes + 1] = {};
        r.Text(name);
        names.emplace_back(name);
    }
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnFriendListAck");
        return;
    }
    // Each list replaces the last: appended, new friends fell past the friend count.
    FriendNames() = std::move(names);
}
