// The match's dancers, leaders, name tags, scoreboard, spectators and results list.
#include "state/match/StateGameplayMatch.h"

void CStateGameplayMatch::SetUpMatch() {}
void CStateGameplayMatch::CreateDancers() {}
void CStateGameplayMatch::UpdateLeaders() {}
void CStateGameplayMatch::UpdateTeamLeaders() {}
void CStateGameplayMatch::UpdateDancerTrails() {}
void CStateGameplayMatch::UpdateReplayDancers() {}
void CStateGameplayMatch::SortNameLayers() {}
void CStateGameplayMatch::RefreshScoreBoard() {}
void CStateGameplayMatch::RefreshSpectators() {}
void CStateGameplayMatch::GoScreenSetUp() {}
void CStateGameplayMatch::OnServerTimeAck(CMsg&) {}
void CStateGameplayMatch::OnResultListAck(CMsg&) {}
void CStateGameplayMatch::ShowMatchResult() {}
