// What every state and dialog does to the screen by a control's name (a name the layout
// lacks reads as null and every helper then does nothing): find, show, enable, text, push,
// bind, run effects; plus the sends, boxes, sounds, local player and clocks they all reach.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "2DControl/Control.h"
#include "state/DrivenControls.h"

class CMsg;
class CNoticeBoxDlg;
class CPlayerInfo;
namespace Ctl2D {
class IEffect;
} // namespace Ctl2D

namespace screenui {

// A control by name, as every control is (shown, enabled, bound, moved); a cast of it to a
// kind goes through the screen's table (Controls below).
Ctl2D::CCtlBase* Find(const std::string& name);
// "name%d" with n.
std::string Named(const char* format, int n);
void Show(const std::string& name, bool visible);
void Enable(const std::string& name, bool enabled);
bool IsShown(const std::string& name);
bool IsEnabled(const std::string& name);
void SetTip(const std::string& name, const char* text);
// Binds a member function to list index of a control.
void Bind(const std::string& name, int list, IDelegate* delegate);
// The name of the control an event's sender word carries, "" for none.
std::string SenderName(uintptr_t sender);
// The one- or two-digit number at the end of a control's name ("Button12" 12), 0 for none.
int NameNumber(const std::string& name);

Ctl2D::IEffect* Effect(const std::string& name);
// Starts an effect from its beginning.
void StartEffect(const std::string& name);
void StartEffect(Ctl2D::IEffect* e);
// Puts its target back at the start value and stops it.
void StopEffect(const std::string& name);
bool EffectFinished(const std::string& name);
void OnEffectEnd(const std::string& name, IDelegate* delegate);

// Sends with the flag (1 as a rule); nothing without a connection.
void Send(CMsg& msg, int flag);
// A reply that leads with its i32 result: false (dropped, logged for who) when too short.
bool ReadResult(CMsg& msg, const char* who, int32_t* result);
// A box of type (0 no buttons, 1 one button, 4 Yes/No, …) with a UTF-8 source text (none
// when text is null); null without a UI manager.
CNoticeBoxDlg* Box(int type, const char* utf8Text);
// The same with a text already in GBK.
CNoticeBoxDlg* BoxGbk(int type, const char* gbkText);
void PlaySound(int entry);

CPlayerInfo* Local();
// The frame clock and the millisecond clock.
uint32_t FrameNow();
uint32_t ServerNow();

// What the casts below do once found (each does nothing for a missing control).
class Casts {
    template <const driven::Screen& S> friend class Controls;
    static void SetText(Ctl2D::CCtlLabel* label, const char* text);
    static void SetLabelColour(Ctl2D::CCtlLabel* label, uint32_t colour);
    static void SetNumber(Ctl2D::CCtlNumLabel* digits, int32_t n);
    static void ShowNumber(const std::string& name, int32_t n, int digits);
    static void SetPushed(Ctl2D::CCtlButton* button, bool pushed);
    static bool IsPushed(Ctl2D::CCtlButton* button);
    static std::string EditText(Ctl2D::CCtlEdit* edit);
    static void SetEditText(Ctl2D::CCtlEdit* edit, const char* text);
    static void SetEditColour(Ctl2D::CCtlEdit* edit, uint32_t colour);
    static Ctl2D::CCtlLabel* Label(const std::string& name);
    static Ctl2D::CCtlNumLabel* NumLabel(const std::string& name);
    static Ctl2D::CCtlButton* Button(const std::string& name);
    static Ctl2D::CCtlEdit* Edit(const std::string& name);
};

// The controls the code of screen S casts by name, each as S's table lists it: a name it
// does not list under that kind does not compile. Numbered ones as {"nick%d", i}.
template <const driven::Screen& S> class Controls {
public:
    template <class T> using Name = driven::Name<T, S>;
    template <class T> using Numbered = driven::Numbered<T, S>;
    // Names to walk: for (auto name : Ui::Names<Ctl2D::CCtlEdit>{"a", "b"}).
    template <class T> using Names = std::initializer_list<Name<T>>;

    // Null when the layout lacks it or builds it as another kind.
    template <class T> static T* Find(Name<T> name) {
        return dynamic_cast<T*>(screenui::Find(name.Text()));
    }
    // The same for a control the caller found under that name before.
    template <class T> static T* As(Name<T>, Ctl2D::CCtlBase* found) {
        return dynamic_cast<T*>(found);
    }
    static void SetText(Name<Ctl2D::CCtlLabel> name, const char* text) {
        Casts::SetText(Casts::Label(name.Text()), text);
    }
    // A label's text as a decimal number.
    static void SetNumberText(Name<Ctl2D::CCtlLabel> name, int64_t n) {
        SetText(name, std::to_string(n).c_str());
    }
    static void SetLabelColour(Name<Ctl2D::CCtlLabel> name, uint32_t colour) {
        Casts::SetLabelColour(Casts::Label(name.Text()), colour);
    }
    static void SetNumber(Name<Ctl2D::CCtlNumLabel> name, int32_t n) {
        Casts::SetNumber(Casts::NumLabel(name.Text()), n);
    }
    // A number label's value, or else a label's text of at least `digits` digits, zeros in
    // front.
    static void ShowNumber(Name<driven::Number> name, int32_t n, int digits = 1) {
        Casts::ShowNumber(name.Text(), n, digits);
    }
    // The pushed look of a button (pressed and checked marks together).
    static void SetPushed(Name<Ctl2D::CCtlButton> name, bool pushed) {
        Casts::SetPushed(Casts::Button(name.Text()), pushed);
    }
    static bool IsPushed(Name<Ctl2D::CCtlButton> name) {
        return Casts::IsPushed(Casts::Button(name.Text()));
    }
    // The text of an edit box, "" when it is missing.
    static std::string EditText(Name<Ctl2D::CCtlEdit> name) {
        return Casts::EditText(Casts::Edit(name.Text()));
    }
    static void SetEditText(Name<Ctl2D::CCtlEdit> name, const char* text) {
        Casts::SetEditText(Casts::Edit(name.Text()), text);
    }
    static void SetEditColour(Name<Ctl2D::CCtlEdit> name, uint32_t colour) {
        Casts::SetEditColour(Casts::Edit(name.Text()), colour);
    }
};

} // namespace screenui
