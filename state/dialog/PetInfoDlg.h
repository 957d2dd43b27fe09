// The local player's pets, one at a time: values, bars, skill and expiry; claim, abandon,
// carry, rest, explore, recall and renew; the pet's item storage in four tabs (head, face,
// cloth, items) to dress, feed, sell, renew and enlarge; a speech bubble every 68 s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "data/ItemBag.h"
#include "data/PlayerInfo.h"

class CMsg;
namespace driven {
struct Picture;
} // namespace driven

class CPetInfoDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "PetInfoDlg\\PetInfoDlg.xml";
    static constexpr int kPets = 8;
    static constexpr int kRows = 8;
    enum Tab { kHeadTab = 0, kFaceTab = 1, kClothTab = 2, kItemTab = 3 };
    enum PetState : uint8_t { kResting = 0, kCarried = 1, kRanAway = 2, kExploring = 3, kNoPet = 255 };
    static constexpr uint32_t kCycleMs = 68000;

    // One pet as 11011 gives it: the entry (type in petValue and petKind, id in petUid, worn
    // slots in petExtra, worn item ids in petItems 0-2) with its state and expired flag.
    struct PetSlot {
        PetSlot();
        CPetEntry pet;
        uint8_t state = kNoPet;
        uint8_t expired = 0;
    };
    struct TabList {
        std::vector<BagItemRecord> items;
        int32_t first = 0;
        int32_t selected = -1;
        int32_t size = 0;
    };

    CPetInfoDlg();
    ~CPetInfoDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void OnEscape() override { Close(); }
    void OnNetMessage(CMsg& msg);

    // Controls.
    void OnClose(uintptr_t, uintptr_t, uintptr_t) { Close(); }
    void OnPrev(uintptr_t, uintptr_t, uintptr_t) { Page(-1); }
    void OnNext(uintptr_t, uintptr_t, uintptr_t) { Page(1); }
    void OnTab(uintptr_t, uintptr_t control, uintptr_t);
    void OnRowClick(uintptr_t, uintptr_t control, uintptr_t);
    void OnRowUse(uintptr_t control, uintptr_t);
    void OnTakeOff(uintptr_t control, uintptr_t);
    void OnScroll(uintptr_t, uintptr_t position);
    void OnClaim(uintptr_t, uintptr_t, uintptr_t);
    void OnClaimOk(uintptr_t, uintptr_t, uintptr_t);
    void OnGiveUp(uintptr_t, uintptr_t, uintptr_t);
    void OnRest(uintptr_t, uintptr_t, uintptr_t);
    void OnCarry(uintptr_t, uintptr_t, uintptr_t);
    void OnExplore(uintptr_t, uintptr_t, uintptr_t);
    void OnRecall(uintptr_t, uintptr_t, uintptr_t);
    void OnRenewPet(uintptr_t, uintptr_t, uintptr_t);
    void OnBuySpace(uintptr_t, uintptr_t, uintptr_t);
    void OnSell(uintptr_t, uintptr_t, uintptr_t);

    // Box answers (OK 1).
    void OnAbandonAnswer(uintptr_t result);
    void OnExploreAnswer(uintptr_t result);
    void OnRecallAnswer(uintptr_t result);
    void OnRenewPetAnswer(uintptr_t result);
    void OnBuySpaceAnswer(uintptr_t result);
    void OnSellAnswer(uintptr_t result);
    void OnRenewItemAnswer(uintptr_t result);
    void OnFeedAnswer(uintptr_t result);

    const PetSlot& Slot(int i) const { return m_slots[i]; }
    int Current() const { return m_current; }
    int Count() const { return m_count; }
    int ActiveTab() const { return m_tab; }
    const TabList& TabItems(int tab) const { return m_tabs[tab]; }
    uint32_t ExplorationValue() const { return m_exploration; }
    bool RenewalPending() const { return m_renewPending; }
    // The permanent renewal price of a pet type (M coins); 0 for an unknown type.
    static int32_t RenewalPrice(int32_t type);

protected:
    void Initialize() override;
    void Update() override;

private:
    // Replies.
    void OnClaimAck(CMsg& msg);
    void OnAbandonAck(CMsg& msg);
    void OnUseItemAck(CMsg& msg);
    void OnStateAck(CMsg& msg);
    void OnBuySpaceAck(CMsg& msg);
    void OnPetListAck(CMsg& msg);
    void OnItemListAck(CMsg& msg);
    void OnSellItemAck(CMsg& msg);
    void OnPetStatsAck(CMsg& msg);
    void OnRenewPetAck(CMsg& msg);
    void OnRecallAck(CMsg& msg);
    void OnPriceAck(CMsg& msg);
    void OnRenewItemAck(CMsg& msg);

    void Page(int step);
    void DisplayPet();
    void ShowPreviews();
    void ShowPetPreview(int i);
    void FillWorn();
    void FillRows();
    void SelectTab(int tab);
    void SplitStorage();
    void LookUpWorn(PetSlot& slot) const;
    void PlayVoice();
    void StartCycle();
    void SetExpression(const driven::Picture& expression);
    // The tier picture of the level mark "lev<control>".
    void SetLevelPicture(int control, int tier);
    int RowOf(uintptr_t control, const char* format) const;
    const BagItemRecord* RowItem(int row) const;
    const BagItemRecord* Selected() const;
    bool IsWornSlot(uint16_t slot, bool anyPet) const;
    uint32_t FrameNow() const;

    PetSlot m_slots[kPets];
    int m_count = 0;
    int m_current = 0;
    uint32_t m_exploration = 0;
    std::vector<BagItemRecord> m_storage;
    TabList m_tabs[4];
    int m_tab = kHeadTab;
    bool m_renewPending = false;
    int m_renewRow = -1;
    uint16_t m_renewSlot = 0;
    // The last 5007's renewal offer.
    uint8_t m_renewCurrency = 0;
    uint32_t m_renewPrice = 0;
    uint16_t m_feedSlot = 0;
    uint32_t m_cycleStart = 0;
    bool m_cycleDone[8] = {};
    bool m_candyBubble = false;
    std::vector<uint32_t> m_pictures; // tier pictures and digits, released with the dialog
    uint32_t m_tierPictures[6] = {};  // empty, 01-05
    uint32_t m_digits[10] = {};
};
