// What every state and dialog does to the screen by a control's name (a name the layout
// lacks reads as null and every helper then does nothing): find, show, enable, text, push,
// bind, run effects; plus the sends, boxes, sounds, local player and clocks they all reach.
#pragma once

#include <cstdint>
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

Ctl2D::CCtlBase* Find(const std::string& name);
template <class T> T* FindAs(const std::string& name) {
    return dynamic_cast<T*>(Find(name));
}
// "name%d" with n.
std::string Named(const char* format, int n);
// A control a screen's table lists as T (numbered ones with n); null when the layout lacks
// it or builds it as another kind.
template <class T, const driven::Screen& S> T* Driven(driven::Name<T, S> name, int n = -1) {
    return dynamic_cast<T*>(Find(driven::NameOf(name.Get(), n)));
}
void Show(const std::string& name, bool visible);
void Enable(const std::string& name, bool enabled);
bool IsShown(const std::string& name);
bool IsEnabled(const std::string& name);
void SetText(const std::string& name, const char* text);
// The pushed look of a button (pressed and checked marks together).
void SetPushed(const std::string& name, bool pushed);
bool IsPushed(const std::string& name);
void SetTip(const std::string& name, const char* text);
// Binds a member function to list index of a control.
void Bind(const std::string& name, int list, IDelegate* delegate);
// The name of the control an event's sender word carries, "" for none.
std::string SenderName(uintptr_t sender);
// The one- or two-digit number at the end of a control's name ("Button12" 12), 0 for none.
int NameNumber(const std::string& name);

// A number label's value; nothing for another kind of control.
void SetNumber(const std::string& name, int32_t n);
// A number label's value, or else a plain label's number.
void ShowNumber(const std::string& name, int32_t n);
// A label's text as a decimal number.
void SetNumberText(const std::string& name, int64_t n);

// The text of an edit box, "" when it is missing.
std::string EditText(const std::string& name);
void SetEditText(const std::string& name, const char* text);
void SetEditColour(const std::string& name, uint32_t colour);
void SetLabelColour(const std::string& name, uint32_t colour);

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

} // namespace screenui
