/*
 * Collects the users who can be invited and sends an invitation to the one selected. Opening the
 * dialog sends 2010; the 2011 answers append to m_candidates, and the one whose trailing byte is 0
 * triggers 2031. The 2032 answer then marks friends among the candidates, fills the three lists
 * and enables the close buttons, so it depends on the candidates being complete. Family rows are
 * looked up in the user manager instead of m_candidates. An invitation takes its name from the
 * selected row's cell, not from a record.
 */
#include "state/room/InviteDlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTab.h"
#include "ZorUIMgr.h"
#include "data/FamilyInfo.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/room/RoomControls.h"
#include "system/File.h"
#include "system/Gbk936.h"
#include "system/UIPicMgr.h"

using namespace screenui;

namespace {

constexpr const char* kInviteWho = "CInviteDlg";
using InviteUi = screenui::Controls<driven::kInvite>;

// The order is that of the tabs: OnInviteClick uses the checked tab's number, 0 to 2, as the index
// here.
const InviteUi::Name<Ctl2D::CCtlReportList> kInviteLists[] = {"AllUserList", "FriendList",
                                                              "FamilyList"};
// name, i32 level, u8 sex, u8 device, i32 room, i32 value.
constexpr std::size_t kInviteEntryMinBytes = 1 + 4 + 1 + 1 + 4 + 4;

} // namespace

CInviteDlg::CInviteDlg() {
    m_fade = true;
    m_rotation = true;
    m_scale = true;
}

CInviteDlg::~CInviteDlg() {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CInviteDlg::Initialize() {
    m_closed = false;
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen("InviteDlg\\InviteDlg.xml", true);
    Bind("Close", 2, MakeMemberDelegate(static_cast<CDialogBase*>(this), &CDialogBase::Close));
    // Both close buttons wait for a good 2032 answer. Esc does not, since OnEscape calls Close
    // directly.
    Enable("Close", false);
    Bind("Invite", 2, MakeMemberDelegate(this, &CInviteDlg::OnInviteClick));
    Bind("Close1", 2, MakeMemberDelegate(static_cast<CDialogBase*>(this), &CDialogBase::Close));
    Enable("Close1", false);
    if (g_pUIPicMgr != nullptr) {
        m_malePicture = g_pUIPicMgr->GetPicture("invitedlg\\invitedlg27.an");
        m_femalePicture = g_pUIPicMgr->GetPicture("invitedlg\\invitedlg28.an");
    }
    CMsg ask;
    ask.ID(2010);
    Send(ask, 1);
}

void CInviteDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2011:
        OnUserListAck(msg);
        break;
    case 2032:
        OnFriendListAck(msg);
        break;
    default:
        break;
    }
}

// Entries are gathered in a local vector and join m_candidates only when the whole message has
// been read. A broken message therefore adds nobody, and it also sends no 2031.
void CInviteDlg::OnUserListAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t more = r.Get<uint8_t>();
    std::vector<std::unique_ptr<CPlayerInfo>> read;
    // The reader is given the count with the smallest possible entry, 1 + 4 + 1 + 1 + 4 + 4 = 15
    // bytes; the loop runs only while the reader is still good.
    r.Count(count, kInviteEntryMinBytes);
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        char name[CMsgReader::kKeyNameMax + 1];
        // A bad name drops its entry, as the user manager does.
        const bool named = r.KeyName(name);
        auto rec = std::make_unique<CPlayerInfo>();
        int32_t value = 0;
        // The fields are read even after a bad name, so that the next entry starts at the right
        // byte.
        r >> rec->level >> rec->sex >> rec->isListed >> rec->roomNumber >> value;
        if (!named || rec->roomNumber != -1) {
            continue;
        }
        // This copies the whole buffer, kKeyNameMax + 1 bytes, so the record's name field must be
        // at least that long.
        std::memcpy(rec->name, name, sizeof name);
        rec->points = value;
        // RefreshLists passes over records whose inChannel is 0, so a candidate without this would
        // never get a row.
        rec->inChannel = 1;
        read.push_back(std::move(rec));
    }
    if (!r.Ok()) {
        r.Drop(kInviteWho);
        return;
    }
    for (auto& rec : read) {
        m_candidates.push_back(std::move(rec));
    }
    // A nonzero byte means that more users follow in another 2011; asking for the friends now
    // would match them against a partial list.
    if (more == 0) {
        CMsg ask;
        ask.ID(2031);
        Send(ask, 1);
    }
}

