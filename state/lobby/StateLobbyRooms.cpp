// The lobby's room list: the table of the channel's rooms, the two shown lists, the six
// rows, and the joins.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/RoomDialogs.h"
#include "state/dialog/RoomInFormationDlg.h"
#include "state/lobby/LobbyControls.h"
#include "state/lobby/LobbyReader.h"
#include "state/lobby/StateLobby.h"
#include "system/ZorException.h"

using Ctl2D::CCtl3StateButton;
using Ctl2D::CCtlBase;

namespace {

// Keeps the lobby's room list on screen in step with the server and sends the joins. Room messages
// update the table in m_parts, from which two ordered lists are rebuilt: copies of the rooms in
// use, and pointers to the waiting ones. The checked view button decides which list is shown, and
// FillRoomPage draws six of its entries from m_firstShown on. Clicks are mapped back from button
// to row to entry, then lead to a join, a password dialog or the room information. A join stays
// marked as running until a refusal ends it, or the search that sent it runs out of rooms.
constexpr const char* kRoomsWho = "CStateLobby::OnRoomListAck";

using LobbyUi = screenui::Controls<driven::kLobby>;

// The controls of one row, by name format ("%d" the row; "%d_%d" row and slot).
constexpr const char* kRowControls[] = {
    "roomchk%d",        "room_chk%d",         "room_chk%d_l",       "emptyroom%d",
    "room%d_l",         "notemptyroom%d",     "notemptywin%d",      "roomname%d",
    "roommusic%d",      "roommusiclevel%d",   "roomnum%d",          "roomnum0_%d",
    "roomstate%d_waitting", "roomstate%d_playing", "roomuser%d",    "roommaxuser%d",
    "password%d",       "jianpan%d",          "tiaowutan%d",        "Diamond%d",
    "MasterDouble%d",   "Ring%d",
};
// Each format here must also stand in kRowControls, because RowControl finds controls by that
// table. A format missing there gives null, and Show would skip it silently.
constexpr const char* kHiddenAtLoad[] = {
    "room_chk%d", "room_chk%d_l", "notemptyroom%d", "notemptywin%d", "roomstate%d_waitting",
    "roomstate%d_playing", "password%d", "jianpan%d", "tiaowutan%d", "Diamond%d",
    "MasterDouble%d", "Ring%d",
};

// Null is accepted because RowControl and the typed lookups can return it, which spares the
// callers a check for each control.
void Show(CCtlBase* c, bool on) {
    if (c) {
        c->SetVisible(on);
    }
}

void SetNumber(Ctl2D::CCtlNumLabel* n, uint32_t value) {
    if (n != nullptr) {
        n->SetNumber(value);
    }
}

} // namespace

CCtlBase* CStateLobby::RowControl(const char* format, int row, int slot) const {
    if (row < 0 || row >= kRows) {
        return nullptr;
    }
    // With a slot the format is ignored and the player icon of that slot is returned. Without one,
    // the text must equal an entry of kRowControls exactly, and its index there is the index in
    // m_rowControls. A bad row, slot or format gives null.
    if (slot >= 0) {
        return slot < 6 ? m_rowPlayers[row][slot] : nullptr;
    }
    for (int i = 0; i < kRowControlCount; ++i) {
        if (std::strcmp(kRowControls[i], format) == 0) {
            return m_rowControls[row][i];
        }
    }
    return nullptr;
}

