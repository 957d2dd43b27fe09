/*
 * Runs the pet window: the player's pets with their state and worn items, and a four-tab storage
 * list whose items can be worn, fed, sold or renewed. What the player asks for goes out as a
 * request; replies come in through OnNetMessage, and many of them fetch the pet list (11010) or
 * the item list (11014) again, so the screen follows the server. m_current and m_tab choose the
 * pet and the tab being worked on. Pets and items arrive in separate messages, so worn items are
 * looked up again when either list comes. Update plays a timed speech bubble for the player's
 * shown pet.
 */
#include "state/dialog/PetInfoDlg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/MsgReader.h"
#include "data/PetExpTable.h"
#include "data/PetExprPictures.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"
#include "state/dialog/PetSkillText.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

using PetInfoUi = screenui::Controls<driven::kPetInfo>;

constexpr const char* kPetWho = "CPetInfoDlg";
// Marks an empty place in petItems.
constexpr int32_t kPetNoItem = INT_MAX;
// Bytes of an 11011 record without its two texts' characters.
constexpr std::size_t kPetRecordMinBytes = 4 + 1 + 4 + 1 + 1 + 4 + 2 + 2 + 2 + 6 + 1 + 1;
// 11005's item record without its texts' characters.
constexpr std::size_t kPetUsedItemMinBytes = 2 + 4 + 2 + 1 + 1 + 1 + 2;
// The tab order is head, face, cloth, item, and the button, area and counter arrays below share
// this index. Neither areas nor counters rise with it: cloth, index 2, has area 1200 and counter
// 1.
const PetInfoUi::Name<Ctl2D::CCtlButton> kPetTabNames[4] = {"head", "face", "cloth", "item"};
constexpr const char* kPetBuyButtons[4] = {"buyheadslot", "buyfaceslot", "buyclothslot", "buyitemslot"};
constexpr uint32_t kPetTabAreas[4] = {1100, 1300, 1200, 1000};
// The local player's pet-space counters: head, cloth, face, items.
constexpr int kPetTabCounter[4] = {0, 2, 1, 3};
constexpr const char* kPetStateLabels[] = {"xiedaiing", "resting", "risking", "petbeaway", "beaway", "guoqi"};
constexpr uint32_t kPetCandy = 1090005;
constexpr uint32_t kPetBadFood = 1090000;

void PetSend(CMsg& msg, int flag) {
    screenui::Send(msg, flag);
}

// An empty request.
void PetSendId(uint16_t id, int flag = 1) {
    CMsg msg;
    msg.ID(id);
    screenui::Send(msg, flag);
}

// The text must already be GBK; PetNotice converts its UTF-8 literals for this. Type 1 is used
// below for plain notices and type 3 for questions whose answer is collected through m_results.
// Gives null without a UI manager, so callers test the box before appending to it.
CNoticeBoxDlg* PetBox(int type, const std::string& gbk) {
    if (g_pZorUIMgr == nullptr) {
        return nullptr;
    }
    CNoticeBoxDlg* box = g_pZorUIMgr->MessageBox(type, false);
    g_pZorUIMgr->SetMessageText(gbk.c_str());
    return box;
}

void PetNotice(const char* utf8) {
    PetBox(1, plat::Gbk(utf8));
}

CPlayerInfo* PetOwner() {
    return screenui::Local();
}

// A balance change kept inside the i32 range.
int32_t PetSaturate(int64_t v) {
    // Callers subtract in 64 bits first, so a u32 price of 4000000000 taken from a balance of 0
    // ends at INT32_MIN instead of wrapping to a positive number.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The address of the control's IControl part, which the event handlers compare with the control
// they were given; 0 if the layout has no such control.
uintptr_t PetSelf(const std::string& name) {
    Ctl2D::CCtlBase* c = screenui::Find(name);
    return c != nullptr ? reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(c)) : 0;
}

void PetBar(PetInfoUi::Name<Ctl2D::CCtlProgressBar> name, int32_t value) {
    if (auto* bar = PetInfoUi::Find<Ctl2D::CCtlProgressBar>(name)) {
        bar->SetPos(value); // clamped to the bar's range
    }
}

const char* PetFoodText(uint32_t item) {
    switch (item) {
    case 1090000: return "劣质饲料\n回复饱食度20，有20%的几率吃了拉肚子，减少5饱食度。";
    case 1090001: return "高级饲料\n回复饱食度50，宠物食用后不会有任何不良反应。";
    case 1090002: return "营养饲料\n饱食度全回复，并且使用后1个小时内不减少饱食度。";
    case 1090003: return "宠物小饼干\n回复少许饱食度。";
    case 1090004: return "奶酪\n香喷喷的奶酪，恢复大量饱食度，老鼠的最爱~";
    case 1090005: return "宠物最爱吃的零食，吃了之后宠物会变的更开心。";
    default: return nullptr;
    }
}

// The same result number means different things in different replies, so a row is matched on both
// values: -1 is too little money for 11001 but a database error for 11005. An unlisted pair gives
// null, and PetFail then shows nothing.
const char* PetFailure(uint16_t id, int32_t result) {
    struct Row {
        uint16_t id;
        int32_t result;
        const char* text;
    };
    static constexpr Row kRows[] = {
        {11001, -4, "数据库错误"}, {11001, -3, "宠物状态不对"}, {11001, -2, "没有这样的宠物"},
        {11001, -1, "M币不够"},
        {11003, -3, "数据库错误"}, {11003, -2, "宠物状态不对"}, {11003, -1, "没有这样的宠物"},
        {11005, -9, "宠物暂时不需要糖果了"}, {11005, -8, "宠物已经过期"}, {11005, -7, "宠物已经饱了"},
        {11005, -6, "您没有携带宠物"}, {11005, -5, "没有这个宠物"}, {11005, -4, "宠物类型错误 "},
        {11005, -3, "道具数据错误 "}, {11005, -2, "没有道具"}, {11005, -1, "数据库错误"},
        {11007, -9, "处于饥饿的宠物不能探险"}, {11007, -8, "行动力全满时才可探险"},
        {11007, -7, "只有携带状态的宠物才能探险"}, {11007, -6, "宠物过期"},
        {11007, -5, "没有这样的宠物"}, {11007, -4, "未满足探险条件"},
        {11007, -3, "已有宠物在探险，不能再探险"},
        {11007, -2, "已有宠物在探险，不能再携带其他宠物"}, {11007, -1, "状态切换错误"},
        {11021, 1, "续费失败!"}, {11021, 2, "没有这个宠物"}, {11021, 3, "没有过期!"},
        {11021, 4, "钱不够! "}, {11021, 5, "没有这种宠物"}, {11021, 6, "币种不对"},
    };
    for (const Row& row : kRows) {
        if (row.id == id && row.result == result) {
            return row.text;
        }
    }
    return nullptr;
}

void PetFail(uint16_t id, int32_t result) {
    if (const char* text = PetFailure(id, result)) {
        PetNotice(text);
    }
}

// A reply's i32 result, after a u16 slot when slotFirst, with before and after u32 fields
// passed over around it; false when the reply was dropped.
bool ReadPetReply(CMsg& msg, int before, int after, int32_t* result, bool slotFirst = false) {
    CMsgReader r(msg);
    if (slotFirst) {
        r.Get<uint16_t>();
    }
    for (int i = 0; i < before; ++i) {
        r.Get<uint32_t>();
    }
    *result = r.Get<int32_t>();
    // The trailing fields are read although unused, so that a reply cut short is dropped and not
    // acted on.
    for (int i = 0; i < after; ++i) {
        r.Get<uint32_t>();
    }
    // The result has been written by now even if the message was too short, so callers may use it
    // only when this function returns true.
    if (!r.Ok()) {
        r.Drop(kPetWho);
        return false;
    }
    return true;
}

} // namespace

