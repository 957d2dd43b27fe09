/*
 * Fills and updates the rows that the lobby's user lists have in common. Replies carrying names
 * are read whole into a vector first, and the list is emptied only after that, so a dropped or
 * refused reply leaves the old rows. For each name the user manager decides the look: a user in
 * the channel gets a full row, anyone else a grey name. Column 0 holds the name, 1 the sex
 * picture, 2 the level, 3 the location, and 4 the visible name with its icon.
 */
#include "state/lobby/LobbyUserRows.h"

#include <cstdio>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/lobby/LobbyReader.h"

namespace {

constexpr uint32_t kGreyName = 0xFF656565u;
constexpr const char* kUserRowsWho = "CStateLobby::OnUserList";

Ctl2D::CCtlReportList* UserList(LobbyPanelsUi::Name<Ctl2D::CCtlReportList> name) {
    return FindUserList(name);
}
// The functionItems slot whose item id can choose the icon in column 4; OnChannelEnter stores the
// id it reads in the same slot.
constexpr int kUserTitlePair = 1;

// result, count, names; false when dropped. Names that cannot key a user are left out.
bool ReadNames(CMsg& msg, int32_t* result, std::vector<std::string>& names) {
    CLobbyReader r(msg, kUserRowsWho);
    *result = r.Get<int32_t>();
    // A refused request is read no further. The function can then return true with no names, so
    // callers have to test the result before they empty a list.
    if (*result != 0) {
        return r.Finish();
    }
    const uint32_t count = r.Get<uint32_t>();
    if (r.Base().Count(count, 1)) {
        for (uint32_t i = 0; i < count && r.Base().Ok(); ++i) {
            char name[CMsgReader::kKeyNameMax + 1];
            // The user model has already warned of a name it cannot key.
            if (r.Base().KeyName(name)) {
                names.emplace_back(name);
            }
        }
    }
    return r.Finish();
}

void GreyRow(Ctl2D::CCtlReportList& list, int32_t row, const std::string& name) {
    list.SetItemText(row, 4, name.c_str(), 0, kGreyName);
}

CPlayerInfo* InChannel(const std::string& name) {
    return UserInChannel(name.c_str());
}

} // namespace

Ctl2D::CCtlReportList* FindUserList(LobbyPanelsUi::Name<Ctl2D::CCtlReportList> name) {
    return LobbyPanelsUi::Find<Ctl2D::CCtlReportList>(name);
}

// Null stands both for a name the manager does not know and for a known user who has left. Code
// that has to tell them apart, as RebuildFamily does, asks FindUser itself.
CPlayerInfo* UserInChannel(const char* name) {
    CPlayerInfo* user = g_pUserMgr ? g_pUserMgr->FindUser(name) : nullptr;
    return user && user->inChannel ? user : nullptr;
}

int32_t AppendNameRow(Ctl2D::CCtlReportList& list, const char* name) {
    const int32_t row = list.AddItem(name, false);
    if (row >= 0) {
        list.SetItemText(row, 4, name, 0, kGreyName);
    }
    return row;
}

void AppendUserRow(Ctl2D::CCtlReportList& list, const char* name,
                   const LobbyUserPictures& pictures) {
    if (const CPlayerInfo* user = UserInChannel(name)) {
        const int32_t row = list.AddItem(user->name, false);
        if (row >= 0) {
            FillUserRow(list, row, *user, pictures);
        }
    } else {
        AppendNameRow(list, name);
    }
}

// -1 gives the lobby text, 7 gives "007", and 0 to 199 are the numbers the room table can hold.
// Any other value, such as 200, gives an empty text.
std::string LocationText(int32_t location) {
    if (location == -1) {
        return plat::Gbk("大厅");
    }
    if (location >= 0 && location <= 199) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", location);
        return text;
    }
    return "";
}

