/*
 * Runs a message box whose buttons each answer with a result code. The constructor fixes the type;
 * Initialize opens the layout, looks the controls up into m_controls and binds the buttons, and
 * Arrange shows the set belonging to the type. A press reaches OnButton, which finds the code,
 * closes the box and fires m_results. SetText and an early SetItem only store their values, which
 * Update and Initialize pass on to the controls. s_firing marks the box whose handlers are
 * running, since a handler may delete that box or open another.
 */
#include "2DControl/NoticeBoxDlg.h"

#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "system/File.h"

using Ctl2D::CCtlBase;

// Null while no box is answering. OnButton sets and restores it; the constructor reads it to put
// off Show, the destructor to learn that it runs inside the box's own handlers.
CNoticeBoxDlg* CNoticeBoxDlg::s_firing = nullptr;

namespace {

// The order must match the Named values: Initialize stores the control found for kNames[i] in
// m_controls[i], and the rest of the code reads m_controls by Named. Moving one name alone would
// bind the wrong control.
constexpr const char* kNames[] = {
    "NoticeDlg",
    "State-Label",
    "Dialog-OK",
    "Dialog-Cancel",
    "Dialog-Yes",
    "Dialog-No",
    "Dialog-Close",
    "connect_time",
    "Button",
    "Button_NULL",
    "GamingNoticeDlg",
    "Gaming-ItemName0",
    "Gaming-ItemName1",
    "Gaming-ItemName2",
    "Gaming-Close",
    "Gaming-ItemAvt",
    "BG",
};

// Goes through the IControl base because OnButton compares the result with the address an event
// carries; a base's address can differ from that of the CCtlBase object.
uintptr_t Address(CCtlBase* control) {
    return reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(control));
}

// Whether the control is still somewhere under the window (compared by address only).
bool InTree(const CCtlBase* window, const CCtlBase* control) {
    // Searches depth first. The window itself does not count as a match, and a null window gives
    // false. The control is not dereferenced, so a pointer to one already gone may be tested.
    for (const CCtlBase* c = window ? window->GetFirstChild() : nullptr; c != nullptr;
         c = c->GetNextSibling()) {
        if (c == control || InTree(c, control)) {
            return true;
        }
    }
    return false;
}

} // namespace

// A type outside 0 to 5 becomes 0, which keeps m_type a valid row of the table in Arrange.
// m_ignoreButtons is computed from m_type, not from the argument, so m_type must be declared
// before it: type -1 becomes 0 and ignores buttons too.
CNoticeBoxDlg::CNoticeBoxDlg(int type, bool param)
    : m_type(type < 0 || type > 5 ? 0 : type), m_param(param), m_ignoreButtons(m_type == 0) {
    m_fade = true;
    m_scale = true;
    m_rotation = false;
    m_fadePeriod = 140;
    m_scalePeriod = 140;
    m_smallScaleX = 1.0f;
    m_smallScaleY = 0.6f;
    if (g_pZorUIMgr) {
        g_pZorUIMgr->PopDialog(this);
    }
    // Opened by a handler of the box that is answering: the message screen still holds
    // the button being pressed, so the layout is built at the next frame's Show instead.
    if (s_firing == nullptr) {
        Show();
    }
}

CNoticeBoxDlg::~CNoticeBoxDlg() {
    if (s_firing != this) {
        Unbind();
        return;
    }
    // Deleted by one of its own handlers: controls still on the message screen stay until
    // it is rebuilt, so they take no more input; the delegate running now is left alone.
    CCtlBase* screen = g_pZorUIMgr ? g_pZorUIMgr->GetScreen(5) : nullptr;
    for (CCtlBase* c : m_controls) {
        if (c != nullptr && InTree(screen, c)) {
            c->SetEnabled(false);
        }
    }
}

