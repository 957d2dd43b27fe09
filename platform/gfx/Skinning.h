// Indexed vertex blending on the CPU: OpenGL's fixed function has none.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/D3d9Defs.h"
#include "platform/gfx/VertexLayout.h"

namespace gfx {

struct SkinInput {
    const uint8_t* vertices = nullptr; // vertex 0
    uint32_t stride = 0;
    uint32_t first = 0; // the vertices skinned: [first, first + count)
    uint32_t count = 0;
    const VertexLayout* layout = nullptr;
    uint32_t blend = D3DVBF_DISABLE;  // the vertex-blend render state
    bool indexed = false;             // matrix indexes come from the last beta
    const D3DMATRIX* world = nullptr; // kWorldMatrixCount matrices
};

// True when a draw with this layout and these states needs blending at all.
bool NeedsSkinning(const VertexLayout& layout, uint32_t blend, bool indexed);

// Six floats per vertex: the blended position, then the blended normal (zero when the
// layout has none). out holds at least first + count vertices afterwards; only the
// skinned range is written.
void SkinVertices(const SkinInput& in, std::vector<float>* out);

// Vertices skinned so far by this process (tests and benchmarks look at the difference).
uint64_t SkinnedVertexCount();

} // namespace gfx
