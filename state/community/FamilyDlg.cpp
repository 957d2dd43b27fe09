/*
 * Runs the family window from its bound controls and from server replies. Clicks turn into
 * numbered requests, some of them after a confirmation box, and OnNetMessage hands each known
 * reply to a handler that fills labels or shows a result box. Page changes go through SetPage,
 * which only records the page; Update later shows and hides the windows. The information reply
 * 7505 feeds three different views, picked by the family name, the current page and the player's
 * family place. Initialize has to open the layout before the other methods can find their
 * controls.
 */
#include "state/community/FamilyDlg.h"

#include <cstdio>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/WordFilter.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "system/File.h"
#include "system/Gbk936.h"

namespace {

// Passed with each read of a reply, so a dropped message can be traced to this dialog.
constexpr const char* kFamilyWho = "CFamilyDlg";

// For requests that consist of an id alone; requests with fields are built where they are sent.
void FamilySend(uint16_t id, int flag) {
    CMsg msg;
    msg.ID(id);
    screenui::Send(msg, flag);
}

// Gives a control as the number the click handlers receive in their control argument. The cast to
// IControl comes before the conversion to an integer because a base subobject may sit at another
// address than the CCtlBase pointer. A missing control gives 0.
uintptr_t FamilyAddress(const std::string& name) {
    Ctl2D::CCtlBase* c = screenui::Find(name);
    return c != nullptr ? reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c)) : 0;
}

} // namespace

CFamilyDlg::CFamilyDlg() = default;

// The message box belongs to the UI manager and can outlive this dialog, while its delegates hold
// a plain this. A handler left in the list would be called on a destroyed object when the box is
// answered, so a handler newly given to Confirm must also be added to this list.
CFamilyDlg::~CFamilyDlg() {
    if (g_pZorUIMgr != nullptr) {
        if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
            for (void (CFamilyDlg::*h)(uintptr_t) :
                 {&CFamilyDlg::OnCloseConfirm, &CFamilyDlg::SendPendingRequest,
                  &CFamilyDlg::OnExpelConfirm, &CFamilyDlg::OnApproveConfirm,
                  &CFamilyDlg::OnRefuseConfirm, &CFamilyDlg::OnQuitConfirm,
                  &CFamilyDlg::OnCancelApplicationConfirm}) {
                box->m_results.Remove(MakeMemberDelegate(this, h));
            }
        }
        // Initialize may have returned before opening the layout, so the screen is closed only for
        // a dialog that was created.
        if (IsCreated()) {
            g_pZorUIMgr->CloseDialogScreen();
        }
    }
}

std::string CFamilyDlg::GetLabelText(FamilyUi::Name<Ctl2D::CCtlLabel> name) {
    auto* label = FamilyUi::Find<Ctl2D::CCtlLabel>(name);
    return label != nullptr ? label->GetText() : std::string();
}

