// The match's five rounds: their data (2503/2504), the ready exchange (2511, 2506, 4027,
// 4028), each round's intro, song start and play, the next round (4021/4022), the end
// motions and the results dialog, and the recorded match played back behind it.
#include "state/match/StateGameplayMatch.h"

#include "note/NoteController.h"
#include "system/PasFile.h"

MatchRoundSlot::MatchRoundSlot() = default;
MatchRoundSlot::~MatchRoundSlot() = default;

void CStateGameplayMatch::StepRoundData() {}
void CStateGameplayMatch::OnDEDODOZUMusicDataAck(CMsg&) {}
void CStateGameplayMatch::OnMatchStartAck(CMsg&) {}
void CStateGameplayMatch::OnGoAck(CMsg&) {}
void CStateGameplayMatch::OnNextRoundAck(CMsg&) {}
void CStateGameplayMatch::BeginNextRound() {}
void CStateGameplayMatch::StepRoundStartDisplay() {}
bool CStateGameplayMatch::StepRoundIntro() { return false; }
void CStateGameplayMatch::StartSong() {}
void CStateGameplayMatch::StepPlaying() {}
void CStateGameplayMatch::UpdateMatchResult() {}
void CStateGameplayMatch::OpenResultDialog() {}
void CStateGameplayMatch::StepReplayPlayback() {}
void CStateGameplayMatch::UpdateDancerRoutines() {}
void CStateGameplayMatch::SetRoundLabels(uint8_t) {}
void CStateGameplayMatch::ShowClockTotal() {}
bool CStateGameplayMatch::RoundSong(uint8_t, SongRecord*) const { return false; }
int32_t CStateGameplayMatch::ComputeStepUnit(uint8_t) const { return 0; }
void CStateGameplayMatch::ComputeStepDuration() {}
CNoteController* CStateGameplayMatch::RoundController(uint8_t) const { return nullptr; }
CNewNote* CStateGameplayMatch::RoundNote(uint8_t) const { return nullptr; }
CPasFile* CStateGameplayMatch::RoundPas(uint8_t) const { return nullptr; }
