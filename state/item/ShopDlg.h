// The shop's buy and gift dialogs: buy an item (or bill a friend for it), give it, buy or
// give a set or package, buy an item on sale. One base, CShopDlg, is the item buy dialog;
// the others change its layout, its record or its request. Each holds copies of its
// records (the catalogue may be rebuilt while it is open) and has at most one request in
// flight: its reply is taken only while awaited.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/DialogBase.h"
#include "data/ShopRecords.h"
#include "state/dialog/DialogClose.h"

class CMsg;
class CStateShop;
namespace Ctl2D {
class CCtlEdit;
} // namespace Ctl2D

class CShopDlg : public CDialogBase {
public:
    // kind 1: a pet (the naming panel).
    CShopDlg(uint8_t kind, const ShopItemRecord& record, CStateShop& state);
    ~CShopDlg() override;

    void OnEscape() override { CloseDialog(*this); }
    // The replies of the dialog; other ids are ignored.
    virtual void OnNetMessage(CMsg& msg);

    virtual void OnOkClick();
    void OnPetNameOk();
    virtual void OnPriceSelect();
    void SelectPrice(int row);
    void OnPaymentSelect();
    void SelectPayment(int row);
    void OnPriceClick();
    void OnPaymentClick();
    void OnFriendListClick();
    void OnFriendPick();
    void OnFriendListAck(CMsg& msg);
    void OnBuyAck(CMsg& msg);
    void OnBillAck(CMsg& msg);
    void OnGiftAck(CMsg& msg);
    void OnWearAnswer(uintptr_t result);
    void ShowBalance(int kind, int32_t price);
    // The factor of one option under the state's multiplier: cards and the bargain do not
    // reach exempt records, cards of 5-9 not permanent options, the free card neither
    // permanent nor 30-day ones.
    float OptionMultiplier(const PriceOption& option) const;

    uint32_t OptionId() const { return m_optionId; }
    bool Affordable() const { return m_affordable != 0; }
    uint8_t Payer() const { return m_payer; }
    uint16_t Pending() const { return m_pending; }
    int32_t Rows() const { return m_rows; }
    const ShopItemRecord* Item() const { return m_item.get(); }
    const ShopSetRecord* Set() const { return m_set.get(); }

protected:
    CShopDlg(const char* layout, CStateShop& state);
    void Initialize() override;
    void Update() override;
    void ShowExtraControls() override;
    void HideExtraControls() override;

    // The parts every dialog of the family shares.
    void InitCommon();
    void BindHandlers();
    void FillPriceRows(bool adjust);
    void SendFriendListRequest();
    // Step 1 of a buy (also the pack and on-sale "ok"): 5002, or 5016 to the payer.
    void SendPurchase(const std::string& petName);
    // The gift dialogs' "ok": 5008 to the receiver typed or picked.
    void SendGift();
    // A box of type with a UTF-8 text, and one with a reply code's text.
    void Box(int type, const char* utf8);
    void HideFriendPanel();
    // The price list of the dialog (the cart has one per row).
    virtual void HidePriceLists();
    // Marks reply awaited; false (nothing to send) while another is.
    bool Await(uint16_t reply);
    const ShopItemRecord& Shown() const;
    // The payer's or receiver's edit box (m_payerEdit), and its text.
    Ctl2D::CCtlEdit* PayerEdit() const;
    std::string PayerText() const;

    std::string m_layout;
    std::string m_payerEdit = "PlayerName";
    std::string m_friendMap = "ShoppingMap";
    CStateShop& m_state;
    uint8_t m_kind = 0;
    std::unique_ptr<ShopItemRecord> m_item;
    std::unique_ptr<ShopSetRecord> m_set;
    uint8_t m_giftFields = 0;
    uint8_t m_adjust = 1; // the options take the state's multiplier
    uint32_t m_optionId = 0;
    float m_multiplier = 10.0f;
    int32_t m_rows = 0;
    uint8_t m_payer = 0;
    uint8_t m_closeRequested = 0;
    uint8_t m_affordable = 1;
    uint16_t m_pending = 0; // the reply awaited, 0 none
    uint16_t m_bagSlot = 0;
};

class CShopGiftDlg : public CShopDlg {
public:
    CShopGiftDlg(const ShopItemRecord& record, CStateShop& state);
    void OnOkClick() override;
};

class CShopPackDlg : public CShopDlg {
public:
    CShopPackDlg(const ShopSetRecord& set, CStateShop& state);

protected:
    CShopPackDlg(const char* layout, const ShopSetRecord& set, CStateShop& state);
    void Initialize() override;
    void ShowExtraControls() override;
    void HideExtraControls() override;
};

class CShopPackGiftDlg : public CShopPackDlg {
public:
    CShopPackGiftDlg(const ShopSetRecord& set, CStateShop& state);
    void OnOkClick() override;
};

class CShopOnsaleDlg : public CShopDlg {
public:
    CShopOnsaleDlg(const ShopItemRecord& record, CStateShop& state);
    void OnOkClick() override;
    void OnPriceSelect() override;
};

// The pet abilities of the pet buy dialog (UTF-8), "" for an id outside 1000000-1000009.
const char* ShopPetAbility(int32_t petId);
// The texts of the replies (UTF-8).
const char* ShopBuyResultText(int32_t result);
const char* ShopBillResultText(int32_t result);
const char* ShopGiftResultText(int32_t result);
