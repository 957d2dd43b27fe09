// The own family's member page: the information, member and notice sub-tabs, the member
// and applicant lists with their pager and row checks, expelling and deciding.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityUi.h"
#include "state/community/FamilyDlg.h"

namespace {

constexpr const char* kMembersWho = "CFamilyDlg";
constexpr uint32_t kMemberRowColour = 0xFFFFFFFFu;

// Whether the local player heads the family; false without a local player. It decides which
// buttons are shown.
bool MembersOwnHead() {
    const CPlayerInfo* me = screenui::Local();
    return me != nullptr && me->familyPost == CFamilyDlg::kHeadRank;
}

// Points into g_pFamilyInfo, which keeps ownership; null when there is no family information,
// which callers must check.
const FamilyRecord* MembersRecord() {
    return g_pFamilyInfo != nullptr ? &g_pFamilyInfo->Family() : nullptr;
}

// Draws one page of members or applicants, at most kMemberRows rows from index first. The two
// lists share the checks Select0, Select1 and so on. This function shows a check for a filled row
// but hides none, so callers run HideRowChecks first, or checks of a longer page before would
// remain.
void MembersFill(FamilyUi::Name<Ctl2D::CCtlReportList> listName,
                 const std::vector<FamilyMemberRow>& rows, int first, bool second) {
    auto* list = FamilyUi::Find<Ctl2D::CCtlReportList>(listName);
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    for (int i = 0; i < CFamilyDlg::kMemberRows; ++i) {
        const int64_t at = static_cast<int64_t>(first) + i;
        if (at < 0 || at >= static_cast<int64_t>(rows.size())) {
            break;
        }
        const FamilyMemberRow& row = rows[static_cast<std::size_t>(at)];
        const int32_t r = list->AddItem(std::to_string(i).c_str(), false);
        if (r < 0) {
            break;
        }
        std::string name(row.name, strnlen(row.name, sizeof row.name));
        std::string text(row.text, strnlen(row.text, sizeof row.text));
        // Column 1 holds the name that expelling and deciding read back through MembersCell.
        list->SetItemText(r, 1, name.c_str(), 0, kMemberRowColour);
        list->SetItemText(r, 2, std::to_string(row.firstNumber).c_str(), 0, kMemberRowColour);
        list->SetItemText(r, 3, text.c_str(), 0, kMemberRowColour);
        // Only the member list has this fifth column; ListApplicants passes false.
        if (second) {
            list->SetItemText(r, 4, std::to_string(row.secondNumber).c_str(), 0,
                              kMemberRowColour);
        }
        // A visible check marks a row that exists. The handlers below rely on this when they look
        // for checked rows.
        screenui::Show(screenui::Named("Select%d", i), true);
    }
}

std::string MembersCell(FamilyUi::Name<Ctl2D::CCtlReportList> listName, int row, int column) {
    std::string out;
    if (auto* list = FamilyUi::Find<Ctl2D::CCtlReportList>(listName)) {
        list->GetCellText(row, column, out);
    }
    return out;
}

} // namespace

// Also releases the checks, because they belong to places on the page and not to people: one left
// pushed would come back pushed beside another name.
void CFamilyDlg::HideRowChecks() {
    for (int i = 0; i < kMemberRows; ++i) {
        screenui::Show(screenui::Named("Select%d", i), false);
        FamilyUi::SetPushed({"Select%d", i}, false);
    }
}

// Asks the window's own visible flag rather than m_applicantsShown. The pager and the row checks
// use the answer to choose the list they work on.
bool CFamilyDlg::MemberViewShown() const {
    return FamilyVisible("WinMemList");
}

void CFamilyDlg::ListMembers(int first) {
    const FamilyRecord* rec = MembersRecord();
    // Without a record the empty vector still goes through MembersFill, so the list is cleared
    // instead of keeping old rows.
    static const std::vector<FamilyMemberRow> kNone;
    MembersFill("MemList", rec != nullptr ? rec->members : kNone, first, true);
}

void CFamilyDlg::ListApplicants(int first) {
    const FamilyRecord* rec = MembersRecord();
    static const std::vector<FamilyMemberRow> kNone;
    MembersFill("PrepMemList", rec != nullptr ? rec->applicants : kNone, first, false);
}

