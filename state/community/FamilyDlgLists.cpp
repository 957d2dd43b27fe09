// Families other than the own: the totals, the newest and hot lists, the server's family
// list with its pager and search, joining, another family's window, the rankings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityUi.h"
#include "state/community/FamilyDlg.h"
#include "system/UIPicMgr.h"

namespace {

// Goes to the reader's Drop as the name of the receiver whose message could not be read.
constexpr const char* kListsWho = "CFamilyDlg";
constexpr uint32_t kListRowColour = 0xFFFFFFFFu;
// The kind byte that 7518 asks for and its answer repeats. OnTotalsAck asks for the newest list
// and OnFamilyListsAck asks for the next one after an answer, so the kinds are fetched in the
// order 2, 1, 0.
constexpr uint8_t kNewestKind = 2;
constexpr uint8_t kHotKind = 1;
constexpr uint8_t kHonourKind = 0;
// A 7519 row: u16 emblem, name, u16 members, u32 honour, date (names at least their NUL).
constexpr std::size_t kListRowBytes = 2 + 1 + 2 + 4 + 1;
// A 7528 row: name, head, u16 members, date, u32 honour.
constexpr std::size_t kSearchRowBytes = 1 + 1 + 2 + 1 + 4;

// A control of the family dialog as its table lists it.
template <class T> T* FamilyControl(FamilyUi::Name<T> name) {
    return FamilyUi::Find<T>(name);
}

void ListsClear(Ctl2D::CCtlReportList* list) {
    if (list != nullptr) {
        list->DeleteAllItems();
    }
}

// A total in its number label.
void ListsTotal(Ctl2D::CCtlNumLabel* label, int32_t total) {
    if (label != nullptr) {
        label->SetValue(total);
    }
}

// A record's text as a string. The length stops at the array's size, so a name that fills its
// field without a NUL is not read past its end.
std::string ListsText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

void ListsCell(Ctl2D::CCtlReportList& list, int32_t row, int col, const std::string& text) {
    list.SetItemText(row, col, text.c_str(), 0, kListRowColour);
}

void ListsEmblem(Ctl2D::CCtlReportList& list, int32_t row, int col, uint16_t emblem) {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    // Emblem 7 gives FamilyDlg\Emblem\Emblem7.an. The longest result, for emblem 65535, is 31
    // characters and a NUL, so the buffer holds it.
    char name[48];
    std::snprintf(name, sizeof name, "FamilyDlg\\Emblem\\Emblem%u.an", unsigned{emblem});
    list.SetCellValue(row, col, g_pUIPicMgr->GetPicture(name));
}

// The newest and hot lists: number from 1, name, members, date, emblem.
void ListsAddShort(Ctl2D::CCtlReportList* list, const FamilyRecord& rec, std::size_t index) {
    if (list == nullptr) {
        return;
    }
    // AddItem gives the index of the new row, which the cells below are written to; a negative one
    // means there is no row to fill. The index counts from 0 and the number shown from 1.
    const int32_t row = list->AddItem(std::to_string(index + 1).c_str(), false);
    if (row < 0) {
        return;
    }
    ListsCell(*list, row, 1, ListsText(rec.name, sizeof rec.name));
    ListsCell(*list, row, 2, std::to_string(rec.memberCount));
    ListsCell(*list, row, 3, ListsText(rec.creationDate, sizeof rec.creationDate));
    ListsEmblem(*list, row, 4, rec.emblemId);
}

// The family list: name, head, members, date, honour.
void ListsAddFamily(const FamilyRecord& rec) {
    auto* list = FamilyControl<Ctl2D::CCtlReportList>("FamilyList");
    if (list == nullptr) {
        return;
    }
    // The name is column 0, where OnDetailListClick and OnJoinListClick read it back, so moving it
    // means changing them too.
    const int32_t row = list->AddItem(ListsText(rec.name, sizeof rec.name).c_str(), false);
    if (row < 0) {
        return;
    }
    ListsCell(*list, row, 1, ListsText(rec.headName, sizeof rec.headName));
    ListsCell(*list, row, 2, std::to_string(rec.memberCount));
    ListsCell(*list, row, 3, ListsText(rec.creationDate, sizeof rec.creationDate));
    ListsCell(*list, row, 4, std::to_string(rec.honour));
}

// The first selected row's text in column, "" without a selection.
std::string ListsSelected(Ctl2D::CCtlReportList* list, int column) {
    std::string out;
    if (list == nullptr) {
        return out;
    }
    // A missing list and an empty selection both give "", which AskFamily and JoinFamily take as
    // nothing to do.
    const int32_t row = list->GetSelectedItem();
    if (row >= 0) {
        list->GetCellText(row, column, out);
    }
    return out;
}

void ListsSend7518(uint8_t kind) {
    CMsg ask;
    ask.ID(7518);
    ask << kind;
    screenui::Send(ask, 1);
}

// A family row after its name: the head, the members, the founding date, the honour.
void ReadFamilyRow(CMsgReader& r, FamilyRecord& rec) {
    // The order of the reads is the order on the wire. The caller reads the name itself, because
    // in a page answer an empty name ends the rows and nothing of this part follows it.
    r.Text(rec.headName);
    r >> rec.memberCount;
    r.Text(rec.creationDate);
    r >> rec.honour;
}

} // namespace

