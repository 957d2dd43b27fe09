/*
 * Runs a player's profile card as an exchange of messages: showing it requests the named player's
 * record, and if that names a partner, a second request goes out before the page and avatars are
 * filled. Both records are kept in the dialog, and two tick boxes decide which one the friend,
 * black list, radar, chat and mail actions concern. Profile, friend and black list replies are
 * matched by name, so one about somebody else leaves the records alone. Edits and privacy toggles
 * collect in fields until the confirm button sends them. Open cards share the item pictures
 * through a count.
 */
#include "state/dialog/PlayerInformationDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/MsgReader.h"
#include "data/PetStatus.h"
#include "data/PlayerBlock.h"
#include "data/ServerList.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityUi.h"
#include "state/dialog/DialogClose.h"
#include "state/dialog/PetSkillText.h"
#include "system/File.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

using screenui::Enable;
using screenui::Find;
using screenui::Named;

namespace {

constexpr const char* kProfileWho = "CPlayerInformationDlg::OnNetMessage";
// Open cards that took a share of the item picture folder.
int g_cardsWithItemPictures = 0;
constexpr uint32_t kProfileNameColour = 0xff5d1f00;
constexpr int kProfileClickList = 2;
// Nickname bytes kept of the constructor's name (16 and the terminator).
constexpr std::size_t kProfileNameBytes = 17;
// Zone names of the radar by server index -1 to 5.
constexpr const char* kRadarZones[] = {"服务器选择界面", "同城相约", "Torvenix狂飙", "Korvalin",
                                       "街舞天地",       "嘻哈无限", "比赛星球"};
constexpr int kRadarChannelChars = 20;

// The view values of an avatar preview.
void ProfileView(ProfileUi::Name<Ctl2D::CCtlAvtShow> name, float x, float y, float z, float scale) {
    if (auto* show = ProfileUi::Find<Ctl2D::CCtlAvtShow>(name)) {
        show->SetOffset(x, y, z);
        show->m_freeScale = scale;
    }
}

void ProfileLabel(ProfileUi::Name<Ctl2D::CCtlLabel> name, const char* gbk) {
    ProfileUi::SetText(name, gbk);
}

void ProfileLevel(ProfileUi::Name<Ctl2D::CCtlLabel> name, int32_t level) {
    char text[32];
    std::snprintf(text, sizeof text, "Level:%d", level);
    ProfileLabel(name, text);
}

void ProfileCheck(ProfileUi::Name<Ctl2D::CCtlButton> name, bool ticked) {
    ProfileUi::SetPushed(name, ticked);
}

void ProfileBoxText(const std::string& gbk) {
    screenui::BoxGbk(1, gbk.c_str());
}

// A name equal byte for byte (the card's key).
bool SameName(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

} // namespace

// Until the first profile reply, m_shown holds no more than this name. It is what
// ShowExtraControls asks for and what OnPlayerInfo compares the reply with. A null nickname
// becomes an empty name.
CPlayerInformationDlg::CPlayerInformationDlg(const char* nickname) {
    m_fade = m_rotation = m_scale = true;
    const std::string cut =
        commui::ComposeBounded(kProfileNameBytes, "%s", nickname ? nickname : "");
    std::snprintf(m_shown.name, sizeof m_shown.name, "%s", cut.c_str());
}

CPlayerInformationDlg::~CPlayerInformationDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
    // A card gives back its share only if it took one in Initialize. With two cards open the count
    // is 2; the first to close leaves 1 and the pictures stay, the second reaches 0 and unloads
    // them.
    if (m_itemPicturesLoaded && --g_cardsWithItemPictures == 0 && g_pUIPicMgr) {
        try {
            g_pUIPicMgr->UnloadPics(kItemFolder);
        } catch (const CZorException&) {
            // Logged; the folder it loaded from has gone, and with it nothing to release.
        }
    }
}

void CPlayerInformationDlg::OnEscape() {
    CloseDialog(*this);
}