// A petUid of -1 marks an empty entry, and the code below tests for it before it shows a pet or
// compares its worn slots. The worn items start as kPetNoItem so that FillWorn hides their cells.
CPetInfoDlg::PetSlot::PetSlot() {
    pet.petUid = -1;
    pet.petKind = -1;
    pet.petValue = 0;
    for (int32_t& item : pet.petItems) {
        item = kPetNoItem;
    }
}

// The base shows the extra controls (and the pet list is asked for) when the open effects
// end, so the dialog plays them.
CPetInfoDlg::CPetInfoDlg() {
    m_fade = m_rotation = m_scale = true;
}

// m_pictures has each tier picture and digit that loaded, so one pass releases them all.
CPetInfoDlg::~CPetInfoDlg() {
    if (g_pTextureMgr != nullptr) {
        for (uint32_t handle : m_pictures) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
    }
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

// The price OnRenewPet puts into its question. The request that follows (11020) carries only the
// pet's id, so this table is for display; an unlisted type shows 0.
int32_t CPetInfoDlg::RenewalPrice(int32_t type) {
    switch (type) {
    case 1000000: case 1000001: return 6300;
    case 1000002: case 1000008: return 5100;
    case 1000003: return 5300;
    case 1000004: return 4900;
    case 1000005: return 5100;
    case 1000006: case 1000007: return 8800;
    case 1000009: return 6700;
    default: return 0;
    }
}

uint32_t CPetInfoDlg::FrameNow() const {
    return screenui::FrameNow();
}

// Opens the layout, binds the controls, loads the pictures and asks for the item list. The pet
// list is asked for later, in ShowExtraControls, so until it arrives the entries in m_slots are
// empty.
void CPetInfoDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    // Shorthand for event 2, whose handlers take three arguments. The handlers of event 3 take two
    // and are bound directly.
    auto bind = [this](const std::string& name, void (CPetInfoDlg::*fn)(uintptr_t, uintptr_t, uintptr_t)) {
        screenui::Bind(name, 2, MakeMemberDelegate(this, fn));
    };
    bind("close", &CPetInfoDlg::OnClose);
    bind("ok", &CPetInfoDlg::OnClose);
    bind("prev", &CPetInfoDlg::OnPrev);
    bind("next", &CPetInfoDlg::OnNext);
    for (const PetInfoUi::Name<Ctl2D::CCtlButton>& tab : kPetTabNames) {
        bind(tab.Text(), &CPetInfoDlg::OnTab);
    }
    for (int row = 0; row < kRows; ++row) {
        bind(screenui::Named("CabinetButton%d", row + 1), &CPetInfoDlg::OnRowClick);
        screenui::Bind(screenui::Named("CabinetButton%d", row + 1), 3,
                       MakeMemberDelegate(this, &CPetInfoDlg::OnRowUse));
    }
    for (int i = 1; i <= 3; ++i) {
        screenui::Bind(screenui::Named("EquipButton%d", i), 3,
                       MakeMemberDelegate(this, &CPetInfoDlg::OnTakeOff));
    }
    if (auto* bar = PetInfoUi::Find<Ctl2D::CCtlScrollBar>("pet_scroll")) {
        bar->ChangeList().Append(MakeMemberDelegate(this, &CPetInfoDlg::OnScroll));
    }
    bind("claim", &CPetInfoDlg::OnClaim);
    bind("claimok", &CPetInfoDlg::OnClaimOk);
    bind("giveup", &CPetInfoDlg::OnGiveUp);
    bind("yiqi", &CPetInfoDlg::OnGiveUp);
    bind("gorest", &CPetInfoDlg::OnRest);
    bind("takeon", &CPetInfoDlg::OnCarry);
    bind("gorisk", &CPetInfoDlg::OnExplore);
    bind("callback", &CPetInfoDlg::OnRecall);
    bind("xufei", &CPetInfoDlg::OnRenewPet);
    for (const char* buy : kPetBuyButtons) {
        bind(buy, &CPetInfoDlg::OnBuySpace);
    }
    bind("sell", &CPetInfoDlg::OnSell);
    screenui::Show("PetClaim", false);
    screenui::Show("Bubble", false);
    screenui::Show("expre", false);

    // Tier pictures and digits from the dialog's folder.
    if (g_pTextureMgr != nullptr) {
        // The path is looked up in UI.bin, still the current archive here. A picture that fails to
        // load gives 0, which the drawing code tests, and is kept out of the release list.
        auto load = [this](const std::string& name) {
            uint32_t handle = 0;
            g_pTextureMgr->LoadTexture(&handle, ("PetInfoDlg\\" + name).c_str());
            if (handle != 0) {
                m_pictures.push_back(handle);
            }
            return handle;
        };
        // Index 0 is the empty mark and 1 to 5 are the tiers, so SetLevelPicture can use the tier
        // as the index.
        m_tierPictures[0] = load("empty.png");
        for (int t = 1; t <= 5; ++t) {
            m_tierPictures[t] = load(screenui::Named("%02d.png", t));
        }
        for (int d = 0; d < 10; ++d) {
            m_digits[d] = load(screenui::Named("num\\%d.png", d));
        }
    }
    StartCycle();
    PetSendId(11014);
    // The pet list has not come yet, so the carried pet is found in the local player's record and
    // the window starts on it.
    m_current = 0;
    if (const CPlayerInfo* me = PetOwner()) {
        // The record's own pets only: entries past its count are left from an older list.
        for (int i = 0; i < me->petCount && i < CPlayerInfo::kPetSlots; ++i) {
            if (me->pets[i] != nullptr && me->pets[i]->carried == 1) {
                m_current = i;
            }
        }
    }
    SelectTab(kHeadTab);
    PlayVoice();
    // These models are loaded with PetAvatar.bin as the current archive. UI.bin is put back at the
    // end, or later picture loads would look in the wrong archive.
    SetCurrentArc("Datas\\PetAvatar.bin");
    if (auto* head = PetInfoUi::Find<Ctl2D::CCtlAvtShow>({"Equip%d", 3})) {
        head->SetModelFile("1030000_all_headear.hrc", true);
    }
    for (int worn : {1, 2}) {
        if (auto* show = PetInfoUi::Find<Ctl2D::CCtlAvtShow>({"Equip%d", worn})) {
            show->SetModelFile("chongwu_shop.hrc", true);
        }
    }
    SetCurrentArc("Datas\\UI.bin");
}

// ShowPreviews must come after the first loop: that loop shows each preview control, and
// ShowPreviews hides them again except for the current pet's.
void CPetInfoDlg::ShowExtraControls() {
    for (int i = 0; i < kPets; ++i) {
        screenui::Show(screenui::Named("PetShow%d", i + 1), true);
    }
    PetSendId(11010);
    ShowPreviews();
    for (int i = 1; i <= 3; ++i) {
        screenui::Show(screenui::Named("Equip%d", i), true);
    }
    for (int row = 1; row <= kRows; ++row) {
        screenui::Show(screenui::Named("CabinetItem%d", row), true);
    }
    FillWorn();
    FillRows();
}

void CPetInfoDlg::HideExtraControls() {
    for (int i = 1; i <= kPets; ++i) {
        screenui::Show(screenui::Named("PetShow%d", i), false);
    }
    for (int i = 1; i <= 3; ++i) {
        screenui::Show(screenui::Named("Equip%d", i), false);
    }
    for (int row = 1; row <= kRows; ++row) {
        screenui::Show(screenui::Named("CabinetItem%d", row), false);
    }
}