// The layout is opened first since the binding, showing and enabling below look controls up by
// name. Without a UI manager nothing is bound or sent.
void CFamilyDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    SetCurrentUIFolder(kEmblemFolder);
    // Two helpers for two handler shapes: this one for buttons with a handler of their own, bind3
    // for numbered groups that share one handler and need the control argument to tell which
    // button was clicked.
    auto bind = [this](const std::string& name, void (CFamilyDlg::*h)()) {
        screenui::Bind(name, 2, MakeMemberDelegate(this, h));
    };
    auto bind3 = [this](const std::string& name,
                        void (CFamilyDlg::*h)(uintptr_t, uintptr_t, uintptr_t)) {
        screenui::Bind(name, 2, MakeMemberDelegate(this, h));
    };
    screenui::Show("WinMain", true);
    // The start state is set directly, without SetPage: page 0 shown and its button down, in step
    // with the initial m_page of 0.
    for (int p = 0; p < kPages; ++p) {
        screenui::Show(screenui::Named("Family%d", p), p == 0);
        bind3(screenui::Named("Button%d", p), &CFamilyDlg::OnTabClick);
        FamilyUi::SetPushed({"Button%d", p}, p == 0);
    }
    bind3("JoinFamily", &CFamilyDlg::OnTabClick);
    bind("Close", &CFamilyDlg::OnCloseClick);
    bind("Accept", &CFamilyDlg::OnAcceptClick);
    bind("Check", &CFamilyDlg::OnNameCheckClick);
    bind("Apply", &CFamilyDlg::OnCreateClick);
    bind("Cancel", &CFamilyDlg::OnCreateCancelClick);
    for (int i = 0; i < kEmblemPreviews; ++i) {
        bind3(screenui::Named("emblemcheck%d", i), &CFamilyDlg::OnEmblemCheck);
        FamilyUi::SetPushed({"emblemcheck%d", i}, false);
    }
    if (auto* bar = FamilyUi::Find<Ctl2D::CCtlScrollBar>("checkscroll")) {
        bar->ChangeList().Append(MakeMemberDelegate(this, &CFamilyDlg::OnEmblemScroll));
    }
    bind("familyinfo", &CFamilyDlg::OnInfoTabClick);
    bind("familyMem", &CFamilyDlg::OnMemberTabClick);
    bind("familyAffice", &CFamilyDlg::OnNoticeTabClick);
    // Must agree with the initial m_ownView, Notice, just as the pushed "Mem" below agrees with
    // m_applicantsShown being false.
    FamilyUi::SetPushed("familyAffice", true);
    bind("FamilyQuit", &CFamilyDlg::OnQuitClick);
    bind("Mem", &CFamilyDlg::OnMembersClick);
    bind("PrepMem", &CFamilyDlg::OnApplicantsClick);
    FamilyUi::SetPushed("Mem", true);
    for (int i = 0; i < kMemberRows; ++i) {
        bind3(screenui::Named("Select%d", i), &CFamilyDlg::OnSelectClick);
    }
    bind("SelectAll", &CFamilyDlg::OnSelectAllClick);
    for (int i = 0; i < CFamilyPager::kButtons; ++i) {
        bind3(screenui::Named("MemNum%d", i), &CFamilyDlg::OnMemberPageClick);
        bind3(screenui::Named("Num%d", i), &CFamilyDlg::OnFamilyPageClick);
        bind3(screenui::Named("RankNum%d", i), &CFamilyDlg::OnRankPageClick);
        // Button indexes start at 0 and page numbers at 1, so button 0 is labelled 1.
        m_familyPager.SetLabel(i, i + 1);
        m_rankPager.SetLabel(i, i + 1);
    }
    bind("MemLeft", &CFamilyDlg::OnMemberPagesLeft);
    bind("MemRight", &CFamilyDlg::OnMemberPagesRight);
    bind("disemploy", &CFamilyDlg::OnExpelClick);
    bind("pass", &CFamilyDlg::OnApproveClick);
    bind("refuse", &CFamilyDlg::OnRefuseClick);
    // Any change of the title or the text marks the notice as edited, which makes OnCloseClick ask
    // before closing.
    for (auto edit : FamilyUi::Names<Ctl2D::CCtlEdit>{"AfficeTitle", "AfficeText"}) {
        if (auto* box = FamilyUi::Find<Ctl2D::CCtlEdit>(edit)) {
            box->ChangeList().Append(MakeMemberDelegate(this, &CFamilyDlg::OnNoticeEdited));
        }
    }
    bind("afficeChange", &CFamilyDlg::OnNoticeChangeClick);
    bind("CancelApplication", &CFamilyDlg::OnCancelApplicationClick);
    bind("Left", &CFamilyDlg::OnFamilyPagesLeft);
    bind("Right", &CFamilyDlg::OnFamilyPagesRight);
    bind("Search", &CFamilyDlg::OnSearchClick);
    bind("Join1", &CFamilyDlg::OnJoinListClick);
    bind("Detail1", &CFamilyDlg::OnDetailListClick);
    bind("FamilyJoin1", &CFamilyDlg::OnJoinInfoClick);
    bind("FamilyBack1", &CFamilyDlg::OnInfoBackClick);
    bind("FamilyBack2", &CFamilyDlg::OnInfoBackClick);
    bind("HonourRank", &CFamilyDlg::OnHonourRankClick);
    bind("HotRank", &CFamilyDlg::OnHotRankClick);
    bind("RankLeft", &CFamilyDlg::OnRankPagesLeft);
    bind("RankRight", &CFamilyDlg::OnRankPagesRight);
    bind("Join2", &CFamilyDlg::OnJoinRankClick);
    bind("Detail2", &CFamilyDlg::OnDetailRankClick);

    // Notice editing is for the family head. An absent player record counts as not being head, so
    // the three controls are then locked as well.
    const CPlayerInfo* me = screenui::Local();
    const bool head = me != nullptr && me->familyPost == kHeadRank;
    if (!head) {
        FamilyUi::SetPushed("afficeChange", true);
        screenui::Enable("afficeChange", false);
        screenui::Enable("AfficeTitle", false);
        screenui::Enable("AfficeText", false);
    }
    HideRowChecks();
    screenui::Show("disemploy", false);
    screenui::Show("pass", false);
    screenui::Show("refuse", false);
    screenui::Show("WinFamilyInfo", false);
    FamilyUi::SetText("ApplicationType", plat::Gbk("加入家族申请"));
    ShowEmblems(0);
    // The position is the emblem id of the first preview. At the maximum of 42 the eight previews
    // show 42 to 49, so 49 is the highest emblem that can be chosen here. Changing kEmblemPreviews
    // or kEmblemScrollMax moves that limit.
    if (auto* bar = FamilyUi::Find<Ctl2D::CCtlScrollBar>("checkscroll")) {
        bar->SetRange(0, kEmblemScrollMax);
        bar->m_step = 4;
        bar->SetPos(bar->GetPos());
    }
    g_pZorUIMgr->EnableStateScreen(false);
    FamilySend(7523, 1);
}

