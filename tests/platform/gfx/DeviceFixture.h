// Devices for the layer's tests: the null device (no window), or an OpenGL device on a
// real SDL window when a display exists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"

namespace gfxtest {

// The order of a 32-bit ARGB value in little-endian memory, so that rows of a locked surface can
// be read as Pixels directly.
struct Pixel {
    uint8_t b, g, r, a;
};

// The fields must stay in the order the flags of kScreenFvf imply: position with rhw, colour, one
// pair of texture coordinates. That is 16 + 4 + 8 = 28 bytes, which is passed as the stride.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColourVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
constexpr uint32_t kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Asks for a 16-bit depth buffer along with the back buffer. Fields not set here keep the defaults
// of the struct.
inline D3DPRESENT_PARAMETERS Params(uint32_t w = 800, uint32_t h = 600) {
    D3DPRESENT_PARAMETERS p;
    p.BackBufferWidth = w;
    p.BackBufferHeight = h;
    p.EnableAutoDepthStencil = true;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    return p;
}

// A device of either kind; released at the end of the test.
class DeviceTest : public ::testing::Test {
protected:
    // An assertion that fails in here leaves only this helper, not the test that called it. The
    // same holds for the skip in MakeGl, so a SetUp that goes on after MakeGl has to check for it.
    void MakeNull(uint32_t w = 800, uint32_t h = 600) {
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        D3DPRESENT_PARAMETERS p = Params(w, h);
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);
    }

    // Skips the test without a display.
    void MakeGl(uint32_t w = 800, uint32_t h = 600) {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        plat::UseSdlWindowBackend();
        plat::WindowDesc desc;
        desc.titleGbk = "gfx test";
        desc.width = static_cast<int>(w);
        desc.height = static_cast<int>(h);
        m_window = plat::CreateGameWindow(
            desc, [](plat::HWND, uint32_t, uint64_t, int64_t) { return int64_t{0}; });
        ASSERT_NE(m_window, nullptr) << plat::LastWindowError();
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = Params(w, h);
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, 0, &p, &device), D3D_OK);
        // Guards against getting the null device unnoticed: a record is expected from that one
        // only.
        ASSERT_EQ(gfx::RecordOf(device), nullptr) << "expected the OpenGL device";
    }

    // Goes from the device to the window it draws in. Release returns the references left, so the
    // expected 0 obliges tests to unbind and release the textures and surfaces they took.
    void TearDown() override {
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0u) << "something still holds the device";
        }
        if (m_d3d != nullptr) {
            m_d3d->Release();
        }
        if (m_window != nullptr) {
            plat::DestroyWindow(m_window);
        }
    }

    // Ends the scene: its pixels, then presents.
    std::vector<Pixel> End() {
        // The pixels are read before Present, since a back buffer's content cannot be relied on
        // afterwards. The read also sets m_width, which At needs.
        device->EndScene();
        auto pixels = ReadTarget(&m_width);
        EXPECT_EQ(device->Present(), D3D_OK);
        return pixels;
    }

    // A pixel of what End or ReadTarget(&m_width) returned.
    Pixel At(const std::vector<Pixel>& p, uint32_t x, uint32_t y) const {
        // Rows lie one after another without gaps, so an x beyond the width would silently read
        // from the next row.
        return p[static_cast<size_t>(y) * m_width + x];
    }

    // The current render target's pixels, top row first.
    std::vector<Pixel> ReadTarget(uint32_t* width = nullptr) {
        IDirect3DSurface9* target = nullptr;
        device->GetRenderTarget(0, &target);
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // The target is copied to a surface in system memory of the same size, which can be locked
        // for reading. GetRenderTarget added a reference to the target, so both surfaces are
        // released below.
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, &copy),
                  D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<Pixel> pixels(static_cast<size_t>(desc.Width) * desc.Height);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            // Rows of a locked surface may be further apart than their pixels need, so each is
            // found by the pitch and copied into the tightly packed result.
            const auto* src = reinterpret_cast<const Pixel*>(
                static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
            for (uint32_t x = 0; x < desc.Width; ++x) {
                pixels[static_cast<size_t>(y) * desc.Width + x] = src[x];
            }
        }
        copy->UnlockRect();
        copy->Release();
        target->Release();
        if (width != nullptr) {
            *width = desc.Width;
        }
        return pixels;
    }

    // A w x h texture whose pixels come from colourAt(x, y).
    template <class F>
    IDirect3DTexture9* MakeTexture(uint32_t w, uint32_t h, F colourAt,
                                   D3DPOOL pool = D3DPOOL_MANAGED) {
        // Makes a single level. The caller owns the texture and has to release it before TearDown
        // counts the device's references.
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, pool, &t), D3D_OK);
        D3DLOCKED_RECT locked;
        t->LockRect(0, &locked, nullptr, 0);
        for (uint32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                    static_cast<size_t>(y) * locked.Pitch);
            for (uint32_t x = 0; x < w; ++x) {
                row[x] = colourAt(x, y);
            }
        }
        t->UnlockRect(0);
        return t;
    }

    // A pre-transformed quad from (x0, y0) to (x1, y1), whole texture.
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour = 0xFFFFFFFFu) {
        // Strip order, top left, top right, bottom left, bottom right, gives two triangles that
        // share the diagonal. An rhw of 1 means no perspective.
        const ScreenVertex q[4] = {{x0, y0, 0, 1, colour, 0, 0},
                                   {x1, y0, 0, 1, colour, 1, 0},
                                   {x0, y1, 0, 1, colour, 0, 1},
                                   {x1, y1, 0, 1, colour, 1, 1}};
        device->SetFVF(kScreenFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
    }

    // Null until MakeNull or MakeGl has succeeded.
    IDirect3DDevice9* device = nullptr;
    uint32_t m_width = 0; // of the last read-back

private:
    IDirect3D9* m_d3d = nullptr;
    plat::HWND m_window = nullptr;
};

// Colour channels within a tolerance.
inline ::testing::AssertionResult Near(Pixel p, uint32_t argb, int tolerance = 3) {
    const int r = static_cast<int>((argb >> 16) & 0xFF);
    const int g = static_cast<int>((argb >> 8) & 0xFF);
    const int b = static_cast<int>(argb & 0xFF);
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
        std::abs(p.b - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel rgb(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << ") expected rgb("
           << r << "," << g << "," << b << ")";
}

} // namespace gfxtest
