#include "system/GlowFilter.h"

#include <cstring>

#include "platform/gfx/D3d9.h"
#include "platform/text/Gbk.h"
#include "system/HwBuffer.h"
#include "system/HwBufferMgrD3D.h"
#include "system/LogMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

CGlowFilter* g_pGlowFilter = nullptr;

namespace {

// Screen vertex with two texture coordinate pairs.
struct GlowVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u0, v0, u1, v1;
};
static_assert(sizeof(GlowVertex) == 36);
constexpr uint32_t kGlowFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2; // 0x244

// A quad of the blur: through the filter's own dynamic buffer, from memory without one.
void DrawQuad(CHwVtxBufferD3D* buffer, float w, float h, uint32_t colour, float du0, float dv0,
              float du1, float dv1) {
    const GlowVertex v[4] = {
        {-0.5f, -0.5f, 0, 1, colour, du0, dv0, du1, dv1},
        {w - 0.5f, -0.5f, 0, 1, colour, 1 + du0, dv0, 1 + du1, dv1},
        {-0.5f, h - 0.5f, 0, 1, colour, du0, 1 + dv0, du1, 1 + dv1},
        {w - 0.5f, h - 0.5f, 0, 1, colour, 1 + du0, 1 + dv0, 1 + du1, 1 + dv1},
    };
    IDirect3DDevice9* d = g_pRenderSysD3D->GetDevice();
    d->SetFVF(kGlowFvf);
    uint32_t first = 0;
    void* to = buffer != nullptr ? buffer->LockAppend(&first, 4) : nullptr;
    if (to == nullptr) {
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(GlowVertex));
        return;
    }
    std::memcpy(to, v, sizeof(v));
    buffer->Unlock();
    g_pRenderSysD3D->SetVertexBuffer(0, buffer);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

// The composite: a screen quad from the engine's screen-vertex ring.
void DrawScreenQuad(float w, float h, uint32_t colour) {
    const ScreenColorTexVertex v[4] = {{-0.5f, -0.5f, 0, 1, colour, 0, 0},
                                       {w - 0.5f, -0.5f, 0, 1, colour, 1, 0},
                                       {-0.5f, h - 0.5f, 0, 1, colour, 0, 1},
                                       {w - 0.5f, h - 0.5f, 0, 1, colour, 1, 1}};
    IDirect3DDevice9* d = g_pRenderSysD3D->GetDevice();
    d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    CHwVtxBufferD3D* ring = g_pHwBufferMgr != nullptr
                                ? g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatScreenColorTex)
                                : nullptr;
    uint32_t first = 0;
    void* to = ring != nullptr ? ring->LockAppend(&first, 4) : nullptr;
    if (to == nullptr) {
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenColorTexVertex));
        return;
    }
    std::memcpy(to, v, sizeof(v));
    ring->Unlock();
    g_pRenderSysD3D->SetVertexBuffer(0, ring);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

} // namespace

std::vector<uint8_t> CGlowFilter::Weights(uint32_t taps) {
    switch (taps) {
    case 3:
        return {70, 115, 70};
    case 5:
        return {13, 62, 105, 62, 13};
    case 7:
        return {2, 14, 61, 101, 61, 14, 2};
    default:
        return {};
    }
}

