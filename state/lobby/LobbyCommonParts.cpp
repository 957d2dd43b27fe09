/*
 * Constructs the parts a lobby state works with and routes an incoming message, by its id, to the
 * part that handles it. The filter goes by reference into the chat panel and the panel into the
 * dialogs, so the struct must declare them in that order. A true result means only that the id is
 * known here, even if the message was then ignored; false leaves it to the caller.
 */
#include "state/lobby/LobbyCommonParts.h"

#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyUserRows.h"

CLobbyCommonParts::CLobbyCommonParts(IState& state, CLobbyChatPanel::Recall& recall,
                                     const char* popMenu, const char* who, bool match)
    : who(who), chat(state, filter, recall, popMenu, match), dialogs(chat, who), users(match),
      pets(!match), rooms(CLobbyRoomTable::kRooms) {
    // An entry's number equals its index, so rooms[3].number is 3.
    for (int i = 0; i < CLobbyRoomTable::kRooms; ++i) {
        rooms[static_cast<std::size_t>(i)].number = i;
    }
}

void CLobbyCommonParts::Bind() {
    chat.Bind();
    own.Bind();
    departure.Bind();
    dialogs.Bind();
}

bool CLobbyCommonParts::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2001:
        own.OnUserInfo();
        return true;
    case 2011:
        users.OnChannelUserList(msg);
        return true;
    case 2013:
    case 2018:
    case 2019:
    case 2046:
    case 2053:
    case 7530:
        chat.OnNetMessage(msg);
        return true;
    case 2026:
        // An enter push is passed on only while Complete() returns 0; otherwise it is dropped but
        // still reported as handled.
        if (users.Complete() == 0) {
            users.OnChannelEnter(msg);
        }
        return true;
    case 2027:
        users.OnChannelLeave(msg);
        return true;
    case 2028:
        users.OnUserStatus(msg);
        return true;
    case 2030:
        OnLobbyServerTime(msg, who);
        return true;
    case 2032:
        users.OnFriendList(msg);
        return true;
    case 2034:
    case 2036:
    case 2062:
    case 2064:
        users.OnNameReply(msg);
        return true;
    case 2047:
        screenui::Show("FriendNotice", true);
        return true;
    case 2060:
        OnBlackListAck(msg, users.Pictures());
        return true;
    case 2074:
        dialogs.OnLevelPrizeAck(msg);
        return true;
    case 2076:
        dialogs.OnOnlineTimePrizeAck(msg);
        return true;
    case 6001:
        dialogs.OnMailListAck(msg);
        return true;
    case 7509:
        users.OnFamilyMembers(msg);
        return true;
    case 11015:
        pets.OnPetItems(msg);
        return true;
    default:
        return false;
    }
}
