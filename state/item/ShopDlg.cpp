/*
 * Runs the shop's purchase dialogs: a single item or pet, a pack, a gift of either, and an item on
 * sale. Initialize opens the layout, binds the controls, fills the price rows and asks for the
 * friend list; the player's choices then settle m_optionId and m_payer. OK sends one request, and
 * m_pending holds the id of the reply awaited, which blocks further requests until the
 * acknowledgement arrives. OnNetMessage passes that reply to the buy, bill or gift handler, which
 * shows the result. The derived dialogs mostly differ in the fields their constructors set, above
 * all m_giftFields, m_payerEdit and m_friendMap.
 */
#include "state/item/ShopDlg.h"

#include <cstdio>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/community/CommunityUi.h"
#include "state/item/ItemControls.h"
#include "state/item/StateShop.h"
#include "system/File.h"

namespace {

using ShopDlgUi = screenui::Controls<driven::kShopDlg>;

constexpr const char* kShopDlgWho = "CShopDlg";
constexpr uint32_t kFriendRowColour = 0xFF19004Du;
constexpr uint32_t kFriendOutlineColour = 0xFFA1C0D4u;

// Kinds that OptionMultiplier keeps at full price. Of the range only whole thousands count: 22000
// is exempt, 22500 is not.
bool IsExemptKind(uint32_t kind) {
    return kind == 200 || kind == 201 || kind == 202 || (kind >= 21000 && kind <= 24000 &&
                                                         kind % 1000 == 0);
}

Ctl2D::CCtlReportList* DlgList(ShopDlgUi::Name<Ctl2D::CCtlReportList> name) {
    return ShopDlgUi::Find<Ctl2D::CCtlReportList>(name);
}

// Gives -1 when the list control is missing; SelectPrice and SelectPayment ignore that row.
int DlgSelectedRow(ShopDlgUi::Name<Ctl2D::CCtlReportList> name) {
    auto* list = DlgList(name);
    return list != nullptr ? list->GetSelectedItem() : -1;
}

// A colour of 0 means that the label keeps the colour it has.
void SetDlgLabel(ShopDlgUi::Name<Ctl2D::CCtlLabel> name, const std::string& gbk,
                 uint32_t colour = 0) {
    if (auto* label = ShopDlgUi::Find<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk.c_str());
        if (colour != 0) {
            label->m_textColour = colour;
        }
    }
}

// The format must take exactly one long long, as in "%lld G"; the cast makes the argument fit it
// whatever type int64_t stands for.
std::string DlgNumber(const char* format, int64_t value) {
    char text[48];
    std::snprintf(text, sizeof text, format, static_cast<long long>(value));
    return text;
}

} // namespace

// The text is UTF-8, so the caller converts it with plat::Gbk before it reaches a label. An
// unlisted id gives an empty text.
const char* ShopPetAbility(int32_t petId) {
    switch (petId) {
    case 1000000:
    case 1000001:
        return "经验附加  ";
    case 1000002:
    case 1000008:
        return "蓄力强化 ";
    case 1000003:
    case 1000009:
        return "Bad，Miss抵消 ";
    case 1000004:
    case 1000005:
        return "抵挡道具攻击 ";
    case 1000006:
    case 1000007:
        return "购物折扣 ";
    default:
        return "";
    }
}

// Holds failures only. OnBuyAck handles result 0 itself, and here it would read as an unknown
// error.
const char* ShopBuyResultText(int32_t result) {
    switch (result) {
    case -1:
        return "商品信息错误,请检查";
    case -2:
        return "密码错误 请检查";
    case -3:
        return "G币/M币/积分不足 请检查";
    case -4:
        return "小屋空间不够 请检查";
    case -8:
        return "不能购买异性服装 请检查";
    case -9:
        return "宠物重名";
    case -10:
        return "宠物数已满";
    default:
        return "未知错误";
    }
}

