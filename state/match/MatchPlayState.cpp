// The match playing state's life: construction, loading, the per-frame step, drawing,
// leaving and the dispatcher, with the handlers of a place left, the running scores and
// the friend list.
#include "state/match/StateGameplayMatch.h"
#include "state/match/MatchScreen.h"

#include "2DControl/ExprPicker.h"
#include "2DControl/UINode.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "state/play/Replay.h"
#include "state/play/StatisticDlg.h"
#include "system/Camera.h"
#include "system/PasFile.h"

CStateGameplayMatch::CStateGameplayMatch() = default;
CStateGameplayMatch::~CStateGameplayMatch() = default;

void CStateGameplayMatch::PreLoad() {}
void CStateGameplayMatch::Initialize() {}
void CStateGameplayMatch::Leave() {}
void CStateGameplayMatch::MainStep() {}
void CStateGameplayMatch::OnNetMessage(CMsg&) {}
void CStateGameplayMatch::Render() {}
bool CStateGameplayMatch::IsLoading() { return IsLoaderRunning() || m_roundPhase == 1; }
void CStateGameplayMatch::RenderLoading() {}
int CStateGameplayMatch::WaitLoading() { return 0; }
void CStateGameplayMatch::OnPlaceLeftAck(CMsg&) {}
void CStateGameplayMatch::OnScoreBoardAck(CMsg&) {}
void CStateGameplayMatch::OnFriendListAck(CMsg&) {}
void CStateGameplayMatch::StepNameTags() {}
void CStateGameplayMatch::StepMilestoneFrames() {}
void CStateGameplayMatch::FollowCamera() {}
void CStateGameplayMatch::ChangeTo(uint32_t) {}
uint32_t CStateGameplayMatch::TeamColour(uint8_t) { return 0xFFFFFFFF; }
uint8_t CStateGameplayMatch::DancerOf(uint8_t) const { return kNone; }
uint8_t CStateGameplayMatch::OwnPlace() const { return kNone; }
