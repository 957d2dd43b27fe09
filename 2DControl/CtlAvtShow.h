// The avatar preview: a small 3-D scene in a rectangle of the interface showing a dressed
// avatar, a single item on a shop body, a pet, a pet item or a prop, or a flat item
// picture instead. Left drags turn it and right drags zoom it while drag turning is set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlDragView.h"
#include "2DControl/UIDrawList.h"
#include "data/PlayerInfo.h"
#include "system/Roster.h"

class CAvatar;
class CSceneNode;
class CSkeleton;
struct HeadEarRecord;

namespace Ctl2D {

class CCtlLabel;

class CCtlAvtShow : public CCtlDragView {
public:
    // GetShownItem before any ShowItem.
    static constexpr uint32_t kNoItem = 0xFFFFFFFFu;
    static constexpr int kShopBodies = 6;

    CCtlAvtShow();
    ~CCtlAvtShow() override;

    // Every preview alive.
    static CRoster<CCtlAvtShow>& Roster();

    bool Create(const char* picture, const RECT* rect, CCtlBase* parent);

    // Once per process: the six shop bodies from Datas\Avatar.bin; a missing one raises.
    static void CreateHierarchy();
    // Gives the shop bodies back (before the resource cache goes).
    static void ReleaseHierarchy();
    static CSkeleton* ShopBody(int index);

    void SetModelFile(const char* skeletonFile, bool male);
    void SetModelResource(CSkeleton* skeleton, bool male);
    void SetModel(CAvatar* model, bool male);
    void SetModelKeepPet(CAvatar* model);
    void SetModelPair(CAvatar* model, CAvatar* pair, bool male);
    void SetPartMesh(int slot, const char* meshFile, bool glow);
    void SetBaseMesh(const char* meshFile) { SetPartMesh(0, meshFile, false); }
    void WearItem(int slot, int32_t itemId, bool glow);
    void PutOnDefaultClothes();
    void SetViewMode(uint8_t focusPart);
    void SetState(uint8_t viewKind);
    void SetPose(bool itemPose);
    void SetOffset(float x, float y, float z);
    void TurnLeft();
    void TurnRight();
    void StartAutoTurn(int32_t periodMs);
    void StopAutoTurn();
    void SetPendingAction(int32_t action, bool on);
    void SetPendingObject(int32_t kind, int32_t id, bool on, bool blend);
    // Loops a random clip of the motion category for the model's sex on the main model
    // (the shop plays 10 on a hovered cell); nothing without a model or clip.
    void StartMotion(int32_t motion);
    // Stops the main model's clip where it stands.
    void StopMotion();
    void ShowPicture(const char* picture);
    void ShowItem(uint32_t itemId, bool male);
    void AttachHeadEarModel(const CPetEntry& pet);
    void PutOnPetItem(int32_t kind, int32_t itemId, bool textureOnly, bool glow);

    bool Render(CUINode* parent) override;
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
    void OnNotify(uint32_t code, uint32_t control, uint32_t packed) override;

    uint32_t GetShownItem() const { return m_item; }
    CAvatar* GetMainModel() const { return m_main; }
    CAvatar* GetSecondModel() const { return m_second; }
    CAvatar* GetPairModel() const { return m_pair; }
    CCtlLabel* GetPicture() const { return m_picture.get(); }
    CSceneNode* GetRoot() const { return m_root.get(); }
    const RECT& GetDrawRect() const { return m_drawRect; }
    // Places the root as a draw does (tests read where it went).
    void PlaceRoot();

    uint8_t m_focusPart = 255;
    uint8_t m_viewKind = 2;
    bool m_male = false;
    CPetEntry m_pet;
    int32_t m_autoTurnStart = -1;
    int32_t m_autoTurnPeriod = 0;
    bool m_itemPose = false;
    bool m_dragTurning = false;
    float m_pitch = 0.0f, m_yaw = 0.0f, m_zoom = 1.0f;
    float m_lastDx = 0.0f, m_lastDy = 0.0f, m_lastRightDy = 0.0f;
    float m_freeScale = 1.0f;
    D3DXVECTOR3 m_freePosition{0.0f, -132.0f, 0.0f};
    D3DXVECTOR3 m_petCameraPosition{0.0f, 165.0f, -20.0f};
    float m_petCameraScale = 6.0f;
    bool m_pendingAction = false;
    int32_t m_action = -1;
    bool m_pendingObject = false;
    int32_t m_objectKind = -1, m_objectId = 0;
    bool m_objectBlend = true;

private:
    class Item : public CUIRenderItem {
    public:
        void Render() override;
        CAvatar* model = nullptr;
    };

    void ApplyModelPlacement();
    void DeleteModel(CAvatar*& model);
    void ShowAsProp(int32_t meshItem, bool male);
    void ShowClothes(uint32_t itemId, uint32_t kind, bool male);
    // An item shown alone wears its display model (the shop bodies' "_" meshes).
    void ShowOnMannequin(int slot, int32_t itemId);
    void HangHeadEar(const std::string& meshFile, int part, const HeadEarRecord& record);
    bool FocusPlacement(D3DXVECTOR3* position, D3DXVECTOR3* scale) const;

    std::unique_ptr<CSceneNode> m_root;
    CAvatar* m_second = nullptr;
    CAvatar* m_main = nullptr;
    CAvatar* m_pair = nullptr;
    RECT m_createRect{0, 0, 0, 0};
    RECT m_drawRect{0, 0, 0, 0};
    std::unique_ptr<CCtlLabel> m_picture;
    uint32_t m_item = kNoItem;
    Item m_items[3];
};

} // namespace Ctl2D