// A reply has the number of its request plus one, so 11004 is answered by 11005 and 5006 by 5007.
// 11013 and 11019 answer nothing sent from here; the first simply causes the pet list to be
// fetched again.
void CPetInfoDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 11001: OnClaimAck(msg); break;
    case 11003: OnAbandonAck(msg); break;
    case 11005: OnUseItemAck(msg); break;
    case 11007: OnStateAck(msg); break;
    case 11009: OnBuySpaceAck(msg); break;
    case 11011: OnPetListAck(msg); break;
    case 11013: PetSendId(11010, 0); break;
    case 11015: OnItemListAck(msg); break;
    case 11017: OnSellItemAck(msg); break;
    case 11019: OnPetStatsAck(msg); break;
    case 11021: OnRenewPetAck(msg); break;
    case 11023: OnRecallAck(msg); break;
    case 5007: OnPriceAck(msg); break;
    case 7011: OnRenewItemAck(msg); break;
    default: break;
    }
}

// ---- the pets ----

void CPetInfoDlg::LookUpWorn(PetSlot& slot) const {
    // petExtra holds the storage slot of each worn item, and the item list translates that slot
    // into an item id. Each place is cleared first, so an item absent from the list counts as not
    // worn. The result is as old as m_storage, so this must run again when either list changes.
    for (int w = 0; w < 3; ++w) {
        slot.pet.petItems[w] = kPetNoItem;
        for (const BagItemRecord& item : m_storage) {
            // The slot is kept in a signed field, so the cast back matters: 40000 is stored as
            // -25536 and would otherwise match nothing.
            if (item.bagSlot == static_cast<uint16_t>(slot.pet.petExtra[w])) {
                slot.pet.petItems[w] = static_cast<int32_t>(item.itemId);
                break;
            }
        }
    }
}

// Reads into a local list and replaces the shown pets only once the whole message has been read,
// so a broken message leaves the window as it was.
void CPetInfoDlg::OnPetListAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t count = r.Get<uint8_t>();
    r.Count(count, kPetRecordMinBytes);
    std::vector<PetSlot> read;
    bool exploring = false;
    for (int i = 0; i < count && r.Ok(); ++i) {
        PetSlot slot;
        CPetEntry& pet = slot.pet;
        uint32_t type = 0;
        uint16_t worn[3] = {};
        r >> pet.petUid;
        r.Text(pet.petName);
        // The three worn slots arrive in reverse, index 2 first.
        r >> type >> slot.state >> pet.petLevel >> pet.petExp >> pet.fullness >> pet.mood >>
            pet.actionPoints >> worn[2] >> worn[1] >> worn[0] >> slot.expired;
        r.Text(pet.petExpiry);
        pet.petValue = pet.petKind = static_cast<int32_t>(type);
        // carried is a yes-or-no copy of the state; slot.state keeps the full value that
        // DisplayPet switches on.
        pet.carried = slot.state == kCarried ? 1 : 0;
        pet.petState = slot.state;
        for (int w = 0; w < 3; ++w) {
            pet.petExtra[w] = static_cast<int16_t>(worn[w]);
        }
        exploring |= slot.state == kExploring;
        read.push_back(slot);
    }
    // This number follows the records only if at least one pet is exploring. DisplayPet shows it
    // as two digits.
    uint32_t exploration = 0;
    if (exploring) {
        r >> exploration;
    }
    if (!r.Ok()) {
        r.Drop(kPetWho);
        return;
    }
    // Trimmed only after reading, because the exploration number lies behind all the records,
    // including those not kept.
    if (read.size() > static_cast<std::size_t>(kPets)) {
        r.Warn(kPetWho, "pets beyond eight not kept");
        read.resize(kPets);
    }
    // Without a pet the window has nothing to show: the player's shown pet is cleared and the
    // dialog closes itself.
    if (read.empty()) {
        if (CPlayerInfo* me = PetOwner()) {
            me->ShowOwnPet(nullptr);
            me->petCount = 0;
        }
        PetSendId(2000);
        Close();
        return;
    }
    m_exploration = exploration;
    m_count = static_cast<int>(read.size());
    // Entries past the count are reset, so a pet that is gone does not stay behind with its old
    // uid.
    for (int i = 0; i < kPets; ++i) {
        m_slots[i] = i < m_count ? read[i] : PetSlot();
        LookUpWorn(m_slots[i]);
    }
    // A shorter list may no longer have the entry that was on screen.
    if (m_current >= m_count) {
        m_current = 0;
    }
    ShowPreviews();
    PetSendId(2000);
    DisplayPet();
    FillWorn();
    FillRows();
    const bool paging = m_count > 1;
    screenui::Show("prev", paging);
    screenui::Show("next", paging);
}

// Builds the pet's avatar with PetAvatar.bin as the archive, then puts UI.bin back for whatever
// loads next. An empty entry just has its control hidden.
void CPetInfoDlg::ShowPetPreview(int i) {
    auto* show = PetInfoUi::Find<Ctl2D::CCtlAvtShow>({"PetShow%d", i + 1});
    if (show == nullptr) {
        return;
    }
    if (m_slots[i].pet.petUid == -1) {
        show->SetVisible(false);
        return;
    }
    SetCurrentArc("Datas\\PetAvatar.bin");
    show->SetState(5);
    show->SetModelKeepPet(CAvatar::CreatePet(&m_slots[i].pet, 0));
    SetCurrentArc("Datas\\UI.bin");
}

// Rebuilds the previews and leaves at most one visible. A pet that ran away or is exploring is not
// at home, so its preview stays hidden.
void CPetInfoDlg::ShowPreviews() {
    for (int i = 0; i < kPets; ++i) {
        ShowPetPreview(i);
        screenui::Show(screenui::Named("PetShow%d", i + 1), false);
    }
    const PetSlot& cur = m_slots[m_current];
    screenui::Show(screenui::Named("PetShow%d", m_current + 1),
                   cur.pet.petUid != -1 && cur.state != kRanAway && cur.state != kExploring);
}

// Tier 0 draws the empty mark. A tier outside 0 to 5, or a picture that did not load, clears the
// mark altogether.
void CPetInfoDlg::SetLevelPicture(int control, int tier) {
    auto* s = PetInfoUi::Find<Ctl2D::CCtlStatic>({"lev%d", control});
    if (s == nullptr || s->GetBackground() == nullptr) {
        return;
    }
    // Tiers beyond the five pictures draw none.
    const uint32_t handle = tier >= 0 && tier <= 5 ? m_tierPictures[tier] : 0;
    if (handle != 0) {
        s->GetBackground()->SetPicture(handle);
    } else {
        s->GetBackground()->SetFrames({});
    }
}

