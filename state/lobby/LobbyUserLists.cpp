/*
 * Keeps the channel, friend, family and black lists on screen in step with the user manager and
 * the family record. Each arrival, departure or reply is read whole, then applied to the shared
 * user record and to whichever of the four list controls can be found. Rows are edited one by one
 * where that is enough, while the family list is built again from its record. The order matters:
 * the user's record has to be up to date before rows are filled or the family list is rebuilt,
 * because both read it. The m_match flag selects the match lobby's variants.
 */
#include "state/lobby/LobbyUserLists.h"

#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "ZorUIMgr.h"
#include "data/NoticeQueue.h"
#include "data/FamilyInfo.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/lobby/LobbyParts.h"
#include "state/lobby/LobbyReader.h"

using Ctl2D::CCtlReportList;

namespace {

constexpr const char* kUserListsWho = "CStateLobby::OnUserLists";
constexpr uint32_t kWhiteName = 0xFFFFFFFFu;
constexpr uint32_t kGreyOffline = 0xFF656565u;
constexpr std::size_t kFamilyNameBytes = sizeof(FamilyMemberRow{}.name);

using KeyName = char[CMsgReader::kKeyNameMax + 1];

// Accepts a missing list and a name without a row, so callers can use it to clear a possible
// duplicate before they insert.
void DeleteNamedRow(CCtlReportList* list, const char* name) {
    if (!list) {
        return;
    }
    const int32_t row = list->FindItem(name);
    if (row >= 0) {
        list->DeleteItem(row);
        list->UpdateScrollRange();
    }
}

// A row at index (clamped to the list), filled for the user.
void InsertUserRow(CCtlReportList& list, int32_t index, const CPlayerInfo& user,
                   const LobbyUserPictures& pictures, bool channelList, uint32_t colour = 0) {
    // A caller may ask for row 1 or 2 of a list that is still shorter: index 2 with one row
    // present becomes 1, which appends.
    if (index > list.RowCount()) {
        index = list.RowCount();
    }
    const int32_t row = list.InsertItemDefault(index, user.name);
    if (row >= 0) {
        FillUserRow(list, row, user, pictures, channelList, colour);
    }
    list.UpdateScrollRange();
}

// A departed user's row: empty icons, no level or location, the name grey.
void OfflineRow(CCtlReportList* list, const char* name, const LobbyUserPictures& pictures) {
    const int32_t row = list ? list->FindItem(name) : -1;
    if (row < 0) {
        return;
    }
    list->SetCellValue(row, 1, pictures.empty);
    list->SetItemText(row, 2, "", list->GetCellFont(row, 2), list->GetCellColor(row, 2));
    list->SetItemText(row, 3, "", list->GetCellFont(row, 3), list->GetCellColor(row, 3));
    // The row stays in the list with its name, so OnChannelEnter can find it and colour it white
    // when the user comes back.
    list->SetItemText(row, 4, name, list->GetCellFont(row, 4), kGreyOffline);
    list->SetCellAnimation(row, 4, pictures.emptyIcon);
}

// True when the family record lists the name: only a member's arrival or departure can
// change what the family list shows.
bool FamilyMember(const char* name) {
    const FamilyRecord* family = g_pFamilyInfo ? &g_pFamilyInfo->Family() : nullptr;
    if (!family || family->name[0] == '\0') {
        return false;
    }
    // Both names go through FoldUserName, so they are compared in the same form. strnlen bounds
    // the read to the field, which also covers a name that fills it without a terminator.
    const std::string key = FoldUserName(name);
    for (const FamilyMemberRow& row : family->members) {
        if (FoldUserName(std::string(row.name, strnlen(row.name, kFamilyNameBytes)).c_str()) ==
            key) {
            return true;
        }
    }
    return false;
}

std::string Gbk(const char* utf8) {
    return plat::Gbk(utf8);
}

struct UserTab {
    LobbyPanelsUi::Name<Ctl2D::CCtl3StateButton> button;
    LobbyPanelsUi::Name<Ctl2D::CCtlReportList> list;
};
const UserTab kUserTabs[4] = {{"AllUserButton", "AllUserList"},
                              {"FriendButton", "FriendList"},
                              {"FamilyButton", "FamilyList"},
                              {"BlacklistButton", "BlackList"}};

// The cast to IControl comes first because a base part of an object can lie at another address
// than the CCtlBase. A tab value matches only if it was made from the same IControl pointer.
uintptr_t ControlAddress(Ctl2D::CCtlBase* c) {
    return reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c));
}

} // namespace

