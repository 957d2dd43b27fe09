/*
 * Runs the wardrobe dialog: the avatar and worn items, bag items paged in two tabs, and wearing,
 * selling, renewing and buying space. Initialize draws what the local player record holds and
 * requests the items with 7000; the 7001 answer splits them into m_clothes and m_others and
 * unlocks the tabs. User actions send requests, whose answers return through OnNetMessage and
 * update the lists or ask for fresh data. m_tab and m_pages decide what the slots show, and a
 * redraw is ClearSlots followed by FillSlots. Selling and renewing share one price question at a
 * time.
 */
#include "state/item/HouseCabinetDlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/item/ItemControls.h"
#include "state/item/ItemMoney.h"
#include "state/item/ItemTexts.h"
#include "system/File.h"

namespace {

using HouseCabinetUi = screenui::Controls<driven::kHouseCabinet>;

constexpr const char* kWardrobeWho = "CHouseCabinetDlg";
// A female part kind is the male kind plus this step: 50 and 150 are the same kind for the two
// sexes.
constexpr uint32_t kFemaleStep = 100;

bool WardrobeMale() {
    const CPlayerInfo* me = screenui::Local();
    return me != nullptr && me->sex == 1;
}

uint32_t KindOf(uint32_t itemId) {
    // Ids from 0x80000000 up would turn negative in the int32_t lookup, so they get kNoPartKind
    // without touching the table.
    return itemId < 0x80000000u ? GetDressTable().Get(static_cast<int32_t>(itemId)).partKind
                                : kNoPartKind;
}

// ShowEquipped shows these ids as a flat picture instead of dressing the preview model in them.
bool IsPictureItem(uint32_t id) {
    return (id >= 1421 && id <= 1432) || id == 2532 || id == 2533;
}

// The codes are the ones OnRenewAck uses to pick a balance: 0, 1 and 4. Another code gives an
// empty word, so a text built with it simply lacks the currency.
const char* CurrencyWord(uint8_t currency) {
    switch (currency) {
    case 0:
        return "G币";
    case 1:
        return "M币";
    case 4:
        return "积分";
    default:
        return "";
    }
}

} // namespace

CHouseCabinetDlg::CHouseCabinetDlg() {
    m_fade = true;
    m_rotation = true;
    m_scale = true;
}

CHouseCabinetDlg::~CHouseCabinetDlg() {
    // The message box is reached through the UI manager and can outlive this dialog, so answers
    // bound to this object are taken out first. The screen is closed only if the dialog was
    // created, since Initialize is what opens it.
    ReleaseBoxAnswers();
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

// Each line must match an answer handed out in OnPriceAck or OnBuySpaceClick. A new box question
// needs its own line here, or the box could call a dialog that is already deleted.
void CHouseCabinetDlg::ReleaseBoxAnswers() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
        box->m_results.Remove(MakeMemberDelegate(this, &CHouseCabinetDlg::OnRenewConfirm));
        box->m_results.Remove(MakeMemberDelegate(this, &CHouseCabinetDlg::OnSellConfirm));
        box->m_results.Remove(MakeMemberDelegate(this, &CHouseCabinetDlg::OnBuySpaceConfirm));
    }
}

void CHouseCabinetDlg::OnEscape() {
    CloseDialog(*this);
}

void CHouseCabinetDlg::ShowExtraControls() {
    ShowPreviews(true);
}

void CHouseCabinetDlg::HideExtraControls() {
    ShowPreviews(false);
}

// Covers the controls that draw models: the avatar, the worn items and the bag slots. Control
// names count from 1, while the arrays behind them count from 0.
void CHouseCabinetDlg::ShowPreviews(bool on) {
    screenui::Show("AvatarShow", on);
    for (int i = 1; i <= kWorn; ++i) {
        screenui::Show(screenui::Named("Equip%d", i), on);
    }
    for (int i = 1; i <= kSlots; ++i) {
        screenui::Show(screenui::Named("CabinetWear%d", i), on);
    }
}

void CHouseCabinetDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    for (int i = 1; i <= kWorn; ++i) {
        // List 3 is also where OnSlotDoubleClick is bound, so taking an item off needs the same
        // double click as putting one on.
        screenui::Bind(screenui::Named("EquipButton%d", i), 3,
                       MakeMemberDelegate(this, &CHouseCabinetDlg::OnTakeOff));
    }
    BindCloseButton(screenui::Find("Close"), *this);
    screenui::Bind("Sell", 2, MakeMemberDelegate(this, &CHouseCabinetDlg::OnSellClick));
    screenui::Bind("WearPageUp", 2, MakeMemberDelegate(this, &CHouseCabinetDlg::OnPageUp));
    screenui::Bind("WearPageDown", 2, MakeMemberDelegate(this, &CHouseCabinetDlg::OnPageDown));
    screenui::Bind("Dress", 2, MakeMemberDelegate(this, &CHouseCabinetDlg::OnTabClick));
    screenui::Bind("Other", 2, MakeMemberDelegate(this, &CHouseCabinetDlg::OnTabClick));
    screenui::Bind("BuyWearSlot", 2, MakeMemberDelegate(this, &CHouseCabinetDlg::OnBuySpaceClick));
    for (int i = 1; i <= kSlots; ++i) {
        const std::string button = screenui::Named("CabinetButton%d", i);
        screenui::Bind(button, 2, MakeMemberDelegate(this, &CHouseCabinetDlg::OnSlotClick));
        screenui::Bind(button, 3, MakeMemberDelegate(this, &CHouseCabinetDlg::OnSlotDoubleClick));
    }
    screenui::Show("WearWin", true);
    screenui::Enable("WearWin", true);
    HouseCabinetUi::SetPushed("Dress", true);
    screenui::Show("OtherWin", false);
    screenui::Enable("OtherWin", false);
    HouseCabinetUi::SetPushed("Other", false);
    // The item previews frame the part they show; the avatar keeps its whole-figure view,
    // where its dance plays.
    for (int i = 1; i <= kWorn; ++i) {
        if (auto* p = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>({"Equip%d", i})) {
            p->SetState(0);
        }
    }
    for (int i = 1; i <= kSlots; ++i) {
        if (auto* p = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>({"CabinetWear%d", i})) {
            p->SetState(0);
        }
    }
    ClearSlots();
    const CPlayerInfo* me = screenui::Local();
    if (me != nullptr) {
        ShowAvatar();
        const bool male = me->sex == 1;
        // The model files are loaded from Avatar.bin, so the current archive is switched for the
        // loop and set back to UI.bin after it. ShowAvatar and ShowEquipped switch for themselves
        // and also leave UI.bin current.
        SetCurrentArc("Datas\\Avatar.bin");
        for (int i = 1; i <= kSlots; ++i) {
            if (auto* p = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>({"CabinetWear%d", i})) {
                p->SetModelFile(male ? "mshop0001.hrc" : "wshop0001.hrc", male);
            }
        }
        SetCurrentArc("Datas\\UI.bin");
        ShowEquipped();
        ShowBalances();
    }
    const uint8_t capacity = me != nullptr ? me->wearSlots : 0;
    // The clothes tab has as many pages as the capacity needs, even if some are empty. The
    // division rounds up: a capacity of kSlots gives 1 page, kSlots + 1 gives 2, and 0 is caught
    // so that one page remains. The last two values are the first list index and the selection,
    // where -1 means none.
    m_pages[kDress] = Page{1, capacity > 0 ? (capacity - 1) / kSlots + 1 : 1, 0, -1};
    m_pages[kOther] = Page{};
    m_tab = kDress;
    ShowPageNumbers();
    CMsg list;
    list.ID(7000);
    screenui::Send(list, 1);
    // Tabs and page buttons wait for the item list, because until 7001 arrives there is nothing to
    // page through; OnItemListAck enables them again.
    for (const char* wait : {"Dress", "Other", "WearPageUp", "WearPageDown"}) {
        screenui::Enable(wait, false);
    }
}

void CHouseCabinetDlg::ShowBalances() {
    const CPlayerInfo* me = screenui::Local();
    HouseCabinetUi::SetNumberText("Money_G", me != nullptr ? me->gCoins : 0);
    HouseCabinetUi::SetNumberText("Money_M", me != nullptr ? me->mCoins : 0);
    HouseCabinetUi::SetNumberText("Money_P", me != nullptr ? me->points : 0);
}