void CPlayerInformationDlg::Initialize() {
    // One load for all open cards: a second would double the folder's entries, and the
    // first card closing would release the pictures the other still shows.
    if (!m_itemPicturesLoaded && g_pUIPicMgr) {
        if (g_cardsWithItemPictures == 0) {
            g_pUIPicMgr->LoadPics(kItemFolder);
        }
        ++g_cardsWithItemPictures;
        m_itemPicturesLoaded = true;
    }
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    // The screen has to be open before the lookups below, which find the layout's controls by
    // name.
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    m_closed = false;
    BindCloseButton(Find("close"), *this);
    auto bind = [this](const char* name,
                       void (CPlayerInformationDlg::*method)(uintptr_t, uintptr_t, uintptr_t)) {
        screenui::Bind(name, kProfileClickList, MakeMemberDelegate(this, method));
    };
    bind("Radar", &CPlayerInformationDlg::OnRadar);
    bind("checkme", &CPlayerInformationDlg::OnCheckMe);
    bind("checkcouple", &CPlayerInformationDlg::OnCheckCouple);
    // The three privacy boxes share one handler, which tells them apart by the control it is
    // given. They start disabled.
    for (const char* box : {"OpenBill", "OpenInvite", "OpenInfo"}) {
        bind(box, &CPlayerInformationDlg::OnPrivacy);
        Enable(box, false);
    }
    bind("Dialog", &CPlayerInformationDlg::OnTalk);
    bind("AddFriend", &CPlayerInformationDlg::OnAddFriend);
    bind("DelFriend", &CPlayerInformationDlg::OnDelFriend);
    bind("SendMail", &CPlayerInformationDlg::OnSendMail);
    bind("AddEnemy", &CPlayerInformationDlg::OnAddEnemy);
    bind("DelEnemy", &CPlayerInformationDlg::OnDelEnemy);
    bind("Confirm", &CPlayerInformationDlg::OnConfirm);
    bind("xunzhang0", &CPlayerInformationDlg::OnMedalPage);
    bind("xunzhang1", &CPlayerInformationDlg::OnMedalPage);
    // These act on a player's record, so they stay hidden and disabled while no profile has
    // arrived.
    for (const char* hidden :
         {"Radar", "Dialog", "AddFriend", "DelFriend", "SendMail", "AddEnemy", "DelEnemy"}) {
        screenui::Show(hidden, false);
        Enable(hidden, false);
    }
    Enable("Confirm", false);
    screenui::Show("MyBlog", false);
    for (auto label :
         ProfileUi::Names<Ctl2D::CCtlLabel>{"name", "level", "couplename", "couplelevel"}) {
        ProfileLabel(label, "");
        if (auto* l = ProfileUi::Find<Ctl2D::CCtlLabel>(label)) {
            l->m_textColour = kProfileNameColour;
        }
    }
    // Selected() reads these ticks, so the card starts out on the shown player's record. The
    // couple box stays disabled until OnPlayerInfo finds a partner name.
    ProfileCheck("checkme", true);
    ProfileCheck("checkcouple", false);
    Enable("checkcouple", false);
    ProfileView("AvatarShow", 0, -4.0f, 50.0f, 2.7f);
    ProfileView("PetShow", 0, -4.0f, 50.0f, 2.7f);
    ProfileView("CouplePetShow", 0, -50.0f, -50.0f, 2.7f);
    Enable("PetTipShow", false);
    Enable("CouplePetTipShow", false);
    screenui::Show("PlayerTWT", false);
    screenui::Show("CoupleTWT", false);
    // The four fields start read-only to the user but already report changes to OnEdit, which
    // copies their text into the matching string.
    for (auto edit : ProfileUi::Names<Ctl2D::CCtlEdit>{"age_edit", "city_edit", "QQ_edit",
                                                       "constellation_edit"}) {
        Enable(edit.Text(), false);
        if (auto* e = ProfileUi::Find<Ctl2D::CCtlEdit>(edit)) {
            e->ChangeList().Append(MakeMemberDelegate(this, &CPlayerInformationDlg::OnEdit));
        }
    }
    InitPage();
    ClearCurrentArc();
}

// Message 2037 asks for a profile by name; the answer is 2038, which OnPlayerInfo handles.
void CPlayerInformationDlg::ShowExtraControls() {
    SendName(2037, m_shown.name);
    for (const char* show : {"AvatarShow", "PetShow", "CouplePetShow"}) {
        screenui::Show(show, true);
    }
}

void CPlayerInformationDlg::HideExtraControls() {
    for (const char* show : {"AvatarShow", "PetShow", "CouplePetShow"}) {
        screenui::Show(show, false);
    }
}