// Preview i shows emblem first + i: with first at 5 the eight previews load big5.an to big12.an.
// The folder is set again on each call because the animation names carry no path and the current
// folder is shared state.
void CFamilyDlg::ShowEmblems(int first) {
    SetCurrentUIFolder(kEmblemFolder);
    for (int i = 0; i < kEmblemPreviews; ++i) {
        if (auto* preview = FamilyUi::Find<Ctl2D::CCtlStatic>({"emblem%d", i})) {
            if (Ctl2D::CEftAnimation* bg = preview->GetBackground()) {
                char name[32];
                std::snprintf(name, sizeof name, "big%d.an", first + i);
                bg->SetAnimation(name);
            }
        }
    }
}

// A family request is answered under the id that follows its own: 7500 by 7501, 7504 by 7505. Ids
// not listed are ignored.
void CFamilyDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 7501: OnCreateCheckAck(msg); break;
    case 7503: OnCreateAck(msg); break;
    case 7505: OnFamilyInfoAck(msg); break;
    case 7507: OnQuitAck(msg); break;
    case 7509: OnMemberListAck(msg); break;
    case 7511: OnApplyAck(msg); break;
    case 7513: OnExpelAck(msg); break;
    case 7515: OnDecideAck(msg); break;
    case 7517: OnFamilyPageAck(msg); break;
    case 7519: OnFamilyListsAck(msg); break;
    case 7524: OnTotalsAck(msg); break;
    case 7526: OnNameCheckAck(msg); break;
    case 7528: OnSearchAck(msg); break;
    case 7532: OnCancelApplicationAck(msg); break;
    case 7534: OnNoticeAck(msg); break;
    default: break;
    }
}

// Takes effect on screen at the next Update. Until then m_page already holds the new page while
// the old windows still show, so reply handlers that test m_page see the new one.
void CFamilyDlg::SetPage(int32_t page) {
    m_page = page;
    m_pageSwitch = true;
}

void CFamilyDlg::Update() {
    if (!m_pageSwitch) {
        return;
    }
    // Every switch puts page 0 back to the rules, so a founding form left open is closed even when
    // the switch goes to page 0 itself, as after a successful founding.
    screenui::Show("WinRule", true);
    screenui::Show("WinCreate", false);
    for (int p = 0; p < kPages; ++p) {
        FamilyUi::SetPushed({"Button%d", p}, p == m_page);
        screenui::Show(screenui::Named("Family%d", p), p == m_page);
    }
    m_pageSwitch = false;
}