// Redraws the current pet from a neutral start: buttons on, state labels and special controls
// hidden. The switch then applies the pet's state. A new control that depends on the state must be
// reset here too, or it would linger from the pet shown before.
void CPetInfoDlg::DisplayPet() {
    const PetSlot& slot = m_slots[m_current];
    const CPetEntry& pet = slot.pet;
    for (const char* name : {"takeon", "gorisk", "gorest"}) {
        screenui::Enable(name, true);
    }
    for (const char* label : kPetStateLabels) {
        screenui::Show(label, false);
    }
    for (const char* name : {"claim", "xufei", "callback", "pro_hunger2", "pro_happy2", "time1", "time2"}) {
        screenui::Show(name, false);
    }
    screenui::Show(screenui::Named("PetShow%d", m_current + 1), pet.petUid != -1);

    char text[128];
    PetInfoUi::SetText("petname", pet.petName);
    std::snprintf(text, sizeof text, "level:%2d", pet.petLevel);
    screenui::SetTip("level", text);
    const int level = pet.petLevel;
    // Ten marks show the level. Level 23 gives q = 2 and r = 2, so marks 1 to 3 get tier 3 and the
    // other seven stay empty; level 10 gives q = 0 and r = 9, which is ten marks of tier 1. Taking
    // 1 off first keeps level 10 in the first tier. Level 0 makes r -1, and all the marks are
    // empty.
    const int q = (level - 1) / 10;
    const int r = (level - 1) % 10;
    for (int i = 1; i <= 10; ++i) {
        SetLevelPicture(i, i <= r + 1 ? q + 1 : 0);
    }
    // back1 is for levels up to 30, back2 for 31 to 40 and back3 for 41 to 50; above 50 none of
    // them shows.
    screenui::Show("back1", q < 3);
    screenui::Show("back2", q == 3);
    screenui::Show("back3", q == 4);

    // atoi stops at the first character that is not a digit, so only the leading year counts. From
    // 2031 on, the tip says permanent instead of giving the date.
    const int year = std::atoi(pet.petExpiry);
    const std::string date = year >= 2031 ? std::string(plat::Gbk("永久")) : std::string(pet.petExpiry);
    screenui::SetTip("petname", (std::string(plat::Gbk("到期日期：")) + date).c_str());

    switch (slot.state) {
    case kRanAway:
        screenui::Show(screenui::Named("PetShow%d", m_current + 1), false);
        for (const char* name : {"takeon", "gorisk", "gorest"}) {
            screenui::Enable(name, false);
        }
        screenui::Show("claim", true);
        screenui::Show("petbeaway", true);
        screenui::Show("beaway", true);
        break;
    // A carried pet may still be sent to rest or to explore; only carrying it again is off.
    case kCarried:
        screenui::Enable("takeon", false);
        screenui::Show("xiedaiing", true);
        break;
    // Of the three actions a resting pet keeps just takeon. An expired one loses all three and
    // gets the renewal button instead.
    case kResting:
        if (slot.expired != 0) {
            for (const char* name : {"takeon", "gorest", "gorisk"}) {
                screenui::Enable(name, false);
            }
            screenui::Show("xufei", true);
            screenui::Show("guoqi", true);
        } else {
            screenui::Enable("gorest", false);
            screenui::Enable("gorisk", false);
            screenui::Show("resting", true);
        }
        break;
    case kExploring: {
        for (const char* name : {"takeon", "gorisk", "gorest"}) {
            screenui::Enable(name, false);
        }
        screenui::Show("callback", true);
        screenui::Show("risking", true);
        screenui::Show(screenui::Named("PetShow%d", m_current + 1), false);
        // Two digits: larger values show 99.
        const uint32_t value = std::min<uint32_t>(m_exploration, 99);
        // Both digits are drawn, so a value of 7 shows as 07. A digit whose picture did not load
        // leaves the control's old picture.
        const struct {
            PetInfoUi::Name<Ctl2D::CCtlStatic> name;
            uint32_t digit;
        } digits[] = {{"time1", value / 10}, {"time2", value % 10}};
        for (const auto& [name, digit] : digits) {
            if (auto* s = PetInfoUi::Find<Ctl2D::CCtlStatic>(name)) {
                if (s->GetBackground() != nullptr && m_digits[digit] != 0) {
                    s->GetBackground()->SetPicture(m_digits[digit]);
                }
            }
            screenui::Show(name.Text(), true);
        }
        break;
    }
    default:
        break;
    }

    // Fullness and mood each have two bars in the layout, the second for values below 30. Just the
    // visible one is given the value, so the choice and the two Show calls must agree.
    const bool hungry = pet.fullness < 30;
    screenui::Show("pro_hunger", !hungry);
    screenui::Show("pro_hunger2", hungry);
    PetBar(hungry ? PetInfoUi::Name<Ctl2D::CCtlProgressBar>("pro_hunger2") : "pro_hunger",
           pet.fullness);
    const bool sad = pet.mood < 30;
    screenui::Show("pro_happy", !sad);
    screenui::Show("pro_happy2", sad);
    PetBar(sad ? PetInfoUi::Name<Ctl2D::CCtlProgressBar>("pro_happy2") : "pro_happy", pet.mood);
    PetBar("pro_pow", pet.actionPoints);
    PetBar("pro_exp", PetExpPercent(static_cast<uint32_t>(pet.petExp), pet.petLevel));
    const char* hunger = pet.fullness <= 30 ? "饥饿" : pet.fullness < 90 ? "暂时不饿" : "吃得很撑";
    const char* mood = pet.mood <= 30 ? "不高兴" : pet.mood < 70 ? "心情一般" : "很高兴";
    // Both bars of a pair get the tip, so it is there whichever of them is visible.
    for (const char* bar : {"pro_hunger", "pro_hunger2"}) {
        screenui::SetTip(bar, plat::Gbk(hunger));
    }
    for (const char* bar : {"pro_happy", "pro_happy2"}) {
        screenui::SetTip(bar, plat::Gbk(mood));
    }
    screenui::SetTip("ability", plat::Gbk("宠物拥有的特殊功能，宠物等级越高能力越强 "));
    screenui::SetTip("pow", plat::Gbk("探险及打折等行为会消耗行动力，携带宠物可以恢复行动力 "));
    screenui::SetTip("happy",
                     plat::Gbk("心情值可以提高探险中获取道具的概率，并能加快行动力回复速度 "));
    screenui::SetTip(
        "hunger", plat::Gbk("饱食度随时间消耗，喂食可以提高饱食度，饱食到0则宠物不会再获得经验 "));
    screenui::SetTip("exp", plat::Gbk("宠物升级所需经验值 "));
    PetInfoUi::SetText("labab", GetPetSkillText(pet).c_str());
}

// Plays the current pet's voice, by its kind. A kind of 0 stands for an empty entry and stays
// silent, as does a pet that is exploring or has run away.
void CPetInfoDlg::PlayVoice() {
    if (g_pSoundMgr == nullptr) {
        return;
    }
    const PetSlot& slot = m_slots[m_current];
    uint8_t state = slot.state;
    int32_t kind = slot.pet.petUid != -1 ? slot.pet.petValue : 0;
    // Before the list arrives the local record's pet speaks, by its own state (the
    // record's state byte), not by the dialog's still empty entry.
    const CPlayerInfo* me = PetOwner();
    const CPetEntry* own = nullptr;
    // An m_count of 0 is how the wait for the list is recognised. The record has its own count, so
    // the index is tested against that before use.
    if (me != nullptr && m_count == 0 && m_current < me->petCount) {
        own = me->pets[m_current];
    }
    if (own != nullptr) {
        state = own->carried;
        kind = own->petKind;
    }
    if (state != kExploring && state != kRanAway && kind != 0) {
        g_pSoundMgr->PlayPetVoice(kind);
    }
}

void CPetInfoDlg::Page(int step) {
    // No pets yet: nothing to page through.
    if (m_count <= 0) {
        return;
    }
    // Adding m_count before the modulo keeps the index from going negative: with 3 pets, a step of
    // -1 from entry 0 gives (0 - 1 + 3) % 3 = 2.
    m_current = (m_current + step + m_count) % m_count;
    for (int i = 0; i < kPets; ++i) {
        screenui::Show(screenui::Named("PetShow%d", i + 1), false);
    }
    DisplayPet();
    PlayVoice();
    FillWorn();
}

// Shows the current pet's worn items, or hides the cell where nothing is worn; kPetNoItem must not
// reach ShowItem as if it were an id. The archive is set to UI.bin after each item for the loads
// that follow.
void CPetInfoDlg::FillWorn() {
    const CPetEntry& pet = m_slots[m_current].pet;
    for (int w = 0; w < 3; ++w) {
        auto* show = PetInfoUi::Find<Ctl2D::CCtlAvtShow>({"Equip%d", w + 1});
        if (show == nullptr) {
            continue;
        }
        const int32_t item = pet.petItems[w];
        if (item != kPetNoItem) {
            show->ShowItem(static_cast<uint32_t>(item), true);
            SetCurrentArc("Datas\\UI.bin");
        }
        show->SetVisible(item != kPetNoItem);
    }
}