namespace {

// The total for the pager: members for true, applicants for false, and 0 without a family record,
// which makes Layout hide its buttons.
int64_t MembersCount(bool members) {
    const FamilyRecord* rec = MembersRecord();
    if (rec == nullptr) {
        return 0;
    }
    return static_cast<int64_t>(members ? rec->members.size() : rec->applicants.size());
}

void MembersClearLists() {
    for (auto name : FamilyUi::Names<Ctl2D::CCtlReportList>{"MemList", "PrepMemList"}) {
        if (auto* list = FamilyUi::Find<Ctl2D::CCtlReportList>(name)) {
            list->DeleteAllItems();
        }
    }
}

} // namespace

void CFamilyDlg::OnInfoTabClick() {
    // Compared before m_ownView is overwritten. A click on the tab already open only keeps its
    // button down; the windows are switched on a real change.
    const bool other = m_ownView != OwnView::Info;
    m_ownView = OwnView::Info;
    FamilyUi::SetPushed("familyinfo", true);
    if (other) {
        FamilyUi::SetPushed("familyMem", false);
        FamilyUi::SetPushed("familyAffice", false);
        screenui::Show("WinInfo", true);
        screenui::Show("WinMem", false);
        screenui::Show("WinAffice", false);
    }
}

void CFamilyDlg::OnNoticeTabClick() {
    const bool other = m_ownView != OwnView::Notice;
    m_ownView = OwnView::Notice;
    FamilyUi::SetPushed("familyAffice", true);
    if (other) {
        FamilyUi::SetPushed("familyMem", false);
        FamilyUi::SetPushed("familyinfo", false);
        screenui::Show("WinAffice", true);
        screenui::Show("WinMem", false);
        screenui::Show("WinInfo", false);
    }
}

// Coming from another tab starts the member page afresh: first page, nothing checked, members
// rather than applicants. A click while it is already open keeps the page and the checks.
void CFamilyDlg::OnMemberTabClick() {
    const bool other = m_ownView != OwnView::Members;
    m_ownView = OwnView::Members;
    FamilyUi::SetPushed("familyMem", true);
    if (!other) {
        return;
    }
    MembersClearLists();
    FamilyUi::SetPushed("familyinfo", false);
    FamilyUi::SetPushed("familyAffice", false);
    screenui::Show("WinInfo", false);
    screenui::Show("WinAffice", false);
    screenui::Show("WinMem", true);
    FamilyUi::SetPushed("SelectAll", false);
    HideRowChecks();
    m_memberPager.Layout(MembersCount(true));
    ListApplicants(0);
    HideRowChecks(); // the checks follow the member view, not the hidden applicants
    ListMembers(0);
    FamilyUi::SetPushed("Mem", true);
    FamilyUi::SetPushed("PrepMem", false);
    // Must match the windows shown below, since OnMembersClick and OnApplicantsClick compare with
    // it and would otherwise take a real switch for a repeated click.
    m_applicantsShown = false;
    screenui::Show("WinMemList", true);
    screenui::Show("WinPrepMemList", false);
}

// Goes back from the applicants to the first page of members; when the members are already shown,
// the page and its checks stay.
void CFamilyDlg::OnMembersClick() {
    const bool wasApplicants = m_applicantsShown;
    m_applicantsShown = false;
    FamilyUi::SetPushed("Mem", true);
    if (!wasApplicants) {
        return;
    }
    FamilyUi::SetPushed("PrepMem", false);
    // OnApplicantsClick hides this button, so it has to be shown again here, and only for the
    // head.
    screenui::Show("disemploy", MembersOwnHead());
    // The two lists share one pager, so it is laid out again with the count of the list now shown.
    m_memberPager.Layout(MembersCount(true));
    HideRowChecks();
    ListMembers(0);
    screenui::Show("WinMemList", true);
    screenui::Show("WinPrepMemList", false);
}

// Switches to the first page of applicants. The select-all, pass and refuse buttons are shown only
// to the head, and the expel button is hidden because it works on the member list.
void CFamilyDlg::OnApplicantsClick() {
    const bool wasMembers = !m_applicantsShown;
    m_applicantsShown = true;
    FamilyUi::SetPushed("PrepMem", true);
    if (!wasMembers) {
        return;
    }
    FamilyUi::SetPushed("Mem", false);
    screenui::Show("WinMemList", false);
    screenui::Show("WinPrepMemList", true);
    screenui::Show("disemploy", false);
    const bool head = MembersOwnHead();
    FamilyUi::SetPushed("SelectAll", false);
    for (const char* name : {"SelectAll", "pass", "refuse"}) {
        screenui::Show(name, head);
    }
    m_memberPager.Layout(MembersCount(false));
    // The checks still stand for the member rows; they must be hidden before ListApplicants shows
    // those for its own.
    HideRowChecks();
    ListApplicants(0);
}

