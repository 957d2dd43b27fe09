// The turntable: a wheel of six sectors that spins 1 s after it opens, is given the
// server's sector 3 s later (60 degrees a sector), plays the result sound 3.5 s after that
// and closes itself 2 s later. Esc does nothing.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

namespace Ctl2D {
class CEftCircumgyrate;
}

class CTurnPlateDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "GamePlayDlg\\TurnPlateDlg.xml";
    static constexpr float kSectorRadians = 1.0471976f;

    CTurnPlateDlg() = default;
    ~CTurnPlateDlg() override;

    void SetResult(int result) { m_result = result; }
    void OnEscape() override {}

    // What tests read: the target given to the wheel and the result sound played (-1
    // before).
    float targetRadians = 0;
    int resultSound = -1;
    uint8_t spinning = 0;
    uint8_t stopped = 0;

protected:
    void Initialize() override;
    void Update() override;

private:
    Ctl2D::CEftCircumgyrate* Wheel() const;

    Ctl2D::CEftCircumgyrate* m_wheel = nullptr;
    int m_result = -1;
    uint32_t m_stopClock = 0;
    uint32_t m_startClock = 0;
};
