/*
 * Turns a wheel to a given sector by stepping two flags in Update: spinning and stopped go 0/0
 * while waiting, 1/0 in the free spin, 1/1 on the way to the target and 0/1 until the close.
 * Initialize keeps a pointer to the wheel effect, and later uses go through Wheel(), which looks
 * the effect up again because another dialog may have taken the screen. The result is read when
 * the target is set and again for the sound, so SetResult has to come before the stop step.
 */
#include "state/play/TurnPlateDlg.h"

#include "2DControl/ControlEffects.h"
#include "ZorUIMgr.h"
#include "sound/SoundMgr.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"

namespace {

void TurnPlateSound(int entry) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, false, 0);
    }
}

// Without a clock no step is ever due, so the dialog stays in its present phase.
bool TurnPlateTimeUp(uint32_t* stamp, uint32_t period) {
    ILocalTime* clock = FrameClock();
    return clock != nullptr && clock->IsTimeUp(stamp, period, 1);
}

} // namespace

CTurnPlateDlg::~CTurnPlateDlg() {
    // Another dialog that took the one dialog screen meanwhile keeps it.
    if (g_pZorUIMgr != nullptr && m_created && (m_wheel == nullptr || Wheel() != nullptr)) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

Ctl2D::CEftCircumgyrate* CTurnPlateDlg::Wheel() const {
    // The wheel went with its screen when another dialog opened on it.
    if (m_wheel == nullptr || g_pZorUIMgr == nullptr ||
        g_pZorUIMgr->FindEffect("Cirwin") != m_wheel) {
        return nullptr;
    }
    return m_wheel;
}

void CTurnPlateDlg::Initialize() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics("GamePlayDlg\\");
    }
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->OpenDialogScreen(kLayout, true);
        g_pZorUIMgr->ShowDialogShade(false);
        m_wheel = dynamic_cast<Ctl2D::CEftCircumgyrate*>(g_pZorUIMgr->FindEffect("Cirwin"));
    }
    m_startClock = FrameTime();
}

void CTurnPlateDlg::Update() {
    if (spinning == 0 && stopped == 0 && TurnPlateTimeUp(&m_startClock, 1000)) {
        m_stopClock = FrameTime();
        spinning = 1;
        // A missing wheel skips only the picture: the flags still advance, so the sounds play and
        // the dialog still closes.
        if (Ctl2D::CEftCircumgyrate* wheel = Wheel()) {
            wheel->SetSpin(1000, 0);
            wheel->Start();
        }
        TurnPlateSound(35);
    }
    if (spinning != 0 && stopped == 0 && TurnPlateTimeUp(&m_stopClock, 3000)) {
        // This flag means that the target has been given, not that the wheel stands still. Result
        // 2 gives 2 * 1.0471976 = 2.094 radians (120 degrees), and result 8 gives the same sector.
        stopped = 1;
        // The remainder of a truncating division: -1 stops at -60 degrees.
        targetRadians = static_cast<float>(m_result % 6) * kSectorRadians;
        if (Ctl2D::CEftCircumgyrate* wheel = Wheel()) {
            wheel->SetTargetParams(3000, targetRadians);
        }
    }
    if (spinning != 0 && TurnPlateTimeUp(&m_stopClock, 3500)) {
        spinning = 0;
        resultSound = m_result == -1 ? 60 : 59;
        TurnPlateSound(resultSound);
    }
    if (stopped != 0 && spinning == 0 && TurnPlateTimeUp(&m_stopClock, 2000)) {
        Close();
    }
}
