// What only the rooms do on screen beyond the shared screen helpers (state/ScreenUi.h):
// chat lines and the chat edit, walk positions, the empty item slot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/ScreenUi.h"
#include "state/room/RoomControls.h"

class CPlayerInfo;
namespace Ctl2D {
class CCtlEdit;
class CCtlTextList;
} // namespace Ctl2D

namespace roomui {

// What the rooms' code casts of their layouts.
using RoomUi = screenui::Controls<driven::kRoom>;

// No item in an item slot.
constexpr int32_t kNoItem = 2147483647;

// A chat list by name ("AllChatList" or "ChatList", "FriendChatList", "FamilyChatList"); null
// for another name or when the layout lacks it.
Ctl2D::CCtlTextList* ChatList(std::string_view name);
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