// Requests the pet's status with 11018 once more than kPetRefreshMs has passed since the last
// request, provided that the local player has a shown pet with a nonzero type. The time is kept in
// the user manager and not in the card, so several open cards share one interval.
void CPlayerInformationDlg::Update() {
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    const uint32_t now = plat::timeGetTime();
    // The null test on me must come first: me is also null when there is no user manager, and the
    // last operand reads from that manager.
    if (me == nullptr || me->shownPet == nullptr || me->shownPet->petValue == 0 ||
        now - g_pUserMgr->lastPetReport <= kPetRefreshMs) {
        return;
    }
    CMsg msg;
    msg.ID(11018);
    screenui::Send(msg, 1);
    g_pUserMgr->lastPetReport = now;
}

// Added and deleted replies share a handler and differ in the flag passed: 2034 and 2036 for
// friends, 2062 and 2064 for the black list. Other ids are ignored.
void CPlayerInformationDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2034:
        OnFriendReply(msg, true);
        break;
    case 2036:
        OnFriendReply(msg, false);
        break;
    case 2038:
        OnPlayerInfo(msg);
        break;
    case 2051:
        OnRadarReply(msg);
        break;
    case 2062:
        OnEnemyReply(msg, true);
        break;
    case 2064:
        OnEnemyReply(msg, false);
        break;
    case 3503:
        OnMergeReply(msg);
        break;
    case 11019:
        OnPetState(msg);
        break;
    default:
        break;
    }
}

// Compares names because m_shown is a copy filled from a reply, not the user manager's own record.
// Without a local player the answer is false.
bool CPlayerInformationDlg::IsOwn(const CPlayerInfo& record) const {
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    return me != nullptr && SameName(me->name, record.name);
}

// The tick boxes themselves are the state; no field repeats it. The pointer leads into this
// dialog, so it must not outlive it, and it is null when neither box is ticked, which callers have
// to check.
CPlayerInfo* CPlayerInformationDlg::Selected() {
    if (ProfileUi::IsPushed("checkme")) {
        return &m_shown;
    }
    if (ProfileUi::IsPushed("checkcouple")) {
        return &m_partner;
    }
    return nullptr;
}

// The common form of the requests that carry just a name: 2037 profile, 2050 radar, 2033 and 2035
// friend, 2061 and 2063 black list.
void CPlayerInformationDlg::SendName(uint16_t id, const char* name) {
    CMsg msg;
    msg.ID(id) << name;
    screenui::Send(msg, 1);
}

// ---- The information exchange ----

namespace {

// The friend and black-list flags of a record from the user manager's record of its name.
void TakeUserFlags(CPlayerInfo& record) {
    const CPlayerInfo* known = g_pUserMgr ? g_pUserMgr->FindUser(record.name) : nullptr;
    record.isFriend = known != nullptr && known->isFriend != 0 ? 1 : 0;
    record.isBlacklisted = known != nullptr && known->isBlacklisted != 0 ? 1 : 0;
}

} // namespace

