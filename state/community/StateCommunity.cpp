/*
 * Runs the community square: it loads the pictures, builds the 3-D scene and its camera, and binds
 * six layout controls to click and hover handlers. A click either fills a dialog slot or starts a
 * departure with a state number. MainStep polls the slots every frame, empties those whose dialog
 * has ended and steps the departure last. Network messages go to m_pushes first, which calls back
 * through the Owner overrides and so fills the same slots as the clicks.
 */
#include "state/community/StateCommunity.h"

#include "ZorUIMgr.h"
#include "character/StageScene.h"
#include "data/MailBox.h"
#include "platform/net/Netvio.h"
#include "state/OwnedDialog.h"
#include "state/ScreenUi.h"
#include "state/community/FamilyDlg.h"
#include "state/community/GamingDlg.h"
#include "state/community/MailDlg.h"
#include "state/community/MerryDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/dialog/RoomDialogs.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/ModelNode.h"
#include "system/RenderQueue.h"
#include "system/UIPicMgr.h"

namespace {

// PreLoad and Leave both walk this list, so a folder added here is loaded and unloaded in balance.
constexpr const char* kCommunityFolders[] = {"StateCommunity\\", "MerryDlg\\", "FamilyDlg\\",
                                             "FamilyDlg\\Emblem\\", "GamingDlg\\"};
// In radians: 68 * pi / 180 = 1.186824. Leave puts back kDefaultFov because the camera manager
// outlives this state.
constexpr float kSquareFov = 1.1868240f; // 68 degrees
constexpr float kDefaultFov = 0.7853982f; // 45 degrees

} // namespace

CStateCommunity::CStateCommunity() {
    ShowSmallLoadingPicture();
}

CStateCommunity::~CStateCommunity() {
    DeleteDialogs();
    m_scene.reset();
    // The manager holds a plain pointer to the camera, so it is cleared before m_camera frees the
    // object. After Leave m_camera is already null and this changes nothing.
    if (g_pCameraMgr != nullptr && g_pCameraMgr->currentCamera == m_camera.get()) {
        g_pCameraMgr->currentCamera = nullptr;
    }
    m_camera.reset();
    ReleaseLoadingPictures();
}

void CStateCommunity::PreLoad() {
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : kCommunityFolders) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
}

void CStateCommunity::Initialize() {
    m_scene = std::make_unique<CStageScene>(CStageScene::kCommunity);
    if (g_pRenderQueue != nullptr && m_scene->root != nullptr) {
        g_pRenderQueue->GetRoot()->AddChild(m_scene->root);
    }
    // Only object 15 turns at rest: the buildings move while hovered.
    for (uint32_t k = 0; k < 15 && k < m_scene->GetObjectCount(); ++k) {
        // The cast passes over nodes that are not models, and the count test in the loop allows a
        // scene with fewer than 15 objects.
        if (auto* node = dynamic_cast<CModelNode*>(m_scene->nodes[k])) {
            node->StopMotion();
        }
    }
    m_camera = std::make_unique<CCamera>(D3DXVECTOR3(280.83f, 250.0f, -724.04f),
                                         D3DXVECTOR3(18.006f, 0.0f, 226.939f));
    if (g_pCameraMgr != nullptr) {
        // The state keeps ownership of the camera, so the manager must be moved off it before
        // m_camera is reset.
        g_pCameraMgr->ChangeCamera(m_camera.get());
        g_pCameraMgr->fieldOfView = kSquareFov;
        g_pCameraMgr->projectionDirty = 1;
    }
    CMsg ask;
    // Sent ahead of the UI manager test, so the request goes out even when no screen can be
    // opened.
    ask.ID(6000) << uint32_t{0};
    screenui::Send(ask, 1);
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen(kLayout);
    SetCurrentUIFolder("StateCommunity\\");
    g_pZorUIMgr->CloseMessageBox();
    // Clicks take no arguments while hovers take the control and the left flag, hence two member
    // pointer types in one row.
    struct Binding {
        const char* name;
        void (CStateCommunity::*click)();
        void (CStateCommunity::*hover)(uintptr_t, uintptr_t);
    };
    const Binding bindings[] = {
        {"building", &CStateCommunity::OnBuildingClick, &CStateCommunity::OnBuildingHover},
        {"exit", &CStateCommunity::OnExitClick, &CStateCommunity::OnExitHover},
        {"family", &CStateCommunity::OnFamilyClick, &CStateCommunity::OnFamilyHover},
        {"myhouse", &CStateCommunity::OnMyHouseClick, &CStateCommunity::OnMyHouseHover},
        {"ranking", &CStateCommunity::OnRankingClick, &CStateCommunity::OnRankingHover},
        {"wedding", &CStateCommunity::OnWeddingClick, &CStateCommunity::OnWeddingHover},
    };
    for (const Binding& b : bindings) {
        screenui::Bind(b.name, 2, MakeMemberDelegate(this, b.click));
        screenui::Bind(b.name, 5, MakeMemberDelegate(this, b.hover));
    }
    g_pZorUIMgr->FadeBackIn();
}

