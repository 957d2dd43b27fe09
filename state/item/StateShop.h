// The item shop (state 13): the catalogue in pages of nine item cells or three set cells,
// grouped by tabs, categories, sub-types, currency and sex; two avatar previews to try
// items on and a pet preview; the player's balances; the buy, gift, pack, on-sale and
// cart dialogs; the shown pet's bubble and its bargain. It answers the pushes that reach a
// player outside a room (COutsideRoomPushes).
//
// Its parts live in small files: the frame and messages (StateShop.cpp), the catalogue
// view (ShopCatalogueView.cpp, ShopCells.cpp), the try-on (ShopTryOn.cpp) and the pet
// companion with the price multiplier (ShopPetCompanion.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ItemBag.h"
#include "data/PlayerInfo.h"
#include "data/ShopData.h"
#include "state/StateBase.h"
#include "state/community/OutsideRoomPushes.h"
#include "state/item/ItemControls.h"

class CModel;
class CPasswordDlg;
class CRiskResultDlg;
class CShopDlg;
class CShopGiftDlg;
class CShopPackDlg;
class CShopPackGiftDlg;
class CShopOnsaleDlg;
class CShopBuyAllDlg;
class CSkeleton;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlBase;
} // namespace Ctl2D

// Whether an event's control word (the control as IControl) is the control of that name.
bool ShopIsControl(uintptr_t control, const std::string& name);

class CStateShop : public IState, private COutsideRoomPushes::Owner {
public:
    static constexpr uint32_t kId = 13;
    static constexpr const char* kLayout = "Shop\\Shop.xml";
    static constexpr int kItemCells = 9;
    static constexpr int kSetCells = 3;
    static constexpr int kParts = 11;
    static constexpr int32_t kPointFilter = 1020;
    static constexpr uint32_t kRecentMax = 20;

    CStateShop();
    ~CStateShop() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    // Leaving.
    void OnLeaveShopClick();
    void OnMyHouseClick();
    void OnFillClick();
    void OnBuyAllClick();

    // The catalogue view.
    void OnTabClick(uintptr_t, uintptr_t control);
    void ShowTab();
    void OnCategoryClick(uintptr_t, uintptr_t control);
    void SelectCategory(int32_t code);
    void OnSubTypeClick(uintptr_t, uintptr_t control);
    void SelectSubType(int j);
    void OnCurrencyClick(uintptr_t, uintptr_t control);
    void SelectCurrency(int32_t filter);
    void OnSexClick(uintptr_t, uintptr_t control);
    void SelectSex(uint8_t sex);
    void RefreshList();
    void OnScroll();
    void ScrollTo(int32_t position);
    void ClearPage();
    void FillPage(int32_t position);
    void FillSetPage(int32_t position);
    void ShowSubTypes();
    void OnSearchClick();
    void OnCatalogueReady();
    void OnShopRefresh();
    void OnBuyClick(uintptr_t, uintptr_t control);
    void OnGiftClick(uintptr_t, uintptr_t control);
    void OnBuySetClick(uintptr_t, uintptr_t control);
    void OnGiftSetClick(uintptr_t, uintptr_t control);
    void OnBagCancelClick() {}
    void OnItemHover(uintptr_t control, uintptr_t leave);
    void OnSetHover(uintptr_t control, uintptr_t leave);
    void StepZoom();
    // Puts record first in the recent list of key (compared by item id), at most 20.
    void AddRecent(uint32_t key, const ShopItemRecord* record);
    void AddRecentSet(uint32_t key, const ShopSetRecord* set);

    // The try-on.
    void OnTryOnClick(uintptr_t, uintptr_t control);
    void OnTryOnSetClick(uintptr_t, uintptr_t control);
    void TryOnItem(const ShopItemRecord& record);
    void TryOnSet(const ShopSetRecord& set);
    void OnUndoChangeClick();
    void DressOwnAvatar();
    void OnPetListAck(CMsg& msg);
    void SetPetKind(int32_t petId);

    // The pet companion and the price multiplier.
    void StepPetTimeline(uint32_t now);
    void OnPetBargain(CMsg& msg);
    void OnPetStatusAck(CMsg& msg);
    void UpdateMultiplier();

    void OnUserInfoAck();
    // The local player's G, M and P coins in their labels.
    void ShowCoins();
    void OnEquipAck(CMsg& msg);

