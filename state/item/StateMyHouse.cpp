/*
 * Runs the house screen by binding named hot spots to click handlers and keeping each dialog in
 * its own owning slot. A click goes through OpenAlone, which fills a slot only when all of them
 * are empty; MainStep then steps the slots and empties those that have finished. Network messages
 * go to the push handler first and then to the dialogs that take them. Exits don't switch state on
 * the spot: they hand a state number to m_departure, which MainStep steps last.
 */
#include "state/item/StateMyHouse.h"

#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "data/MailBox.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/OwnedDialog.h"
#include "state/ScreenUi.h"
#include "state/community/MailDlg.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "state/item/HouseCabinetDlg.h"
#include "state/item/HouseComputerDlg.h"
#include "state/item/HousePlayerDlg.h"
#include "state/item/HouseTvDlg.h"
#include "state/item/ItemControls.h"
#include "state/item/ItemDlg.h"
#include "system/File.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"

namespace {

using MyHouseUi = screenui::Controls<driven::kMyHouse>;

// Serves both ways: as the previous state it reopens the television on entry, and as the target it
// is requested once a replay is chosen.
constexpr uint32_t kReplayState = 17;
constexpr uint32_t kShopState = 13;

void SetHouseLabel(MyHouseUi::Name<Ctl2D::CCtlLabel> name, const char* animation) {
    auto* label = MyHouseUi::Find<Ctl2D::CCtlLabel>(name);
    // A missing label or one without a background is skipped silently, so a layout lacking the
    // control loses only its highlight.
    if (Ctl2D::CEftAnimation* bg = label != nullptr ? label->GetBackground() : nullptr) {
        bg->SetAnimation(animation);
    }
}

} // namespace

CStateMyHouse::CStateMyHouse() = default;

// Defined here because the header only forward-declares the dialog classes, and unique_ptr needs
// the complete types to destroy them. Running DeleteDialogs again after Leave does nothing, as the
// slots are already empty.
CStateMyHouse::~CStateMyHouse() {
    DeleteDialogs();
}

void CStateMyHouse::PreLoad() {
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : {"myhouse\\", "myhousedlg\\", "PetHouseDlg\\"}) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
}

void CStateMyHouse::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->OpenStateScreen(kLayout);
        SetCurrentUIFolder(kFolder);
        g_pZorUIMgr->CloseMessageBox();
    }
    // Pairs a control name with a member function pointer, so one loop can bind the whole room.
    struct Spot {
        const char* name;
        void (CStateMyHouse::*click)();
    };
    const Spot spots[] = {
        {"exit", &CStateMyHouse::OnExitClick},
        {"computer", &CStateMyHouse::OnComputerClick},
        {"pethouse", &CStateMyHouse::OnPetHouseClick},
        {"clothespress", &CStateMyHouse::OnClothesPressClick},
        {"bookshelf", &CStateMyHouse::OnBookShelfClick},
        {"player", &CStateMyHouse::OnPlayerClick},
        {"television", &CStateMyHouse::OnTelevisionClick},
        {"shop", &CStateMyHouse::OnShopClick},
        {"itemcase", &CStateMyHouse::OnItemCaseClick},
    };
    for (const Spot& s : spots) {
        // Event 2 is the click. Events 5 and 6 below are hover and button down, bound just for the
        // three spots that have highlight labels.
        screenui::Bind(s.name, 2, MakeMemberDelegate(this, s.click));
    }
    screenui::Bind("exit", 5, MakeMemberDelegate(this, &CStateMyHouse::OnExitHover));
    screenui::Bind("exit", 6, MakeMemberDelegate(this, &CStateMyHouse::OnExitDown));
    screenui::Bind("clothespress", 5,
                   MakeMemberDelegate(this, &CStateMyHouse::OnClothesPressHover));
    screenui::Bind("clothespress", 6, MakeMemberDelegate(this, &CStateMyHouse::OnClothesPressDown));
    screenui::Bind("bookshelf", 5, MakeMemberDelegate(this, &CStateMyHouse::OnBookShelfHover));
    screenui::Bind("bookshelf", 6, MakeMemberDelegate(this, &CStateMyHouse::OnBookShelfDown));
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeBackIn();
    }
    // Without a state manager this is 0, which matches neither 17 nor 13, so the music is left
    // alone and the television stays closed.
    const uint32_t previous = g_pStateMgr != nullptr ? g_pStateMgr->GetPreviousStateId() : 0;
    if ((previous == kReplayState || previous == kShopState) && g_pSoundMgr != nullptr) {
        g_pSoundMgr->bgmRotationOff = 0;
        g_pSoundMgr->bgmForceNext = 1;
    }
    CMsg mail;
    // The explicit uint8_t makes the payload one byte; a bare 1 would be an int.
    mail.ID(6000) << uint8_t{1};
    screenui::Send(mail, 1);
    if (previous == kReplayState) {
        m_television = std::make_unique<CHouseTvDlg>(); // back to the list of replays
    }
}

