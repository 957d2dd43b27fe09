/*
 * Takes a dialog from opening to closing, with optional fade, rotation and scale effects played on
 * the control registered as "WinMainEffect". The first Show initialises the dialog and plays the
 * opening effects; later calls only update it. Each enabled kind gets an opening and a closing
 * effect at once, and both report to OnEffectFinished, whose counts decide when the dialog is open
 * or closed. The effects belong to the root control, so the destructor and Close reach them
 * through Live.
 */
#include "2DControl/DialogBase.h"

#include <algorithm>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "system/Trace.h"

using Ctl2D::CEftAlphaBlend;
using Ctl2D::CEftBase;
using Ctl2D::CEftCircumgyrate;
using Ctl2D::CEftScale;

namespace {

// A visible edit behind a dialog must not go on taking typed keys: the hidden shared edit
// takes them while a dialog comes and goes. It exists once the manager is initialised.
void FocusSharedEdit() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    if (auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->GetSharedEdit())) {
        edit->SetFocus();
    }
}

} // namespace

CDialogBase::CDialogBase() {
    FocusSharedEdit();
    if (g_pZorUIMgr) {
        g_pZorUIMgr->PushDialog(this);
    }
}

CDialogBase::~CDialogBase() {
    // Effects left on a root that outlives the dialog must not call back into it.
    for (CEftBase* effect : {static_cast<CEftBase*>(Live(m_openFade)),
                             static_cast<CEftBase*>(Live(m_closeFade)),
                             static_cast<CEftBase*>(Live(m_openRotation)),
                             static_cast<CEftBase*>(Live(m_closeRotation)),
                             static_cast<CEftBase*>(Live(m_openScale)),
                             static_cast<CEftBase*>(Live(m_closeScale))}) {
        if (effect != nullptr) {
            // Remove matches by object and method and deletes the key it is given, so a freshly
            // made delegate is enough to find the one appended earlier.
            effect->FinishList().Remove(MakeMemberDelegate(this, &CDialogBase::OnEffectFinished));
        }
    }
    FocusSharedEdit();
    m_root = nullptr;
    if (g_pZorUIMgr) {
        g_pZorUIMgr->Refresh();
        g_pZorUIMgr->ReleaseScreen(4);
        // PlayOpenEffect looks its root up by this name, so the name is given up together with the
        // dialog.
        g_pZorUIMgr->UnregisterControl("WinMainEffect");
        g_pZorUIMgr->PopDialog(this);
    }
}

// Answers the effect only while the root still lists it. The search compares addresses and does
// not read through the pointer, so an effect its owner has already deleted gives null instead of
// being touched.
template <class E> E* CDialogBase::Live(E* effect) const {
    Ctl2D::CCtlBase* root = m_root;
    if (effect == nullptr || root == nullptr) {
        return nullptr;
    }
    const auto& effects = root->GetEffects();
    return std::find(effects.begin(), effects.end(), static_cast<Ctl2D::IEffect*>(effect)) !=
                   effects.end()
               ? effect
               : nullptr;
}

void CDialogBase::ReleaseScreen() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->ReleaseScreen(4);
    }
}

void CDialogBase::OnEscape() {
    // Without a default control, escape does nothing. The cast to IControl matters because the
    // argument travels as a bare machine word: the handler reads back exactly the address put in.
    if (Ctl2D::CCtlBase* control = m_defaultControl) {
        control->List(2).Fire(0, reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(control)),
                              0);
    }
}

void CDialogBase::Show() {
    if (!m_created) {
        // Set before Initialize, so a Show called from inside it goes to Update instead of
        // initialising twice.
        m_created = true;
        Initialize();
        HideExtraControls();
        PlayOpenEffect();
        return;
    }
    Update();
}