// Unlike the purchase texts this one includes success, because OnBillAck shows one box for every
// result. The codes are not shared between the tables: -4 is a full mailbox here but a lack of
// room in ShopBuyResultText.
const char* ShopBillResultText(int32_t result) {
    switch (result) {
    case 0:
        return "帐单已经成功寄出，请耐心等待对方回复";
    case 1:
    case -2:
        return "昵称错误";
    case -1:
        return "商品信息错误,请检查";
    case -4:
        return "发送失败，对方信箱已满";
    case -5:
        return "数据库错误";
    case -6:
        return "G币物品不能赠送";
    case -7:
        return "帐单邮寄失败，对方拒绝支付任何帐单";
    default:
        return "未知错误";
    }
}

// Failures can be positive too (1 and 4), so only 0 may be taken as success. Unlisted codes are
// reported as wrong product data.
const char* ShopGiftResultText(int32_t result) {
    switch (result) {
    case 0:
        return "赠送成功!";
    case 1:
        return "不能赠送异性服饰或者该昵称不存在，请检查后重新赠送";
    case 4:
        return "发送失败，对方信箱已满";
    case -3:
        return "G币/M币/积分不足 请检查";
    case -5:
        return "数据库错误";
    case -6:
        return "G币物品不能赠送";
    case -12:
        return "宠物不能赠送!";
    default:
        return "商品信息错误,请检查";
    }
}

// Kind 1 selects the pet layout and later the naming step. The record is copied, so the dialog
// does not depend on the shop's list keeping it.
CShopDlg::CShopDlg(uint8_t kind, const ShopItemRecord& record, CStateShop& state)
    : m_layout(kind == 1 ? "ShopDlg\\ShopPetDlg.xml" : "ShopDlg\\ShopDlg.xml"),
      m_state(state),
      m_kind(kind),
      m_item(std::make_unique<ShopItemRecord>(record)) {}

// For derived dialogs. It leaves both m_item and m_set empty; the derived constructor must fill
// one of them before Initialize runs, as Shown() relies on it.
CShopDlg::CShopDlg(const char* layout, CStateShop& state) : m_layout(layout), m_state(state) {}

// Undoes what outlives a single call: the answer delegate that OnBuyAck may have added to the
// message box, and the dialog screen opened by Initialize.
CShopDlg::~CShopDlg() {
    // A question still open must not answer into a deleted dialog.
    if (g_pZorUIMgr != nullptr) {
        if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
            box->m_results.Remove(MakeMemberDelegate(this, &CShopDlg::OnWearAnswer));
        }
        g_pZorUIMgr->CloseDialogScreen();
    }
}

// The record on display, with the set taking precedence. Names, options and prices are read
// through here, so the shared code works for items and packs alike. With neither record present
// the dereference of m_item would be invalid.
const ShopItemRecord& CShopDlg::Shown() const {
    if (m_set) {
        return *m_set;
    }
    return *m_item;
}

// Finds the edit whose name is in m_payerEdit. In gift dialogs the same edit holds the receiver. A
// name other than the two listed gives null.
Ctl2D::CCtlEdit* CShopDlg::PayerEdit() const {
    for (auto name : ShopDlgUi::Names<Ctl2D::CCtlEdit>{"PlayerName", "PaiderName"}) {
        if (name.Text() == m_payerEdit) {
            return ShopDlgUi::Find<Ctl2D::CCtlEdit>(name);
        }
    }
    return nullptr;
}

// A missing edit reads as empty text, which SendGift treats as no receiver.
std::string CShopDlg::PayerText() const {
    Ctl2D::CCtlEdit* payer = PayerEdit();
    return payer != nullptr ? payer->GetText() : std::string();
}

void CShopDlg::Box(int type, const char* utf8) {
    screenui::Box(type, utf8);
}

void CShopDlg::ShowExtraControls() {
    screenui::Show("AvatarItem", true);
}

void CShopDlg::HideExtraControls() {
    screenui::Show("AvatarItem", false);
}

