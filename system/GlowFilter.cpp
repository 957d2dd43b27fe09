/*
 * Adds a blurred copy of the frame back over the frame. The constructor prepares two textures, the
 * list of blur reads, two state blocks and a vertex buffer, and sets m_ready only once the
 * textures exist; without it PostProcess does nothing. PostProcess copies the frame into texture
 * A, Blur sums shifted and weighted quads of A into texture B, and a screen-sized quad blends the
 * result over the saved render target. One state block sets up the blur and the other puts the
 * earlier states back, so they must be applied in that order around Blur.
 */
#include "system/GlowFilter.h"

#include <algorithm>
#include <cmath>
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
// Four position floats, a 4-byte colour and four texture floats make 16 + 4 + 16 = 36 bytes. The
// layout has to match kGlowFvf, and the size is the stride given to DrawPrimitiveUP.
static_assert(sizeof(GlowVertex) == 36);
constexpr uint32_t kGlowFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2; // 0x244

// A quad of the blur: through the filter's own dynamic buffer, from memory without one.
void DrawQuad(CHwVtxBufferD3D* buffer, float w, float h, uint32_t colour, float du0, float dv0,
              float du1, float dv1) {
    // Direct3D 9 puts pixel centres at whole coordinates, so the corners move by half a pixel to
    // line texels up with pixels. The blur offsets shift the texture coordinates, never the quad
    // itself.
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
    // Without a buffer, or when the lock fails, the same four vertices are drawn straight from
    // memory, so the quad is not lost.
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

// Each row sums to 255, so a blur neither brightens nor darkens the picture as a whole. Samples
// relies on that sum, and a count without a row gives an empty list there as well.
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

std::vector<CGlowFilter::Sample> CGlowFilter::Samples(uint32_t taps) {
    const std::vector<uint8_t> w = Weights(taps);
    if (w.empty()) {
        return {};
    }
    struct Read {
        float offset, weight;
    };
    // One axis, left half: neighbouring taps paired from the outside in, each pair read
    // once between its two texels; with an odd number of taps left of the centre, the
    // innermost pair takes half the centre tap (the mirrored pair takes the other half).
    const int half = static_cast<int>(taps / 2);
    // k is the tap's position relative to the centre: with 5 taps, k = -2 reads w[0] and k = 0
    // reads w[2].
    const auto weight = [&](int k) { return static_cast<float>(w[static_cast<size_t>(k + half)]); };
    // A linear read at k + b / (a + b) returns texels k and k + 1 mixed as a to b; multiplied by a
    // + b, that is both taps in one read. With 3 taps, the pair 70 and 57.5 gives offset -1 + 57.5
    // / 127.5 = -0.549 and weight 127.5.
    const auto pair = [](int k, float a, float b) {
        return Read{static_cast<float>(k) + b / (a + b), a + b};
    };
    std::vector<Read> axis;
    int k = -half;
    for (; k + 1 < 0; k += 2) {
        axis.push_back(pair(k, weight(k), weight(k + 1)));
    }
    // True for 3 and 7 taps, where one tap is left next to the centre. With 5 taps the loop ends
    // at k = 0 and the centre gets a read of its own below.
    const bool shared = k == -1;
    if (shared) {
        axis.push_back(pair(-1, weight(-1), weight(0) / 2));
    }
    // Mirrors the left half. i starts from the size before anything is appended and counts down,
    // so the mirrored reads are not mirrored again.
    for (size_t i = axis.size(); i-- > 0;) {
        axis.push_back(Read{-axis[i].offset, axis[i].weight});
    }
    if (!shared) {
        axis.insert(axis.begin() + static_cast<std::ptrdiff_t>(axis.size() / 2), Read{0, weight(0)});
    }
    // Both axes at once: every pair of reads, weighted by the product, rounded so that the
    // weights still sum to 255.
    std::vector<Sample> out;
    std::vector<float> exact;
    int sum = 0;
    for (const Read& y : axis) {
        for (const Read& x : axis) {
            const float e = x.weight * y.weight / 255.0f;
            exact.push_back(e);
            out.push_back(Sample{x.offset, y.offset, static_cast<uint8_t>(std::lround(e))});
            sum += out.back().weight;
        }
    }
    // Rounding can miss 255, so the largest read takes the difference. With 3 taps all four reads
    // are 127.5 * 127.5 / 255 = 63.75, rounded to 64; their sum is 256, so the first one becomes
    // 63.
    const size_t largest = static_cast<size_t>(
        std::max_element(exact.begin(), exact.end()) - exact.begin());
    out[largest].weight = static_cast<uint8_t>(out[largest].weight + (255 - sum));
    return out;
}

CGlowFilter::CGlowFilter(int textureSize, int taps, int spare) {
    (void)spare;
    // Registered before the early returns below, so the global is set even for a filter that never
    // becomes ready.
    g_pGlowFilter = this;
    m_size = textureSize > 0 ? static_cast<uint32_t>(textureSize) : 256;
    m_taps = taps > 0 ? static_cast<uint32_t>(taps) : 1;
    // The kernel needs a centre tap, so even counts go up by one before the limit of 7 applies: 4
    // becomes 5, and 8 becomes 9 and then 7.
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
    // GetBackBuffer added a reference. It is given back before the result is tested, so a failed
    // GetDesc does not keep the surface alive.
    back->Release();
    if (!described) {
        return;
    }
    g_pTextureMgr->CreateTexture(&m_textureA, "GuassianA", m_size, m_size, 1, desc.Format);
    g_pTextureMgr->CreateTexture(&m_textureB, "GuassianB", m_size, m_size, 1, desc.Format);
    // One texture may exist without the other; the destructor releases whichever id is not 0.
    if (m_textureA == 0 || m_textureB == 0) {
        return;
    }
    m_width = desc.Width;
    m_height = desc.Height;
    rs->AcquireStandInBackbuffer();
    m_standIn = true;
    m_samples = Samples(m_taps);
    // Offsets turn from texels into texture coordinates: with size 256, 0.549 becomes about
    // 0.0021.
    for (Sample& sample : m_samples) {
        sample.u /= static_cast<float>(m_size);
        sample.v /= static_cast<float>(m_size);
    }
    if (g_pRenderStateBatchMgr != nullptr) {
        m_blurBlock = g_pRenderStateBatchMgr->CreateBlock(0, this);
        m_savedBlock = g_pRenderStateBatchMgr->CreateBlock(0, this);
        // Both pointers have to be stored before this call, because RecordStateBlock tells the
        // blocks apart by comparing with m_blurBlock.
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
    // Two texture stages let one quad carry two reads. Blur steps through the samples by this same
    // number, so it has to agree with what the block was recorded for.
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
    // Each quad is added to the target as it is, its weight already multiplied in by the texture
    // stages.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    for (uint32_t s = 0; s < m_stages; ++s) {
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        // The reads fall between texels: filtered, they mix the two taps of each axis.
        d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Stage 0 hands the vertex alpha on unchanged, because it holds the weight of the second read
    // and not an opacity.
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

// Names the states that PostProcess captures before the blur and applies again after it. A state
// that RecordBlur changes but this list leaves out is not put back by the block.
void CGlowFilter::RecordSaved() {
    IDirect3DDevice9* d = g_pRenderSysD3D->GetDevice();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    for (uint32_t s = 0; s < m_stages; ++s) {
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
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

// Returns false before anything is drawn if the destination cannot be made the render target;
// PostProcess then shows the unblurred copy. The blur block must already be applied.
bool CGlowFilter::Blur(uint32_t source, uint32_t destination) {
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
    // The device holds its own reference to a bound target, so this one can go at once, whether or
    // not the call worked.
    level->Release();
    if (!set) {
        return false;
    }
    // The stages read the same texture and differ only in their coordinates.
    for (uint32_t s = 0; s < m_stages; ++s) {
        g_pRenderSysD3D->SetTexture(s, source);
    }
    const float size = static_cast<float>(m_size);
    // Three taps give 4 reads: two quads with two stages, four with one. Five taps give 9 reads,
    // so with two stages the fifth quad carries a single read.
    for (size_t i = 0; i < m_samples.size(); i += m_stages) {
        // The first quad covers the whole target: written as it is, it is what adding it to
        // a cleared target gives, without the clear.
        if (i == 0) {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        }
        const Sample& a = m_samples[i];
        const uint32_t w0 = a.weight;
        if (m_stages == 1) {
            const uint32_t grey = 0xFF000000u | (w0 << 16) | (w0 << 8) | w0;
            DrawQuad(m_quads, size, size, grey, a.u, a.v, 0, 0);
        } else if (i + 1 < m_samples.size()) {
            const Sample& b = m_samples[i + 1];
            // The first weight goes into the three colour channels and the second into alpha: 63
            // and 64 give 0x403F3F3F.
            const uint32_t colour = (uint32_t{b.weight} << 24) | (w0 << 16) | (w0 << 8) | w0;
            DrawQuad(m_quads, size, size, colour, a.u, a.v, b.u, b.v);
        } else {
            // A lone last read: its second stage would add nothing (weight 0), so it is not
            // sampled.
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            DrawQuad(m_quads, size, size, (w0 << 16) | (w0 << 8) | w0, a.u, a.v, 0, 0);
            // Puts the two-read setup of the blur block back after the single read.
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
    // Must come before the target changes, as the blur and the composite both work from this copy.
    rs->CopyFrmBufToTexture(m_textureA);
    IDirect3DSurface9* savedTarget = nullptr;
    IDirect3DSurface9* savedDepth = nullptr;
    // Both Get calls add a reference, which the Release calls at the end give back.
    d->GetRenderTarget(0, &savedTarget);
    d->GetDepthStencilSurface(&savedDepth);
    // With no depth surface bound, the quads are neither depth-tested nor written to depth.
    d->SetDepthStencilSurface(nullptr);
    // The blur reads the copy in A and leaves the glow in B.
    uint32_t glow = m_textureA;
    // With one tap, a missing block or a failed Blur, glow stays on A and the plain copy is
    // blended instead.
    if (m_taps > 1 && m_savedBlock != nullptr && m_blurBlock != nullptr) {
        m_savedBlock->Capture();
        m_blurBlock->Apply();
        if (Blur(m_textureA, m_textureB)) {
            glow = m_textureB;
        }
        // Runs after a failed Blur too, since the blur states were applied either way.
        m_savedBlock->Apply();
    }
    if (savedTarget != nullptr && SUCCEEDED(d->SetRenderTarget(0, savedTarget))) {
        // The source is added whole and the frame is scaled by 1 - source alpha. Where that alpha
        // is the 0x60 of kBlendColour, 96 / 255 = 0.376, about 62% of the frame remains.
        rs->SetBlendFunc(BLEND_ONE, BLEND_INVSRCALPHA);
        rs->SetTexture(0, glow);
        DrawScreenQuad(static_cast<float>(m_width), static_cast<float>(m_height), kBlendColour);
    } else {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("不能将渲染目标恢复至先前状态"));
    }
    // savedDepth may be null if no depth surface was bound; passing null then restores just that.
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
