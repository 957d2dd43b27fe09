/*
 * Lets states and dialogs work on controls and effects by name, looking each name up in the UI
 * manager on every call and keeping no pointers between calls. The typed setters in Casts receive
 * the result of a checked cast, so a missing control and one of another kind both arrive as null
 * and are skipped. The remaining helpers reach the network, sound, player and clock objects
 * through globals, and test those for null first.
 */
#include "state/ScreenUi.h"

#include <cstdio>
#include <cstdlib>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "system/Kernel.h"

namespace screenui {

Ctl2D::CCtlBase* Find(const std::string& name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

std::string Named(const char* format, int n) {
    // A result longer than 63 characters is cut, and the shortened name would then be looked up.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

void Show(const std::string& name, bool visible) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->SetVisible(visible);
    }
}

void Enable(const std::string& name, bool enabled) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->SetEnabled(enabled);
    }
}

bool IsShown(const std::string& name) {
    Ctl2D::CCtlBase* c = Find(name);
    return c != nullptr && c->IsShown();
}

bool IsEnabled(const std::string& name) {
    Ctl2D::CCtlBase* c = Find(name);
    return c != nullptr && !c->IsDisabled();
}

void SetTip(const std::string& name, const char* text) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->SetTipText(text);
    }
}

// Takes over the delegate in either case: it goes to the control's list, or is deleted here when
// there is no such control. The caller must not delete it or count on it afterwards.
void Bind(const std::string& name, int list, IDelegate* delegate) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->List(list).Append(delegate);
    } else {
        delete delegate;
    }
}

std::string SenderName(uintptr_t sender) {
    // The word must have been made from an IControl pointer, since reinterpret_cast checks
    // nothing; the dynamic_cast then sorts out controls that are not CCtlBase. Zero becomes a null
    // pointer and gives "".
    auto* control = dynamic_cast<Ctl2D::CCtlBase*>(reinterpret_cast<Ctl2D::IControl*>(sender));
    return control != nullptr ? control->GetName() : std::string();
}

// Walks back over the trailing digits, then accepts a run of one or two. "Button12" stops at i = 6
// and gives 12, while "Slot123" has three digits and gives 0. A name ending in a plain 0 also
// gives 0, the same as no number.
int NameNumber(const std::string& name) {
    std::size_t i = name.size();
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') {
        --i;
    }
    return i < name.size() && name.size() - i <= 2 ? std::atoi(name.c_str() + i) : 0;
}

void Casts::SetText(Ctl2D::CCtlLabel* label, const char* text) {
    if (label != nullptr) {
        label->SetText(text);
    }
}

void Casts::SetLabelColour(Ctl2D::CCtlLabel* label, uint32_t colour) {
    if (label != nullptr) {
        label->m_textColour = colour;
    }
}

void Casts::SetNumber(Ctl2D::CCtlNumLabel* digits, int32_t n) {
    if (digits != nullptr) {
        digits->SetValue(n);
    }
}

// The layout may build the name as either kind, so the number label is tried first and the text
// label second.
void Casts::ShowNumber(const std::string& name, int32_t n, int digits) {
    if (auto* number = NumLabel(name)) {
        number->SetValue(n);
    } else if (auto* label = Label(name)) {
        if (digits <= 1) {
            label->SetLabelNumber(n);
        } else {
            // The width counts a minus sign: with digits = 3, 7 becomes "007" and -5 becomes
            // "-05". The text is cut at 15 characters.
            char text[16];
            std::snprintf(text, sizeof text, "%0*d", digits, n);
            label->SetText(text);
        }
    }
}

// A three-state button keeps its state behind SetChecked, so that kind is tested before falling
// back to the plain pressed mark. IsPushed must make the same choice, or it would read a different
// mark from the one set here.
void Casts::SetPushed(Ctl2D::CCtlButton* button, bool pushed) {
    if (auto* check = dynamic_cast<Ctl2D::CCtl3StateButton*>(button)) {
        check->SetChecked(pushed);
    } else if (button != nullptr) {
        button->m_pressed = pushed;
    }
}

bool Casts::IsPushed(Ctl2D::CCtlButton* button) {
    if (auto* check = dynamic_cast<Ctl2D::CCtl3StateButton*>(button)) {
        return check->IsChecked();
    }
    return button != nullptr && button->m_pressed;
}

std::string Casts::EditText(Ctl2D::CCtlEdit* edit) {
    return edit != nullptr ? edit->GetText() : std::string();
}