// Takes this box's delegates off the buttons so that a later press does not call into a deleted
// object. Controls no longer under screen 5 are skipped without being touched. List 1 is cleared
// on all six buttons although Initialize binds it on three, so Remove has to accept a delegate
// that is not there.
void CNoticeBoxDlg::Unbind() {
    CCtlBase* screen = g_pZorUIMgr ? g_pZorUIMgr->GetScreen(5) : nullptr;
    for (Named which :
         {kOkButton, kCancelButton, kYesButton, kNoButton, kCloseButton, kGamingClose}) {
        CCtlBase* c = m_controls[which];
        if (c == nullptr || !InTree(screen, c)) {
            continue;
        }
        c->List(2).Remove(MakeMemberDelegate(this, &CNoticeBoxDlg::OnButton));
        c->List(1).Remove(MakeMemberDelegate(this, &CNoticeBoxDlg::OnButtonClick));
    }
}

void CNoticeBoxDlg::ReleaseScreen() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->ReleaseScreen(5);
    }
}

void CNoticeBoxDlg::ShowExtraControls() {
    SetShown(kItemAvt, true);
}

void CNoticeBoxDlg::HideExtraControls() {
    SetShown(kItemAvt, false);
}

// Visibility and input go together, so a hidden button cannot answer. A control the layout does
// not have is passed over.
void CNoticeBoxDlg::SetShown(Named which, bool shown) {
    if (CCtlBase* c = m_controls[which]) {
        c->SetVisible(shown);
        c->SetEnabled(shown);
    }
}

// Matches the typed name against kNames by text to reach the cached control, then casts it through
// the screen's table. A name that is not in kNames gives null.
template <class T> T* CNoticeBoxDlg::Found(driven::Name<T, driven::kNoticeBox> name) const {
    const std::string text = name.Text();
    for (int i = 0; i < kNamedCount; ++i) {
        if (text == kNames[i]) {
            return screenui::Controls<driven::kNoticeBox>::As<T>(name, m_controls[i].Get());
        }
    }
    return nullptr;
}

void CNoticeBoxDlg::Initialize() {
    // The archive is chosen before the layout is opened, and the controls are looked up after
    // that. Without a UI manager nothing is bound.
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenMessageScreen(kLayout, true);
    m_closed = false;
    for (int i = 0; i < kNamedCount; ++i) {
        m_controls[i] = g_pZorUIMgr->FindControl(kNames[i]);
    }
    for (Named which :
         {kOkButton, kCancelButton, kYesButton, kNoButton, kCloseButton, kGamingClose}) {
        if (CCtlBase* c = m_controls[which]) {
            c->List(2).Append(MakeMemberDelegate(this, &CNoticeBoxDlg::OnButton));
        }
    }
    // These three also listen on list 1, whose handler has its arguments in another order.
    for (Named which : {kCancelButton, kNoButton, kCloseButton}) {
        if (CCtlBase* c = m_controls[which]) {
            c->List(1).Append(MakeMemberDelegate(this, &CNoticeBoxDlg::OnButtonClick));
        }
    }
    // Hidden before Arrange runs, because Arrange shows kButtonNull again for type 0 and kGaming
    // for type 5; the other way round those types would lose them.
    SetShown(kConnectTime, false);
    SetShown(kButtonNull, false);
    SetShown(kGaming, false);
    if (Ctl2D::CCtlLabel* label = Found<Ctl2D::CCtlLabel>("Gaming-ItemName0")) {
        label->SetText(plat::Gbk("成功获得道具"));
    }
    if (Ctl2D::CCtlLabel* label = Found<Ctl2D::CCtlLabel>("Gaming-ItemName2")) {
        label->SetText(plat::Gbk("请至短信收件箱查收"));
    }
    if (CCtlBase* bg = m_controls[kBG]) {
        bg->m_stretch = true;
    }
    Arrange();
    // An item set before the layout existed is handed on last, when the preview and the label it
    // fills have been looked up.
    if (m_pendingItem) {
        m_pendingItem = false;
        SetItem(m_item, m_itemText.c_str());
    }
}