// Reads nothing from the message: the rows come from the family record, which must be up to date
// before this runs. It ends on the first page of members, even if the applicants were shown
// before.
void CFamilyDlg::OnMemberListAck(CMsg&) {
    m_memberPager.Layout(MembersCount(true));
    ListApplicants(0);
    HideRowChecks(); // the checks follow the member view, not the hidden applicants
    ListMembers(0);
    screenui::Show("disemploy", MembersOwnHead());
    FamilyUi::SetPushed("Mem", true);
    FamilyUi::SetPushed("PrepMem", false);
    m_applicantsShown = false;
    screenui::Show("WinMemList", true);
    screenui::Show("WinPrepMemList", false);
}

// Among members the checks act as a single choice, as one member is expelled at a time: the
// clicked one is pushed and the others are released. Among applicants several may be checked, and
// a click only takes back the select-all mark.
void CFamilyDlg::OnSelectClick(uintptr_t, uintptr_t control, uintptr_t) {
    if (MemberViewShown()) {
        for (int i = 0; i < kMemberRows; ++i) {
            Ctl2D::CCtlBase* c = screenui::Find(screenui::Named("Select%d", i));
            FamilyUi::SetPushed({"Select%d", i},
                                c != nullptr && reinterpret_cast<uintptr_t>(
                                                    static_cast<Ctl2D::IControl*>(c)) == control);
        }
        return;
    }
    FamilyUi::SetPushed("SelectAll", false);
}

void CFamilyDlg::OnSelectAllClick() {
    const bool all = FamilyUi::IsPushed("SelectAll");
    for (int i = 0; i < kMemberRows; ++i) {
        // Rows are filled from the top, so the first hidden check ends the page: with three
        // applicants, Select0 to Select2 are pushed. When releasing, the loop runs through the
        // hidden ones as well.
        if (all && !FamilyVisible(screenui::Named("Select%d", i))) {
            break;
        }
        FamilyUi::SetPushed({"Select%d", i}, all);
    }
}

void CFamilyDlg::OnMemberPageClick(uintptr_t, uintptr_t control, uintptr_t) {
    const int page = m_memberPager.Click(m_memberPager.IndexOf(control));
    if (page <= 0) {
        return;
    }
    // Checks do not carry over to another page, so the select-all mark goes with them.
    FamilyUi::SetPushed("SelectAll", false);
    HideRowChecks();
    const int first = (page - 1) * kMemberRows;
    if (MemberViewShown()) {
        ListMembers(first);
    } else {
        ListApplicants(first);
    }
}

// Left returns 0 when there are no earlier pages, and then the list and its checks stay untouched.
void CFamilyDlg::OnMemberPagesLeft() {
    const int page = m_memberPager.Left();
    if (page > 0) {
        HideRowChecks();
        const int first = (page - 1) * kMemberRows;
        MemberViewShown() ? ListMembers(first) : ListApplicants(first);
    }
}

void CFamilyDlg::OnMemberPagesRight() {
    // Takes the count of the list in view, as the pager itself does not keep a total.
    const int page = m_memberPager.Right(MembersCount(MemberViewShown()));
    if (page > 0) {
        HideRowChecks();
        const int first = (page - 1) * kMemberRows;
        MemberViewShown() ? ListMembers(first) : ListApplicants(first);
    }
}

// Expelling and deciding.

namespace {

// The topmost row whose check is both visible and pushed, or -1. Its index is also the row in the
// list, so it can be passed to MembersCell.
int MembersFirstChecked() {
    for (int i = 0; i < CFamilyDlg::kMemberRows; ++i) {
        if (FamilyVisible(screenui::Named("Select%d", i)) && FamilyUi::IsPushed({"Select%d", i})) {
            return i;
        }
    }
    return -1;
}

} // namespace