// All the tab buttons share this handler and are told apart by address. "JoinFamily" is a second
// way to page 2; a control that matches none does nothing.
void CFamilyDlg::OnTabClick(uintptr_t, uintptr_t control, uintptr_t) {
    if (control == FamilyAddress("JoinFamily")) {
        OnTab(2);
        return;
    }
    for (int p = 0; p < kPages; ++p) {
        if (control == FamilyAddress(screenui::Named("Button%d", p))) {
            OnTab(p);
            return;
        }
    }
}

void CFamilyDlg::OnTab(int page) {
    if (page < 0 || page >= kPages) {
        return;
    }
    // A player whose application is still pending also has a family name, so page 1 opens for them
    // and OnFamilyInfoAck then shows the application instead of the family.
    const CPlayerInfo* me = screenui::Local();
    const bool hasFamily = me != nullptr && me->familyName[0] != '\0';
    if (page == 1 && !hasFamily) {
        screenui::Box(1, "您没有家族");
        FamilyUi::SetPushed({"Button%d", 1}, false);
        return;
    }
    for (int p = 0; p < kPages; ++p) {
        FamilyUi::SetPushed({"Button%d", p}, p == page);
    }
    // Search mode ends even when the clicked page is already showing; the return below skips just
    // the switch and the new request.
    m_searchMode = false;
    m_searchFound = 0;
    if (FamilyVisible(screenui::Named("Family%d", page))) {
        return;
    }
    SetPage(page);
    if (page == 1) {
        // me cannot be null here: page 1 was refused above unless the player record exists and
        // names a family.
        CMsg ask;
        ask.ID(7504);
        ask << me->familyName;
        screenui::Send(ask, 1);
    } else if (page == 2) {
        screenui::Show("WinFamilyList", true);
        screenui::Show("WinFamilyInfo", false);
        CMsg ask;
        ask.ID(7516);
        ask << uint32_t{0};
        screenui::Send(ask, 1);
    } else if (page == 4) {
        // The rankings are not requested here. The page starts from the honour ranking already
        // held in m_honourRanking, with its first row on top; an empty ranking gives the pager a
        // count of 0.
        screenui::Show("WinFamilyRank", true);
        screenui::Show("WinFamilyInfo", false);
        FamilyUi::SetPushed("HonourRank", true);
        FamilyUi::SetPushed("HotRank", false);
        m_hotRankingShown = false;
        m_rankPager.Layout(static_cast<int64_t>(m_honourRanking.size()));
        ListRanking(0);
    }
}

// An edited notice that was not accepted by the server would be lost on closing, hence the
// question; with no edits the window closes at once.
void CFamilyDlg::OnCloseClick() {
    if (!m_noticeDirty) {
        Close();
        return;
    }
    Confirm(plat::Gbk("确定退出，而不改变修改？"), &CFamilyDlg::OnCloseConfirm);
}

void CFamilyDlg::OnCloseConfirm(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk) {
        Close();
    }
}

void CFamilyDlg::OnEscape() {
    if (FamilyVisible("WinFamilyInfo")) {
        OnInfoBackClick();
        return;
    }
    Close();
}

// The handler gets the answer whichever button was used, so each handler has to test for kOk
// itself. If no box can be opened, nothing is asked and the action does not happen.
void CFamilyDlg::Confirm(const std::string& gbkQuestion, void (CFamilyDlg::*handler)(uintptr_t)) {
    if (CNoticeBoxDlg* box = screenui::BoxGbk(3, gbkQuestion.c_str())) {
        box->m_results.Append(MakeMemberDelegate(this, handler));
    }
}

