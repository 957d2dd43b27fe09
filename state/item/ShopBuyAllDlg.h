// The shop's cart: one row per thing tried on the own-sex preview (the set first), a
// price option per row, totals, and one purchase of everything (5020) or one bill per row
// to a friend (5016, one after another). Prices here never take a card or a bargain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/item/ShopDlg.h"

class CShopBuyAllDlg : public CShopDlg {
public:
    struct Option {
        uint32_t id = 0;
        int32_t price = 0;
        std::string text; // GBK
    };
    struct Row {
        std::string name; // GBK
        std::vector<Option> options;
        uint32_t selected = 0;
        uint8_t chosen = 1;
        uint8_t currency = 0; // 0 G, 1 M
    };

    // The rows from copies: the tried set (or null) and the eleven tried records.
    CShopBuyAllDlg(const ShopSetRecord* set, const ShopItemRecord* const (&tried)[11],
                   CStateShop& state);
    ~CShopBuyAllDlg() override;

    void OnNetMessage(CMsg& msg) override;
    void OnOkClick() override;
    void OnCardAnswer(uintptr_t result);
    void SendPurchase();
    void OnRowSelect(uintptr_t, uintptr_t control);
    void OnRowPriceClick(uintptr_t, uintptr_t control);
    void OnRowPriceSelect(uintptr_t control);
    void ChooseOption(int visible, int option);
    void SetChosen(std::size_t row, bool chosen);
    void ShowRows(int32_t position);
    void UpdateTotals();
    void UpdatePayment();
    void OnScroll();
    void OnBillAck(CMsg& msg);
    void OnBuyAllAck(CMsg& msg);

    const std::vector<Row>& Rows() const { return m_rows; }
    const std::vector<uint32_t>& Purchase() const { return m_purchase; }
    int64_t Total(int currency) const { return m_totals[currency & 1]; }
    uint8_t BillIndex() const { return m_billIndex; }
    uint8_t BillsSent() const { return m_billsDone; }
    bool InFlight() const { return m_pending != 0; }

protected:
    void HidePriceLists() override;
    void Initialize() override;
    void ShowExtraControls() override {}
    void HideExtraControls() override {}

private:
    int32_t ScrollPosition() const;
    void SendBill();

    std::vector<Row> m_rows;
    std::vector<uint32_t> m_purchase;
    uint8_t m_billIndex = 0;
    uint8_t m_billsDone = 0;
    int64_t m_totals[2] = {};
};