void CStateLobby::BindRows() {
    // m_rowControls is sized by the constant in the header, so a format added to the table without
    // raising that constant must not compile.
    static_assert(std::size(kRowControls) == kRowControlCount);
    // A control missing from the layout is raised as an error with its name at load, so the arrays
    // hold no null once binding has finished.
    auto require = [](const std::string& name) {
        CCtlBase* c = g_pZorUIMgr ? g_pZorUIMgr->FindControl(name) : nullptr;
        if (!c) {
            ZOR_RAISE("CStateLobby::Load2DInterface", "Can't find control: Name=%s", name.c_str());
        }
        return c;
    };
    for (int row = 0; row < kRows; ++row) {
        for (int i = 0; i < kRowControlCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, kRowControls[i], row);
            m_rowControls[row][i] = require(name);
        }
        for (int slot = 0; slot < 6; ++slot) {
            // Row 2, slot 5 is looked up as "roomplayer2_5".
            m_rowPlayers[row][slot] =
                require("roomplayer" + std::to_string(row) + "_" + std::to_string(slot));
        }
        // Works only after the row's controls have been stored above, since RowControl reads them
        // from m_rowControls.
        for (const char* format : kHiddenAtLoad) {
            Show(RowControl(format, row), false);
        }
        for (auto format : {LobbyUi::Numbered<Ctl2D::CCtlLabel>("roomname%d"),
                            LobbyUi::Numbered<Ctl2D::CCtlLabel>("roommusic%d")}) {
            if (auto* label = LobbyUi::Find<Ctl2D::CCtlLabel>({format, row})) {
                label->SetText("");
            }
        }
        // The same button is kept with its own type, for its checked and enabled state. RowOf
        // later compares the address in an event with these pointers.
        m_rowButtons[row] = LobbyUi::Find<CCtl3StateButton>({"roomchk%d", row});
        if (CCtlBase* b = RowControl("roomchk%d", row)) {
            // List 2 carries the click, list 3 the double click and list 4 the right click.
            b->List(2).Append(MakeMemberDelegate(this, &CStateLobby::OnRoomRowClick));
            b->List(3).Append(MakeMemberDelegate(this, &CStateLobby::OnRoomRowDoubleClick));
            b->List(4).Append(MakeMemberDelegate(this, &CStateLobby::OnRoomRowRightClick));
        }
    }
}

const char* CStateLobby::GetRoomTypeName(uint8_t mode, uint8_t subMode, uint8_t songLevel) {
    // songLevel matters only for mode 0 with subMode 3: level 0 gives the normal name, any other
    // the advanced one. Further subModes of mode 0 fall back to the normal mode, while in mode 4
    // every subMode above 1 is named the reverse key mode. An unknown mode gives an empty string,
    // never null.
    switch (mode) {
    case 0:
        if (subMode == 1) {
            return plat::Gbk("倾斜模式");
        }
        if (subMode == 2) {
            return plat::Gbk("反键模式");
        }
        if (subMode == 3) {
            return songLevel != 0 ? plat::Gbk("炫舞模式(高级)") : plat::Gbk("炫舞模式(普通)");
        }
        return plat::Gbk("普通模式");
    case 1:
        return plat::Gbk("男女PK模式");
    case 2:
        return subMode == 1 ? plat::Gbk("倾斜情侣模式") : plat::Gbk("情侣模式");
    case 3:
        return plat::Gbk("倾斜模式");
    case 4:
        if (subMode == 0) {
            return "ShowTime";
        }
        return subMode == 1 ? plat::Gbk("倾斜ShowTime") : plat::Gbk("反键模式");
    case 5:
        return plat::Gbk("道具战");
    case 6:
        return plat::Gbk("宠舞模式");
    default:
        return "";
    }
}

// ---- Receiving ----

void CStateLobby::OnRoomListAck(CMsg& msg) {
    if (!m_parts.roomTable.OnRoomList(msg)) {
        return;
    }
    m_roomListComplete = m_parts.roomTable.Complete();
    // Until the table reports the list complete, nothing is drawn and the scroll bar isn't enabled
    // from here.
    if (m_roomListComplete) {
        RebuildRoomLists();
        if (m_scroll) {
            m_scroll->SetEnabled(true);
        }
        FillRoomPage(m_firstShown);
    }
}

void CStateLobby::OnRoomUpdateAck(CMsg& msg) {
    if (!m_parts.roomTable.OnRoomUpdate(msg)) {
        return;
    }
    // One update can change a room's status, badge or priority, and so its place in either list.
    // Both are therefore rebuilt, and the page is drawn again from the same first entry.
    RebuildRoomLists();
    FillRoomPage(m_firstShown);
}

void CStateLobby::OnRoomRemoveAck(CMsg& msg) {
    uint32_t number = 0;
    if (!m_parts.roomTable.OnRoomRemove(msg, &number)) {
        return;
    }
    // The information dialog of a removed room is closed before the range check, so this also
    // happens for a number outside the table.
    if (m_roomInfoDlg && static_cast<uint32_t>(m_roomInfoDlg->GetRoomId()) == number) {
        m_roomInfoDlg->OnEscape();
    }
    if (number >= static_cast<uint32_t>(kRooms)) {
        return;
    }
    const int32_t n = static_cast<int32_t>(number);
    // Both lists lose the entry in place, which keeps their order without a new sort.
    std::erase_if(m_waitingRooms, [n](const RoomEntry* e) { return e->number == n; });
    std::erase_if(m_allRooms, [n](const RoomEntry& e) { return e.number == n; });
    FillRoomPage(m_firstShown);
}

