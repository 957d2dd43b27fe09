// The rows of the lobby's user lists: column 0 the name as the row key, 1 the sex icon, 2
// the level, 3 the location, 4 the name (with the dance-mat picture for mat players); and
// the fills of the friend list (2032), the black list (2060) and the status push (2028).
#pragma once

#include <cstdint>
#include <string>

class CMsg;
class CPlayerInfo;
namespace Ctl2D {
class CCtlReportList;
}

struct LobbyUserPictures {
    uint32_t male = 0;
    uint32_t female = 0;
};

// "大厅" for -1, the room number as "%03d" for 0 to 199, else "".
std::string LocationText(int32_t location);
// Writes the row's cells for a known user.
void FillUserRow(Ctl2D::CCtlReportList& list, int32_t row, const CPlayerInfo& user,
                 const LobbyUserPictures& pictures);

// The list handlers; each reads the whole message first and returns false when dropped.
bool OnFriendListAck(CMsg& msg, const LobbyUserPictures& pictures);
bool OnBlackListAck(CMsg& msg, const LobbyUserPictures& pictures);
bool OnUserStatusAck(CMsg& msg);
