/*
 * Records the next state through Start or Request, then Step, polled each frame, switches to it
 * once the fade is done.
 */
#include "state/community/OutsideRoomDeparture.h"

#include "2DControl/BGMgr.h"
#include "ZorUIMgr.h"
#include "system/StateMgr.h"

void COutsideRoomDeparture::Start(int32_t next) {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
        g_pZorUIMgr->MessageBox(0, false);
    }
    Request(next);
}

void COutsideRoomDeparture::Request(int32_t next) {
    m_nextState = next;
    m_requested = true;
}

void COutsideRoomDeparture::Step() const {
    // The request stays: the switch is asked for again until the state manager makes it.
    if (!m_requested || g_pZorUIMgr == nullptr || !g_pZorUIMgr->IsFading() ||
        !g_pZorUIMgr->IsFadeDone()) {
        return;
    }
    // Each manager is checked on its own, so a missing background manager doesn't hold up the
    // switch.
    if (g_pBGMgr != nullptr) {
        g_pBGMgr->SetType(m_nextState);
    }
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
    }
}
