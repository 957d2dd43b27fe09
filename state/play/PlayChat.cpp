// The chat panel of the playing state: the lobby's panel in its playing variant, the lists
// carried over from the room, the friend names of 2032 and the lines the player sent.
#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/play/PlayChatLines.h"
#include "state/play/StateGameplay.h"

std::vector<std::string>& CStateGameplay::FriendNames() {
    return play::FriendNames();
}

CLobbyChatPanel::Recall& CStateGameplay::ChatRecall() {
    return play::SentChatLines();
}

void CStateGameplay::BindPlayChat() {
    chatPanel = std::make_unique<CLobbyChatPanel>(CLobbyChatPanel::PlayTag{}, *this, wordFilter,
                                                  ChatRecall(), "GamePlay\\RoomPopMenu.xml",
                                                  &FriendNames());
    chatPanel->Bind();
    m_chatFocusArmed = 1;
    if (Ctl2D::CCtlBase* window =
            g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("winchat") : nullptr) {
        window->List(9).Append(MakeMemberDelegate(this, &CStateGameplay::OnChatWindowPress));
    }
    // The lines of the room, in their colours and order.
    play::RestorePlayChatLists();
}

void CStateGameplay::OnChatWindowPress(uintptr_t control, uintptr_t, uintptr_t) {
    play::TakeChatWheel(control);
}

void CStateGameplay::SavePlayChat() {
    play::SavePlayChatLists();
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
    play::ReadFriendList(msg, "CStateGameplay::OnFriendListAck");
}