void FillUserRow(Ctl2D::CCtlReportList& list, int32_t row, const CPlayerInfo& user,
                 const LobbyUserPictures& pictures, bool channelList, uint32_t nameColour) {
    list.SetItemText(row, 0, user.name, list.GetCellFont(row, 0), list.GetCellColor(row, 0));
    list.SetCellValue(row, 1, user.sex == 1 ? pictures.male : pictures.female);
    char level[16];
    std::snprintf(level, sizeof level, "%d", user.level);
    list.SetItemText(row, 2, level, list.GetCellFont(row, 2), list.GetCellColor(row, 2));
    list.SetItemText(row, 3, LocationText(user.roomNumber).c_str(), list.GetCellFont(row, 3),
                     list.GetCellColor(row, 3));
    // Colour 0 means keep the cell's present colour. A row that was greyed therefore stays grey
    // unless the caller passes a colour.
    list.SetItemText(row, 4, user.name, list.GetCellFont(row, 4),
                     nameColour != 0 ? nameColour : list.GetCellColor(row, 4));
    if (channelList) {
        const int32_t title = user.functionItems[kUserTitlePair].itemId;
        DressEntry entry;
        // A title picture goes before the isListed icons. An id outside 200000 to 299999 is never
        // looked up, and one missing from the dress table falls through to them.
        if (title >= 200000 && title <= 299999 && GetDressTable().Find(title, &entry)) {
            list.SetCellAnimation(row, 4, ("Item2D_PackUse\\" + entry.displayModelName).c_str());
        } else if (user.isListed == 1) {
            list.SetCellAnimation(row, 4, "Item2D_PackUse\\empty.an");
        } else {
            list.SetCellAnimation(row, 4, pictures.matIcon);
        }
    } else if (user.isListed == 0) {
        list.SetCellAnimation(row, 4, pictures.matIcon);
    }
}

bool OnFriendListAck(CMsg& msg, const LobbyUserPictures& pictures) {
    int32_t result = 0;
    std::vector<std::string> names;
    if (!ReadNames(msg, &result, names)) {
        return false;
    }
    Ctl2D::CCtlReportList* list = UserList("FriendList");
    if (result != 0) {
        return true;
    }
    if (!list) {
        return true;
    }
    list->DeleteAllItems();
    for (const std::string& name : names) {
        if (const CPlayerInfo* user = InChannel(name)) {
            // Each user in the channel is inserted at the top, so these come out in reverse: A, B,
            // C, D with B and D present is shown as D, B, A, C.
            const int32_t row = list->InsertItemDefault(0, user->name);
            FillUserRow(*list, row, *user, pictures);
        } else {
            const int32_t row = list->AddItem(name.c_str(), false);
            GreyRow(*list, row, name);
        }
    }
    list->UpdateScrollRange();
    return true;
}

bool OnBlackListAck(CMsg& msg, const LobbyUserPictures& pictures) {
    int32_t result = 0;
    std::vector<std::string> names;
    if (!ReadNames(msg, &result, names)) {
        return false;
    }
    Ctl2D::CCtlReportList* list = UserList("BlackList");
    if (result != 0 || !list) {
        return true;
    }
    list->DeleteAllItems();
    for (const std::string& name : names) {
        // Unlike the friend list, the black list keeps the order of the message, with present and
        // absent users mixed.
        const int32_t row = list->AddItem(name.c_str(), false);
        if (const CPlayerInfo* user = InChannel(name)) {
            FillUserRow(*list, row, *user, pictures);
        } else {
            GreyRow(*list, row, name);
        }
    }
    list->UpdateScrollRange();
    return true;
}

bool OnUserStatusAck(CMsg& msg, bool familyList) {
    CLobbyReader r(msg, kUserRowsWho);
    char name[CMsgReader::kKeyNameMax + 1];
    const bool named = r.Base().KeyName(name);
    const int32_t location = r.Get<int32_t>();
    // The location is read before the name is judged, so Finish can still drop a short body. With
    // a whole body an unusable name is only warned of, and nothing changes.
    if (!named) {
        r.Skipped("unusable name");
    }
    if (!r.Finish() || !named) {
        return false;
    }
    CPlayerInfo* user = g_pUserMgr ? g_pUserMgr->FindUser(name) : nullptr;
    if (!user) {
        return true;
    }
    // The record is updated even if no list shows the user, so rows filled later have the new
    // location.
    user->roomNumber = location;
    const std::string where = LocationText(location);
    for (auto listName :
         LobbyPanelsUi::Names<Ctl2D::CCtlReportList>{"AllUserList", "FriendList", "FamilyList"}) {
        Ctl2D::CCtlReportList* list = UserList(listName);
        // The family list is recognised by comparing control pointers, and is passed over when the
        // caller asked to leave it alone.
        if (!familyList && list == UserList("FamilyList")) {
            continue;
        }
        const int32_t row = list ? list->FindItem(user->name) : -1;
        if (row < 0) {
            continue;
        }
        // Font and colour are read back from the cell, so a grey name stays grey when its location
        // changes.
        list->SetItemText(row, 4, user->name, list->GetCellFont(row, 4), list->GetCellColor(row, 4));
        list->SetItemText(row, 3, where.c_str(), list->GetCellFont(row, 3),
                          list->GetCellColor(row, 3));
    }
    return true;
}
