/*
 * Shows the front name of the shared notice queue and lets the player add that person or move on.
 * Initialize copies the front into m_current but leaves it queued; a notice is popped only when
 * the player moves past it, through OnNext or Confirm. StepButtons runs on each update, so the
 * buttons follow the queue's length and the friend state.
 */
#include "state/dialog/FriendNoticeDlg.h"

#include "ZorUIMgr.h"
#include "data/NoticeQueue.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/dialog/DialogControls.h"
#include "system/File.h"

namespace {

using FriendNoticeUi = screenui::Controls<driven::kFriendNotice>;

constexpr int kNoticeClickList = 2;

// Open and close effects: a 140 ms fade and a scale from 0.6.
void NoticeEffects(bool& fade, uint32_t& fadePeriod, bool& scale, float& full, float& small,
                   uint32_t& scalePeriod) {
    fade = true;
    fadePeriod = 140;
    scale = true;
    full = 1.0f;
    small = 0.6f;
    scalePeriod = 140;
}

// A missing user manager or an unknown name gives false, which leaves AddFriend enabled.
bool IsKnownFriend(const std::string& name) {
    const CPlayerInfo* user = g_pUserMgr ? g_pUserMgr->FindUser(name.c_str()) : nullptr;
    return user != nullptr && user->isFriend != 0;
}

// A missing queue counts as 0, so code that has seen a count above 0 can use g_pNoticeQueue
// without a null test.
int NoticeCount() {
    return g_pNoticeQueue ? g_pNoticeQueue->GetCount() : 0;
}

} // namespace

CFriendNoticeDlg::CFriendNoticeDlg() {
    NoticeEffects(m_fade, m_fadePeriod, m_scale, m_fullScaleX, m_smallScaleX, m_scalePeriod);
    // NoticeEffects fills only the X scales; copying them to Y keeps the scaling even.
    m_fullScaleY = m_fullScaleX;
    m_smallScaleY = m_smallScaleX;
}

CFriendNoticeDlg::~CFriendNoticeDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CFriendNoticeDlg::Initialize() {
    if (NoticeCount() == 0 || g_pZorUIMgr == nullptr) {
        Close();
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    m_closed = false;
    screenui::Bind("AddFriend", kNoticeClickList,
                   MakeMemberDelegate(this, &CFriendNoticeDlg::OnAddFriend));
    screenui::Bind("Next", kNoticeClickList, MakeMemberDelegate(this, &CFriendNoticeDlg::OnNext));
    screenui::Bind("Confirm", kNoticeClickList,
                   MakeMemberDelegate(this, &CFriendNoticeDlg::OnConfirm));
    g_pNoticeQueue->GetFront(m_current);
    StepButtons();
    // The name is joined as it is, so the UTF-8 literal is turned into GBK first.
    FriendNoticeUi::SetText("Text", (m_current + plat::Utf8ToGbk("已将你添加为好友")).c_str());
    ClearCurrentArc();
}

void CFriendNoticeDlg::StepButtons() {
    if (NoticeCount() <= 1) {
        screenui::Enable("Next", false);
        screenui::Show("Next", false);
    }
    // Set from the current name each time: a friend's notice does not disable the next one.
    screenui::Enable("AddFriend", !IsKnownFriend(m_current));
}

void CFriendNoticeDlg::Update() {
    StepButtons();
}

void CFriendNoticeDlg::OnAddFriend(uintptr_t, uintptr_t, uintptr_t) {
    CMsg msg;
    // The notice stays shown and queued after the request.
    msg.ID(2033) << m_current.c_str();
    screenui::Send(msg, 1);
}

void CFriendNoticeDlg::OnNext(uintptr_t, uintptr_t, uintptr_t) {
    // One name must remain after the pop: with 3 queued, Next leaves 2 and shows the new front.
    if (NoticeCount() > 1) {
        g_pNoticeQueue->Pop();
        g_pNoticeQueue->GetFront(m_current);
        FriendNoticeUi::SetText("Text",
                                (m_current + plat::Utf8ToGbk("已将你添加至好友列表")).c_str());
    }
    StepButtons();
}

void CFriendNoticeDlg::Confirm() {
    CloseDialog(*this);
    // Only the shown notice is popped; later ones stay queued.
    if (NoticeCount() > 0) {
        g_pNoticeQueue->Pop();
    }
    m_current.clear();
}
