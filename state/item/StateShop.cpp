/*
 * Runs the shop screen: catalogue pages, trying on, purchases and the ways out. Load2DInterface
 * binds the controls and, if the catalogue isn't ready, raises m_waitingCatalogue, which holds
 * back page filling and room invitations. OnNetMessage handles the messages that concern the state
 * itself and passes the rest to one open shop dialog. MainStep steps the dialogs, asks for the
 * player's record again when a shop dialog closes, and performs the state change that StartLeaving
 * only records.
 */
#include "state/item/StateShop.h"

#include <string>

#include "2DControl/BGMgr.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/MsgReader.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/OwnedDialog.h"
#include "state/ScreenUi.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "state/item/ItemControls.h"
#include "state/item/ShopBuyAllDlg.h"
#include "state/item/ShopDlg.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"

namespace {

using ShopUi = screenui::Controls<driven::kShop>;

constexpr const char* kShopFolders[] = {"shop\\", "shopdlg\\", "Item2D_Pack_In_Shop\\"};
// In milliseconds, the unit of timeGetTime: 300000 is five minutes.
constexpr uint32_t kPetStatusPeriod = 300000;
constexpr uint32_t kPageLoadPeriod = 500;

// The texts of an equip refusal (7003), by result -8 to -2.
const char* EquipRefusalText(int32_t result) {
    switch (result) {
    case -8:
        return "佩戴结婚戒指失败，请检查您是否满足佩带该戒指的条件";
    case -7:
        return "夜卡只能在晚上17:00-凌晨5:00之间使用";
    case -6:
        return "日卡只能在凌晨5:00-晚上17:00之间使用";
    case -5:
        return "不能装备异性服装";
    case -4:
        return "物品栏位已满";
    case -3:
        return "没有该物品的信息";
    case -2:
        return "尚未达到物品装备等级";
    default:
        // Other codes have no text, and OnEquipAck then leaves the message box without one.
        return nullptr;
    }
}

} // namespace

CStateShop::CStateShop() : m_data(std::make_unique<CShopData>()) {
    if (const CPlayerInfo* me = screenui::Local()) {
        // Folds the player's sex to 1 or 0, the same mapping OnBuyAllClick compares against;
        // change both together. Without a local player the member keeps its default.
        m_sex = me->sex == 1 ? 1 : 0;
    }
    // Registered in the constructor, before Load2DInterface looks at the ready flag, so a
    // catalogue that arrives late still reaches OnCatalogueReady.
    m_data->listeners.Append(MakeMemberDelegate(this, &CStateShop::OnCatalogueReady));
    m_trialPet.petKind = -1;
    m_trialPet.carried = 255;
    ShowSmallLoadingPicture();
}

CStateShop::~CStateShop() {
    DeleteDialogs();
    ReleaseCellModels();
    ReleaseLoadingPictures();
}

void CStateShop::PreLoad() {
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : kShopFolders) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
}

void CStateShop::Load2DInterface() {
    // The avatar hierarchy and the layout come from different archives, so each archive must be
    // selected just before the call that uses it.
    SetCurrentArc("Datas\\Avatar.bin");
    Ctl2D::CCtlAvtShow::CreateHierarchy();
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen(kLayout);
    SetCurrentUIFolder("shop\\");
    g_pZorUIMgr->CloseMessageBox();
    screenui::Bind("leaveshop", 2, MakeMemberDelegate(this, &CStateShop::OnLeaveShopClick));
    screenui::Bind("undochange", 2, MakeMemberDelegate(this, &CStateShop::OnUndoChangeClick));
    screenui::Bind("myhouse", 2, MakeMemberDelegate(this, &CStateShop::OnMyHouseClick));
    screenui::Bind("BuyAll", 2, MakeMemberDelegate(this, &CStateShop::OnBuyAllClick));
    screenui::Bind("m_fill", 2, MakeMemberDelegate(this, &CStateShop::OnFillClick));
    screenui::Bind("chakan", 2, MakeMemberDelegate(this, &CStateShop::OnSearchClick));
    ShowCoins();
    if (auto* scroll = ShopUi::Find<Ctl2D::CCtlScrollBar>("shop_scroll")) {
        scroll->m_step = 9;
        scroll->ChangeList().Append(MakeMemberDelegate(this, &CStateShop::OnScroll));
    }
    BindCatalogueControls();
    BindTryOnControls();
    BindPetControls();
    ShowTab();
    if (!m_data->ready) {
        if (g_pZorUIMgr->MessageBox(0, false) != nullptr) {
            g_pZorUIMgr->SetMessageText(plat::Gbk("请稍候……"));
        }
        // Set even when no message box could be made, because MainStep and the invitation handling
        // depend on this flag and not on the box.
        m_waitingCatalogue = 1;
    }
    m_cycleStart = plat::timeGetTime();
}