void CStateLobby::OnRoomCountAck(CMsg& msg) {
    if (m_parts.roomTable.OnRoomCount(msg)) {
        FillRoomPage(m_firstShown);
    }
}

void CStateLobby::OnCreateRoomAck(CMsg& msg) {
    CLobbyReader r(msg, kRoomsWho);
    const int32_t result = r.Get<int32_t>();
    if (!r.Base().Ok()) {
        r.Finish();
        return;
    }
    // Only result 0 leaves the lobby, for state 6. Other results change nothing here.
    if (result == 0) {
        StartDeparture(6, plat::Gbk("进入房间中……"));
    }
}

void CStateLobby::OnIntoRoomAck(CMsg& msg) {
    CLobbyReader r(msg, kRoomsWho);
    const int32_t result = r.Get<int32_t>();
    if (!r.Base().Ok()) {
        r.Finish();
        return;
    }
    // On success the handler leaves at once. The refusal code is read only after a non-zero
    // result.
    if (result == 0) {
        StartDeparture(6, plat::Gbk("进入房间中……"));
        return;
    }
    const int32_t code = r.Get<int32_t>();
    if (!r.Finish()) {
        return;
    }
    // During a search a refusal isn't shown. The room is noted as refused and the search goes on,
    // and m_joining stays set because SearchRoom either sends the next join or clears it.
    if (m_searchJoin) {
        m_refusedInSearch.push_back(m_selectedRoom);
        SearchRoom();
        return;
    }
    // Cleared before the text is looked up, so that a refusal without a text also allows a new
    // join.
    m_joining = false;
    const char* text = JoinRefusalText(code);
    if (!text) {
        return;
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(1, false);
        g_pZorUIMgr->SetMessageText(text);
    }
}

// ---- Lists and rows ----

bool CStateLobby::ShowAll() const {
    // The checked state of the two buttons is the only record of the current view. If both are
    // checked, the full list wins, because ShowWaiting requires ShowAll to be false.
    return m_showAll && m_showAll->IsChecked();
}

bool CStateLobby::ShowWaiting() const {
    return !ShowAll() && m_showWait && m_showWait->IsChecked();
}

int32_t CStateLobby::ShownCount() const {
    if (ShowAll()) {
        return static_cast<int32_t>(m_allRooms.size());
    }
    return ShowWaiting() ? static_cast<int32_t>(m_waitingRooms.size()) : 0;
}

const RoomEntry* CStateLobby::ShownEntry(int32_t index) const {
    if (index < 0 || index >= ShownCount()) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(index);
    // An entry of the full list is a copy inside m_allRooms, while a waiting one points into the
    // room table. The result must not be kept across RebuildRoomLists, which clears both lists.
    return ShowAll() ? &m_allRooms[i] : m_waitingRooms[i];
}

void CStateLobby::SetScrollRange(int32_t count) {
    if (!m_scroll) {
        return;
    }
    m_scroll->m_page = kRows;
    // The range covers entry indexes: 10 rooms give 0 to 9, and an empty list gives 0 to 0 instead
    // of ending at -1.
    m_scroll->SetRange(0, count - 1 < 0 ? 0 : count - 1);
    int32_t pos = m_scroll->GetPos();
    m_scroll->SetPos(pos < 0 ? 0 : pos);
}

void CStateLobby::RebuildRoomLists() {
    std::vector<int32_t> order(kRooms);
    std::iota(order.begin(), order.end(), 0);
    // Rooms with badge 2 come first, highest priority leading, and the rest follow by number. The
    // sort starts from ascending table indexes and is stable, so equal priorities keep that order.
    // Example: room 7 with badge 2 and priority 5 precedes room 3 with badge 2 and priority 1, and
    // both precede room 0 without that badge.
    std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        const RoomEntry& x = m_parts.rooms[static_cast<std::size_t>(a)];
        const RoomEntry& y = m_parts.rooms[static_cast<std::size_t>(b)];
        const bool xd = x.badge == 2;
        const bool yd = y.badge == 2;
        if (xd != yd) {
            return xd;
        }
        if (xd) {
            return x.priority > y.priority;
        }
        return x.number < y.number;
    });
    m_allRooms.clear();
    m_waitingRooms.clear();
    for (int32_t n : order) {
        const RoomEntry& e = m_parts.rooms[static_cast<std::size_t>(n)];
        // Status 0 is an unused table entry and enters neither list. Status 1 is waiting and
        // enters both.
        if (e.status != 0) {
            m_allRooms.push_back(e);
        }
        if (e.status == 1) {
            // The address is that of the table entry, not of the copy just made. Pointers into
            // m_allRooms would break as soon as that vector grows.
            m_waitingRooms.push_back(&e);
        }
    }
    SetScrollRange(ShownCount());
}

