/*
 * Reads the alpha bytes of a texture's top level under a read-only lock and reduces them to a
 * maximum, a range of columns or a full copy. MostOpaque and OpaqueColumns visit the pixels
 * through EachAlpha, while SurfaceAlphas locks for itself because it also needs the surface's
 * size. Picture handles pass through TextureOf first, and a null texture ends in the empty answer
 * of each function.
 */
#include "tests/support/PictureAlpha.h"

#include <algorithm>

#include "platform/gfx/D3d9.h"
#include "system/TextureMgr.h"

namespace test {

namespace {

// Calls see(x, alpha) for every pixel of the texture's top-left w x h; false when the
// texture cannot be read as 32-bit ARGB.
template <class See> bool EachAlpha(IDirect3DTexture9* texture, int32_t w, int32_t h, See see) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    // The lock is the last condition, so a refusal for any reason leaves nothing to unlock.
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK ||
        desc.Format != D3DFMT_A8R8G8B8 ||
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return false;
    }
    // A negative size becomes 0 and one too large shrinks to the surface: 300 asked of a texture
    // 256 wide reads 256.
    const auto width = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, w)), desc.Width);
    const auto height = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, h)), desc.Height);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows lie Pitch bytes apart, which can be more than width * 4, so the row address is
        // worked out in bytes.
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch);
        for (uint32_t x = 0; x < width; ++x) {
            see(static_cast<int32_t>(x), row[x] >> 24);
        }
    }
    texture->UnlockRect(0);
    return true;
}

IDirect3DTexture9* TextureOf(uint32_t picture) {
    return picture != 0 && g_pTextureMgr != nullptr ? g_pTextureMgr->GetTexture(picture) : nullptr;
}

} // namespace

uint32_t MostOpaque(IDirect3DTexture9* texture, int32_t w, int32_t h) {
    uint32_t alpha = 0;
    // The returned flag is dropped: a texture that cannot be read gives 0, just like a fully
    // transparent one.
    EachAlpha(texture, w, h, [&](int32_t, uint32_t a) { alpha = std::max(alpha, a); });
    return alpha;
}

uint32_t MostOpaque(uint32_t picture, int32_t w, int32_t h) {
    return MostOpaque(TextureOf(picture), w, h);
}

Columns OpaqueColumns(uint32_t picture, uint32_t atLeast) {
    Columns out;
    // 4096 stands for the whole picture, since EachAlpha cuts it to the real size; pixels beyond
    // it would not be seen.
    EachAlpha(TextureOf(picture), 4096, 4096, [&](int32_t x, uint32_t a) {
        if (a >= atLeast) {
            // A lower row may start further left, hence the minimum: x 40 in one row and 12 in the
            // next give 12. The -1 of an empty result is tested first, as it would otherwise win.
            out.first = out.first < 0 ? x : std::min(out.first, x);
            out.last = std::max(out.last, x);
        }
    });
    return out;
}

std::vector<uint8_t> SurfaceAlphas(uint32_t picture, uint32_t* width, uint32_t* height) {
    std::vector<uint8_t> out;
    *width = *height = 0;
    IDirect3DTexture9* texture = TextureOf(picture);
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK ||
        desc.Format != D3DFMT_A8R8G8B8 ||
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return out;
    }
    out.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    uint8_t* alpha = out.data();
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch);
        for (uint32_t x = 0; x < desc.Width; ++x) {
            *alpha++ = static_cast<uint8_t>(row[x] >> 24);
        }
    }
    texture->UnlockRect(0);
    *width = desc.Width;
    *height = desc.Height;
    return out;
}

} // namespace test
