// The wardrobe: the dressed avatar, the eleven worn items with their take-off buttons,
// and the stored items on two tabs eight to a page ("Dress" clothes below position 400,
// "Other" items from 600). Items are put on or used by double click; clothes are sold,
// expired clothes renewed, and wardrobe space bought. Money shown here changes only for
// the request in flight and is overwritten by the server's next record (2001).
#pragma once

#include <cstdint>
#include <vector>

#include "2DControl/DialogBase.h"
#include "data/ItemBag.h"
#include "state/item/ItemSale.h"

class CMsg;

class CHouseCabinetDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "MyHouseDlg\\HouseCabinetDlg.xml";
    static constexpr int kSlots = 8;
    static constexpr int kWorn = 11;
    static constexpr uint32_t kWardrobeArea = 200;
    enum Tab { kDress = 0, kOther = 1 };

    struct Page {
        int32_t page = 1;
        int32_t count = 1;
        int32_t first = 0;
        int32_t selected = -1;
    };

    CHouseCabinetDlg();
    ~CHouseCabinetDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void OnEscape() override;

    void OnNetMessage(CMsg& msg);
    void OnUserInfoAck(CMsg& msg);
    void OnSellAck(CMsg& msg);
    void OnPriceAck(CMsg& msg);
    void OnItemListAck(CMsg& msg);
    void OnEquipAck(CMsg& msg);
    void OnBuySpaceAck(CMsg& msg);
    void OnRenewAck(CMsg& msg);

    void OnTakeOff(uintptr_t sender);
    void OnSellClick();
    void OnPageUp();
    void OnPageDown();
    void OnTabClick(uintptr_t, uintptr_t sender);
    void OnBuySpaceClick();
    void OnSlotClick(uintptr_t, uintptr_t sender);
    void OnSlotDoubleClick(uintptr_t sender);
    void OnRenewConfirm(uintptr_t result);
    void OnSellConfirm(uintptr_t result);
    void OnBuySpaceConfirm(uintptr_t result);

    const std::vector<BagItemRecord>& Clothes() const { return m_clothes; }
    const std::vector<BagItemRecord>& Others() const { return m_others; }
    const Page& PageOf(Tab tab) const { return m_pages[tab]; }
    Tab ActiveTab() const { return m_tab; }

protected:
    void Initialize() override;

private:
    std::vector<BagItemRecord>& List(Tab tab) { return tab == kDress ? m_clothes : m_others; }
    // The worn item ids from the clothes list, the defaults, the avatar and the previews.
    void RelinkWorn();
    void ShowAvatar();
    // The avatar and the item previews, shown once the dialog is open.
    void ShowPreviews(bool on);
    // A page back (-1) or on (1) on the active tab, when there is one.
    void TurnPage(int step);
    void ShowEquipped();
    void ClearSlots();
    void FillSlots();
    bool IsWornPosition(uint16_t position) const;
    void ReleaseSlots();
    void ShowBalances();
    void ShowPageNumbers();
    void AskPrice(uint16_t position);
    void ReleaseBoxAnswers();

    std::vector<BagItemRecord> m_clothes;
    std::vector<BagItemRecord> m_others;
    Page m_pages[2];
    Tab m_tab = kDress;
    CItemSale m_sale;
    int32_t m_guard = -1; // buy-space: -1 idle, 0 armed
    uint32_t m_spaceAsked = 0;
    uint8_t m_renewing = 0;
    int32_t m_renewIndex = -1;
    int32_t m_renewSlot = -1; // the position a sent renewal names
    uint32_t m_renewPrice = 0;
    uint8_t m_renewCurrency = 0;
};
