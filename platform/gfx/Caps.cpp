/*
 * Builds the capability record from the shared device limits plus the texture size the caller
 * passes in.
 */
#include "platform/gfx/Caps.h"

#include "platform/gfx/DeviceState.h"

namespace gfx {

void FillCaps(D3DCAPS9* caps, uint32_t maxTextureSize) {
    // Fields not assigned below keep their zero defaults, and the whole-record assignment at the
    // end replaces whatever the caller's record held.
    D3DCAPS9 c;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    c.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    c.MaxTextureWidth = maxTextureSize;
    c.MaxTextureHeight = maxTextureSize;
    c.MaxTextureAspectRatio = maxTextureSize;
    c.MaxAnisotropy = 1;
    c.MaxTextureBlendStages = kCombinedStages;
    c.MaxSimultaneousTextures = kCombinedStages;
    c.MaxActiveLights = kMaxLights;
    c.MaxUserClipPlanes = kMaxClipPlanes;
    // Indexed vertex blending is done on the CPU, with every world matrix.
    c.MaxVertexBlendMatrices = 4;
    // This is the highest index, not a count: 256 matrices give 255.
    c.MaxVertexBlendMatrixIndex = kWorldMatrixCount - 1;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 1;
    *caps = c;
}

} // namespace gfx