// Selects the archive and folder again before each change, because they are current settings that
// a dialog may have switched since Initialize.
void CStateMyHouse::ShowLabels(Label first, Label second, const char* a, const char* b) {
    SetCurrentArc("Datas\\UI.bin");
    SetCurrentUIFolder(kFolder);
    SetHouseLabel(first, a);
    SetHouseLabel(second, b);
}

// With left 0 the labels get images 6 and 8; with left 1 both get empty.an, which also clears the
// pressed images set by OnExitDown.
void CStateMyHouse::OnExitHover(uintptr_t, uintptr_t left) {
    ShowLabels("LabelExit1", "LabelExit2", left == 0 ? "HouseButton6.an" : "empty.an",
               left == 0 ? "HouseButton8.an" : "empty.an");
}

void CStateMyHouse::OnClothesPressHover(uintptr_t, uintptr_t left) {
    ShowLabels("LabelCabinet1", "LabelCabinet2", left == 0 ? "HouseButton0.an" : "empty.an",
               left == 0 ? "HouseButton2.an" : "empty.an");
}

void CStateMyHouse::OnBookShelfHover(uintptr_t, uintptr_t left) {
    ShowLabels("LabelBookShelf1", "LabelBookShelf2",
               left == 0 ? "HouseButton12.an" : "empty.an",
               left == 0 ? "HouseButton13.an" : "empty.an");
}

void CStateMyHouse::OnExitDown() {
    ShowLabels("LabelExit1", "LabelExit2", "HouseButton7.an", "HouseButton9.an");
}

void CStateMyHouse::OnClothesPressDown() {
    ShowLabels("LabelCabinet1", "LabelCabinet2", "HouseButton1.an", "HouseButton3.an");
}

// The pressed pair here is 14 and 15, two above the hover pair 12 and 13. The exit and the
// wardrobe use the next number instead, such as 6 to 7, so the numbering can't be shared.
void CStateMyHouse::OnBookShelfDown() {
    ShowLabels("LabelBookShelf1", "LabelBookShelf2", "HouseButton14.an", "HouseButton15.an");
}

void CStateMyHouse::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->UpdateBgmRotation(0);
    }
    // Runs before the dialogs are stepped, so one that closes in this step still counts as open
    // and a waiting pet result appears in a later step at the earliest.
    m_pushes.ShowPendingPetResult(AnyDialogOpen());
    if (StepDialog(m_wardrobe)) {
        m_wardrobe.reset();
    }
    if (StepDialog(m_computer)) {
        m_computer.reset();
    }
    if (StepDialog(m_player)) {
        m_player.reset();
    }
    if (StepDialog(m_pet)) {
        m_pet.reset();
    }
    if (StepDialog(m_petResult)) {
        m_petResult.reset();
    }
    if (StepDialog(m_mail)) {
        m_mail.reset();
    }
    if (StepDialog(m_television)) {
        // Read before the reset, since the answer is lost with the dialog.
        const bool chosen = m_television->ReplayChosen();
        m_television.reset();
        if (chosen) {
            if (g_pZorUIMgr != nullptr) {
                g_pZorUIMgr->MessageBox(0, false);
                g_pZorUIMgr->FadeOut(1000);
            }
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->StopBgm();
            }
            // This path shows the box, fades and stops the music itself, then uses Request where
            // the other exits use Start.
            m_departure.Request(static_cast<int32_t>(kReplayState));
        }
    }
    if (StepDialog(m_bag)) {
        m_bag.reset();
    }
    StepRoomPasswordDialog(m_password, m_passwordRoom);
    // Stepped last, so a replay requested above is already seen in this same step.
    m_departure.Step();
}

