#include "system/RenderSysD3D.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/D3dxTextures.h"
#include "platform/text/Gbk.h"
#include "system/ClientConfig.h"
#include "system/HwBufferMgrD3D.h"
#include "system/LogMgr.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/TextureMgr.h"
#include "system/ZorException.h"

CRenderSysD3D* g_pRenderSysD3D = nullptr;

namespace {

// The back buffer can be stretched from directly: no substitute is needed for the rest of
// the run.
bool g_directStretch = false;
// The game window names itself here when it is made.
void* g_defaultDeviceWindow = nullptr;

constexpr const char* kRadeonWorkaround = "Radeon X1950 Pro";

// Has to match the layout of ScreenColorTexVertex: x, y, z, rhw, then colour, then one pair of
// texture coordinates. XYZRHW positions are already in target pixels, so the world, view and
// projection matrices and lighting don't touch them.
constexpr uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Clears the pointer as well, so a second call does nothing. Shutdown followed by the destructor
// relies on this.
template <class T> void ReleaseCom(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Doubles p while the next double is still under n: 800 and 600 both give 512. An exact power is
// halved too, 1024 giving 512; 0 and 1 give 1.
uint32_t LargestPow2Below(uint32_t n) {
    uint32_t p = 1;
    while (p * 2 < n) {
        p *= 2;
    }
    return p;
}

} // namespace

CRenderSysD3D::CRenderSysD3D() {
    g_pRenderSysD3D = this;
}

CRenderSysD3D::~CRenderSysD3D() {
    ReleaseStandInBackbuffer();
    ReleaseCom(m_standIn);
    // Needs m_textureMgr to give its handle back, so it comes before ReleaseObjects.
    ReleaseRecordRenderTarget();
    // After a fatal error Shutdown never ran.
    ReleaseObjects();
    if (g_pRenderSysD3D == this) {
        g_pRenderSysD3D = nullptr;
    }
}

void CRenderSysD3D::SetDefaultDeviceWindow(void* window) {
    g_defaultDeviceWindow = window;
}

void CRenderSysD3D::ForgetDirectStretch() {
    g_directStretch = false;
}

void CRenderSysD3D::Initialize() {
    const char* fn = "CRenderSysD3D::Initialize";
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (m_d3d == nullptr) {
        ZOR_RAISE(fn, "%s", plat::Gbk("DirectX版本不对或者相应文件损坏，请重新安装DirectX9.0c。"));
    }
    D3DADAPTER_IDENTIFIER9 adapter;
    HRESULT hr = m_d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapter);
    if (FAILED(hr)) {
        ZOR_RAISE(fn, "GetAdapterIdentifier()\n%s", DXGetErrorDescription9A(hr));
    }
    if (std::strcmp(adapter.Description, kRadeonWorkaround) == 0 && g_pClientConfig != nullptr) {
        g_pClientConfig->adapterWorkaround = 1;
    }
    DetectCapabilities();
    D3DDISPLAYMODE mode;
    hr = m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    if (FAILED(hr)) {
        ZOR_RAISE(fn, "GetAdapterDisplayMode()\n%s", DXGetErrorDescription9A(hr));
    }

