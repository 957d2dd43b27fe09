#include "state/community/StateCommunity.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "2DControl/BGMgr.h"
#include "ZorUIMgr.h"
#include "character/StageScene.h"
#include "data/MailBox.h"
#include "platform/net/Netvio.h"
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
#include "system/StateMgr.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* kCommunityFolders[] = {"StateCommunity\\", "MerryDlg\\", "FamilyDlg\\",
                                             "FamilyDlg\\Emblem\\", "GamingDlg\\"};
constexpr float kSquareFov = 1.1868240f; // 68 degrees
constexpr float kDefaultFov = 0.7853982f; // 45 degrees

} // namespace

CStateCommunity::CStateCommunity() {
    SetCurrentArc("Datas\\Loading.bin");
    if (g_pTextureMgr != nullptr) {
        char name[32];
        std::snprintf(name, sizeof name, "LoadingS_%d.png", std::rand() % 4 + 1);
        uint32_t handle = 0;
        g_pTextureMgr->LoadTexture(&handle, name, 1, true);
        if (handle != 0) {
            m_loadingPictures.push_back(handle);
            DrawLoadingImage(0, 2, 8);
        }
    }
}

CStateCommunity::~CStateCommunity() {
    DeleteDialogs();
    m_scene.reset();
    if (g_pCameraMgr != nullptr && g_pCameraMgr->currentCamera == m_camera.get()) {
        g_pCameraMgr->currentCamera = nullptr;
    }
    m_camera.reset();
    if (g_pTextureMgr != nullptr) {
        for (uint32_t h : m_loadingPictures) {
            g_pTextureMgr->ReleaseTexture(h);
        }
    }
    m_loadingPictures.clear();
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
        if (auto* node = dynamic_cast<CModelNode*>(m_scene->nodes[k])) {
            node->StopMotion();
        }
    }
    m_camera = std::make_unique<CCamera>(D3DXVECTOR3(280.83f, 250.0f, -724.04f),
                                         D3DXVECTOR3(18.006f, 0.0f, 226.939f));
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ChangeCamera(m_camera.get());
        g_pCameraMgr->fieldOfView = kSquareFov;
        g_pCameraMgr->projectionDirty = 1;
    }
    CMsg ask;
    ask.ID(6000) << uint32_t{0};
    screenui::Send(ask, 1);
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen(kLayout);
    SetCurrentUIFolder("StateCommunity\\");
    g_pZorUIMgr->CloseMessageBox();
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

template <class D> bool CStateCommunity::StepDialog(std::unique_ptr<D>& slot) {
    if (!slot) {
        return false;
    }
    slot->Show();
    return slot->IsClosed();
}

void CStateCommunity::MainStep() {
    int32_t count = 0;
    uint32_t items[5] = {};
    if (m_pushes.PetResultPending() && !AnyDialogOpen() &&
        m_pushes.TakePendingPetResult(count, items)) {
        OpenPetResult(count, items);
    }
    if (StepDialog(m_petResult)) {
        m_petResult.reset();
    }
    if (m_scene) {
        m_scene->Update();
    }
    if (StepDialog(m_merry)) {
        m_merry.reset();
        OnWeddingHover(0, 1);
    }
    if (StepDialog(m_family)) {
        m_family.reset();
        OnFamilyHover(0, 1);
    }
    if (StepDialog(m_gaming)) {
        const bool toMail = m_gaming->mailRequested;
        m_gaming.reset();
        if (toMail) {
            m_mail = std::make_unique<CMailDlg>();
        }
        OnBuildingHover(0, 1);
    }
    if (StepDialog(m_mail)) {
        m_mail.reset();
        OnBuildingClick();
    }
    if (StepDialog(m_password)) {
        const std::string password = m_password->GetPassword();
        if (!password.empty()) {
            CMsg join;
            join.ID(3002) << static_cast<uint32_t>(m_passwordRoom) << password;
            screenui::Send(join, 1);
        }
        m_password.reset();
    }
    if (m_leaveRequested != 0 && g_pZorUIMgr != nullptr && g_pZorUIMgr->IsFading() &&
        g_pZorUIMgr->IsFadeDone()) {
        if (m_changeBackground != 0 && g_pBGMgr != nullptr) {
            g_pBGMgr->SetType(m_nextState);
        }
        if (g_pStateMgr != nullptr) {
            g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
        }
    }
}

void CStateCommunity::Leave() {
    m_scene.reset();
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->fieldOfView = kDefaultFov;
        g_pCameraMgr->projectionDirty = 1;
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
    // Each open dialog reads the message from its start.
    if (m_merry) {
        msg.Clear();
        m_merry->OnNetMessage(msg);
    }
    if (m_family) {
        msg.Clear();
        m_family->OnNetMessage(msg);
    }
    if (m_gaming) {
        msg.Clear();
        m_gaming->OnNetMessage(msg);
    }
    if (m_mail) {
        msg.Clear();
        m_mail->OnNetMessage(msg);
    }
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
    m_passwordRoom = roomId;
    m_password = std::make_unique<CPasswordDlg>();
}

void CStateCommunity::OpenPetResult(int32_t count, const uint32_t (&items)[5]) {
    m_petResult = std::make_unique<CRiskResultDlg>(count, items);
}

void CStateCommunity::LeaveForRoom() {
    StartLeaving(6);
}

void CStateCommunity::StartLeaving(int32_t next) {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
        g_pZorUIMgr->MessageBox(0, false);
    }
    m_nextState = next;
    m_changeBackground = 1;
    m_leaveRequested = 1;
}

void CStateCommunity::OnExitClick() {
    StartLeaving(3);
}

void CStateCommunity::OnEscape() {
    StartLeaving(3);
}

void CStateCommunity::OnMyHouseClick() {
    StartLeaving(14);
}

void CStateCommunity::OnRankingClick() {
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->webPageCode = 4;
    }
    StartLeaving(16);
}

void CStateCommunity::OnBuildingClick() {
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