void CStateMyHouse::Leave() {
    // The dialogs go first, so none is alive while the mailbox is emptied and the pictures are
    // unloaded.
    DeleteDialogs();
    if (g_pMailBox != nullptr) {
        g_pMailBox->Clear();
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics("myhouse\\");
        g_pUIPicMgr->UnloadPics("myhousedlg\\");
    }
}

void CStateMyHouse::DeleteDialogs() {
    m_wardrobe.reset();
    m_computer.reset();
    m_player.reset();
    m_mail.reset();
    m_television.reset();
    m_bag.reset();
    m_password.reset();
    m_pet.reset();
    m_petResult.reset();
}

void CStateMyHouse::OnNetMessage(CMsg& msg) {
    m_pushes.OnNetMessage(msg);
    // The television, password and pet result dialogs are not in this list and get no messages
    // from here.
    ForwardRewound(msg, m_wardrobe, m_computer, m_player, m_mail, m_bag, m_pet);
}

bool CStateMyHouse::AnyDialogOpen() const {
    return m_wardrobe || m_computer || m_player || m_mail || m_television || m_bag || m_password || m_pet || m_petResult;
}

void CStateMyHouse::OpenPasswordDialog(int32_t roomId) {
    // The dialog screen holds one layout: the password dialog takes it.
    DeleteDialogs();
    m_passwordRoom = roomId;
    m_password = std::make_unique<CPasswordDlg>();
}

// Doesn't check for open dialogs itself; the waiting is done through the flag MainStep passes to
// ShowPendingPetResult.
void CStateMyHouse::OpenPetResult(int32_t count, const uint32_t (&items)[5]) {
    m_petResult = std::make_unique<CRiskResultDlg>(count, items);
}

void CStateMyHouse::LeaveForRoom() {
    m_departure.Start(6);
}

void CStateMyHouse::OnExitClick() {
    m_departure.Start(3);
}

void CStateMyHouse::OnEscape() {
    m_departure.Start(3);
}

void CStateMyHouse::OnShopClick() {
    m_departure.Start(static_cast<int32_t>(kShopState));
}

template <class D> void CStateMyHouse::OpenAlone(std::unique_ptr<D>& slot) {
    // An open dialog is kept and the click ignored, so a second click can't replace a dialog in
    // use.
    if (!AnyDialogOpen()) {
        slot = std::make_unique<D>();
    }
}

void CStateMyHouse::OnClothesPressClick() {
    OpenAlone(m_wardrobe);
}

void CStateMyHouse::OnBookShelfClick() {
    OpenAlone(m_mail);
}

void CStateMyHouse::OnItemCaseClick() {
    OpenAlone(m_bag);
}

void CStateMyHouse::OnPetHouseClick() {
    const CPlayerInfo* me = screenui::Local();
    // Tested before OpenAlone, so a player without a pet gets this message even while another
    // dialog is open.
    if (me == nullptr || me->petCount == 0) {
        screenui::Box(1, "您还没有宠物，快去商店抱一只回来吧！");
        return;
    }
    OpenAlone(m_pet);
}

void CStateMyHouse::OnComputerClick() {
    OpenAlone(m_computer);
}

void CStateMyHouse::OnPlayerClick() {
    OpenAlone(m_player);
}

void CStateMyHouse::OnTelevisionClick() {
    OpenAlone(m_television);
}
