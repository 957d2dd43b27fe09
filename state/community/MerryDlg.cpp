/*
 * Runs the wedding dialog as a set of numbered pages: tab and back clicks only record a page
 * through SetPage, and Update later swaps the panels and the shared buttons. The send button acts
 * by page and asks for confirmation first; a proposal or divorce message is built before the
 * question and held in m_prepared, while a ring change is composed from the controls once
 * confirmed. Replies enter through OnNetMessage, which hands each to a handler that fills controls
 * or opens a box. Marital status is read from the local player's coupleLevel each time it is
 * needed.
 */
#include "state/community/MerryDlg.h"

#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/ItemBag.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityControls.h"
#include "state/community/CommunityUi.h"
#include "state/community/OutsideRoomPushes.h"
#include "system/File.h"

namespace {

using MerryUi = screenui::Controls<driven::kMerry>;

constexpr const char* kMerryWho = "CMerryDlg";
constexpr uint32_t kMerryFriendColour = 0xFF19004Du;
constexpr int kFoxMotion = 26;

// Zero stands for unmarried throughout this dialog. A missing local player reads the same way, so
// callers need no null check of their own.
uint8_t OwnRing() {
    const CPlayerInfo* me = screenui::Local();
    return me != nullptr ? me->coupleLevel : 0;
}

// Message 2000 has no body. The proposal and divorce acks end with it after any result they could
// read, refusals included.
void MerryRefresh() {
    CMsg ask;
    ask.ID(2000);
    screenui::Send(ask, 0);
}

} // namespace

CMerryDlg::CMerryDlg() {
    m_fade = true;
    m_scale = true;
}

// The message box belongs to the UI manager and can outlive this dialog, so both confirm handlers
// are taken off it; a later click would otherwise call into a destroyed object.
CMerryDlg::~CMerryDlg() {
    if (g_pZorUIMgr != nullptr) {
        if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
            box->m_results.Remove(MakeMemberDelegate(this, &CMerryDlg::OnRequestConfirm));
            box->m_results.Remove(MakeMemberDelegate(this, &CMerryDlg::OnRingChangeConfirm));
        }
        if (IsCreated()) { // one never shown has no screen to close
            g_pZorUIMgr->CloseDialogScreen();
        }
    }
}

void CMerryDlg::ShowExtraControls() {
    screenui::Show("AvatarFox", true);
}

void CMerryDlg::HideExtraControls() {
    screenui::Show("AvatarFox", false);
}

