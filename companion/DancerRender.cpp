// The dancer on the desktop: the engine the core makes, the render targets, the desktop
// picture and one frame's two passes, read-back and composition.
#include <chrono>
#include <cstring>

#include "character/Avatar.h"
#include "character/DressTable.h"
#include "companion/CompanionConfig.h"
#include "companion/DancerCore.h"
#include "companion/WardRobeDlg.h"
#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/D3d9.h"
#include "note/SongMgr.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "system/EngineVariant.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/TextureD3D.h"
#include "system/TextureMgr.h"

namespace {

// Sets up and tears down the engine and draws the dancer as a picture blended over a stored copy
// of the desktop. RenderFrame draws a shadow pass and a main pass, copies the main target into a
// lockable surface, has Compose mix it with the desktop pixels by alpha, and hands the result to
// the frame window. The desktop copy goes stale, so HideForRefresh and ToggleMinimize set
// m_refreshMarker, and RenderFrame takes a new copy before it draws again. The render targets
// depend on the window size and are rebuilt by SetWindowSize.
constexpr D3DCOLOR kClearColour = 0x00CFCECDu; // alpha 0: what the avatar leaves free
constexpr float kNear = 5.0f;
constexpr float kFar = 75000.0f;
constexpr uint32_t kRefreshWaitMs = 300;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void ReleaseSurface(IDirect3DSurface9*& surface) {
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

// The handle becomes 0 even without a texture manager, so a later call cannot release it a second
// time.
void ReleaseHandle(uint32_t& handle) {
    if (handle != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->ReleaseTexture(handle);
    }
    handle = 0;
}

// The caller owns the returned reference and gives it back through ReleaseSurface. Null means
// there was no texture or no surface. The texture manager must exist.
IDirect3DSurface9* LevelZero(uint32_t handle) {
    IDirect3DSurface9* surface = nullptr;
    if (IDirect3DTexture9* texture = g_pTextureMgr->GetTexture(handle)) {
        texture->GetSurfaceLevel(0, &surface);
    }
    return surface;
}

} // namespace

void CDancerCore::Initialize(plat::HWND deviceWindow) {
    zor::SetCompanionEngine(true);
    m_clientConfig = std::make_unique<zaz::CClientConfig>();
    m_render = new CRenderSysD3D;
    m_render->SetDeviceWindow(deviceWindow);
    // m_kernel is set only when the kernel is made here, so ShutdownEngine does not delete one
    // that was supplied from outside.
    if (g_pKernel == nullptr) { // tests and the benchmark bring their own clocks and network
        m_kernel = new CKernel;
    }
    m_resources = new CResourceMgr;
    m_motions = std::make_unique<zaz::CMotionLibrary>();
    m_music = new CSysMusic;
    m_sound = new CSoundMgr;
    m_songs = new CSongMgr;
    // Set before the first step that can raise, so ShutdownEngine also cleans up after a start
    // that stopped halfway. m_archiveOpen and m_renderUp record how far it came.
    m_ownsEngine = true;
    CArcFile::StartArc("Datas"); // raises when the pair is missing
    m_archiveOpen = true;
    m_render->Initialize();
    m_renderUp = true;
    m_music->Init();
    m_sound->CreateChannels();
    m_motions->LoadDesktopMotionSets();
    LoadDressTable(DressVariant::kCompanion);
    m_songs->LoadWithoutCharts();
    m_clientConfig->LoadServerConfig();
    // Needs the renderer up and the texture manager present. SetWindowSize then replaces these
    // targets if the chosen size differs from the present one.
    CreateRenderTargets(0);
    SetWindowSize();
    StartCore();
}

void CDancerCore::ShutdownEngine() {
    if (!m_ownsEngine) {
        return;
    }
    // Cleared first, which makes a second call do nothing.
    m_ownsEngine = false;
    if (m_archiveOpen) {
        CArcFile::EndArc();
        m_archiveOpen = false;
    }
    if (m_render != nullptr && m_renderUp) {
        m_render->Shutdown();
        m_renderUp = false;
    }
    // The raw engine objects go in the reverse order of their creation in Initialize, the renderer
    // last.
    delete m_songs;
    m_songs = nullptr;
    delete m_sound;
    m_sound = nullptr;
    delete m_music; // deletes its temporary songs
    m_music = nullptr;
    delete m_resources;
    m_resources = nullptr;
    delete m_kernel;
    m_kernel = nullptr;
    delete m_render;
    m_render = nullptr;
}

void CDancerCore::CaptureDesktop(int width, int height) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // Without a frame window or a capture, the desktop becomes opaque black in the size passed in.
    // A negative size counts as 0 and gives an empty picture, which Compose treats as black
    // everywhere.
    if (m_frame == nullptr || !m_frame->CaptureScreen(pixels, w, h)) {
        w = width;
        h = height;
        pixels.assign(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h), 0xFF000000u);
    }
    m_desktop = std::move(pixels);
    m_desktopWidth = w;
    m_desktopHeight = h;
    // The back buffer is made for the largest window (256), so no later size outgrows it.
    m_backBuffer.assign(static_cast<std::size_t>(256) * 256, 0);
}

