// The entry object: adapter information and device creation.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/gfx/Caps.h"
#include "platform/gfx/Device.h"
#include "platform/window/WindowSdl.h"

namespace gfx {

namespace {

// Looked at when a device is created, so switching it leaves existing devices on the backend they
// have. It is atomic so that one thread may set it while another creates a device.
std::atomic<bool> g_forceNull{false};

// Holds nothing but its reference count, which starts at 1 for the caller of Direct3DCreate9. It
// must live on the heap, as the last Release deletes it.
class CDirect3D final : public IDirect3D9 {
public:
    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        // fetch_sub returns the count before the subtraction, hence the - 1. The result is kept in
        // a local because the member is gone after the delete.
        const uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* id) override {
        if (adapter != D3DADAPTER_DEFAULT || id == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *id = D3DADAPTER_IDENTIFIER9{};
        // snprintf cuts a text to the size of its field and always ends it with a zero.
        std::snprintf(id->Driver, sizeof(id->Driver), "%s", "opengl");
        std::snprintf(id->Description, sizeof(id->Description), "%s", "OpenGL fixed function");
        std::snprintf(id->DeviceName, sizeof(id->DeviceName), "%s", "display0");
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || caps == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Before a context exists the texture limit is the one every GL 2.1 driver meets;
        // a device reports the real one.
        FillCaps(caps, 2048);
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // These values stand when SDL's video part is not running or cannot name the desktop mode.
        // The format stays X8R8G8B8 in either case, the one CheckDeviceType accepts.
        mode->Width = 800;
        mode->Height = 600;
        mode->RefreshRate = 60;
        mode->Format = D3DFMT_X8R8G8B8;
        SDL_DisplayMode desktop;
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            mode->Width = static_cast<uint32_t>(desktop.w);
            mode->Height = static_cast<uint32_t>(desktop.h);
            mode->RefreshRate = static_cast<uint32_t>(desktop.refresh_rate);
        }
        return D3D_OK;
    }

    HRESULT CheckDeviceType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT backBuffer,
                            bool) override {
        if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL) {
            return D3DERR_INVALIDCALL;
        }
        // One back-buffer format: 8 bits per colour.
        if (backBuffer != D3DFMT_UNKNOWN && backBuffer != D3DFMT_X8R8G8B8) {
            return D3DERR_NOTAVAILABLE;
        }
        return D3D_OK;
    }

    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, void* focusWindow, uint32_t,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || params == nullptr ||
            device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // The device window wins; the focus window serves only when none is given.
        void* window = params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow;
        auto core = std::make_shared<DeviceCore>();
        // OpenGL needs a window that SDL knows. Any other window, a null one included, gets the
        // null backend, as does each device while it is forced.
        if (!g_forceNull.load() && plat::SdlWindowOf(static_cast<plat::HWND>(window)) != nullptr) {
            std::string error;
            core->backend = MakeGlBackend(window, *params, &error);
            // A failed OpenGL start does not fall back to the null backend: the reason goes to
            // stderr, the call fails and the caller's device pointer is left unwritten.
            if (!core->backend) {
                std::fprintf(stderr, "OpenGL device: %s\n", error.c_str());
                return D3DERR_NOTAVAILABLE;
            }
        } else {
            core->backend = MakeNullBackend();
        }
        // The backend is in place before the device is constructed, and the device takes over this
        // function's share of the core.
        auto* d = new CDevice(std::move(core), *params);
        *device = d;
        return D3D_OK;
    }

private:
    std::atomic<uint32_t> m_refs{1};
};

} // namespace

void UseNullDevice(bool on) {
    g_forceNull.store(on);
}

bool IsNullDeviceForced() {
    return g_forceNull.load();
}

// Accepts a null device and answers null. The hooks below make no such check and need a real
// device.
const DeviceRecord* RecordOf(IDirect3DDevice9* device) {
    return device != nullptr ? AsDevice(device)->Record() : nullptr;
}

void LoseDevice(IDirect3DDevice9* device, LossScript script) {
    AsDevice(device)->Lose(std::move(script));
}

bool IsDeviceLost(IDirect3DDevice9* device) {
    return AsDevice(device)->IsLost();
}

uint32_t LiveDefaultPoolResources(IDirect3DDevice9* device) {
    return AsDevice(device)->LiveDefaultPool();
}

HRESULT ReadTargetArea(IDirect3DDevice9* device, IDirect3DSurface9* target, const D3DRECT& area,
                       uint32_t* out) {
    return AsDevice(device)->ReadTargetArea(target, area, out);
}

} // namespace gfx

// A caller built for another SDK version gets null, so the result has to be tested. Otherwise the
// caller owns the one reference and ends it with Release.
IDirect3D9* Direct3DCreate9(uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new gfx::CDirect3D;
}
