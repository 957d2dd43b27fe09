/*
 * Runs the bag dialog: it pages through the items held, shows the cards in use, and uses, takes
 * off or sells items and buys more room. Initialize binds the controls and leaves the rows blank;
 * ShowExtraControls then asks for the player record (2000) and the bag list (7000), whose answers
 * fill them. m_items holds the bag records, and the local player's functionItems say which slots
 * are in use; LinkPairs joins the two by slot whenever either is refreshed. Using or taking off an
 * item disables the screen until 7003 arrives, which merges the changes and asks for both again.
 */
#include "state/item/ItemDlg.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/ShopData.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/NameTables.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/item/ItemControls.h"
#include "state/item/ItemMoney.h"
#include "state/item/ItemTexts.h"
#include "system/File.h"

namespace {

using ItemUi = screenui::Controls<driven::kItem>;

constexpr const char* kBagWho = "CItemDlg";
// The value a bagSlot of -1 takes when cast to uint16_t. OnSellAck writes that -1 to unlink a
// pair.
constexpr uint16_t kNoSlot = 65535;
// In-use pairs the bag names by index.
constexpr int kCharBackPair = 0;
// Pairs 0 and 1 are backgrounds, not cards: no entry of kPairOfKind leads to them, so they have
// their own buttons and are taken off through TakeOffPair.
constexpr int kListBackPair = 1;
// An index into functionItems, not a card kind: kPairOfKind reaches this pair from kind 5.
constexpr int kDoubleScorePair = 6;
constexpr int kStickerPair = 14;
constexpr int kAntiKickPair = 19;
// A card kind, not a pair. Kinds index CardKindNames and kPairOfKind, where kind 10 leads to pair
// 12, so the two numberings must not be mixed.
constexpr int kInvisibilityKind = 10;
constexpr int kRadarKind = 1;

// With no local player this is false, so the previews are then drawn as for a player who is not
// male.
bool LocalMale() {
    const CPlayerInfo* me = screenui::Local();
    return me != nullptr && me->sex == 1;
}

// Both the item and the picture are reset, since a preview can carry either one.
void EmptyPreview(ItemUi::Name<Ctl2D::CCtlAvtShow> name) {
    if (auto* p = ItemUi::Find<Ctl2D::CCtlAvtShow>(name)) {
        p->ShowItem(static_cast<uint32_t>(kEmptyItem), LocalMale());
        p->ShowPicture(nullptr);
    }
}

void ShowItemIn(ItemUi::Name<Ctl2D::CCtlAvtShow> name, uint32_t itemId) {
    if (auto* p = ItemUi::Find<Ctl2D::CCtlAvtShow>(name)) {
        p->ShowItem(itemId, LocalMale());
    }
}

// A label's picture from a UI folder: the item's 2-D picture, none for an empty item.
void ShowItemPicture(ItemUi::Name<Ctl2D::CCtlLabel> name, const char* folder, int32_t itemId) {
    // The picture is drawn through the label's background animation, so a label that is absent or
    // has no background is skipped.
    auto* label = ItemUi::Find<Ctl2D::CCtlLabel>(name);
    Ctl2D::CEftAnimation* bg = label != nullptr ? label->GetBackground() : nullptr;
    if (bg == nullptr) {
        return;
    }
    // An empty item returns before the folder is switched, so only a real picture changes the
    // current UI folder.
    if (itemId == kEmptyItem) {
        bg->SetFrames({});
        return;
    }
    // The folder must be set first, because the model name from the dress table is looked up in
    // it. It is left switched; RefreshCards puts "ItemDlg\\" back once both pictures are done.
    SetCurrentUIFolder(folder);
    bg->SetAnimation(GetDressTable().Get(itemId).modelName.c_str());
}

void EnableScreen(bool enabled) {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->EnableDialogScreen(enabled);
    }
}

bool InBag(uint16_t slot) {
    return slot >= CItemDlg::kBagFirst && slot <= CItemDlg::kBagLast;
}

// Each in-use pair takes the item id of the bag record in its slot, or none.
void LinkPairs(CPlayerInfo& me, const std::vector<BagItemRecord>& items) {
    // The id is cleared before the search, so a pair whose slot is not in the list ends up empty
    // instead of keeping an old item. If two records had the same slot, the later one would win.
    for (FunctionItem& pair : me.functionItems) {
        pair.itemId = kEmptyItem;
        for (const BagItemRecord& item : items) {
            if (item.bagSlot == static_cast<uint16_t>(pair.bagSlot)) {
                pair.itemId = static_cast<int32_t>(item.itemId);
            }
        }
    }
}

} // namespace