// Captures into locals, so a failed attempt keeps the previous picture together with its matching
// size.
void CDancerCore::Recapture() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (m_frame != nullptr && m_frame->CaptureScreen(pixels, w, h)) {
        m_desktop = std::move(pixels);
        m_desktopWidth = w;
        m_desktopHeight = h;
    }
}

// With keepReadback set, the read-back surface is left as it is. The matching ReleaseRenderTargets
// call must get the same flag, or that surface would be created over a live one or be missing.
void CDancerCore::CreateRenderTargets(uint8_t keepReadback) {
    if (m_render == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    // Fetched before the target is switched below, because ReleaseRenderTargets puts this surface
    // back on the device.
    m_render->GetRenderTarget(0, &m_backSurface);
    const auto w = static_cast<uint32_t>(m_width);
    const auto h = static_cast<uint32_t>(m_height);
    g_pTextureMgr->CreateTexture(&m_targetHandle, "RenderTarget", w, h, TEXKIND_RENDERTARGET,
                                 D3DFMT_A8R8G8B8);
    g_pTextureMgr->CreateTexture(&m_shadowHandle, "DynamicShadow", w, h, TEXKIND_RENDERTARGET,
                                 D3DFMT_A8R8G8B8);
    m_targetSurface = LevelZero(m_targetHandle);
    m_shadowSurface = LevelZero(m_shadowHandle);
    if (m_targetSurface != nullptr) {
        m_render->SetRenderTarget(0, m_targetSurface);
    }
    if (keepReadback == 0) {
        // GetRenderTargetData needs a destination of the same size and format as its source, so
        // this texture shares both with the render target.
        g_pTextureMgr->CreateTexture(&m_dynamicHandle, "Dynamic", w, h, TEXKIND_DYNAMIC,
                                     D3DFMT_A8R8G8B8);
        m_dynamicSurface = LevelZero(m_dynamicHandle);
    }
    if (m_wardrobe != nullptr) {
        m_wardrobe->CreatePreviewTargets(keepReadback != 0);
        m_wardrobe->BuildPreview();
    }
    RenderLight light;
    light.kind = 1;
    light.direction = D3DVECTOR{-1.0f, -1.0f, 1.0f};
    light.diffuse = D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1.0f};
    light.specular = D3DCOLORVALUE{0.3f, 0.3f, 0.3f, 1.0f};
    m_render->SetLight(0, &light);
}

void CDancerCore::ReleaseRenderTargets(uint8_t keepReadback) {
    // The original target returns to the device before the others are released, so the device is
    // no longer set to draw into a surface that is going away.
    if (m_render != nullptr && m_backSurface != nullptr) {
        m_render->SetRenderTarget(0, m_backSurface);
    }
    ReleaseSurface(m_backSurface);
    ReleaseSurface(m_targetSurface);
    ReleaseSurface(m_shadowSurface);
    ReleaseHandle(m_targetHandle);
    ReleaseHandle(m_shadowHandle);
    if (keepReadback == 0) {
        ReleaseSurface(m_dynamicSurface);
        ReleaseHandle(m_dynamicHandle);
    }
    if (m_wardrobe != nullptr) {
        m_wardrobe->ReleasePreview(keepReadback != 0);
    }
}

