/*
 * Turns the engine's render-state values into Direct3D 9 ones and sends a drawable's own states to
 * the render system. Where both enumerations run in the same order a fixed offset is enough; where
 * they differ a switch maps each value.
 */
#include "system/RenderState.h"

#include "platform/gfx/D3d9Defs.h"
#include "system/RenderSysD3D.h"

namespace {

// The filler value of Direct3D 9 enumerations, which names no real state.
constexpr uint32_t kForceDword = 0x7FFFFFFF;

} // namespace

uint32_t ToD3DBlend(BlendFactor factor) {
    if (factor < BLEND_ZERO || factor > BLEND_INVDESTCOLOR) {
        return kForceDword;
    }
    // Direct3D counts from 1 in the same order: BLEND_SRCALPHA, 4, becomes 5.
    return static_cast<uint32_t>(factor) + D3DBLEND_ZERO;
}

uint32_t ToD3DCompare(CompareFunc func) {
    // The orders differ, so no offset would work: CMP_ALWAYS is 1 here but 8 in Direct3D.
    switch (func) {
    case CMP_NEVER:
        return D3DCMP_NEVER;
    case CMP_ALWAYS:
        return D3DCMP_ALWAYS;
    case CMP_LESS:
        return D3DCMP_LESS;
    case CMP_LESSEQUAL:
        return D3DCMP_LESSEQUAL;
    case CMP_EQUAL:
        return D3DCMP_EQUAL;
    case CMP_NOTEQUAL:
        return D3DCMP_NOTEQUAL;
    case CMP_GREATEREQUAL:
        return D3DCMP_GREATEREQUAL;
    case CMP_GREATER:
        return D3DCMP_GREATER;
    }
    return 0;
}

uint32_t ToD3DCull(CullMode mode) {
    return static_cast<uint32_t>(mode) + 1;
}

uint32_t ToD3DAddress(TextureAddress address) {
    if (address < TADDRESS_WRAP || address > TADDRESS_CLAMP) {
        return kForceDword;
    }
    return static_cast<uint32_t>(address) + D3DTADDRESS_WRAP;
}

uint32_t ToD3DSamplerState(SamplerStateKind kind) {
    // Direct3D numbers the magnification filter before the minification one, the reverse of the
    // order here.
    switch (kind) {
    case SAMP_MINFILTER:
        return D3DSAMP_MINFILTER;
    case SAMP_MAGFILTER:
        return D3DSAMP_MAGFILTER;
    case SAMP_MIPFILTER:
        return D3DSAMP_MIPFILTER;
    }
    return kForceDword;
}

uint32_t ToD3DFilter(TextureFilter filter) {
    if (filter < TEXF_NONE || filter > TEXF_ANISOTROPIC) {
        return kForceDword;
    }
    // The numbers agree from none to anisotropic, so no offset is added.
    return static_cast<uint32_t>(filter);
}

uint32_t ToD3DBlendOp(BlendOp op) {
    return static_cast<uint32_t>(op) + D3DBLENDOP_ADD;
}

// Sets every state listed here, even at its default, so a drawable doesn't inherit these from the
// one before. The render system must already exist.
void CRenderable::ApplyRenderStates() {
    CRenderSysD3D* render = g_pRenderSysD3D;
    render->SetBlendFunc(srcBlend, dstBlend);
    render->SetDepthBias(depthBias);
    render->SetDepthState(zTest, zWrite);
    render->SetLighting(lighting);
    render->SetAlphaTest(alphaFunc, alphaRef);
    render->SetCullMode(cullMode);
}