// The controls below are looked up by name in the layout, so OpenDialogScreen has to come before
// any Bind, Show or Find.
void CMerryDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    // The state screen stays on: its key catcher brings Esc to the hall (the shade keeps
    // the square's clicks away).
    g_pZorUIMgr->OpenDialogScreen(kLayout, false);
    // Every panel is hidden first, so only merry0 is left showing whatever visibility the layout
    // gives them.
    for (int p = 0; p < kPages; ++p) {
        screenui::Show(screenui::Named("merry%d", p), false);
    }
    screenui::Show("merry0", true);
    // All tab buttons share one handler, which works out the index from the control that fired.
    for (int t = 0; t < kTabs; ++t) {
        screenui::Bind(screenui::Named("button%d", t), 2,
                       MakeMemberDelegate(this, &CMerryDlg::OnTabClick));
    }
    ShowTabs();
    MerryUi::SetText("ApplicationType1", plat::Gbk("求婚申请"));
    MerryUi::SetText("ApplicationType2", plat::Gbk("离婚申请"));
    for (const char* cancel : {"CancelApplication1", "CancelApplication2"}) {
        screenui::Bind(cancel, 2, MakeMemberDelegate(this, &CMerryDlg::OnCancelApplicationClick));
        screenui::Show(cancel, false);
    }
    for (const char* back : {"back1", "back2", "back"}) {
        screenui::Bind(back, 2, MakeMemberDelegate(this, &CMerryDlg::OnBackClick));
    }
    screenui::Show("back1", false);
    screenui::Show("back2", false);
    // Close is bound through a base-class pointer so that the object and the method belong to the
    // same class.
    auto* self = static_cast<CDialogBase*>(this);
    for (const char* close : {"close", "quit", "quit1"}) {
        screenui::Bind(close, 2, MakeMemberDelegate(self, &CDialogBase::Close));
    }
    screenui::Bind("send", 2, MakeMemberDelegate(this, &CMerryDlg::OnSendClick));
    screenui::Bind("friend", 2, MakeMemberDelegate(this, &CMerryDlg::OnFriendClick));
    screenui::Bind("Ring", 2, MakeMemberDelegate(this, &CMerryDlg::OnRingClick));
    screenui::Bind("Ring1", 2, MakeMemberDelegate(this, &CMerryDlg::OnRing1Click));
    // Pairs a list with its pick handler, so one loop does the lookup and the null check for all
    // three.
    struct ListBinding {
        MerryUi::Name<Ctl2D::CCtlReportList> name;
        void (CMerryDlg::*pick)();
    };
    for (const ListBinding& b : {ListBinding{"Friend_List", &CMerryDlg::OnFriendPick},
                                 ListBinding{"Ring_List", &CMerryDlg::OnRingPick},
                                 ListBinding{"Ring_List1", &CMerryDlg::OnRing1Pick}}) {
        if (auto* list = MerryUi::Find<Ctl2D::CCtlReportList>(b.name)) {
            list->m_pressed.Append(MakeMemberDelegate(this, b.pick));
        }
    }
    for (const char* picker : {"WinFriend", "Ring_List", "Ring_List1"}) {
        screenui::Show(picker, false);
    }
    // The outer loop goes by ring number, so m_rings is sorted from 1 to 7 whatever the order of
    // the bag, and the break keeps one entry per number. A bag with two rings of number 3 and one
    // of number 1 gives two entries: 1, then 3.
    if (g_pItemBag != nullptr) {
        for (uint8_t ring = 1; ring <= 7; ++ring) {
            for (const BagItemRecord& item : g_pItemBag->Items()) {
                if (commui::RingOfItem(item.itemId) == ring) {
                    m_rings.push_back({ring, item.name});
                    break;
                }
            }
        }
    }
    // Both lists get their rows in the order of m_rings. PickRing depends on this, as it uses the
    // selected row directly as an index into m_rings; sorting or filtering one list would pick the
    // wrong ring.
    for (auto listName : MerryUi::Names<Ctl2D::CCtlReportList>{"Ring_List", "Ring_List1"}) {
        if (auto* list = MerryUi::Find<Ctl2D::CCtlReportList>(listName)) {
            for (const OwnedRing& r : m_rings) {
                list->AddItem(r.name.c_str(), false);
            }
            list->ClearSelection();
            list->UpdateScrollRange();
        }
    }
    MerryUi::SetText("RingNameNow", commui::RingName(OwnRing()));
    for (const char* hidden : {"back", "send", "quit"}) {
        screenui::Show(hidden, false);
    }
    screenui::Show("quit1", true);
    const CPlayerInfo* me = screenui::Local();
    // OnSendClick reads the partner's name back from this field for the divorce question. The
    // field is disabled below so that the player can't change it.
    MerryUi::SetEditText("EditNick", me != nullptr ? me->partnerName : "");
    screenui::Enable("EditNick", false);
    screenui::Enable("EditText", false);
    for (auto multi :
         MerryUi::Names<Ctl2D::CCtlEdit>{"EditChangeRingText", "EditMailText", "EditText"}) {
        if (auto* edit = MerryUi::Find<Ctl2D::CCtlEdit>(multi)) {
            edit->SetSingleLine(false);
        }
    }
    // The fox's model, mesh and motion are loaded with avatar.bin as the current archive. It must
    // be set back to UI.bin afterwards, since the current archive is shared state and the dialog
    // works with UI.bin.
    if (auto* fox = MerryUi::Find<Ctl2D::CCtlAvtShow>("AvatarFox")) {
        SetCurrentArc("Datas\\avatar.bin");
        fox->SetOffset(0, 100, 0);
        fox->m_freeScale = 5.0f;
        fox->SetModelFile("dance0001_fox.hrc", false);
        fox->SetPartMesh(0, "dance0001_fox.msh", false);
        fox->StartMotion(kFoxMotion);
        SetCurrentArc("Datas\\UI.bin");
    }
    // The friend rows arrive later, in message 2032, so OnFriendListAck fills the list and not
    // this method.
    CMsg friends;
    friends.ID(2031);
    screenui::Send(friends, 1);
    CMsg bag;
    bag.ID(7000);
    screenui::Send(bag, 0);
}

// Tabs 4 and 7 are hidden for everyone, 5 and 6 need a ring, and 3 needs the lack of one. An
// unmarried player sees 0, 1, 2 and 3; a married one sees 0, 1, 2, 5 and 6.
void CMerryDlg::ShowTabs() {
    const bool married = OwnRing() != 0;
    for (int t = 0; t < kTabs; ++t) {
        bool shown = t != 4 && t != 7;
        if ((t == 5 || t == 6) && !married) {
            shown = false;
        }
        if (t == 3 && married) {
            shown = false;
        }
        screenui::Show(screenui::Named("button%d", t), shown);
    }
}