bool SwitchUserTab(uintptr_t tab) {
    Ctl2D::CCtlBase* friendTab = screenui::Find("FriendButton");
    // While notices are queued no list is switched. The friend button's check is set to follow
    // whether its list is visible, so that the two still agree after the refused click.
    if (friendTab && ControlAddress(friendTab) == tab && g_pNoticeQueue &&
        g_pNoticeQueue->GetCount() > 0) {
        Ctl2D::CCtlBase* friends = screenui::Find("FriendList");
        if (auto* b = LobbyPanelsUi::Find<Ctl2D::CCtl3StateButton>("FriendButton")) {
            b->SetChecked(friends && friends->IsVisible());
        }
        return false;
    }
    // Everything is cleared before the chosen tab is set, so at most one list ends up visible. A
    // value that matches no button leaves all four hidden, and the result is still true.
    for (const UserTab& t : kUserTabs) {
        if (auto* b = LobbyPanelsUi::Find<Ctl2D::CCtl3StateButton>(t.button)) {
            b->SetChecked(false);
        }
        if (Ctl2D::CCtlBase* list = screenui::Find(t.list.Text())) {
            list->SetVisible(false);
            list->SetEnabled(false);
        }
    }
    for (const UserTab& t : kUserTabs) {
        Ctl2D::CCtlBase* button = screenui::Find(t.button.Text());
        if (button && ControlAddress(button) == tab) {
            if (auto* b = LobbyPanelsUi::Find<Ctl2D::CCtl3StateButton>(t.button)) {
                b->SetChecked(true);
            }
            if (Ctl2D::CCtlBase* list = screenui::Find(t.list.Text())) {
                list->SetVisible(true);
                list->SetEnabled(true);
            }
        }
    }
    return true;
}

// The first checked tab in table order decides. The result is false when no tab is checked, when
// that tab's list is missing or when the cell cannot be read.
bool CheckedUserRowName(uintptr_t row, std::string& name) {
    for (const UserTab& t : kUserTabs) {
        auto* b = LobbyPanelsUi::Find<Ctl2D::CCtl3StateButton>(t.button);
        if (!b || !b->IsChecked()) {
            continue;
        }
        CCtlReportList* list = FindUserList(t.list);
        return list && list->GetCellText(static_cast<int32_t>(row), 0, name);
    }
    return false;
}

bool CLobbyUserLists::OnChannelUserList(CMsg& msg) {
    CLobbyReader r(msg, kUserListsWho);
    r.Get<uint32_t>();
    const uint8_t more = r.Get<uint8_t>();
    // The rows are the user model's, which read and checked them first.
    if (!r.Base().Ok()) {
        return r.Finish();
    }
    // Pages flagged 1, 1, 0 store the flag twice and fill the list once, on the third. The rows
    // come from the user manager, which by then holds the users of all pages.
    m_complete = more;
    if (more != 0) {
        return true;
    }
    CCtlReportList* list = FindUserList("AllUserList");
    if (!list || !g_pUserMgr) {
        return true;
    }
    // A last page sent twice must not list everybody twice.
    list->DeleteAllItems();
    CUserMgr::Iterator it;
    for (CPlayerInfo* user = g_pUserMgr->GetFirstUser(&it); user;
         user = g_pUserMgr->GetNextUser(&it)) {
        if (user->inChannel) {
            const int32_t row = list->AddItem(user->name, false);
            if (row >= 0) {
                FillUserRow(*list, row, *user, m_pictures, true);
            }
        }
    }
    list->UpdateScrollRange();
    return true;
}

bool CLobbyUserLists::OnChannelEnter(CMsg& msg) {
    CLobbyReader r(msg, kUserListsWho);
    KeyName name;
    const bool named = r.Base().KeyName(name);
    CPlayerInfo rec;
    r >> rec.level >> rec.sex >> rec.isListed;
    rec.functionItems[1].itemId = r.Get<int32_t>();
    // The name is judged only after the other fields have been read; failing the reader then makes
    // Finish drop the whole arrival.
    if (!named) {
        r.Base().Fail("unusable name");
    }
    if (!r.Finish() || !g_pUserMgr) {
        return false;
    }
    // Copies the full key buffer, terminator included, so rec.name has to hold at least
    // kKeyNameMax + 1 bytes.
    std::memcpy(rec.name, name, sizeof name);
    rec.roomNumber = -1;
    rec.inChannel = 1;
    // From here on the code uses the manager's own record, not rec, since the merged record may
    // hold more than this message brought.
    CPlayerInfo* user = g_pUserMgr->AddUser(&rec, false, false);
    if (!user) {
        return true;
    }
    // A known user's record keeps what the merge leaves alone: the arrival says both.
    user->roomNumber = -1;
    user->isListed = rec.isListed;

    const CPlayerInfo* me = g_pUserMgr->GetLocalPlayer();
    const bool hasPartner = !m_match && me && me->partnerName[0] != '\0';
    if (CCtlReportList* all = FindUserList("AllUserList")) {
        DeleteNamedRow(all, user->name); // one row a user, arrive as often as it may
        // An arrival normally goes to the end. The partner goes to row 1, and a user with isListed
        // 0 also goes to row 1, or to row 2 when the partner is in the channel and keeps row 1.
        // Row 0 is never displaced unless the list is empty.
        int32_t index = all->RowCount();
        if (hasPartner && std::strcmp(user->name, me->partnerName) == 0) {
            index = 1;
        } else if (user->isListed == 0) {
            index = 1;
            if (hasPartner && UserInChannel(me->partnerName)) {
                index = 2;
            }
        }
        InsertUserRow(*all, index, *user, m_pictures, true);
    }
    if (CCtlReportList* friends = FindUserList("FriendList")) {
        // Only an existing row is touched, so a user who is no friend gets none. The match lobby
        // refills it in place; otherwise the row moves to the top. White is passed explicitly
        // because the row may still be grey from a departure.
        const int32_t row = friends->FindItem(user->name);
        if (row >= 0 && m_match) {
            FillUserRow(*friends, row, *user, m_pictures, false, kWhiteName);
        } else if (row >= 0) {
            friends->DeleteItem(row);
            InsertUserRow(*friends, 0, *user, m_pictures, false, kWhiteName);
        }
    }
    // Rebuilt rather than edited, because an arriving member has to move up among the online ones.
    if (FamilyMember(user->name)) {
        RebuildFamily();
    }
    if (CCtlReportList* black = FindUserList("BlackList")) {
        const int32_t row = black->FindItem(user->name);
        if (row >= 0) {
            FillUserRow(*black, row, *user, m_pictures, false, kWhiteName);
        }
    }
    return true;
}