// ---- storage ----

void CPetInfoDlg::SplitStorage() {
    // Sorts the storage into the tabs by slot number: 1000 to 1099 items, 1100 to 1199 head, 1200
    // to 1299 cloth, 1300 and up face. Slot 1205, for example, goes to the cloth tab, and a slot
    // below 1000 goes to none.
    for (TabList& tab : m_tabs) {
        tab.items.clear();
    }
    for (const BagItemRecord& item : m_storage) {
        const uint16_t slot = item.bagSlot;
        if (slot >= 1000 && slot < 1100) {
            // Used-up stacks are dropped in this area alone; the other three keep their entries
            // whatever the count.
            if (item.count > 0) {
                m_tabs[kItemTab].items.push_back(item);
            }
        } else if (slot >= 1100 && slot < 1200) {
            m_tabs[kHeadTab].items.push_back(item);
        } else if (slot >= 1200 && slot < 1300) {
            m_tabs[kClothTab].items.push_back(item);
        } else if (slot >= 1300) {
            m_tabs[kFaceTab].items.push_back(item);
        }
    }
    // The selection is an index into the list, so it is dropped when the new list no longer
    // reaches that far.
    for (TabList& tab : m_tabs) {
        if (tab.selected >= static_cast<int32_t>(tab.items.size())) {
            tab.selected = -1;
        }
    }
}

void CPetInfoDlg::OnItemListAck(CMsg& msg) {
    CMsgReader r(msg);
    std::vector<BagItemRecord> items;
    if (!ReadBagItems(r, items)) {
        r.Drop(kPetWho);
        return;
    }
    m_storage = std::move(items);
    SplitStorage();
    // Worn item ids come from this list, so they are looked up again before FillWorn draws them.
    // This also covers a pet list that arrived before the items did.
    for (PetSlot& slot : m_slots) {
        if (slot.pet.petUid != -1) {
            LookUpWorn(slot);
        }
    }
    FillWorn();
    FillRows();
}

// Opens a tab at its top and shows its own buy button. The tab's size is the space the player
// owns, not the number of items, so empty cells can be scrolled to as well.
void CPetInfoDlg::SelectTab(int tab) {
    for (int t = 0; t < 4; ++t) {
        PetInfoUi::SetPushed(kPetTabNames[t], t == tab);
        screenui::Show(kPetBuyButtons[t], false);
    }
    m_tab = tab;
    if (auto* bar = PetInfoUi::Find<Ctl2D::CCtlScrollBar>("pet_scroll")) {
        bar->SetPos(0);
    }
    const CPlayerInfo* me = PetOwner();
    m_tabs[tab].size = me != nullptr ? me->storageSlots[kPetTabCounter[tab]] : 0;
    m_tabs[tab].first = 0;
    if (auto* bar = PetInfoUi::Find<Ctl2D::CCtlScrollBar>("pet_scroll")) {
        // The last position still leaves a full page on screen. A tab no larger than a page gives
        // the range 0 to 0.
        bar->SetRange(0, std::max(0, m_tabs[tab].size - kRows));
    }
    screenui::Show(kPetBuyButtons[tab], true);
    FillRows();
}

void CPetInfoDlg::OnTab(uintptr_t, uintptr_t control, uintptr_t) {
    for (int t = 0; t < 4; ++t) {
        if (control == PetSelf(kPetTabNames[t].Text())) {
            SelectTab(t);
        }
    }
}

// Turns a visible row into an item of the current tab, or null when the row is empty. The pointer
// leads into the tab's vector, so it must not be kept past the next SplitStorage. The sum is made
// in 64 bits and cannot overflow.
const BagItemRecord* CPetInfoDlg::RowItem(int row) const {
    const TabList& tab = m_tabs[m_tab];
    const int64_t index = int64_t{tab.first} + row;
    return index >= 0 && index < static_cast<int64_t>(tab.items.size()) ? &tab.items[index] : nullptr;
}

// The selection is an index into the list, not a screen row, so an item scrolled out of view is
// still the selected one.
const BagItemRecord* CPetInfoDlg::Selected() const {
    const TabList& tab = m_tabs[m_tab];
    return tab.selected >= 0 && tab.selected < static_cast<int32_t>(tab.items.size())
               ? &tab.items[tab.selected]
               : nullptr;
}

// With anyPet false only the current pet counts, which suits the equipped mark on a cell. OnSell
// passes true, since an item must not be sold from under another pet. A worn value of 0 means
// nothing is worn and never matches.
bool CPetInfoDlg::IsWornSlot(uint16_t slot, bool anyPet) const {
    for (int i = 0; i < kPets; ++i) {
        if ((!anyPet && i != m_current) || m_slots[i].pet.petUid == -1) {
            continue;
        }
        for (int16_t worn : m_slots[i].pet.petExtra) {
            if (static_cast<uint16_t>(worn) == slot && worn != 0) {
                return true;
            }
        }
    }
    return false;
}

// Redraws the visible page. Each cell's text, flags and tip are cleared before the item is looked
// at, so a cell that has become empty keeps nothing of its former item.
void CPetInfoDlg::FillRows() {
    for (int row = 0; row < kRows; ++row) {
        const BagItemRecord* item = RowItem(row);
        const std::string n = std::to_string(row + 1);
        auto* show = PetInfoUi::Find<Ctl2D::CCtlAvtShow>({"CabinetItem%d", row + 1});
        PetInfoUi::SetText({"CabinetLabel%d", row + 1}, "");
        // The layout's expiry text stands under every cell: only an expired item shows it.
        screenui::Show("ExpireFlag" + n, false);
        screenui::Show("ExpireText" + n, false);
        screenui::Show("EquipFlagBack" + n, false);
        screenui::SetTip("CabinetButton" + n, "");
        // Compared by list index, so the pushed look moves with its item when the page scrolls.
        PetInfoUi::SetPushed({"CabinetButton%d", row + 1},
                             item != nullptr &&
                                 m_tabs[m_tab].selected == m_tabs[m_tab].first + row);
        if (item == nullptr) {
            if (show != nullptr) {
                show->SetVisible(false);
            }
            continue;
        }
        if (show != nullptr) {
            show->ShowItem(item->itemId, true);
            show->SetVisible(true);
            SetCurrentArc("Datas\\UI.bin");
        }
        // Ids in this range are held in numbers, so the cell and the general tip give the count.
        const bool counted = item->itemId >= 1090000 && item->itemId <= 1099999;
        if (counted) {
            PetInfoUi::SetText({"CabinetLabel%d", row + 1}, std::to_string(item->count).c_str());
        }
        // A food with a text of its own shows just that. For everything else the tip is built from
        // the record: name, currency, level limit and expiry.
        const char* food = m_tab == kItemTab ? PetFoodText(item->itemId) : nullptr;
        std::string tip;
        if (food != nullptr) {
            tip = plat::Gbk(food);
        } else {
            const char* currency = item->currency == 1 ? "(M币)" : item->currency == 4 ? "(积分)" : "(G币)";
            tip = std::string(item->name) + plat::Gbk(currency);
            if (counted) {
                tip += "X" + std::to_string(item->count);
            }
            tip += std::string(plat::Gbk("\r\n等级限制：")) + std::to_string(item->levelLimit) + plat::Gbk("级\r\n到期时间：") +
                   item->expiry;
        }
        screenui::SetTip("CabinetButton" + n, tip.c_str());
        screenui::Show("ExpireFlag" + n, item->expired == 1);
        screenui::Show("ExpireText" + n, item->expired == 1);
        screenui::Show("EquipFlagBack" + n, IsWornSlot(item->bagSlot, false));
    }
}