void CHouseCabinetDlg::ShowPageNumbers() {
    HouseCabinetUi::SetNumber("WearCurrentPage", m_pages[m_tab].page);
    HouseCabinetUi::SetNumber("WearTotalPage", m_pages[m_tab].count);
}

void CHouseCabinetDlg::ShowAvatar() {
    const CPlayerInfo* me = screenui::Local();
    auto* show = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>("AvatarShow");
    if (me == nullptr || show == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    // If no avatar could be made, the control keeps what it showed before; the archive is set back
    // in either case.
    if (CAvatar* avatar = CAvatar::CreateFromPlayer(me)) {
        show->SetModel(avatar, me->sex == 1);
        show->SetPendingAction(3, true);
    }
    SetCurrentArc("Datas\\UI.bin");
}

void CHouseCabinetDlg::ShowEquipped() {
    const CPlayerInfo* me = screenui::Local();
    if (me == nullptr) {
        return;
    }
    const bool male = me->sex == 1;
    SetCurrentArc("Datas\\Avatar.bin");
    bool onePiece = false;
    bool starFace = false;
    // Each slot is first reset and its button disabled, so one without an item ends up bare even
    // if it showed something before. equippedItems[i] belongs to the controls numbered i + 1.
    for (int i = 0; i < kWorn; ++i) {
        screenui::Enable(screenui::Named("EquipButton%d", i + 1), false);
        auto* p = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>({"Equip%d", i + 1});
        if (p == nullptr) {
            continue;
        }
        p->SetModelFile(i == 4 ? (male ? "mshop0002.hrc" : "wshop0002.hrc")
                               : (male ? "mshop0001.hrc" : "wshop0001.hrc"),
                        male);
        p->ShowPicture(nullptr);
        if (i == 6) {
            p->WearItem(0, male ? 900001 : 900007, false);
        }
        const int32_t id = me->equippedItems[i];
        if (id == kEmptyItem || id <= 0) {
            continue;
        }
        const uint32_t uid = static_cast<uint32_t>(id);
        if (IsPictureItem(uid)) {
            SetCurrentUIFolder("Item2D_Pack\\");
            p->ShowPicture(GetDressTable().Get(id).displayModelName.c_str());
        } else {
            p->WearItem(i, id, id >= 40000 && id <= 49999);
        }
        screenui::Enable(screenui::Named("EquipButton%d", i + 1), true);
        const uint32_t kind = KindOf(uid);
        onePiece = onePiece || kind == 50 || kind == 50 + kFemaleStep;
        starFace = starFace || kind == 51 || kind == 51 + kFemaleStep;
    }
    auto empty = [&](int slot) {
        if (auto* p = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>({"Equip%d", slot + 1})) {
            p->SetModelFile(male ? "mshop0001.hrc" : "wshop0001.hrc", male);
            p->ShowPicture(nullptr);
        }
        screenui::Enable(screenui::Named("EquipButton%d", slot + 1), false);
    };
    // Kinds 50 and 150 blank slot 3, and kinds 51 and 151 blank slots 0, 6 and 7. This waits until
    // the loop is done, because the loop would otherwise draw a later slot again after it was
    // blanked.
    if (onePiece) {
        empty(3);
    }
    if (starFace) {
        for (int slot : {0, 6, 7}) {
            empty(slot);
        }
    }
    SetCurrentArc("Datas\\UI.bin");
}

bool CHouseCabinetDlg::IsWornPosition(uint16_t position) const {
    const CPlayerInfo* me = screenui::Local();
    if (me == nullptr) {
        return false;
    }
    for (int i = 0; i < kWorn; ++i) {
        // The worn slot is narrowed to 16 bits, the same width in which OnTakeOff sends it with
        // 7002, so both sides compare alike.
        if (static_cast<uint16_t>(me->equippedBagSlots[i]) == position) {
            return true;
        }
    }
    return false;
}

// Brings the slots to their empty look: disabled, released, and without tip, preview or flags.
// FillSlots touches only slots that have an item, so a redraw that skipped this call would leave
// old items standing in the others.
void CHouseCabinetDlg::ClearSlots() {
    for (int i = 1; i <= kSlots; ++i) {
        const std::string button = screenui::Named("CabinetButton%d", i);
        screenui::Enable(button, false);
        HouseCabinetUi::SetPushed({"CabinetButton%d", i}, false);
        screenui::SetTip(button, "");
        if (auto* p = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>({"CabinetWear%d", i})) {
            p->ShowItem(static_cast<uint32_t>(kEmptyItem), WardrobeMale());
            p->ShowPicture(nullptr);
        }
        for (const char* flag : {"EquipFlagBack%d", "EquipFlag%d", "ExpireFlag%d", "ExpireText%d"}) {
            screenui::Show(screenui::Named(flag, i), false);
        }
    }
}

void CHouseCabinetDlg::FillSlots() {
    const std::vector<BagItemRecord>& list = List(m_tab);
    const Page& page = m_pages[m_tab];
    // A clothes page can lie past the end of the list, because its page count follows the capacity
    // and not the items. The slots then stay as ClearSlots left them.
    if (page.first < 0 || page.first >= static_cast<int32_t>(list.size())) {
        return;
    }
    // The last page may be partly filled: with kSlots + 2 items, page 2 starts at index kSlots and
    // shows 2.
    const int shown = std::min<int>(kSlots, static_cast<int>(list.size()) - page.first);
    for (int k = 0; k < shown; ++k) {
        const std::size_t index = static_cast<std::size_t>(page.first + k);
        const BagItemRecord& item = list[index];
        const std::string button = screenui::Named("CabinetButton%d", k + 1);
        screenui::Enable(button, true);
        HouseCabinetUi::SetPushed({"CabinetButton%d", k + 1},
                                  static_cast<int32_t>(index) == page.selected);
        if (auto* p = HouseCabinetUi::Find<Ctl2D::CCtlAvtShow>({"CabinetWear%d", k + 1})) {
            const uint32_t kind = KindOf(item.itemId);
            // A clothes item is shown on a figure of its own sex, read from the kind: 50 is below
            // 100 and male, 150 is female. Items without a kind, and the whole other tab, use the
            // local player's sex.
            const bool male = m_tab == kDress && kind != kNoPartKind ? kind < kFemaleStep
                                                                      : WardrobeMale();
            p->ShowItem(item.itemId, male);
        }
        // For three pieces bought with currency 1 and a level limit of 10, the tip is "(M币)", the
        // name and "X3", then one line with level 10 and one with the expiry. An uncounted item
        // has no X part.
        std::string tip = plat::Gbk(item.currency == 0   ? "(G币)"
                                    : item.currency == 1 ? "(M币)"
                                    : item.currency == 4 ? "(积分)"
                                                         : "");
        tip += item.name;
        if (item.count != BagItemRecord::kUncounted) {
            tip += 'X';
            tip += std::to_string(item.count);
        }
        tip += plat::Gbk("\r\n等级限制：");
        tip += std::to_string(item.levelLimit);
        tip += plat::Gbk("级\r\n到期时间：");
        tip += item.expiry;
        screenui::SetTip(button, tip.c_str());
        screenui::Show(screenui::Named("ExpireFlag%d", k + 1), item.expired != 0);
        screenui::Show(screenui::Named("ExpireText%d", k + 1), item.expired != 0);
        const bool worn = m_tab == kDress && IsWornPosition(item.bagSlot);
        screenui::Show(screenui::Named("EquipFlagBack%d", k + 1), worn);
        screenui::Show(screenui::Named("EquipFlag%d", k + 1), worn);
    }
    SetCurrentArc("Datas\\UI.bin");
}

void CHouseCabinetDlg::ReleaseSlots() {
    for (int i = 1; i <= kSlots; ++i) {
        HouseCabinetUi::SetPushed({"CabinetButton%d", i}, false);
    }
}

void CHouseCabinetDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2001:
        OnUserInfoAck(msg);
        break;
    case 5005:
        OnSellAck(msg);
        break;
    case 5007:
        OnPriceAck(msg);
        break;
    case 7001:
        OnItemListAck(msg);
        break;
    case 7003:
        OnEquipAck(msg);
        break;
    case 7009:
        OnBuySpaceAck(msg);
        break;
    case 7011:
        OnRenewAck(msg);
        break;
    default:
        break;
    }
}