// Records the page without touching a control, so a click handler can call it freely. If it is
// called several times before the next Update, the last page wins.
void CMerryDlg::SetPage(int32_t page) {
    m_page = page;
    m_pageChanged = 1;
}

void CMerryDlg::Update() {
    if (m_pageChanged == 0) {
        return;
    }
    // Cleared before the work, so the page is applied once and later frames return at the test
    // above.
    m_pageChanged = 0;
    for (int p = 0; p < kPages; ++p) {
        screenui::Show(screenui::Named("merry%d", p), p == m_page);
    }
    // These defaults fit the plain pages 1 to 3, which have back and quit only; the cases below
    // change just what differs.
    bool back = true, send = false, quit = true, quit1 = false, cancel1 = false, cancel2 = false;
    switch (m_page) {
    case 0:
        back = quit = false;
        quit1 = true;
        // The player may have married or divorced since the tabs were last set, so they are worked
        // out again on each return to the first page.
        ShowTabs();
        break;
    case 4:
    case 6:
    case 7:
        send = true;
        break;
    case 5:
        cancel1 = true;
        break;
    case 8:
        cancel2 = true;
        break;
    default:
        // A page outside 0 to 8 gets the same buttons as page 0, so quit1 remains as a way to
        // close the dialog.
        if (m_page > 8 || m_page < 0) {
            back = quit = false;
            quit1 = true;
        }
        break;
    }
    screenui::Show("back", back);
    screenui::Show("send", send);
    screenui::Show("quit", quit);
    screenui::Show("quit1", quit1);
    screenui::Show("CancelApplication1", cancel1);
    screenui::Show("CancelApplication2", cancel2);
    // The address and mail text accept typing on these two pages only; on page 4 OnSendClick reads
    // both into the proposal.
    const bool edits = m_page == 4 || m_page == 6;
    screenui::Enable("EditMailAddress", edits);
    screenui::Enable("EditMailText", edits);
}

// The event carries the control's address as an integer. Each button is converted to IControl
// before the comparison, because a cast to a base class can shift the pointer and the unconverted
// address might then not match. A control that is no tab button is ignored.
void CMerryDlg::OnTabClick(uintptr_t, uintptr_t control, uintptr_t) {
    for (int t = 0; t < kTabs; ++t) {
        Ctl2D::CCtlBase* button = screenui::Find(screenui::Named("button%d", t));
        if (button != nullptr &&
            reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(button)) == control) {
            OnTab(t);
            return;
        }
    }
}

// Tab n opens page n + 1: tab 3 leads to the proposal on page 4, tab 5 to the divorce on page 6
// and tab 6 to the ring change on page 7. The marital checks are repeated here because the status
// can change after ShowTabs last ran.
void CMerryDlg::OnTab(int tab) {
    const bool married = OwnRing() != 0;
    if (tab == 5 && !married) {
        screenui::Box(1, "您的离婚申请已递交，离婚成功。");
        return;
    }
    if (tab == 6 && !married) {
        screenui::Box(1, "您尚未结婚,不能更换戒指");
        return;
    }
    MerryUi::SetText("RingNameNow", commui::RingName(OwnRing()));
    SetPage(tab + 1);
}

void CMerryDlg::OnBackClick() {
    SetPage(0);
}

// Toggles the picker, so a second click puts it away without a choice; the two ring buttons below
// work the same way.
void CMerryDlg::OnFriendClick() {
    screenui::Show("WinFriend", !screenui::IsShown("WinFriend"));
}

void CMerryDlg::OnRingClick() {
    screenui::Show("Ring_List", !screenui::IsShown("Ring_List"));
}

void CMerryDlg::OnRing1Click() {
    screenui::Show("Ring_List1", !screenui::IsShown("Ring_List1"));
}

// The picker closes only when PickFriend reports success; otherwise it stays open for another try.
void CMerryDlg::OnFriendPick() {
    if (commui::PickFriend(MerryUi::Find<Ctl2D::CCtlReportList>("Friend_List"),
                           MerryUi::Find<Ctl2D::CCtlEdit>("EditMailAddress"))) {
        screenui::Show("WinFriend", false);
    }
}

