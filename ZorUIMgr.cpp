#include "ZorUIMgr.h"

#include <cstring>

#include "2DControl/NoticeBoxDlg.h"
#include "2DControl/UIDrawList.h"
#include "system/ClientConfig.h"
#include "system/RenderSysD3D.h"

CZorUIMgr* g_pZorUIMgr = nullptr;

namespace {

std::string g_currentUIFolder;

} // namespace

const std::string& GetCurrentUIFolder() {
    return g_currentUIFolder;
}

void SetCurrentUIFolder(const std::string& folder) {
    if (folder != g_currentUIFolder) {
        g_currentUIFolder = folder;
    }
}

void SetCurrentUIFolderFromPath(const char* layoutPath) {
    if (layoutPath == nullptr) {
        return;
    }
    const char* slash = std::strrchr(layoutPath, '\\');
    SetCurrentUIFolder(slash != nullptr ? std::string(layoutPath, slash + 1) : std::string());
}

CZorUIMgr::CZorUIMgr() {
    D3DXMatrixIdentity(&m_projection);
    g_pZorUIMgr = this;
}

CZorUIMgr::~CZorUIMgr() {
    CloseMessageBox();
    Shutdown();
    if (g_pZorUIMgr == this) {
        g_pZorUIMgr = nullptr;
    }
}

void CZorUIMgr::Initialize() {
    if (m_drawList == nullptr) {
        m_drawList = new CUIDrawList;
    }
    CUIDrawList::SetInstance(m_drawList);
}

void CZorUIMgr::Shutdown() {
    CloseMessageBox();
    HideTip();
    if (m_drawList != nullptr) {
        if (CUIDrawList::Instance() == m_drawList) {
            CUIDrawList::SetInstance(nullptr);
        }
        delete m_drawList;
        m_drawList = nullptr;
    }
}

void CZorUIMgr::Update() {
    if (m_messageBox && m_messageBox->IsClosed()) {
        CloseMessageBox();
    }
}

void CZorUIMgr::ShowTip(int32_t x, int32_t y, CCtlBase* tip) {
    if (tip == nullptr) {
        return;
    }
    m_tip = tip;
    m_tipX = x;
    m_tipY = y;
    ++m_tipsShown;
}

void CZorUIMgr::HideTip() {
    m_tip = nullptr;
}

void CZorUIMgr::SetProjection(float layer) {
    CRenderSysD3D* render = g_pRenderSysD3D;
    if (render == nullptr) {
        return;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    render->SetViewMatrix(&identity);
    const float width =
        g_pClientConfig != nullptr ? static_cast<float>(g_pClientConfig->width) : 800.0f;
    const float height =
        g_pClientConfig != nullptr ? static_cast<float>(g_pClientConfig->height) : 600.0f;
    const float nearPlane = -1024.0f * layer;
    D3DXMatrixOrthoOffCenterLH(&m_projection, 0.0f, width, height, 0.0f, nearPlane,
                               nearPlane + 1024.0f);
    render->SetProjectionMatrix(&m_projection);
    render->SetLighting(false);
    render->SetDepthState(false, false);
    render->SetAlphaTest(CMP_ALWAYS, 0);
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    render->SetTextureAddress(0, TADDRESS_CLAMP);
    if (m_drawList != nullptr) {
        m_drawList->SetBatching(false);
        m_drawList->Clear();
    }
}

CNoticeBoxDlg* CZorUIMgr::MessageBox(int type, bool param) {
    CloseMessageBox();
    m_messageBox = new CNoticeBoxDlg(type, param);
    ++m_messageBoxesOpened;
    return m_messageBox;
}

void CZorUIMgr::SetMessageText(const char* text) {
    if (m_messageBox) {
        m_messageBox->SetText(text);
    }
}

void CZorUIMgr::CloseMessageBox() {
    delete m_messageBox;
    m_messageBox = nullptr;
}