// The player record says which bag slots are worn, and the item lists say what lies in them; this
// joins the two into equippedItems. It runs after 2001 as well as 7001, so whichever answer comes
// last completes the match. A worn slot found in neither list is left at kEmptyItem by the loops.
void CHouseCabinetDlg::RelinkWorn() {
    CPlayerInfo* me = screenui::Local();
    if (me == nullptr) {
        return;
    }
    for (int i = 0; i < kWorn; ++i) {
        me->equippedItems[i] = kEmptyItem;
    }
    for (const std::vector<BagItemRecord>* list : {&m_clothes, &m_others}) {
        for (const BagItemRecord& item : *list) {
            for (int i = 0; i < kWorn; ++i) {
                if (static_cast<uint16_t>(me->equippedBagSlots[i]) == item.bagSlot) {
                    me->equippedItems[i] = static_cast<int32_t>(item.itemId);
                }
            }
        }
    }
    // This has to follow the matching, which starts by emptying the worn items, and precede
    // ShowAvatar, which builds the figure from the same record.
    me->FillDefaultParts();
    ShowAvatar();
    ShowEquipped();
}

void CHouseCabinetDlg::OnItemListAck(CMsg& msg) {
    CMsgReader r(msg);
    std::vector<BagItemRecord> all;
    // The items are read into a separate list first, so a broken message leaves the current lists
    // and the screen alone.
    if (!ReadBagItems(r, all)) {
        r.Drop(kWardrobeWho);
        return;
    }
    m_clothes.clear();
    m_others.clear();
    for (const BagItemRecord& item : all) {
        // Slot 12 with item 30001 goes to the clothes, and slot 650 goes to the others. Slots 400
        // to 599, and lower slots with an id above 99999, appear in neither tab.
        if (item.bagSlot < 400 && item.itemId <= 99999) {
            m_clothes.push_back(item);
        } else if (item.bagSlot >= 600) {
            m_others.push_back(item);
        }
    }
    for (Tab tab : {kDress, kOther}) {
        Page& page = m_pages[tab];
        // The new list can be shorter than the old one, so a selection past its end is dropped
        // before a redraw or a sale uses it.
        if (page.selected >= static_cast<int32_t>(List(tab).size())) {
            page.selected = -1;
        }
    }
    // Here the pages follow the number of items, rounded up and at least 1, unlike the clothes
    // tab, whose pages follow the capacity.
    m_pages[kOther].count = std::max<int32_t>(
        1, (static_cast<int32_t>(m_others.size()) + kSlots - 1) / kSlots);
    RelinkWorn();
    ClearSlots();
    FillSlots();
    ShowPageNumbers();
    for (const char* ready : {"Dress", "Other", "WearPageUp", "WearPageDown"}) {
        screenui::Enable(ready, true);
    }
}

