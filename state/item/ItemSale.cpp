/*
 * Carries one sale from the price question to the credited coins, in the order Ask, ReadPrice,
 * TakeAsked, Offer, Confirm, TakeSold. m_asked holds the position until the price answer is taken,
 * then m_slot holds it from the box until the sale's answer; -1 means idle in both. Ask overwrites
 * m_asked unchecked, so callers test Busy first.
 */
#include "state/item/ItemSale.h"

#include <string>

#include "2DControl/NoticeBoxDlg.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/item/ItemControls.h"
#include "state/item/ItemMoney.h"

namespace {

using ItemUi = screenui::Controls<driven::kItem>;

} // namespace

void CItemSale::Ask(uint16_t position) {
    m_asked = position;
    CMsg ask;
    ask.ID(5006) << position;
    screenui::Send(ask, 1);
}

bool CItemSale::ReadPrice(CMsg& msg, const char* who, ItemPriceAnswer& out) {
    CMsgReader r(msg);
    out.result = r.Get<int32_t>();
    if (out.result == 0) {
        r.Text(out.name);
        r >> out.price >> out.renewalDays >> out.renewalCurrency >> out.renewalPrice;
    }
    if (!r.Ok()) {
        r.Drop(who);
        return false;
    }
    return true;
}

int32_t CItemSale::TakeAsked() {
    const int32_t asked = m_asked;
    m_asked = -1;
    return asked;
}

void CItemSale::Offer(int32_t position, const ItemPriceAnswer& answer, IDelegate* confirm) {
    m_quoted = answer.price;
    m_slot = position;
    const std::string text = std::string(answer.name) + plat::Gbk("出售价格：") +
                             std::to_string(answer.price) + plat::Gbk("G币");
    if (CNoticeBoxDlg* box = screenui::BoxGbk(3, text.c_str())) {
        box->m_results.Append(confirm);
    } else {
        // Without a box nobody takes over confirm, so it is deleted here, and m_slot is cleared
        // because Busy would otherwise stay true.
        m_slot = -1;
        delete confirm;
    }
}

// On OK m_slot stays set, since TakeSold matches the answer against it.
bool CItemSale::Confirm(uintptr_t result) {
    if (result != 1 || m_slot < 0) {
        m_slot = -1;
        m_quoted = 0;
        return false;
    }
    m_price = m_quoted;
    CMsg sell;
    sell.ID(5004) << static_cast<uint16_t>(m_slot);
    screenui::Send(sell, 1);
    return true;
}

bool CItemSale::TakeSold(CMsg& msg, const char* who, uint16_t* position) {
    CMsgReader r(msg);
    const uint16_t slot = r.Get<uint16_t>();
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(who);
        return false;
    }
    if (m_slot < 0 || slot != static_cast<uint16_t>(m_slot)) {
        return false; // not the sale this dialog has in flight
    }
    const uint32_t price = m_price;
    // Cleared before the result is tested, so a refused sale also ends and a new question can be
    // asked.
    m_slot = -1;
    m_price = 0;
    m_quoted = 0;
    if (result != 0) {
        return false;
    }
    if (CPlayerInfo* me = screenui::Local()) {
        me->gCoins = AddClamped(me->gCoins, price);
        ItemUi::SetNumberText("Money_G", me->gCoins);
    }
    *position = slot;
    return true;
}
