// The match's play screen: the layout, the controls and effects the other files drive,
// the name tags and the lean view's moves. Built on the loader thread.
#include "state/match/StateGameplayMatch.h"

#include "state/match/MatchScreen.h"

void CStateGameplayMatch::Load2DInterface() {}
void CStateGameplayMatch::FindControls() {}
void CStateGameplayMatch::SetUpScreenForModes() {}
void CStateGameplayMatch::MoveForLeanView() {}
void CStateGameplayMatch::CreateNameTags() {}
void CStateGameplayMatch::DeleteNameTags() {}
void CStateGameplayMatch::StartEffect(Ctl2D::IEffect*) {}
bool CStateGameplayMatch::EffectStopped(Ctl2D::IEffect*) { return true; }
void CStateGameplayMatch::Show(Ctl2D::CCtlBase*, bool) {}
void CStateGameplayMatch::SetText(Ctl2D::CCtlBase*, const std::string&) {}
