// The rows of the lobby's user lists: column 0 the name as the row key, 1 the sex icon, 2
// the level, 3 the location, 4 the name (with the dance-mat picture for mat players); and
// the fills of the friend list (2032), the black list (2060) and the status push (2028).
#pragma once

#include <cstdint>
#include <string>

#include "state/ScreenUi.h"
#include "state/lobby/LobbyControls.h"

class CMsg;
class CPlayerInfo;
namespace Ctl2D {
class CCtlReportList;
}

struct LobbyUserPictures {
    uint32_t male = 0;
    uint32_t female = 0;
    uint32_t empty = 0;
    // The dance-mat icon and the empty icon by name (the lobby's or the match lobby's).
    const char* matIcon = "Lobby\\twt.an";
    const char* emptyIcon = "Lobby\\empty.an";
};

// "大厅" for -1, the room number as "%03d" for 0 to 199, else "".
std::string LocationText(int32_t location);
// Writes the row's cells for a known user. Column 4's icon: in the channel list the title
// item's picture, else by device; in the others the dance-mat icon only. nameColour 0
// keeps column 4's colour.
void FillUserRow(Ctl2D::CCtlReportList& list, int32_t row, const CPlayerInfo& user,
                 const LobbyUserPictures& pictures, bool channelList = false,
                 uint32_t nameColour = 0);
// A name-only row: column 0 the key, column 4 the name in grey.
int32_t AppendNameRow(Ctl2D::CCtlReportList& list, const char* name);
// The user as a full row (known and in the channel) or a name-only row, appended.
void AppendUserRow(Ctl2D::CCtlReportList& list, const char* name,
                   const LobbyUserPictures& pictures);
// A known user's record when it is in the channel, else null.
CPlayerInfo* UserInChannel(const char* name);
// What the lobbies' shared panels cast of their layouts.
using LobbyPanelsUi = screenui::Controls<driven::kLobbyPanels>;
// The user list of that name on the state screen, or null.
Ctl2D::CCtlReportList* FindUserList(LobbyPanelsUi::Name<Ctl2D::CCtlReportList> name);

// The list handlers; each reads the whole message first and returns false when dropped.
bool OnFriendListAck(CMsg& msg, const LobbyUserPictures& pictures);
bool OnBlackListAck(CMsg& msg, const LobbyUserPictures& pictures);
// The match lobby's leaves the family list alone.
bool OnUserStatusAck(CMsg& msg, bool familyList = true);
