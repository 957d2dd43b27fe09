// The parts both lobby states are made of, built for the channel lobby or the match lobby:
// the word filter, the chat panel, the own-player panel, the departure, the dialogs, the
// user lists, the pet and the room table; and the messages the two hand to them alike.
#pragma once

#include <vector>

#include "data/WordFilter.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/lobby/LobbyDialogs.h"
#include "state/lobby/LobbyOwnPanel.h"
#include "state/lobby/LobbyParts.h"
#include "state/lobby/LobbyPets.h"
#include "state/lobby/LobbyRoomTable.h"
#include "state/lobby/LobbyUserLists.h"

class CMsg;
class IState;

struct CLobbyCommonParts {
    // who names the state in the log lines of dropped messages; match: the match lobby's
    // variants of the chat panel and the user lists, its pet without the panel.
    CLobbyCommonParts(IState& state, CLobbyChatPanel::Recall& recall, const char* popMenu,
                      const char* who, bool match);

    // The chat panel, the own-player panel, the departure and the dialogs find their controls.
    void Bind();
    // Chat, the user lists and their pushes, the own record, the server time, the friend
    // notice, mail and prizes, the pet's items; false for any other id.
    bool OnNetMessage(CMsg& msg);

    const char* who;
    CWordFilter filter;
    CLobbyChatPanel chat;
    CLobbyOwnPanel own;
    CLobbyDeparture departure;
    CLobbyDialogs dialogs;
    CLobbyUserLists users;
    CLobbyPets pets;
    // The channel's rooms by number: kept by both, shown by the channel lobby.
    std::vector<RoomEntry> rooms;
    CLobbyRoomTable roomTable{rooms, filter};
};