// Shows the full balances, or 0 without a local player. It has to run before FillPriceRows, whose
// ShowBalance overwrites one of the labels with what remains after the purchase.
void CShopDlg::InitCommon() {
    const CPlayerInfo* me = screenui::Local();
    SetDlgLabel("G_count", DlgNumber("%lld G", me != nullptr ? me->gCoins : 0));
    SetDlgLabel("M_count", DlgNumber("%lld M", me != nullptr ? me->mCoins : 0));
    BindCloseButton(screenui::Find("cancel"), *this);
    BindCloseButton(screenui::Find("close"), *this);
}

// Connects the controls and sets their starting state. The layout must already be open, because
// controls are found by name.
void CShopDlg::BindHandlers() {
    screenui::Bind("ok", 2, MakeMemberDelegate(this, &CShopDlg::OnOkClick));
    screenui::Bind("nameok", 2, MakeMemberDelegate(this, &CShopDlg::OnPetNameOk));
    BindCloseButton(screenui::Find("namecansel"), *this);
    screenui::Bind("price", 2, MakeMemberDelegate(this, &CShopDlg::OnPriceClick));
    screenui::Bind("payment", 2, MakeMemberDelegate(this, &CShopDlg::OnPaymentClick));
    screenui::Bind("FriendList", 2, MakeMemberDelegate(this, &CShopDlg::OnFriendListClick));
    if (auto* list = DlgList("price_list")) {
        list->m_pressed.Append(MakeMemberDelegate(this, &CShopDlg::OnPriceSelect));
    }
    if (auto* list = DlgList("payment_list")) {
        list->m_pressed.Append(MakeMemberDelegate(this, &CShopDlg::OnPaymentSelect));
        list->DeleteAllItems();
        // The order of these rows is the meaning of m_payer: row 0 is the player, row 1 a friend.
        // SelectPayment stores the row number directly.
        list->AddItem(plat::Gbk("自己支付"), false);
        list->AddItem(plat::Gbk("好友支付"), false);
    }
    if (auto* list = DlgList("Friend_List")) {
        list->m_pressed.Append(MakeMemberDelegate(this, &CShopDlg::OnFriendPick));
    }
    HideFriendPanel();
    // In the gift dialogs the edit is the receiver: it, the friend list and the letter
    // stay open to the player; a payer edit opens with the choice of a friend.
    const bool gift = m_giftFields != 0;
    screenui::Enable(m_payerEdit, gift);
    screenui::Enable("FriendList", gift);
    if (gift) {
        screenui::Enable("Title", true);
        screenui::Enable("Content", true);
    }
    ShopDlgUi::SetPushed("payment", false);
    screenui::Show("payment_list", false);
    screenui::Show("price_list", false);
    ShopDlgUi::SetText("curpayment", plat::Gbk("自己支付"));
    ShopDlgUi::SetText("ItemName", Shown().name);
}

// Price factor of one option in tenths: 10 is full price, 8 is eight tenths. Exempt kinds and
// currency 4 always pay in full. Until the bargain is applied, a factor from 5 to 9 does not reach
// permanent options, and a factor of 0 reaches neither permanent nor 30-day ones. With 8, a 30-day
// option gets 8 and a permanent one 10; with 0, both get 10.
float CShopDlg::OptionMultiplier(const PriceOption& option) const {
    const ShopItemRecord& r = Shown();
    const float m = m_adjust != 0 ? m_state.PriceMultiplier() : 10.0f;
    const bool exempt = IsExemptKind(r.category) || r.currency == 4;
    const bool permanent = option.days == 0xFFFF;
    bool full = exempt;
    if (!m_state.BargainApplied()) {
        if (m >= 5.0f && m <= 9.0f) {
            full = full || permanent;
        } else if (m == 0.0f) {
            full = full || permanent || option.days == 30;
        }
    }
    return full ? 10.0f : m;
}