    m_params = D3DPRESENT_PARAMETERS{};
    m_params.BackBufferWidth = g_pClientConfig != nullptr ? g_pClientConfig->width : 800;
    m_params.BackBufferHeight = g_pClientConfig != nullptr ? g_pClientConfig->height : 600;
    m_params.BackBufferFormat = D3DFMT_R5G6B5;
    m_params.BackBufferCount = 1;
    m_params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_params.Windowed = g_pClientConfig == nullptr || g_pClientConfig->windowed != 0;
    m_params.EnableAutoDepthStencil = true;
    m_params.AutoDepthStencilFormat = D3DFMT_D16;
    m_params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // A window has to work with the desktop's colour format. If R5G6B5 can't be shown there,
    // D3DFMT_UNKNOWN makes Direct3D take the desktop's own, which it allows in windowed mode only;
    // full screen keeps R5G6B5.
    if (m_params.Windowed) {
        hr = m_d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, D3DFMT_R5G6B5,
                                    true);
        if (hr == D3DERR_INVALIDCALL) {
            ZOR_RAISE(fn, "CheckDeviceType()\n%s", DXGetErrorDescription9A(hr));
        }
        if (hr == D3DERR_NOTAVAILABLE) {
            m_params.BackBufferFormat = D3DFMT_UNKNOWN; // the desktop's format
        }
    }
    // Makes Direct3D guard the device with its own lock, so calls may come from more than one
    // thread.
    uint32_t flags = D3DCREATE_MULTITHREADED;
    flags |=
        m_caps.hardwareTnL ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    void* window = m_window != nullptr ? m_window : g_defaultDeviceWindow;
    hr = m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags, &m_params,
                             &m_device);
    if (FAILED(hr)) {
        m_device = nullptr;
        ZOR_RAISE(fn, "Error CreateDevice()\n%s", DXGetErrorDescription9A(hr));
    }
    // The adapter could only guess the texture limit before a context existed.
    D3DCAPS9 deviceCaps;
    if (SUCCEEDED(m_device->GetDeviceCaps(&deviceCaps))) {
        m_caps.maxTextureWidth = deviceCaps.MaxTextureWidth;
        m_caps.maxTextureHeight = deviceCaps.MaxTextureHeight;
    }

    // The managers need the live device. The block manager fetches it through g_pRenderSysD3D, and
    // SetDefaultRenderStates records into that manager's default block, so it comes last.
    m_bufferMgr = new CHwBufferMgrD3D;
    m_bufferMgr->Initialize();
    m_blockMgr = new CRenderStateBatchMgrD3D;
    m_blockMgr->Initialize();
    m_textureMgr = new CTextureMgr(m_device);
    SetDefaultRenderStates();
}

void CRenderSysD3D::DetectCapabilities() {
    D3DCAPS9 caps;
    const HRESULT hr = m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    if (FAILED(hr)) {
        ZOR_RAISE("CRenderSysD3D::DetectCapabilities", "%s",
                  (std::string("GetDeviceCaps()\n") + DXGetErrorDescription9A(hr) + "\n" +
                   plat::Gbk("请升级您的显卡驱动。"))
                      .c_str());
    }
    m_caps.maxTextureWidth = caps.MaxTextureWidth;
    m_caps.maxTextureHeight = caps.MaxTextureHeight;
    m_caps.maxSimultaneousTextures = caps.MaxSimultaneousTextures;
    m_caps.maxActiveLights = caps.MaxActiveLights;
    m_caps.blendMatrixCapacity = 0;
    m_caps.nonPow2Conditional = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
    m_caps.stretchRectFromTextures =
        (caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES) != 0;
    m_caps.hardwareTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    m_caps.pureDevice = (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0;
    DumpCaps(caps);
}

// Logs the structure as hex in memory order, two digits a byte: a byte 0x4f becomes "4f".
void CRenderSysD3D::DumpCaps(const D3DCAPS9& caps) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&caps);
    std::string hex;
    hex.reserve(sizeof(caps) * 2);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < sizeof(caps); ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    ZOR_LOG(LOG_INFORMATION, "DumpCaps", "%s", hex.c_str());
}

// Each pointer is tested and then cleared, so this may run after an Initialize that stopped
// halfway, and again from the destructor after Shutdown.
void CRenderSysD3D::ReleaseObjects() {
    if (m_textureMgr != nullptr) {
        delete m_textureMgr;
        m_textureMgr = nullptr;
    }
    if (m_blockMgr != nullptr) {
        m_blockMgr->Shutdown();
        delete m_blockMgr;
        m_blockMgr = nullptr;
    }
    if (m_bufferMgr != nullptr) {
        m_bufferMgr->Shutdown();
        delete m_bufferMgr;
        m_bufferMgr = nullptr;
    }
    ReleaseCom(m_device);
    ReleaseCom(m_d3d);
}

void CRenderSysD3D::Shutdown() {
    // What the device holds for us goes before the device.
    ReleaseCom(m_standIn);
    m_standInHolders = 0;
    ReleaseRecordRenderTarget();
    ReleaseObjects();
}

// A lost device is only noted here, since it can't be reset until the system gives it back;
// BeginScene does the recovery at a later frame. Other failures raise.
void CRenderSysD3D::SwapBuffers() {
    const HRESULT hr = m_device->Present();
    if (hr == D3DERR_DEVICELOST) {
        m_deviceLost = 1;
    } else if (FAILED(hr)) {
        ZOR_RAISE("CRenderSysD3D::SwapBuffers", "Error Present()\n%s", DXGetErrorDescription9A(hr));
    }
}

