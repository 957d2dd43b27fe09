// The OpenGL backend: an SDL GL context on the game window, an offscreen frame (colour
// without alpha, 16-bit depth) that Present copies to the window, fixed-function state.
//
// Every target is stored top row first, so texture coordinates address render targets
// and loaded pictures alike; the projection flips y to match and Present flips back.
#pragma once

#include <SDL.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/Backend.h"
#include "platform/gfx/GlApi.h"
#include "platform/gfx/GlCombiner.h"
#include "platform/gfx/Resources.h"

namespace gfx {

// A context as the device draws with (OpenGL 2.1 compatibility), current on the window.
// Null when none can be made (error says why).
SDL_GLContext CreateGlContext(SDL_Window* sdl, std::string* error);

class CGlBackend final : public IBackend {
public:
    CGlBackend(SDL_Window* window, void* hwnd, SDL_GLContext context, const GlApi& api);
    ~CGlBackend() override;

    bool TargetsInMemory() const override { return false; }
    void FillCaps(D3DCAPS9* caps) override;
    HRESULT Reset(const D3DPRESENT_PARAMETERS& params, CSurface* backBuffer,
                  CSurface* depthBuffer) override;
    void Clear(DeviceState& state, const D3DRECT& rect, uint32_t flags, D3DCOLOR color,
               float z) override;
    void Draw(DeviceState& state, const DrawCall& call) override;
    void EndScene() override;
    void Finish() override;
    HRESULT Present() override;
    HRESULT ReadTarget(CSurface* target, const D3DRECT& area, uint8_t* out,
                       uint32_t pitch) override;
    HRESULT Stretch(CSurface* source, const D3DRECT& sourceRect, CSurface* dest,
                    const D3DRECT& destRect, D3DTEXTUREFILTERTYPE filter) override;
    void ForgetTexture(CTexture* texture) override;

private:
    enum class Mode { None, World, Skinned, Screen };

    struct Unit {
        bool enabled = false;
        GLuint bound = 0;
        GlCombine rgb;
        GlCombine alpha;
        bool combineSet = false;
        D3DCOLOR factor = 0;
        bool factorSet = false;
        bool identityMatrix = true;
        bool coords = false;
    };

    // The client arrays a draw uses, as its states decide them.
    struct ArrayPlan {
        bool normals = false;
        bool colour = false;
        bool sum = false; // the specular colour added
        bool coords[kCombinedStages] = {};
        uint32_t set[kCombinedStages] = {};
    };

    // Unlit fans in world space (particles, billboards, quads) cost the driver far more one
    // call at a time than their few vertices do. While nothing but the world matrix changes
    // between them they are gathered here, moved to world space, and drawn as one list of
    // the same triangles in the same order before anything else happens.
    struct Batch {
        bool open = false;
        uint32_t fvf = 0;
        VertexLayout layout;
        ArrayPlan arrays;
        D3DMATRIX view;
        D3DMATRIX projection;
        std::vector<uint8_t> vertices; // layout.size bytes each
        std::vector<uint32_t> indices; // triangles
        uint32_t count = 0;            // vertices
    };

    void MakeCurrent();
    void DeleteDeadTextures();
    // The GL texture behind a texture, created and brought up to date.
    GLuint Prepare(CTexture* texture);
    void Upload(CTexture* texture, const std::vector<D3DRECT>& rects);
    void AttachColour(GLenum target, CSurface* surface);
    void BindTargets(const DeviceState& state);
    void ApplyViewport(const DeviceState& state, Mode mode);
    void ApplyRaster(const DeviceState& state);
    void ApplyTransforms(const DeviceState& state, Mode mode);
    void ApplyLighting(const DeviceState& state, bool lit, bool vertexColour);
    void ApplyClipPlanes(const DeviceState& state);
    void ApplyStages(const DeviceState& state, bool force);
    void ApplySampler(CTexture* texture, const std::array<uint32_t, kSamplerStateCount>& s);
    ArrayPlan PlanArrays(const DeviceState& state, const VertexLayout& layout, bool lit) const;
    void SetArrays(const ArrayPlan& plan, const VertexLayout& layout, const uint8_t* vertices,
                   uint32_t stride, const float* skinned, bool lit);
    static bool Batchable(const DeviceState& state, const DrawCall& call, Mode mode, bool lit);
    // The open batch can take this draw: only the world matrix changed since it began.
    bool BatchContinues(const DeviceState& state, const DrawCall& call) const;
    void OpenBatch(const DeviceState& state, const DrawCall& call, bool lit);
    void AddToBatch(const DeviceState& state, const DrawCall& call);
    void FlushBatch();
    void EnableClient(GLenum array, bool& cached, bool on);

    SDL_Window* m_window;
    void* m_hwnd;
    SDL_GLContext m_context;
    GlApi m_gl;

    GLuint m_drawFbo = 0;
    GLuint m_readFbo = 0;
    GLuint m_blitFbo = 0;
    GLuint m_backTexture = 0;
    GLuint m_depthBuffer = 0;
    GLuint m_white = 0;
    GLint m_maxTexture = 2048;
    uint32_t m_width = 0;
    uint32_t m_height = 0;

    // What the draw framebuffer has attached now.
    CSurface* m_attachedColour = nullptr;
    GLuint m_attachedColourName = 0;
    bool m_attachedDepth = false;
    bool m_targetsStale = true;

    Mode m_mode = Mode::None;
    bool m_transformsStale = true;
    float m_depthNear = -1.0f;
    float m_depthFar = -1.0f;
    bool m_lastVertexColour = false;
    bool m_lastLit = false;
    bool m_litKnown = false;
    bool m_lightingStale = true;
    bool m_rasterStale = true;
    Unit m_units[kCombinedStages];
    bool m_vertexArray = false;
    bool m_normalArray = false;
    bool m_colourArray = false;
    bool m_secondaryArray = false;
    bool m_colourSum = false;
    std::vector<float> m_skinned;
    Batch m_batch;
    std::vector<D3DRECT> m_dirty;

    std::mutex m_deadLock;
    std::vector<GLuint> m_deadTextures;
};

} // namespace gfx