bool CLobbyUserLists::OnChannelLeave(CMsg& msg) {
    CLobbyReader r(msg, kUserListsWho);
    KeyName name;
    if (!r.Base().KeyName(name)) {
        r.Base().Fail("unusable name");
    }
    if (!r.Finish()) {
        return false;
    }
    // The record stays in the manager after a departure and only its inChannel flag changes, so
    // user->name remains usable for all the row updates below.
    CPlayerInfo* user = g_pUserMgr ? g_pUserMgr->FindUser(name) : nullptr;
    if (!user) {
        return true;
    }
    DeleteNamedRow(FindUserList("AllUserList"), user->name);
    OfflineRow(FindUserList("FriendList"), user->name, m_pictures);
    OfflineRow(FindUserList("BlackList"), user->name, m_pictures);
    // Cleared before the family list is built again, so the member shows offline there too.
    user->inChannel = 0;
    if (FamilyMember(user->name)) {
        RebuildFamily();
    }
    return true;
}

bool CLobbyUserLists::OnNameReply(CMsg& msg) {
    const uint16_t id = msg.GetID();
    CLobbyReader r(msg, kUserListsWho);
    KeyName name;
    const bool named = r.Base().KeyName(name);
    const int32_t result = r.Get<int32_t>();
    // A refusal needs no usable name, since its box shows only a fixed text. A success puts the
    // name into the text and the lists, so there it is required.
    if (result == 0 && !named) {
        r.Base().Fail("unusable name");
    }
    if (!r.Finish()) {
        return false;
    }
    const char* failed = id == 2034   ? "添加好友失败或该用户已在好友列表中"
                         : id == 2036 ? "删除好友失败"
                         : id == 2062 ? "添加黑名单失败或该用户已在黑名单中"
                                      : "删除黑名单失败";
    if (result != 0) {
        screenui::BoxGbk(1, Gbk(failed).c_str());
        return true;
    }
    const char* done = id == 2034   ? "添加到好友列表"
                       : id == 2036 ? "从好友列表删除"
                       : id == 2062 ? "添加到黑名单"
                                    : "从黑名单中删除";
    // Only the literals are converted by Gbk; the name is joined as it was read from the message.
    screenui::BoxGbk(1, (Gbk("已将") + name + Gbk(done)).c_str());
    CCtlReportList* friends = FindUserList("FriendList");
    CCtlReportList* black = FindUserList("BlackList");
    // Neither the friend rows nor friendCount are edited here: OnFriendList sets both from the
    // answer to 2031. The early return skips the switch, so a new friend's black-list row has to
    // be removed in this branch.
    if (m_match && (id == 2034 || id == 2036)) {
        // The friend list comes again whole.
        SendLobbyRequest(2031);
        if (id == 2034) {
            DeleteNamedRow(black, name);
        }
        return true;
    }
    switch (id) {
    case 2034:
        if (g_pUserMgr) {
            ++g_pUserMgr->friendCount;
        }
        if (friends) {
            // An old row goes first, so a repeated reply still leaves one row for the name. A
            // friend in the channel is put on top, any other is appended in grey.
            DeleteNamedRow(friends, name);
            if (const CPlayerInfo* user = UserInChannel(name)) {
                InsertUserRow(*friends, 0, *user, m_pictures, false);
            } else {
                AppendNameRow(*friends, name);
                friends->UpdateScrollRange();
            }
        }
        DeleteNamedRow(black, name);
        break;
    case 2036:
        if (g_pUserMgr) {
            --g_pUserMgr->friendCount;
        }
        DeleteNamedRow(friends, name);
        break;
    case 2062:
        if (black) {
            DeleteNamedRow(black, name);
            AppendUserRow(*black, name, m_pictures);
            black->UpdateScrollRange();
        }
        // A name is shown in one of the two lists at a time: blocking takes it out of the friends,
        // and adding a friend takes it off the black list.
        DeleteNamedRow(friends, name);
        break;
    default:
        DeleteNamedRow(black, name);
        break;
    }
    return true;
}