// m_prepared holds a take-off request while its question is on screen. It is allocated here so
// that OnTakeOffConfirm can read its ID even when nothing has been stored yet.
CItemDlg::CItemDlg() : m_prepared(std::make_unique<CMsg>()) {
    m_fade = true;
    m_scale = true;
}

// The answers are detached first: the message box belongs to the UI manager and may still be open,
// and its delegates would otherwise point into a destroyed dialog.
CItemDlg::~CItemDlg() {
    ReleaseBoxAnswers();
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

// Removes all three handlers without tracking which question, if any, is open. A new handler
// appended to the box's results needs its Remove here too.
void CItemDlg::ReleaseBoxAnswers() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
        box->m_results.Remove(MakeMemberDelegate(this, &CItemDlg::OnSellConfirm));
        box->m_results.Remove(MakeMemberDelegate(this, &CItemDlg::OnBuySpaceConfirm));
        box->m_results.Remove(MakeMemberDelegate(this, &CItemDlg::OnTakeOffConfirm));
    }
}

void CItemDlg::OnEscape() {
    CloseDialog(*this);
}

void CItemDlg::SendNow(CMsg& msg, int flag) {
    screenui::Send(msg, flag);
}

// The answers, 2001 and 7001, fill the cards and rows that Initialize left empty; 7001 also
// enables the page buttons.
void CItemDlg::ShowExtraControls() {
    CMsg record;
    record.ID(2000);
    SendNow(record);
    CMsg bag;
    bag.ID(7000);
    SendNow(bag);
    ShowPreviews(true);
}

void CItemDlg::HideExtraControls() {
    ShowPreviews(false);
}

void CItemDlg::ShowPreviews(bool on) {
    for (int i = 1; i <= kRows; ++i) {
        screenui::Show(screenui::Named("ItemEquipped%d", i), on);
        screenui::Show(screenui::Named("CabinetItem%d", i), on);
    }
    screenui::Show("ItemSel", on);
}

// Reads the item descriptions from another archive. The current archive is shared state, so each
// way out sets it back to "Datas\\UI.bin". If either file fails to open, nothing is added and
// ShowDetail shows an empty description.
void CItemDlg::LoadDescriptions() {
    SetCurrentArc("Datas.bin");
    CArcEntryFile index;
    if (!index.Open("proifo.idx")) {
        SetCurrentArc("Datas\\UI.bin");
        return;
    }
    std::vector<uint8_t> idx(index.GetSize());
    index.Read(idx.data(), static_cast<uint32_t>(idx.size()));
    index.Close();
    CArcEntryFile data;
    if (data.Open("proifo.dat")) {
        std::vector<uint8_t> dat(data.GetSize());
        data.Read(dat.data(), static_cast<uint32_t>(dat.size()));
        data.Close();
        CShopData::ParseProductInfo(idx, dat, &m_descriptions);
    }
    SetCurrentArc("Datas\\UI.bin");
}