// Serves two replies in turn. With m_replyStep 0 it expects the shown player; if that record names
// a partner, the step becomes 1 and the next reply is taken as the partner's. Page and avatars are
// filled at the end of whichever step is the last.
void CPlayerInformationDlg::OnPlayerInfo(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    CPlayerInfo block;
    // The player block is read only after a result of 0. It goes into a local record, so a short
    // message is dropped below without having touched m_shown or m_partner.
    if (r.Ok() && result == 0) {
        ReadPlayerBlock(r, block);
    }
    if (!r.Ok()) {
        r.Drop(kProfileWho);
        return;
    }
    if (result != 0) {
        screenui::Box(1, "读取用户信息失败");
        CloseDialog(*this);
        return;
    }
    if (m_replyStep == 0) {
        // A reply about another name is skipped without advancing the step, so the card goes on
        // waiting for its own.
        if (!SameName(block.name, m_shown.name)) {
            return;
        }
        m_shown = block;
        // Values other than 1 become 0. OnPrivacy flips these fields with an exclusive or and
        // relies on them being 0 or 1.
        m_refuseBills = m_shown.openBill == 1 ? 1 : 0;
        m_refuseInvites = m_shown.openInvite == 1 ? 1 : 0;
        m_openDetails = m_shown.openInfo == 1 ? 1 : 0;
        // Age 0 stands for not given and becomes an empty text, while 23 becomes "23". OnConfirm
        // turns an empty text back into 0.
        m_age = m_shown.age != 0 ? std::to_string(m_shown.age) : std::string();
        m_city = m_shown.city;
        m_qq = m_shown.qqText;
        m_constellation = m_shown.constellation;
        TakeUserFlags(m_shown);
        ProfileLabel("name", m_shown.name);
        ProfileLevel("level", m_shown.level);
        screenui::Show("PlayerTWT", m_shown.isListed == 0);
        ShowPetOf(m_shown, "PetTipShow", "PetShow");
        // Finds the slot of the shown pet by comparing pointers, not contents. It stays -1 when
        // there is no shown pet or it is not one of the slots.
        m_shownPet = -1;
        for (int i = 0; i < CPlayerInfo::kPetSlots; ++i) {
            if (m_shown.pets[i] != nullptr && m_shown.pets[i] == m_shown.shownPet) {
                m_shownPet = i;
            }
        }
        // The step must change before the partner's reply is handled, or that reply would be
        // compared with the shown player's name. Returning here leaves the page and the avatars to
        // the second reply.
        if (m_shown.partnerName[0] != '\0') {
            Enable("checkcouple", true);
            m_replyStep = 1;
            SendName(2037, m_shown.partnerName);
            return;
        }
        FillPage(&m_shown);
        ShowAvatars(false);
        return;
    }
    if (!SameName(block.name, m_shown.partnerName)) {
        return;
    }
    m_partner = block;
    TakeUserFlags(m_partner);
    ShowPetOf(m_partner, "CouplePetTipShow", "CouplePetShow");
    ProfileLabel("couplename", m_partner.name);
    ProfileLevel("couplelevel", m_partner.level);
    screenui::Show("CoupleTWT", m_partner.isListed == 0);
    // The page still shows the first player; the partner's record goes on the page through
    // OnCheckCouple.
    FillPage(&m_shown);
    ShowAvatars(true);
}

// Fills the tip and the model preview for a record's shown pet. Without one it returns at once and
// leaves both controls as they are.
void CPlayerInformationDlg::ShowPetOf(const CPlayerInfo& record, const char* tip,
                                      ProfileUi::Name<Ctl2D::CCtlAvtShow> preview) {
    CPetEntry* pet = record.shownPet;
    if (pet == nullptr) {
        return;
    }
    // The name array is copied with one extra zero byte because it may fill its whole width
    // without a terminator. The format below needs a terminated string.
    char name[sizeof pet->petName + 1] = {};
    std::memcpy(name, pet->petName, sizeof pet->petName);
    const std::string skill = GetPetSkillText(*pet);
    char text[256];
    // Gives three lines, for example the name, "LV:12" and the skill. The skill line is empty for
    // a kind or level that GetPetSkillText does not cover.
    std::snprintf(text, sizeof text, "%s\nLV:%d\n%s", name, int{pet->petLevel}, skill.c_str());
    screenui::SetTip(tip, text);
    Enable(tip, true);
    screenui::Show(preview.Text(), true);
    if (auto* show = ProfileUi::Find<Ctl2D::CCtlAvtShow>(preview)) {
        // The current archive is shared state: the pet's model is created with PetAvatar.bin
        // current, and UI.bin is set again afterwards for the interface code that follows.
        SetCurrentArc("Datas\\PetAvatar.bin");
        show->SetState(5);
        show->SetModelKeepPet(CAvatar::CreatePet(pet, 0));
        show->SetPendingObject(0, pet->petValue, true, false);
        SetCurrentArc("Datas\\UI.bin");
    }
}

// Shows the player alone, or together with the partner when pair is true. In the second case
// m_partner must already be filled, as OnPlayerInfo does before calling.
void CPlayerInformationDlg::ShowAvatars(bool pair) {
    auto* show = ProfileUi::Find<Ctl2D::CCtlAvtShow>("AvatarShow");
    if (show == nullptr) {
        return;
    }
    const bool male = m_shown.sex == 1;
    // Both models are created while Avatar.bin is current, and UI.bin is restored before the early
    // returns below, so no path leaves the wrong archive set.
    SetCurrentArc("Datas\\Avatar.bin");
    CAvatar* own = CAvatar::CreateFromPlayer(&m_shown);
    CAvatar* other = pair ? CAvatar::CreateFromPlayer(&m_partner) : nullptr;
    SetCurrentArc("Datas\\UI.bin");
    if (!pair) {
        if (own != nullptr) {
            show->SetModel(own, male);
            show->SetPendingAction(3, true);
        }
        return;
    }
    // A pair needs both models. If one could not be created, the other has not been handed to the
    // preview yet and must be deleted here; deleting the null one does nothing.
    if (own == nullptr || other == nullptr) {
        delete own;
        delete other;
        return;
    }
    show->SetModelPair(own, other, male);
    // The action for a pair depends on the shown player's sex, 22 for male and 23 otherwise; a
    // single avatar gets action 3.
    show->SetPendingAction(male ? 22 : 23, true);
}