// The request is moved out before the answer is tested, so m_pending is empty after either answer:
// a refusal discards the request and a second call cannot send it again.
void CFamilyDlg::SendPendingRequest(uintptr_t result) {
    std::unique_ptr<CMsg> pending = std::move(m_pending);
    if (result == CNoticeBoxDlg::kOk && pending != nullptr) {
        screenui::Send(*pending, 1);
    }
}

// Page 0: the rules and the founding form.

void CFamilyDlg::OnAcceptClick() {
    FamilySend(7500, 1);
}

// The form is shown directly rather than through SetPage, because the Update that follows a
// SetPage would bring the rules back.
void CFamilyDlg::OnCreateCheckAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kFamilyWho, &result)) {
        return;
    }
    switch (result) {
    case 0:
        screenui::Show("WinRule", false);
        screenui::Show("WinCreate", true);
        break;
    case -1: screenui::Box(1, "您的等级尚未达到要求"); break;
    case -2: screenui::Box(1, "尚未开放家族功能"); break;
    case -3: screenui::Box(1, "已加入其他家族"); break;
    case -4: screenui::Box(1, "申请家族请准备家族创建卡,在商城中可以购买获得"); break;
    case -5: screenui::Box(1, "已申请加入其他家族"); break;
    default: break;
    }
}

void CFamilyDlg::OnCreateCancelClick() {
    screenui::Show("WinRule", true);
    screenui::Show("WinCreate", false);
}

// The delegate carries the position as an unsigned word; going through intptr_t restores a signed
// value before it is narrowed to int.
void CFamilyDlg::OnEmblemScroll(uintptr_t, uintptr_t position) {
    ShowEmblems(static_cast<int>(static_cast<intptr_t>(position)));
}

// Makes the check buttons act as one choice: the clicked one goes down and the others come up.
// OnCreateClick relies on this when it takes the first pushed button.
void CFamilyDlg::OnEmblemCheck(uintptr_t, uintptr_t control, uintptr_t) {
    for (int i = 0; i < kEmblemPreviews; ++i) {
        FamilyUi::SetPushed({"emblemcheck%d", i},
                            FamilyAddress(screenui::Named("emblemcheck%d", i)) == control);
    }
}

namespace {

// A '%' anywhere but first (the server may read the name as a format).
bool FamilyNamePercentRefused(const std::string& gbk) {
    // Walks by character, two bytes after a GBK lead byte, so a second byte is never tested on its
    // own. "%ab" passes, "a%b" and "%%" are refused. A lead byte at the very end moves i past the
    // size and ends the loop.
    for (std::size_t i = 0; i < gbk.size();) {
        if (gbk[i] == '%' && i != 0) {
            return true;
        }
        i += plat::IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) ? 2 : 1;
    }
    return false;
}

std::string FamilyFiltered(const std::string& gbk) {
    std::string out;
    g_wordFilter.Filter(out, gbk.c_str());
    return out;
}

} // namespace

void CFamilyDlg::OnNameCheckClick() {
    const std::string name = FamilyUi::EditText("EditFamilyName");
    if (name.empty()) {
        screenui::Box(1, "请输入家族名称");
        return;
    }
    const std::string filtered = FamilyFiltered(name);
    if (!filtered.empty() && FamilyNamePercentRefused(filtered)) {
        screenui::Box(1, "家族名称包含非法字符，请重新输入");
        return;
    }
    CMsg ask;
    ask.ID(7525);
    ask << filtered;
    screenui::Send(ask, 1);
}

// The answer is information for the player alone: nothing is stored, and OnCreateClick neither
// needs nor consults an earlier check.
void CFamilyDlg::OnNameCheckAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kFamilyWho, &result)) {
        return;
    }
    if (result == 0) {
        screenui::Box(1, "此家族名称可以使用");
    } else if (result == -1) {
        screenui::Box(1, "家族名称不合法或已被使用");
    }
}

