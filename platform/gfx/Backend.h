// What a device needs from the thing that really draws: OpenGL, or the recording null
// device. The device keeps all states and resources; a backend turns them into pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/D3d9Defs.h"
#include "platform/gfx/DeviceState.h"
#include "platform/gfx/VertexLayout.h"

namespace gfx {

class CSurface;
class CTexture;
struct DeviceRecord;

struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    uint32_t primitives = 0;
    uint32_t elements = 0;             // vertices, or indexes for indexed draws
    const uint8_t* vertices = nullptr; // vertex 0 of the call (base vertex applied)
    uint32_t vertexBytes = 0;          // readable bytes from `vertices`
    uint32_t stride = 0;
    VertexLayout layout;
    const void* indices = nullptr; // first index of the call, or null
    bool index32 = false;
    uint32_t minIndex = 0; // indexed draws: the vertex range the indexes stay in
    uint32_t vertexCount = 0;
    // Indexed draws: the lowest and highest index the call really uses (the device checks
    // them anyway), so that a caller's wrong range never leaves a used vertex unskinned.
    uint32_t lowestIndex = 0;
    uint32_t highestIndex = 0;
};

class IBackend {
public:
    virtual ~IBackend() = default;

    // Render-target surfaces and the back buffer keep their pixels in memory.
    virtual bool TargetsInMemory() const = 0;
    virtual void FillCaps(D3DCAPS9* caps) = 0;
    // The back buffer and depth buffer of these parameters exist (again) afterwards.
    virtual HRESULT Reset(const D3DPRESENT_PARAMETERS& params, CSurface* backBuffer,
                          CSurface* depthBuffer) = 0;

    // rect is already bounded by the viewport and the target.
    virtual void Clear(DeviceState& state, const D3DRECT& rect, uint32_t flags, D3DCOLOR color,
                       float z) = 0;
    // A backend may hold draws back and hand them on together, as long as the picture stays
    // that of drawing each at once: everything held is drawn before a state change reaches
    // it, before clearing, copying, reading back or presenting, and at the end of the scene.
    virtual void Draw(DeviceState& state, const DrawCall& call) = 0;
    virtual void BeginScene() {}
    virtual void EndScene() {}
    // Returns once everything handed on so far is drawn.
    virtual void Finish() {}
    virtual HRESULT Present() = 0;

    // Copies an area of a render target (or the back buffer) as A8R8G8B8 rows, top row
    // first; the caller keeps the area inside the target.
    virtual HRESULT ReadTarget(CSurface* target, const D3DRECT& area, uint8_t* out,
                               uint32_t pitch) = 0;
    virtual HRESULT Stretch(CSurface* source, const D3DRECT& sourceRect, CSurface* dest,
                            const D3DRECT& destRect, D3DTEXTUREFILTERTYPE filter) = 0;

    // A texture goes away; may run on any thread.
    virtual void ForgetTexture(CTexture* texture) = 0;

    virtual DeviceRecord* Record() { return nullptr; }
};

std::unique_ptr<IBackend> MakeNullBackend();
// Null when the window has no SDL side or no OpenGL context can be made (reason in error).
std::unique_ptr<IBackend> MakeGlBackend(void* window, const D3DPRESENT_PARAMETERS& params,
                                        std::string* error);

} // namespace gfx
