// Where each part of a vertex lies, from its flexible vertex format.
#pragma once

#include <cstdint>

#include "platform/gfx/D3d9Defs.h"

namespace gfx {

struct VertexLayout {
    uint32_t size = 0;            // bytes per vertex the format describes
    bool pretransformed = false;  // x, y in pixels of the target, z depth, rhw
    uint32_t betas = 0;           // blend weights after the position, including the last
    bool lastBetaIndices = false; // the last beta holds four matrix indexes (bytes)
    int32_t normal = -1;          // byte offsets, -1 when absent
    int32_t diffuse = -1;
    int32_t specular = -1;
    uint32_t texCount = 0;
    int32_t tex[8] = {};
    uint32_t texSize[8] = {}; // floats per coordinate set
};

// False for formats the layer cannot draw (no position, bad sizes).
bool DescribeFvf(uint32_t fvf, VertexLayout* layout);

// Vertices (or indexes) a primitive count takes.
uint32_t VerticesFor(D3DPRIMITIVETYPE type, uint32_t primitives);

} // namespace gfx
