// What the chat of every playing state shares for the whole program run: the lines the
// player sent (for recall), the friend names of the last 2032, and the carrying of the
// three chat lists to and from the chat histories.
//   2032: i32 result (0 success); on success u32 count and count names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/lobby/LobbyChatPanel.h"

class CMsg;

namespace play {

CLobbyChatPanel::Recall& SentChatLines();
std::vector<std::string>& FriendNames();

// 2032 with result 0 replaces the friend names (appended, new friends fell past the friend
// count); a refusal changes nothing; a cut list is dropped with one warning by who.
void ReadFriendList(CMsg& msg, const char* who);

// "ChatList", "FriendChatList" and "FamilyChatList" of the screen from the histories
// (emptied then), and back into them.
void RestorePlayChatLists();
void SavePlayChatLists();

// A left press on the screen's "winchat" (the control pressed): the chat lists' scroll
// controls take the mouse wheel.
void TakeChatWheel(uintptr_t control);

} // namespace play
