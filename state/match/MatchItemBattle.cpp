// The match's keys, item battle relays and the ShowTime start.
#include "state/match/StateGameplayMatch.h"

void CStateGameplayMatch::OnKeyDown(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::OnKeyUp(uintptr_t, uintptr_t, uintptr_t) {}
bool CStateGameplayMatch::UseItemSlot(uint8_t) { return false; }
void CStateGameplayMatch::StartShowTime(bool) {}
void CStateGameplayMatch::OnShowTimeAck(CMsg&) {}
void CStateGameplayMatch::OnItemUseAck(CMsg&) {}
void CStateGameplayMatch::OnItemEndAck(CMsg&) {}
void CStateGameplayMatch::OnItemHitAck(CMsg&) {}
void CStateGameplayMatch::OnLeaveAck(CMsg&) {}
void CStateGameplayMatch::OnEffectFinished(uintptr_t, uintptr_t, uintptr_t) {}