void CStateLobby::SetRoomPlayerIcons(int row, int female, int players) {
    // Counts a hostile server sent never reach here; the six icons bound it all the same.
    players = std::clamp(players, 0, 6);
    // Must follow the clamp of players, which is its upper bound. With 5 players of whom 3 are
    // female, slots 0 to 2 show female, 3 and 4 male, and slot 5 the empty picture.
    female = std::clamp(female, 0, players);
    for (int slot = 0; slot < 6; ++slot) {
        uint32_t picture = m_playerIcons[2];
        if (slot < female) {
            picture = m_playerIcons[0];
        } else if (slot < players) {
            picture = m_playerIcons[1];
        }
        if (auto* icon = LobbyUi::Find<Ctl2D::CCtlStatic>({"roomplayer%d_%d", row, slot})) {
            icon->SetAniFrames({picture});
        }
    }
}

void CStateLobby::FillRoomPage(int32_t position) {
    // With no view chosen the page and m_firstShown stay as they are.
    if (!ShowAll() && !ShowWaiting()) {
        return;
    }
    const int32_t n = ShownCount();
    // The last page is kept full. With 10 rooms, position 7 becomes 4 and shows entries 4 to 9.
    // With 3 rooms the minimum is -3, which the next line raises to 0, and rows 3 to 5 are emptied
    // below.
    int32_t first = std::min(position, n - kRows);
    m_firstShown = std::max(first, 0);
    int row = 0;
    for (; row < kRows && m_firstShown + row < n; ++row) {
        const RoomEntry& e = *ShownEntry(m_firstShown + row);
        Show(RowControl("roommusiclevel%d", row), false);
        Show(RowControl("password%d", row), e.password != 0);
        // Both number controls are hidden first because only one is shown again further down.
        // Otherwise a room that went from waiting to playing would show both.
        Show(RowControl("roomnum%d", row), false);
        Show(RowControl("roomnum0_%d", row), false);
        Show(RowControl("roommaxuser%d", row), true);
        Show(RowControl("roomuser%d", row), true);
        SetNumber(LobbyUi::Find<Ctl2D::CCtlNumLabel>({"roommaxuser%d", row}), e.capacity);
        SetNumber(LobbyUi::Find<Ctl2D::CCtlNumLabel>({"roomuser%d", row}), e.players);
        if (auto* music = LobbyUi::Find<Ctl2D::CCtlLabel>({"roommusic%d", row})) {
            music->SetText(GetRoomTypeName(e.mode, e.subMode, e.songLevel));
        }
        // The entry stores the male count, so the female one is the difference.
        SetRoomPlayerIcons(row, e.players - e.malePlayers, e.players);
        // The highlight belongs to the row and not to the room: it is taken from the button's
        // checked state and stays in place when the list scrolls beneath it.
        const bool checked = m_rowButtons[row] && m_rowButtons[row]->IsChecked();
        Show(RowControl("emptyroom%d", row), !checked);
        Show(RowControl("room%d_l", row), !checked);
        Show(RowControl("room_chk%d", row), checked);
        Show(RowControl("room_chk%d_l", row), checked);
        if (e.status != 1 && e.status != 2) {
            continue;
        }
        const bool waiting = e.status == 1;
        if (m_rowButtons[row]) {
            m_rowButtons[row]->SetEnabled(true);
        }
        // Waiting rooms use the "roomnum0_" control and playing rooms the "roomnum" one.
        auto* number = LobbyUi::Find<Ctl2D::CCtlNumLabel>(
            {waiting ? LobbyUi::Numbered<Ctl2D::CCtlNumLabel>("roomnum0_%d") : "roomnum%d", row});
        Show(number, true);
        SetNumber(number, static_cast<uint32_t>(e.number));
        Show(RowControl("roomstate%d_waitting", row), waiting);
        Show(RowControl("roomstate%d_playing", row), !waiting);
        if (auto* name = LobbyUi::Find<Ctl2D::CCtlLabel>({"roomname%d", row})) {
            name->SetText(e.name);
            const bool badged = e.badge == 1 || e.badge == 2 || e.badge == 6;
            name->m_hAlign = badged ? 0 : 1;
        }
        Show(RowControl("notemptywin%d", row), true);
        Show(RowControl("jianpan%d", row), e.device != 0);
        Show(RowControl("tiaowutan%d", row), e.device == 0);
        Show(RowControl("Ring%d", row), e.badge == 1);
        Show(RowControl("Diamond%d", row), e.badge == 2);
        Show(RowControl("MasterDouble%d", row), e.badge == 6);
        if (e.songLevel <= 2) {
            if (auto* level = LobbyUi::Find<Ctl2D::CCtlStatic>({"roommusiclevel%d", row})) {
                // Index 0 is the picture of an empty row, so level 0 uses index 1 and level 2 uses
                // index 3. The check above keeps the index inside the array of four.
                level->SetAniFrames({m_levelPictures[e.songLevel + 1]});
            }
        }
    }
    // Continues at the first row without an entry. An empty list starts at row 0 and clears all
    // six.
    for (; row < kRows; ++row) {
        Show(RowControl("emptyroom%d", row), true);
        Show(RowControl("room%d_l", row), true);
        for (const char* format : {"notemptyroom%d", "notemptywin%d", "jianpan%d", "tiaowutan%d",
                                   "Diamond%d", "MasterDouble%d", "Ring%d", "room_chk%d",
                                   "room_chk%d_l"}) {
            Show(RowControl(format, row), false);
        }
        if (auto* level = LobbyUi::Find<Ctl2D::CCtlStatic>({"roommusiclevel%d", row})) {
            level->SetAniFrames({m_levelPictures[0]});
        }
        // Only the waiting view disables the buttons of empty rows. The loop above enables a
        // button again when a waiting or playing room fills its row.
        if (ShowWaiting() && m_rowButtons[row]) {
            m_rowButtons[row]->SetEnabled(false);
        }
    }
}

