// The bag: the owned items of the bag area eight to a page with a detail panel, use or
// take-off by double click, selling, buying space, the sixteen card kinds with the one of
// each in use, and the panels some items open instead (invitations, banners, super radar).
// Money shown here changes only for the request in flight and is overwritten by the
// server's next record (2001).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "data/ItemBag.h"
#include "state/item/ItemSale.h"

class CMsg;
class CMsgReader;

class CItemDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "ItemDlg\\ItemDlg.xml";
    static constexpr int kRows = 8;
    static constexpr uint16_t kBagFirst = 400;
    static constexpr uint16_t kBagLast = 599;
    static constexpr uint32_t kWeddingCard = 100052;
    static constexpr uint32_t kBirthdayCard = 100725;
    static constexpr uint32_t kNone = 2147483647;

    CItemDlg();
    ~CItemDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void OnEscape() override;

    void OnNetMessage(CMsg& msg);
    void OnUserInfoAck(CMsg& msg);
    void OnFriendListAck(CMsg& msg);
    void OnRadarAck(CMsg& msg);
    void OnBannerAck(CMsg& msg);
    void OnSellAck(CMsg& msg);
    void OnSellPriceAck(CMsg& msg);
    void OnInvitationAck(CMsg& msg);
    void OnBagListAck(CMsg& msg);
    void OnEquipAck(CMsg& msg);
    void OnBuySpaceAck(CMsg& msg);

    // Control handlers (sender: the control).
    void OnRowClick(uintptr_t, uintptr_t sender);
    void OnRowDouble(uintptr_t sender);
    void OnCardDouble(uintptr_t sender);
    void OnCardRight(uintptr_t sender);
    void OnCharBackDouble();
    void OnListBackDouble();
    void OnPageUp();
    void OnPageDown();
    void OnCardPageStep();
    void OnSellClick();
    void OnBuySpaceClick();
    void OnSellConfirm(uintptr_t result);
    void OnBuySpaceConfirm(uintptr_t result);
    void OnTakeOffConfirm(uintptr_t result);
    // The panels.
    void OnInviteFriendList();
    void OnInviteAll();
    void OnSendInvitation();
    void OnCloseInvitation();
    void OnBannerObj();
    void OnBannerObjList();
    void OnSendBanner();
    void OnCloseBanner();
    void OnUseRadar();
    void OnCloseRadar();

    const std::vector<BagItemRecord>& Items() const { return m_items; }
    int32_t Selected() const { return m_selected; }
    int32_t Page() const { return m_page; }
    int32_t PageCount() const { return m_pageCount; }
    int32_t CardPage() const { return m_cardPage; }
    uint16_t WeddingCards() const { return m_weddingCards; }
    uint16_t BirthdayCards() const { return m_birthdayCards; }
    int32_t SelectedFriends() const { return m_selectedFriends; }
    int64_t LastUsed() const { return m_lastUsed; }
    const CMsg* Prepared() const { return m_prepared.get(); }
    // The card kind of an item id, -1 for none.
    static int CardKindOf(uint32_t itemId);
    // The in-use pair of a card kind matched by its name text, -1 when the name has none.
    static int PairOfCardName(const char* gbkName);
    // The super radar's zone names by server index -1 to 5 (GBK), "" outside them.
    static const char* ZoneName(int32_t serverIndex);

protected:
    void Initialize() override;
    void Update() override;

private:
    // The sender's row (1 to kRows) when it shows an item, else 0.
    int ShownRow(uintptr_t sender) const;
    void LoadDescriptions();
    // The item previews, shown once the dialog is open.
    void ShowPreviews(bool on);
    // A page back (-1) or on (1), when there is one.
    void TurnPage(int step);
    void ClearRows();
    void FillRows();
    void ClearDetail();
    void ShowDetail(const BagItemRecord& item);
    void RefreshCards();
    void ShowBalances();
    void ShowPageNumbers();
    // 7002 for slot: asks first when the slot is the double-score or anti-kick card's.
    void UseOrTakeOff(uint16_t slot, uint32_t itemId, bool fromCards);
    // 7002 for the slot of an in-use pair (the two backgrounds), the screen disabled.
    void TakeOffPair(int pair);
    bool IsInUseSlot(uint16_t slot, bool withSticker) const;
    void OpenBanner(const BagItemRecord& item);
    void OpenInvitation(const BagItemRecord& item);
    void EmptyInvitation();
    void SendNow(CMsg& msg, int flag = 1);
    void ReleaseBoxAnswers();

    std::vector<BagItemRecord> m_items;
    int32_t m_firstShown = 0;
    int32_t m_page = 1;
    int32_t m_pageCount = 1;
    int32_t m_selected = -1;
    int32_t m_cardFirst = 0;
    int32_t m_cardPage = 1;
    int64_t m_lastUsed = -1;
    uint16_t m_weddingCards = 0;
    uint16_t m_birthdayCards = 0;
    std::unique_ptr<CMsg> m_prepared;
    // A take-off confirmed in its box waits for its 7003: the box's closing enables the
    // dialog screen again, so the wait disables it once the box has gone.
    bool m_holdScreen = false;
    std::map<uint32_t, std::string> m_descriptions;
    CItemSale m_sale;
    // Space asked for (one request at a time), else 0.
    uint32_t m_spaceAsked = 0;
    // Panels.
    int32_t m_pendingSlot = -1;
    uint32_t m_pendingBanner = kNone;
    uint32_t m_pendingCard = 0;
    int32_t m_invitesSent = 0;
    int32_t m_invitesAnswered = 0;
    int32_t m_invitesSucceeded = 0;
    int32_t m_selectedFriends = 0;
};