void CNoticeBoxDlg::Arrange() {
    // The buttons a type shows; every other one of the five is hidden and disabled.
    static constexpr bool kShown[6][5] = {
        // OK, Cancel, Yes, No, Close
        {false, false, false, false, false}, {false, false, false, false, true},
        {true, false, false, false, false},  {true, true, false, false, false},
        {false, false, true, true, false},   {false, false, false, false, false},
    };
    // The order must match the columns of kShown. Type 3 reads {true, true, false, false, false}
    // and so shows OK and Cancel.
    const Named buttons[5] = {kOkButton, kCancelButton, kYesButton, kNoButton, kCloseButton};
    for (int i = 0; i < 5; ++i) {
        SetShown(buttons[i], kShown[m_type][i]);
    }
    // Type 0 has no buttons, and m_param decides whether its main panel appears. Type 5 swaps the
    // main panel for the gaming one, which has its own close button, so its row in kShown is all
    // false.
    switch (m_type) {
    case 0:
        SetShown(kMain, m_param);
        SetShown(kButton, false);
        SetShown(kButtonNull, true);
        break;
    case 5:
        SetShown(kMain, false);
        SetShown(kGaming, true);
        SetShown(kGamingClose, true);
        break;
    default:
        SetShown(kMain, true);
        break;
    }
}

// Touches no control: the text is kept until Update writes it, and of several calls before that
// the last one wins. Null becomes an empty text.
void CNoticeBoxDlg::SetText(const char* text) {
    m_text = text ? text : "";
    m_textChanged = true;
}

void CNoticeBoxDlg::SetItem(uint32_t item, const char* text) {
    if (!m_created) {
        // Shown once the layout is built.
        m_pendingItem = true;
        m_item = item;
        m_itemText = text ? text : "";
        return;
    }
    if (Ctl2D::CCtlAvtShow* preview = Found<Ctl2D::CCtlAvtShow>("Gaming-ItemAvt")) {
        preview->ShowItem(item, false);
    }
    if (Ctl2D::CCtlLabel* label = Found<Ctl2D::CCtlLabel>("Gaming-ItemName1")) {
        label->SetText(text);
    }
}

void CNoticeBoxDlg::OnButton(uintptr_t, uintptr_t control, uintptr_t) {
    // Type 0 takes no answers, and the other types take one.
    if (m_ignoreButtons || m_answered) {
        return;
    }
    // Stays -1 for a control that is not one of the six. The box then remains unanswered and a
    // later press still counts, which requires every result code to be 0 or more.
    int code = -1;
    const std::pair<Named, int> codes[] = {{kOkButton, kOk},       {kCancelButton, kCancel},
                                           {kYesButton, kYes},     {kNoButton, kNo},
                                           {kCloseButton, kClose}, {kGamingClose, kClose}};
    for (const auto& [which, value] : codes) {
        if (m_controls[which] != nullptr && Address(m_controls[which]) == control) {
            code = value;
            break;
        }
    }
    if (code < 0) {
        return;
    }
    // Set before Close and the handlers, so a second press arriving while they run is turned away
    // at the top.
    m_answered = true;
    Close();
    // The handlers go out of the box first: one of them may replace it, which deletes it.
    // Nothing of the box is touched after they ran.
    CDelegateList handlers;
    handlers.TakeFrom(m_results);
    // Kept in a local because the box may be gone when Fire1 returns. If a handler of box A leads
    // to box B answering, B puts A back here, and A then restores null.
    CNoticeBoxDlg* const outer = s_firing;
    s_firing = this;
    handlers.Fire1(static_cast<uintptr_t>(code));
    s_firing = outer;
}

// The control comes third here but second in OnButton, hence the reordering; keys other than 1 are
// ignored. If one press reaches a button through both lists, m_answered lets only the first call
// answer.
void CNoticeBoxDlg::OnButtonClick(uintptr_t key, uintptr_t, uintptr_t control) {
    if (key == 1) {
        OnButton(0, control, 0);
    }
}

void CNoticeBoxDlg::Update() {
    // The label is written only after a SetText, not on every frame.
    if (m_textChanged) {
        if (Ctl2D::CCtlLabel* label = Found<Ctl2D::CCtlLabel>("State-Label")) {
            label->SetText(m_text.c_str());
        }
        m_textChanged = false;
    }
}
