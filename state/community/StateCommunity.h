// The community square (state 15): a 3-D square seen through a fixed camera with six
// buildings over it. Three open the wedding hall, the family and the card game dialogs,
// two leave for the house and the ranking page, one returns to the lobby. It answers the
// pushes that reach a player outside a room (COutsideRoomPushes).
#pragma once

#include <cstdint>
#include <memory>

#include "state/StateBase.h"
#include "state/community/OutsideRoomDeparture.h"
#include "state/community/OutsideRoomPushes.h"

class CCamera;
class CDialogBase;
class CFamilyDlg;
class CGamingDlg;
class CMailDlg;
class CMerryDlg;
class CMsg;
class CPasswordDlg;
class CRiskResultDlg;
class CStageScene;

class CStateCommunity : public IState, private COutsideRoomPushes::Owner {
public:
    static constexpr uint32_t kId = 15;
    static constexpr const char* kLayout = "StateCommunity\\StateCommunity.xml";
    // The buildings, in the order of their hover table.
    enum Building { kMyHouse, kRanking, kWedding, kBuilding, kFamily, kExit, kBuildings };

    CStateCommunity();
    ~CStateCommunity() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    void OnBuildingClick();
    void OnExitClick();
    void OnFamilyClick();
    void OnMyHouseClick();
    void OnRankingClick();
    void OnWeddingClick();
    // Hover events: 0 the pointer entered, 1 it left.
    void OnBuildingHover(uintptr_t control, uintptr_t left);
    void OnExitHover(uintptr_t control, uintptr_t left);
    void OnFamilyHover(uintptr_t control, uintptr_t left);
    void OnMyHouseHover(uintptr_t control, uintptr_t left);
    void OnRankingHover(uintptr_t control, uintptr_t left);
    void OnWeddingHover(uintptr_t control, uintptr_t left);

    COutsideRoomPushes& Pushes() { return m_pushes; }
    CStageScene* Scene() const { return m_scene.get(); }
    CCamera* Camera() const { return m_camera.get(); }
    CMerryDlg* MerryDialog() const { return m_merry.get(); }
    CFamilyDlg* FamilyDialog() const { return m_family.get(); }
    CGamingDlg* GamingDialog() const { return m_gaming.get(); }
    CMailDlg* MailDialog() const { return m_mail.get(); }
    CPasswordDlg* PasswordDialog() const { return m_password.get(); }
    CRiskResultDlg* PetResultDialog() const { return m_petResult.get(); }
    int32_t NextState() const { return m_departure.NextState(); }
    bool LeaveRequested() const { return m_departure.Requested(); }
    int32_t PasswordRoom() const { return m_passwordRoom; }
    float PausedTime() const { return m_pausedTime; }

private:
    // COutsideRoomPushes::Owner
    bool AnyDialogOpen() const override;
    void OpenPasswordDialog(int32_t roomId) override;
    void OpenPetResult(int32_t count, const uint32_t (&items)[5]) override;
    void LeaveForRoom() override;

    void Hover(Building building, bool entered);
    void DeleteDialogs();

    std::unique_ptr<CMerryDlg> m_merry;
    std::unique_ptr<CFamilyDlg> m_family;
    std::unique_ptr<CGamingDlg> m_gaming;
    std::unique_ptr<CMailDlg> m_mail;
    std::unique_ptr<CPasswordDlg> m_password;
    std::unique_ptr<CRiskResultDlg> m_petResult;
    std::unique_ptr<CStageScene> m_scene;
    std::unique_ptr<CCamera> m_camera;
    COutsideRoomDeparture m_departure;
    int32_t m_passwordRoom = -1;
    float m_pausedTime = 0;
    COutsideRoomPushes m_pushes{*this};
};