// Returns false while the device is lost or couldn't be reset. No scene is open then, so the
// caller must neither draw nor call EndScene. The cooperative level is asked for only after a
// noted loss.
bool CRenderSysD3D::BeginScene() {
    const char* fn = "CRenderSysD3D::BeginScene";
    if (m_deviceLost != 0) {
        const HRESULT hr = m_device->TestCooperativeLevel();
        if (hr == D3DERR_DEVICELOST) {
            return false;
        }
        // The device is back but must be reset. RestoreLostDevice clears m_deviceLost only on
        // success, so that flag, not the result, tells whether to go on.
        if (hr == D3DERR_DEVICENOTRESET) {
            RestoreLostDevice();
            if (m_deviceLost != 0) {
                return false;
            }
        } else if (FAILED(hr)) {
            ZOR_RAISE(fn, "Error TestCooperativeLevel()\n%s", DXGetErrorDescription9A(hr));
        }
        m_deviceLost = 0;
    }
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    const HRESULT hr = m_device->BeginScene();
    if (FAILED(hr)) {
        ZOR_RAISE(fn, "Error BeginScene()\n%s", DXGetErrorDescription9A(hr));
    }
    return true;
}

void CRenderSysD3D::EndScene() {
    const HRESULT hr = m_device->EndScene();
    if (FAILED(hr)) {
        ZOR_RAISE("CRenderSysD3D::EndScene", "Error EndScene()\n%s", DXGetErrorDescription9A(hr));
    }
}

// Lets go of the default pool resources, resets, then builds them again. Reset fails while such a
// resource is still alive. The managers may get OnLostDevice several times before one
// OnResetDevice, because a failed attempt is repeated by a later BeginScene.
HRESULT CRenderSysD3D::RestoreLostDevice() {
    m_bufferMgr->OnLostDevice();
    m_blockMgr->OnLostDevice();
    m_textureMgr->OnLostDevice();
    ReleaseCom(m_standIn);
    // The record target lives in the default pool too; the next capture frame makes it again.
    ReleaseRecordRenderTarget();
    const HRESULT hr = m_device->Reset(&m_params);
    if (hr == D3DERR_DEVICELOST) {
        return hr;
    }
    if (FAILED(hr)) {
        // The first failure of this kind is remembered and returned with m_deviceLost still set,
        // so a later frame tries again; another one raises.
        if (m_resetFailed != 0) {
            ZOR_RAISE("CRenderSysD3D::RestoreLostDevice", "Reset()\n%s",
                      DXGetErrorDescription9A(hr));
        }
        m_resetFailed = 1;
        return hr;
    }
    m_bufferMgr->OnResetDevice();
    // The reset put the render states back to Direct3D's own defaults. This call reaches
    // SetDefaultRenderStates through the default recorder and brings the engine's back.
    m_blockMgr->OnResetDevice();
    m_textureMgr->OnResetDevice();
    if (m_standInHolders > 0) {
        IDirect3DSurface9* back = BackBuffer();
        if (back != nullptr) {
            D3DSURFACE_DESC desc;
            back->GetDesc(&desc);
            back->Release();
            m_standIn = CreateStandInBackbuffer(desc.Width, desc.Height, desc.Format);
        }
    }
    m_deviceLost = 0;
    return D3D_OK;
}

// Calls between BeginBlock and EndBlock are recorded and not carried out, so the block has to be
// applied afterwards for them to reach the device. Runs at the end of Initialize and, through the
// default recorder, after a successful reset.
void CRenderSysD3D::SetDefaultRenderStates() {
    IDirect3DDevice9* d = m_device;
    CRenderStateBlockD3D* block = m_blockMgr->GetDefaultBlock();
    block->BeginBlock();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d->SetRenderState(D3DRS_DEPTHBIAS, 0);
    d->SetRenderState(D3DRS_LIGHTING, 1);
    d->SetRenderState(D3DRS_SPECULARENABLE, 0);
    d->SetRenderState(D3DRS_NORMALIZENORMALS, 0);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
    block->EndBlock();
    block->Apply();
    // These go straight to the device after the block is closed, so applying the default block
    // later doesn't bring them back.
    d->SetRenderState(D3DRS_AMBIENT, 0xFFAAAAAFu);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
}

// --- setters ---

void CRenderSysD3D::SetOrtho2D() {
    // Makes coordinates fixed units of 800 by 600 whatever the viewport's size, with (0, 0) at the
    // top left. Depth runs from -150 to 150, so z 0 lands on 0.5. The old matrices aren't saved,
    // and lighting stays off until it is turned on again, for instance by EnableLighting.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_device->SetTransform(D3DTS_WORLD, &identity);
    m_device->SetTransform(D3DTS_VIEW, &identity);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, 800.0f, 600.0f, 0.0f, -150.0f, 150.0f);
    m_device->SetTransform(D3DTS_PROJECTION, &ortho);
    m_device->SetRenderState(D3DRS_LIGHTING, 0);
}

