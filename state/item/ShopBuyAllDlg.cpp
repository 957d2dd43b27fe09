/*
 * Runs a dialog that buys several tried-on things at once. The constructor copies the records into
 * m_rows, and three numbered slots on screen show a window of those rows that starts at the scroll
 * position. Clicks change the row first, then payment choice and totals are worked out again from
 * all rows. Confirming collects the option ids into m_purchase and sends them in one message, or
 * as a chain of bills where each answer triggers the next. m_pending holds the id of the awaited
 * answer, 0 for none, and guards both sending and receiving.
 */
#include "state/item/ShopBuyAllDlg.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/item/ItemControls.h"
#include "state/item/StateShop.h"
#include "system/File.h"

namespace {

using ShopDlgUi = screenui::Controls<driven::kShopDlg>;

constexpr const char* kCartWho = "CShopBuyAllDlg";
constexpr int kVisibleRows = 3;

CShopBuyAllDlg::Row CartRowOf(const ShopItemRecord& r, bool* ok) {
    CShopBuyAllDlg::Row row;
    *ok = r.currency == 0 || r.currency == 1;
    if (!*ok) {
        return row; // point records give no row
    }
    row.name = r.name;
    row.currency = r.currency;
    const std::vector<PriceOption>& options = r.options[r.currency];
    // Options keep the record's order, so index i means the same option in the row, in the
    // drop-down list and in the record. The factor 10.0f is the one OnOkClick treats as no
    // discount, so the texts show full prices.
    for (std::size_t i = 0; i < options.size(); ++i) {
        row.options.push_back({options[i].key, static_cast<int32_t>(options[i].price),
                               r.GetPriceText(static_cast<int>(i), 10.0f)});
    }
    return row;
}

} // namespace

CShopBuyAllDlg::CShopBuyAllDlg(const ShopSetRecord* set, const ShopItemRecord* const (&tried)[11],
                               CStateShop& state)
    : CShopDlg("ShopDlg\\ShopBuyAllDlg.xml", state) {
    bool ok = false;
    // The set goes in first and so becomes row 0. Null entries and records without a row are
    // skipped, which leaves no gaps: m_rows can be shorter than the input, and holds at most 12
    // rows (one set and eleven records).
    if (set != nullptr) {
        Row row = CartRowOf(*set, &ok);
        if (ok) {
            m_rows.push_back(std::move(row));
        }
    }
    for (const ShopItemRecord* r : tried) {
        if (r == nullptr) {
            continue;
        }
        Row row = CartRowOf(*r, &ok);
        if (ok) {
            m_rows.push_back(std::move(row));
        }
    }
}

CShopBuyAllDlg::~CShopBuyAllDlg() {
    // The message box belongs to the UI manager and may still be open. Its delegate holds a
    // pointer to this dialog, so it has to be removed before the dialog is gone.
    if (g_pZorUIMgr != nullptr) {
        if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
            box->m_results.Remove(MakeMemberDelegate(this, &CShopBuyAllDlg::OnCardAnswer));
        }
    }
}

int32_t CShopBuyAllDlg::ScrollPosition() const {
    const auto* scroll = ShopDlgUi::Find<Ctl2D::CCtlScrollBar>("ItemScroll");
    return scroll != nullptr ? scroll->GetPos() : 0;
}

void CShopBuyAllDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    // The layout has to be open before anything below, since binding and Find look the controls up
    // by name.
    g_pZorUIMgr->OpenDialogScreen(m_layout.c_str(), true);
    InitCommon();
    screenui::Bind("ok", 2, MakeMemberDelegate(this, &CShopBuyAllDlg::OnOkClick));
    screenui::Bind("payment", 2,
                   MakeMemberDelegate(static_cast<CShopDlg*>(this), &CShopDlg::OnPaymentClick));
    screenui::Bind("FriendList", 2,
                   MakeMemberDelegate(static_cast<CShopDlg*>(this), &CShopDlg::OnFriendListClick));
    if (auto* list = ShopDlgUi::Find<Ctl2D::CCtlReportList>("payment_list")) {
        list->m_pressed.Append(MakeMemberDelegate(static_cast<CShopDlg*>(this), &CShopDlg::OnPaymentSelect));
        list->DeleteAllItems();
        list->AddItem(plat::Gbk("自己支付"), false);
        list->AddItem(plat::Gbk("好友支付"), false);
    }
    if (auto* list = ShopDlgUi::Find<Ctl2D::CCtlReportList>("Friend_List")) {
        list->m_pressed.Append(MakeMemberDelegate(static_cast<CShopDlg*>(this), &CShopDlg::OnFriendPick));
    }
    for (int i = 1; i <= kVisibleRows; ++i) {
        screenui::Bind(screenui::Named("select%d", i), 2,
                       MakeMemberDelegate(this, &CShopBuyAllDlg::OnRowSelect));
        screenui::Bind(screenui::Named("price%d", i), 2,
                       MakeMemberDelegate(this, &CShopBuyAllDlg::OnRowPriceClick));
        if (auto* list = ShopDlgUi::Find<Ctl2D::CCtlReportList>({"price_list%d", i})) {
            list->m_pressed.Append(MakeMemberDelegate(this, &CShopBuyAllDlg::OnRowPriceSelect));
        }
        screenui::Show(screenui::Named("price_list%d", i), false);
    }
    HideFriendPanel();
    screenui::Enable(m_payerEdit, false);
    screenui::Enable("FriendList", false);
    ShopDlgUi::SetText("curpayment", plat::Gbk("自己支付"));
    ShopDlgUi::SetPushed("payment", false);
    screenui::Show("payment_list", false);
    if (auto* scroll = ShopDlgUi::Find<Ctl2D::CCtlScrollBar>("ItemScroll")) {
        scroll->m_step = 1;
        const int32_t rows = static_cast<int32_t>(m_rows.size());
        // The last position leaves the final three rows in view: 5 rows give the range 0 to 2, 4
        // rows give 0 to 1, and 3 or fewer do not scroll.
        scroll->SetRange(0, rows < 4 ? 0 : rows - kVisibleRows);
        scroll->ChangeList().Append(MakeMemberDelegate(this, &CShopBuyAllDlg::OnScroll));
    }
    // Rows start out chosen, so a single G-coin row already hides the payment button here, before
    // the player has clicked anything.
    UpdatePayment();
    ShowRows(0);
    UpdateTotals();
    SendFriendListRequest();
}

void CShopBuyAllDlg::ShowRows(int32_t position) {
    for (int i = 1; i <= kVisibleRows; ++i) {
        // Slots count from 1 and rows from 0: at position 2, slot 3 shows row 4. A slot past the
        // last row is hidden.
        const int64_t r = int64_t{position} + i - 1;
        if (r < 0 || r >= static_cast<int64_t>(m_rows.size())) {
            screenui::Show(screenui::Named("WinItem%d", i), false);
            continue;
        }
        Row& row = m_rows[static_cast<std::size_t>(r)];
        screenui::Show(screenui::Named("WinItem%d", i), true);
        ShopDlgUi::SetText({"ItemName%d", i}, row.name.c_str());
        // A row without options also comes through here, because 0 >= 0. Its selected stays 0 and
        // must not be used as an index, hence the empty check for the price text.
        if (row.selected >= row.options.size()) {
            row.selected = 0;
            UpdateTotals();
        }
        ShopDlgUi::SetText({"CurPrice%d", i},
                           row.options.empty() ? "" : row.options[row.selected].text.c_str());
        // Slots are reused for other rows while scrolling, so the button's state has to be
        // restored from the row each time.
        ShopDlgUi::SetPushed({"select%d", i}, row.chosen != 0);
        if (auto* list = ShopDlgUi::Find<Ctl2D::CCtlReportList>({"price_list%d", i})) {
            list->DeleteAllItems();
            for (const Option& o : row.options) {
                list->AddItem(o.text.c_str(), false);
            }
            list->UpdateScrollRange();
        }
    }
}

void CShopBuyAllDlg::OnScroll() {
    ShowRows(ScrollPosition());
}

void CShopBuyAllDlg::UpdateTotals() {
    const CPlayerInfo* me = screenui::Local();
    // The counts show what would be left after buying, the totals what is spent. With 1000 G coins
    // and chosen G options of 300 and 900, G_Total is 1200 and G_count is -200; the 64-bit signed
    // sums allow for that. Without a local player the balances start from 0.
    int64_t coins[2] = {me != nullptr ? me->gCoins : 0, me != nullptr ? me->mCoins : 0};
    m_totals[0] = m_totals[1] = 0;
    for (const Row& row : m_rows) {
        if (row.chosen == 0 || row.options.empty()) {
            continue;
        }
        // A stale index counts as the first option, the same fallback that ShowRows and
        // SendPurchase use, so the total agrees with what is sent.
        const std::size_t at = row.selected < row.options.size() ? row.selected : 0;
        const int64_t price = row.options[at].price;
        coins[row.currency & 1] -= price;
        m_totals[row.currency & 1] += price;
    }
    ShopDlgUi::SetNumberText("G_count", coins[0]);
    ShopDlgUi::SetNumberText("M_count", coins[1]);
    ShopDlgUi::SetNumberText("G_Total", m_totals[0]);
    ShopDlgUi::SetNumberText("M_Total", m_totals[1]);
}