// The checks run in a fixed order and the first that fails picks the message: emblem, name,
// slogan, introduction, then forbidden characters. A name that the word filter would alter is
// refused, not sent in altered form.
void CFamilyDlg::OnCreateClick() {
    int checked = -1;
    for (int i = 0; i < kEmblemPreviews && checked < 0; ++i) {
        if (FamilyUi::IsPushed({"emblemcheck%d", i})) {
            checked = i;
        }
    }
    const std::string name = FamilyUi::EditText("EditFamilyName");
    const std::string slogan = FamilyUi::EditText("EditSlogan");
    const std::string intro = FamilyUi::EditText("EditIntro");
    const char* refusal = nullptr;
    if (checked < 0) {
        refusal = "请选择家族徽章";
    } else if (name.empty()) {
        refusal = "请输入家族名称";
    } else if (slogan.empty()) {
        refusal = "请输入家族口号";
    } else if (intro.empty()) {
        refusal = "请输入家族简介";
    } else if (FamilyFiltered(name) != name || FamilyNamePercentRefused(name)) {
        refusal = "家族名称包含非法字符，请重新输入";
    }
    if (refusal != nullptr) {
        screenui::Box(1, refusal);
        return;
    }
    // The emblem id is the scroll position plus the index of the pushed button: position 10 with
    // button 3 down sends 13, the emblem previewed from big13.an. Without a scroll bar the
    // position counts as 0.
    int first = 0;
    if (auto* bar = FamilyUi::Find<Ctl2D::CCtlScrollBar>("checkscroll")) {
        first = bar->GetPos();
    }
    // The request is filled before the question is shown, so it carries the values that were
    // checked, whatever happens to the edits meanwhile. A request still waiting from before is
    // replaced.
    m_pending = std::make_unique<CMsg>();
    m_pending->ID(7502);
    *m_pending << name << slogan << intro << static_cast<uint16_t>(checked + first);
    // The typed name is already GBK and is joined as it is; only the literals around it are
    // converted.
    const std::string question = plat::Gbk("确定要建立“") + name + plat::Gbk("”家族吗？");
    Confirm(question, &CFamilyDlg::SendPendingRequest);
}

// Success returns to page 0, where Update closes the form. After a refusal the form stays as
// typed, so the player can correct it and try again.
void CFamilyDlg::OnCreateAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kFamilyWho, &result)) {
        return;
    }
    switch (result) {
    case 0:
        screenui::Box(1, "家族创建成功！");
        SetPage(0);
        FamilySend(2000, 0);
        break;
    case -1: screenui::Box(1, "家族信息错误"); break;
    case -2: screenui::Box(1, "家族名称已经存在,请重新申请"); break;
    case -5: screenui::Box(1, "数据库错误"); break;
    default: break;
    }
}

// The information of a family: the own (page 1) or another (pages 2 and 4).

void CFamilyDlg::OnFamilyInfoAck(CMsg& msg) {
    SetCurrentUIFolder(kEmblemFolder);
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (result != 0) {
        return;
    }
    const std::string name = r.String();
    FamilyRecord rec;
    MbsCopy(rec.name, sizeof rec.name, name.c_str());
    CFamilyInfo::ReadInfo(r, rec);
    const CPlayerInfo* me = screenui::Local();
    const bool own = me != nullptr && name == me->familyName;
    if (own && m_page == 1) {
        CFamilyInfo::ReadNotice(r, rec);
    }
    // Tested after the last read and before anything is shown or stored, so a message that is too
    // short leaves the window and the saved family unchanged.
    if (!r.Ok()) {
        r.Drop(kFamilyWho);
        return;
    }
    // On page 1, a family place of 0 means the application is still pending. A reply that arrives
    // after the player has moved to page 0 or 3 is read and then ignored.
    if (own && m_page == 1 && me->familyPost != 0) {
        ShowOwnFamily(rec);
    } else if (own && m_page == 1) {
        ShowApplication();
    } else if (m_page == 2 || m_page == 4) {
        ShowOtherFamily(rec);
    }
}

