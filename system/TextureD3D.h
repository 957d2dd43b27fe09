// One texture of the client: loaded from a file through the file layer, or created empty
// (render targets, the capture texture).
#pragma once

#include <cstdint>

#include "platform/gfx/D3d9Defs.h"

class IDirect3DTexture9;

// Kinds of created textures.
enum TextureKind : int32_t {
    TEXKIND_PLAIN = 0,
    TEXKIND_RENDERTARGET = 1,
    TEXKIND_DYNAMIC = 2,
};

class CTexture {
public:
    virtual ~CTexture() = default;
    // The size of the picture as drawn.
    uint32_t LogicalWidth() const { return m_width; }
    uint32_t LogicalHeight() const { return m_height; }
    virtual uint32_t GetWidth() { return m_width; }
    virtual uint32_t GetHeight() { return m_height; }

protected:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

class CTextureD3D : public CTexture {
public:
    CTextureD3D() = default;
    ~CTextureD3D() override;
    CTextureD3D(const CTextureD3D&) = delete;
    CTextureD3D& operator=(const CTextureD3D&) = delete;

    // Size of level 0.
    uint32_t GetWidth() override { return m_surfaceWidth; }
    uint32_t GetHeight() override { return m_surfaceHeight; }
    float GetUScale() { return 1.0f; }
    float GetVScale() { return 1.0f; }
    // Through the file layer; false when the file cannot be opened or decoded.
    virtual bool LoadFromFile(const char* name, uint32_t levels, bool managed);
    // Clears everything; the device texture is released only when owned.
    virtual void ReleaseData();
    virtual bool Create(uint32_t width, uint32_t height, int32_t kind, D3DFORMAT format,
                        uint32_t levels, bool keep);
    // Takes an existing device texture without owning it.
    virtual void Attach(IDirect3DTexture9* texture);
    virtual IDirect3DTexture9* GetD3DTexture() { return m_texture; }

    // Device loss: a texture that does not keep releases its device texture, and gets a new
    // empty one after the reset.
    void OnLostDevice();
    void OnResetDevice();

    int32_t GetKind() const { return m_kind; }
    bool Keeps() const { return m_keep; }
    uint32_t GetLevels() const { return m_levels; }
    D3DFORMAT GetFormat() const { return m_format; }

private:
    int32_t m_kind = TEXKIND_PLAIN;
    uint32_t m_levels = 0;
    bool m_keep = false;
    bool m_owns = true;
    IDirect3DTexture9* m_texture = nullptr;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    uint32_t m_surfaceWidth = 0;
    uint32_t m_surfaceHeight = 0;
};