// The layout is opened before anything is bound or written, because every later call finds its
// control by name. The lists and numbers are then reset to a state that stands until the server
// answers.
void CItemDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    BindCloseButton(screenui::Find("Close"), *this);
    // The number picks the event: in this method 2 goes with the click handlers, 3 with the double
    // ones and 4 with the right-button one.
    screenui::Bind("ButtonCharBack", 3, MakeMemberDelegate(this, &CItemDlg::OnCharBackDouble));
    screenui::Bind("ButtonListBack", 3, MakeMemberDelegate(this, &CItemDlg::OnListBackDouble));
    for (int i = 1; i <= kRows; ++i) {
        const std::string card = screenui::Named("ItemEquippedButton%d", i);
        screenui::Bind(card, 3, MakeMemberDelegate(this, &CItemDlg::OnCardDouble));
        screenui::Bind(card, 4, MakeMemberDelegate(this, &CItemDlg::OnCardRight));
        const std::string row = screenui::Named("CabinetButton%d", i);
        screenui::Bind(row, 2, MakeMemberDelegate(this, &CItemDlg::OnRowClick));
        screenui::Bind(row, 3, MakeMemberDelegate(this, &CItemDlg::OnRowDouble));
    }
    screenui::Bind("ItemEquippedPageUp", 2, MakeMemberDelegate(this, &CItemDlg::OnCardPageStep));
    screenui::Bind("ItemEquippedPageDown", 2, MakeMemberDelegate(this, &CItemDlg::OnCardPageStep));
    screenui::Bind("SellItem", 2, MakeMemberDelegate(this, &CItemDlg::OnSellClick));
    screenui::Bind("BuyItemSlot", 2, MakeMemberDelegate(this, &CItemDlg::OnBuySpaceClick));
    screenui::Bind("ItemPageUp", 2, MakeMemberDelegate(this, &CItemDlg::OnPageUp));
    screenui::Bind("ItemPageDown", 2, MakeMemberDelegate(this, &CItemDlg::OnPageDown));
    // The panels.
    if (auto* friends = ItemUi::Find<Ctl2D::CCtlReportList>("InviteFriendList")) {
        friends->m_multiSelect = true;
        friends->m_pressed.Append(MakeMemberDelegate(this, &CItemDlg::OnInviteFriendList));
    }
    screenui::Bind("InviteAll", 2, MakeMemberDelegate(this, &CItemDlg::OnInviteAll));
    screenui::Bind("SendInvitation", 2, MakeMemberDelegate(this, &CItemDlg::OnSendInvitation));
    screenui::Bind("CloseInvitation", 2, MakeMemberDelegate(this, &CItemDlg::OnCloseInvitation));
    screenui::Bind("CloseInvitation1", 2, MakeMemberDelegate(this, &CItemDlg::OnCloseInvitation));
    screenui::Bind("BannerObj", 2, MakeMemberDelegate(this, &CItemDlg::OnBannerObj));
    if (auto* pick = ItemUi::Find<Ctl2D::CCtlReportList>("BannerObjList")) {
        pick->m_pressed.Append(MakeMemberDelegate(this, &CItemDlg::OnBannerObjList));
    }
    screenui::Bind("SendBanner", 2, MakeMemberDelegate(this, &CItemDlg::OnSendBanner));
    screenui::Bind("CloseBanner", 2, MakeMemberDelegate(this, &CItemDlg::OnCloseBanner));
    screenui::Bind("UseRadar", 2, MakeMemberDelegate(this, &CItemDlg::OnUseRadar));
    screenui::Bind("CloseRadar", 2, MakeMemberDelegate(this, &CItemDlg::OnCloseRadar));
    // The panels start both hidden and disabled, so opening one takes both calls, as OnCardRight
    // does for WinRadarUse.
    for (const char* panel : {"WinInvitation", "WinBannerUse", "WinRadarUse", "ReportListWin"}) {
        screenui::Show(panel, false);
        screenui::Enable(panel, false);
    }
    ItemUi::SetText("InvitationReceiver", plat::Gbk("0 位好友"));

    const CPlayerInfo* me = screenui::Local();
    ItemUi::SetText("NickName", me != nullptr ? me->name : "");
    ShowBalances();
    // Pages come from the slots owned, not from the items held, rounded up: 20 slots at eight rows
    // give (20 - 1) / 8 + 1 = 3. Zero slots or no player gives one page.
    m_pageCount = (me != nullptr ? me->itemSlots : 0) > 0 ? (me->itemSlots - 1) / kRows + 1 : 1;
    m_page = 1;
    m_firstShown = 0;
    m_selected = -1;
    m_cardPage = 1;
    m_cardFirst = 0;
    ShowPageNumbers();
    ItemUi::ShowNumber("ItemEquippedCurrentPage", m_cardPage);
    // The sixteen card kinds at eight to a page make two pages. OnCardPageStep relies on the same
    // two.
    ItemUi::ShowNumber("ItemEquippedTotalPage", 2);
    LoadDescriptions();
    CMsg friends;
    friends.ID(2031);
    SendNow(friends);
    // The page buttons stay off until OnBagListAck has a list to page through.
    screenui::Enable("ItemPageUp", false);
    screenui::Enable("ItemPageDown", false);
    m_lastUsed = -1;
    ClearRows();
    ClearDetail();
    RefreshCards();
}

void CItemDlg::ShowBalances() {
    const CPlayerInfo* me = screenui::Local();
    ItemUi::SetNumberText("Money_G", me != nullptr ? me->gCoins : 0);
    ItemUi::SetNumberText("Money_M", me != nullptr ? me->mCoins : 0);
    ItemUi::SetNumberText("Money_P", me != nullptr ? me->points : 0);
}

void CItemDlg::ShowPageNumbers() {
    ItemUi::ShowNumber("ItemCurrentPage", m_page);
    ItemUi::ShowNumber("ItemTotalPage", m_pageCount);
}

// The sticker pair can be left out: FillRows counts it when marking a row as in use, but
// OnSellClick does not, so a sticker in use can still be sold.
bool CItemDlg::IsInUseSlot(uint16_t slot, bool withSticker) const {
    const CPlayerInfo* me = screenui::Local();
    if (me == nullptr) {
        return false;
    }
    for (int i = 0; i < PlayerValues::kFunctionItems; ++i) {
        if (!withSticker && i == kStickerPair) {
            continue;
        }
        if (static_cast<uint16_t>(me->functionItems[i].bagSlot) == slot) {
            return true;
        }
    }
    return false;
}