void CDialogBase::PlayOpenEffect() {
    m_root = g_pZorUIMgr ? g_pZorUIMgr->FindControl("WinMainEffect") : nullptr;
    // With no effect to wait for, the dialog is open at once; its extra controls would
    // otherwise stay hidden for good.
    if (m_root == nullptr) {
        m_opened = true;
        ShowExtraControls();
        return;
    }
    // Counts the effect kinds in play, 0 to 3; OnEffectFinished measures its totals against this
    // number.
    m_kinds =
        static_cast<uint8_t>(m_kinds + (m_fade ? 1 : 0) + (m_rotation ? 1 : 0) + (m_scale ? 1 : 0));
    if (m_kinds != 0) {
        // The root stays disabled while the opening effects play, and OnEffectFinished enables it
        // again.
        m_root->SetEnabled(false);
    } else {
        m_opened = true;
        ShowExtraControls();
        TraceLine("dialog open");
    }
    auto finished = [this](CEftBase* effect) {
        effect->FinishList().Append(MakeMemberDelegate(this, &CDialogBase::OnEffectFinished));
    };
    if (m_fade) {
        Ctl2D::AlphaBlendParams open;
        open.node = m_root;
        open.elapse = 50;
        open.startTime = 0;
        open.limit = 1;
        open.running = true;
        open.startAlpha = 0.0f;
        open.endAlpha = 1.0f;
        open.period = m_fadePeriod;
        open.backward = false;
        m_openFade = new CEftAlphaBlend(open);
        Ctl2D::AlphaBlendParams close = open;
        // The closing fade shares node and period with the opening one but is created stopped,
        // waiting for Close to restart it.
        close.running = false;
        close.startAlpha = m_closeAlphaStart;
        close.endAlpha = m_closeAlphaEnd;
        m_closeFade = new CEftAlphaBlend(close);
        m_closeFade->SetStopped(true);
        finished(m_openFade);
        finished(m_closeFade);
    }
    if (m_rotation) {
        Ctl2D::CircumgyrateParams open;
        open.node = m_root;
        open.elapse = m_rotationStep;
        open.startTime = 0;
        open.limit = 1;
        open.running = false;
        open.centreX = m_rotationCentreX;
        open.centreY = m_rotationCentreY;
        open.axis = {0, 0, 1};
        open.startDegrees = m_openAngle;
        open.endDegrees = 360.0f;
        open.period = m_rotationPeriod;
        open.backward = false;
        m_openRotation = new CEftCircumgyrate(open);
        Ctl2D::CircumgyrateParams close = open;
        // Opening ends at 360 degrees, the same pose as the 0 where closing begins. With an open
        // angle of 270, opening turns from 270 to 360 and closing from 0 to 90.
        close.startDegrees = 0.0f;
        close.endDegrees = m_openAngle - 180.0f;
        m_closeRotation = new CEftCircumgyrate(close);
        m_closeRotation->SetStopped(true);
        finished(m_openRotation);
        finished(m_closeRotation);
        // Created not running and started only now, once its finish callback is attached.
        m_openRotation->Start();
    }
    if (m_scale) {
        Ctl2D::ScaleParams open;
        open.node = m_root;
        open.elapse = 50;
        open.startTime = 0;
        open.limit = 1;
        open.running = true;
        open.centreX = m_scaleCentreX;
        open.centreY = m_scaleCentreY;
        open.startX = m_smallScaleX;
        open.startY = m_smallScaleY;
        open.endX = m_fullScaleX;
        open.endY = m_fullScaleY;
        open.period = m_scalePeriod;
        open.backward = false;
        m_openScale = new CEftScale(open);
        Ctl2D::ScaleParams close = open;
        close.running = false;
        // Closing swaps the two ends of the opening scale, so the root returns to the size it grew
        // from.
        close.startX = m_fullScaleX;
        close.startY = m_fullScaleY;
        close.endX = m_smallScaleX;
        close.endY = m_smallScaleY;
        m_closeScale = new CEftScale(close);
        m_closeScale->SetStopped(true);
        finished(m_openScale);
        finished(m_closeScale);
    }
}

void CDialogBase::OnEffectFinished(CEftBase* effect) {
    const CEftBase* opening[3] = {m_openFade, m_openRotation, m_openScale};
    const CEftBase* closing[3] = {m_closeFade, m_closeRotation, m_closeScale};
    // Each kind steps from 0 to 1 when its opening effect ends and from 1 to 2 when its closing
    // effect ends. The test on the current step ignores a repeated report, or a closing one that
    // comes before the opening.
    for (int kind = 0; kind < 3; ++kind) {
        if (effect == opening[kind] && m_finished[kind] == 0) {
            m_finished[kind] = 1;
        } else if (effect == closing[kind] && m_finished[kind] == 1) {
            m_finished[kind] = 2;
        }
    }
    // With fade and scale, m_kinds is 2: a total of 2 means both have opened, 3 means one is still
    // closing, and 4 means closed. Close plays nothing until m_opened is set, so a closing effect
    // does not add to the opening total.
    const int total = m_finished[0] + m_finished[1] + m_finished[2];
    if (total == m_kinds) {
        m_opened = true;
        if (m_root) {
            m_root->SetEnabled(true);
        }
        ShowExtraControls();
        // Its opening effects played: from now on it takes clicks.
        TraceLine("dialog open");
    } else if (total == 2 * m_kinds) {
        m_closed = true;
        TraceLine("dialog closed");
    }
}

void CDialogBase::Close() {
    // With no root, no effects or an opening still under way, there is nothing to play back and
    // the dialog counts as closed at once.
    if (m_root == nullptr || m_kinds == 0 || !m_opened) {
        m_closed = true;
        TraceLine("dialog closed");
        return;
    }
    m_root->SetEnabled(false);
    HideExtraControls();
    // Live skips an effect the root no longer holds, and the running test keeps a second Close
    // from starting the fade over. Rotation and scale follow the same pattern.
    if (CEftAlphaBlend* fade = m_fade ? Live(m_closeFade) : nullptr; fade && !fade->IsRunning()) {
        fade->Restart();
    }
    if (CEftCircumgyrate* rotation = m_rotation ? Live(m_closeRotation) : nullptr;
        rotation && !rotation->IsRunning()) {
        rotation->Start();
    }
    if (CEftScale* scale = m_scale ? Live(m_closeScale) : nullptr; scale && !scale->IsRunning()) {
        scale->Restart();
    }
}