// ---- Record selection, friends, black list, radar ----

void CPlayerInformationDlg::OnCheckMe(uintptr_t, uintptr_t, uintptr_t) {
    ProfileCheck("checkme", true);
    ProfileCheck("checkcouple", false);
    FillPage(&m_shown);
}

void CPlayerInformationDlg::OnCheckCouple(uintptr_t, uintptr_t, uintptr_t) {
    ProfileCheck("checkme", false);
    ProfileCheck("checkcouple", true);
    FillPage(&m_partner);
}

void CPlayerInformationDlg::OnRadar(uintptr_t, uintptr_t, uintptr_t) {
    if (const CPlayerInfo* r = Selected()) {
        SendName(2050, r->name);
    }
}

void CPlayerInformationDlg::OnAddFriend(uintptr_t, uintptr_t, uintptr_t) {
    if (const CPlayerInfo* r = Selected()) {
        SendName(2033, r->name);
    }
}

void CPlayerInformationDlg::OnDelFriend(uintptr_t, uintptr_t, uintptr_t) {
    if (const CPlayerInfo* r = Selected()) {
        SendName(2035, r->name);
    }
}

// Asks first, with a different question if the selected player is a friend, since a successful
// reply also ends the friendship on the card. The request itself is sent from OnAddEnemyConfirm.
void CPlayerInformationDlg::OnAddEnemy(uintptr_t, uintptr_t, uintptr_t) {
    const CPlayerInfo* r = Selected();
    const char* question = r != nullptr && r->isFriend != 0 ? "确定要将该好友放入黑名单吗？"
                                                            : "确定要将该玩家加入黑名单吗？";
    if (CNoticeBoxDlg* box = screenui::Box(3, question)) {
        box->m_results.Append(MakeMemberDelegate(this, &CPlayerInformationDlg::OnAddEnemyConfirm));
    }
}

// Result 1 is OK. The selection is read again here, so the request names the record ticked when
// the answer is given.
void CPlayerInformationDlg::OnAddEnemyConfirm(int result) {
    const CPlayerInfo* r = Selected();
    if (result == 1 && r != nullptr) {
        SendName(2061, r->name);
    }
}

void CPlayerInformationDlg::OnDelEnemy(uintptr_t, uintptr_t, uintptr_t) {
    if (CNoticeBoxDlg* box = screenui::Box(3, "确定要将该玩家从黑名单中删除吗？")) {
        box->m_results.Append(MakeMemberDelegate(this, &CPlayerInformationDlg::OnDelEnemyConfirm));
    }
}

void CPlayerInformationDlg::OnDelEnemyConfirm(int result) {
    const CPlayerInfo* r = Selected();
    if (result == 1 && r != nullptr) {
        SendName(2063, r->name);
    }
}

namespace {

// Swaps the two friend buttons: the one that applies is visible and enabled, the other hidden and
// disabled. EnemyButtons does the same for the black list.
void FriendButtons(bool friendNow) {
    Enable("AddFriend", !friendNow);
    screenui::Show("AddFriend", !friendNow);
    Enable("DelFriend", friendNow);
    screenui::Show("DelFriend", friendNow);
}

void EnemyButtons(bool enemyNow) {
    Enable("AddEnemy", !enemyNow);
    screenui::Show("AddEnemy", !enemyNow);
    Enable("DelEnemy", enemyNow);
    screenui::Show("DelEnemy", enemyNow);
}

// A friend or enemy list reply: the name it is about, then the result; false (dropped)
// when short.
bool ReadNameAndResult(CMsg& msg, char (&name)[33], int32_t& result) {
    CMsgReader r(msg);
    r.Text(name);
    result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kProfileWho);
        return false;
    }
    return true;
}

} // namespace