// Turns the selected row into the ring to send. Both ring lists store their choice in
// m_chosenRing, and the label shows the bag item's name for it.
void CMerryDlg::PickRing(Ctl2D::CCtlReportList* list, Ctl2D::CCtlLabel* label) {
    // A missing list counts as row -1, so the return below covers null too and the SetVisible call
    // at the end needs no check.
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= m_rings.size()) {
        return;
    }
    m_chosenRing = m_rings[static_cast<std::size_t>(row)].ring;
    if (label != nullptr) {
        label->SetText(m_rings[static_cast<std::size_t>(row)].name.c_str());
    }
    list->SetVisible(false);
}

void CMerryDlg::OnRingPick() {
    PickRing(MerryUi::Find<Ctl2D::CCtlReportList>("Ring_List"),
             MerryUi::Find<Ctl2D::CCtlLabel>("RingName"));
}

void CMerryDlg::OnRing1Pick() {
    PickRing(MerryUi::Find<Ctl2D::CCtlReportList>("Ring_List1"),
             MerryUi::Find<Ctl2D::CCtlLabel>("RingNameChange"));
}

// Nothing is sent from here. Each branch checks its input and opens a question, and the message
// goes out from the confirm handler attached to that box. On pages other than 4, 6 and 7 a click
// has no effect.
void CMerryDlg::OnSendClick() {
    if (m_page == 4) {
        const std::string nick = MerryUi::EditText("EditMailAddress");
        if (nick.empty()) {
            screenui::Box(1, "收件人不能为空");
            return;
        }
        // Zero means that no ring has been picked yet, since the numbers in m_rings start at 1.
        if (m_chosenRing == 0) {
            screenui::Box(1, "请选择求婚用的对戒");
            return;
        }
        // Built now and not on confirmation, so what is sent is the nick, vow and ring the
        // question was asked about, even if the controls change meanwhile. Another send replaces a
        // message still waiting here.
        m_prepared = std::make_unique<CMsg>();
        m_prepared->ID(6500) << nick << MerryUi::EditText("EditMailText") << m_chosenRing;
        const std::string question =
            commui::ComposeBounded(256, plat::Gbk("确定要向%s求婚吗？"), nick.c_str());
        if (CNoticeBoxDlg* box = screenui::BoxGbk(3, question.c_str())) {
            box->m_results.Append(MakeMemberDelegate(this, &CMerryDlg::OnRequestConfirm));
        }
    } else if (m_page == 6) {
        // The name serves the check and the question only; the message itself carries just the
        // text.
        const std::string spouse = MerryUi::EditText("EditNick");
        if (spouse.empty()) {
            screenui::Box(1, "收件人不能为空");
            return;
        }
        m_prepared = std::make_unique<CMsg>();
        m_prepared->ID(6502) << MerryUi::EditText("EditText");
        const std::string question =
            commui::ComposeBounded(256, plat::Gbk("确定要和%s离婚吗？"), spouse.c_str());
        if (CNoticeBoxDlg* box = screenui::BoxGbk(3, question.c_str())) {
            box->m_results.Append(MakeMemberDelegate(this, &CMerryDlg::OnRequestConfirm));
        }
    } else if (m_page == 7) {
        if (m_chosenRing == OwnRing()) {
            screenui::Box(1, "请选择与当前使用的不同的戒指");
            return;
        }
        // Nothing is prepared for a ring change: OnRingChangeConfirm reads the chosen ring and the
        // text when the answer comes.
        if (CNoticeBoxDlg* box = screenui::Box(3, "确定要换戒指吗？")) {
            box->m_results.Append(MakeMemberDelegate(this, &CMerryDlg::OnRingChangeConfirm));
        }
    }
}

// Serves both the proposal and the divorce. The message is moved out before the answer is looked
// at, so every answer empties m_prepared: a refusal discards the message, and a repeated call
// finds null and sends nothing.
void CMerryDlg::OnRequestConfirm(uintptr_t result) {
    std::unique_ptr<CMsg> prepared = std::move(m_prepared);
    if (result == CNoticeBoxDlg::kOk && prepared != nullptr) {
        screenui::Send(*prepared, 1);
    }
}

void CMerryDlg::OnRingChangeConfirm(uintptr_t result) {
    if (result != CNoticeBoxDlg::kOk) {
        return;
    }
    CMsg change;
    change.ID(6506) << m_chosenRing << MerryUi::EditText("EditChangeRingText");
    screenui::Send(change, 0);
}

void CMerryDlg::OnCancelApplicationClick() {
    // Either answer leaves the application as it is: nothing is sent.
    screenui::Box(3, "确定要取消申请吗");
}