namespace {

void FamilyEmblem(FamilyUi::Name<Ctl2D::CCtlStatic> control, uint16_t emblem) {
    auto* preview = FamilyUi::Find<Ctl2D::CCtlStatic>(control);
    if (Ctl2D::CEftAnimation* bg = preview != nullptr ? preview->GetBackground() : nullptr) {
        char name[32];
        std::snprintf(name, sizeof name, "big%u.an", unsigned{emblem});
        bg->SetAnimation(name);
    }
}

void FamilyNumber(FamilyUi::Name<Ctl2D::CCtlLabel> control, int64_t value) {
    FamilyUi::SetText(control, std::to_string(value).c_str());
}

// kUnranked is a marker, not a place, so it is shown as a text saying the family is outside the
// ranking.
void FamilyRankText(FamilyUi::Name<Ctl2D::CCtlLabel> control, int32_t rank) {
    if (rank == FamilyRecord::kUnranked) {
        FamilyUi::SetText(control, plat::Gbk("排行榜外"));
    } else {
        FamilyNumber(control, rank);
    }
}

} // namespace

// Assigning the whole record would replace the stored member and applicant rows with those of rec,
// so they are moved aside first and put back afterwards.
void CFamilyDlg::ShowOwnFamily(const FamilyRecord& rec) {
    if (g_pFamilyInfo != nullptr) {
        FamilyRecord& own = g_pFamilyInfo->Family();
        std::vector<FamilyMemberRow> members = std::move(own.members);
        std::vector<FamilyMemberRow> applicants = std::move(own.applicants);
        own = rec;
        own.members = std::move(members);
        own.applicants = std::move(applicants);
    }
    FamilyEmblem("FamilyEmblem", rec.emblemId);
    FamilyUi::SetText("FamilyName", rec.name);
    FamilyNumber("Member", rec.memberCount);
    FamilyNumber("Honour", rec.honour);
    FamilyRankText("Rank", rec.rank);
    FamilyUi::SetText("Shaikh", rec.headName);
    FamilyUi::SetText("Slogan", rec.slogan);
    FamilyUi::SetText("Introduce", rec.introduction);
    // Both edits report changes to OnNoticeEdited, so they have to be filled before m_noticeDirty
    // is cleared; otherwise loading a notice could count as editing it.
    FamilyUi::SetEditText("AfficeTitle", rec.noticeTitle);
    FamilyUi::SetEditText("AfficeText", rec.noticeText);
    FamilyUi::SetText("AfficePeople", rec.headName);
    FamilyUi::SetText("AfficeTime", rec.noticeTime);
    m_noticeDirty = false; // loaded, not edited
    for (const char* tab : {"familyinfo", "familyMem", "familyAffice"}) {
        screenui::Enable(tab, true);
    }
    FamilyUi::SetPushed("familyinfo", false);
    FamilyUi::SetPushed("familyMem", false);
    FamilyUi::SetPushed("familyAffice", true);
    // Kept in step with the pushed tab and the three windows below; code that needs the current
    // view reads this, not the look of the buttons.
    m_ownView = OwnView::Notice;
    screenui::Show("WinInfo", false);
    screenui::Show("WinMem", false);
    screenui::Show("WinAffice", true);
    screenui::Show("WinFamilyApplication", false);
}

// Expects a player record, which the caller has checked through own. The date label is filled from
// familyTitle, and the three tabs are locked because an applicant has no family views to open.
void CFamilyDlg::ShowApplication() {
    const CPlayerInfo* me = screenui::Local();
    FamilyUi::SetText("ApplicationTime", me->familyTitle);
    FamilyUi::SetText("ApplicationFamilyName", me->familyName);
    for (const char* tab : {"familyinfo", "familyMem", "familyAffice"}) {
        screenui::Enable(tab, false);
    }
    screenui::Show("WinInfo", false);
    screenui::Show("WinMem", false);
    screenui::Show("WinAffice", false);
    screenui::Show("WinFamilyApplication", true);
}