void CPlayerInformationDlg::OnFriendReply(CMsg& msg, bool added) {
    char name[33] = {};
    int32_t result = 0;
    if (!ReadNameAndResult(msg, name, result)) {
        return;
    }
    const std::string nick = name;
    if (result != 0) {
        screenui::Box(1, added ? "添加好友失败或该用户已在好友列表中" : "删除好友失败");
        return;
    }
    // A late reply about another record changes nothing on the card.
    CPlayerInfo* selected = Selected();
    if (selected != nullptr && SameName(selected->name, name)) {
        FriendButtons(added);
        selected->isFriend = added ? 1 : 0;
        // Friend and black list exclude each other, so adding a friend clears the black list flag
        // and button. Deleting a friend leaves the black list side alone. OnEnemyReply mirrors
        // this.
        if (added) {
            EnemyButtons(false);
            selected->isBlacklisted = 0;
        }
    }
    // The name is already GBK, so just the fixed parts are converted. The box appears even if the
    // name is not the selected one, unlike in OnEnemyReply.
    ProfileBoxText(plat::Utf8ToGbk("已将") + nick +
                   plat::Utf8ToGbk(added ? "添加到好友列表" : "从好友列表删除"));
}

void CPlayerInformationDlg::OnEnemyReply(CMsg& msg, bool added) {
    char name[33] = {};
    int32_t result = 0;
    if (!ReadNameAndResult(msg, name, result)) {
        return;
    }
    // A failed black list change is passed over without a box, whereas OnFriendReply reports its
    // failures.
    if (result != 0) {
        return;
    }
    // An unticked record enters the list as null and is skipped, so buttons, flags and the message
    // box change only for a ticked record with the reply's name.
    for (CPlayerInfo* rec : {ProfileUi::IsPushed("checkme") ? &m_shown : nullptr,
                             ProfileUi::IsPushed("checkcouple") ? &m_partner : nullptr}) {
        if (rec == nullptr || !SameName(rec->name, name)) {
            continue;
        }
        EnemyButtons(added);
        rec->isBlacklisted = added ? 1 : 0;
        if (added) {
            FriendButtons(false);
            rec->isFriend = 0;
        }
        ProfileBoxText(plat::Utf8ToGbk("已将玩家") + name +
                       plat::Utf8ToGbk(added ? "添加至黑名单" : "从黑名单中删除"));
    }
}

void CPlayerInformationDlg::OnRadarReply(CMsg& msg) {
    CMsgReader r(msg);
    char name[33] = {};
    r.Text(name);
    const int32_t result = r.Get<int32_t>();
    int32_t server = 0;
    uint32_t channel = 0;
    // Server and channel are read only for result 0. Reading them for other results would make a
    // reply that ends after the result count as short and be dropped.
    if (result == 0) {
        r >> server >> channel;
    }
    if (!r.Ok()) {
        r.Drop(kProfileWho);
        return;
    }
    const std::string nick = name;
    std::string text;
    switch (result) {
    case 0: {
        text = plat::Utf8ToGbk("超级雷达搜索到玩家") + nick + plat::Utf8ToGbk("在\r\n");
        // The zone table starts at server -1, hence the + 1: server 5 reads entry 6, the last. A
        // server outside the range adds no zone name.
        if (server >= -1 && server <= 5) {
            text += plat::Utf8ToGbk(kRadarZones[server + 1]);
        }
        // Server -1 is the server selection screen and has no channel. The upper limit on channel
        // keeps the cast to int from turning a large value negative.
        if (server != -1 && g_pServerList != nullptr && channel <= INT32_MAX) {
            // Zero-filled, so that an empty text is added if no channel name is written.
            char channelName[kRadarChannelChars + 1] = {};
            g_pServerList->GetChannelName(server, static_cast<int>(channel), channelName,
                                          sizeof channelName);
            text += channelName;
        }
        break;
    }
    case 1:
        text = plat::Utf8ToGbk("超级雷达搜索到玩家") + nick + plat::Utf8ToGbk("不在线");
        break;
    case 2:
        text = plat::Utf8ToGbk("超级雷达未搜索到玩家") + nick;
        break;
    case 3:
        text = plat::Utf8ToGbk("请去商城购买超级雷达");
        break;
    // An unknown result shows no box.
    default:
        return;
    }
    ProfileBoxText(text);
}

// The message is read in full before the card is looked at; if reading fails, nothing changes. The
// status then goes into the record of the shown pet.
void CPlayerInformationDlg::OnPetState(CMsg& msg) {
    PetStatus status;
    if (!ReadPetStatus(msg, status, kProfileWho)) {
        return;
    }
    // Only the own card shows the local player's carried pet.
    if (IsOwn(m_shown) && m_shown.shownPet != nullptr) {
        ApplyPetStatus(status, *m_shown.shownPet);
    }
}