void CRenderSysD3D::EnableLighting() {
    m_device->SetRenderState(D3DRS_LIGHTING, 1);
}

void CRenderSysD3D::SetTexture(uint32_t stage, uint32_t handle) {
    m_device->SetTexture(stage, m_textureMgr->GetTexture(handle));
}

void CRenderSysD3D::SetWorldMatrix(const D3DMATRIX* matrix) {
    m_device->SetTransform(D3DTS_WORLD, matrix);
}

void CRenderSysD3D::SetViewMatrix(const D3DMATRIX* matrix) {
    m_device->SetTransform(D3DTS_VIEW, matrix);
}

void CRenderSysD3D::SetProjectionMatrix(const D3DMATRIX* matrix) {
    if (matrix != nullptr) {
        m_device->SetTransform(D3DTS_PROJECTION, matrix);
    }
}

void CRenderSysD3D::SetViewport(const D3DVIEWPORT9& viewport) {
    m_device->SetViewport(&viewport);
}

void CRenderSysD3D::Clear(uint32_t flags, D3DCOLOR colour, float z, uint32_t stencil) {
    // The mask keeps the target, depth and stencil bits, 1, 2 and 4, and drops the rest.
    m_device->Clear(0, nullptr, flags & 7, colour, z, stencil);
}

void CRenderSysD3D::SetVertexBuffer(uint32_t stream, CHwVtxBufferD3D* buffer) {
    if (buffer == nullptr) {
        m_device->SetStreamSource(stream, nullptr, 0, 0);
        return;
    }
    m_device->SetStreamSource(stream, buffer->GetD3DBuffer(), 0, buffer->GetStride());
}

void CRenderSysD3D::SetIndexBuffer(CHwIdxBufferD3D* buffer) {
    m_device->SetIndices(buffer != nullptr ? buffer->GetD3DBuffer() : nullptr);
}

void CRenderSysD3D::SetLighting(bool on) {
    m_device->SetRenderState(D3DRS_LIGHTING, on ? 1 : 0);
}

void CRenderSysD3D::SetSamplerState(uint32_t sampler, SamplerStateKind kind, TextureFilter filter) {
    m_device->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(ToD3DSamplerState(kind)),
                              ToD3DFilter(filter));
}

// A null light switches the slot off. Indexes past the device's limit are dropped: with a limit of
// 8, 7 is the last one used. A limit of 0 means no check is made.
void CRenderSysD3D::SetLight(uint32_t index, const RenderLight* light) {
    if (m_caps.maxActiveLights != 0 && index >= m_caps.maxActiveLights) {
        return;
    }
    if (light == nullptr) {
        m_device->LightEnable(index, false);
        return;
    }
    D3DLIGHT9 l;
    l.Diffuse = light->diffuse;
    l.Specular = light->specular;
    l.Ambient = D3DCOLORVALUE{};
    if (light->kind == 1) {
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Direction = light->direction;
    } else {
        // Point and spot lights stay at the origin (no light of either kind is made).
        l.Type = light->kind == 2 ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
        l.Range = light->range;
        l.Attenuation0 = light->attenuation0;
        l.Attenuation1 = light->attenuation1;
        l.Attenuation2 = light->attenuation2;
        if (light->kind == 2) {
            l.Direction = light->direction;
            l.Falloff = light->falloff;
            l.Theta = light->theta;
            l.Phi = light->phi;
        }
    }
    m_device->SetLight(index, &l);
    m_device->LightEnable(index, true);
}

// Packs the channels below a full alpha: 0x10, 0x20, 0x30 gives 0xFF102030. Each value fits its
// own byte, so the additions don't carry.
void CRenderSysD3D::SetAmbient(uint8_t r, uint8_t g, uint8_t b) {
    m_device->SetRenderState(D3DRS_AMBIENT, 0xFF000000u + (static_cast<uint32_t>(r) << 16) +
                                                (static_cast<uint32_t>(g) << 8) + b);
}

// ONE with ZERO just replaces the target by the source, so blending is switched off. The factors
// keep their old values, but turning blending on sets both.
void CRenderSysD3D::SetBlendFunc(BlendFactor source, BlendFactor dest) {
    if (source == BLEND_ONE && dest == BLEND_ZERO) {
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        return;
    }
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRS_SRCBLEND, ToD3DBlend(source));
    m_device->SetRenderState(D3DRS_DESTBLEND, ToD3DBlend(dest));
}

