/*
 * Wraps one Direct3D texture together with what is needed to describe it and make it again.
 * LoadFromFile and Create build the new device texture first and call ReleaseData only on success,
 * so a failure leaves the old texture in place. Attach borrows a texture, which m_owns = false
 * records. OnLostDevice and OnResetDevice act as a pair around a device reset and pass over kept
 * and borrowed textures.
 */
#include "system/TextureD3D.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/gfx/D3dxTextures.h"
#include "system/File.h"
#include "system/TextureMgr.h"

namespace {

// Larger files are not pictures the client ships; refusing them keeps a bad archive entry
// from asking for any amount of memory.
constexpr uint32_t kMaxFileBytes = 64u << 20;

// Compares what follows the last dot without regard to case: "logo.DDS" matches "dds", a name
// without a dot matches nothing.
bool HasExtension(const char* name, const char* extension) {
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot + 1, extension) == 0;
}

// Reads a little-endian number: the bytes 20 03 00 00 (hex) give 0x320 = 800. The caller must make
// sure that four bytes exist at the offset.
uint32_t U32At(const std::vector<uint8_t>& data, size_t offset) {
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 |
           static_cast<uint32_t>(data[offset + 3]) << 24;
}

// Null before the texture manager exists; loading and creating then fail instead of crashing.
IDirect3DDevice9* Device() {
    return g_pTextureMgr != nullptr ? g_pTextureMgr->GetDevice() : nullptr;
}

} // namespace

CTextureD3D::~CTextureD3D() {
    ReleaseData();
}

// Also sets m_owns back to true, which the next LoadFromFile or Create relies on.
void CTextureD3D::ReleaseData() {
    if (m_texture != nullptr && m_owns) {
        m_texture->Release();
    }
    m_texture = nullptr;
    m_kind = TEXKIND_PLAIN;
    m_width = m_height = 0;
    m_levels = 0;
    m_keep = false;
    m_owns = true;
    m_format = D3DFMT_UNKNOWN;
    m_surfaceWidth = m_surfaceHeight = 0;
}

bool CTextureD3D::LoadFromFile(const char* name, uint32_t levels, bool managed) {
    IDirect3DDevice9* device = Device();
    CArcEntryFile file;
    if (device == nullptr || name == nullptr || !file.Open(name)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    if (size == 0 || size > kMaxFileBytes) {
        file.Close();
        return false;
    }
    std::vector<uint8_t> data(size);
    // A short read counts as a failure, so the decoder never sees a partly filled buffer.
    const bool read = file.Read(data.data(), size) == size;
    file.Close();
    if (!read) {
        return false;
    }
    D3DXIMAGE_INFO info;
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, data.data(), size, D3DX_DEFAULT, D3DX_DEFAULT, levels, 0, D3DFMT_UNKNOWN,
        managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info,
        nullptr, &texture);
    if (FAILED(hr)) {
        return false;
    }
    ReleaseData();
    m_texture = texture;
    m_width = info.Width;
    m_height = info.Height;
    m_levels = levels;
    m_keep = managed;
    D3DSURFACE_DESC desc;
    // The surface can be larger than the picture, so its size is kept apart from the one in info.
    texture->GetLevelDesc(0, &desc);
    m_format = desc.Format;
    m_surfaceWidth = desc.Width;
    m_surfaceHeight = desc.Height;
    // The two words lie in bytes 32 to 39, hence the minimum of 40. When both are zero the surface
    // size is used.
    if (HasExtension(name, "dds") && size >= 40) {
        // The picture tools keep the picture's real size in the first two reserved words.
        m_width = U32At(data, 32);
        m_height = U32At(data, 36);
        if (m_width == 0 && m_height == 0) {
            m_width = m_surfaceWidth;
            m_height = m_surfaceHeight;
        }
    }
    return true;
}

bool CTextureD3D::Create(uint32_t width, uint32_t height, int32_t kind, D3DFORMAT format,
                         uint32_t levels, bool keep) {
    IDirect3DDevice9* device = Device();
    if (device == nullptr) {
        return false;
    }
    uint32_t usage = 0;
    D3DPOOL pool = keep ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    if (kind == TEXKIND_RENDERTARGET) {
        // Direct3D 9 allows render targets only in the default pool, so a wish to keep is
        // overruled and the texture takes part in the device-loss handling.
        keep = false;
        usage = D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    } else if (kind == TEXKIND_DYNAMIC) {
        usage = D3DUSAGE_DYNAMIC;
        // A dynamic texture cannot be in the managed pool, so a kept one goes to system memory.
        pool = keep ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
    }
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTexture(device, width, height, levels, usage, format, pool, &texture))) {
        return false;
    }
    ReleaseData();
    m_texture = texture;
    m_kind = kind;
    m_width = m_surfaceWidth = width;
    m_height = m_surfaceHeight = height;
    m_levels = levels;
    m_keep = keep;
    m_format = format;
    return true;
}

// The caller must keep the texture alive while it is attached. Null just empties this object.
void CTextureD3D::Attach(IDirect3DTexture9* texture) {
    ReleaseData();
    if (texture == nullptr) {
        return;
    }
    m_texture = texture;
    m_owns = false;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    m_width = m_surfaceWidth = desc.Width;
    m_height = m_surfaceHeight = desc.Height;
    m_levels = texture->GetLevelCount();
    m_format = desc.Format;
}

// Must run before the device is reset, which fails while default-pool textures exist. Size, kind,
// levels and format stay for OnResetDevice.
void CTextureD3D::OnLostDevice() {
    if (!m_keep && m_texture != nullptr && m_owns) {
        m_texture->Release();
        m_texture = nullptr;
    }
}

void CTextureD3D::OnResetDevice() {
    IDirect3DDevice9* device = Device();
    // Nothing to do for a texture that outlived the loss, one that still exists or one that
    // belongs to someone else.
    if (m_keep || m_texture != nullptr || !m_owns || device == nullptr) {
        return;
    }
    // Contents are not reloaded: targets are redrawn by their owners.
    const uint32_t usage = m_kind == TEXKIND_RENDERTARGET ? uint32_t{D3DUSAGE_RENDERTARGET} : 0u;
    if (FAILED(D3DXCreateTexture(device, m_width, m_height, m_levels, usage, m_format,
                                 D3DPOOL_DEFAULT, &m_texture))) {
        m_texture = nullptr;
    }
}