// Starts the window's lists. Both totals are read before anything is changed, so a message that is
// too short leaves the labels, the pager and m_familyTotal as they were.
void CFamilyDlg::OnTotalsAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t families = r.Get<int32_t>();
    const int32_t players = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kListsWho);
        return;
    }
    // Kept beyond the label: OnFamilyPageAck uses it to decide which page buttons exist, and
    // OnFamilyPagesRight to decide whether more pages follow.
    m_familyTotal = families;
    ListsTotal(FamilyControl<Ctl2D::CCtlNumLabel>("FamilyCount"), families);
    m_familyPager.Layout(families);
    ListsTotal(FamilyControl<Ctl2D::CCtlNumLabel>("PlayerCount"), players);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->EnableStateScreen(true);
    }
    // The first link of the chain; OnFamilyListsAck asks for the hot list and then the honour
    // ranking.
    ListsSend7518(kNewestKind);
}

// One answer for three lists, told apart by the kind byte. The rows are read into a local vector
// first and reach a list or a member only when the whole message was readable.
void CFamilyDlg::OnFamilyListsAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t kind = r.Get<uint8_t>();
    if (kind != kNewestKind && kind != kHotKind && kind != kHonourKind) {
        return;
    }
    const uint32_t count = r.Get<uint32_t>();
    // The least a row can take, 2 + 1 + 2 + 4 + 1 = 10 bytes, goes along with the count the
    // message claims. The loop below also stops at the first failed read, so it does not run on to
    // a count the data cannot fill.
    r.Count(count, kListRowBytes);
    std::vector<FamilyRecord> rows;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        FamilyRecord rec;
        r >> rec.emblemId;
        r.Text(rec.name);
        r >> rec.memberCount >> rec.honour;
        r.Text(rec.creationDate);
        rows.push_back(std::move(rec));
    }
    // A message dropped here also ends the chain, since the request for the next kind is sent
    // further down.
    if (!r.Ok()) {
        r.Drop(kListsWho);
        return;
    }
    if (kind == kNewestKind) {
        ListsClear(FamilyControl<Ctl2D::CCtlReportList>("NewList"));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ListsAddShort(FamilyControl<Ctl2D::CCtlReportList>("NewList"), rows[i], i);
        }
        ListsSend7518(kHotKind);
    } else if (kind == kHotKind) {
        // The hot and honour rows are kept because the ranking page switches between them and
        // turns their pages without asking the server again. The rows have moved, so the loop
        // below must read the member.
        m_hotFamilies = std::move(rows);
        ListsClear(FamilyControl<Ctl2D::CCtlReportList>("HotList"));
        for (std::size_t i = 0; i < m_hotFamilies.size(); ++i) {
            ListsAddShort(FamilyControl<Ctl2D::CCtlReportList>("HotList"), m_hotFamilies[i], i);
        }
        ListsSend7518(kHonourKind);
    } else {
        m_honourRanking = std::move(rows);
        ListsClear(FamilyControl<Ctl2D::CCtlReportList>("RankList"));
        // Draws whichever ranking RankingShown picks, which is the hot one if its tab is chosen.
        // This is the last kind, so no further request goes out.
        ListRanking(0);
    }
}