void CRenderSysD3D::SetDepthState(bool test, bool write) {
    m_device->SetRenderState(D3DRS_ZENABLE, test ? D3DZB_TRUE : D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, write ? 1 : 0);
}

// Direct3D 9 reads this state as the bits of a float, and bias is passed on unchanged.
void CRenderSysD3D::SetDepthBias(uint32_t bias) {
    m_device->SetRenderState(D3DRS_DEPTHBIAS, bias);
}

// A test that always passes is switched off instead; reference and function are both set again
// when a real test comes.
void CRenderSysD3D::SetAlphaTest(CompareFunc func, uint32_t reference) {
    if (func == CMP_ALWAYS) {
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        return;
    }
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    m_device->SetRenderState(D3DRS_ALPHAREF, reference);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, ToD3DCompare(func));
}

void CRenderSysD3D::SetCullMode(CullMode mode) {
    m_device->SetRenderState(D3DRS_CULLMODE, ToD3DCull(mode));
}

void CRenderSysD3D::SetNormalizeNormals(bool on) {
    m_device->SetRenderState(D3DRS_NORMALIZENORMALS, on ? 1 : 0);
}

void CRenderSysD3D::SetTextureAddress(uint32_t sampler, TextureAddress address) {
    const uint32_t value = ToD3DAddress(address);
    m_device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, value);
    m_device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, value);
    m_device->SetSamplerState(sampler, D3DSAMP_ADDRESSW, value);
}

void CRenderSysD3D::SetClipPlane(uint32_t index, const float* plane) {
    m_device->SetClipPlane(index, plane);
}

// One bit for each plane: mask 5 enables planes 0 and 2.
void CRenderSysD3D::SetClipPlaneEnable(uint32_t mask) {
    m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, mask);
}

HRESULT CRenderSysD3D::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) {
    return m_device->GetRenderTarget(index, surface);
}

HRESULT CRenderSysD3D::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) {
    return m_device->SetRenderTarget(index, surface);
}

void CRenderSysD3D::SetBlendOp(BlendOp op) {
    m_device->SetRenderState(D3DRS_BLENDOP, ToD3DBlendOp(op));
}