void CHouseCabinetDlg::OnUserInfoAck(CMsg& msg) {
    CMsgReader r(msg);
    // Only the result code is read here, and the redraw works from the local player record. A
    // failure leaves the screen unchanged.
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok() || result != 0) {
        return;
    }
    RelinkWorn();
    ShowBalances();
    ClearSlots();
    FillSlots();
}

void CHouseCabinetDlg::OnTabClick(uintptr_t, uintptr_t sender) {
    const Tab tab = screenui::SenderName(sender) == "Other" ? kOther : kDress;
    HouseCabinetUi::SetPushed("Dress", false);
    HouseCabinetUi::SetPushed("Other", false);
    screenui::Show("WearWin", false);
    screenui::Show("OtherWin", false);
    ClearSlots();
    // Each tab has its own entry in m_pages, so coming back to a tab finds its page and selection
    // as they were left.
    m_tab = tab;
    const char* window = tab == kDress ? "WearWin" : "OtherWin";
    HouseCabinetUi::SetPushed(
        tab == kDress ? HouseCabinetUi::Name<Ctl2D::CCtlButton>("Dress") : "Other", true);
    screenui::Show(window, true);
    screenui::Enable(window, true);
    screenui::Show("BuyWearSlot", true);
    // The space button belongs to the clothes, so on the other tab it stays visible but cannot be
    // pressed.
    screenui::Enable("BuyWearSlot", tab == kDress);
    ShowPageNumbers();
    FillSlots();
}

