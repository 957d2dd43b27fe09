/*
 * Creates textures from images in memory and saves surfaces to image files, on top of the device
 * interface and the image loader. A load decodes the data, converts it if asked, checks it, and
 * rounds the size up to powers of two. FillTopLevel then writes level 0, and Shrink derives each
 * further level from the one before. Locks overlap along that chain: a level stays locked until
 * the next has been built from it. The caller receives the texture only after every level is
 * unlocked.
 */
#include "platform/gfx/D3dxTextures.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/PixelFormat.h"

namespace {

// Halves a 32-bit level into the next with a 2x2 box (edges repeat on odd sides).
void Shrink(const uint8_t* src, uint32_t sw, uint32_t sh, uint32_t srcPitch, uint8_t* dst,
            uint32_t dw, uint32_t dh, uint32_t dstPitch) {
    for (uint32_t y = 0; y < dh; ++y) {
        // When the target is half the source, the clamp acts only on a side that is already 1: row
        // 0 is then read twice instead of reading past the level.
        const uint32_t y0 = std::min(2 * y, sh - 1);
        const uint32_t y1 = std::min(2 * y + 1, sh - 1);
        for (uint32_t x = 0; x < dw; ++x) {
            const uint32_t x0 = std::min(2 * x, sw - 1);
            const uint32_t x1 = std::min(2 * x + 1, sw - 1);
            for (uint32_t c = 0; c < 4; ++c) {
                // Four bytes add up to at most 1020, so the sum needs more than 8 bits. Adding 2
                // before dividing rounds to nearest: a sum of 6 gives 2, a sum of 5 gives 1.
                const uint32_t sum =
                    src[y0 * srcPitch + x0 * 4 + c] + src[y0 * srcPitch + x1 * 4 + c] +
                    src[y1 * srcPitch + x0 * 4 + c] + src[y1 * srcPitch + x1 * 4 + c];
                dst[y * dstPitch + x * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
}

// Level 0: the image's rows at the top-left, zeros out to the level's edges, written in
// place (a surface-sized copy first costs a fresh buffer per texture).
HRESULT FillTopLevel(IDirect3DTexture9* texture, const D3DXImage& image, D3DFORMAT format,
                     uint32_t levelWidth, uint32_t levelHeight, D3DLOCKED_RECT* locked) {
    // On success level 0 is left locked for the caller, who reads it to build level 1 and must
    // unlock it. On failure nothing is locked.
    HRESULT hr = texture->LockRect(0, locked, nullptr, 0);
    if (FAILED(hr)) {
        return hr;
    }
    const uint32_t rowBytes = gfx::RowPitch(format, image.width);
    const uint32_t rows = gfx::RowCount(format, image.height);
    const uint32_t levelRowBytes = gfx::RowPitch(format, levelWidth);
    const uint32_t levelRows = gfx::RowCount(format, levelHeight);
    for (uint32_t y = 0; y < levelRows; ++y) {
        uint8_t* dst =
            static_cast<uint8_t*>(locked->pBits) + static_cast<size_t>(y) * locked->Pitch;
        // A 100x60 image of 4 bytes a pixel in a 128x64 level copies 400 bytes and clears 112 in
        // rows 0 to 59, then clears all 512 in rows 60 to 63.
        const uint32_t copied = y < rows ? rowBytes : 0;
        // Below the image no source address is formed, since it would lie past the end of the
        // data.
        if (copied != 0) {
            std::memcpy(dst, image.data.data() + static_cast<size_t>(y) * image.pitch, copied);
        }
        std::memset(dst + copied, 0, levelRowBytes - copied);
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height,
                          uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) {
    if (device == nullptr || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A level count of 0 asks the device for the full chain down to 1x1.
    return device->CreateTexture(width, height, levels == D3DX_DEFAULT ? 0 : levels, usage, format,
                                 pool, texture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data,
                                            uint32_t size, uint32_t width, uint32_t height,
                                            uint32_t mipLevels, uint32_t usage, D3DFORMAT format,
                                            D3DPOOL pool, uint32_t filter, uint32_t mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* info, void* palette,
                                            IDirect3DTexture9** texture) {
    (void)mipFilter;
    // Only the default size, no filter, no colour key and no palette are accepted; other requests
    // are refused rather than ignored. mipFilter alone is ignored, as levels are always box
    // filtered.
    if (device == nullptr || data == nullptr || size == 0 || texture == nullptr ||
        width != D3DX_DEFAULT || height != D3DX_DEFAULT || filter != D3DX_FILTER_NONE ||
        colorKey != 0 || palette != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3DXImage image;
    if (!D3DXLoadImageFromFileInMemory(data, size, &image)) {
        return D3DXERR_INVALIDDATA;
    }
    // The only conversion is to A8R8G8B8. D3DFMT_UNKNOWN keeps the image's own format, and any
    // other mismatch is refused, such as DXT5 asked of a DXT1 image.
    if (format == D3DFMT_A8R8G8B8 && image.format != D3DXImageFormat::A8R8G8B8) {
        D3DXImage converted;
        if (!D3DXConvertImageToA8R8G8B8(image, &converted)) {
            return D3DXERR_INVALIDDATA;
        }
        image = std::move(converted);
    } else if (format != D3DFMT_UNKNOWN && format != static_cast<D3DFORMAT>(image.format)) {
        return D3DERR_INVALIDCALL;
    }
    const auto surfaceFormat = static_cast<D3DFORMAT>(image.format);
    const uint32_t rowBytes = gfx::RowPitch(surfaceFormat, image.width);
    // The order matters: rowBytes is non-zero and pitch at least as large before the division by
    // pitch. Dividing the data size also avoids a product that could overflow: 1000 bytes at a
    // pitch of 400 hold 2 full rows.
    if (image.width == 0 || image.height == 0 || image.width > D3DX_MAX_IMAGE_SIDE ||
        image.height > D3DX_MAX_IMAGE_SIDE || rowBytes == 0 || image.pitch < rowBytes ||
        image.data.size() / image.pitch < gfx::RowCount(surfaceFormat, image.height)) {
        return D3DXERR_INVALIDDATA;
    }
    const uint32_t surfaceWidth = D3DXNextPowerOfTwo(image.width);
    const uint32_t surfaceHeight = D3DXNextPowerOfTwo(image.height);
    // Shrink averages single bytes, four to a pixel, so other formats get one level whatever
    // mipLevels says.
    const bool shrinkable =
        image.format == D3DXImageFormat::A8R8G8B8 || image.format == D3DXImageFormat::X8R8G8B8;
    const uint32_t levels = shrinkable ? (mipLevels == D3DX_DEFAULT ? 0 : mipLevels) : 1;
    IDirect3DTexture9* t = nullptr;
    HRESULT hr =
        device->CreateTexture(surfaceWidth, surfaceHeight, levels, usage, surfaceFormat, pool, &t);
    if (FAILED(hr)) {
        return hr;
    }
    // Each level is shrunk from the one above while both are locked.
    D3DLOCKED_RECT above;
    hr = FillTopLevel(t, image, surfaceFormat, surfaceWidth, surfaceHeight, &above);
    uint32_t level = 0, pw = surfaceWidth, ph = surfaceHeight;
    // Asks the texture for its count because levels may be 0, meaning the full chain. If
    // FillTopLevel failed, the loop does not run.
    for (; SUCCEEDED(hr) && level + 1 < t->GetLevelCount(); ++level) {
        // A side stops at 1 while the other goes on: 8x2, 4x1, 2x1, 1x1.
        const uint32_t w = std::max(1u, pw / 2), h = std::max(1u, ph / 2);
        D3DLOCKED_RECT below;
        hr = t->LockRect(level + 1, &below, nullptr, 0);
        if (FAILED(hr)) {
            break;
        }
        Shrink(static_cast<const uint8_t*>(above.pBits), pw, ph, static_cast<uint32_t>(above.Pitch),
               static_cast<uint8_t*>(below.pBits), w, h, static_cast<uint32_t>(below.Pitch));
        // The upper level can go now that it has been read; the lower one stays locked as the next
        // source.
        hr = t->UnlockRect(level);
        above = below;
        pw = w;
        ph = h;
    }
    if (SUCCEEDED(hr)) {
        // level now names the last level built, the only one still locked; with a single level
        // that is level 0.
        hr = t->UnlockRect(level);
    }
    if (FAILED(hr)) {
        // Drops the only reference. The caller's pointer has not been written at this point.
        t->Release();
        return hr;
    }
    if (info != nullptr) {
        *info = D3DXIMAGE_INFO{};
        // The image's own size, not the rounded one: 100x60 even though the texture is 128x64.
        // Callers need it to find the used part. The format is the one after conversion.
        info->Width = image.width;
        info->Height = image.height;
        info->MipLevels = t->GetLevelCount();
        info->Format = image.format;
        info->ImageFileFormat = image.fileFormat;
    }
    *texture = t;
    return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* surface, const void* palette,
                               const D3DRECT* rect) {
    if (path == nullptr || surface == nullptr || palette != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT locked;
    HRESULT hr = surface->LockRect(&locked, rect, D3DLOCK_READONLY);
    if (FAILED(hr)) {
        return hr;
    }
    // The right and bottom edges are exclusive, so x from 10 to 50 is 40 pixels. The locked
    // pointer starts at the rectangle's corner, while Pitch still steps over whole surface rows.
    const uint32_t w = rect != nullptr ? static_cast<uint32_t>(rect->x2 - rect->x1) : desc.Width;
    const uint32_t h = rect != nullptr ? static_cast<uint32_t>(rect->y2 - rect->y1) : desc.Height;
    const bool saved =
        D3DXSaveImageToFile(path, format, static_cast<const uint8_t*>(locked.pBits), locked.Pitch,
                            w, h, static_cast<D3DXImageFormat>(desc.Format));
    // Unlocks whether or not the file was written, so a failed save does not leave the surface
    // locked.
    surface->UnlockRect();
    return saved ? D3D_OK : E_FAIL;
}