// Rebuilds the price list and preselects its first row, so that OK works without any choice by the
// player. If there are no options, m_optionId keeps its earlier value.
void CShopDlg::FillPriceRows(bool adjust) {
    const ShopItemRecord& r = Shown();
    auto* list = DlgList("price_list");
    if (list != nullptr) {
        list->DeleteAllItems();
    }
    // On the P list there is one price and nothing to choose, so the record's own key is sent.
    // Single items lose the payment choice too; packs keep it.
    if (m_state.CheckedButton("P")) {
        ShopDlgUi::SetText("CurPrice", r.GetPriceText(-1, 10.0f).c_str());
        m_optionId = r.key;
        screenui::Show("price", false);
        if (m_set == nullptr) {
            screenui::Show("payment", false);
        }
        return;
    }
    const bool mList = m_state.CheckedButton("M");
    const std::vector<PriceOption>& options = r.options[mList ? 1 : 0];
    m_rows = static_cast<int32_t>(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        // The factor is worked out for each row, since options of one item can differ in whether
        // the discount reaches them.
        const float m = adjust ? OptionMultiplier(options[i]) : 10.0f;
        const std::string text = r.GetPriceText(static_cast<int>(i), m);
        if (list != nullptr) {
            list->AddItem(text.c_str(), false);
        }
        if (i == 0) {
            m_multiplier = m;
            m_optionId = options[0].key;
            ShopDlgUi::SetText("CurPrice", text.c_str());
            ShowBalance(mList ? 1 : 0,
                        ShopTimesTenths(static_cast<int32_t>(options[0].price), m));
        }
    }
    if (list != nullptr) {
        list->UpdateScrollRange();
    }
}

// Message 2031 is answered by 2032, which OnNetMessage hands to OnFriendListAck.
void CShopDlg::SendFriendListRequest() {
    CMsg ask;
    ask.ID(2031);
    screenui::Send(ask, 1);
}

// The order matters: the archive is set before the layout is opened, the layout is open before any
// control is looked up, and the balances are written before FillPriceRows changes them.
void CShopDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen(m_layout.c_str(), true);
    InitCommon();
    if (m_kind == 1) {
        // The naming panel stays out of sight until OnOkClick swaps it in for the purchase panel.
        screenui::Enable("namepet", false);
        screenui::Show("namepet", false);
        ShopDlgUi::SetText("function",
                           plat::Gbk(ShopPetAbility(static_cast<int32_t>(m_item->itemId))));
    }
    BindHandlers();
    FillPriceRows(m_adjust != 0);
    if (auto* preview = ShopDlgUi::Find<Ctl2D::CCtlAvtShow>("AvatarItem")) {
        preview->SetState(0);
        preview->ShowItem(Shown().itemId, m_state.CheckedButton("male"));
    }
    SendFriendListRequest();
}

// Finishes the purchase when the player declined to wear the item; OnWearAnswer only sets the
// flag. Clearing it first makes the message appear once.
void CShopDlg::Update() {
    if (m_closeRequested != 0) {
        m_closeRequested = 0;
        Box(1, "该物品已送至我的小屋中");
        Close();
    }
}

// Shows what would be left after paying, in red if negative, and updates m_affordable. Kind 0 is
// G, other values are M. With 500 M and a price of 800 the label reads -300 M and the flag becomes
// 0. The difference is formed in 64 bits so it cannot overflow.
void CShopDlg::ShowBalance(int kind, int32_t price) {
    auto* g = ShopDlgUi::Find<Ctl2D::CCtlLabel>("G_count");
    auto* m = ShopDlgUi::Find<Ctl2D::CCtlLabel>("M_count");
    if (g == nullptr || m == nullptr) {
        return;
    }
    const CPlayerInfo* me = screenui::Local();
    if (kind == 0) {
        const int64_t left = int64_t{me != nullptr ? me->gCoins : 0} - price;
        g->SetText(DlgNumber("%lld G", left).c_str());
        g->m_textColour = left < 0 ? 0xFFFF0000u : 0xFFFFFFFFu;
        // G options are checked by the server (-3).
        m_affordable = 1;
        return;
    }
    const int64_t left = int64_t{me != nullptr ? me->mCoins : 0} - price;
    m->SetText(DlgNumber("%lld M", left).c_str());
    m->m_textColour = left < 0 ? 0xFFFF0000u : 0xFF9DEBFFu;
    // The flag follows the chosen option.
    m_affordable = left >= 0 ? 1 : 0;
}

