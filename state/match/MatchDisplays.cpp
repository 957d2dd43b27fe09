// The match's play-time displays: item timers and the item reports 4052/4050, the HP bar,
// the ShowTime gauge with the end of the own ShowTime, and the others' ShowTime dances.
#include "state/match/StateGameplayMatch.h"

void CStateGameplayMatch::StepItemTimers() {}
void CStateGameplayMatch::StepHpDisplay() {}
void CStateGameplayMatch::StepGaugeDisplay() {}
void CStateGameplayMatch::StepLevelAnimation() {}
void CStateGameplayMatch::EndOwnShowTime() {}
void CStateGameplayMatch::StepRemoteShowTimes() {}
void CStateGameplayMatch::SetTimerBars(int32_t, int32_t) {}