void Casts::SetEditText(Ctl2D::CCtlEdit* edit, const char* text) {
    if (edit != nullptr) {
        edit->SetText(text);
    }
}

void Casts::SetEditColour(Ctl2D::CCtlEdit* edit, uint32_t colour) {
    if (edit != nullptr) {
        edit->SetTextColor(colour);
    }
}

Ctl2D::CCtlLabel* Casts::Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(Find(name));
}

Ctl2D::CCtlNumLabel* Casts::NumLabel(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlNumLabel*>(Find(name));
}

Ctl2D::CCtlButton* Casts::Button(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlButton*>(Find(name));
}

Ctl2D::CCtlEdit* Casts::Edit(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlEdit*>(Find(name));
}

Ctl2D::IEffect* Effect(const std::string& name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindEffect(name) : nullptr;
}

void StartEffect(const std::string& name) {
    StartEffect(Effect(name));
}

// Each known kind has its own Restart; other effects are rewound and then set running. A null
// effect fails every cast and the last test, so nothing happens.
void StartEffect(Ctl2D::IEffect* e) {
    if (auto* alpha = dynamic_cast<Ctl2D::CEftAlphaBlend*>(e)) {
        alpha->Restart();
    } else if (auto* scale = dynamic_cast<Ctl2D::CEftScale*>(e)) {
        scale->Restart();
    } else if (auto* move = dynamic_cast<Ctl2D::CEftTransform*>(e)) {
        move->Restart();
    } else if (e != nullptr) {
        e->Rewind();
        e->SetStopped(false);
    }
}

// Unlike StartEffect there is no general fallback: an effect of any other kind is left as it is.
void StopEffect(const std::string& name) {
    Ctl2D::IEffect* e = Effect(name);
    if (auto* alpha = dynamic_cast<Ctl2D::CEftAlphaBlend*>(e)) {
        alpha->Stop();
    } else if (auto* scale = dynamic_cast<Ctl2D::CEftScale*>(e)) {
        scale->Stop();
    } else if (auto* move = dynamic_cast<Ctl2D::CEftTransform*>(e)) {
        move->Stop();
    }
}

// A missing effect counts as finished, so code waiting for the end does not wait forever when the
// layout lacks it.
bool EffectFinished(const std::string& name) {
    Ctl2D::IEffect* e = Effect(name);
    return e == nullptr || e->IsStopped();
}

// Ownership works as in Bind: the delegate is deleted at once when no effect can take it, and it
// will then never be called.
void OnEffectEnd(const std::string& name, IDelegate* delegate) {
    if (auto* e = dynamic_cast<Ctl2D::CEftBase*>(Effect(name))) {
        e->FinishList().Append(delegate);
    } else {
        delete delegate;
    }
}

void Send(CMsg& msg, int flag) {
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->SendMsg(msg, flag, 0);
    }
}

// The result is written before the length check, so its value may be used only when this returns
// true.
bool ReadResult(CMsg& msg, const char* who, int32_t* result) {
    CMsgReader r(msg);
    *result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(who);
        return false;
    }
    return true;
}

CNoticeBoxDlg* Box(int type, const char* utf8Text) {
    // Null is passed on as null, not as "", because BoxGbk then leaves the message text unset.
    return BoxGbk(type, utf8Text != nullptr ? plat::Gbk(utf8Text) : nullptr);
}

CNoticeBoxDlg* BoxGbk(int type, const char* gbkText) {
    if (g_pZorUIMgr == nullptr) {
        return nullptr;
    }
    CNoticeBoxDlg* box = g_pZorUIMgr->MessageBox(type, false);
    if (gbkText != nullptr) {
        g_pZorUIMgr->SetMessageText(gbkText);
    }
    return box;
}

void PlaySound(int entry) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, true, 0);
    }
}

CPlayerInfo* Local() {
    return g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
}

// Gives 0 without a kernel or clock, which a caller cannot tell from a real time of 0.
uint32_t FrameNow() {
    return g_pKernel != nullptr && g_pKernel->GetLocalTime() != nullptr
               ? g_pKernel->GetLocalTime()->GetTime()
               : 0;
}

uint32_t ServerNow() {
    return g_pKernel != nullptr && g_pKernel->GetNormalTimer() != nullptr
               ? g_pKernel->GetNormalTimer()->GetTime()
               : 0;
}

} // namespace screenui