void CDancerCore::SetWindowSize() {
    // Index 0 gives 128, 1 gives 192 and any other value 256.
    const int size = m_sizeIndex == 0 ? 128 : m_sizeIndex == 1 ? 192 : 256;
    m_sizeChanged = 0;
    // Compared before m_width is overwritten on the next line; afterwards the change could not be
    // seen.
    const bool resized = size != m_width;
    m_width = m_height = size;
    if (m_render == nullptr) {
        return;
    }
    // The read-back texture takes the new size too: a smaller window would read a
    // surface laid out for another.
    if (resized || m_targetHandle == 0) {
        ReleaseRenderTargets(0);
        CreateRenderTargets(0);
    }
    D3DXMATRIX projection;
    // The window is square, hence the aspect ratio of 1.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, kNear, kFar);
    m_render->SetProjectionMatrix(&projection);
}

// Draws into whichever render target is set, so the caller must choose the target first. The clear
// also belongs to that target.
void CDancerCore::DrawAvatarPass(bool perspective) {
    D3DXMATRIX view, projection;
    if (perspective) {
        const D3DXVECTOR3 eye(0, 32, -95), at(0, 32, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4,
                                   static_cast<float>(m_width) / static_cast<float>(m_height),
                                   kNear, kFar);
    } else {
        const D3DXVECTOR3 eye(0, 0, -85), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // A quarter of the window size keeps the scale at 4 pixels per unit: 256 pixels show 64
        // units and 128 pixels show 32.
        D3DXMatrixOrthoLH(&projection, static_cast<float>(m_width) / 4,
                          static_cast<float>(m_height) / 4, kNear, kFar);
    }
    m_render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    m_render->SetViewMatrix(&view);
    m_render->SetProjectionMatrix(&projection);
    m_render->EnableLighting();
    if (m_avatar != nullptr) {
        m_avatar->Render();
    }
}