// Draws one picture as a whole frame and shows it at once. The positions are target pixels; u1 and
// v1 say how much of the texture the picture fills, so 800 pixels in a 1024 wide texture take u1 =
// 0.78125. If the lock gives no memory, only the cleared frame is shown.
void CRenderSysD3D::PresentPicture(uint32_t handle, float x0, float y0, float x1, float y1,
                                   float u1, float v1) {
    // The scene first: a reset inside it would take the ring's contents away.
    if (!BeginScene()) {
        return;
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    SetWorldMatrix(&identity);
    SetTexture(0, handle);
    CHwVtxBufferD3D* buffer = m_bufferMgr->GetDynamicVertexBuffer(VertexFormatScreenColorTex);
    uint32_t first = 0;
    // Appends to a shared ring, so the four vertices may start anywhere in it; first carries that
    // position to DrawPrimitive.
    auto* v = static_cast<ScreenColorTexVertex*>(buffer->LockAppend(&first, 4));
    if (v != nullptr) {
        // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
        // middle pair and face clockwise, which the default culling keeps.
        v[0] = ScreenColorTexVertex{x0, y0, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
        v[1] = ScreenColorTexVertex{x1, y0, 0.0f, 1.0f, 0xFFFFFFFFu, u1, 0.0f};
        v[2] = ScreenColorTexVertex{x0, y1, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, v1};
        v[3] = ScreenColorTexVertex{x1, y1, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v1};
        buffer->Unlock();
        SetVertexBuffer(0, buffer);
        m_device->SetFVF(kScreenFvf);
        SetLighting(false);
        m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
    }
    EndScene();
    m_device->Present();
}

// --- screenshots, frame copies, substitute and record targets ---

IDirect3DSurface9* CRenderSysD3D::BackBuffer() {
    // On success the caller gets a reference and must release it before the next Reset, which
    // fails while one is held. Null means failure.
    IDirect3DSurface9* back = nullptr;
    if (FAILED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        return nullptr;
    }
    return back;
}

// Saves the front buffer, so what is on show and not the frame being drawn. The text after the
// last dot picks the format, ignoring case: "shot.1.PNG" is saved as PNG. The name is checked
// after the pixels are fetched, so those exits must release the surface.
bool CRenderSysD3D::WriteScreenToFile(const char* name) {
    const char* fn = "CRenderSysD3D::WriteScreenToFile";
    // A screenshot that cannot be written is reported and play goes on.
    D3DDISPLAYMODE mode;
    HRESULT hr = m_device->GetDisplayMode(0, &mode);
    if (FAILED(hr)) {
        ZOR_LOG(LOG_ERROR, fn, "Can't get display mode!\n%s", DXGetErrorDescription9A(hr));
        return false;
    }
    // GetFrontBufferData needs a surface in A8R8G8B8 with the display's size, whatever format the
    // back buffer has.
    IDirect3DSurface9* surface = nullptr;
    hr = m_device->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8,
                                               D3DPOOL_SYSTEMMEM, &surface);
    if (FAILED(hr)) {
        ZOR_LOG(LOG_ERROR, fn, "Cannot create offscreen buffer 1\n%s!",
                DXGetErrorDescription9A(hr));
        return false;
    }
    hr = m_device->GetFrontBufferData(0, surface);
    if (FAILED(hr)) {
        surface->Release();
        ZOR_LOG(LOG_ERROR, fn, "Can't get front buffer\n%s!", DXGetErrorDescription9A(hr));
        return false;
    }
    const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
    if (dot == nullptr) {
        surface->Release();
        ZOR_LOG(LOG_ERROR, fn, "Unable to determine image type for %s",
                name != nullptr ? name : "");
        return false;
    }
    D3DXIMAGE_FILEFORMAT type = D3DXIFF_BMP;
    if (strcasecmp(dot + 1, "bmp") == 0) {
        type = D3DXIFF_BMP;
    } else if (strcasecmp(dot + 1, "jpg") == 0) {
        type = D3DXIFF_JPG;
    } else if (strcasecmp(dot + 1, "png") == 0) {
        type = D3DXIFF_PNG;
    } else {
        surface->Release();
        ZOR_LOG(LOG_ERROR, fn, "Unable to save image of this type");
        return false;
    }
    // The frame is the whole "display" in both window modes.
    hr = D3DXSaveSurfaceToFileA(name, type, surface, nullptr, nullptr);
    surface->Release();
    if (FAILED(hr)) {
        ZOR_LOG(LOG_ERROR, fn, "Can't write screen to file!\n%s", DXGetErrorDescription9A(hr));
        return false;
    }
    return true;
}

// Covers a target of this size with the texture on stage 0. Direct3D 9 puts pixel centres at whole
// numbers, so the quad moves by half a pixel to line texels up with pixels: a width of 800 runs
// from -0.5 to 799.5. DrawPrimitiveUP leaves stream 0 unbound, so buffered drawing has to set it
// again.
void CRenderSysD3D::DrawScreenQuad(uint32_t width, uint32_t height) {
    const float w = static_cast<float>(width) - 0.5f;
    const float h = static_cast<float>(height) - 0.5f;
    const ScreenColorTexVertex quad[4] = {
        {-0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {w, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
        {-0.5f, h, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
        {w, h, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
    };
    m_device->SetFVF(kScreenFvf);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenColorTexVertex));
}

void CRenderSysD3D::CopyFrmBufToTexture(uint32_t handle) {
    IDirect3DTexture9* target = handle != 0 ? m_textureMgr->GetTexture(handle) : nullptr;
    if (target == nullptr) {
        return;
    }
    IDirect3DSurface9* level = nullptr;
    if (FAILED(target->GetSurfaceLevel(0, &level))) {
        return;
    }
    if (m_standIn == nullptr) {
        IDirect3DSurface9* back = BackBuffer();
        if (back != nullptr) {
            m_device->StretchRect(back, nullptr, level, nullptr, D3DTEXF_LINEAR);
            back->Release();
        }
        level->Release();
        return;
    }
    const char* fn = "CRenderSysD3D::CopyFrmBufToTexture";
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    IDirect3DSurface9* savedTarget = nullptr;
    IDirect3DSurface9* savedDepth = nullptr;
    bool ok = SUCCEEDED(m_device->GetRenderTarget(0, &savedTarget));
    m_device->GetDepthStencilSurface(&savedDepth);
    // The depth buffer is unbound because it may be smaller than the texture, and Direct3D wants
    // it at least as large as the target.
    ok = ok && SUCCEEDED(m_device->SetRenderTarget(0, level)) &&
         SUCCEEDED(m_device->SetDepthStencilSurface(nullptr));
    if (ok) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        m_device->SetTexture(0, m_standIn);
        DrawScreenQuad(desc.Width, desc.Height);
    }
    // Restored even if the switch above failed halfway. This also resets the viewport to the full
    // target, so a smaller one has to be set again.
    if (savedTarget != nullptr) {
        if (FAILED(m_device->SetRenderTarget(0, savedTarget))) {
            ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("不能将渲染目标恢复为屏幕缓冲"));
        }
        savedTarget->Release();
    }
    if (FAILED(m_device->SetDepthStencilSurface(savedDepth))) {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("不能恢复Z缓冲"));
    }
    if (savedDepth != nullptr) {
        savedDepth->Release();
    }
    level->Release();
}