void CStateShop::Initialize() {
    // Entry uses the same handler as the undo button, so the visit begins with nothing left on
    // trial.
    OnUndoChangeClick();
    DressOtherSexPreview();
    CMsg pets;
    // Asks for the pet list; the answer arrives as 11015 and goes to OnPetListAck.
    pets.ID(11014);
    screenui::Send(pets, 1);
    SetCurrentArc("Datas.bin");
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeBackIn();
    }
    m_data->LoadItemInfoCache();
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->bgmRotationOff = 0;
        g_pSoundMgr->bgmForceNext = 1;
    }
    m_entryTime = plat::timeGetTime();
}

void CStateShop::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
    StepPetTimeline(plat::timeGetTime());
    const CPlayerInfo* me = screenui::Local();
    if (me != nullptr && me->shownPet != nullptr && g_pUserMgr != nullptr &&
        plat::timeGetTime() - g_pUserMgr->lastPetReport > kPetStatusPeriod) {
        // The time of the last report is kept in g_pUserMgr and not in this state, so leaving and
        // re-entering the shop doesn't restart the period. The test is strict: 300000 ms still
        // waits, 300001 sends.
        CMsg status;
        status.ID(11018);
        screenui::Send(status, 1);
        g_pUserMgr->lastPetReport = plat::timeGetTime();
    }
    // The pet result is added by hand because this class's AnyDialogOpen leaves it out, unlike the
    // house's. Without it a second result could replace the one on screen.
    m_pushes.ShowPendingPetResult(AnyDialogOpen() || m_petResult);
    if (StepDialog(m_petResult)) {
        m_petResult.reset();
    }
    // Closing any shop dialog asks for the record again: the balances may have changed.
    const auto step = [](auto& slot) {
        // Takes the slot as auto& because each dialog has its own type. The 2000 sent here is
        // answered by 2001, which leads to OnUserInfoAck and new coin labels.
        if (StepDialog(slot)) {
            slot.reset();
            CMsg info;
            info.ID(2000);
            screenui::Send(info, 1);
        }
    };
    // Just the six shop dialogs go through this helper; closing the pet result or the password
    // dialog sends no request.
    step(m_buy);
    step(m_gift);
    step(m_pack);
    step(m_packGift);
    step(m_onsale);
    step(m_cart);
    StepRoomPasswordDialog(m_password, m_passwordRoom);
    // Unlike the square's and the house's, the shop's switch also comes without a running
    // fade, and its web page is the one of code 9.
    if (m_nextState != -1 && g_pZorUIMgr != nullptr &&
        (!g_pZorUIMgr->IsFading() || g_pZorUIMgr->IsFadeDone())) {
        // Here a target is set (-1 means none) and no fade is still in progress. The page code
        // must be stored before ChangeState.
        if (m_nextState == 16 && g_pClientConfig != nullptr) {
            g_pClientConfig->webPageCode = 9;
        }
        if (m_setBackground != 0 && g_pBGMgr != nullptr) {
            // The background type is chosen by the number of the state being entered.
            g_pBGMgr->SetType(m_nextState);
        }
        if (g_pStateMgr != nullptr) {
            g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
        }
    }
    const uint32_t frame = screenui::FrameNow();
    // Spreads the loading of a page over several steps, with at most one FillPage per period. With
    // m_lastLoad at 1000, a frame time of 1499 does nothing and 1500 fills.
    if (m_loadStep < 9 && frame - m_lastLoad >= kPageLoadPeriod) {
        // Updated even while the catalogue is awaited, so the first fill afterwards can still wait
        // out the rest of a period.
        m_lastLoad = frame;
        if (m_waitingCatalogue == 0) {
            FillPage(ScrollPosition());
        }
    }
    StepZoom();
}

