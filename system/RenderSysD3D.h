// The render system: the one object through which the client reaches the device. It
// creates the device, owns the buffer, state-block and texture managers, turns the
// engine's render-state values into device values, runs present / begin / end with the
// lost-device protocol, saves screenshots, copies the frame into textures, keeps the
// substitute back buffer for post-processing and the record target for video capture.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/D3d9.h"
#include "system/RenderState.h"

class CHwBufferMgrD3D;
class CRenderStateBatchMgrD3D;
class CTextureMgr;
class CHwVtxBufferD3D;
class CHwIdxBufferD3D;

// What the device can do, read once at start.
struct RenderCaps {
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t blendMatrixCapacity = 0; // always 0
    bool nonPow2Conditional = false;
    bool stretchRectFromTextures = false;
    bool hardwareTnL = false;
    bool pureDevice = false;
};

// What a light tells the render system (the light node fills it).
struct RenderLight {
    int32_t kind = 1; // 1 directional, 2 spot, anything else point
    D3DVECTOR direction;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE specular;
    float range = 0;
    float attenuation0 = 0;
    float attenuation1 = 0;
    float attenuation2 = 0;
    float falloff = 0;
    float theta = 0;
    float phi = 0;
};

// The operations every part of the client calls; the device's implementation follows.
class CRenderSys {
public:
    virtual ~CRenderSys() = default;
    // Many parts draw on the device directly.
    virtual IDirect3DDevice9* GetDevice() = 0;
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    // Presents the previous frame; a lost device is remembered, not an error.
    virtual void SwapBuffers() = 0;
    // False while the device is lost: the frame draws nothing.
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    // 800 by 600 screen coordinates, lighting off.
    virtual void SetOrtho2D() = 0;
    virtual void EnableLighting() = 0;
    // Handle 0 or a stale handle sets no texture.
    virtual void SetTexture(uint32_t stage, uint32_t handle) = 0;
    virtual void SetWorldMatrix(const D3DMATRIX* matrix) = 0;
    virtual void SetViewMatrix(const D3DMATRIX* matrix) = 0;
    // A null matrix is skipped.
    virtual void SetProjectionMatrix(const D3DMATRIX* matrix) = 0;
    virtual void SetViewport(const D3DVIEWPORT9& viewport) = 0;
    // Only the target, depth and stencil bits pass.
    virtual void Clear(uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil) = 0;
    virtual void SetVertexBuffer(uint32_t stream, CHwVtxBufferD3D* buffer) = 0;
    virtual void SetIndexBuffer(CHwIdxBufferD3D* buffer) = 0;
    virtual void SetLighting(bool on) = 0;
    virtual void SetSamplerState(uint32_t sampler, SamplerStateKind kind, TextureFilter filter) = 0;
    // Null disables the light; indexes beyond the device's lights are ignored.
    virtual void SetLight(uint32_t index, const RenderLight* light) = 0;
    virtual void SetAmbient(uint8_t r, uint8_t g, uint8_t b) = 0;
    // (one, zero) turns blending off and leaves the factors as they were.
    virtual void SetBlendFunc(BlendFactor source, BlendFactor dest) = 0;
    virtual void SetDepthState(bool test, bool write) = 0;
    virtual void SetDepthBias(uint32_t bias) = 0;
    // CMP_ALWAYS turns the test off and leaves function and reference as they were.
    virtual void SetAlphaTest(CompareFunc func, uint32_t reference) = 0;
    virtual void SetCullMode(CullMode mode) = 0;
    virtual void SetNormalizeNormals(bool on) = 0;
    // The same mode for u, v and w.
    virtual void SetTextureAddress(uint32_t sampler, TextureAddress address) = 0;
    virtual const RenderCaps& GetCaps() = 0;
    // Type from the extension (bmp, jpg, png). Failures are logged and give false.
    virtual bool WriteScreenToFile(const char* name) = 0;
    virtual void CopyFrmBufToTexture(uint32_t handle) = 0;
    virtual void AcquireStandInBackbuffer() = 0;
    virtual void ReleaseStandInBackbuffer() = 0;
    virtual void BeginStandInBackbuffer() = 0;
    virtual void EndStandInBackbuffer() = 0;
    virtual void SetClipPlane(uint32_t index, const float* plane) = 0;
    virtual void SetClipPlaneEnable(uint32_t mask) = 0;
    virtual HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) = 0;
    virtual HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) = 0;
    virtual void SetBlendOp(BlendOp op) = 0;
    virtual bool IsResetFailed() = 0;
    virtual void SetResetFailed(bool failed) = 0;
    virtual HRESULT RestoreLostDevice() = 0;
    // The last recorded frame: 800 x 600 pixels of B, G, R, A, bottom row first; null
    // without a record target.
    virtual std::unique_ptr<uint8_t[]> ReadRecordFrame() = 0;
    virtual void SetRecordRenderTarget() = 0;
    // Ends the scene, copies the record target out, returns to the back buffer and begins a
    // new scene: what follows reaches the screen but not the capture.
    virtual void EndRecordFrame() = 0;
    virtual void ReleaseRecordRenderTarget() = 0;
};

class CRenderSysD3D : public CRenderSys {
public:
    static constexpr uint32_t kRecordWidth = 800;
    static constexpr uint32_t kRecordHeight = 600;
    static constexpr uint32_t kRecordFrameBytes = kRecordWidth * kRecordHeight * 4;

