/*
 * Looks up the rooms' chat lists and chat edit by name on each call, treats a layout without the
 * edit as empty text, and converts walk coordinates to and from the bits kept in a player record.
 */
#include "state/room/RoomUi.h"

#include <cstring>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlTextList.h"
#include "data/ChatHistory.h"
#include "data/PlayerInfo.h"
#include "state/ScreenUi.h"

namespace roomui {

Ctl2D::CCtlTextList* ChatList(std::string_view name) {
    static const RoomUi::Name<Ctl2D::CCtlTextList> kLists[] = {"AllChatList", "ChatList",
                                                               "FriendChatList", "FamilyChatList"};
    for (const RoomUi::Name<Ctl2D::CCtlTextList>& list : kLists) {
        // The lookup uses the table entry, not the caller's view, which need not end in a null
        // character.
        if (list.Text() == name) {
            return RoomUi::Find<Ctl2D::CCtlTextList>(list);
        }
    }
    return nullptr;
}

void ChatLine(const char* list, const char* text, uint32_t colour, const char* sender,
              bool highlight) {
    AppendChatLine(ChatList(list), text, colour, sender, highlight);
}

Ctl2D::CCtlEdit* ChatEdit() {
    return RoomUi::Find<Ctl2D::CCtlEdit>("ChatEdit");
}

std::string ChatText() {
    Ctl2D::CCtlEdit* edit = ChatEdit();
    return edit != nullptr ? edit->GetText() : std::string();
}

void SetChatText(const char* text) {
    if (Ctl2D::CCtlEdit* edit = ChatEdit()) {
        edit->SetTextCaretEnd(text);
    }
}

float WalkValue(const CPlayerInfo& p, int i) {
    float v = 0;
    // Copying bytes keeps the bits: 1.0f is kept as 0x3F800000, where an assignment would convert
    // the value.
    std::memcpy(&v, &p.roomValues[i], sizeof v);
    return v;
}

void SetWalkValue(CPlayerInfo& p, int i, float v) {
    std::memcpy(&p.roomValues[i], &v, sizeof v);
}

} // namespace roomui