// Returns null after logging when the texture can't be made. The limits are tested with the size
// asked for, before rounding. Without the caps flag both sides shrink to a lower power of two:
// 1280 by 720 becomes 1024 by 512, and the later quad stretches the picture back.
IDirect3DTexture9* CRenderSysD3D::CreateStandInBackbuffer(uint32_t width, uint32_t height,
                                                          D3DFORMAT format) {
    const char* fn = "CRenderSysD3D::CreateStandInBackbuffer";
    if (width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight) {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("驱动不支持创建大小超过显示分辨率的贴图"));
        return nullptr;
    }
    if (!m_caps.nonPow2Conditional) {
        width = LargestPow2Below(width);
        height = LargestPow2Below(height);
    }
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(m_device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                       D3DPOOL_DEFAULT, &texture))) {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("不能创建用于保存屏幕的贴图"));
        return nullptr;
    }
    return texture;
}

// Counts only the holders after the first: the call that makes the texture leaves the count at 0.
// Once the direct stretch is known to work nothing is made, and CopyFrmBufToTexture reads the back
// buffer.
void CRenderSysD3D::AcquireStandInBackbuffer() {
    if (m_standIn != nullptr) {
        ++m_standInHolders;
        return;
    }
    if (g_directStretch) {
        return;
    }
    IDirect3DSurface9* back = BackBuffer();
    if (back == nullptr) {
        return;
    }
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    // Keeps the format in use for later resets, which matters if it was requested as
    // D3DFMT_UNKNOWN.
    m_params.BackBufferFormat = desc.Format;
    m_standIn = CreateStandInBackbuffer(desc.Width, desc.Height, desc.Format);
    // Uses the new texture as a probe: if the back buffer can be stretched into it, frame copies
    // can do so directly. The texture is then released, and g_directStretch stops later calls from
    // trying again.
    if (m_standIn != nullptr && m_caps.stretchRectFromTextures) {
        IDirect3DSurface9* level = nullptr;
        if (SUCCEEDED(m_standIn->GetSurfaceLevel(0, &level))) {
            if (SUCCEEDED(m_device->StretchRect(back, nullptr, level, nullptr, D3DTEXF_LINEAR))) {
                g_directStretch = true;
            }
            level->Release();
        }
        if (g_directStretch) {
            ReleaseCom(m_standIn);
        }
    }
    back->Release();
}

// Mirrors the count in AcquireStandInBackbuffer: after three acquires of one texture it stands at
// 2, two releases bring it to 0, and the third frees the texture.
void CRenderSysD3D::ReleaseStandInBackbuffer() {
    if (m_standInHolders > 0) {
        --m_standInHolders;
    } else {
        ReleaseCom(m_standIn);
    }
}

void CRenderSysD3D::BeginStandInBackbuffer() {
    if (m_standIn == nullptr) {
        return;
    }
    IDirect3DSurface9* level = nullptr;
    if (FAILED(m_standIn->GetSurfaceLevel(0, &level))) {
        return;
    }
    // Setting a target also sets the viewport to its size.
    m_device->SetRenderTarget(0, level);
    // The device holds its own reference to a bound target, so this one can go.
    level->Release();
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
}

void CRenderSysD3D::EndStandInBackbuffer() {
    IDirect3DSurface9* back = m_standIn != nullptr ? BackBuffer() : nullptr;
    if (back != nullptr) {
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        m_device->SetRenderTarget(0, back);
        back->Release();
        // The quad lies at depth 0, the nearest, and writing that would hide later depth-tested
        // drawing. Depth writing is left on afterwards, whatever it was before.
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        m_device->SetTexture(0, m_standIn);
        DrawScreenQuad(desc.Width, desc.Height);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    }
    // The 3-D section ends here: the device draws it to the end before the interface is put
    // over it. A software rasteriser handed both at once draws the frame markedly slower.
    IDirect3DQuery9* drawn = nullptr;
    // GetData returns S_FALSE while the work is pending, so a lost device or another error ends
    // the loop too. Without event queries the wait is skipped.
    if (SUCCEEDED(m_device->CreateQuery(D3DQUERYTYPE_EVENT, &drawn)) && drawn != nullptr) {
        drawn->Issue(D3DISSUE_END);
        while (drawn->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
        }
        drawn->Release();
    }
}

