#include "tests/support/PictureAlpha.h"

#include <algorithm>

#include "platform/gfx/D3d9.h"
#include "system/TextureMgr.h"

namespace test {

uint32_t MostOpaque(IDirect3DTexture9* texture, int32_t w, int32_t h) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK ||
        desc.Format != D3DFMT_A8R8G8B8 ||
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return 0;
    }
    const auto width = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, w)), desc.Width);
    const auto height = std::min<uint32_t>(static_cast<uint32_t>(std::max(0, h)), desc.Height);
    uint32_t alpha = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch);
        for (uint32_t x = 0; x < width; ++x) {
            alpha = std::max(alpha, row[x] >> 24);
        }
    }
    texture->UnlockRect(0);
    return alpha;
}

uint32_t MostOpaque(uint32_t picture, int32_t w, int32_t h) {
    if (picture == 0 || g_pTextureMgr == nullptr) {
        return 0;
    }
    return MostOpaque(g_pTextureMgr->GetTexture(picture), w, h);
}

} // namespace test
