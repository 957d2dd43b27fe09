// Deaths in a stage run: who is out, the run's end when every player is out, and the walk
// of the fallen to the out spots at the stage's edge.
#include "state/match/StateGameplayMatch_Stage.h"

#include "character/Dancer.h"
#include "note/NewNote.h"
#include "sound/SoundMgr.h"
#include "state/match/StageRules.h"
#include "state/play/Replay.h"
#include "system/FrameClock.h"

namespace {

constexpr uint32_t kStageOutWalkMs = 1000;

} // namespace

void CStateGameplayMatch_Stage::CheckDeath() {
    if (m_isSpectator == 0 && m_pMyDancer != nullptr) {
        if (m_playerCountAtStart == 1) {
            OwnDeathAlone();
        } else if (m_deathState == 3 && m_outState == 0 && m_stageResultReceived == 0) {
            m_outState = 1;
            m_eliminated = 1;
        }
    }
    if (m_playerCountAtStart > 1 || m_isSpectator != 0) {
        // The own chart stops with its dancer.
        if (MarkNewDeaths()) {
            if (CNewNote* note = RoundNote(m_currentRound)) {
                note->m_stopped = 1;
            }
        }
        uint32_t out = 0;
        for (CDancer* d : m_dancers) {
            out += d != nullptr && d->finishState != 0 ? 1 : 0;
        }
        // The opponent never counts: every player out leaves it alone.
        if (m_dancerCount > 0 && out + 1 == m_dancerCount && m_stageResultReceived == 0) {
            EveryoneOut();
        }
    }
    StepOutAnimation();
    if (m_deadCount > 0 && m_deadCount < m_dancerCount) {
        MoveOutDancers();
    }
}

void CStateGameplayMatch_Stage::MoveOutDancers() {
    if (m_stageResultReceived != 0) {
        return;
    }
    const uint32_t now = FrameTime();
    for (int i = 0; i < kPlaces; ++i) {
        CDancer* d = m_dancers[i];
        if (d == nullptr) {
            continue;
        }
        if (d->finishState == 1) {
            d->finishState = 3;
            float spot[3] = {};
            // No spot left: it stays where it stands.
            if (m_roomMode == 0 && !m_freeOutSpots.empty() &&
                stage::OutSpotPosition(m_freeOutSpots.back(), spot)) {
                d->finishState = 2;
                m_outTimeOf[i] = now;
                m_outSpotOf[i] = m_freeOutSpots.back();
                m_freeOutSpots.pop_back();
                if (m_pReplay != nullptr) {
                    m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), PlaceOfDancer(i), 3,
                                        spot[0], spot[1], spot[2], 0);
                }
            }
        } else if (d->finishState == 2) {
            float spot[3] = {};
            stage::OutSpotPosition(m_outSpotOf[i], spot);
            if (now - m_outTimeOf[i] >= kStageOutWalkMs) {
                d->finishState = 3;
                d->stagePosition = D3DXVECTOR3{spot[0], spot[1], spot[2]};
            } else {
                D3DXVECTOR3& at = d->stagePosition;
                at = D3DXVECTOR3{0.9f * at.x + 0.1f * spot[0], 0.9f * at.y + 0.1f * spot[1],
                                 0.9f * at.z + 0.1f * spot[2]};
            }
        }
    }
}

void CStateGameplayMatch_Stage::MoveDancerIndex(uint8_t from, uint8_t to) {
    CStateGameplayMatch::MoveDancerIndex(from, to);
    // A walk to an out spot goes on under the new index.
    m_outTimeOf[to] = m_outTimeOf[from];
    m_outSpotOf[to] = m_outSpotOf[from];
    m_outTimeOf[from] = 0;
    m_outSpotOf[from] = 0;
}
