/*
 * Blends vertex positions and normals with several world matrices on the CPU. NeedsSkinning
 * decides from the layout and the render states whether a draw needs this, and SkinVertices then
 * reads the raw vertices and writes six floats for each. A process-wide atomic counter adds up the
 * vertices handled.
 */
#include "platform/gfx/Skinning.h"

#include <atomic>
#include <cstring>

#include "platform/gfx/DeviceState.h"

namespace gfx {

namespace {

// Counts the weights read from the vertex; the matrices used are one more, as the last weight is
// implied.
uint32_t WeightCount(uint32_t blend) {
    switch (blend) {
    case D3DVBF_1WEIGHTS:
        return 1;
    case D3DVBF_2WEIGHTS:
        return 2;
    case D3DVBF_3WEIGHTS:
        return 3;
    default: // disabled or zero weights: one matrix
        return 0;
    }
}

std::atomic<uint64_t> g_skinned{0};

} // namespace

uint64_t SkinnedVertexCount() {
    return g_skinned.load();
}

bool NeedsSkinning(const VertexLayout& layout, uint32_t blend, bool indexed) {
    if (layout.betas == 0 || layout.pretransformed) {
        return false;
    }
    return blend != D3DVBF_DISABLE || (indexed && layout.lastBetaIndices);
}

void SkinVertices(const SkinInput& in, std::vector<float>* out) {
    const VertexLayout& l = *in.layout;
    const uint32_t floatBetas = l.betas - (l.lastBetaIndices ? 1 : 0);
    // The state may ask for more weights than the vertex stores, so the smaller number wins.
    const uint32_t weights =
        WeightCount(in.blend) < floatBetas ? WeightCount(in.blend) : floatBetas;
    const bool indexed = in.indexed && l.lastBetaIndices;
    const bool hasNormal = l.normal >= 0;
    const size_t end = static_cast<size_t>(in.first) + in.count;
    // The buffer only grows, so a caller can reuse it between draws. Results keep the index of
    // their source vertex.
    if (out->size() < end * 6) {
        out->resize(end * 6);
    }
    g_skinned += in.count;
    const uint8_t* v = in.vertices + static_cast<size_t>(in.first) * in.stride;
    float* p = out->data() + static_cast<size_t>(in.first) * 6;
    for (size_t i = in.first; i < end; ++i, v += in.stride, p += 6) {
        float position[3];
        std::memcpy(position, v, sizeof(position));
        float betas[5] = {};
        std::memcpy(betas, v + 12, 4 * floatBetas);
        // Without indexes in the vertex, weight k belongs to world matrix k.
        uint8_t indexes[4] = {0, 1, 2, 3};
        if (indexed) {
            std::memcpy(indexes, v + 12 + 4 * floatBetas, 4);
        }
        float normal[3] = {};
        if (hasNormal) {
            std::memcpy(normal, v + l.normal, sizeof(normal));
        }
        // Sums in registers; a matrix whose weight is 0 adds nothing and is skipped.
        float acc[6] = {};
        float rest = 1.0f;
        for (uint32_t k = 0; k <= weights; ++k) {
            // The last matrix gets what the others leave of 1: weights 0.5 and 0.25 leave 0.25 for
            // the third.
            const float w = k < weights ? betas[k] : rest;
            rest -= w;
            if (w == 0.0f) {
                continue;
            }
            const D3DMATRIX& m = in.world[indexes[k & 3]];
            for (int c = 0; c < 3; ++c) {
                acc[c] += w * (position[0] * m.m[0][c] + position[1] * m.m[1][c] +
                               position[2] * m.m[2][c] + m.m[3][c]);
                // Normals take no translation row, and the sum is not brought back to unit length.
                acc[3 + c] +=
                    w * (normal[0] * m.m[0][c] + normal[1] * m.m[1][c] + normal[2] * m.m[2][c]);
            }
        }
        std::memcpy(p, acc, sizeof(acc));
    }
}

} // namespace gfx