void CFamilyDlg::OnExpelClick() {
    const int row = MembersFirstChecked();
    if (row < 0) {
        return;
    }
    const std::string name = MembersCell("MemList", row, 1);
    Confirm(commui::ComposeBounded(128, plat::Gbk("确定要开除%s吗?"), name.c_str()),
            &CFamilyDlg::OnExpelConfirm);
}

// Looks up the checked row again and reads the name from the list at this point, so the request
// names the member checked when the box is answered. With no row checked any more, nothing is
// sent.
void CFamilyDlg::OnExpelConfirm(uintptr_t result) {
    const int row = MembersFirstChecked();
    if (result != CNoticeBoxDlg::kOk || row < 0) {
        return;
    }
    CMsg expel;
    expel.ID(7512);
    expel << MembersCell("MemList", row, 1) << uint32_t{0};
    screenui::Send(expel, 1);
}

// The name follows only after result 0, so it is read only then; the other results consist of the
// number alone.
void CFamilyDlg::OnExpelAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    // Takes its size from the record's name field, so the two stay equal if that field changes.
    char name[sizeof FamilyMemberRow{}.name] = {};
    if (result == 0) {
        r.Text(name);
    }
    if (!r.Ok()) {
        r.Drop(kMembersWho);
        return;
    }
    switch (result) {
    case 0: {
        const std::string text = commui::ComposeBounded(128, plat::Gbk("开除%s成功"), name);
        screenui::BoxGbk(1, text.c_str());
        CMsg ask;
        // The row is not removed here; request 7508 is sent instead.
        ask.ID(7508);
        screenui::Send(ask, 1);
        break;
    }
    case -1: screenui::Box(1, "对不起，您没有这项权限"); break;
    case -2: screenui::Box(1, "对不起，未找到该成员"); break;
    case -3: screenui::Box(1, "删除错误,无法删除"); break;
    case -5: screenui::Box(1, "数据库错误"); break;
    default: break;
    }
}

void CFamilyDlg::OnApproveClick() {
    Confirm(plat::Gbk("确定要通过该玩家的家族申请吗?"), &CFamilyDlg::OnApproveConfirm);
}

void CFamilyDlg::OnRefuseClick() {
    Confirm(plat::Gbk("确定要拒绝该玩家的家族申请吗?"), &CFamilyDlg::OnRefuseConfirm);
}

void CFamilyDlg::OnApproveConfirm(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk) {
        SendDecision(1);
    }
}

void CFamilyDlg::OnRefuseConfirm(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk) {
        SendDecision(0);
    }
}

// Sends one decision, 1 to accept or 0 to refuse, for the checked applicants of the page on show.
// The names are collected first because their count precedes them: accepting two people sends 2,
// then 1, then the two names. With nothing checked, nothing is sent.
void CFamilyDlg::SendDecision(uint8_t decision) {
    std::vector<std::string> names;
    for (int i = 0; i < kMemberRows; ++i) {
        if (FamilyVisible(screenui::Named("Select%d", i)) && FamilyUi::IsPushed({"Select%d", i})) {
            names.push_back(MembersCell("PrepMemList", i, 1));
        }
    }
    if (names.empty()) {
        return;
    }
    CMsg decide;
    decide.ID(7514);
    decide << static_cast<uint16_t>(names.size()) << decision;
    for (const std::string& name : names) {
        decide << name;
    }
    screenui::Send(decide, 1);
}

void CFamilyDlg::OnDecideAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    const uint8_t decision = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop(kMembersWho);
        return;
    }
    // A positive result is the number of people decided on and goes into the text, so 3 with
    // decision 1 reports three accepted. Zero and values without a branch show nothing.
    if (result > 0) {
        char text[128];
        // A text that is too long is cut to the buffer, including its NUL.
        std::snprintf(text, sizeof text,
                      decision == 1 ? plat::Gbk("通过了%d个人的加入申请")
                                    : plat::Gbk("拒绝了%d个人的加入申请"),
                      result);
        screenui::BoxGbk(1, text);
        CMsg ask;
        ask.ID(7508);
        screenui::Send(ask, 1);
    } else if (result == -1) {
        screenui::Box(1, "对不起，您没有这项权限");
    } else if (result == -3) {
        screenui::Box(1, "对不起已经达到家族人口上限,请购买家族扩充卡");
    } else if (result == -5) {
        screenui::Box(1, "数据库错误");
    }
}