void CShopBuyAllDlg::UpdatePayment() {
    const bool anyG = std::any_of(m_rows.begin(), m_rows.end(),
                                  [](const Row& r) { return r.chosen != 0 && r.currency == 0; });
    if (anyG) {
        // G-coin items cannot be billed to a friend.
        if (screenui::IsShown("payment")) {
            screenui::Show("payment", false);
            HideFriendPanel();
            SelectPayment(0);
        }
        return;
    }
    screenui::Show("payment", true);
}

void CShopBuyAllDlg::SetChosen(std::size_t row, bool chosen) {
    // A row outside the list changes nothing, but payment and totals are still refreshed. Payment
    // depends on the chosen flags, so the flag is stored first.
    if (row < m_rows.size()) {
        m_rows[row].chosen = chosen ? 1 : 0;
    }
    UpdatePayment();
    UpdateTotals();
}

void CShopBuyAllDlg::OnRowSelect(uintptr_t, uintptr_t control) {
    for (int i = 1; i <= kVisibleRows; ++i) {
        if (ShopIsControl(control, screenui::Named("select%d", i))) {
            // The button is read after the click, so its pushed state is the new choice. At scroll
            // position 2, select1 stands for row 2.
            SetChosen(static_cast<std::size_t>(ScrollPosition() + i - 1),
                      ShopDlgUi::IsPushed({"select%d", i}));
        }
    }
}

void CShopBuyAllDlg::OnRowPriceClick(uintptr_t, uintptr_t control) {
    for (int i = 1; i <= kVisibleRows; ++i) {
        const std::string list = screenui::Named("price_list%d", i);
        const bool mine = ShopIsControl(control, screenui::Named("price%d", i));
        // The clicked slot's list is toggled and the other two are closed, so at most one price
        // list is open at a time.
        screenui::Show(list, mine && !screenui::IsShown(list));
    }
    ShopDlgUi::SetPushed("payment", false);
    screenui::Show("payment_list", false);
    HideFriendPanel();
    // With a friend as payer, the name field and the friend button have to be usable again once
    // the panel is closed.
    if (m_payer == 1) {
        screenui::Enable(m_payerEdit, true);
        screenui::Enable("FriendList", true);
    }
}

void CShopBuyAllDlg::HidePriceLists() {
    for (int i = 1; i <= kVisibleRows; ++i) {
        screenui::Show(screenui::Named("price_list%d", i), false);
    }
}

void CShopBuyAllDlg::OnRowPriceSelect(uintptr_t control) {
    for (int i = 1; i <= kVisibleRows; ++i) {
        auto* list = ShopDlgUi::Find<Ctl2D::CCtlReportList>({"price_list%d", i});
        if (list != nullptr && ShopIsControl(control, screenui::Named("price_list%d", i))) {
            ChooseOption(i, list->GetSelectedItem());
        }
    }
}

void CShopBuyAllDlg::ChooseOption(int visible, int option) {
    const int64_t r = int64_t{ScrollPosition()} + visible - 1;
    // A negative option means that nothing is selected in the list. The list then stays open and
    // the row keeps its price.
    if (option < 0 || r < 0 || r >= static_cast<int64_t>(m_rows.size())) {
        return;
    }
    Row& row = m_rows[static_cast<std::size_t>(r)];
    row.selected = static_cast<std::size_t>(option) < row.options.size() ? static_cast<uint32_t>(option) : 0;
    if (!row.options.empty()) {
        ShopDlgUi::SetText({"CurPrice%d", visible}, row.options[row.selected].text.c_str());
    }
    UpdateTotals();
    screenui::Show(screenui::Named("price_list%d", visible), false);
}