// Toggles the price list and closes the other popups. If a friend pays, the name edit and the
// friend button are enabled again, because OnPaymentClick may have disabled them while its list
// was open.
void CShopDlg::OnPriceClick() {
    screenui::Show("price_list", !screenui::IsShown("price_list"));
    HideFriendPanel();
    if (m_giftFields == 0) {
        screenui::Show("payment_list", false);
        ShopDlgUi::SetPushed("payment", false);
        if (m_payer == 1) {
            screenui::Enable(m_payerEdit, true);
            screenui::Enable("FriendList", true);
        }
    }
}

void CShopDlg::OnPriceSelect() {
    SelectPrice(DlgSelectedRow("price_list"));
}

// Makes one row the current choice: its key goes into the next request, and price and balance
// follow it. An invalid row, such as -1 for no selection, changes nothing and leaves the list
// open.
void CShopDlg::SelectPrice(int row) {
    const ShopItemRecord& r = Shown();
    const std::vector<PriceOption>& options = r.Options();
    if (row < 0 || static_cast<std::size_t>(row) >= options.size()) {
        return;
    }
    const PriceOption& o = options[static_cast<std::size_t>(row)];
    const float m = m_adjust != 0 ? OptionMultiplier(o) : 10.0f;
    m_multiplier = m;
    m_optionId = o.key;
    ShopDlgUi::SetText("CurPrice", r.GetPriceText(row, m).c_str());
    ShowBalance(r.currency == 1 ? 1 : 0, ShopTimesTenths(static_cast<int32_t>(o.price), m));
    screenui::Show("price_list", false);
}

void CShopDlg::HidePriceLists() {
    screenui::Show("price_list", false);
}

void CShopDlg::OnPaymentClick() {
    screenui::Show("payment_list", !screenui::IsShown("payment_list"));
    HidePriceLists();
    HideFriendPanel();
    // The name can be edited only while the payment button is up and a friend is the payer.
    const bool editable = !ShopDlgUi::IsPushed("payment") && m_payer == 1;
    screenui::Enable(m_payerEdit, editable);
    screenui::Enable("FriendList", editable);
}

void CShopDlg::OnPaymentSelect() {
    SelectPayment(DlgSelectedRow("payment_list"));
}

// Switches between paying oneself and billing a friend; m_payer then decides which message
// SendPurchase sends. Choosing oneself also clears the friend's name. Other rows are ignored
// before any state changes.
void CShopDlg::SelectPayment(int row) {
    if (row == 0) {
        if (Ctl2D::CCtlEdit* payer = PayerEdit()) {
            payer->SetText("");
        }
        screenui::Enable(m_payerEdit, false);
        screenui::Enable("FriendList", false);
        ShopDlgUi::SetText("curpayment", plat::Gbk("自己支付"));
    } else if (row == 1) {
        screenui::Enable(m_payerEdit, true);
        screenui::Enable("FriendList", true);
        ShopDlgUi::SetText("curpayment", plat::Gbk("好友支付"));
    } else {
        return;
    }
    m_payer = static_cast<uint8_t>(row);
    ShopDlgUi::SetPushed("payment", false);
    screenui::Show("payment_list", false);
}

// The panel has a second control whose name differs between the layouts, so it is kept in
// m_friendMap. Both must be shown and hidden together.
void CShopDlg::HideFriendPanel() {
    screenui::Show("Friend", false);
    screenui::Show(m_friendMap, false);
}

void CShopDlg::OnFriendListClick() {
    const bool show = !screenui::IsShown("Friend");
    screenui::Show("Friend", show);
    screenui::Show(m_friendMap, show);
    HidePriceLists();
    screenui::Show("payment_list", false);
}

void CShopDlg::OnFriendPick() {
    // The panel stays open unless PickFriend reports success.
    if (commui::PickFriend(DlgList("Friend_List"), PayerEdit())) {
        HideFriendPanel();
    }
}

// Claims the single request slot. m_pending is 0 when idle and otherwise the id of the expected
// reply; false means that a request is still open and the caller must not send.
bool CShopDlg::Await(uint16_t reply) {
    if (m_pending != 0) {
        return false;
    }
    m_pending = reply;
    return true;
}