void CHouseCabinetDlg::OnPageUp() {
    TurnPage(-1);
}

void CHouseCabinetDlg::OnPageDown() {
    TurnPage(1);
}

void CHouseCabinetDlg::TurnPage(int step) {
    Page& page = m_pages[m_tab];
    if (step < 0 ? page.page <= 1 : page.page >= page.count) {
        return;
    }
    // Page and first move together, which keeps first equal to (page - 1) * kSlots. OnSlotClick
    // counts from the page and OnSlotDoubleClick from first, and both must arrive at the same
    // item.
    page.page += step;
    page.first += step * kSlots;
    ClearSlots();
    FillSlots();
    ShowPageNumbers();
}

void CHouseCabinetDlg::OnSlotClick(uintptr_t, uintptr_t sender) {
    const std::string name = screenui::SenderName(sender);
    const int slot = screenui::NameNumber(name);
    if (slot < 1 || slot > kSlots) {
        return;
    }
    for (int i = 1; i <= kSlots; ++i) {
        if (i != slot) {
            HouseCabinetUi::SetPushed({"CabinetButton%d", i}, false);
        }
    }
    Page& page = m_pages[m_tab];
    // The selection is an index into the whole list and not a slot number: slot 3 on page 2 is
    // kSlots + 2. A click that releases the button sets it to -1.
    page.selected = HouseCabinetUi::IsPushed({"CabinetButton%d", slot})
                        ? (page.page - 1) * kSlots + slot - 1
                        : -1;
}

void CHouseCabinetDlg::AskPrice(uint16_t position) {
    // A question is dropped without notice while another price is awaited or a renewal is open,
    // because just one asked slot is remembered for the answer.
    if (!m_sale.Busy() && m_renewSlot < 0) {
        m_sale.Ask(position);
    }
}

void CHouseCabinetDlg::OnSlotDoubleClick(uintptr_t sender) {
    const int slot = screenui::NameNumber(screenui::SenderName(sender));
    const std::vector<BagItemRecord>& list = List(m_tab);
    const int32_t index = m_pages[m_tab].first + slot - 1;
    if (slot < 1 || slot > kSlots || index < 0 || index >= static_cast<int32_t>(list.size())) {
        return;
    }
    const BagItemRecord& item = list[static_cast<std::size_t>(index)];
    if (m_tab == kDress && item.expired != 0) {
        // AskPrice would refuse as well, but the check has to come earlier: otherwise m_renewing
        // would be set here and turn the answer to a running sale question into a renewal offer.
        if (m_sale.Busy() || m_renewSlot >= 0) {
            return;
        }
        m_renewing = 1;
        m_renewIndex = index;
        AskPrice(item.bagSlot);
        return;
    }
    if (m_tab == kOther && item.expired != 0) {
        return;
    }
    // The same 7002 serves both directions: here it carries the slot of a bag item, in OnTakeOff
    // that of a worn one. The screen stays as it is until 7003 reports success and the fresh data
    // arrives.
    CMsg use;
    use.ID(7002) << item.bagSlot;
    screenui::Send(use, 1);
}

void CHouseCabinetDlg::OnTakeOff(uintptr_t sender) {
    const int slot = screenui::NameNumber(screenui::SenderName(sender));
    const CPlayerInfo* me = screenui::Local();
    if (slot < 1 || slot > kWorn || me == nullptr) {
        return;
    }
    CMsg off;
    off.ID(7002) << static_cast<uint16_t>(me->equippedBagSlots[slot - 1]);
    screenui::Send(off, 1);
}

void CHouseCabinetDlg::OnSellClick() {
    const Page& page = m_pages[kDress];
    if (m_tab != kDress || page.selected < 0 ||
        page.selected >= static_cast<int32_t>(m_clothes.size())) {
        return;
    }
    const BagItemRecord& item = m_clothes[static_cast<std::size_t>(page.selected)];
    if (IsWornPosition(item.bagSlot)) {
        screenui::Box(1, "该物品正在装备中，不可出售");
        return;
    }
    m_renewing = 0;
    AskPrice(item.bagSlot);
}