// Fills the family list from rows already held here, at most kFamilyRows of them from index first.
// A first past the end leaves the list empty.
void CFamilyDlg::ListFamilies(const std::vector<FamilyRecord>& rows, int first) {
    ListsClear(FamilyControl<Ctl2D::CCtlReportList>("FamilyList"));
    for (int i = 0; i < kFamilyRows; ++i) {
        // Added in 64 bits, so a large first cannot overflow, and compared as signed, so a
        // negative one is caught instead of turning into a huge index.
        const int64_t at = static_cast<int64_t>(first) + i;
        if (at < 0 || at >= static_cast<int64_t>(rows.size())) {
            break;
        }
        ListsAddFamily(rows[static_cast<std::size_t>(at)]);
    }
}

// A reference to the member itself, not a copy. It follows m_hotRankingShown, so the click
// handlers set that flag before they draw.
const std::vector<FamilyRecord>& CFamilyDlg::RankingShown() const {
    return m_hotRankingShown ? m_hotFamilies : m_honourRanking;
}

void CFamilyDlg::ListRanking(int first) {
    auto* list = FamilyControl<Ctl2D::CCtlReportList>("RankList");
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    const std::vector<FamilyRecord>& rows = RankingShown();
    for (int i = 0; i < kFamilyRows; ++i) {
        const int64_t at = static_cast<int64_t>(first) + i;
        if (at < 0 || at >= static_cast<int64_t>(rows.size())) {
            break;
        }
        const FamilyRecord& rec = rows[static_cast<std::size_t>(at)];
        // The rank is the place in the whole ranking, not on the page: with first 20, the top row
        // has at = 20 and shows 21.
        const int32_t row = list->AddItem(std::to_string(at + 1).c_str(), false);
        if (row < 0) {
            break;
        }
        ListsEmblem(*list, row, 1, rec.emblemId);
        // Column 2 is where OnDetailRankClick and OnJoinRankClick read the family's name.
        ListsCell(*list, row, 2, ListsText(rec.name, sizeof rec.name));
        ListsCell(*list, row, 3, std::to_string(rec.memberCount));
        ListsCell(*list, row, 4, std::to_string(rec.honour));
    }
}

// One page of the server's family list: the index of its first row, then up to kFamilyRows rows. A
// shorter page is closed by an empty name; a full one needs no closing name, as the loop ends by
// itself.
void CFamilyDlg::OnFamilyPageAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t first = r.Get<int32_t>();
    std::vector<FamilyRecord> rows;
    for (int i = 0; i < kFamilyRows && r.Ok(); ++i) {
        FamilyRecord rec;
        r.Text(rec.name);
        if (rec.name[0] == '\0') {
            break;
        }
        ReadFamilyRow(r, rec);
        rows.push_back(std::move(rec));
    }
    if (!r.Ok()) {
        r.Drop(kListsWho);
        return;
    }
    ListsClear(FamilyControl<Ctl2D::CCtlReportList>("FamilyList"));
    // Page one puts the pager back on its first eight pages, labelled 1 to 8. A button shows when
    // the total goes beyond ten times its index: with 25 families, 0, 10 and 20 are below 25 and
    // 30 is not, so three buttons show.
    if (first == 0) {
        for (int k = 0; k < CFamilyPager::kButtons; ++k) {
            m_familyPager.SetLabel(k, k + 1);
            screenui::Show(m_familyPager.Button(k), int64_t{10} * k < m_familyTotal);
        }
        // Without families the first button is hidden too, and then it is not pushed.
        if (FamilyVisible(m_familyPager.Button(0))) {
            FamilyUi::SetPushed(m_familyPager.ButtonName(0), true);
        }
    }
    for (int k = 0; k < CFamilyPager::kButtons; ++k) {
        m_familyPager.SetCurrent(k, false);
    }
    if (first >= 0) { // a negative index names no button
        // The row index becomes a page, and the page a place among the eight buttons. If a page
        // held 10 rows, first = 90 would be 90 / 10 = 9 and 9 % 8 = 1, the second button, which
        // carries page 10 in the block 9 to 16.
        m_familyPager.SetCurrent(first / kFamilyRows % CFamilyPager::kButtons, true);
    }
    for (const FamilyRecord& rec : rows) {
        ListsAddFamily(rec);
    }
}