// Makes its surfaces on first use and again after a reset has released them. GetRenderTargetData
// wants both sides equal in size and format, so the record target and the dynamic texture use the
// same constants. Without a record surface the target stays as it is.
void CRenderSysD3D::SetRecordRenderTarget() {
    if (m_recordTexture == nullptr) {
        if (FAILED(m_device->CreateTexture(kRecordWidth, kRecordHeight, 1, D3DUSAGE_RENDERTARGET,
                                           D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_recordTexture))) {
            m_recordTexture = nullptr;
            ZOR_LOG(LOG_ERROR, "CRenderSysD3D::SetRecordRenderTarget", "%s",
                    plat::Gbk("不能创建用于保存屏幕的贴图"));
            return; // no capture: the frame goes to the screen as usual
        }
        m_recordTexture->GetSurfaceLevel(0, &m_recordSurface);
        m_textureMgr->CreateTexture(&m_dynamicHandle, "Dynamic", kRecordWidth, kRecordHeight,
                                    TEXKIND_DYNAMIC, D3DFMT_A8R8G8B8);
        if (IDirect3DTexture9* dynamic = m_textureMgr->GetTexture(m_dynamicHandle)) {
            dynamic->GetSurfaceLevel(0, &m_systemSurface);
        }
    }
    if (m_recordSurface != nullptr) {
        m_device->SetRenderTarget(0, m_recordSurface);
    }
}

// Must be called with a scene open: it closes that scene, copies the finished picture to
// m_systemSurface and opens a new one on the back buffer, which the caller has to end.
void CRenderSysD3D::EndRecordFrame() {
    EndScene();
    if (m_recordSurface != nullptr && m_systemSurface != nullptr) {
        m_device->GetRenderTargetData(m_recordSurface, m_systemSurface);
    }
    if (IDirect3DSurface9* back = BackBuffer()) {
        m_device->SetRenderTarget(0, back);
        back->Release();
    }
    // Goes straight to the device: the class's own BeginScene would clear the target and might
    // reset, which releases the surfaces ReadRecordFrame reads.
    const HRESULT hr = m_device->BeginScene();
    if (FAILED(hr)) {
        ZOR_RAISE("CRenderSysD3D::EndRecordFrame", "Error BeginScene()\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

// Returns a copy of the picture EndRecordFrame fetched last, four bytes a pixel, which the caller
// owns. Null means there is no surface or it couldn't be locked.
std::unique_ptr<uint8_t[]> CRenderSysD3D::ReadRecordFrame() {
    if (m_systemSurface == nullptr) {
        return nullptr;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(m_systemSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        return nullptr;
    }
    auto frame = std::make_unique<uint8_t[]>(kRecordFrameBytes);
    constexpr uint32_t kRowBytes = kRecordWidth * 4;
    // A bottom-up image: the top screen row goes last.
    for (uint32_t y = 0; y < kRecordHeight; ++y) {
        // Rows are copied one by one because Pitch may be wider than the pixels. Row 0 goes to
        // kRecordHeight - 1, and the last row to 0.
        std::memcpy(frame.get() + static_cast<size_t>(kRecordHeight - 1 - y) * kRowBytes,
                    static_cast<const uint8_t*>(locked.pBits) +
                        static_cast<size_t>(y) * locked.Pitch,
                    kRowBytes);
    }
    m_systemSurface->UnlockRect();
    return frame;
}

// Does nothing when no target was made, so Shutdown, the destructor and a device loss can all call
// it. m_systemSurface belongs to the manager's texture, so it is released before the handle;
// handle 0 means none is held.
void CRenderSysD3D::ReleaseRecordRenderTarget() {
    ReleaseCom(m_recordSurface);
    ReleaseCom(m_recordTexture);
    ReleaseCom(m_systemSurface);
    if (m_dynamicHandle != 0 && m_textureMgr != nullptr) {
        m_textureMgr->ReleaseTexture(m_dynamicHandle);
    }
    m_dynamicHandle = 0;
}