void CStateLobby::OnScroll(uintptr_t, uintptr_t position) {
    // Going through the signed type keeps a negative position negative, and FillRoomPage then
    // raises it to 0.
    FillRoomPage(static_cast<int32_t>(static_cast<intptr_t>(position)));
}

void CStateLobby::OnShowWaitRoomClick(uintptr_t, uintptr_t, uintptr_t) {
    ShowRoomView(false);
}

void CStateLobby::OnShowAllRoomClick(uintptr_t, uintptr_t, uintptr_t) {
    ShowRoomView(true);
}

void CStateLobby::ShowRoomView(bool all) {
    Ctl2D::CCtl3StateButton* chosen = all ? m_showAll : m_showWait;
    Ctl2D::CCtl3StateButton* other = all ? m_showWait : m_showAll;
    // The checked states must change before FillRoomPage runs, because it asks ShowAll and
    // ShowWaiting which list to draw.
    if (chosen) {
        chosen->SetChecked(true);
    }
    if (other) {
        other->SetChecked(false);
    }
    SetScrollRange(static_cast<int32_t>(all ? m_allRooms.size() : m_waitingRooms.size()));
    if (m_scroll) {
        m_scroll->SetPos(0);
    }
    FillRoomPage(0);
    // The button offered is the other view's.
    Show(chosen, false);
    Show(other, true);
}

int CStateLobby::RowOf(uintptr_t button) const {
    for (int row = 0; row < kRows; ++row) {
        if (m_rowButtons[row] &&
            reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(m_rowButtons[row])) ==
                button) {
            return row;
        }
    }
    return -1;
}

void CStateLobby::SelectRow(int selected) {
    // Every row is visited, so checking one unchecks the others. OnRoomRowDoubleClick relies on
    // this when it takes the first checked row.
    for (int row = 0; row < kRows; ++row) {
        const bool on = row == selected;
        if (m_rowButtons[row]) {
            m_rowButtons[row]->SetChecked(on);
        }
        Show(RowControl("room_chk%d", row), on);
        Show(RowControl("room_chk%d_l", row), on);
        Show(RowControl("room%d_l", row), !on);
        Show(RowControl("emptyroom%d", row), !on);
    }
}

void CStateLobby::OnRoomRowClick(uintptr_t, uintptr_t button, uintptr_t) {
    const int row = RowOf(button);
    if (row >= 0) {
        SelectRow(row);
    }
}