// Sends a bill to a friend (5016, answered by 5017) or a direct purchase (5002, answered by 5003).
// The slot is claimed before anything is shown or sent, so a double click sends one request.
void CShopDlg::SendPurchase(const std::string& petName) {
    const uint16_t reply = m_payer == 1 ? 5017 : 5003;
    if (!Await(reply)) {
        return; // one request in flight
    }
    screenui::Box(0, "请稍候");
    CMsg m;
    if (m_payer == 1) {
        // The field order is part of the message: payer first, then the option key, and after them
        // the pet name if there is one.
        m.ID(5016) << PayerText() << m_optionId;
    } else {
        m.ID(5002) << m_optionId;
    }
    if (m_kind == 1 && !petName.empty()) {
        m << petName;
    }
    screenui::Send(m, 1);
}

// Sends the gift with receiver, title, content and option key. The receiver is checked before
// m_pending is set, so after a refusal the player can fill in the name and press OK again.
void CShopDlg::SendGift() {
    if (m_pending != 0) {
        return;
    }
    const std::string receiver = PayerText();
    if (receiver.empty()) {
        Box(1, "请输入受赠者昵称");
        return;
    }
    screenui::Box(0, "请稍候");
    m_pending = 5009;
    CMsg m;
    m.ID(5008) << receiver << ShopDlgUi::EditText("Title") << ShopDlgUi::EditText("Content")
               << m_optionId;
    screenui::Send(m, 1);
}

void CShopDlg::OnOkClick() {
    if (m_pending != 0) {
        return;
    }
    // Only a pet the player pays for goes through the naming step. Everything else, including a
    // pet billed to a friend, is sent at once without a name.
    if (m_kind != 1 || m_payer == 1) {
        SendPurchase("");
        return;
    }
    if (m_affordable == 0) {
        Box(1, "G币/M币/积分不足 请检查");
        Close();
    }
    screenui::Enable("namepet", true);
    screenui::Show("namepet", true);
    screenui::Enable("buypet", false);
    screenui::Show("buypet", false);
}

void CShopDlg::OnPetNameOk() {
    if (m_pending != 0) {
        return;
    }
    const std::string name = ShopDlgUi::EditText("Petname");
    // A null refusal means the name is acceptable. After a refusal nothing has been sent, so the
    // player can try another name.
    if (const char* refusal = commui::PetNameRefusal(name)) {
        Box(1, refusal);
    } else {
        SendPurchase(name);
    }
}

// Gift dialogs take only 5009 and the others only 5003 and 5017, decided by m_giftFields. The
// friend list concerns both.
void CShopDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2032:
        OnFriendListAck(msg);
        break;
    case 5003:
        if (m_giftFields == 0) {
            OnBuyAck(msg);
        }
        break;
    case 5017:
        if (m_giftFields == 0) {
            OnBillAck(msg);
        }
        break;
    case 5009:
        if (m_giftFields != 0) {
            OnGiftAck(msg);
        }
        break;
    default:
        break;
    }
}

void CShopDlg::OnFriendListAck(CMsg& msg) {
    std::vector<std::string> names;
    // A message that cannot be read leaves the rows of the list untouched.
    if (!commui::ReadFriendNames(msg, kShopDlgWho, names)) {
        return;
    }
    auto* list = DlgList("Friend_List");
    if (list == nullptr) {
        return;
    }
    list->m_outlineColour = kFriendOutlineColour;
    list->m_outlineStyle = 2;
    commui::FillFriendRows(*list, names, kFriendRowColour);
}

