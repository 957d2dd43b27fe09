/*
 * Shows a 3D preview of an avatar, garment, prop or pet inside a UI control. ShowItem sorts an
 * item id by number range, selects the archive or UI folder, builds a model or a flat picture and
 * sets m_viewKind, on which placement, framing, motion and drawing then branch. OnFrame starts
 * motions when the model is idle; Render has PlaceRoot frame and turn m_root, draws the models and
 * puts the picture on top. The control owns its avatars and frees them through DeleteModel, while
 * the shop skeletons are shared between previews. An archive or folder has to be selected before
 * anything is loaded by name.
 */
#include "2DControl/CtlAvtShow.h"

#include <cmath>

#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/LogMgr.h"
#include "system/Model.h"
#include "system/MotionLibrary.h"
#include "system/ResourceMgr.h"
#include "system/SceneNode.h"
#include "system/Skeleton.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "system/VecHelpers.h"
#include "system/ZorException.h"

namespace Ctl2D {

namespace {

constexpr float kModelTurn = 0.523f;
constexpr uint32_t kShopStateId = 13;

// Shop bodies in load order: female hand, male hand, female clothes, male clothes, the
// shoe body for each sex.
CSkeleton* g_shopBodies[CCtlAvtShow::kShopBodies] = {};
// These values index g_shopBodies and also the file table in CreateHierarchy, so the two orders
// have to change together.
enum ShopBody { kFemaleHand, kMaleHand, kFemaleClothes, kMaleClothes, kFemaleShoes, kMaleShoes };

// Where PlaceRoot puts the root node for one slot. The user's zoom multiplies the scale afterwards
// and leaves the position alone.
struct Placement {
    D3DXVECTOR3 position;
    float scale;
};
// By body-part slot: male (A) and female (B) framing; the female x scale is B's.
const Placement kMale[kAvatarSlotCount] = {
    {{0, -550, 0}, 9.0f},  {{0, -550, 0}, 9.0f},  {{0, -240, 0}, 5.5f}, {{0, -150, 0}, 5.5f},
    {{0, -400, 0}, 10.0f}, {{20, -50, 0}, 5.8f},  {{0, -600, 0}, 10.0f}, {{0, -600, 0}, 10.0f},
    {{0, -180, 0}, 3.0f},  {{0, -820, 0}, 15.0f}, {{0, 0, 0}, 1.0f}};
const Placement kFemale[kAvatarSlotCount] = {
    {{0, -500, 0}, 9.0f},  {{0, -500, 0}, 9.0f},  {{0, -220, 0}, 5.5f}, {{0, -150, 0}, 5.5f},
    {{0, -360, 0}, 10.0f}, {{15, -60, 0}, 6.5f},  {{0, -550, 0}, 10.0f}, {{0, -550, 0}, 10.0f},
    {{0, -195, 0}, 3.0f},  {{0, -770, 0}, 15.0f}, {{0, 0, 0}, 1.0f}};
// Indexed by the pet slots 0 to 2 and used only in view kind 4; FocusPlacement refuses any other
// index.
const Placement kPet[3] = {{{0, -96, 0}, 7.7f}, {{0, -62, 0}, 13.6f}, {{-15, -370, 0}, 50.0f}};

// Returns null without a resource manager or a name. A non-null result carries a reference that
// the caller has to Release.
CSkeleton* LoadSkeleton(const char* file) {
    return g_pResourceMgr != nullptr && file != nullptr ? g_pResourceMgr->GetSkeleton(file)
                                                        : nullptr;
}

// Same contract as LoadSkeleton, with an empty name giving null. Table entries without a model
// name can therefore be passed straight in.
CModel* LoadModel(const std::string& file) {
    return g_pResourceMgr != nullptr && !file.empty() ? g_pResourceMgr->GetModel(file.c_str())
                                                      : nullptr;
}

bool InRange(uint32_t id, uint32_t first, uint32_t last) {
    return id >= first && id <= last;
}

} // namespace

// Reached through the item pointers that the control's Render hands to DrawRenderItems. The model
// is borrowed and is set again on each draw.
void CCtlAvtShow::Item::Render() {
    if (model != nullptr) {
        model->Render();
    }
}

// The drag codes that turn and zoom the model arrive through the delegate added here; OnNotify
// ignores them until m_dragTurning is set.
CCtlAvtShow::CCtlAvtShow() : m_root(std::make_unique<CSceneNode>()) {
    m_pet.petKind = -1;
    m_pet.carried = 255;
    m_lists[2].Append(MakeMemberDelegate(this, &CCtlAvtShow::OnNotify));
    Roster().Join(this);
}

CRoster<CCtlAvtShow>& CCtlAvtShow::Roster() {
    // Never destroyed: a preview may outlive the statics at exit.
    static auto* roster = new CRoster<CCtlAvtShow>;
    return *roster;
}

// The main model goes before the second one: DeleteModel clears m_second when it hangs under
// m_main, so the later call finds null and frees nothing twice. The root node goes last, after the
// models attached to it.
CCtlAvtShow::~CCtlAvtShow() {
    Roster().Leave(this);
    DeleteModel(m_main);
    DeleteModel(m_pair);
    DeleteModel(m_second);
    m_root.reset();
}

// m_createRect keeps the unscaled size that OnFrame and ShowPicture calculate from, while
// m_drawRect is rewritten every frame. A null rect leaves both as they were.
bool CCtlAvtShow::Create(const char* picture, const RECT* rect, CCtlBase* parent) {
    if (rect != nullptr) {
        m_createRect = *rect;
        m_drawRect = *rect;
    }
    return CCtlStatic::Create(picture, rect, parent, -1);
}

// Loads the shared bodies once, with the first entry serving as the loaded mark. It is all or
// nothing: one failed file releases those already loaded, so the mark is null again and a later
// call retries. The early return also skips the archive selection, which is why ShowClothes
// selects the archive itself.
void CCtlAvtShow::CreateHierarchy() {
    if (g_shopBodies[0] != nullptr) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    struct Wanted {
        const char* file;
        const char* text;
    };
    static const Wanted kWanted[kShopBodies] = {
        {"wshop0002.hrc", "can't load wshop0002.hrc"}, {"mshop0002.hrc", "can't load mshop0002.hrc"},
        {"wshop0001.hrc", "can't load wshop0001.hrc"}, {"mshop0001.hrc", "can't load mshop0001.hrc"},
        {"mshop0003.hrc", "can't load wshop0003.hrc"}, {"mshop0003.hrc", "can't load mshop0003.hrc"}};
    for (int i = 0; i < kShopBodies; ++i) {
        g_shopBodies[i] = LoadSkeleton(kWanted[i].file);
        if (g_shopBodies[i] == nullptr) {
            ReleaseHierarchy();
            ZOR_RAISE("Ctl2D::CCtlAvtShow::CreateHierarchy", "%s", kWanted[i].text);
        }
    }
}

// Drops the one reference held on each shared body. Clearing the entries lets CreateHierarchy load
// them again.
void CCtlAvtShow::ReleaseHierarchy() {
    for (CSkeleton*& body : g_shopBodies) {
        if (body != nullptr) {
            body->Release();
            body = nullptr;
        }
    }
}

CSkeleton* CCtlAvtShow::ShopBody(int index) {
    return index >= 0 && index < kShopBodies ? g_shopBodies[index] : nullptr;
}

// Takes the member by reference so that it can null it after the delete; a null member is
// accepted. The comparison with m_main works only while the caller passes the member itself, not a
// copy of the pointer.
void CCtlAvtShow::DeleteModel(CAvatar*& model) {
    if (model == nullptr) {
        return;
    }
    // The second model hangs under the main one and goes with it.
    if (model == m_main && m_second != nullptr && m_second->GetParent() == m_main) {
        m_second = nullptr;
    }
    delete model;
    model = nullptr;
}

// Takes ownership of the model and frees the previous one, along with a second model hanging under
// it. The item pose is switched off before the placement runs, so a caller that wants it calls
// SetPose(true) afterwards. View kind and focus part survive the change; drag angles and zoom do
// not.
void CCtlAvtShow::SetModel(CAvatar* model, bool male) {
    DeleteModel(m_main);
    m_main = model;
    m_male = male;
    m_itemPose = false;
    if (m_main != nullptr) {
        m_root->AddChild(m_main);
    }
    ApplyModelPlacement();
    m_pitch = 0.0f;
    m_yaw = 0.0f;
    m_zoom = 1.0f;
}

// Leaves the caller's reference on the skeleton untouched, which lets ShowClothes pass a shared
// shop body. A null skeleton removes the current model.
void CCtlAvtShow::SetModelResource(CSkeleton* skeleton, bool male) {
    SetModel(skeleton != nullptr ? CAvatar::Create(skeleton) : nullptr, male);
}

// Gives back the reference taken by LoadSkeleton once the avatar has been made from it.
void CCtlAvtShow::SetModelFile(const char* skeletonFile, bool male) {
    CSkeleton* skeleton = LoadSkeleton(skeletonFile);
    SetModelResource(skeleton, male);
    if (skeleton != nullptr) {
        skeleton->Release();
    }
}

// Differs from SetModel in leaving m_male alone and in adopting a model that may already carry a
// child. In view kind 5 the first child becomes m_second if it is an avatar, otherwise m_second
// stays null; the view kind must therefore be set before this call.
void CCtlAvtShow::SetModelKeepPet(CAvatar* model) {
    DeleteModel(m_second);
    DeleteModel(m_main);
    m_main = model;
    if (m_main != nullptr) {
        m_root->AddChild(m_main);
        if (m_viewKind == 5) {
            m_second = dynamic_cast<CAvatar*>(m_main->GetFirstChild());
        }
    }
    ApplyModelPlacement();
    m_pitch = 0.0f;
    m_yaw = 0.0f;
    m_zoom = 1.0f;
}

// View kind 3 is set before SetModel because SetModel runs the placement, and only that kind
// positions the pair. Both models are owned from here on.
void CCtlAvtShow::SetModelPair(CAvatar* model, CAvatar* pair, bool male) {
    DeleteModel(m_pair);
    m_pair = pair;
    if (m_pair != nullptr) {
        m_root->AddChild(m_pair);
    }
    m_viewKind = 3;
    SetModel(model, male);
}

// A mesh that fails to load is still passed on as null, which empties the slot instead of leaving
// the old part on. The local reference is released after the hand-over.
void CCtlAvtShow::SetPartMesh(int slot, const char* meshFile, bool glow) {
    if (m_main == nullptr || meshFile == nullptr) {
        return;
    }
    CModel* model = LoadModel(meshFile);
    m_main->SetPart(slot, model, glow ? 1 : 0);
    if (model != nullptr) {
        model->Release();
    }
}

void CCtlAvtShow::WearItem(int slot, int32_t itemId, bool glow) {
    if (m_main != nullptr) {
        m_main->WearItem(slot, itemId, glow ? 1 : 0);
    }
}

// Clears the whole slot range first, because the basic parts fill only the first kBasicPartCount
// slots and an item worn in a later slot would otherwise stay on.
void CCtlAvtShow::PutOnDefaultClothes() {
    if (m_main == nullptr) {
        return;
    }
    for (int slot = 0; slot < kAvatarSlotCount; ++slot) {
        m_main->SetPart(slot, nullptr, 0);
    }
    const int32_t* basic = m_main->GetBasicParts();
    for (int slot = 0; slot < CAvatar::kBasicPartCount; ++slot) {
        m_main->WearItem(slot, basic[slot], 0);
    }
}

// 255 means automatic: FocusPlacement then frames the first filled slot. Values from 12 to 254 are
// ignored and the previous focus stays.
void CCtlAvtShow::SetViewMode(uint8_t focusPart) {
    if (focusPart <= 11 || focusPart == 255) {
        m_focusPart = focusPart;
    }
}

void CCtlAvtShow::SetState(uint8_t viewKind) {
    m_viewKind = viewKind;
    ApplyModelPlacement();
}

// Has no lasting effect in view kind 5, where ApplyModelPlacement switches the item pose off
// again.
void CCtlAvtShow::SetPose(bool itemPose) {
    m_itemPose = itemPose;
    ApplyModelPlacement();
}

// Used by PlaceRoot for view kinds 1 to 3 only, and seen at the next draw.
void CCtlAvtShow::SetOffset(float x, float y, float z) {
    m_freePosition = D3DXVECTOR3(x, y, z);
}

void CCtlAvtShow::TurnLeft() {
    m_yaw = std::fmod(m_yaw + 5.0f, 360.0f);
}

// The added 360 keeps the result from going negative near zero, since fmod keeps the sign of its
// first argument: 0 becomes 355, not -5.
void CCtlAvtShow::TurnRight() {
    m_yaw = std::fmod(m_yaw - 5.0f + 360.0f, 360.0f);
}

// The first step comes one full period after this call. PlaceRoot does the turning, so a control
// that is not drawn does not turn, and a period of zero or less turns nothing.
void CCtlAvtShow::StartAutoTurn(int32_t periodMs) {
    m_autoTurnStart = static_cast<int32_t>(FrameTime());
    m_autoTurnPeriod = periodMs;
}

void CCtlAvtShow::StopAutoTurn() {
    m_autoTurnStart = -1;
    m_autoTurnPeriod = 0;
}

// Read by OnFrame in view kinds 2 and 3. The flag is not cleared once a motion starts, so another
// clip for the same action is picked each time the model falls idle, until this is called with on
// false.
void CCtlAvtShow::SetPendingAction(int32_t action, bool on) {
    m_action = action;
    m_pendingAction = on;
}

// The counterpart of SetPendingAction for view kind 5, with the same repeating behaviour; blend is
// passed on to PlayMotion.
void CCtlAvtShow::SetPendingObject(int32_t kind, int32_t id, bool on, bool blend) {
    m_objectKind = kind;
    m_objectId = id;
    m_pendingObject = on;
    m_objectBlend = blend;
}

// Plays at once, without waiting for the current motion to end as OnFrame does. Negative numbers
// are refused before the cast, which would turn them into huge unsigned ids.
void CCtlAvtShow::StartMotion(int32_t motion) {
    if (m_main == nullptr || g_pMotionLibrary == nullptr || motion < 0) {
        return;
    }
    if (CMotion* clip = g_pMotionLibrary->GetRandomMotion(static_cast<uint32_t>(motion), m_male)) {
        m_main->PlayMotion(clip, 1, true, 0.0f, 0.0f);
    }
}

void CCtlAvtShow::StopMotion() {
    if (m_main != nullptr) {
        m_main->StopMotion();
    }
}

// Places the model relative to m_root, while PlaceRoot places m_root itself. It has to run again
// whenever the model, view kind or pose changes. The item pose wins over the view kind, except in
// kind 5, which cancels it first.
void CCtlAvtShow::ApplyModelPlacement() {
    if (m_viewKind == 5) {
        m_itemPose = false;
    }
    if (m_main == nullptr) {
        return;
    }
    const float femaleScale = m_male ? 1.0f : 1.05f;
    if (m_itemPose) {
        m_main->SetPositionXYZ(0.0f, -37.0f, 0.0f);
        m_main->SetRotationYawPitchRoll(0.0f, 0.0f, 0.0f);
        return;
    }
    switch (m_viewKind) {
    case 0:
    case 4:
        // Only the rotation is set here: in these kinds the framing comes from the placement
        // tables through the root node.
        m_main->SetRotationYawPitchRoll(0.0f, kModelTurn, 0.0f);
        break;
    case 1:
        m_main->SetPositionXYZ(0.0f, -37.0f, 0.0f);
        m_main->SetScaleXYZ(femaleScale, femaleScale, femaleScale);
        m_main->SetRotationYawPitchRoll(0.0f, kModelTurn, 0.0f);
        break;
    case 2:
        m_main->SetPositionXYZ(0.0f, -37.0f, 0.0f);
        m_main->SetScaleXYZ(femaleScale, femaleScale, femaleScale);
        break;
    case 5:
        m_main->SetPositionXYZ(0.0f, -37.0f, 0.0f);
        m_main->SetScaleXYZ(1.05f, 1.05f, 1.05f);
        break;
    case 3:
        m_main->SetPositionXYZ(0.0f, -37.0f, 0.0f);
        if (m_pair != nullptr) {
            m_pair->SetPositionXYZ(0.0f, -37.0f, 0.0f);
        }
        break;
    default:
        break;
    }
}

// Finds the root framing for view kinds 0 and 4. It returns false, leaving both outputs untouched,
// when the focus is out of range or when automatic focus finds no filled slot.
bool CCtlAvtShow::FocusPlacement(D3DXVECTOR3* position, D3DXVECTOR3* scale) const {
    if (m_viewKind == 4) {
        // Pets use their own three-entry table, so a focus part of 3 or more, valid for an avatar,
        // gives no placement here.
        int pet = m_focusPart;
        if (pet == 255) {
            pet = -1;
            for (int slot = 0; slot < 3 && m_main != nullptr; ++slot) {
                if (m_main->GetPart(slot) != nullptr) {
                    pet = slot;
                    break;
                }
            }
        }
        if (pet < 0 || pet >= 3) {
            return false;
        }
        *position = kPet[pet].position;
        const float s = kPet[pet].scale;
        *scale = D3DXVECTOR3(s, s, s);
        return true;
    }
    int part = m_focusPart;
    if (part == 255) {
        part = -1;
        for (int slot = 0; slot < kAvatarSlotCount && m_main != nullptr; ++slot) {
            if (m_main->GetPart(slot) != nullptr) {
                part = slot;
                break;
            }
        }
    }
    if (part < 0 || part >= kAvatarSlotCount) {
        return false;
    }
    // The male scale also serves as the y and z scale for women: slot 5 gives a man (5.8, 5.8,
    // 5.8) and a woman (6.5, 5.8, 5.8).
    const float a = kMale[part].scale;
    if (m_male) {
        *position = kMale[part].position;
        *scale = D3DXVECTOR3(a, a, a);
    } else {
        *position = kFemale[part].position;
        *scale = D3DXVECTOR3(kFemale[part].scale, a, a);
    }
    return true;
}

// Runs on each draw. When no framing applies, the turn is still updated but the root keeps its
// previous position and scale, so the zoom has no effect either.
void CCtlAvtShow::PlaceRoot() {
    D3DXVECTOR3 position = m_root->GetLocalPosition();
    D3DXVECTOR3 scale(1, 1, 1);
    bool placed = true;
    // Tested before the view kinds because props are shown under kind 0, where the slot framing
    // would otherwise be used.
    if (m_itemPose) {
        position = m_viewKind == 7 ? D3DXVECTOR3(0, 647, 0) : D3DXVECTOR3(0, 196, 0);
        const float s = m_viewKind == 7 ? 18.0f : 5.5f;
        scale = D3DXVECTOR3(s, s, s);
    } else if (m_viewKind == 0 || m_viewKind == 4) {
        placed = FocusPlacement(&position, &scale);
    } else if (m_viewKind >= 1 && m_viewKind <= 3) {
        position = m_freePosition;
        scale = D3DXVECTOR3(m_freeScale, m_freeScale, m_freeScale);
    } else if (m_viewKind == 5) {
        position = m_petCameraPosition;
        scale = D3DXVECTOR3(m_petCameraScale, m_petCameraScale, m_petCameraScale);
    } else {
        placed = false;
    }
    if (m_autoTurnStart != -1 && m_autoTurnPeriod > 0) {
        const uint32_t now = FrameTime();
        // The unsigned subtraction stays right when the clock wraps around. One step of 5 degrees
        // is taken however late the frame is: with a period of 100 ms, a gap of 350 ms turns the
        // model by 5 degrees, not 15.
        if (now - static_cast<uint32_t>(m_autoTurnStart) >= static_cast<uint32_t>(m_autoTurnPeriod)) {
            m_autoTurnStart = static_cast<int32_t>(now);
            m_yaw += 5.0f;
        }
    }
    D3DXQUATERNION pitch;
    D3DXQUATERNION yaw;
    D3DXQuaternionRotationYawPitchRoll(&pitch, 0.0f, m_pitch * kDegToRad, 0.0f);
    D3DXQuaternionRotationYawPitchRoll(&yaw, m_yaw * kDegToRad, 0.0f, 0.0f);
    D3DXQUATERNION turn;
    // The order matters: the D3DX product applies the first rotation first, so the model is tilted
    // and then turned about the y axis. Swapped, the tilt would no longer stay on a fixed axis
    // while the model turns.
    D3DXQuaternionMultiply(&turn, &pitch, &yaw);
    m_root->SetRotation(turn);
    if (placed) {
        m_root->SetPosition(position);
        m_root->SetScaleXYZ(scale.x * m_zoom, scale.y * m_zoom, scale.z * m_zoom);
    }
    m_root->UpdateTransform(true);
}

// Nothing is drawn when the base class declines. The viewport starts at the control's screen
// origin and takes only its width and height from m_drawRect.
bool CCtlAvtShow::Render(CUINode* parent) {
    if (!CCtlDragView::Render(parent)) {
        return false;
    }
    if (m_main != nullptr) {
        float x = 0.0f;
        float y = 0.0f;
        LocalToScreen(&x, &y);
        const int32_t left = static_cast<int32_t>(x);
        const int32_t top = static_cast<int32_t>(y);
        const RECT viewport{left, top, left + (m_drawRect.right - m_drawRect.left),
                            top + (m_drawRect.bottom - m_drawRect.top)};
        PlaceRoot();
        CUIRenderItem* items[2] = {&m_items[0], nullptr};
        m_items[0].model = m_main;
        int32_t count = 1;
        // A second model is drawn only in the view kind it belongs to; a pair left over from kind
        // 3 stays owned but unseen in the others.
        CAvatar* extra = m_viewKind == 5 ? m_second : m_viewKind == 3 ? m_pair : nullptr;
        if (extra != nullptr) {
            m_items[1].model = extra;
            items[1] = &m_items[1];
            count = 2;
        }
        DrawRenderItems(viewport, items, count, 0);
    }
    if (m_picture != nullptr) {
        m_picture->Render(this);
    }
    return true;
}

bool CCtlAvtShow::OnInput(const InputEvent& record) {
    return m_dragTurning && CCtlDragView::OnInput(record);
}

void CCtlAvtShow::OnFrame() {
    UpdateTip();
    if (m_main != nullptr && g_pMotionLibrary != nullptr) {
        // Waiting for idle lets a clip finish before the next random one is chosen. Without this
        // test a new clip would start every frame.
        const bool idle = !m_main->IsMotionPlaying();
        if (m_viewKind == 2 && m_pendingAction && idle) {
            if (CMotion* clip = g_pMotionLibrary->GetRandomMotion(static_cast<uint32_t>(m_action), m_male)) {
                m_main->PlayMotion(clip, 0, true, 0.0f, 0.0f);
            }
        } else if (m_viewKind == 5 && m_pendingObject && idle) {
            if (CMotion* clip = g_pMotionLibrary->GetRandomPetMotion(
                    static_cast<uint32_t>(m_objectKind), static_cast<uint32_t>(m_objectId))) {
                m_main->PlayMotion(clip, 0, m_objectBlend, 0.0f, 0.0f);
            }
        } else if (m_viewKind == 3 && m_pendingAction && idle) {
            if (CMotion* clip = g_pMotionLibrary->GetRandomMotion(static_cast<uint32_t>(m_action), m_male)) {
                m_main->PlayMotion(clip, 1, true, 0.0f, 0.0f);
            }
        }
    }
    // The picture label is created without a parent, so this control has to tick it here and draw
    // it in Render.
    if (m_picture != nullptr) {
        m_picture->OnFrame();
    }
    const float w = static_cast<float>(m_createRect.right - m_createRect.left);
    const float h = static_cast<float>(m_createRect.bottom - m_createRect.top);
    m_drawRect.left = static_cast<int32_t>(m_x - w * (m_scaleX - 1.0f) / 2.0f);
    m_drawRect.top = static_cast<int32_t>(m_y - h * (m_scaleY - 1.0f) / 2.0f);
    m_drawRect.right = static_cast<int32_t>(m_x + w * m_scaleX);
    m_drawRect.bottom = static_cast<int32_t>(m_y + h * m_scaleY);
}

// Turns drags into angles and zoom. The packed word holds x in the low and y in the high 16 bits:
// 0x00500064 is x 100, y 80.
void CCtlAvtShow::OnNotify(uint32_t code, uint32_t, uint32_t packed) {
    if (!m_dragTurning) {
        return;
    }
    float x = static_cast<float>(packed & 0xFFFF);
    float y = static_cast<float>(packed >> 16);
    ScreenToLocal(&x, &y);
    switch (code) {
    case DRAG_LEFT_MOVE: {
        // Offsets are measured from the press point, and only the change since the last message is
        // applied. Moving 10 and then 15 units from the press turns the yaw by -4 and then by
        // another -2 degrees.
        const float dx = x - m_leftPressX;
        const float dy = y - m_leftPressY;
        m_yaw -= (dx - m_lastDx) * 0.4f;
        // Pets can be turned but not tilted.
        if (m_viewKind != 5) {
            m_pitch -= (dy - m_lastDy) * 0.4f;
        }
        m_lastDx = dx;
        m_lastDy = dy;
        m_pitch = std::min(15.0f, std::max(-30.0f, m_pitch));
        break;
    }
    case DRAG_LEFT_END:
        // The next drag measures from a new press point, so a leftover offset would make the model
        // jump at its first move.
        m_lastDx = 0.0f;
        m_lastDy = 0.0f;
        break;
    case DRAG_RIGHT_MOVE: {
        const float dy = y - m_rightPressY;
        // Dragging down by 100 units lowers the zoom by 0.1; the clamp below keeps it between 0.8
        // and 1.2.
        m_zoom -= (dy - m_lastRightDy) * 0.001f;
        m_lastRightDy = dy;
        m_zoom = std::min(1.2f, std::max(0.8f, m_zoom));
        break;
    }
    case DRAG_RIGHT_END:
        m_lastRightDy = 0.0f;
        break;
    default:
        break;
    }
}

// Fits a picture into the control, centred and with its aspect ratio kept. The old picture goes
// first, so a null or empty name simply clears it. The size is looked up under the current UI
// folder, which callers therefore select beforehand.
void CCtlAvtShow::ShowPicture(const char* picture) {
    m_picture.reset();
    if (picture == nullptr || picture[0] == '\0' || g_pUIPicMgr == nullptr) {
        return;
    }
    uint32_t pw = 0;
    uint32_t ph = 0;
    g_pUIPicMgr->GetPictureSize((GetCurrentUIFolder() + picture).c_str(), &pw, &ph);
    const int32_t w = m_createRect.right - m_createRect.left;
    const int32_t h = m_createRect.bottom - m_createRect.top;
    // A picture without a size has no aspect ratio to keep.
    if (pw == 0 || ph == 0 || w <= 0 || h <= 0) {
        return;
    }
    RECT r{0, 0, w, h};
    // Compares the aspect ratios by cross-multiplying in 64 bits, which avoids rounding and
    // overflow. A 200x100 control with a 50x100 picture gives 20000 > 5000, so the height decides:
    // the width becomes 50 and the picture spans x 75 to 125.
    if (int64_t{w} * ph > int64_t{h} * pw) {
        const int32_t fit = static_cast<int32_t>(int64_t{h} * pw / ph);
        r.left = (w - fit) / 2;
        r.right = r.left + fit;
    } else {
        const int32_t fit = static_cast<int32_t>(int64_t{w} * ph / pw);
        r.top = (h - fit) / 2;
        r.bottom = r.top + fit;
    }
    auto label = std::make_unique<CCtlLabel>();
    if (label->Create(picture, &r, nullptr, -1)) {
        label->m_stretch = true;
        label->SetVisible(true);
        m_picture = std::move(label);
    }
}

// The pose is set after the model because SetModel switches it off. The prop's mesh goes into slot
// 1 of a common skeleton.
void CCtlAvtShow::ShowAsProp(int32_t meshItem, bool male) {
    SetCurrentArc("Datas\\daoju.bin");
    SetModelFile("daoju.hrc", male);
    SetPose(true);
    SetPartMesh(1, GetDressTable().Get(meshItem).displayModelName.c_str(), false);
}

void CCtlAvtShow::ShowOnMannequin(int slot, int32_t itemId) {
    SetPartMesh(slot, GetDressTable().Get(itemId).displayModelName.c_str(), IsGlowItem(itemId));
}

// Puts a garment on the shop body that suits its kind; kinds other than hand and shoes use the
// clothes body. The body is a shared skeleton, so no reference is released here.
void CCtlAvtShow::ShowClothes(uint32_t itemId, uint32_t kind, bool male) {
    CreateHierarchy();
    // Clothes meshes live beside the shop bodies: a prop or pet shown before has left its
    // own archive selected.
    SetCurrentArc("Datas\\Avatar.bin");
    const int body = kind == kPartHand    ? (male ? kMaleHand : kFemaleHand)
                     : kind == kPartShoes ? (male ? kMaleShoes : kFemaleShoes)
                                          : (male ? kMaleClothes : kFemaleClothes);
    SetModelResource(g_shopBodies[body], male);
    const int32_t id = static_cast<int32_t>(itemId);
    // These ids get a picture as well as the model, and Render draws the picture over it.
    if (InRange(itemId, 1421, 1432) || itemId == 2532 || itemId == 2533) {
        SetCurrentUIFolder("Item2D_Pack\\");
        ShowPicture(GetDressTable().Get(id).displayModelName.c_str());
    }
    if (m_main == nullptr) {
        return;
    }
    int slot = -1;
    if (kind == kPartOnePiece) {
        slot = 2;
    } else if (kind == kPartMask) {
        slot = 7;
    } else if (kind == kPartStarFace) {
        // The star face goes into slot 1 alone, with slots 0, 6 and 7 emptied around it. The
        // return skips the basic part that slot 1 normally brings along.
        for (int emptied : {0, 6, 7}) {
            m_main->SetPart(emptied, nullptr, 0);
        }
        ShowOnMannequin(1, id);
        return;
    } else if (kind < static_cast<uint32_t>(kAvatarSlotCount)) {
        slot = static_cast<int>(kind);
    }
    // Sets and kinds naming no slot address nothing: the parts stay cleared.
    if (slot < 0) {
        return;
    }
    ShowOnMannequin(slot, id);
    // Items in slots 1 and 6 are shown together with a basic part in slot 0: a man's slot 1 item
    // gets the mesh of kFirstBasicMale beside it.
    if (slot == 1 || slot == 6) {
        ShowOnMannequin(0, male ? kFirstBasicMale : kFirstBasicFemale);
    }
}

// Strips the current models first, so an empty item or an id outside the handled ranges, such as
// 400000, leaves no worn parts behind. The ranges are tested in ascending order, and the first
// three rely on it because they check only their upper bound.
void CCtlAvtShow::ShowItem(uint32_t itemId, bool male) {
    m_item = itemId;
    m_male = male;
    if (m_main != nullptr) {
        m_main->ClearParts();
    }
    if (m_second != nullptr) {
        m_second->ClearParts();
    }
    if (itemId == static_cast<uint32_t>(kEmptyItem)) {
        return;
    }
    const int32_t id = static_cast<int32_t>(itemId);
    // Ids from 0x80000000 up would be negative as table keys, so they are not looked up. Female
    // kinds lie kFemaleKindStep above the male ones; subtracting it lets both share the branches
    // in ShowClothes, with the sex taken from the parameter.
    uint32_t kind = itemId < 0x80000000u ? GetDressTable().Get(id).partKind : kNoPartKind;
    if (kind != kNoPartKind && kind >= kFemaleKindStep) {
        kind -= kFemaleKindStep;
    }
    m_viewKind = 0;
    ApplyModelPlacement();
    if (itemId < 100000) {
        ShowClothes(itemId, kind, male);
    } else if (itemId < 200000) {
        ShowAsProp(id, male);
    } else if (itemId < 300000) {
        const bool shop =
            g_pStateMgr != nullptr && g_pStateMgr->GetCurrentStateId() == kShopStateId;
        SetCurrentUIFolder(shop ? "Item2D_Pack_In_Shop\\" : "Item2D_Pack\\");
        ShowPicture(GetDressTable().Get(id).modelName.c_str());
    } else if (InRange(itemId, 600000, 619999)) {
        // Whole id ranges share one prop: 605000, for example, is drawn with the mesh of item
        // 100400.
        ShowAsProp(100400, male);
    } else if (InRange(itemId, 620000, 629999)) {
        ShowAsProp(100796, male);
    } else if (InRange(itemId, 630000, 639999)) {
        ShowAsProp(100798, male);
    } else if (itemId == 640001 || itemId == 640002) {
        ShowAsProp(100881, male);
    } else if (InRange(itemId, 1000000, 1009999)) {
        m_pet.petKind = id;
        m_pet.petValue = id;
        SetCurrentArc("Datas\\PetAvatar.bin");
        // Set before the model so that SetModelKeepPet picks up the pet's child avatar and the
        // placement uses the pet case. The pending object then makes OnFrame start the pet's
        // motions.
        m_viewKind = 5;
        SetModelKeepPet(CAvatar::CreatePet(&m_pet, 0));
        SetPendingObject(6, id, true, true);
    } else if (InRange(itemId, 1030000, 1039999)) {
        SetCurrentArc("Datas\\PetAvatar.bin");
        SetModelFile("1030000_all_headear.hrc", true);
        // Kind 7 is set before SetPose; together they select the larger item framing in PlaceRoot,
        // with scale 18 instead of 5.5.
        m_viewKind = 7;
        SetPose(true);
        SetPartMesh(1, GetPetDressTable().Get(id).displayModelName.c_str(), false);
    } else if (InRange(itemId, 1040000, 1059999)) {
        SetCurrentArc("Datas\\PetAvatar.bin");
        m_viewKind = 4;
        SetModelFile("chongwu_shop.hrc", male);
        PutOnPetItem(itemId < 1050000 ? 1 : 0, id, false, false);
    } else if (InRange(itemId, 1090000, 1099999)) {
        SetCurrentUIFolder("Item2D_Pack\\");
        ShowPicture(GetPetDressTable().Get(id).modelName.c_str());
    }
}

// Dresses the pet by kind and id range. Kinds 1 and 0 use a common mesh that takes its look from
// the item's texture, and textureOnly keeps the mesh already on. Every other combination is
// treated as a head-ear item.
void CCtlAvtShow::PutOnPetItem(int32_t kind, int32_t itemId, bool textureOnly, bool glow) {
    if (m_main == nullptr) {
        return;
    }
    const PetDressEntry entry = GetPetDressTable().Get(itemId);
    if (kind == 1 && itemId >= 1040000 && itemId <= 1049999) {
        if (!textureOnly) {
            CModel* mesh = LoadModel(GetPetDressTable().Get(1041000).modelName);
            m_main->SetPetPart(1, mesh, glow ? 1 : 0);
            if (mesh != nullptr) {
                mesh->Release();
            }
        }
        m_main->SetPartTexture(1, entry.modelName.c_str());
        return;
    }
    if (kind == 0 && itemId >= 1050000 && itemId <= 1059999) {
        static const int32_t kBodies[9] = {1010000, 1010001, 1010003, 1010002, 1010008,
                                           1010006, 1010007, 1010005, 1010004};
        // The entry's body number picks the pet body; one outside 0-8 puts no body on.
        const uint32_t body = entry.petKind;
        if (!textureOnly && body < 9) {
            CModel* mesh = LoadModel(GetPetDressTable().Get(kBodies[body]).modelName);
            m_main->SetPetPart(0, mesh, glow ? 1 : 0);
            if (mesh != nullptr) {
                mesh->Release();
            }
        }
        m_main->SetPartTexture(0, entry.modelName.c_str());
        return;
    }
    // The head-ear model rides on the main model.
    HeadEarRecord record;
    // Builds the table key from the item id: 1030001 gives 103000100 - 102999999 = 101. The
    // product is taken in 64 bits and range-checked, so a large id is turned away instead of
    // wrapping onto another row's key.
    const int64_t wide = int64_t{itemId} * 100 - 102999999;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        return;
    }
    if (!GetPetHeadEarTable().Find(static_cast<int32_t>(wide), &record)) {
        return;
    }
    HangHeadEar(GetPetDressTable().Get(record.modelItem).modelName, 0, record);
}

