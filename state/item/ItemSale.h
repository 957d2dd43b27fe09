// Selling one owned item, as the bag and the wardrobe do: the price question (5006) and its
// answer (5007), which names no item, so one question or sale is in flight at a time; the
// box asking to sell at the quoted price; the sale (5004) and its answer (5005), whose price
// the local G balance takes at once.
#pragma once

#include <cstdint>

#include "2DControl/Control.h"

class CMsg;

// A price answer (5007) as read: the name and prices only for result 0.
struct ItemPriceAnswer {
    int32_t result = 0;
    char name[51] = {};
    uint32_t price = 0;
    uint16_t renewalDays = 0;
    uint8_t renewalCurrency = 0;
    uint32_t renewalPrice = 0;
};

class CItemSale {
public:
    // A question or a sale in flight.
    bool Busy() const { return m_asked >= 0 || m_slot >= 0; }
    // 5006 for the position.
    void Ask(uint16_t position);
    // The answer read whole; false (logged for who) when it was dropped.
    static bool ReadPrice(CMsg& msg, const char* who, ItemPriceAnswer& out);
    // The position this dialog's question named, -1 when none was waiting; the question ends.
    int32_t TakeAsked();
    // The box asking to sell the item at the position for its price, confirm its answer.
    void Offer(int32_t position, const ItemPriceAnswer& answer, IDelegate* confirm);
    // The box's answer: OK sends the sale (true); anything else drops it.
    bool Confirm(uintptr_t result);
    // 5005: true, with the position, when this dialog's sale went through; its price is then
    // added to the local G coins and shown in "Money_G". Another sale's answer is left alone.
    bool TakeSold(CMsg& msg, const char* who, uint16_t* position);

private:
    int32_t m_asked = -1;
    int32_t m_slot = -1;
    uint32_t m_quoted = 0;
    uint32_t m_price = 0;
};