void CStateCommunity::MainStep() {
    // AnyDialogOpen is read before the slots are stepped, so a dialog that ends in this frame
    // still blocks the pet result, which opens in the next frame at the earliest.
    m_pushes.ShowPendingPetResult(AnyDialogOpen());
    if (StepDialog(m_petResult)) {
        m_petResult.reset();
    }
    if (m_scene) {
        m_scene->Update();
    }
    if (StepDialog(m_merry)) {
        m_merry.reset();
        // Plays the pointer-left event (second argument 1) for the building whose dialog has just
        // ended.
        OnWeddingHover(0, 1);
    }
    if (StepDialog(m_family)) {
        m_family.reset();
        OnFamilyHover(0, 1);
    }
    if (StepDialog(m_gaming)) {
        // Read before the reset, which frees the dialog holding the flag.
        const bool toMail = m_gaming->mailRequested;
        m_gaming.reset();
        if (toMail) {
            // Made once the card game dialog is gone, as the dialog screen holds one layout; the
            // mail slot below already steps it in this frame.
            m_mail = std::make_unique<CMailDlg>();
        }
        OnBuildingHover(0, 1);
    }
    if (StepDialog(m_mail)) {
        m_mail.reset();
        // Closing the mail leads back to the card game dialog it was opened from. That slot was
        // passed above, so its first step comes next frame.
        OnBuildingClick();
    }
    StepRoomPasswordDialog(m_password, m_passwordRoom);
    m_departure.Step();
}

void CStateCommunity::Leave() {
    m_scene.reset();
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->fieldOfView = kDefaultFov;
        g_pCameraMgr->projectionDirty = 1;
        // Must come before m_camera.reset(), or the manager would be left with a freed camera.
        g_pCameraMgr->UseDefaultCamera();
    }
    m_camera.reset();
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : kCommunityFolders) {
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
    if (g_pMailBox != nullptr) {
        g_pMailBox->Clear();
    }
    DeleteDialogs();
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ClearStateScreen();
    }
}

// Called by both Leave and the destructor; resetting an empty slot does nothing. A new dialog slot
// has to be added here, in AnyDialogOpen and in OpenPasswordDialog.
void CStateCommunity::DeleteDialogs() {
    m_merry.reset();
    m_family.reset();
    m_gaming.reset();
    m_mail.reset();
    m_password.reset();
    m_petResult.reset();
}

void CStateCommunity::OnNetMessage(CMsg& msg) {
    m_pushes.OnNetMessage(msg);
    // m_pushes has already read from the message, so the dialogs get it rewound. The password and
    // pet result dialogs receive no messages.
    ForwardRewound(msg, m_merry, m_family, m_gaming, m_mail);
}

bool CStateCommunity::AnyDialogOpen() const {
    return m_merry || m_family || m_gaming || m_mail || m_password || m_petResult;
}

void CStateCommunity::OpenPasswordDialog(int32_t roomId) {
    // The dialog screen holds one layout: the password dialog takes it.
    m_merry.reset();
    m_family.reset();
    m_gaming.reset();
    m_mail.reset();
    m_petResult.reset();
    // The dialog is not told its room; MainStep passes this number to StepRoomPasswordDialog
    // instead.
    m_passwordRoom = roomId;
    m_password = std::make_unique<CPasswordDlg>();
}

// Reached through ShowPendingPetResult, which holds back while a dialog is open, so unlike
// OpenPasswordDialog it has no slots to clear.
void CStateCommunity::OpenPetResult(int32_t count, const uint32_t (&items)[5]) {
    m_petResult = std::make_unique<CRiskResultDlg>(count, items);
}

void CStateCommunity::LeaveForRoom() {
    m_departure.Start(6);
}

void CStateCommunity::OnExitClick() {
    m_departure.Start(3);
}

void CStateCommunity::OnEscape() {
    m_departure.Start(3);
}

void CStateCommunity::OnMyHouseClick() {
    m_departure.Start(14);
}

void CStateCommunity::OnRankingClick() {
    if (g_pClientConfig != nullptr) {
        // Set before the departure to state 16; without a config the departure still starts.
        g_pClientConfig->webPageCode = 4;
    }
    m_departure.Start(16);
}

void CStateCommunity::OnBuildingClick() {
    // Keeps a dialog that is already open, with its contents, on a repeated click.
    if (!m_gaming) {
        m_gaming = std::make_unique<CGamingDlg>();
    }
}

void CStateCommunity::OnFamilyClick() {
    if (!m_family) {
        m_family = std::make_unique<CFamilyDlg>();
    }
}

void CStateCommunity::OnWeddingClick() {
    if (!m_merry) {
        m_merry = std::make_unique<CMerryDlg>();
    }
}
