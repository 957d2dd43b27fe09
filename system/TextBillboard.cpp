/*
 * Places a text in the scene and draws it turned to the camera. OnUpdate stores the world matrix,
 * OnCollect queues the node with its distance as sort key, and Render, called later, combines that
 * matrix with the camera's current one.
 */
#include "system/TextBillboard.h"

#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/FontMgr.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"

CTextBillboard::CTextBillboard() {
    lighting = false;
    bucket = 2;
    srcBlend = BLEND_SRCALPHA;
    dstBlend = BLEND_INVSRCALPHA;
    D3DXMatrixIdentity(&m_world);
}

void CTextBillboard::SetText(const std::string& text) {
    // Passing the result of GetText back in changes nothing.
    if (&text != &m_text) {
        m_text = text;
    }
}

void CTextBillboard::OnUpdate() {
    FacingWorldMatrix(*this, &m_world);
}

void CTextBillboard::OnCollect() {
    if (visible && g_pRenderQueue != nullptr) {
        sortKey = DistanceToEyeSq(*this);
        g_pRenderQueue->AddRenderable(this);
    }
}

void CTextBillboard::Render() {
    if (g_pRenderSysD3D == nullptr) {
        return;
    }
    ApplyRenderStates();
    // Turned towards the camera apart from the updated matrix: a frame drawn twice (read
    // back for a picture) must not turn it twice.
    D3DXMATRIX facing = m_world;
    if (g_pCameraMgr != nullptr) {
        // D3DX matrices act on row vectors, so the inverse view turns the text first and m_world
        // places it afterwards.
        D3DXMatrixMultiply(&facing, &g_pCameraMgr->GetInverseView(), &m_world);
    }
    g_pRenderSysD3D->SetWorldMatrix(&facing);
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->DrawText3D(font, m_text.c_str(), -1, nullptr, FONT_CENTER, colour,
                               outlineColour, outlineStyle);
    }
}