// ---- Joins ----

void CStateLobby::SendJoin(int32_t room, const std::string& password) {
    CMsg msg;
    msg.ID(3002) << static_cast<uint32_t>(room) << password;
    screenui::Send(msg, 1);
    // Holds back further double clicks until the server refuses. The flag isn't checked here, so
    // the search can send its next join while it is still set.
    m_joining = true;
}

void CStateLobby::OpenPasswordDialog() {
    if (!m_passwordDlg) {
        m_passwordDlg = std::make_unique<CPasswordDlg>();
    }
}

void CStateLobby::OnRoomRowDoubleClick(uintptr_t, uintptr_t) {
    if (m_joining) {
        return;
    }
    int row = 0;
    // The room is taken from the checked row, not from the button passed in. Without a checked
    // row, or with one past the end of the list, nothing is joined.
    while (row < kRows && !(m_rowButtons[row] && m_rowButtons[row]->IsChecked())) {
        ++row;
    }
    const RoomEntry* e = row < kRows ? ShownEntry(m_firstShown + row) : nullptr;
    if (!e) {
        return;
    }
    m_selectedRoom = e->number;
    // Marks the join as the player's own choice, so a refusal is shown instead of starting another
    // search.
    m_searchJoin = false;
    // The password flag comes from the room table, because an entry of the full list is a copy
    // from the last rebuild.
    if (m_parts.rooms[static_cast<std::size_t>(e->number)].password) {
        OpenPasswordDialog();
    } else {
        SendJoin(e->number, "");
    }
}

void CStateLobby::OnRoomRowRightClick(uintptr_t button, uintptr_t) {
    const int row = RowOf(button);
    const RoomEntry* e = row >= 0 ? ShownEntry(m_firstShown + row) : nullptr;
    if (!e) {
        return;
    }
    m_selectedRoom = e->number;
    // An information dialog that is already open is kept, though m_selectedRoom has moved to the
    // new room.
    if (!m_roomInfoDlg) {
        m_roomInfoDlg = std::make_unique<CRoomInFormationDlg>(e->number);
    }
}

void CStateLobby::JoinSelectedRoom() {
    // The number is used as a table index below, and -1 means that no room is selected.
    if (m_selectedRoom < 0 || m_selectedRoom >= kRooms) {
        return;
    }
    m_searchJoin = false;
    if (m_parts.rooms[static_cast<std::size_t>(m_selectedRoom)].password) {
        OpenPasswordDialog();
    } else {
        SendJoin(m_selectedRoom, "");
    }
}

void CStateLobby::OnInviteAnswer(uintptr_t result) {
    if (result != 1) {
        return;
    }
    m_searchJoin = false;
    if (m_invitedPassword) {
        // The room moves to m_selectedRoom because the invitation is cleared below, while the
        // password dialog is still open.
        m_selectedRoom = m_invitedRoom;
        OpenPasswordDialog();
    } else {
        SendJoin(m_invitedRoom, "");
    }
    m_invitedRoom = -1;
    m_invitedPassword = false;
}

void CStateLobby::SearchRoom() {
    // The waiting list is already sorted, so rooms with badge 2 are tried first. A room qualifies
    // if it has the wanted mode, has a free place, needs no password and hasn't refused during
    // this search. Mode 255 accepts every mode and subMode.
    for (const RoomEntry* e : m_waitingRooms) {
        const bool wanted =
            m_searchMode == 255 || (e->mode == m_searchMode && e->subMode == m_searchSubMode);
        const bool refused = std::find(m_refusedInSearch.begin(), m_refusedInSearch.end(),
                                       e->number) != m_refusedInSearch.end();
        if (wanted && !refused && e->players < e->capacity && e->password == 0) {
            m_selectedRoom = e->number;
            SendJoin(e->number, "");
            // Makes OnIntoRoomAck treat a refusal as a step of the search. Each refusal adds the
            // room to m_refusedInSearch, so the same room isn't tried twice.
            m_searchJoin = true;
            return;
        }
    }
    // No room is left: the search ends, joins are allowed again, and the refused rooms are
    // forgotten so that the next search may try them.
    m_searchJoin = false;
    m_joining = false;
    m_refusedInSearch.clear();
    if (g_pZorUIMgr) {
        g_pZorUIMgr->MessageBox(1, false);
        g_pZorUIMgr->SetMessageText(plat::Gbk("没找到符合条件的房间"));
    }
}