// Has to run before FillRows, which touches only rows that have an item and would leave the old
// contents in the others.
void CItemDlg::ClearRows() {
    for (int r = 1; r <= kRows; ++r) {
        screenui::Enable(screenui::Named("CabinetButton%d", r), false);
        ItemUi::SetPushed({"CabinetButton%d", r}, false);
        EmptyPreview({"CabinetItem%d", r});
        screenui::Show(screenui::Named("EquipFlagBack%d", r), false);
    }
}

void CItemDlg::FillRows() {
    for (int r = 0; r < kRows; ++r) {
        // With m_firstShown at 16 and 19 items, rows 1 to 3 show items 16 to 18, and the fourth
        // gives index 19 and ends the loop.
        const std::size_t index = static_cast<std::size_t>(m_firstShown + r);
        if (index >= m_items.size()) {
            break;
        }
        const BagItemRecord& item = m_items[index];
        if (item.itemId == kNone) {
            continue;
        }
        screenui::Enable(screenui::Named("CabinetButton%d", r + 1), true);
        ShowItemIn({"CabinetItem%d", r + 1}, item.itemId);
        screenui::Show(screenui::Named("EquipFlagBack%d", r + 1), IsInUseSlot(item.bagSlot, true));
        // m_selected is an index into m_items, not a row, so the highlight disappears when the
        // page turns and returns with its item.
        ItemUi::SetPushed({"CabinetButton%d", r + 1}, static_cast<int32_t>(index) == m_selected);
    }
    SetCurrentArc("Datas\\UI.bin");
}

void CItemDlg::ClearDetail() {
    EmptyPreview("ItemSel");
    for (auto label : ItemUi::Names<Ctl2D::CCtlLabel>{"ItemName", "ItemAmount", "LimitLevel",
                                                      "LimitTime", "ItemDesc"}) {
        ItemUi::SetText(label, "");
    }
    screenui::Show("MoneyGPic", false);
    screenui::Show("MoneyMPic", false);
}

// Expects ClearDetail to have run: the amount is written only for counted items, so an earlier
// item's amount would otherwise stay beside an uncounted one. A currency other than 0 or 1 shows
// neither coin.
void CItemDlg::ShowDetail(const BagItemRecord& item) {
    ShowItemIn("ItemSel", item.itemId);
    SetCurrentArc("Datas\\UI.bin");
    screenui::Show("MoneyMPic", item.currency == 1);
    screenui::Show("MoneyGPic", item.currency == 0);
    ItemUi::SetText("ItemName", item.name);
    if (item.count != BagItemRecord::kUncounted) {
        char amount[16];
        std::snprintf(amount, sizeof amount, "X%u", static_cast<unsigned>(item.count));
        ItemUi::SetText("ItemAmount", amount);
    }
    char level[64];
    std::snprintf(level, sizeof level, "%s%u%s", plat::Gbk("等级限制："),
                  static_cast<unsigned>(item.levelLimit), plat::Gbk("级"));
    ItemUi::SetText("LimitLevel", level);
    const std::string expiry = std::string(plat::Gbk("到期时间：\r\n")) + item.expiry;
    ItemUi::SetText("LimitTime", expiry.c_str());
    const auto found = m_descriptions.find(item.itemId);
    ItemUi::SetText("ItemDesc", found != m_descriptions.end() ? found->second.c_str() : "");
}