void CStateShop::Leave() {
    // Cell models and dialogs are released before the pictures are unloaded and the screen is
    // cleared. The folder list is the one PreLoad uses, so loads and unloads stay paired.
    ReleaseCellModels();
    DeleteDialogs();
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : kShopFolders) {
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ClearStateScreen();
    }
}

// Drops the dialogs without the record request that MainStep sends when one closes by itself.
void CStateShop::DeleteDialogs() {
    m_buy.reset();
    m_gift.reset();
    m_pack.reset();
    m_petResult.reset();
    m_onsale.reset();
    m_packGift.reset();
    m_cart.reset();
    m_password.reset();
}

// Only records the target and starts the fade; MainStep changes state once the fade is done. A
// second call before then overwrites the target, so the last one wins.
void CStateShop::StartLeaving(int32_t next, bool askBag) {
    if (askBag) {
        CMsg bag;
        bag.ID(7000);
        screenui::Send(bag, 0);
    }
    m_nextState = next;
    m_setBackground = 1;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
        g_pZorUIMgr->MessageBox(0, false);
    }
}

void CStateShop::OnLeaveShopClick() {
    // Asks for the bag again on the way out, which the house, web page and room exits don't.
    StartLeaving(3, true);
}

void CStateShop::OnEscape() {
    OnLeaveShopClick();
}

void CStateShop::OnMyHouseClick() {
    StartLeaving(14, false);
}

void CStateShop::OnFillClick() {
    // State 16 is the target for which MainStep also sets the web page code.
    StartLeaving(16, false);
}

void CStateShop::LeaveForRoom() {
    StartLeaving(6, false);
}

bool CStateShop::AnyShopDialogOpen() const {
    return m_buy || m_gift || m_pack || m_packGift || m_onsale || m_cart;
}

bool CStateShop::AnyDialogOpen() const {
    return AnyShopDialogOpen() || m_password;
}

void CStateShop::OpenPasswordDialog(int32_t roomId) {
    // The dialog screen holds one layout: the password dialog takes it.
    DeleteDialogs();
    // Kept beside the dialog because StepRoomPasswordDialog needs the room number along with the
    // password slot.
    m_passwordRoom = roomId;
    m_password = std::make_unique<CPasswordDlg>();
}

void CStateShop::OpenPetResult(int32_t count, const uint32_t (&items)[5]) {
    m_petResult = std::make_unique<CRiskResultDlg>(count, items);
}

void CStateShop::OnBuyAllClick() {
    const CPlayerInfo* me = screenui::Local();
    // Buying is refused while the preview shows the other sex, for example m_sex 1 when the
    // player's value folds to 0. An open cart also stops a second one from being built.
    if (me == nullptr || m_sex != (me->sex == 1 ? 1 : 0) || m_cart) {
        return;
    }
    const ShopItemRecord* tried[kParts] = {};
    bool any = false;
    for (int p = 0; p < kParts; ++p) {
        // These pointers are borrowed; the records stay owned by m_triedRecords. Parts with
        // nothing on trial remain null.
        tried[p] = m_triedRecords[p].get();
        any = any || tried[p] != nullptr;
    }
    // A tried set alone is enough, and so is a single part; the cart is refused only when both are
    // absent.
    if (!m_triedSet && !any) {
        return;
    }
    m_cart = std::make_unique<CShopBuyAllDlg>(m_triedSet.get(), tried, *this);
}