void CShopBuyAllDlg::OnOkClick() {
    // Nothing while a purchase or a bill chain is in flight.
    if (m_pending != 0) {
        return;
    }
    // The question about cards is skipped when a friend pays or when no discount applies, since
    // the full price is no surprise then. Otherwise nothing is sent until OnCardAnswer gets the
    // box's result.
    if (m_payer == 1 || m_state.PriceMultiplier() == 10.0f) {
        SendPurchase();
        return;
    }
    if (CNoticeBoxDlg* box = screenui::Box(
            4, "您装备有打折卡或者免费卡，全身购买将无法使用这些道具，确定按原价购买吗？")) {
        box->m_results.Append(MakeMemberDelegate(this, &CShopBuyAllDlg::OnCardAnswer));
    }
}

void CShopBuyAllDlg::OnCardAnswer(uintptr_t result) {
    // Result 3 is the confirmation; any other answer leaves the cart open and unchanged.
    if (result == 3) {
        SendPurchase();
    }
}

void CShopBuyAllDlg::SendPurchase() {
    // Checked again although OnOkClick did so, because the answer from the box arrives later and
    // this method is public.
    if (m_pending != 0) {
        return;
    }
    // Each confirmation starts from an empty list: a second one never buys twice.
    m_purchase.clear();
    m_billIndex = 0;
    m_billsDone = 0;
    for (Row& row : m_rows) {
        if (row.chosen == 0 || row.options.empty()) {
            continue;
        }
        if (row.selected >= row.options.size()) {
            row.selected = 0;
        }
        m_purchase.push_back(row.options[row.selected].id);
    }
    // Nothing has been marked as pending yet, so the player can choose a row and press the button
    // again.
    if (m_purchase.empty()) {
        Box(1, "请选择至少一件商品");
        return;
    }
    if (m_payer == 1) {
        SendBill();
        return;
    }
    // The wait is set to the answer's id, 5021, not to the request's id. The message carries the
    // number of ids first, then the ids in row order.
    m_pending = 5021;
    CMsg m;
    m.ID(5020) << static_cast<uint32_t>(m_purchase.size());
    for (uint32_t id : m_purchase) {
        m << id;
    }
    screenui::Send(m, 1);
}

void CShopBuyAllDlg::SendBill() {
    // Expects m_billIndex to be below m_purchase.size(). SendPurchase makes sure of that for the
    // first bill and OnBillAck for the later ones.
    m_pending = 5017;
    CMsg m;
    m.ID(5016) << PayerText() << m_purchase[m_billIndex];
    screenui::Send(m, 1);
}

void CShopBuyAllDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2032:
        OnFriendListAck(msg);
        break;
    case 5017:
        OnBillAck(msg);
        break;
    case 5021:
        OnBuyAllAck(msg);
        break;
    default:
        break;
    }
}

void CShopBuyAllDlg::OnBillAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kCartWho);
        return;
    }
    // A bill result with no bill in flight is dropped.
    if (m_pending != 5017) {
        r.Warn(kCartWho, "5017 not awaited, dropped");
        return;
    }
    // Cleared before the next step, and SendBill sets it again if the chain goes on. m_billIndex
    // counts answers and m_billsDone successes: with three bills answered 0, 0 and an error, they
    // end at 3 and 2, and the player is told that 2 were sent.
    m_pending = 0;
    ++m_billIndex;
    if (result == 0) {
        ++m_billsDone;
        if (m_billIndex < m_purchase.size()) {
            SendBill();
            return;
        }
        Box(1, "帐单已经成功寄出，请耐心等待对方回复");
        Close();
        return;
    }
    // The first failure ends the chain, and the remaining bills are not sent. The reason for the
    // failure is shown only if no bill got through; otherwise the count is.
    if (m_billsDone > 0) {
        char text[128];
        std::snprintf(text, sizeof text, plat::Gbk("出错了，只成功寄出帐单%d份"),
                      static_cast<int>(m_billsDone));
        screenui::BoxGbk(1, text);
    } else {
        Box(1, ShopBillResultText(result));
    }
    Close();
}

void CShopBuyAllDlg::OnBuyAllAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kCartWho);
        return;
    }
    // An answer that nobody waits for must not close the dialog or report a purchase.
    if (m_pending != 5021) {
        r.Warn(kCartWho, "5021 not awaited, dropped");
        return;
    }
    m_pending = 0;
    const bool petOnly = result == -9 || result == -10; // no pet in a cart: no such text
    Box(1, result == 0 ? "购买成功 请去我的房间查收"
                       : petOnly ? "未知错误" : ShopBuyResultText(result));
    // The dialog closes after a failure too, so another attempt needs a new cart.
    Close();
}
