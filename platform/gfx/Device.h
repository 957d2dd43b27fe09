// The device: keeps the states and resources, checks every call, and hands drawing to its
// backend (OpenGL or the recording null device).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/DeviceState.h"
#include "platform/gfx/Resources.h"

namespace gfx {

// Declares the device object that sits between callers of the Direct3D 9 interface and the backend
// that draws. Setters and bindings collect in one DeviceState, and draw calls are turned into a
// DrawCall that goes to the backend together with that state. Scene, loss and recording flags
// decide which calls are accepted at a given moment. The hooks let other code force a loss, read
// pixels back and look at counters without going through the interface.
class CStateBlock;

// Lives by its own reference count: it starts at one for the creator, and the last Release deletes
// it, so it must be made with new.
class CDevice final : public IDirect3DDevice9 {
public:
    CDevice(CorePtr core, const D3DPRESENT_PARAMETERS& params);
    ~CDevice() override;

    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present() override;
    // Draw calls are accepted only between BeginScene and EndScene; Clear does not look at the
    // scene.
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z,
                  uint32_t stencil) override;

    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    // The destination must be a 32-bit surface with alpha whose pixels are in memory.
    HRESULT GetFrontBufferData(uint32_t swapChain, IDirect3DSurface9* surface) override;

    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DSurface9** surface) override;

    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) override;
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) override;
    // Null rectangles mean the whole surface. The source may not be a plain or depth surface, and
    // the destination must be a render target.
    HRESULT StretchRect(IDirect3DSurface9* source, const D3DRECT* sourceRect,
                        IDirect3DSurface9* dest, const D3DRECT* destRect,
                        D3DTEXTUREFILTERTYPE filter) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) override;
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 uint32_t value) override;
    HRESULT GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 uint32_t* value) override;
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) override;
    HRESULT GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) override;
    HRESULT SetTexture(uint32_t stage, IDirect3DTexture9* texture) override;
    HRESULT GetTexture(uint32_t stage, IDirect3DTexture9** texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    // The viewport also bounds Clear, and is replaced by the full target size on SetRenderTarget
    // and Reset.
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(uint32_t index, const D3DLIGHT9* light) override;
    HRESULT GetLight(uint32_t index, D3DLIGHT9* light) override;
    HRESULT LightEnable(uint32_t index, bool enable) override;
    HRESULT GetLightEnable(uint32_t index, bool* enable) override;
    HRESULT SetClipPlane(uint32_t index, const float* plane) override;
    HRESULT GetClipPlane(uint32_t index, float* plane) override;
    HRESULT SetSoftwareVertexProcessing(bool software) override;
    bool GetSoftwareVertexProcessing() override;

    // The vertex layout of a draw call is worked out from this value, so it must be set to one
    // that DescribeFvf accepts before drawing.
    HRESULT SetFVF(uint32_t fvf) override;
    HRESULT GetFVF(uint32_t* fvf) override;
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                            uint32_t stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                 uint32_t vertexCount, uint32_t startIndex,
                                 uint32_t primitiveCount) override;
    // The two draws from caller memory use no bound buffers, and unbind the stream once the draw
    // has been submitted; the indexed one unbinds the index buffer too.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices,
                                   D3DFORMAT indexFormat, const void* vertices,
                                   uint32_t stride) override;

    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** block) override;

    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // Hooks (DeviceHooks.h).
    void Lose(LossScript script);
    bool IsLost() const { return m_lost; }
    const DeviceRecord* Record() const { return m_core->backend->Record(); }
    // Reset fails while this is not zero after the device has let go of its own bindings.
    uint32_t LiveDefaultPool() const { return m_core->liveDefaultPool.load(); }
    HRESULT ReadTargetArea(IDirect3DSurface9* target, const D3DRECT& area, uint32_t* out);

    // Read-only view of the live state, not a copy: it changes with the next setter.
    const DeviceState& State() const { return m_state; }

private:
    // Also needs the back buffer to exist, as it binds it.
    void ResetState();
    void BindTarget(CSurface* surface);
    void BindDepth(CSurface* surface);
    void FullViewport();
    // The one way to the backend for all four draw calls, which must have finished their checks by
    // then.
    HRESULT Submit(const DrawCall& call);
    // Checks that the indexes stay inside the readable vertices; fills elements' range.
    // Also gives the lowest and highest index of the call.
    bool IndexesFit(const void* indices, bool index32, uint32_t count, uint32_t vertexBytes,
                    uint32_t stride, uint32_t layoutSize, uint32_t* lowest,
                    uint32_t* highest) const;

    // Declared first and so destroyed last, after the surfaces that were built with it.
    CorePtr m_core;
    std::atomic<uint32_t> m_refs{1};
    // As normalised and accepted, not as asked for; GetDisplayMode reports its size.
    D3DPRESENT_PARAMETERS m_params;
    // Filled once by the backend in the constructor; CreateTexture takes its size limits from
    // here.
    D3DCAPS9 m_caps;
    // Both surfaces are created once and live as long as the device. A reset changes their size in
    // place.
    std::unique_ptr<CSurface> m_backBuffer;
    std::unique_ptr<CSurface> m_depthBuffer;
    // Its target and depth pointers may refer to the two surfaces above, for which no reference is
    // counted.
    DeviceState m_state;
    // Owned by the device between BeginStateBlock and EndStateBlock, null otherwise.
    CStateBlock* m_recording = nullptr;
    bool m_inScene = false;
    bool m_lost = false;
    // Answers still to be given while lost; used from the front, one for each call.
    LossScript m_loss;
};

// The device objects of this layer are all CDevice.
inline CDevice* AsDevice(IDirect3DDevice9* device) {
    // The cast is unchecked, so the pointer must come from this layer.
    return static_cast<CDevice*>(device);
}

} // namespace gfx
