// What only the rooms do on screen beyond the shared screen helpers (state/ScreenUi.h):
// chat lines and the chat edit, walk positions, the empty item slot.
#pragma once

#include <cstdint>
#include <string>

class CPlayerInfo;
namespace Ctl2D {
class CCtlEdit;
} // namespace Ctl2D

namespace roomui {

// No item in an item slot.
constexpr int32_t kNoItem = 2147483647;

void ChatLine(const char* list, const char* text, uint32_t colour, const char* sender,
              bool highlight = false);
Ctl2D::CCtlEdit* ChatEdit();
std::string ChatText();
// Sets the chat edit's text with the caret at its end.
void SetChatText(const char* text);

// A record's walk position (stored as float bits).
float WalkValue(const CPlayerInfo& p, int i);
void SetWalkValue(CPlayerInfo& p, int i, float v);

} // namespace roomui