// Messages 6501 and 6507 have two uses: a result for the player who asked, or, when the first
// value is 1, a request from the other player, which COutsideRoomPushes turns into a question. The
// handlers here therefore show no box for 1.
void CMerryDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2032:
        OnFriendListAck(msg);
        break;
    case 6501:
        OnProposeAck(msg);
        break;
    case 6503:
        OnDivorceAck(msg);
        break;
    case 6507:
        OnRingChangeRequestAck(msg);
        break;
    case 6513:
        OnApplicationInfo(msg);
        break;
    default:
        break;
    }
}

// The names are read in full before the list is touched, so a message that can't be read leaves
// the present rows alone.
void CMerryDlg::OnFriendListAck(CMsg& msg) {
    std::vector<std::string> names;
    if (!commui::ReadFriendNames(msg, kMerryWho, names)) {
        return;
    }
    auto* list = MerryUi::Find<Ctl2D::CCtlReportList>("Friend_List");
    if (list == nullptr) {
        return;
    }
    commui::FillFriendRows(*list, names, kMerryFriendColour);
    list->ClearSelection();
}

void CMerryDlg::OnProposeAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (result == 1) { // a proposal to this player: read whole, so that a cut one is left
        char field[100];
        r.Text(field);
        r.Get<uint8_t>();
        r.Text(field);
    }
    if (!r.Ok()) {
        return; // the owning state read it first and reported it
    }
    // Only a sent proposal returns to the first page. After a refusal the page stays, so the
    // player can change the entries and send again.
    if (result == 0) {
        screenui::Box(1, "您的求婚已发送,请耐心等待回复");
        SetPage(0);
    } else if (result != 1) {
        screenui::Box(1, MarryRefusalText(result));
    }
    MerryRefresh();
}

void CMerryDlg::OnDivorceAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kMerryWho, &result)) {
        return;
    }
    static const char* const kTexts[3] = {"您的离婚申请已递交，离婚成功。",
                                          "离婚必须拥有忘情水,请去商城购买",
                                          "您尚未结婚,不能进行离婚"};
    // Results count down from 0, so negating one gives its index: -1 picks kTexts[1], about the
    // item a divorce needs. Other values show no box, but the refresh below is still sent.
    if (result <= 0 && result >= -2) {
        screenui::Box(1, kTexts[-result]);
    }
    MerryRefresh();
}

void CMerryDlg::OnRingChangeRequestAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        return; // the owning state read it first and reported it
    }
    static const char* const kTexts[6] = {
        "更换戒指申请成功，请等待配偶回复",     "您尚未结婚,不能更换戒指",
        "您没有新戒指",                         "结婚双方需同时在线且处于同一频道中",
        "对方正处于游戏房间中，无法对其发出申请", "对方没有您所指定的结婚戒指，不能更换"};
    // Negated index again, here for 0 to -5: -3 picks kTexts[3], that both spouses must be online
    // in the same channel. A result of 1 is the spouse's request and is left to the other handler.
    if (result <= 0 && result >= -5) {
        screenui::Box(1, kTexts[-result]);
    } else if (result != 1) {
        screenui::Box(1, "未知错误。");
    }
}

// The kind decides which fields follow: a name, a byte and a time for 1 and 2, a byte and a string
// for 3. Fields that aren't shown are still read, so that the check below covers the whole body
// before any label changes.
void CMerryDlg::OnApplicationInfo(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t kind = r.Get<uint8_t>();
    char name[100] = {};
    char time[100] = {};
    if (kind == 1 || kind == 2) {
        r.Text(name);
        r.Get<uint8_t>();
        r.Text(time);
    } else if (kind == 3) {
        r.Get<uint8_t>();
        r.String();
    }
    if (!r.Ok()) {
        r.Drop(kMerryWho);
        return;
    }
    // The digit in the label names matches the kind, so kind 2 fills Name2 and ApplicationTime2,
    // the divorce side. Kinds 0 and 3 leave the screen as it is.
    if (kind == 1 || kind == 2) {
        MerryUi::SetText(kind == 1 ? MerryUi::Name<Ctl2D::CCtlLabel>("Name1") : "Name2", name);
        MerryUi::SetText(kind == 1 ? MerryUi::Name<Ctl2D::CCtlLabel>("ApplicationTime1")
                                   : "ApplicationTime2",
                         time);
    } else if (kind != 0 && kind != 3) {
        screenui::Box(1, "未知错误。");
    }
}