void CItemDlg::RefreshCards() {
    const CPlayerInfo* me = screenui::Local();
    for (int r = 0; r < kRows; ++r) {
        // The third card on page 2 has m_cardFirst 8 and r 2, so kind 10, whose name leads to pair
        // 12. Each card is blanked and disabled first and stays so if its pair holds no item.
        const int kind = m_cardFirst + r;
        const std::string button = screenui::Named("ItemEquippedButton%d", r + 1);
        const ItemUi::Name<Ctl2D::CCtlAvtShow> preview{"ItemEquipped%d", r + 1};
        EmptyPreview(preview);
        screenui::Enable(button, false);
        if (kind > 15) {
            ItemUi::SetText({"ItemEquippedCate%d", r + 1}, "");
            continue;
        }
        ItemUi::SetText({"ItemEquippedCate%d", r + 1}, CardKindNames[kind]);
        const int pair = PairOfCardName(CardKindNames[kind]);
        if (me == nullptr || pair < 0 || me->functionItems[pair].itemId == kEmptyItem) {
            continue;
        }
        ShowItemIn(preview, static_cast<uint32_t>(me->functionItems[pair].itemId));
        screenui::Enable(button, true);
    }
    const int32_t charBack = me != nullptr ? me->functionItems[kCharBackPair].itemId : kEmptyItem;
    const int32_t listBack = me != nullptr ? me->functionItems[kListBackPair].itemId : kEmptyItem;
    ShowItemPicture("CharBackEquipped", "Item2D_Pack\\", charBack);
    screenui::Enable("ButtonCharBack", charBack != kEmptyItem);
    ShowItemPicture("ListBackEquipped", "Item2D_PackUse\\", listBack);
    screenui::Enable("ButtonListBack", listBack != kEmptyItem);
    // The previews and background pictures are done, so the archive and folder return to this
    // dialog's own for whatever loads next.
    SetCurrentArc("Datas\\UI.bin");
    SetCurrentUIFolder("ItemDlg\\");
}

// Where this dialog sends the request itself, the answer's ID is one higher: 2000 and 2001, 2031
// and 2032, 7000 and 7001, 7002 and 7003, 7008 and 7009.
void CItemDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2001:
        OnUserInfoAck(msg);
        break;
    case 2032:
        OnFriendListAck(msg);
        break;
    case 2051:
        OnRadarAck(msg);
        break;
    case 2055:
        OnBannerAck(msg);
        break;
    case 5005:
        OnSellAck(msg);
        break;
    case 5007:
        OnSellPriceAck(msg);
        break;
    case 6005:
        OnInvitationAck(msg);
        break;
    case 7001:
        OnBagListAck(msg);
        break;
    case 7003:
        OnEquipAck(msg);
        break;
    case 7009:
        OnBuySpaceAck(msg);
        break;
    default:
        break;
    }
}

void CItemDlg::OnBagListAck(CMsg& msg) {
    CMsgReader r(msg);
    std::vector<BagItemRecord> all;
    // The list is read in full into a local vector first, so a message that cannot be read leaves
    // the shown items as they were.
    if (!ReadBagItems(r, all)) {
        r.Drop(kBagWho);
        return;
    }
    m_items.clear();
    uint32_t wedding = 0;
    uint32_t birthday = 0;
    for (const BagItemRecord& item : all) {
        // Invitation cards are counted before the slot test, so those lying outside the bag's
        // slots count too. The sums are kept in 32 bits and capped at 65535 below, where a plain
        // cast would wrap.
        if (item.itemId == kWeddingCard) {
            wedding += item.count;
        } else if (item.itemId == kBirthdayCard) {
            birthday += item.count;
        }
        if (InBag(item.bagSlot)) {
            m_items.push_back(item);
        }
    }
    // The record asked for with the list comes first and found no records to link: the
    // pairs are linked again to the list that has come.
    if (CPlayerInfo* me = screenui::Local()) {
        LinkPairs(*me, m_items);
    }
    m_weddingCards = static_cast<uint16_t>(std::min<uint32_t>(wedding, 65535));
    m_birthdayCards = static_cast<uint16_t>(std::min<uint32_t>(birthday, 65535));
    // The new list may be shorter, and an index past its end must not reach OnSellClick.
    if (m_selected >= static_cast<int32_t>(m_items.size())) {
        m_selected = -1;
    }
    RefreshCards();
    ClearRows();
    if (m_firstShown < static_cast<int32_t>(m_items.size())) {
        FillRows();
    }
    screenui::Enable("ItemPageUp", true);
    screenui::Enable("ItemPageDown", true);
}

void CItemDlg::OnPageUp() {
    TurnPage(-1);
}

void CItemDlg::OnPageDown() {
    TurnPage(1);
}

void CItemDlg::TurnPage(int step) {
    // Going back needs page 2 or later, going on needs a page after this one. m_firstShown and
    // m_page must change together so that m_firstShown stays (m_page - 1) * kRows. A page may lie
    // past the last item, and is then simply blank.
    if (step < 0 ? m_page < 2 : m_page >= m_pageCount) {
        return;
    }
    m_firstShown += step * kRows;
    m_page += step;
    ClearRows();
    FillRows();
    ShowPageNumbers();
}

// With only two pages, up and down both mean the other page, so one handler serves both buttons.
void CItemDlg::OnCardPageStep() {
    m_cardPage = m_cardPage == 1 ? 2 : 1;
    m_cardFirst = (m_cardPage - 1) * kRows;
    ItemUi::ShowNumber("ItemEquippedCurrentPage", m_cardPage);
    RefreshCards();
}