bool CLobbyUserLists::OnFamilyMembers(CMsg& msg) {
    if (!m_match) {
        // The family model read the rest of the message first.
        CLobbyReader r(msg, kUserListsWho);
        const uint8_t kind = r.Get<uint8_t>();
        if (!r.Base().Ok()) {
            return r.Finish();
        }
        // In the channel lobby kind 0 leaves the family list as it stands; any other kind rebuilds
        // it.
        if (kind == 0) {
            return true;
        }
    }
    RebuildFamily();
    return true;
}

// Empties the list, then goes over the members twice. With A and C away and B in the channel, the
// record order A, B, C is shown as B, A, C. Without a family the list stays empty.
void CLobbyUserLists::RebuildFamily() {
    CCtlReportList* list = FindUserList("FamilyList");
    if (!list) {
        return;
    }
    list->DeleteAllItems();
    const FamilyRecord* family = g_pFamilyInfo ? &g_pFamilyInfo->Family() : nullptr;
    if (family && family->name[0] != '\0') {
        std::vector<std::string> names;
        for (const FamilyMemberRow& row : family->members) {
            names.emplace_back(row.name, strnlen(row.name, kFamilyNameBytes));
        }
        for (const std::string& name : names) {
            if (const CPlayerInfo* user = UserInChannel(name.c_str())) {
                const int32_t row = list->AddItem(user->name, false);
                if (row >= 0) {
                    FillUserRow(*list, row, *user, m_pictures);
                }
            }
        }
        for (const std::string& name : names) {
            if (UserInChannel(name.c_str())) {
                continue;
            }
            // A member who is away gets a grey name row. The match lobby shows one only if the
            // user manager knows the name; the channel lobby shows it in either case.
            const bool known = g_pUserMgr && g_pUserMgr->FindUser(name.c_str());
            if (known || !m_match) {
                AppendNameRow(*list, name.c_str());
            }
        }
    }
    list->UpdateScrollRange();
}

bool CLobbyUserLists::OnFriendList(CMsg& msg) {
    if (!m_match) {
        if (!OnFriendListAck(msg, m_pictures)) {
            return false;
        }
        // The user manager keeps the count: friend lines in rooms and in play go by it.
        CMsg head = msg;
        // OnFriendListAck has already read past result and count, so a copy is reset and read
        // again from its start. The result is tested once more because that function also returns
        // true for a refused request.
        head.Clear();
        int32_t result = -1;
        uint32_t count = 0;
        head >> result >> count;
        if (result == 0 && g_pUserMgr) {
            g_pUserMgr->friendCount = static_cast<int32_t>(count);
        }
        return true;
    }
    // Sent before anything is read, so it goes out even when the message is then refused or
    // dropped.
    SendLobbyRequest(4058);
    CLobbyReader r(msg, kUserListsWho);
    const int32_t result = r.Get<int32_t>();
    if (result != 0) {
        return r.Finish();
    }
    const uint32_t count = r.Get<uint32_t>();
    std::vector<std::string> names;
    if (r.Base().Count(count, 1)) {
        for (uint32_t i = 0; i < count && r.Base().Ok(); ++i) {
            KeyName name;
            // The user model has already warned of a name it cannot key.
            if (r.Base().KeyName(name)) {
                names.emplace_back(name);
            }
        }
    }
    if (!r.Finish()) {
        return false;
    }
    if (g_pUserMgr) {
        // Stores the count as sent, not the number of rows: with a count of 5 and one name that
        // cannot be keyed, 4 rows are shown and friendCount is 5.
        g_pUserMgr->friendCount = static_cast<int32_t>(count);
    }
    if (CCtlReportList* list = FindUserList("FriendList")) {
        list->DeleteAllItems();
        for (const std::string& name : names) {
            // Rows keep the message order here, whether or not the user is in the channel.
            AppendUserRow(*list, name.c_str(), m_pictures);
        }
        list->UpdateScrollRange();
    }
    return true;
}

bool CLobbyUserLists::OnUserStatus(CMsg& msg) {
    return OnUserStatusAck(msg, !m_match);
}