// ---- Talk, mail, privacy, save ----

void CPlayerInformationDlg::OnTalk(uintptr_t, uintptr_t, uintptr_t) {
    m_talk = true;
}

void CPlayerInformationDlg::OnSendMail(uintptr_t, uintptr_t, uintptr_t) {
    // Set before closing, so that TakeMailTarget can still report the request afterwards.
    m_mail = true;
    CloseDialog(*this);
}

// The text and the return value are separate. While the Dialog button is pushed, out receives the
// ticked player's name in the form "[name] ", even if the result is false. True is returned once
// per click, because the flag is cleared here.
bool CPlayerInformationDlg::TakeChatTarget(std::string& out) {
    out.clear();
    if (ProfileUi::IsPushed("Dialog")) {
        out.push_back('[');
        if (ProfileUi::IsPushed("checkme")) {
            out += m_shown.name;
        } else if (ProfileUi::IsPushed("checkcouple")) {
            out += m_partner.name;
        }
        out += "] ";
    }
    if (!m_talk) {
        return false;
    }
    m_talk = false;
    return true;
}

// Unlike the talk flag, m_mail is not cleared, so later calls return true again. With neither box
// ticked, out keeps what the caller had in it.
bool CPlayerInformationDlg::TakeMailTarget(std::string& out) {
    if (!m_mail) {
        out.clear();
        return false;
    }
    if (ProfileUi::IsPushed("checkme")) {
        out = m_shown.name;
    } else if (ProfileUi::IsPushed("checkcouple")) {
        out = m_partner.name;
    }
    return true;
}

// Flips a field in memory; nothing is sent before OnConfirm. On another player's card clicks have
// no effect.
void CPlayerInformationDlg::OnPrivacy(uintptr_t, uintptr_t control, uintptr_t) {
    if (!IsOwn(m_shown)) {
        return;
    }
    // The event carries the control as an IControl address. The found controls are cast to the
    // same base before comparing, since a base part can lie at a different address than the whole
    // object.
    auto* c = reinterpret_cast<Ctl2D::IControl*>(control);
    if (c == static_cast<Ctl2D::IControl*>(Find("OpenBill"))) {
        m_refuseBills ^= 1;
    } else if (c == static_cast<Ctl2D::IControl*>(Find("OpenInvite"))) {
        m_refuseInvites ^= 1;
    } else if (c == static_cast<Ctl2D::IControl*>(Find("OpenInfo"))) {
        m_openDetails ^= 1;
    }
}

// Copies the changed field's whole text into its string, so OnConfirm can send the strings without
// reading the controls. Here the control is the first argument, while click handlers get it as the
// second.
void CPlayerInformationDlg::OnEdit(uintptr_t control, uintptr_t, uintptr_t) {
    const struct {
        ProfileUi::Name<Ctl2D::CCtlEdit> name;
        std::string CPlayerInformationDlg::*text;
    } kEdits[] = {{"age_edit", &CPlayerInformationDlg::m_age},
                  {"city_edit", &CPlayerInformationDlg::m_city},
                  {"QQ_edit", &CPlayerInformationDlg::m_qq},
                  {"constellation_edit", &CPlayerInformationDlg::m_constellation}};
    for (const auto& e : kEdits) {
        auto* edit = ProfileUi::Find<Ctl2D::CCtlEdit>(e.name);
        if (edit != nullptr &&
            reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(edit)) == control) {
            this->*e.text = edit->GetText();
        }
    }
}

void CPlayerInformationDlg::OnConfirm(uintptr_t, uintptr_t, uintptr_t) {
    // On another player's card the button just closes the dialog.
    if (IsOwn(m_shown)) {
        // The age text as a decimal, cut to 8 bits as the server reads it.
        const auto age = static_cast<uint8_t>(std::strtol(m_age.c_str(), nullptr, 10));
        CMsg msg;
        // The order of the fields is the message's layout: three privacy flags, age, then city, QQ
        // and constellation as text.
        msg.ID(2043) << m_refuseBills << m_refuseInvites << m_openDetails << age << m_city.c_str()
                     << m_qq.c_str() << m_constellation.c_str();
        screenui::Send(msg, 1);
    }
    CloseDialog(*this);
}
