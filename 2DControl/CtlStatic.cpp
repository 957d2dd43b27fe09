/*
 * Gives a plain window its background animation and routes input to its event lists. Create and
 * SetBackground both build the picture through BuildBackground and add the control to its parent
 * last, so a failed build leaves it unadded. OnInput sends out key and wheel records without
 * asking where the pointer is, then hit-tests. A left press inside can pass the wheel on through
 * s_wheelWindow, which all windows share.
 */
#include "2DControl/CtlStatic.h"

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlScrollBar.h"
#include "system/ZorException.h"

namespace Ctl2D {

CCtlStatic* CCtlStatic::s_wheelWindow = nullptr;

CCtlStatic::~CCtlStatic() {
    // The shared pointer must not outlive its window: TakeScrollWheel calls through it when the
    // next window takes the wheel.
    if (s_wheelWindow == this) {
        s_wheelWindow = nullptr;
    }
}

void CCtlStatic::EnableScrollWheel(bool on) {
    for (CCtlBase* control : m_scrollControls) {
        if (auto* bar = dynamic_cast<CCtlScrollBar*>(control)) {
            bar->SetWheelEnabled(on);
        }
    }
}

// The wheel belongs to one window at a time: a left press inside a window whose layout
// asked for it ("needscrollwhell") switches it on for that window's scroll controls and off
// for those of the window that had it before. Nothing else switches it.
void CCtlStatic::TakeScrollWheel() {
    if (s_wheelWindow == this) {
        return;
    }
    // The old window goes off before the new one goes on, so a bar listed in both windows ends up
    // switched on.
    if (s_wheelWindow != nullptr) {
        s_wheelWindow->EnableScrollWheel(false);
    }
    s_wheelWindow = this;
    EnableScrollWheel(true);
}

void CCtlStatic::SetAnimationElapse(uint32_t ms) {
    if (m_background) {
        m_background->SetElapse(ms);
    }
}

bool CCtlStatic::BuildBackground(const char* picture, int32_t playCount) {
    try {
        AnimationParams params;
        params.node = this;
        params.elapse = m_frameInterval == 0 ? 50 : static_cast<uint32_t>(m_frameInterval);
        params.startTime = 0;
        params.limit = static_cast<uint32_t>(playCount);
        params.running = true;
        auto* effect = new CEftAnimation(params);
        m_background = effect;
        effect->SetAnimation(picture);
    } catch (const CZorException&) {
        return false; // already in the run-time log
    }
    return true;
}

bool CCtlStatic::Create(const char* picture, const RECT* rect, CCtlBase* parent,
                        int32_t playCount) {
    if (!SetRect(picture, rect)) {
        return false;
    }
    if (picture != nullptr && !BuildBackground(picture, playCount)) {
        return false;
    }
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    return true;
}

bool CCtlStatic::SetBackground(const char* picture, CCtlBase* parent) {
    // A null picture keeps the present background and only adds the control to the parent.
    if (picture != nullptr) {
        if (m_background != nullptr) {
            // The node owns it: take it out of the effect list before deleting it.
            CEftAnimation* old = m_background;
            m_background = nullptr;
            RemoveEffect(old);
            delete old;
        }
        if (!BuildBackground(picture, -1)) {
            return false;
        }
    }
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    return true;
}

void CCtlStatic::StopAnimation() {
    if (m_background) {
        m_background->Rewind();
    }
}

void CCtlStatic::SetAniFrames(std::vector<uint32_t> frames) {
    if (m_background) {
        m_background->SetFrames(frames);
    }
}

bool CCtlStatic::OnInput(const InputEvent& record) {
    const uintptr_t self = reinterpret_cast<uintptr_t>(static_cast<IControl*>(this));
    if (record.type == INPUT_KEY_DOWN) {
        m_lists[0].Fire(record.a, record.b, self);
        return false;
    }
    if (record.type == INPUT_KEY_UP) {
        m_lists[1].Fire(record.a, record.b, self);
        return false;
    }
    if (record.type == INPUT_WHEEL) {
        // Division cuts toward zero: 240 gives 2 notches, -120 gives -1 and 60 gives 0.
        const int32_t notches = static_cast<int32_t>(record.b) / 120;
        m_lists[8].Fire2(self, static_cast<uintptr_t>(static_cast<intptr_t>(notches)));
    }
    // The position is packed in b, x in the low 16 bits and y above them: 0x00640032 is x 50, y
    // 100.
    const bool hit =
        HitTest(static_cast<float>(record.b & 0xFFFF), static_cast<float>(record.b >> 16));
    // OnHover hears of misses as well, so it has to come before the early return.
    OnHover(record, hit);
    if (!hit) {
        return false;
    }
    if (m_passWheel && !m_scrollControls.empty() && record.type == INPUT_LBUTTON_DOWN) {
        TakeScrollWheel();
        m_lists[9].Fire1(self);
    }
    return TestCapture();
}

} // namespace Ctl2D
