// The player's house (state 14): a 2-D room whose furniture are hot spots. Each opens one
// dialog (wardrobe, computer, music player, mail, television, bag, pet) or leaves for the
// lobby or the shop. It answers the pushes that reach a player outside a room through the
// square's one implementation (COutsideRoomPushes), a pet result waiting while any of its
// dialogs is open.
#pragma once

#include <cstdint>
#include <memory>

#include "state/StateBase.h"
#include "state/community/OutsideRoomDeparture.h"
#include "state/community/OutsideRoomPushes.h"
#include "state/item/ItemControls.h"

class CHouseCabinetDlg;
class CHouseComputerDlg;
class CHousePlayerDlg;
class CHouseTvDlg;
class CItemDlg;
class CMailDlg;
class CMsg;
class CPasswordDlg;
class CPetInfoDlg;
class CRiskResultDlg;

class CStateMyHouse : public IState, private COutsideRoomPushes::Owner {
public:
    static constexpr uint32_t kId = 14;
    static constexpr const char* kLayout = "MyHouse\\MyHouse.xml";
    static constexpr const char* kFolder = "MyHouse\\";

    CStateMyHouse();
    ~CStateMyHouse() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    void OnExitClick();
    void OnComputerClick();
    void OnPetHouseClick();
    void OnClothesPressClick();
    void OnBookShelfClick();
    void OnPlayerClick();
    void OnTelevisionClick();
    void OnShopClick();
    void OnItemCaseClick();
    // Hover: 0 the pointer entered, 1 it left; down: the left button went down on it.
    void OnExitHover(uintptr_t control, uintptr_t left);
    void OnClothesPressHover(uintptr_t control, uintptr_t left);
    void OnBookShelfHover(uintptr_t control, uintptr_t left);
    void OnExitDown();
    void OnClothesPressDown();
    void OnBookShelfDown();

    COutsideRoomPushes& Pushes() { return m_pushes; }
    CHouseCabinetDlg* Wardrobe() const { return m_wardrobe.get(); }
    CHouseComputerDlg* Computer() const { return m_computer.get(); }
    CHousePlayerDlg* Player() const { return m_player.get(); }
    CMailDlg* Mail() const { return m_mail.get(); }
    CHouseTvDlg* Television() const { return m_television.get(); }
    CItemDlg* Bag() const { return m_bag.get(); }
    CPasswordDlg* Password() const { return m_password.get(); }
    CPetInfoDlg* Pet() const { return m_pet.get(); }
    CRiskResultDlg* PetResult() const { return m_petResult.get(); }
    int32_t NextState() const { return m_departure.NextState(); }
    bool LeaveRequested() const { return m_departure.Requested(); }

private:
    // COutsideRoomPushes::Owner
    bool AnyDialogOpen() const override;
    void OpenPasswordDialog(int32_t roomId) override;
    void OpenPetResult(int32_t count, const uint32_t (&items)[5]) override;
    void LeaveForRoom() override;

    // The two hover labels' animations from the state's folder.
    using Label = driven::Name<Ctl2D::CCtlLabel, driven::kMyHouse>;
    void ShowLabels(Label first, Label second, const char* a, const char* b);
    void DeleteDialogs();
    // A hot spot's dialog, opened only while no dialog of the house is open.
    template <class D> void OpenAlone(std::unique_ptr<D>& slot);

    std::unique_ptr<CHouseCabinetDlg> m_wardrobe;
    std::unique_ptr<CHouseComputerDlg> m_computer;
    std::unique_ptr<CHousePlayerDlg> m_player;
    std::unique_ptr<CMailDlg> m_mail;
    std::unique_ptr<CHouseTvDlg> m_television;
    std::unique_ptr<CItemDlg> m_bag;
    std::unique_ptr<CPasswordDlg> m_password;
    std::unique_ptr<CPetInfoDlg> m_pet;
    std::unique_ptr<CRiskResultDlg> m_petResult;
    COutsideRoomDeparture m_departure;
    int32_t m_passwordRoom = -1;
    COutsideRoomPushes m_pushes{*this};
};