// Handles the answer to a direct purchase. An unreadable or unexpected message is dropped without
// touching m_pending. A failure is reported and closes the dialog; a success ends either with a
// plain notice or with a question whose answer goes to OnWearAnswer.
void CShopDlg::OnBuyAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kShopDlgWho);
        return;
    }
    if (m_pending != 5003) {
        r.Warn(kShopDlgWho, "5003 not awaited, dropped");
        return;
    }
    // The slot is freed before any branch, so no outcome leaves the dialog waiting.
    m_pending = 0;
    if (result != 0) {
        Box(1, ShopBuyResultText(result));
        Close();
        return;
    }
    const ShopItemRecord* item = m_item.get();
    // The pack constructors fill m_set and leave m_item null, so these notices concern single
    // items. They name the place where goods that are not worn end up, and no question follows.
    if (item != nullptr) {
        const uint32_t k = item->category;
        const char* done = nullptr;
        if (item->itemId == 100789) {
            done = "购买成功";
        } else if (k == 21000 || k == 22000 || k == 23000 || k == 24000) {
            done = "购买成功 请去道具包查收";
        } else if (item->itemId >= 1090000 && item->itemId <= 1099999) {
            done = "购买成功,请到宠物食物栏查看 ";
        }
        if (done != nullptr) {
            Box(1, done);
            Close();
            return;
        }
    }
    const char* question = nullptr;
    if (m_set && m_set->category != 201 && m_kind != 1) {
        if (item == nullptr || item->festive != 0) {
            Box(1, "购买成功 请去我的房间查收");
            Close();
            return;
        }
        question = "购买成功，是否要立即打开礼包";
    } else if (item == nullptr || m_kind == 1 ||
               (item->category >= 41000 && item->category <= 45000) || item->festive != 0) {
        Box(1, "购买成功 请去我的房间查收");
        Close();
        return;
    } else {
        question = "购买成功，是否要立即穿戴？";
    }
    // The slot is read only when the question is asked.
    m_bagSlot = r.Get<uint16_t>();
    // The purchase itself has succeeded by now. Without a slot there is nothing to put on, so the
    // plain success notice takes the place of the question.
    if (!r.Ok()) {
        r.Warn(kShopDlgWho, "5003 without its bag slot");
        Box(1, "购买成功 请去我的房间查收");
        Close();
        return;
    }
    // The dialog stays open behind the question. The answer closes it, either directly or through
    // Update.
    if (CNoticeBoxDlg* box = screenui::Box(4, question)) {
        box->m_results.Append(MakeMemberDelegate(this, &CShopDlg::OnWearAnswer));
    }
}

// Answer 3 sends 7002 with the bag slot from the purchase reply. Any other answer leaves the
// closing to Update.
void CShopDlg::OnWearAnswer(uintptr_t result) {
    if (result == 3) {
        CMsg wear;
        wear.ID(7002) << m_bagSlot;
        screenui::Send(wear, 1);
        Close();
    } else {
        m_closeRequested = 1;
    }
}

// Every valid bill reply closes the dialog, including a failure; compare OnGiftAck.
void CShopDlg::OnBillAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kShopDlgWho);
        return;
    }
    if (m_pending != 5017) {
        r.Warn(kShopDlgWho, "5017 not awaited, dropped");
        return;
    }
    m_pending = 0;
    Box(1, ShopBillResultText(result));
    Close();
}

void CShopDlg::OnGiftAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kShopDlgWho);
        return;
    }
    if (m_pending != 5009) {
        r.Warn(kShopDlgWho, "5009 not awaited, dropped");
        return;
    }
    m_pending = 0;
    Box(1, ShopGiftResultText(result));
    // After a failure the dialog stays open with its texts. As m_pending is 0 again, the player
    // can correct the receiver and resend.
    if (result == 0) {
        Close();
    }
}

// With m_giftFields set, the payer edit becomes the receiver and is open from the start, the
// letter fields are enabled, and OnNetMessage listens for 5009.
CShopGiftDlg::CShopGiftDlg(const ShopItemRecord& record, CStateShop& state)
    : CShopDlg("ShopDlg\\ShopGiftDlg.xml", state) {
    m_item = std::make_unique<ShopItemRecord>(record);
    m_giftFields = 1;
    m_friendMap = "Map1";
}

void CShopGiftDlg::OnOkClick() {
    SendGift();
}

