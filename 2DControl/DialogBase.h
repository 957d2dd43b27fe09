// The base of every in-game dialog: it registers with the UI manager, builds itself on
// the first Show, plays its opening effects on the root window "WinMainEffect" (fade,
// rotation and scale, each optional) with input off until they end, closes with the
// reverse effects, and reports through the closed flag when its owner may delete it.
#pragma once

#include <cstdint>

#include "2DControl/Control.h"

namespace Ctl2D {
class CEftAlphaBlend;
class CEftBase;
class CEftCircumgyrate;
class CEftScale;
} // namespace Ctl2D

class CDialogBase {
public:
    enum EffectKind { kFade = 0, kRotation = 1, kScale = 2 };

    // Gives the keyboard to the UI manager's hidden shared edit and pushes the dialog on
    // the dialog stack.
    CDialogBase();
    // Gives the keyboard to the shared edit again and takes the dialog's own most recent
    // entry off the dialog stack.
    virtual ~CDialogBase();
    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    virtual void ShowExtraControls() {}
    virtual void HideExtraControls() {}
    virtual void ReleaseScreen();
    // Esc while the dialog is the top one: clicks the default control.
    virtual void OnEscape();

    // Once a frame while the dialog is to exist: the first call builds and opens it, later
    // calls update it. Nothing of the dialog is touched after Update, which may delete it.
    void Show();
    // Starts closing: the closing effects, or closed at once without them or while opening.
    void Close();
    bool IsClosed() const { return m_closed; }
    bool IsOpened() const { return m_opened; }
    bool IsCreated() const { return m_created; }
    // Null once the root window is gone (its screen cleared by another layout).
    Ctl2D::CCtlBase* GetRoot() const { return m_root; }

protected:
    virtual void Initialize() {}
    virtual void Update() {}

    void PlayOpenEffect();
    void OnEffectFinished(Ctl2D::CEftBase* effect);
    // The effect when it still runs on the living root window, else null.
    template <class E> E* Live(E* effect) const;

    bool m_closed = false;
    // Both read null once their controls are destroyed with their screen.
    Ctl2D::CCtlRef m_defaultControl;
    bool m_created = false;
    bool m_fade = false;
    bool m_rotation = false;
    bool m_scale = false;
    Ctl2D::CCtlRef m_root;
    Ctl2D::CEftAlphaBlend* m_openFade = nullptr;
    Ctl2D::CEftAlphaBlend* m_closeFade = nullptr;
    Ctl2D::CEftCircumgyrate* m_openRotation = nullptr;
    Ctl2D::CEftCircumgyrate* m_closeRotation = nullptr;
    Ctl2D::CEftScale* m_openScale = nullptr;
    Ctl2D::CEftScale* m_closeScale = nullptr;
    float m_closeAlphaStart = 1.0f;
    float m_closeAlphaEnd = 0.2f;
    uint32_t m_fadePeriod = 200;
    uint32_t m_rotationStep = 20;
    float m_rotationCentreX = 400, m_rotationCentreY = 300;
    float m_openAngle = 270.0f;
    uint32_t m_rotationPeriod = 200;
    float m_scaleCentreX = 400, m_scaleCentreY = 300;
    float m_smallScaleX = 0.5f, m_smallScaleY = 0.5f;
    float m_fullScaleX = 1.0f, m_fullScaleY = 1.0f;
    uint32_t m_scalePeriod = 200;
    uint8_t m_finished[3] = {0, 0, 0};
    uint8_t m_kinds = 0;
    bool m_opened = false;
};
