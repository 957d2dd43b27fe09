// The match's chat panel, speakers and chat messages.
#include "state/match/StateGameplayMatch.h"

void CStateGameplayMatch::BindChat() {}
void CStateGameplayMatch::StepChatShortcut() {}
void CStateGameplayMatch::SaveChatLists() {}
void CStateGameplayMatch::OnChatEditEnter(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::SendChat() {}
void CStateGameplayMatch::OnSpeakerButton(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::OnChatModeButton(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::OnChatListSelect(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::OnExpressionButton(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::OnExpressionPicked(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::OnChatWindowPress(uintptr_t, uintptr_t, uintptr_t) {}
bool CStateGameplayMatch::RecallChatLine(bool) { return false; }
void CStateGameplayMatch::OnRoomChatAck(CMsg&) {}
void CStateGameplayMatch::OnWhisperAck(CMsg&) {}
void CStateGameplayMatch::OnWhisperResultAck(CMsg&) {}
void CStateGameplayMatch::OnSmallSpeakerAck(CMsg&) {}
void CStateGameplayMatch::OnBigSpeakerAck(CMsg&) {}
void CStateGameplayMatch::OnFamilyChatAck(CMsg&) {}