    CRenderSysD3D();
    ~CRenderSysD3D() override;
    CRenderSysD3D(const CRenderSysD3D&) = delete;
    CRenderSysD3D& operator=(const CRenderSysD3D&) = delete;

    IDirect3DDevice9* GetDevice() override { return m_device; }
    // The window the device draws in, from the caller before Initialize; without one the
    // default window (the game's, which names itself when it is made) is taken.
    void SetDeviceWindow(void* window) { m_window = window; }
    static void SetDefaultDeviceWindow(void* window);
    void Initialize() override;
    void Shutdown() override;
    void SwapBuffers() override;
    bool BeginScene() override;
    void EndScene() override;
    void SetOrtho2D() override;
    void EnableLighting() override;
    void SetTexture(uint32_t stage, uint32_t handle) override;
    void SetWorldMatrix(const D3DMATRIX* matrix) override;
    void SetViewMatrix(const D3DMATRIX* matrix) override;
    void SetProjectionMatrix(const D3DMATRIX* matrix) override;
    void SetViewport(const D3DVIEWPORT9& viewport) override;
    void Clear(uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil) override;
    void SetVertexBuffer(uint32_t stream, CHwVtxBufferD3D* buffer) override;
    void SetIndexBuffer(CHwIdxBufferD3D* buffer) override;
    void SetLighting(bool on) override;
    void SetSamplerState(uint32_t sampler, SamplerStateKind kind, TextureFilter filter) override;
    void SetLight(uint32_t index, const RenderLight* light) override;
    void SetAmbient(uint8_t r, uint8_t g, uint8_t b) override;
    void SetBlendFunc(BlendFactor source, BlendFactor dest) override;
    void SetDepthState(bool test, bool write) override;
    void SetDepthBias(uint32_t bias) override;
    void SetAlphaTest(CompareFunc func, uint32_t reference) override;
    void SetCullMode(CullMode mode) override;
    void SetNormalizeNormals(bool on) override;
    void SetTextureAddress(uint32_t sampler, TextureAddress address) override;
    const RenderCaps& GetCaps() override { return m_caps; }
    bool WriteScreenToFile(const char* name) override;
    void CopyFrmBufToTexture(uint32_t handle) override;
    void AcquireStandInBackbuffer() override;
    void ReleaseStandInBackbuffer() override;
    void BeginStandInBackbuffer() override;
    void EndStandInBackbuffer() override;
    void SetClipPlane(uint32_t index, const float* plane) override;
    void SetClipPlaneEnable(uint32_t mask) override;
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) override;
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) override;
    void SetBlendOp(BlendOp op) override;
    bool IsResetFailed() override { return m_resetFailed != 0; }
    void SetResetFailed(bool failed) override { m_resetFailed = failed ? 1 : 0; }
    HRESULT RestoreLostDevice() override;
    std::unique_ptr<uint8_t[]> ReadRecordFrame() override;
    void SetRecordRenderTarget() override;
    void EndRecordFrame() override;
    void ReleaseRecordRenderTarget() override;

    // Records the default block and applies it, then the states outside it. Run at the end
    // of Initialize and by the default block's recorder after every reset.
    void SetDefaultRenderStates();
    // Draws one picture as a screen quad from (x0, y0) to (x1, y1) with texture coordinates
    // (0, 0) to (u1, v1), in a scene of its own, and presents it at once: the start-up
    // logo and the loading pictures.
    void PresentPicture(uint32_t handle, float x0, float y0, float x1, float y1, float u1,
                        float v1);
    // Null without a substitute back buffer (in use only when the back buffer cannot be
    // stretched from directly).
    IDirect3DTexture9* GetStandInBackbuffer() const { return m_standIn; }
    bool IsDeviceLost() const { return m_deviceLost != 0; }

    // Test seams: other capabilities (both post-processing paths), and forgetting that the
    // back buffer could be stretched from directly.
    void OverrideCaps(const RenderCaps& caps) { m_caps = caps; }
    static void ForgetDirectStretch();

private:
    void DetectCapabilities();
    void DumpCaps(const D3DCAPS9& caps);
    IDirect3DTexture9* CreateStandInBackbuffer(uint32_t width, uint32_t height, D3DFORMAT format);
    // A screen-aligned quad of the texture on stage 0 over a w x h target.
    void DrawScreenQuad(uint32_t width, uint32_t height);
    IDirect3DSurface9* BackBuffer();
    void ReleaseObjects();

    IDirect3D9* m_d3d = nullptr;
    void* m_window = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    CHwBufferMgrD3D* m_bufferMgr = nullptr;
    CRenderStateBatchMgrD3D* m_blockMgr = nullptr;
    CTextureMgr* m_textureMgr = nullptr;
    D3DPRESENT_PARAMETERS m_params;
    RenderCaps m_caps;
    uint8_t m_deviceLost = 0;
    uint8_t m_resetFailed = 0;
    IDirect3DTexture9* m_standIn = nullptr;
    uint32_t m_standInHolders = 0; // extra holders: 0 means one
    IDirect3DTexture9* m_recordTexture = nullptr;
    IDirect3DSurface9* m_recordSurface = nullptr;
    uint32_t m_dynamicHandle = 0;
    IDirect3DSurface9* m_systemSurface = nullptr;
};

extern CRenderSysD3D* g_pRenderSysD3D;