// Hangs the head-ear model that a pet entry wears. The key depends on the item and on the pet's
// value, and the test order matters: HeadEarKey has to fill the key before Find reads it. If a
// test fails, the second model stays as it was.
void CCtlAvtShow::AttachHeadEarModel(const CPetEntry& pet) {
    const int32_t item = pet.petItems[kPetPartHeadEar];
    int32_t key = 0;
    HeadEarRecord record;
    if (m_main == nullptr || item == 0 || item == kEmptyItem ||
        !HeadEarKey(item, pet.petValue, &key) || !GetPetHeadEarTable().Find(key, &record)) {
        return;
    }
    HangHeadEar(GetPetDressTable().Get(record.modelItem).modelName, 1, record);
}

// Replaces the second model with a head-ear avatar under the main one. m_main must not be null,
// which both callers check. No archive is selected here, so the right one has to be current. If
// the skeleton is missing, the old second model is already gone and none replaces it.
void CCtlAvtShow::HangHeadEar(const std::string& meshFile, int part, const HeadEarRecord& record) {
    DeleteModel(m_second);
    CSkeleton* skeleton = LoadSkeleton("1030000_all_headear.hrc");
    m_second = skeleton != nullptr ? CAvatar::Create(skeleton) : nullptr;
    if (skeleton != nullptr) {
        skeleton->Release();
    }
    if (m_second == nullptr) {
        return;
    }
    CModel* mesh = LoadModel(meshFile);
    m_second->SetPart(part, mesh, 0);
    if (mesh != nullptr) {
        mesh->Release();
    }
    m_main->SetHeadEarOffsets(record.offset[0], record.offset[1], record.offset[2],
                              record.angle[0], record.angle[1], record.angle[2], record.scale[0],
                              record.scale[1], record.scale[2]);
    // Hanging it under m_main is what DeleteModel tests for when it lets the main model take the
    // second one along.
    m_main->AddChild(m_second);
}

} // namespace Ctl2D