// Cases that return keep their message from the dialogs, so a dialog that needs one of these
// numbers would not receive it here.
void CStateShop::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2001:
        OnUserInfoAck();
        return;
    case 2058:
        // No invitation reaches the player while the catalogue loads.
        if (m_waitingCatalogue == 0) {
            m_pushes.OnRoomInvite(msg);
        }
        return;
    case 3003:
    case 6501:
    case 6505:
    case 6507:
    case 6511:
    case 11013:
        m_pushes.OnNetMessage(msg);
        return;
    case 5001:
        OnShopRefresh();
        return;
    case 5011:
    case 5013:
    case 5015:
        m_data->OnNetMessage(msg);
        return;
    case 5022:
        OnPetBargain(msg);
        return;
    case 7001: {
        // The content of 7001 isn't read; it only triggers a request for the player's record,
        // whose 2001 answer redraws the coins.
        CMsg info;
        info.ID(2000);
        screenui::Send(info, 0);
        return;
    }
    case 7003:
        OnEquipAck(msg);
        return;
    case 11015:
        OnPetListAck(msg);
        return;
    case 11019:
        OnPetStatusAck(msg);
        return;
    default:
        break;
    }
    // The first open dialog only.
    if (m_buy) {
        m_buy->OnNetMessage(msg);
    } else if (m_gift) {
        m_gift->OnNetMessage(msg);
    } else if (m_pack) {
        m_pack->OnNetMessage(msg);
    } else if (m_packGift) {
        m_packGift->OnNetMessage(msg);
    } else if (m_onsale) {
        m_onsale->OnNetMessage(msg);
    } else if (m_cart) {
        m_cart->OnNetMessage(msg);
    }
}

void CStateShop::ShowCoins() {
    // Without a local player the labels keep their previous numbers.
    if (const CPlayerInfo* me = screenui::Local()) {
        const struct {
            ShopUi::Name<Ctl2D::CCtlLabel> name;
            int32_t value;
        } kCoins[] = {{"Gmine", me->gCoins}, {"Mmine", me->mCoins}, {"Pmine", me->points}};
        for (const auto& [name, value] : kCoins) {
            if (auto* label = ShopUi::Find<Ctl2D::CCtlLabel>(name)) {
                label->SetLabelNumber(value);
            }
        }
    }
}

void CStateShop::OnUserInfoAck() {
    ShowCoins();
    UpdateMultiplier();
    DressOwnAvatar();
    // Skipped while a pet is being tried, as taking the player's own pet would disturb the
    // preview.
    if (m_tryingPet == 0) {
        TakeOwnPet();
    }
}

void CStateShop::OnEquipAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    // A message too short to hold the result is dropped before the value is used.
    if (!r.Ok()) {
        r.Drop("CStateShop::OnEquipAck");
        return;
    }
    if (result == 0) {
        // The bag records are not kept here; 7000 is asked only for a whole message.
        std::vector<BagItemRecord> records;
        // Reads the list just to prove the message is complete; a broken one is dropped and no bag
        // request follows.
        if (!ReadEquipItems(r, records)) {
            r.Drop("CStateShop::OnEquipAck");
            return;
        }
        CMsg bag;
        bag.ID(7000);
        screenui::Send(bag, 0);
        return;
    }
    // A result of -1 is passed over silently, with no box for the player.
    if (result == -1 || g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->MessageBox(1, false);
    // The text goes into the box opened just above, so that call must come first. A result of -4,
    // for example, shows the message that the item slots are full.
    if (const char* text = EquipRefusalText(result)) {
        g_pZorUIMgr->SetMessageText(plat::Gbk(text));
    }
}