// Compares the control with the page's buttons one by one and gives -1 if it is none of them. The
// format must take exactly one int, the row counted from 1.
int CPetInfoDlg::RowOf(uintptr_t control, const char* format) const {
    for (int row = 0; row < kRows; ++row) {
        if (control == PetSelf(screenui::Named(format, row + 1))) {
            return row;
        }
    }
    return -1;
}

void CPetInfoDlg::OnScroll(uintptr_t, uintptr_t position) {
    const int32_t pos = static_cast<int32_t>(position);
    // Taking at least 1 as the size lets position 0 through even for a tab with no space; anything
    // outside is ignored.
    if (pos >= 0 && pos < std::max(m_tabs[m_tab].size, 1)) {
        m_tabs[m_tab].first = pos;
        FillRows();
    }
}

// A click on an empty cell keeps the earlier selection.
void CPetInfoDlg::OnRowClick(uintptr_t, uintptr_t control, uintptr_t) {
    const int row = RowOf(control, "CabinetButton%d");
    if (row < 0 || RowItem(row) == nullptr) {
        return;
    }
    m_tabs[m_tab].selected = m_tabs[m_tab].first + row;
    FillRows();
}

// Outside the item tab, an item in date goes to the pet on screen at once, and an expired one
// starts a renewal by asking for its price. In the item tab the player is asked first, and
// OnFeedAnswer sends the request.
void CPetInfoDlg::OnRowUse(uintptr_t control, uintptr_t) {
    const int row = RowOf(control, "CabinetButton%d");
    const BagItemRecord* item = row >= 0 ? RowItem(row) : nullptr;
    if (item == nullptr) {
        return;
    }
    if (m_tab != kItemTab) {
        if (item->expired == 0) {
            CMsg msg;
            msg.ID(11004) << item->bagSlot << static_cast<uint32_t>(m_slots[m_current].pet.petUid);
            PetSend(msg, 1);
        } else {
            // Reply 5007 gives the price for both renewing and selling; this flag tells OnPriceAck
            // which question to ask. The slot is kept because the player's answer comes later,
            // when the list may have been rebuilt.
            m_renewPending = true;
            m_renewRow = m_tabs[m_tab].first + row;
            m_renewSlot = item->bagSlot;
            CMsg msg;
            msg.ID(5006) << item->bagSlot;
            PetSend(msg, 1);
        }
        return;
    }
    const CPlayerInfo* me = PetOwner();
    const char* shown = me != nullptr && me->shownPet != nullptr ? me->shownPet->petName : "";
    // Kept for OnFeedAnswer, which gets only the box's result.
    m_feedSlot = item->bagSlot;
    const std::string text = std::string(plat::Gbk("要给")) + shown + plat::Gbk("使用") + item->name + plat::Gbk("吗? ");
    if (CNoticeBoxDlg* box = PetBox(3, text)) {
        box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnFeedAnswer));
    }
}

// The shown pet is fetched again, since it may have changed or gone while the box was open.
void CPetInfoDlg::OnFeedAnswer(uintptr_t result) {
    const CPlayerInfo* me = PetOwner();
    if (result != CNoticeBoxDlg::kOk || me == nullptr || me->shownPet == nullptr) {
        return;
    }
    // The local player's shown pet eats, whichever pet is on screen.
    CMsg msg;
    msg.ID(11004) << m_feedSlot << static_cast<uint32_t>(me->shownPet->petUid);
    PetSend(msg, 1);
}

// Sends the same 11004 that OnRowUse sends for wearing, here with the slot of the item already
// worn. An empty entry or an empty place sends nothing.
void CPetInfoDlg::OnTakeOff(uintptr_t control, uintptr_t) {
    for (int w = 0; w < 3; ++w) {
        if (control == PetSelf(screenui::Named("EquipButton%d", w + 1))) {
            const CPetEntry& pet = m_slots[m_current].pet;
            if (pet.petUid == -1 || pet.petItems[w] == kPetNoItem) {
                return;
            }
            CMsg msg;
            msg.ID(11004) << static_cast<uint16_t>(pet.petExtra[w]) << static_cast<uint32_t>(pet.petUid);
            PetSend(msg, 1);
        }
    }
}

// Starts a sale by asking for the price. OnPriceAck then puts the question and OnSellAnswer sends
// the sale itself. An item worn by any of the pets is refused before a message goes out.
void CPetInfoDlg::OnSell(uintptr_t, uintptr_t, uintptr_t) {
    const BagItemRecord* item = Selected();
    if (item == nullptr) {
        return;
    }
    if (IsWornSlot(item->bagSlot, true)) {
        PetNotice("该物品正在装备中，不可出售");
        return;
    }
    CMsg msg;
    msg.ID(5006) << item->bagSlot;
    PetSend(msg, 1);
}

void CPetInfoDlg::OnPriceAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    char name[51] = {};
    uint32_t price = 0, renewPrice = 0;
    uint16_t days = 0;
    uint8_t currency = 0;
    // A refusal is taken to carry nothing after its result, so the other fields are read only for
    // a result of 0.
    if (result == 0) {
        r.Text(name);
        r >> price >> days >> currency >> renewPrice;
    }
    if (!r.Ok()) {
        r.Drop(kPetWho);
        return;
    }
    if (result != 0) {
        // The flag has to fall on a refusal too, or the price of the next sale would be taken for
        // a renewal.
        m_renewPending = false;
        return;
    }
    if (m_renewPending) {
        m_renewPending = false;
        if (renewPrice == 0) {
            PetNotice("该物品不能续费");
            // OnRenewItemAnswer sends nothing for a row below 0.
            m_renewRow = -1;
            return;
        }
        // Kept for OnRenewItemAck: its reply is read for a result only, so the price and currency
        // to book must come from here.
        m_renewCurrency = currency;
        m_renewPrice = renewPrice;
        // Currency 1 is mCoins, 4 is points, and any other value counts as gCoins. OnRenewItemAck
        // picks the balance by the same rule, so the two must change together.
        const char* word = currency == 1 ? "M币" : currency == 4 ? "积分" : "G币";
        const std::string text = std::string(plat::Gbk("该物品已到期，花费")) + std::to_string(renewPrice) +
                                 plat::Gbk(word) + plat::Gbk("可继续使用") + std::to_string(days) +
                                 plat::Gbk("天");
        if (CNoticeBoxDlg* box = PetBox(3, text)) {
            box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnRenewItemAnswer));
        }
        return;
    }
    const std::string text = std::string(name) + plat::Gbk("出售价格：") + std::to_string(price) + plat::Gbk("G币");
    if (CNoticeBoxDlg* box = PetBox(3, text)) {
        box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnSellAnswer));
    }
}

void CPetInfoDlg::OnSellAnswer(uintptr_t result) {
    const BagItemRecord* item = Selected();
    if (result != CNoticeBoxDlg::kOk || item == nullptr) {
        return;
    }
    CMsg msg;
    msg.ID(11016) << item->bagSlot;
    PetSend(msg, 1);
    // Clears the selection at once, so another press of the sell button does not ask about the
    // same item before the new list arrives.
    m_tabs[m_tab].selected = -1;
}

void CPetInfoDlg::OnRenewItemAnswer(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk && m_renewRow >= 0) {
        CMsg msg;
        msg.ID(7010) << m_renewSlot;
        PetSend(msg, 1);
    }
}

// Success only fetches the item list again; the sold item leaves the screen when that list comes.
void CPetInfoDlg::OnSellItemAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPetReply(msg, 0, 0, &result, true)) {
        return;
    }
    if (result == 0) {
        PetSendId(11014);
    }
}

void CPetInfoDlg::OnRenewItemAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPetReply(msg, 0, 0, &result, true)) {
        return;
    }
    if (result != 0) {
        PetNotice("G币/M币不足，续费失败：");
        return;
    }
    if (CPlayerInfo* me = PetOwner()) {
        int32_t& balance = m_renewCurrency == 1 ? me->mCoins : m_renewCurrency == 4 ? me->points : me->gCoins;
        balance = PetSaturate(int64_t{balance} - m_renewPrice);
    }
    PetSendId(11014);
}