CGlowFilter::CGlowFilter(int textureSize, int taps, int spare) {
    (void)spare;
    g_pGlowFilter = this;
    m_size = textureSize > 0 ? static_cast<uint32_t>(textureSize) : 256;
    m_taps = taps > 0 ? static_cast<uint32_t>(taps) : 1;
    if (m_taps % 2 == 0) {
        ++m_taps;
    }
    if (m_taps > 7) {
        m_taps = 7;
    }
    CRenderSysD3D* rs = g_pRenderSysD3D;
    if (rs == nullptr || rs->GetDevice() == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    IDirect3DSurface9* back = nullptr;
    if (FAILED(rs->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) ||
        back == nullptr) {
        return;
    }
    D3DSURFACE_DESC desc{};
    const bool described = SUCCEEDED(back->GetDesc(&desc));
    back->Release();
    if (!described) {
        return;
    }
    g_pTextureMgr->CreateTexture(&m_textureA, "GuassianA", m_size, m_size, 1, desc.Format);
    g_pTextureMgr->CreateTexture(&m_textureB, "GuassianB", m_size, m_size, 1, desc.Format);
    if (m_textureA == 0 || m_textureB == 0) {
        return;
    }
    m_width = desc.Width;
    m_height = desc.Height;
    rs->AcquireStandInBackbuffer();
    m_standIn = true;
    m_weights = Weights(m_taps);
    const int half = static_cast<int>(m_taps / 2);
    for (int k = -half; k <= half; ++k) {
        const float o = static_cast<float>(k) / static_cast<float>(m_size);
        m_horizontal.push_back(Offset{o, 0});
        m_vertical.push_back(Offset{0, o});
    }
    if (g_pRenderStateBatchMgr != nullptr) {
        m_blurBlock = g_pRenderStateBatchMgr->CreateBlock(0, this);
        m_savedBlock = g_pRenderStateBatchMgr->CreateBlock(0, this);
        RecordStateBlock(m_blurBlock);
        RecordStateBlock(m_savedBlock);
    }
    if (g_pHwBufferMgr != nullptr) {
        m_quads = g_pHwBufferMgr->CreateVertexBuffer(
            sizeof(GlowVertex), 16, HWBUFFER_DYNAMIC | HWBUFFER_WRITEONLY, 0, false);
    }
    m_ready = true;
}

CGlowFilter::~CGlowFilter() {
    delete m_quads; // leaves the buffer manager's list
    // A block leaves the manager's list as it is deleted.
    delete m_blurBlock;
    delete m_savedBlock;
    if (m_standIn && g_pRenderSysD3D != nullptr) {
        g_pRenderSysD3D->ReleaseStandInBackbuffer();
    }
    if (g_pTextureMgr != nullptr) {
        if (m_textureA != 0) {
            g_pTextureMgr->ReleaseTexture(m_textureA);
        }
        if (m_textureB != 0) {
            g_pTextureMgr->ReleaseTexture(m_textureB);
        }
    }
    if (g_pGlowFilter == this) {
        g_pGlowFilter = nullptr;
    }
}

void CGlowFilter::RecordStateBlock(CRenderStateBlockD3D* block) {
    if (block == nullptr || g_pRenderSysD3D == nullptr) {
        return;
    }
    const uint32_t caps = g_pRenderSysD3D->GetCaps().maxSimultaneousTextures;
    m_stages = caps >= 2 ? 2 : 1;
    block->BeginBlock();
    if (block == m_blurBlock) {
        RecordBlur();
    } else {
        RecordSaved();
    }
    block->EndBlock();
}

void CGlowFilter::RecordBlur() {
    IDirect3DDevice9* d = g_pRenderSysD3D->GetDevice();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    for (uint32_t s = 0; s < m_stages; ++s) {
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (m_stages == 2) {
        // current colour + current alpha x texture colour: the second tap rides in alpha
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    } else {
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
}

void CGlowFilter::RecordSaved() {
    IDirect3DDevice9* d = g_pRenderSysD3D->GetDevice();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    for (uint32_t s = 0; s < m_stages; ++s) {
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
}

bool CGlowFilter::Blur(uint32_t source, uint32_t destination, const std::vector<Offset>& offsets) {
    IDirect3DDevice9* d = g_pRenderSysD3D->GetDevice();
    IDirect3DTexture9* target = g_pTextureMgr->GetTexture(destination);
    if (target == nullptr) {
        return false;
    }
    IDirect3DSurface9* level = nullptr;
    if (FAILED(target->GetSurfaceLevel(0, &level))) {
        return false;
    }
    const bool set = SUCCEEDED(d->SetRenderTarget(0, level));
    level->Release();
    if (!set) {
        return false;
    }
    for (uint32_t s = 0; s < m_stages; ++s) {
        g_pRenderSysD3D->SetTexture(s, source);
    }
    const float size = static_cast<float>(m_size);
    for (size_t i = 0; i < offsets.size(); i += m_stages) {
        // The first quad covers the whole target: written as it is, it is what adding it to
        // a cleared target gives, without the clear.
        if (i == 0) {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        }
        const uint32_t w0 = m_weights[i];
        if (m_stages == 1) {
            const uint32_t grey = 0xFF000000u | (w0 << 16) | (w0 << 8) | w0;
            DrawQuad(m_quads, size, size, grey, offsets[i].u, offsets[i].v, 0, 0);
        } else if (i + 1 < offsets.size()) {
            const uint32_t w1 = m_weights[i + 1];
            const uint32_t colour = (w1 << 24) | (w0 << 16) | (w0 << 8) | w0;
            DrawQuad(m_quads, size, size, colour, offsets[i].u, offsets[i].v, offsets[i + 1].u,
                     offsets[i + 1].v);
        } else {
            // A lone last tap: its second stage would add nothing (weight 0), so it is not
            // sampled.
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            DrawQuad(m_quads, size, size, (w0 << 16) | (w0 << 8) | w0, offsets[i].u, offsets[i].v,
                     0, 0);
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
        }
        if (i == 0) {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        }
    }
    return true;
}

void CGlowFilter::PostProcess() {
    if (!active || !enabled || !m_ready) {
        return;
    }
    CRenderSysD3D* rs = g_pRenderSysD3D;
    IDirect3DDevice9* d = rs->GetDevice();
    const char* fn = "CGlowFilter::PostProcess";
    rs->CopyFrmBufToTexture(m_textureA);
    IDirect3DSurface9* savedTarget = nullptr;
    IDirect3DSurface9* savedDepth = nullptr;
    d->GetRenderTarget(0, &savedTarget);
    d->GetDepthStencilSurface(&savedDepth);
    d->SetDepthStencilSurface(nullptr);
    if (m_taps > 1 && m_savedBlock != nullptr && m_blurBlock != nullptr) {
        m_savedBlock->Capture();
        m_blurBlock->Apply();
        Blur(m_textureA, m_textureB, m_horizontal);
        Blur(m_textureB, m_textureA, m_vertical);
        m_savedBlock->Apply();
    }
    if (savedTarget != nullptr && SUCCEEDED(d->SetRenderTarget(0, savedTarget))) {
        rs->SetBlendFunc(BLEND_ONE, BLEND_INVSRCALPHA);
        rs->SetTexture(0, m_textureA);
        DrawScreenQuad(static_cast<float>(m_width), static_cast<float>(m_height), kBlendColour);
    } else {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("不能将渲染目标恢复至先前状态"));
    }
    if (FAILED(d->SetDepthStencilSurface(savedDepth))) {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("不能恢复Z缓冲"));
    }
    if (savedDepth != nullptr) {
        savedDepth->Release();
    }
    if (savedTarget != nullptr) {
        savedTarget->Release();
    }
}
