#include "data/BannerDraw.h"

#include "platform/clock/Utilix.h"
#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/D3d9.h"
#include "system/FontMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"

namespace banner {

namespace {

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

template <class V>
V* Append(uint32_t format, uint32_t count, CHwVtxBufferD3D** buffer, uint32_t* first) {
    *buffer = g_pHwBufferMgr != nullptr ? g_pHwBufferMgr->GetDynamicVertexBuffer(format) : nullptr;
    if (*buffer == nullptr) {
        return nullptr;
    }
    return static_cast<V*>((*buffer)->LockAppend(first, count));
}

} // namespace

uint32_t Now() {
    ILocalTime* clock = g_pKernel != nullptr ? g_pKernel->GetLocalTime() : nullptr;
    return clock != nullptr ? clock->GetTime() : 0;
}

uint32_t LineWidth(uint32_t font, const char* text, int32_t length) {
    if (g_pFontMgr == nullptr || text == nullptr) {
        return 0;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (g_pFontMgr->MeasureText(font, text, length, FONT_SINGLELINE | FONT_VCENTER, &width,
                                &height) < 0) {
        return 0;
    }
    return width > 0 ? static_cast<uint32_t>(width) : 0;
}

void DrawQuad(const QuadCorners& at, uint32_t colour, uint32_t texture, float u, float v) {
    CRenderSysD3D* render = g_pRenderSysD3D;
    if (render == nullptr || render->GetDevice() == nullptr) {
        return;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    render->SetWorldMatrix(&identity);
    CHwVtxBufferD3D* buffer = nullptr;
    uint32_t first = 0;
    if (texture == 0) {
        auto* q = Append<ColourVertex>(VertexFormatXyzColor, 4, &buffer, &first);
        if (q == nullptr) {
            return;
        }
        q[0] = {at.left, at.top, 0.0f, colour};
        q[1] = {at.right, at.top, 0.0f, colour};
        q[2] = {at.left, at.bottom, 0.0f, colour};
        q[3] = {at.right, at.bottom, 0.0f, colour};
        buffer->Unlock();
        render->SetTexture(0, 0);
        render->SetVertexBuffer(0, buffer);
        render->GetDevice()->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    } else {
        auto* q = Append<TexturedVertex>(VertexFormatXyzColorTex, 4, &buffer, &first);
        if (q == nullptr) {
            return;
        }
        q[0] = {at.left, at.top, 0.0f, colour, 0.0f, 0.0f};
        q[1] = {at.right, at.top, 0.0f, colour, u, 0.0f};
        q[2] = {at.left, at.bottom, 0.0f, colour, 0.0f, v};
        q[3] = {at.right, at.bottom, 0.0f, colour, u, v};
        buffer->Unlock();
        render->SetTexture(0, texture);
        render->SetVertexBuffer(0, buffer);
        render->GetDevice()->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }
    render->GetDevice()->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

} // namespace banner
