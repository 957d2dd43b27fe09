/*
 * Builds the tooltip around a text label that it creates as its own child, and offers a fixed
 * translucent look for controls.
 */
#include "2DControl/CtlTip.h"

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"

namespace Ctl2D {

CCtlTip::CCtlTip() : m_label(new CCtlLabel) {
    m_label->m_textColour = 0xFF000000u;
    m_label->m_hAlign = 0;
    m_label->m_vAlign = 4;
    m_label->m_lineMode = 0;
    const RECT rect{0, 0, 59, 14};
    m_label->Create(nullptr, &rect, this, -1);
}

bool CCtlTip::Create(const char* picture, const RECT* rect, CCtlBase* parent) {
    return CCtlStatic::Create(picture, rect, parent, -1);
}

bool CCtlTip::AttachAlpha(CCtlBase* control) {
    if (control == nullptr) {
        return true;
    }
    AlphaBlendParams params;
    params.node = control;
    // Equal ends hold the alpha at 0.65 for the whole period, so the control dims rather than
    // fades.
    params.startAlpha = 0.65f;
    params.endAlpha = 0.65f;
    params.elapse = 50;
    params.period = 1000;
    params.backward = false;
    params.startTime = 0;
    params.limit = 1;
    params.running = false;
    new CEftAlphaBlend(params); // the node owns it
    return true;
}

} // namespace Ctl2D
