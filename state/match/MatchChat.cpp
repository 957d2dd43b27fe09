// The match's chat: the playing states' chat panel, with every playing state's sent lines
// and friend names, and the lists carried to and from the chat histories.
#include "2DControl/Control.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "platform/net/Netvio.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/PlayChatLines.h"

void CStateGameplayMatch::BindChat() {
    m_chatPanel = std::make_unique<CLobbyChatPanel>(
        CLobbyChatPanel::PlayTag{}, *this, m_wordFilter, play::SentChatLines(),
        "GamePlay\\RoomPopMenu.xml", &play::FriendNames());
    m_chatPanel->Bind();
    m_chatFocus = 1;
    m_chatFocusArmed = 1;
    play::RestorePlayChatLists();
    if (g_pZorUIMgr != nullptr) {
        if (Ctl2D::CCtlBase* window = g_pZorUIMgr->FindControl("winchat")) {
            window->List(9).Append(
                MakeMemberDelegate(this, &CStateGameplayMatch::OnChatWindowPress));
        }
    }
}

void CStateGameplayMatch::StepChatShortcut() {
    if (m_chatPanel != nullptr) {
        m_chatPanel->Step();
    }
}

void CStateGameplayMatch::SaveChatLists() {
    play::SavePlayChatLists();
    m_chatPanel.reset();
}

void CStateGameplayMatch::OnChatEditEnter(uintptr_t, uintptr_t, uintptr_t) {
    if (m_chatPanel != nullptr) {
        // An empty entry disarms the focus key: the panel clears the base's flag.
        m_chatPanel->OnChatEditEnter(0, 0);
        m_chatFocus = m_chatFocusArmed;
    }
}

void CStateGameplayMatch::SendChat() {
    if (m_chatPanel != nullptr) {
        m_chatPanel->OnChatEditEnter(0, 0);
    }
}

void CStateGameplayMatch::OnSpeakerButton(uintptr_t a, uintptr_t b, uintptr_t c) {
    if (m_chatPanel != nullptr) {
        m_chatPanel->OnChatSendButtonClick(a, b, c);
    }
}

void CStateGameplayMatch::OnChatModeButton(uintptr_t control, uintptr_t, uintptr_t) {
    if (m_chatPanel != nullptr) {
        m_chatPanel->OnChatModeClick(0, control, 0);
    }
}

void CStateGameplayMatch::OnChatListSelect(uintptr_t list, uintptr_t row, uintptr_t) {
    if (m_chatPanel != nullptr) {
        m_chatPanel->OnChatListClick(list, row);
    }
}

void CStateGameplayMatch::OnExpressionButton(uintptr_t a, uintptr_t b, uintptr_t c) {
    if (m_chatPanel != nullptr) {
        m_chatPanel->OnExpressionClick(a, b, c);
    }
}

void CStateGameplayMatch::OnExpressionPicked(uintptr_t index, uintptr_t, uintptr_t) {
    if (m_chatPanel != nullptr) {
        m_chatPanel->OnExpressionPicked(index);
    }
}

void CStateGameplayMatch::OnChatWindowPress(uintptr_t control, uintptr_t, uintptr_t) {
    // The chat window's scroll controls take the wheel only from a press on the window.
    Ctl2D::CCtlStatic* window = m_screen != nullptr ? m_screen->winChat : nullptr;
    if (window != nullptr && reinterpret_cast<Ctl2D::CCtlBase*>(control) == window) {
        window->TakeScrollWheel();
    }
}

bool CStateGameplayMatch::RecallChatLine(bool up) {
    if (m_chatPanel == nullptr) {
        return false;
    }
    // Recalls only while the entry has the focus.
    m_chatPanel->OnShortcutKeyDown(up ? CLobbyChatPanel::kKeyUp : CLobbyChatPanel::kKeyDown, 0, 0);
    return true;
}

void CStateGameplayMatch::OnRoomChatAck(CMsg& msg) {
    if (m_chatPanel != nullptr) {
        m_chatPanel->OnNetMessage(msg);
    }
}

void CStateGameplayMatch::OnWhisperAck(CMsg& msg) {
    OnRoomChatAck(msg);
}

void CStateGameplayMatch::OnWhisperResultAck(CMsg& msg) {
    OnRoomChatAck(msg);
}

void CStateGameplayMatch::OnSmallSpeakerAck(CMsg& msg) {
    // Speaker lines wait for nobody: dropped while the rounds load.
    if (m_roundPhase != 1) {
        OnRoomChatAck(msg);
    }
}

void CStateGameplayMatch::OnBigSpeakerAck(CMsg& msg) {
    OnSmallSpeakerAck(msg);
}

void CStateGameplayMatch::OnFamilyChatAck(CMsg& msg) {
    OnRoomChatAck(msg);
}