void CHouseCabinetDlg::OnPriceAck(CMsg& msg) {
    ItemPriceAnswer answer;
    if (!CItemSale::ReadPrice(msg, kWardrobeWho, answer)) {
        return;
    }
    const int32_t asked = m_sale.TakeAsked();
    if (asked < 0) {
        return; // not a question of this dialog
    }
    if (answer.result != 0) {
        m_renewing = 0;
        return;
    }
    // This flag tells the two uses of a price answer apart: set, the renewal is offered; clear,
    // the sale. It is reset at once, so it applies to one answer only.
    if (m_renewing != 0) {
        m_renewing = 0;
        // A renewal price of 0 means that the item cannot be renewed, not that renewing is free.
        if (answer.renewalPrice == 0) {
            screenui::Box(1, "该物品不能续费");
            m_renewIndex = -1;
            return;
        }
        m_renewPrice = answer.renewalPrice;
        m_renewCurrency = answer.renewalCurrency;
        char text[160];
        std::snprintf(text, sizeof text, "%s%u%s%s%d%s", plat::Gbk("该物品已到期，花费"),
                      answer.renewalPrice, plat::Gbk(CurrencyWord(answer.renewalCurrency)),
                      plat::Gbk("可继续使用"), static_cast<int>(answer.renewalDays),
                      plat::Gbk("天"));
        // The slot names the item to renew and at the same time holds back further price
        // questions, until the player declines or the matching 7011 arrives.
        m_renewSlot = asked;
        if (CNoticeBoxDlg* box = screenui::BoxGbk(3, text)) {
            box->m_results.Append(MakeMemberDelegate(this, &CHouseCabinetDlg::OnRenewConfirm));
        }
        return;
    }
    m_sale.Offer(asked, answer, MakeMemberDelegate(this, &CHouseCabinetDlg::OnSellConfirm));
}

void CHouseCabinetDlg::OnRenewConfirm(uintptr_t result) {
    if (result != 1 || m_renewSlot < 0) {
        m_renewPrice = 0;
        m_renewSlot = -1;
        return;
    }
    // m_renewSlot stays set after sending, because OnRenewAck compares the answer's position with
    // it.
    CMsg renew;
    renew.ID(7010) << static_cast<uint16_t>(m_renewSlot);
    screenui::Send(renew, 1);
    ReleaseSlots();
}

void CHouseCabinetDlg::OnSellConfirm(uintptr_t result) {
    if (m_sale.Confirm(result)) {
        // The selection is dropped now because OnSellAck will erase the item, after which the old
        // index would point at the one behind it.
        m_pages[kDress].selected = -1;
        ReleaseSlots();
    }
}

void CHouseCabinetDlg::OnSellAck(CMsg& msg) {
    uint16_t position = 0;
    if (!m_sale.TakeSold(msg, kWardrobeWho, &position)) {
        return;
    }
    Tab from = kDress;
    auto at = std::find_if(m_clothes.begin(), m_clothes.end(),
                           [&](const BagItemRecord& it) { return it.bagSlot == position; });
    if (at != m_clothes.end()) {
        m_clothes.erase(at);
    } else {
        from = kOther;
        auto other = std::find_if(m_others.begin(), m_others.end(),
                                  [&](const BagItemRecord& it) { return it.bagSlot == position; });
        if (other != m_others.end()) {
            m_others.erase(other);
        }
    }
    // Only a change in the tab on screen needs a redraw; the other tab is filled from its list
    // when it is opened. The balances follow with the 2001 answer to the request below.
    if (from == m_tab) {
        ClearSlots();
        FillSlots();
    }
    CMsg record;
    record.ID(2000);
    screenui::Send(record, 1);
}