void CPetInfoDlg::OnBuySpace(uintptr_t, uintptr_t, uintptr_t) {
    if (CNoticeBoxDlg* box = PetBox(3, plat::Gbk("是否花费1000G币扩充空间？"))) {
        box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnBuySpaceAnswer));
    }
}

void CPetInfoDlg::OnBuySpaceAnswer(uintptr_t result) {
    if (result != CNoticeBoxDlg::kOk) {
        return;
    }
    CMsg msg;
    // The tab is sent as its area number: the face tab, index 1, asks for 1300.
    msg.ID(11008) << kPetTabAreas[m_tab];
    PetSend(msg, 1);
}

void CPetInfoDlg::OnBuySpaceAck(CMsg& msg) {
    CMsgReader r(msg);
    uint32_t area = 0, price = 0, size = 0;
    int32_t result = 0;
    r >> area >> result >> price >> size;
    if (!r.Ok()) {
        r.Drop(kPetWho);
        return;
    }
    if (result == -2) {
        PetNotice("已达到最大空间 ");
        return;
    }
    if (result != 0) {
        return;
    }
    if (size > 255) {
        r.Warn(kPetWho, "pet space above 255 kept as 255");
    }
    // The size is kept in one byte. A size of 300 is held at 255, where a plain cast would leave
    // 44.
    const uint8_t kept = static_cast<uint8_t>(std::min<uint32_t>(size, 255));
    PetBox(1, std::string(plat::Gbk("空间扩充至")) + std::to_string(kept) + plat::Gbk("栏 "));
    // The reply names its area, which need not be the tab now open, so the size goes to the tab
    // that matches. The scroll range below is then set for the open tab.
    for (int t = 0; t < 4; ++t) {
        if (kPetTabAreas[t] == area) {
            m_tabs[t].size = kept;
            if (CPlayerInfo* me = PetOwner()) {
                me->storageSlots[kPetTabCounter[t]] = kept;
            }
        }
    }
    if (auto* bar = PetInfoUi::Find<Ctl2D::CCtlScrollBar>("pet_scroll")) {
        bar->SetRange(0, std::max(0, m_tabs[m_tab].size - kRows));
    }
    if (CPlayerInfo* me = PetOwner()) {
        me->gCoins = PetSaturate(int64_t{me->gCoins} - price);
    }
}

// ---- the pet's state ----

void CPetInfoDlg::OnClaim(uintptr_t, uintptr_t, uintptr_t) {
    screenui::Show("PetClaim", true);
    screenui::Enable("PetInfo", false);
    PetInfoUi::SetText("notice", plat::Gbk("认领宠物需要500M币 "));
}

void CPetInfoDlg::OnClaimOk(uintptr_t, uintptr_t, uintptr_t) {
    const CPetEntry& pet = m_slots[m_current].pet;
    const int level = pet.petLevel;
    const uint32_t amount = level <= 10 ? 1000 : level <= 20 ? 2000 : level <= 30 ? 3000
                            : level <= 40 ? 4000 : level <= 50 ? 5000 : 0;
    CMsg msg;
    msg.ID(11000) << static_cast<uint32_t>(pet.petUid) << amount;
    PetSend(msg, 1);
    screenui::Show("PetClaim", false);
    screenui::Enable("PetInfo", true);
}

void CPetInfoDlg::OnGiveUp(uintptr_t, uintptr_t, uintptr_t) {
    const std::string text = std::string(plat::Gbk("确定要遗弃宠物")) + std::string(m_slots[m_current].pet.petName) + plat::Gbk("吗?");
    if (CNoticeBoxDlg* box = PetBox(3, text)) {
        box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnAbandonAnswer));
    }
}

void CPetInfoDlg::OnAbandonAnswer(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk) {
        CMsg msg;
        msg.ID(11002) << static_cast<uint32_t>(m_slots[m_current].pet.petUid);
        PetSend(msg, 1);
    }
    // Done for either answer, so that the window does not stay disabled once this question is
    // settled.
    screenui::Show("PetClaim", false);
    screenui::Enable("PetInfo", true);
}

// State 0 asks for rest, and OnCarry sends 1 in the same message. The buttons do not change here:
// OnStateAck fetches the pet list, and DisplayPet then sets them from the new state.
void CPetInfoDlg::OnRest(uintptr_t, uintptr_t, uintptr_t) {
    CMsg msg;
    msg.ID(11006) << static_cast<uint32_t>(m_slots[m_current].pet.petUid) << uint8_t{0};
    PetSend(msg, 1);
}

void CPetInfoDlg::OnCarry(uintptr_t, uintptr_t, uintptr_t) {
    CMsg msg;
    msg.ID(11006) << static_cast<uint32_t>(m_slots[m_current].pet.petUid) << uint8_t{1};
    PetSend(msg, 1);
}

void CPetInfoDlg::OnExplore(uintptr_t, uintptr_t, uintptr_t) {
    if (CNoticeBoxDlg* box = PetBox(3, plat::Gbk("确定要让宠物外出探宝吗？（每次探宝需耗费30分钟） "))) {
        box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnExploreAnswer));
    }
}

void CPetInfoDlg::OnExploreAnswer(uintptr_t result) {
    if (result != CNoticeBoxDlg::kOk) {
        return;
    }
    CMsg msg;
    msg.ID(11006) << static_cast<uint32_t>(m_slots[m_current].pet.petUid) << uint32_t{3};
    PetSend(msg, 1);
}

void CPetInfoDlg::OnRecall(uintptr_t, uintptr_t, uintptr_t) {
    if (CNoticeBoxDlg* box = PetBox(3, plat::Gbk("宠物正在探险,确定召回吗?  "))) {
        box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnRecallAnswer));
    }
}

// This request carries no pet id. The failure texts for 11007 say that only one pet can explore at
// a time.
void CPetInfoDlg::OnRecallAnswer(uintptr_t result) {
    if (result == CNoticeBoxDlg::kOk) {
        PetSendId(11022);
    }
}

void CPetInfoDlg::OnRenewPet(uintptr_t, uintptr_t, uintptr_t) {
    const CPetEntry& pet = m_slots[m_current].pet;
    const std::string text = std::string(plat::Gbk("宠物已到期，花费")) + std::to_string(RenewalPrice(pet.petValue)) +
                             plat::Gbk("M币，就能永久拥有宠物") + pet.petName + "!";
    if (CNoticeBoxDlg* box = PetBox(3, text)) {
        box->m_results.Append(MakeMemberDelegate(this, &CPetInfoDlg::OnRenewPetAnswer));
    }
}

void CPetInfoDlg::OnRenewPetAnswer(uintptr_t result) {
    if (result != CNoticeBoxDlg::kOk) {
        return;
    }
    CMsg msg;
    msg.ID(11020) << static_cast<uint32_t>(m_slots[m_current].pet.petUid);
    PetSend(msg, 1);
}

void CPetInfoDlg::OnClaimAck(CMsg& msg) {
    CMsgReader r(msg);
    int32_t result = 0;
    uint32_t unused = 0, spent = 0;
    r >> result >> unused >> spent;
    if (!r.Ok()) {
        r.Drop(kPetWho);
        return;
    }
    if (CPlayerInfo* me = PetOwner()) {
        me->mCoins = PetSaturate(int64_t{me->mCoins} - spent);
    }
    if (result == 0) {
        PetSendId(11010);
    } else {
        PetFail(11001, result);
    }
}