void CDancerCore::RenderFrame() {
    const uint32_t now = Now();
    // While a marker is set nothing is drawn. The wait gives the desktop time to repaint where the
    // dancer was, since otherwise the capture could contain the dancer itself.
    if (m_refreshMarker != kNoMarker) {
        if (now - m_refreshMarker > kRefreshWaitMs) {
            Recapture();
            m_refreshMarker = kNoMarker;
            // The dancer may have been minimised during the wait, and must then stay off the
            // screen.
            if (m_hidden == 0 && m_frame != nullptr) {
                m_frame->ShowDancer(true);
            }
        }
        return;
    }
    if (m_hidden != 0 || m_render == nullptr || m_targetSurface == nullptr) {
        return;
    }
    if (!m_render->BeginScene()) {
        return;
    }
    // The shadow pass is optional and comes first, so the main target is the one left set after
    // the frame.
    if (m_shadowSurface != nullptr) {
        m_render->SetRenderTarget(0, m_shadowSurface);
        DrawAvatarPass(false);
    }
    m_render->SetRenderTarget(0, m_targetSurface);
    DrawAvatarPass(true);
    m_render->EndScene();
    const auto start = std::chrono::steady_clock::now();
    IDirect3DDevice9* device = m_render->GetDevice();
    D3DLOCKED_RECT locked;
    // Stays null when the copy or the lock fails. The frame is then neither composed nor
    // presented.
    const uint32_t* rendered = nullptr;
    if (m_dynamicSurface != nullptr &&
        SUCCEEDED(device->GetRenderTargetData(m_targetSurface, m_dynamicSurface)) &&
        SUCCEEDED(m_dynamicSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        rendered = static_cast<const uint32_t*>(locked.pBits);
    }
    m_readbackMs = MsSince(start);
    const auto composeStart = std::chrono::steady_clock::now();
    if (rendered != nullptr) {
        // Pitch counts bytes and a pixel has 4, so this is the row length in pixels; it can be
        // larger than the width. Compose has to finish before UnlockRect, as the pointer is valid
        // only while the surface is locked.
        Compose(rendered, locked.Pitch / 4);
        m_dynamicSurface->UnlockRect();
    }
    m_composeMs = MsSince(composeStart);
    // Here rendered serves only as a sign of success; its memory is already unlocked.
    if (m_frame != nullptr && rendered != nullptr) {
        m_frame->PresentDancer(m_backBuffer.data(), m_width, m_height);
    }
}

void CDancerCore::Compose(const uint32_t* rendered, int pitchWords) {
    int left = 0, top = 0;
    plat::WinRect rect;
    // A position reported by OnWindowMoving wins over the window's own rectangle, and is used for
    // one frame only. Blending at the old place would show the wrong piece of desktop behind the
    // dancer.
    if (m_moved != 0) {
        left = m_movedX;
        top = m_movedY;
        m_moved = 0;
        m_movedX = m_movedY = -1;
    } else if (m_frame != nullptr && m_frame->GetDancerRect(rect)) {
        left = rect.left;
        top = rect.top;
    }
    const std::size_t need = static_cast<std::size_t>(m_width) * m_height;
    if (m_backBuffer.size() < need) {
        m_backBuffer.assign(need, 0);
    }
    for (int y = 0; y < m_height; ++y) {
        const int sy = top + y;
        const uint32_t* src = rendered + static_cast<std::ptrdiff_t>(y) * pitchWords;
        uint32_t* out = m_backBuffer.data() + static_cast<std::size_t>(y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            const int sx = left + x;
            // The window can hang over the edge of the captured desktop, and pixels beyond it
            // count as black.
            const uint32_t under =
                sx >= 0 && sy >= 0 && sx < m_desktopWidth && sy < m_desktopHeight
                    ? m_desktop[static_cast<std::size_t>(sy) * m_desktopWidth + sx]
                    : 0xFF000000u;
            const uint32_t p = src[x];
            const uint32_t a = p >> 24;
            // Alpha 0 means the avatar left the pixel free. The desktop shows through and the
            // clear colour never reaches the screen.
            if (a == 0) {
                out[x] = under | 0xFF000000u;
                continue;
            }
            uint32_t mixed = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t s = (p >> shift) & 0xFF;
                const uint32_t d = (under >> shift) & 0xFF;
                // The added 127 rounds to the nearest value. With s 200, a 128 and d 100 the sum
                // is 25600 + 12700 + 127 = 38427, which gives 150. The result cannot exceed 255,
                // so no channel spills into its neighbour.
                mixed |= ((s * a + d * (255 - a) + 127) / 255) << shift;
            }
            out[x] = mixed;
        }
    }
}

// Does nothing while minimised, because ToggleMinimize asks for a new capture itself when the
// dancer returns. Otherwise the dancer stays hidden until RenderFrame has waited and captured.
void CDancerCore::HideForRefresh() {
    if (m_hidden != 0) {
        return;
    }
    m_refreshMarker = Now();
    if (m_frame != nullptr) {
        m_frame->ShowDancer(false);
    }
}

void CDancerCore::ToggleMinimize() {
    if (m_state != 9) {
        return;
    }
    m_hidden = m_hidden != 0 ? 0 : 1;
    if (m_hidden == 0) {
        m_refreshMarker = 0; // the next frame captures the desktop at once
        if (m_frame != nullptr) {
            m_frame->ShowDancer(true);
        }
    } else if (m_frame != nullptr) {
        // Also with a refresh pending: a dancer shown just before (its recapture still to
        // come) would otherwise stay on the screen while it counts as hidden.
        m_frame->ShowDancer(false);
        m_frame->HideDialogs();
    }
}

// Only ever minimises; a second message leaves the dancer hidden.
void CDancerCore::OnSwitchMessage() {
    if (m_hidden == 0) {
        ToggleMinimize();
    }
}

// Only stores the place; the next Compose uses it and clears the flag.
void CDancerCore::OnWindowMoving(int x, int y) {
    m_movedX = x;
    m_movedY = y;
    m_moved = 1;
}