void CHouseCabinetDlg::OnRenewAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint16_t position = r.Get<uint16_t>();
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kWardrobeWho);
        return;
    }
    if (m_renewSlot < 0 || position != static_cast<uint16_t>(m_renewSlot)) {
        return; // not the renewal in flight
    }
    m_renewSlot = -1;
    if (result != 0) {
        screenui::Box(1, "G币/M币不足，续费失败：");
        m_renewPrice = 0;
        m_renewIndex = -1;
        return;
    }
    // The outcome is shown at once from local data: the expired mark goes and the price leaves the
    // matching balance. The 7000 and 2000 requests at the end then bring the list and the record
    // up to date.
    auto at = std::find_if(m_clothes.begin(), m_clothes.end(),
                           [&](const BagItemRecord& it) { return it.bagSlot == position; });
    if (at != m_clothes.end()) {
        at->expired = 0;
    }
    if (CPlayerInfo* me = screenui::Local()) {
        // The price is widened to 64 bits before the minus, so that 500 reaches AddClamped as
        // -500.
        const int64_t change = -static_cast<int64_t>(m_renewPrice);
        if (m_renewCurrency == 0) {
            me->gCoins = AddClamped(me->gCoins, change);
        } else if (m_renewCurrency == 1) {
            me->mCoins = AddClamped(me->mCoins, change);
        } else if (m_renewCurrency == 4) {
            me->points = AddClamped(me->points, change);
        }
        ShowBalances();
    }
    m_renewPrice = 0;
    m_renewIndex = -1;
    ClearSlots();
    FillSlots();
    CMsg list;
    list.ID(7000);
    screenui::Send(list, 1);
    CMsg record;
    record.ID(2000);
    screenui::Send(record, 1);
}

void CHouseCabinetDlg::OnBuySpaceClick() {
    m_guard = 0;
    if (CNoticeBoxDlg* box = screenui::Box(3, "是否花费1000G币扩充空间？")) {
        box->m_results.Append(MakeMemberDelegate(this, &CHouseCabinetDlg::OnBuySpaceConfirm));
    }
}

void CHouseCabinetDlg::OnBuySpaceConfirm(uintptr_t result) {
    // OnBuySpaceClick arms m_guard with 0 and an answer disarms it, so one click leads to at most
    // one purchase. A nonzero m_spaceAsked also holds back a second request while the first is
    // still open.
    const bool armed = m_guard == 0;
    m_guard = -1;
    if (result != 1 || !armed || m_spaceAsked != 0) {
        return;
    }
    m_spaceAsked = kWardrobeArea;
    CMsg buy;
    buy.ID(7008) << kWardrobeArea;
    screenui::Send(buy, 1);
}

void CHouseCabinetDlg::OnBuySpaceAck(CMsg& msg) {
    uint32_t capacity = 0;
    if (!TakeSpaceBought(msg, &m_spaceAsked, kWardrobeWho, "服装空间增加到", &capacity)) {
        return;
    }
    CPlayerInfo* me = screenui::Local();
    me->wearSlots = static_cast<uint8_t>(capacity);
    // This is the rounding Initialize uses: a capacity grown from kSlots to kSlots + 1 adds a
    // second page. The current page and selection stay where they are.
    m_pages[kDress].count = me->wearSlots > 0 ? (me->wearSlots - 1) / kSlots + 1 : 1;
    ShowPageNumbers();
    HouseCabinetUi::SetNumberText("Money_G", me->gCoins);
    CMsg record;
    record.ID(2000);
    screenui::Send(record, 1);
}

void CHouseCabinetDlg::OnEquipAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    std::vector<BagItemRecord> records; // read to check the answer, not kept
    // The item records are expected only with a result of 0. Other results skip them, so that
    // r.Ok() judges just the code and the failure text can still be shown.
    if (result == 0) {
        ReadEquipItems(r, records);
    }
    if (!r.Ok()) {
        r.Drop(kWardrobeWho);
        return;
    }
    // A result of -1 ends without a word, while other failures are explained in a box.
    if (result == -1) {
        return;
    }
    if (result != 0) {
        screenui::Box(1, WardrobeEquipFailureText(result));
        return;
    }
    // Worn slots come from the player record and the items from the list, so both are requested.
    // Each answer runs RelinkWorn and redraws, whatever order they arrive in.
    CMsg record;
    record.ID(2000);
    screenui::Send(record, 1);
    CMsg list;
    list.ID(7000);
    screenui::Send(list, 1);
}
