/*
 * Turns a flexible vertex format into byte offsets by walking the parts in their fixed order and
 * adding up sizes, and works out how many vertices a draw consumes. A position, a normal, a
 * diffuse colour and one set of two floats end up at 0, 12, 24 and 28, with a size of 36.
 */
#include "platform/gfx/VertexLayout.h"

namespace gfx {

bool DescribeFvf(uint32_t fvf, VertexLayout* layout) {
    VertexLayout l;
    uint32_t offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        l.pretransformed = true;
        offset = 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        // The position codes go up in steps of 2 from XYZRHW, so XYZB1 gives 1 and XYZB5 gives 5.
        l.betas = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2;
        l.lastBetaIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        offset = 12 + 4 * l.betas;
        break;
    default:
        return false;
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normal = static_cast<int32_t>(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        // The point size is not recorded, but its bytes must be counted or the later offsets would
        // be wrong.
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = static_cast<int32_t>(offset);
        offset += 4;
    }
    l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The layout has room for eight sets. On failure the caller's layout stays unchanged.
    if (l.texCount > 8) {
        return false;
    }
    for (uint32_t i = 0; i < l.texCount; ++i) {
        // Two bits per set above bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr uint32_t kSizes[4] = {2, 3, 4, 1};
        l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
        l.tex[i] = static_cast<int32_t>(offset);
        offset += 4 * l.texSize[i];
    }
    l.size = offset;
    *layout = l;
    return true;
}

uint32_t VerticesFor(D3DPRIMITIVETYPE type, uint32_t primitives) {
    switch (type) {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    // Each triangle after the first adds one vertex: 4 triangles take 6.
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    }
    return 0;
}

} // namespace gfx