// The event brings the button's address. An address that is none of the eight gives index -1, for
// which Click returns 0, and nothing happens.
void CFamilyDlg::OnFamilyPageClick(uintptr_t, uintptr_t control, uintptr_t) {
    const int page = m_familyPager.Click(m_familyPager.IndexOf(control));
    if (page <= 0) {
        return;
    }
    ShowFamilyPage(page);
}

// Pages count from 1, and callers pass only pages above 0; a lower one would give a negative row
// index. Search results are held here and drawn at once, while the server's list has to be asked
// for.
void CFamilyDlg::ShowFamilyPage(int page) {
    if (m_searchMode) {
        ListFamilies(m_searchResults, (page - 1) * kFamilyRows);
        return;
    }
    CMsg ask;
    ask.ID(7516);
    // The request carries the index of the first row, not the page: page 1 asks from 0, page 3
    // from 2 * kFamilyRows. The list keeps its old rows until OnFamilyPageAck replaces them.
    ask << static_cast<uint32_t>((page - 1) * kFamilyRows);
    screenui::Send(ask, 1);
}

void CFamilyDlg::OnFamilyPagesLeft() {
    const int page = m_familyPager.Left();
    if (page > 0) {
        ShowFamilyPage(page);
    }
}

void CFamilyDlg::OnFamilyPagesRight() {
    // The pager needs the total of what is being paged: the rows found in search mode, otherwise
    // the server's family total.
    const int page = m_familyPager.Right(m_searchMode ? m_searchFound : m_familyTotal);
    if (page > 0) {
        ShowFamilyPage(page);
    }
}

void CFamilyDlg::OnSearchClick() {
    const std::string text = FamilyUi::EditText("SerchFamilyName");
    if (text.empty()) {
        screenui::Box(1, "请输入家族名称");
        return;
    }
    // This waiting box stays until OnSearchAck closes it.
    screenui::Box(0, "请稍候……");
    // From here on ShowFamilyPage takes its pages from m_searchResults instead of asking the
    // server.
    m_searchMode = true;
    CMsg ask;
    ask.ID(7527);
    ask << text;
    screenui::Send(ask, 1);
}

// Search results may come in several messages. Flag 1 starts a new result, 0 adds rows without
// redrawing, and another value adds rows and redraws. For example, 30 rows with flag 1 and then 12
// with flag 0 leave 42 results and a pager laid out for 42.
void CFamilyDlg::OnSearchAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t flag = r.Get<uint8_t>();
    // The least a search row can take is 1 + 1 + 2 + 1 + 4 = 9 bytes.
    r.Count(count, kSearchRowBytes);
    std::vector<FamilyRecord> rows;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        FamilyRecord rec;
        r.Text(rec.name);
        ReadFamilyRow(r, rec);
        rows.push_back(std::move(rec));
    }
    if (!r.Ok()) {
        r.Drop(kListsWho);
        return;
    }
    if (flag == 1) { // a new search: its count starts again too
        m_searchFound = 0;
        ListsClear(FamilyControl<Ctl2D::CCtlReportList>("FamilyList"));
        m_searchResults.clear();
    }
    // Grows by the same rows as m_searchResults and is reset together with it, so the pager's
    // total and the rows to draw stay in step.
    m_searchFound += static_cast<int32_t>(rows.size());
    for (FamilyRecord& rec : rows) {
        m_searchResults.push_back(std::move(rec));
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    m_familyPager.Layout(m_searchFound);
    if (flag != 0) {
        ListFamilies(m_searchResults, 0);
    }
}

// Another family's window and joining.

void CFamilyDlg::AskFamily(const std::string& gbkName) {
    // An empty name comes from a list without a selection; no request is sent for it.
    if (gbkName.empty()) {
        return;
    }
    CMsg ask;
    ask.ID(7504);
    ask << gbkName;
    screenui::Send(ask, 1);
}

void CFamilyDlg::OnDetailListClick() {
    AskFamily(ListsSelected(FamilyControl<Ctl2D::CCtlReportList>("FamilyList"), 0));
}