CShopPackDlg::CShopPackDlg(const ShopSetRecord& set, CStateShop& state)
    : CShopPackDlg("ShopDlg\\ShopPackDlg.xml", set, state) {}

CShopPackDlg::CShopPackDlg(const char* layout, const ShopSetRecord& set, CStateShop& state)
    : CShopDlg(layout, state) {
    m_set = std::make_unique<ShopSetRecord>(set);
    // The set's own key is the fallback for a set without options; otherwise FillPriceRows
    // replaces it with the key of the first option.
    m_optionId = set.key;
    // Packs are sold at the undiscounted price: with 0 here SelectPrice uses 10.0f, matching the
    // false that Initialize passes to FillPriceRows.
    m_adjust = 0;
    m_payerEdit = "PaiderName";
    m_friendMap = "Friend_List_Map";
}

// Follows the same order as the base version, but has no pet step and fills one preview per member
// row. Row 0 belongs to the controls numbered 1.
void CShopPackDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen(m_layout.c_str(), true);
    InitCommon();
    BindHandlers();
    FillPriceRows(false);
    for (int i = 0; i < static_cast<int>(ShopSetRecord::kRows); ++i) {
        const ShopSetMember& member = m_set->rows[i];
        const std::string num = screenui::Named("num_%d", i + 1);
        screenui::Show(num, false);
        const bool real = member.itemId != static_cast<uint32_t>(kEmptyItem) &&
                          member.itemId != kNoShopId;
        // A quantity is shown only for category 14000, for a row that holds an item, and when the
        // count is not 0xFFFF. A count of 5 reads "x 5"; in all other cases the label stays
        // hidden.
        if (m_set->category == 14000 && real && member.count != 0xFFFF) {
            ShopDlgUi::SetText({"num_%d", i + 1}, DlgNumber("x %lld", member.count).c_str());
            screenui::Show(num, true);
        }
        if (auto* preview = ShopDlgUi::Find<Ctl2D::CCtlAvtShow>({"AvatarItem%d", i + 1})) {
            preview->SetState(0);
            preview->ShowItem(member.itemId, m_state.CheckedButton("male"));
        }
    }
    SendFriendListRequest();
}

// A pack has six numbered previews where the base dialog has the single AvatarItem.
void CShopPackDlg::ShowExtraControls() {
    for (int i = 1; i <= 6; ++i) {
        screenui::Show(screenui::Named("AvatarItem%d", i), true);
    }
}

void CShopPackDlg::HideExtraControls() {
    for (int i = 1; i <= 6; ++i) {
        screenui::Show(screenui::Named("AvatarItem%d", i), false);
    }
}

// The base constructor runs first, so these assignments replace the payer edit and map names it
// chose for the plain pack dialog.
CShopPackGiftDlg::CShopPackGiftDlg(const ShopSetRecord& set, CStateShop& state)
    : CShopPackDlg("ShopDlg\\ShopPackGiftDlg.xml", set, state) {
    m_giftFields = 1;
    m_payerEdit = "PlayerName";
    m_friendMap = "ShopPackDlgMap";
}

void CShopPackGiftDlg::OnOkClick() {
    SendGift();
}

CShopOnsaleDlg::CShopOnsaleDlg(const ShopItemRecord& record, CStateShop& state)
    : CShopDlg("ShopDlg\\ShopOnsaleDlg.xml", state) {
    m_item = std::make_unique<ShopItemRecord>(record);
}

void CShopOnsaleDlg::OnOkClick() {
    // The pack dialogs' step: a buy or a bill, never a pet name.
    if (m_pending == 0) {
        SendPurchase("");
    }
}

// Adds the list price of the chosen row to what SelectPrice does. SelectPrice gives no sign when
// it rejects a row, so the range is tested again before the option is read.
void CShopOnsaleDlg::OnPriceSelect() {
    const int row = DlgSelectedRow("price_list");
    CShopDlg::SelectPrice(row);
    if (row >= 0 && static_cast<std::size_t>(row) < Shown().Options().size()) {
        ShopDlgUi::SetText("NormalPrice", Shown().GetListPriceText(row).c_str());
    }
}