void CPetInfoDlg::OnAbandonAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPetReply(msg, 0, 1, &result)) {
        return;
    }
    if (result == 0) {
        // The pet on screen is the one given up, so the view returns to the first entry before the
        // new list arrives.
        m_current = 0;
        PetSendId(11010);
    } else {
        PetFail(11003, result);
    }
}

// Serves rest, carry and explore alike, since all three send 11006.
void CPetInfoDlg::OnStateAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPetReply(msg, 0, 1, &result)) {
        return;
    }
    if (result == 0) {
        PetSendId(11010);
    } else {
        PetFail(11007, result);
    }
}

void CPetInfoDlg::OnRecallAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kPetWho, &result)) {
        return;
    }
    if (result == 0) {
        PetSendId(11010);
    }
}

void CPetInfoDlg::OnRenewPetAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPetReply(msg, 1, 0, &result)) {
        return;
    }
    if (result == 0) {
        PetSendId(11010, 0);
    } else {
        PetFail(11021, result);
    }
}

// Answers 11004, so it serves wearing, taking off and feeding alike. The item records are read
// only to learn whether candy or bad food was among them; the new state of pets and storage comes
// from the two lists requested further down.
void CPetInfoDlg::OnUseItemAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    bool candy = false;
    bool sick = false;
    if (result == 0) {
        const uint32_t count = r.Get<uint32_t>();
        r.Count(count, kPetUsedItemMinBytes);
        for (uint32_t i = 0; i < count && r.Ok(); ++i) {
            BagItemRecord item;
            uint8_t unused = 0;
            r >> item.bagSlot >> item.itemId >> item.count;
            r.Text(item.expiry);
            r >> unused;
            r.Text(item.name);
            r >> item.levelLimit;
            candy |= item.itemId == kPetCandy;
            // A bad-food record has one more byte, 1 if the pet fell ill. It must be read for this
            // item alone, or the records after it would be read out of step.
            if (item.itemId == kPetBadFood) {
                sick |= r.Get<uint8_t>() == 1;
            }
        }
    }
    // Comes before the checks, so that a broken or refused reply does not leave the screen
    // disabled.
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->EnableDialogScreen(true);
    }
    if (!r.Ok()) {
        r.Drop(kPetWho);
        return;
    }
    if (result != 0) {
        PetFail(11005, result);
        return;
    }
    PetSendId(11010, 0);
    PetSendId(11014, 0);
    if (candy) {
        PetNotice("宠物乐滋滋的吃了糖果，心情值上升10");
        // Picked up by the next Update, which shows the bubble and clears the flag.
        m_candyBubble = true;
    }
    if (sick) {
        PetNotice("糟糕！宠物吃坏了肚子，饱食度减少了");
    }
}

void CPetInfoDlg::OnPetStatsAck(CMsg& msg) {
    CMsgReader r(msg);
    uint8_t level = 0;
    uint32_t exp = 0;
    uint16_t satiety = 0, mood = 0, power = 0;
    r >> level >> exp >> satiety >> mood >> power;
    if (!r.Ok()) {
        r.Drop(kPetWho);
        return;
    }
    // The carried pet, whichever entry holds it.
    for (PetSlot& slot : m_slots) {
        if (slot.pet.petUid != -1 && slot.state == kCarried) {
            slot.pet.petLevel = level;
            // Capped before it goes into the signed field, so a value above INT32_MAX does not
            // turn negative.
            slot.pet.petExp = static_cast<int32_t>(std::min<uint32_t>(exp, INT32_MAX));
            slot.pet.fullness = static_cast<int16_t>(satiety);
            slot.pet.mood = static_cast<int16_t>(mood);
            slot.pet.actionPoints = static_cast<int16_t>(power);
            break;
        }
    }
    DisplayPet();
}

// ---- the bubble ----

void CPetInfoDlg::StartCycle() {
    m_cycleStart = FrameNow();
    // One flag for each timed step of Update. Clearing them together with the new start time lets
    // the steps fire again in the next cycle.
    std::fill(std::begin(m_cycleDone), std::end(m_cycleDone), false);
}

void CPetInfoDlg::SetExpression(const driven::Picture& expression) {
    auto* s = PetInfoUi::Find<Ctl2D::CCtlStatic>("expre");
    if (s == nullptr || s->GetBackground() == nullptr) {
        return;
    }
    // With no picture manager the list stays empty, and the control is shown without frames.
    std::vector<uint32_t> frames;
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(expression.name, &frames);
    }
    s->SetAniFrames(std::move(frames));
    s->SetVisible(true);
}

// Speaks for the player's shown pet, not for the one paged to in the window. Times are counted
// from m_cycleStart: the first half of the cycle is about fullness, the second about mood, and
// then it starts over.
void CPetInfoDlg::Update() {
    const CPlayerInfo* me = PetOwner();
    const CPetEntry* pet = me != nullptr ? me->shownPet : nullptr;
    if (pet == nullptr) {
        return;
    }
    // The candy bubble does not wait for its turn in the cycle. It has no closing time of its own:
    // the step at 38000 or the end of the cycle hides it, whichever comes first.
    if (m_candyBubble) {
        m_candyBubble = false;
        SetExpression(driven::kPetHappy);
        screenui::Show("Bubble", true);
        PetInfoUi::SetText("labeltext", plat::Gbk("心情真好，\n亲爱的主人，么么~"));
    }
    // Unsigned: a clock that wrapped still counts forward.
    const uint32_t t = FrameNow() - m_cycleStart;
    const int16_t satiety = pet->fullness;
    const int16_t mood = pet->mood;
    // Values in between have nothing to say: a fullness of 41 to 90 or a mood of 30 to 70 goes
    // through its half of the cycle without a bubble.
    const bool hungry = satiety >= 1 && satiety <= 40;
    const bool full = satiety > 90;
    const bool sad = mood >= 0 && mood <= 29;
    const bool happy = mood > 70;
    // True once in a cycle, on the first update at or after the given time, so a slow frame delays
    // a step but does not lose it. The calls stand first in their conditions so that the step is
    // used up even when the pet has nothing to say. Otherwise a pet growing hungry at 50000 would
    // open the bubble that was closed at 38000.
    auto step = [this, t](int index, uint32_t at) {
        if (t < at || m_cycleDone[index]) {
            return false;
        }
        m_cycleDone[index] = true;
        return true;
    };
    if (step(0, 29500) && (hungry || full)) {
        screenui::Show("Bubble", true);
    }
    if (step(1, 30000) && (hungry || full)) {
        SetExpression(hungry ? driven::kPetHungry : driven::kPetFull);
    }
    if (step(2, 35000) && (hungry || full)) {
        PetInfoUi::SetText("labeltext",
                           plat::Gbk(hungry ? "主人，我好饿啊!\n去商城给我买点吃的好吗~ "
                                            : "吃的好撑，好满足啊！\n主人你真好~"));
    }
    // Has no condition on the pet, so the bubble also closes if its fullness changed after the
    // bubble opened.
    if (step(3, 38000)) {
        PetInfoUi::SetText("labeltext", "");
        screenui::Show("Bubble", false);
    }
    if (step(4, 59500) && (sad || happy)) {
        screenui::Show("Bubble", true);
    }
    if (step(5, 60000) && (sad || happy)) {
        SetExpression(sad ? driven::kPetUnhappy : driven::kPetHappy);
    }
    if (step(6, 60000) && (sad || happy)) {
        PetInfoUi::SetText("labeltext", plat::Gbk(sad ? "不开心！\n我要跳宠舞模式啦~ "
                                                      : "心情真好，\n亲爱的主人，么么~"));
    }
    // The mood bubble has no closing step, so it is hidden here. This stands after the steps, so
    // an update that comes late still runs those that are due before the flags are cleared.
    if (t >= kCycleMs) {
        screenui::Show("Bubble", false);
        PetInfoUi::SetText("labeltext", "");
        StartCycle();
    }
}