// Fills the second set of controls, whose names end in 1, so the own family's page and its stored
// record are untouched. The main window is disabled while this one is open and has to be enabled
// again when it closes.
void CFamilyDlg::ShowOtherFamily(const FamilyRecord& rec) {
    FamilyEmblem("FamilyEmblem1", rec.emblemId);
    FamilyUi::SetText("FamilyName1", rec.name);
    FamilyNumber("Member1", rec.memberCount);
    FamilyNumber("Honour1", rec.honour);
    FamilyRankText("Rank1", rec.rank);
    FamilyUi::SetText("Shaikh1", rec.headName);
    FamilyUi::SetText("Slogan1", rec.slogan);
    FamilyUi::SetText("Introduce1", rec.introduction);
    screenui::Enable("familyinfo", true);
    screenui::Enable("familyMem", true);
    screenui::Show("WinFamilyInfo", true);
    screenui::Enable("WinMain", false);
    screenui::Show("WinFamilyApplication", false);
}

// Leaving, withdrawing, the notice board.

void CFamilyDlg::OnQuitClick() {
    Confirm(plat::Gbk("确定要退出家族吗？"), &CFamilyDlg::OnQuitConfirm);
}

void CFamilyDlg::OnQuitConfirm(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk) {
        FamilySend(7506, 0);
    }
}

// The saved family is cleared on success so that rows of the family just left cannot be shown
// later. Results other than 0 and -2 pass without a message.
void CFamilyDlg::OnQuitAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kFamilyWho, &result)) {
        return;
    }
    if (result == 0) {
        screenui::Box(1, "退出家族成功");
        if (g_pFamilyInfo != nullptr) {
            g_pFamilyInfo->Clear();
        }
        SetPage(0);
        FamilySend(2000, 0);
    } else if (result == -2) {
        screenui::Box(1, "没有家族解散卡,请去商城购买");
    }
}

void CFamilyDlg::OnCancelApplicationClick() {
    Confirm(plat::Gbk("确定要取消加入家族申请吗？"), &CFamilyDlg::OnCancelApplicationConfirm);
}

void CFamilyDlg::OnCancelApplicationConfirm(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk) {
        FamilySend(7531, 0);
    }
}

// Results 0, 1 and 2 all mean that the application is no longer pending, so each returns to page 0
// and sends 2000. A database error returns to page 0 without that request, and an unknown result
// changes nothing.
void CFamilyDlg::OnCancelApplicationAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kFamilyWho, &result)) {
        return;
    }
    const char* text = nullptr;
    switch (result) {
    case 0: text = "您已经成功取消申请，现在可以提交其他申请"; break;
    case 1: text = "您已经是家族正式成员，不能取消申请"; break;
    case 2: text = "您的申请已被拒绝"; break;
    case -100:
        screenui::Box(1, "数据库错误");
        SetPage(0);
        return;
    default: return;
    }
    screenui::Box(1, text);
    SetPage(0);
    FamilySend(2000, 0);
}

void CFamilyDlg::OnNoticeEdited() {
    m_noticeDirty = true;
}

// An empty field is refused here and refilled from the saved record, or left empty when there is
// none. Length is not checked on this side: the server reports a text that is too long with -2.
void CFamilyDlg::OnNoticeChangeClick() {
    const std::string title = FamilyUi::EditText("AfficeTitle");
    const std::string text = FamilyUi::EditText("AfficeText");
    const FamilyRecord* own = g_pFamilyInfo != nullptr ? &g_pFamilyInfo->Family() : nullptr;
    if (title.empty()) {
        screenui::Box(1, "公告标题不能为空");
        FamilyUi::SetEditText("AfficeTitle", own != nullptr ? own->noticeTitle : "");
        return;
    }
    if (text.empty()) {
        screenui::Box(1, "公告内容不能为空");
        FamilyUi::SetEditText("AfficeText", own != nullptr ? own->noticeText : "");
        return;
    }
    CMsg change;
    change.ID(7533);
    change << title << text;
    screenui::Send(change, 0);
}

// The edited mark is cleared on success alone, so after a refusal closing the window still asks
// about the unsaved notice.
void CFamilyDlg::OnNoticeAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kFamilyWho, &result)) {
        return;
    }
    if (result == 0) {
        screenui::Box(1, "公告已修改");
        m_noticeDirty = false;
    } else if (result == -1) {
        screenui::Box(1, "您不是族长，不可以修改");
    } else if (result == -2) {
        screenui::Box(1, "您输入的字符过长");
    }
}