void CFamilyDlg::OnDetailRankClick() {
    AskFamily(ListsSelected(FamilyControl<Ctl2D::CCtlReportList>("RankList"), 2));
}

void CFamilyDlg::OnInfoBackClick() {
    screenui::Show("WinFamilyInfo", false);
    screenui::Enable("WinMain", true);
}

// Builds the request at once but leaves the sending to SendPendingRequest, the confirm box's
// handler. The name is fixed here, so selecting another row while the box is open does not change
// which family is asked.
void CFamilyDlg::JoinFamily(const std::string& gbkName) {
    if (gbkName.empty()) {
        return;
    }
    // Replaces a request that may still be waiting from an earlier question, so only the latest
    // one can be sent.
    m_pending = std::make_unique<CMsg>();
    m_pending->ID(7510);
    *m_pending << gbkName;
    Confirm(commui::ComposeBounded(128, plat::Gbk("确定要加入%s吗?"), gbkName.c_str()),
            &CFamilyDlg::SendPendingRequest);
}

void CFamilyDlg::OnJoinListClick() {
    JoinFamily(ListsSelected(FamilyControl<Ctl2D::CCtlReportList>("FamilyList"), 0));
}

void CFamilyDlg::OnJoinRankClick() {
    JoinFamily(ListsSelected(FamilyControl<Ctl2D::CCtlReportList>("RankList"), 2));
}

void CFamilyDlg::OnJoinInfoClick() {
    JoinFamily(GetLabelText("FamilyName1"));
}

void CFamilyDlg::OnApplyAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kListsWho, &result)) {
        return;
    }
    // Result 0 means the application was handed in and is followed by request 2000. A value
    // without a case shows nothing.
    switch (result) {
    case 0: {
        screenui::Box(1, "您的申请已经提交给家族族长,请耐心等待回复");
        CMsg ask;
        ask.ID(2000);
        screenui::Send(ask, 0);
        break;
    }
    case 1: screenui::Box(1, "您已经有一个家族"); break;
    case 2: screenui::Box(1, "您所申请加入的家族不存在"); break;
    case -5: screenui::Box(1, "数据库错误"); break;
    default: break;
    }
}

// The rankings.

void CFamilyDlg::OnHonourRankClick() {
    const bool wasHot = m_hotRankingShown;
    m_hotRankingShown = false;
    // Set even when this ranking is already shown, so a second click leaves the tab down. The
    // pager and the list are rebuilt only on a real change, which keeps the current page
    // otherwise.
    FamilyUi::SetPushed("HonourRank", true);
    if (wasHot) {
        FamilyUi::SetPushed("HotRank", false);
        m_rankPager.Layout(static_cast<int64_t>(m_honourRanking.size()));
        ListRanking(0);
    }
}

// The mirror of OnHonourRankClick. The flag is set before ListRanking because that draws what
// RankingShown returns.
void CFamilyDlg::OnHotRankClick() {
    const bool wasHonour = !m_hotRankingShown;
    m_hotRankingShown = true;
    FamilyUi::SetPushed("HotRank", true);
    if (wasHonour) {
        FamilyUi::SetPushed("HonourRank", false);
        m_rankPager.Layout(static_cast<int64_t>(m_hotFamilies.size()));
        ListRanking(0);
    }
}

// Both rankings share this pager and are held here in full, so turning a page only redraws from
// the row index (page - 1) * kFamilyRows.
void CFamilyDlg::OnRankPageClick(uintptr_t, uintptr_t control, uintptr_t) {
    const int page = m_rankPager.Click(m_rankPager.IndexOf(control));
    if (page > 0) {
        ListRanking((page - 1) * kFamilyRows);
    }
}

void CFamilyDlg::OnRankPagesLeft() {
    const int page = m_rankPager.Left();
    if (page > 0) {
        ListRanking((page - 1) * kFamilyRows);
    }
}

void CFamilyDlg::OnRankPagesRight() {
    // Counts the rows of the ranking on show, since the two can differ in length.
    const int page = m_rankPager.Right(static_cast<int64_t>(RankingShown().size()));
    if (page > 0) {
        ListRanking((page - 1) * kFamilyRows);
    }
}