// Returns the row from 1, or 0 if the sender has no such row or the row holds no item. Button 3
// with m_firstShown 8 means index 10, which needs at least 11 items. Callers test for 0 before
// computing the index again.
int CItemDlg::ShownRow(uintptr_t sender) const {
    const int row = screenui::NameNumber(screenui::SenderName(sender));
    if (row < 1 || row > kRows) {
        return 0;
    }
    const std::size_t index = static_cast<std::size_t>(m_firstShown + row - 1);
    return index < m_items.size() ? row : 0;
}

void CItemDlg::OnRowClick(uintptr_t, uintptr_t sender) {
    const int row = ShownRow(sender);
    if (row == 0) {
        return;
    }
    const std::size_t index = static_cast<std::size_t>(m_firstShown + row - 1);
    ClearDetail();
    for (int r = 1; r <= kRows; ++r) {
        ItemUi::SetPushed({"CabinetButton%d", r}, r == row);
    }
    m_selected = static_cast<int32_t>(index);
    ShowDetail(m_items[index]);
}

// Seven item ids open the banner panel and the two invitation cards their own; everything else
// goes straight to UseOrTakeOff.
void CItemDlg::OnRowDouble(uintptr_t sender) {
    const int row = ShownRow(sender);
    if (row == 0) {
        return;
    }
    const std::size_t index = static_cast<std::size_t>(m_firstShown + row - 1);
    const BagItemRecord item = m_items[index];
    switch (item.itemId) {
    case 100050:
    case 100051:
    case 100887:
    case 100888:
    case 100500:
    case 100501:
    case 100502:
        OpenBanner(item);
        return;
    case kWeddingCard:
    case kBirthdayCard:
        OpenInvitation(item);
        return;
    default:
        UseOrTakeOff(item.bagSlot, item.itemId, false);
        return;
    }
}

// One message, 7002 with the slot, both uses an item and takes it off. A null question means it
// can go at once; the double-score and anti-kick cards ask first because they are lost when
// removed.
void CItemDlg::UseOrTakeOff(uint16_t slot, uint32_t itemId, bool fromCards) {
    const CPlayerInfo* me = screenui::Local();
    const char* question = nullptr;
    if (me != nullptr) {
        const FunctionItem& dbl = me->functionItems[kDoubleScorePair];
        const FunctionItem& kick = me->functionItems[kAntiKickPair];
        // Items 100807 to 100862, both ends included, are exempt: in this pair they come off
        // without the question.
        if (static_cast<uint16_t>(dbl.bagSlot) == slot &&
            (dbl.itemId < 100807 || dbl.itemId > 100862)) {
            question = "经验翻倍卡取下后即消失，是否确定取下经验翻倍卡？";
        } else if (static_cast<uint16_t>(kick.bagSlot) == slot) {
            question = "防踢卡取下后即消失，是否确定取下防踢卡？";
        }
    }
    CMsg use;
    use.ID(7002) << slot;
    // Remembered only for a use from the bag: OnEquipAck picks its notice by it and OnUserInfoAck
    // turns to the card's page. Acting on a card already shown leaves it alone.
    if (!fromCards) {
        m_lastUsed = itemId;
    }
    if (question != nullptr) {
        *m_prepared = use;
        if (CNoticeBoxDlg* box = screenui::Box(4, question)) {
            box->m_results.Append(MakeMemberDelegate(this, &CItemDlg::OnTakeOffConfirm));
        }
        return;
    }
    SendNow(use);
    EnableScreen(false);
}

void CItemDlg::OnTakeOffConfirm(uintptr_t result) {
    // This box confirms with 3, while the buy-space box confirms with 1. The ID test, with the ID
    // set to 0 after sending, keeps a second answer from sending the same request again.
    if (result != 3 || m_prepared->GetID() != 7002) {
        return;
    }
    SendNow(*m_prepared);
    m_prepared->ID(0);
    EnableScreen(false);
    m_holdScreen = true;
}

// While the hold lasts, the screen is disabled on each update that finds no message box, so the
// wait continues after the question has gone. OnEquipAck ends the hold.
void CItemDlg::Update() {
    if (m_holdScreen && g_pZorUIMgr != nullptr && g_pZorUIMgr->GetMessageBox() == nullptr) {
        EnableScreen(false);
    }
}

