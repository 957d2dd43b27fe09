// Small helpers the room state's files share: controls and effects by name (a name the
// layout lacks reads as null and every helper then does nothing), sends, chat lines.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/Control.h"

class CMsg;
class CPlayerInfo;
namespace Ctl2D {
class IEffect;
class CCtlTextList;
class CCtlEdit;
} // namespace Ctl2D

namespace roomui {

// No item in an item slot.
constexpr int32_t kNoItem = 2147483647;

Ctl2D::CCtlBase* Find(const std::string& name);
template <class T> T* FindAs(const std::string& name) {
    return dynamic_cast<T*>(Find(name));
}
// "name%d" with n.
std::string Named(const char* format, int n);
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

Ctl2D::IEffect* Effect(const std::string& name);
// Starts an effect from its beginning.
void StartEffect(const std::string& name);
// Puts its target back at the start value and stops it.
void StopEffect(const std::string& name);
bool EffectFinished(const std::string& name);
void OnEffectEnd(const std::string& name, IDelegate* delegate);

void Send(CMsg& msg, int flag);
void ChatLine(const char* list, const char* text, uint32_t colour, const char* sender,
              bool highlight = false);
Ctl2D::CCtlEdit* ChatEdit();
std::string EditText();
void SetEditText(const char* text);
// A one-line box of type (0 no buttons, 1 one button, 4 Yes/No), its text in UTF-8.
void Box(int type, const char* utf8Text);
void PlaySound(int entry);

CPlayerInfo* Local();
// A record's walk position (stored as float bits).
float WalkValue(const CPlayerInfo& p, int i);
void SetWalkValue(CPlayerInfo& p, int i, float v);
// The frame clock and the millisecond clock.
uint32_t FrameNow();
uint32_t ServerNow();

} // namespace roomui
