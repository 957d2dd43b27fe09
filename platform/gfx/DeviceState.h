// Everything a device remembers between draws, with the groups a backend re-applies when
// they changed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/D3d9Defs.h"

namespace gfx {

class CTexture;
class CSurface;
class CVertexBuffer;
class CIndexBuffer;

// Groups of state that changed since the backend last looked.
enum DirtyBits : uint32_t {
    DIRTY_RASTER = 1u << 0,    // blending, alpha test, depth, culling, bias, colour writes
    DIRTY_TRANSFORM = 1u << 1, // view, projection, world matrices
    DIRTY_LIGHTS = 1u << 2,    // lights, their enables, ambient, material sources
    DIRTY_MATERIAL = 1u << 3,
    DIRTY_STAGES = 1u << 4, // texture stages, samplers, bound textures, texture factor
    DIRTY_TARGET = 1u << 5, // render target, depth surface
    DIRTY_VIEWPORT = 1u << 6,
    DIRTY_CLIP = 1u << 7, // clip planes and their enables
    DIRTY_ALL = 0xFFu,
};

struct LightSlot {
    D3DLIGHT9 light;
    bool enabled = false;
};

struct StreamSource {
    CVertexBuffer* buffer = nullptr; // referenced
    uint32_t offset = 0;
    uint32_t stride = 0;
};

constexpr uint32_t kMaxLights = 8; // lit at once; higher indexes are kept but not lit
constexpr uint32_t kMaxLightIndex = 1024;
constexpr uint32_t kMaxClipPlanes = 6;
constexpr uint32_t kCombinedStages = 2; // stages that take part in texturing

struct DeviceState {
    DeviceState();
    // The values a new or reset device starts with.
    void SetDefaults(bool depthBuffer);

    std::array<uint32_t, kRenderStateCount> rs{};
    std::array<std::array<uint32_t, kStageStateCount>, kMaxTextureStages> tss{};
    std::array<std::array<uint32_t, kSamplerStateCount>, kMaxTextureStages> ss{};
    std::array<CTexture*, kMaxTextureStages> textures{}; // referenced
    D3DMATRIX view;
    D3DMATRIX projection;
    std::array<D3DMATRIX, kMaxTextureStages> texture;
    std::vector<D3DMATRIX> world; // kWorldMatrixCount
    D3DVIEWPORT9 viewport;
    D3DMATERIAL9 material;
    std::vector<LightSlot> lights; // grows to the highest index set
    std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes{};
    uint32_t fvf = 0;
    StreamSource stream;
    CIndexBuffer* indices = nullptr; // referenced
    CSurface* target = nullptr;      // referenced
    CSurface* depth = nullptr;       // referenced
    bool softwareVertexProcessing = false;

    uint32_t dirty = DIRTY_ALL;
};

D3DMATRIX IdentityMatrix();

// Bit for bit, as the device compares a matrix set again with the one it holds.
inline bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace gfx