void CItemDlg::OnCardDouble(uintptr_t sender) {
    const int row = screenui::NameNumber(screenui::SenderName(sender));
    const int kind = m_cardFirst + row - 1;
    const CPlayerInfo* me = screenui::Local();
    // The row must be a real one, and the kind within the sixteen before it indexes CardKindNames.
    // The invisibility kind is refused, so it cannot be taken off from here.
    if (row < 1 || row > kRows || kind > 15 || me == nullptr || kind == kInvisibilityKind) {
        return;
    }
    const int pair = PairOfCardName(CardKindNames[kind]);
    if (pair < 0 || static_cast<uint16_t>(me->functionItems[pair].bagSlot) == kNoSlot) {
        return;
    }
    UseOrTakeOff(static_cast<uint16_t>(me->functionItems[pair].bagSlot),
                 static_cast<uint32_t>(me->functionItems[pair].itemId), true);
}

void CItemDlg::OnCardRight(uintptr_t sender) {
    const int row = screenui::NameNumber(screenui::SenderName(sender));
    // Kind 1 is the second card of the first page; a right click on any other card does nothing.
    if (row < 1 || row > kRows || m_cardFirst + row - 1 != kRadarKind) {
        return;
    }
    screenui::Show("WinRadarUse", true);
    screenui::Enable("WinRadarUse", true);
    screenui::Enable("WinItemMain", false);
}

void CItemDlg::OnCharBackDouble() {
    TakeOffPair(kCharBackPair);
}

void CItemDlg::OnListBackDouble() {
    TakeOffPair(kListBackPair);
}

// Sends the slot without testing it, relying on RefreshCards to keep both background buttons
// disabled while their pair is empty.
void CItemDlg::TakeOffPair(int pair) {
    const CPlayerInfo* me = screenui::Local();
    if (me == nullptr) {
        return;
    }
    CMsg use;
    use.ID(7002) << static_cast<uint16_t>(me->functionItems[pair].bagSlot);
    SendNow(use);
    EnableScreen(false); // its 7003 enables it again
}

void CItemDlg::OnEquipAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    std::vector<BagItemRecord> records;
    uint32_t wardrobe = 0;
    if (result == 0 && ReadEquipItems(r, records)) {
        // Only after this item does the answer carry one more value, which goes into the notice.
        // It must be read before the Ok test below so that a short message is caught there.
        if (m_lastUsed == 100866) {
            r >> wardrobe;
        }
    }
    // Every answer, read or not, ends the wait it began.
    m_holdScreen = false;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->EnableDialogScreen(true);
    }
    if (!r.Ok()) {
        r.Drop(kBagWho);
        return;
    }
    // A result of -1 ends the wait without a message; other failures get a text.
    if (result == -1) {
        return;
    }
    if (result != 0) {
        screenui::Box(1, EquipFailureText(result));
        return;
    }
    // The records are changes, matched by slot: an id of kNone removes the item, an unknown slot
    // adds one, and a known slot is updated in place, keeping its position and its currency.
    for (const BagItemRecord& rec : records) {
        if (!InBag(rec.bagSlot)) {
            continue;
        }
        auto at = std::find_if(m_items.begin(), m_items.end(), [&](const BagItemRecord& it) {
            return it.bagSlot == rec.bagSlot;
        });
        if (rec.itemId == kNone) {
            if (at != m_items.end()) {
                m_items.erase(at);
            }
            continue;
        }
        if (at == m_items.end()) {
            m_items.push_back(rec);
            continue;
        }
        at->itemId = rec.itemId;
        at->count = rec.count;
        std::memcpy(at->expiry, rec.expiry, sizeof at->expiry);
        std::memcpy(at->name, rec.name, sizeof at->name);
        at->levelLimit = rec.levelLimit;
    }
    if (m_selected >= static_cast<int32_t>(m_items.size())) {
        m_selected = -1;
    }
    const std::string notice = UseNoticeText(m_lastUsed, wardrobe);
    if (!notice.empty()) {
        screenui::BoxGbk(1, notice.c_str());
    }
    // Both are asked for again, so the server's record and list replace what was merged here.
    CMsg record;
    record.ID(2000);
    SendNow(record);
    CMsg bag;
    bag.ID(7000);
    SendNow(bag);
}

void CItemDlg::OnUserInfoAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    CPlayerInfo* me = screenui::Local();
    if (!r.Ok() || result != 0 || me == nullptr) {
        return;
    }
    LinkPairs(*me, m_items);
    // Turns to the page of the card just used: item 100727 is kind 10, so m_cardFirst is 10 / 8 *
    // 8 = 8 and the page is 2. The id is then cleared, so a later record does not turn the page
    // again.
    if (m_lastUsed >= 0) {
        const int kind = CardKindOf(static_cast<uint32_t>(m_lastUsed));
        if (kind >= 0) {
            m_cardFirst = kind / kRows * kRows;
            m_cardPage = m_cardFirst / kRows + 1;
            ItemUi::ShowNumber("ItemEquippedCurrentPage", m_cardPage);
        }
        m_lastUsed = -1;
    }
    RefreshCards();
    ClearRows();
    FillRows();
    ShowBalances();
}

