// The match's judging: life or gauge per grade, combo and miss milestones, the step
// reports (4014), death and the out animation, the marked notes of the item battle and
// the marked-note tables (4068/4069).
#include "state/match/StateGameplayMatch.h"

void CStateGameplayMatch::SetHpTable(int) {}
void CStateGameplayMatch::OnJudge(JudgeReport*) {}
void CStateGameplayMatch::JudgeGrade(uint8_t) {}
void CStateGameplayMatch::JudgeNormal(uint8_t) {}
void CStateGameplayMatch::JudgeShowTime(uint8_t) {}
void CStateGameplayMatch::ComboMilestones() {}
void CStateGameplayMatch::MissMilestone() {}
void CStateGameplayMatch::OnComboAck(CMsg&) {}
void CStateGameplayMatch::OnMilestoneAck(CMsg&) {}
void CStateGameplayMatch::ShowMilestone(uintptr_t, uintptr_t, uintptr_t) {}
void CStateGameplayMatch::ReportStep() {}
void CStateGameplayMatch::ReportStepShowTime() {}
void CStateGameplayMatch::StepOtherDancers(bool) {}
void CStateGameplayMatch::SendDeathReport() {}
void CStateGameplayMatch::CheckDeath() {}
void CStateGameplayMatch::MarkDeadDancers() {}
void CStateGameplayMatch::OnMarkedNote(int32_t*) {}
void CStateGameplayMatch::OnSongReady(uintptr_t, uintptr_t, uintptr_t) {}
uint32_t CStateGameplayMatch::GetElapsedTime(uint32_t*) const { return 0; }
void CStateGameplayMatch::SendReady() {}
void CStateGameplayMatch::SendMarkedNotes() {}
void CStateGameplayMatch::OnMarkedNotesAck(CMsg&) {}
float CStateGameplayMatch::GroupLength(uint32_t) const { return 0; }
uint32_t CStateGameplayMatch::GroupValue(uint32_t) const { return 0; }
uint32_t CStateGameplayMatch::StepCount() const { return 0; }
void CStateGameplayMatch::ResetGradeCounts() {}