    // What the views and the tests read.
    CShopData& Data() { return *m_data; }
    float PriceMultiplier() const { return m_multiplier; }
    bool BargainApplied() const { return m_bargainApplied != 0; }
    int32_t Category() const { return m_category; }
    int32_t Filter() const { return m_filter; }
    uint8_t ShownSex() const { return m_sex; }
    uint32_t Key() const { return m_key; }
    int32_t LoadStep() const { return m_loadStep; }
    bool Searching() const { return m_searching != 0; }
    bool WaitingForCatalogue() const { return m_waitingCatalogue != 0; }
    int32_t NextState() const { return m_nextState; }
    int32_t ScrollPosition() const;
    const std::vector<uint32_t>& LoadedIds() const { return m_loadedIds; }
    uint32_t TriedId(uint8_t sex, int part) const { return m_tried[sex & 1][part]; }
    const ShopItemRecord* TriedRecord(int part) const;
    const ShopSetRecord* TriedSet() const;
    // The shown sex's preview wears this item in a part (the player's own or a body's).
    int32_t PreviewPlayerPart(int part) const;
    bool OnePiece(uint8_t sex) const { return m_onePiece[sex & 1] != 0; }
    bool StarFace(uint8_t sex) const { return m_starFace[sex & 1] != 0; }
    const CPetEntry& PreviewPet() const { return m_previewPet; }
    int32_t PetKind() const { return m_petKind; }
    bool TryingPet() const { return m_tryingPet != 0; }
    const std::vector<BagItemRecord>& PetClothes() const { return m_petClothes; }
    CShopDlg* BuyDialog() const { return m_buy.get(); }
    CShopGiftDlg* GiftDialog() const { return m_gift.get(); }
    CShopPackDlg* PackDialog() const { return m_pack.get(); }
    CShopPackGiftDlg* PackGiftDialog() const { return m_packGift.get(); }
    CShopOnsaleDlg* OnsaleDialog() const { return m_onsale.get(); }
    CShopBuyAllDlg* CartDialog() const { return m_cart.get(); }
    CRiskResultDlg* PetResultDialog() const { return m_petResult.get(); }
    CPasswordDlg* PasswordDialog() const { return m_password.get(); }
    COutsideRoomPushes& Pushes() { return m_pushes; }
    // The list the page shows: the search results, or the item list of the key (an empty
    // one for a key without a list).
    const CShopData::ItemList& PageList() const;
    // The set list of the key; an empty one when the key has none.
    const CShopData::SetList& SetPageList() const;
    bool IsSetPage() const;
    bool IsPackagePage() const;
    using ShopButton = driven::Name<Ctl2D::CCtlButton, driven::kShop>;
    bool CheckedButton(ShopButton name) const;

private:
    // COutsideRoomPushes::Owner
    bool AnyDialogOpen() const override;
    void OpenPasswordDialog(int32_t roomId) override;
    void OpenPetResult(int32_t count, const uint32_t (&items)[5]) override;
    void LeaveForRoom() override;

    void BindCatalogueControls();
    void BindTryOnControls();
    void BindPetControls();
    void DressOtherSexPreview();
    // The local player's shown pet (a copy) goes on the pet preview with its clothes.
    void TakeOwnPet();
    void StartLeaving(int32_t next, bool askBag);
    bool AnyShopDialogOpen() const;
    void DeleteDialogs();
    void ReleaseCellModels();
    void LoadCellModel(uint32_t itemId);
    bool ModelLoaded(uint32_t itemId) const;
    // The cell index of a control among the cells named format; -1 when none.
    int CellOf(uintptr_t control, const char* format, int cells) const;
    void ComputeKey();
    void SetScrollRange(int32_t count, int32_t page, int32_t step);
    void ShowPrice(const ShopItemRecord& r, int cell);
    Ctl2D::CCtlAvtShow* Preview(uint8_t sex) const;
    Ctl2D::CCtlAvtShow* CurrentPreview() const { return Preview(m_sex); }
    void PutPart(int part, uint32_t itemId);
    void EmptyPart(int part);
    void SetSkinTone();
    void ShowPetOnPreview();
    void FillPetClothes(CPetEntry& pet) const;
    void ShowBubble(bool show);
    void SetBubbleText(const char* utf8);
    void ShowExpression(int list);

    std::unique_ptr<CShopData> m_data;
    int32_t m_nextState = -1;
    uint8_t m_setBackground = 0;
    uint8_t m_waitingCatalogue = 0;
    std::unique_ptr<CShopDlg> m_buy;
    std::unique_ptr<CShopGiftDlg> m_gift;
    std::unique_ptr<CShopPackDlg> m_pack;
    std::unique_ptr<CShopPackGiftDlg> m_packGift;
    std::unique_ptr<CShopOnsaleDlg> m_onsale;
    std::unique_ptr<CShopBuyAllDlg> m_cart;
    std::unique_ptr<CPasswordDlg> m_password;
    std::unique_ptr<CRiskResultDlg> m_petResult;
    int32_t m_passwordRoom = -1;
    std::vector<uint32_t> m_loadedIds;
    std::vector<CModel*> m_loadedModels;

    // The catalogue view.
    int m_tab = 1;
    int32_t m_category = 2000;
    uint32_t m_subOffset = 0;
    uint8_t m_sex = 0;
    int32_t m_filter = 255;
    uint32_t m_key = 0;
    int32_t m_loadStep = 0;
    uint32_t m_lastLoad = 0;
    uint8_t m_searching = 0;
    int m_hovered = -1;
    float m_zoomSpeed[kItemCells + kSetCells] = {};
    int32_t m_zoomCount[kItemCells + kSetCells] = {};
    float m_zoomOrigin[kItemCells + kSetCells][2] = {};
    uint32_t m_lastZoom = 0;

    // The try-on; the records are copies (a later catalogue build frees the model's).
    uint32_t m_tried[2][kParts] = {};
    int32_t m_previewParts[2][kParts] = {}; // the preview player's own parts per sex
    uint8_t m_onePiece[2] = {};
    uint8_t m_starFace[2] = {};
    std::unique_ptr<ShopItemRecord> m_triedRecords[kParts];
    uint8_t m_fromSet[kParts] = {};
    std::unique_ptr<ShopSetRecord> m_triedSet;
    CPetEntry m_trialPet;
    CPetEntry m_previewPet;
    bool m_previewPetOwn = false; // the preview shows the local player's shown pet
    std::vector<BagItemRecord> m_petClothes;
    int32_t m_petKind = -1;
    uint8_t m_tryingPet = 0;

    // The pet companion.
    float m_multiplier = 10.0f;
    uint8_t m_bargainApplied = 0;
    uint8_t m_bargainCode = 254;
    int32_t m_bargainValue = 100;
    uint32_t m_bargainAt = 0;
    uint8_t m_bargainPending = 0;
    uint32_t m_now = 0;
    uint32_t m_entryTime = 0;
    uint32_t m_cycleStart = 0;
    uint8_t m_cycleFlags[6] = {1, 1, 1, 1, 1, 1};
    uint8_t m_entryFlags[4] = {1, 1, 1, 1};

    COutsideRoomPushes m_pushes{*this};
};
