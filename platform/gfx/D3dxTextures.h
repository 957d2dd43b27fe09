// The utility calls that need a device: textures from image files in memory, empty
// textures, and surfaces written to image files.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxImage.h"
#include "platform/gfx/D3d9.h"

constexpr uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t D3DX_FILTER_NONE = 1;

// Levels 0 or D3DX_DEFAULT: a whole chain.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height,
                          uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture);

// The picture goes, unscaled, into the top-left corner of a texture with power-of-two sides
// (width, height and filter must be D3DX_DEFAULT, D3DX_DEFAULT and D3DX_FILTER_NONE).
// format D3DFMT_UNKNOWN keeps the file's; D3DFMT_A8R8G8B8 converts. Levels beyond the
// first are box-filtered for 32-bit pictures; others get one level. info, when given,
// receives the picture's own size. colorKey and palette are not supported (0 and null).
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data,
                                            uint32_t size, uint32_t width, uint32_t height,
                                            uint32_t mipLevels, uint32_t usage, D3DFORMAT format,
                                            D3DPOOL pool, uint32_t filter, uint32_t mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* info, void* palette,
                                            IDirect3DTexture9** texture);

// A 32-bit surface (or the part in rect) to an image file of the given kind.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DSurface9* surface, const void* palette,
                               const D3DRECT* rect);