void CInviteDlg::OnFriendListAck(CMsg& msg) {
    CMsgReader r(msg);
    if (r.Get<int32_t>() != 0 || !r.Ok()) {
        return; // the close buttons stay disabled
    }
    const uint32_t count = r.Get<uint32_t>();
    // A name takes at least one byte, which is the smallest entry here.
    r.Count(count, 1);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        char name[CMsgReader::kKeyNameMax + 1];
        if (r.KeyName(name)) {
            names.emplace_back(name);
        }
    }
    if (!r.Ok()) {
        r.Drop(kInviteWho);
        return;
    }
    for (const std::string& name : names) {
        // Both names are compared in their folded form, so spellings that fold alike count as the
        // same user. Only the first matching candidate is marked; a friend who is not a candidate
        // is passed over.
        const std::string key = FoldUserName(name.c_str());
        for (auto& c : m_candidates) {
            if (FoldUserName(c->name) == key) {
                c->isFriend = 1;
                break;
            }
        }
    }
    // The rows first appear here, after the friend marks are set. An empty friend list also gets
    // this far and enables the buttons.
    RefreshLists();
    Enable("Close", true);
    Enable("Close1", true);
}

// Rebuilds all three lists from nothing, so it can be called again without doubling rows. A friend
// gets a row in both the first and the second list.
void CInviteDlg::RefreshLists() {
    for (const InviteUi::Name<Ctl2D::CCtlReportList>& name : kInviteLists) {
        if (auto* list = InviteUi::Find<Ctl2D::CCtlReportList>(name)) {
            list->DeleteAllItems();
            list->UpdateScrollRange();
        }
    }
    // Fills column 2 with the sex picture, 4 with the level and 5 with the name. OnInviteClick
    // reads column 5 back, so the two must change together.
    auto addRow = [this](InviteUi::Name<Ctl2D::CCtlReportList> listName, const CPlayerInfo& rec) {
        auto* list = InviteUi::Find<Ctl2D::CCtlReportList>(listName);
        if (list == nullptr) {
            return;
        }
        const int32_t row = list->AddItem(rec.name, false);
        if (row < 0) {
            return;
        }
        // A sex other than 0 or 1 leaves the picture cell unset.
        if (rec.sex == 1 || rec.sex == 0) {
            list->SetCellValue(row, 2, rec.sex == 1 ? m_malePicture : m_femalePicture);
        }
        char level[16];
        std::snprintf(level, sizeof level, "%d", rec.level);
        list->SetItemText(row, 4, level, 0, 0xFFFFFFFFu);
        list->SetItemText(row, 5, rec.name, 0, 0xFFFFFFFFu);
    };
    for (const auto& c : m_candidates) {
        if (c->inChannel == 0 || c->roomNumber != -1) {
            continue;
        }
        addRow("AllUserList", *c);
        if (c->isFriend != 0) {
            addRow("FriendList", *c);
        }
    }
    const CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    // With no family post the third list stays empty; the other two are already filled by now.
    if (me == nullptr || me->familyPost == 0 || g_pFamilyInfo == nullptr) {
        return;
    }
    for (const FamilyMemberRow& member : g_pFamilyInfo->Family().members) {
        // The buffer is one byte longer than the field and zeroed, so a name that fills the whole
        // field still ends in a zero.
        char name[sizeof member.name + 1] = {};
        std::memcpy(name, member.name, sizeof member.name);
        const CPlayerInfo* rec = g_pUserMgr->FindUser(name);
        if (rec != nullptr && rec->inChannel != 0 && rec->roomNumber == -1) {
            addRow("FamilyList", *rec);
        }
    }
}

void CInviteDlg::OnInviteClick() {
    auto* tab = InviteUi::Find<Ctl2D::CCtlTab>("ListTab");
    const int32_t checked = tab != nullptr ? tab->GetCheckedTab() : -1;
    if (checked < 0 || checked > 2) {
        return;
    }
    auto* list = InviteUi::Find<Ctl2D::CCtlReportList>(kInviteLists[checked]);
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    std::string cell;
    // A missing list gives row -1, and the test for it comes first, so the list pointer is not
    // used then.
    if (row < 0 || !list->GetCellText(row, 5, cell)) {
        return;
    }
    // Cut on a character boundary: half a character never reaches the server.
    char name[kNameBytes + 1];
    MbsCopy(name, sizeof name, cell.c_str());
    CMsg msg;
    msg.ID(2057) << std::string(name);
    Send(msg, 0);
    if (g_pZorUIMgr != nullptr) {
        // The box appears as soon as the message is sent and does not wait for an answer. It shows
        // the cut name, the same one that was sent.
        g_pZorUIMgr->MessageBox(1, false);
        const std::string text = std::string(plat::Gbk("已向玩家")) + name + plat::Gbk("发送邀请");
        g_pZorUIMgr->SetMessageText(text.c_str());
    }
}