void CItemDlg::OnSellClick() {
    if (m_selected < 0 || m_selected >= static_cast<int32_t>(m_items.size())) {
        return;
    }
    const BagItemRecord& item = m_items[static_cast<std::size_t>(m_selected)];
    if (IsInUseSlot(item.bagSlot, false)) {
        screenui::Box(1, "该物品正在装备中，不可出售");
        return;
    }
    // One sale at a time: while an earlier one is under way, the click is ignored.
    if (!m_sale.Busy()) {
        m_sale.Ask(item.bagSlot);
    }
}

void CItemDlg::OnSellPriceAck(CMsg& msg) {
    ItemPriceAnswer answer;
    if (!CItemSale::ReadPrice(msg, kBagWho, answer)) {
        return;
    }
    const int32_t asked = m_sale.TakeAsked();
    if (answer.result == 0 && asked >= 0) {
        m_sale.Offer(asked, answer, MakeMemberDelegate(this, &CItemDlg::OnSellConfirm));
    }
}

void CItemDlg::OnSellConfirm(uintptr_t result) {
    if (!m_sale.Confirm(result)) {
        return;
    }
    // The selection is dropped on confirming, but the item stays in m_items until OnSellAck
    // reports it sold.
    m_selected = -1;
    for (int r = 1; r <= kRows; ++r) {
        ItemUi::SetPushed({"CabinetButton%d", r}, false);
    }
}

void CItemDlg::OnSellAck(CMsg& msg) {
    uint16_t slot = 0;
    if (!m_sale.TakeSold(msg, kBagWho, &slot)) {
        return;
    }
    // Removed by slot, since the selection was already cleared and the list may have been replaced
    // while waiting.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const BagItemRecord& it) { return it.bagSlot == slot; }),
                  m_items.end());
    if (CPlayerInfo* me = screenui::Local()) {
        // Unlinks the sold slot from the pairs at once, without waiting for the new record, so
        // FillRows and the sell check do not match it. The sticker pair is passed over, as in the
        // sell check.
        for (int i = 0; i < PlayerValues::kFunctionItems; ++i) {
            if (i != kStickerPair && static_cast<uint16_t>(me->functionItems[i].bagSlot) == slot) {
                me->functionItems[i].bagSlot = -1;
                me->functionItems[i].itemId = kEmptyItem;
            }
        }
    }
    if (m_selected >= static_cast<int32_t>(m_items.size())) {
        m_selected = -1;
    }
    ClearDetail();
    ClearRows();
    FillRows();
    // The record's answer leads to OnUserInfoAck, which shows the new balances.
    CMsg record;
    record.ID(2000);
    SendNow(record);
}

void CItemDlg::OnBuySpaceClick() {
    if (CNoticeBoxDlg* box = screenui::Box(3, "是否花费1000G币扩充空间？")) {
        box->m_results.Append(MakeMemberDelegate(this, &CItemDlg::OnBuySpaceConfirm));
    }
}

void CItemDlg::OnBuySpaceConfirm(uintptr_t result) {
    // A non-zero m_spaceAsked means a purchase is already waiting for its answer, so a second
    // confirmation sends nothing.
    if (result != 1 || m_spaceAsked != 0) {
        return;
    }
    m_spaceAsked = kBagFirst;
    CMsg buy;
    // The slot goes out as 32 bits here, while 7002 sends 16; the width is part of the message.
    buy.ID(7008) << uint32_t{kBagFirst};
    SendNow(buy);
}

void CItemDlg::OnBuySpaceAck(CMsg& msg) {
    uint32_t capacity = 0;
    if (!TakeSpaceBought(msg, &m_spaceAsked, kBagWho, "道具空间增加到", &capacity)) {
        return;
    }
    CPlayerInfo* me = screenui::Local();
    me->itemSlots = static_cast<uint8_t>(capacity);
    // Counted as in Initialize: going from 24 to 32 slots takes it from 3 pages to 4. The player
    // stays on the page being viewed.
    m_pageCount = me->itemSlots > 0 ? (me->itemSlots - 1) / kRows + 1 : 1;
    ShowPageNumbers();
    ItemUi::SetNumberText("Money_G", me->gCoins);
    CMsg record;
    record.ID(2000);
    SendNow(record);
}
