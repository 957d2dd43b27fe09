// The layer's resources: buffers and textures live in memory (drawn with client arrays,
// uploaded when bound); render targets live in the backend.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gfx/Backend.h"
#include "platform/gfx/D3d9.h"

namespace gfx {

// Shared by a device and its resources: outlives the device while resources remain.
struct DeviceCore {
    std::unique_ptr<IBackend> backend;
    std::atomic<uint32_t> liveDefaultPool{0};
};
using CorePtr = std::shared_ptr<DeviceCore>;

enum class SurfaceKind { BackBuffer, DepthBuffer, TextureLevel, Plain };

class CSurface final : public IDirect3DSurface9 {
public:
    // owner: what the reference count belongs to (the texture of a level, the device of
    // the back and depth buffers); null for a plain surface with a count of its own.
    CSurface(CorePtr core, SurfaceKind kind, uint32_t width, uint32_t height, D3DFORMAT format,
             D3DPOOL pool, uint32_t usage, IDirect3DUnknown9* owner, bool withMemory);
    ~CSurface() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const D3DRECT* rect, uint32_t flags) override;
    HRESULT UnlockRect() override;

    bool IsTarget() const;
    void Resize(uint32_t width, uint32_t height, D3DFORMAT format, bool withMemory);

    const SurfaceKind kind;
    uint32_t width;
    uint32_t height;
    D3DFORMAT format;
    const D3DPOOL pool;
    const uint32_t usage;
    CTexture* texture = nullptr; // the container of a level
    uint32_t level = 0;
    std::vector<uint8_t> bits; // pixels in memory, empty when the backend holds them
    uint32_t pitch = 0;
    uint32_t backendName = 0; // the backend's object for back and depth buffers

private:
    CorePtr m_core;
    IDirect3DUnknown9* m_owner;
    std::atomic<uint32_t> m_refs{1};
    bool m_locked = false;
    D3DRECT m_lockRect;
};

class CTexture final : public IDirect3DTexture9 {
public:
    CTexture(CorePtr core, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
             D3DFORMAT format, D3DPOOL pool);
    ~CTexture() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetLevelCount() override;
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT* rect,
                     uint32_t flags) override;
    HRESULT UnlockRect(uint32_t level) override;

    bool IsTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    CSurface* Level(uint32_t level) { return m_levels[level].get(); }
    uint32_t LevelCount() const { return static_cast<uint32_t>(m_levels.size()); }

    // A level's pixels changed in this rectangle (any thread).
    void MarkDirty(uint32_t level, const D3DRECT& rect);
    bool IsDirty() const { return m_anyDirty.load(std::memory_order_acquire); }
    // Takes the changed rectangles of every level (render thread). False when none.
    bool TakeDirty(std::vector<D3DRECT>* rects);

    const uint32_t width;
    const uint32_t height;
    const uint32_t usage;
    const D3DFORMAT format;
    const D3DPOOL pool;

    // Backend data, touched on the render thread only.
    uint32_t backendName = 0;
    uint32_t backendParams[4] = {}; // the sampler values last given to the backend object
    bool backendAllocated = false;

private:
    CorePtr m_core;
    std::atomic<uint32_t> m_refs{1};
    std::vector<std::unique_ptr<CSurface>> m_levels;
    std::mutex m_dirtyLock;
    std::vector<D3DRECT> m_dirty; // per level; empty rect = clean
    std::atomic<bool> m_anyDirty{false};
};

class CVertexBuffer final : public IDirect3DVertexBuffer9 {
public:
    CVertexBuffer(CorePtr core, uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool);
    ~CVertexBuffer() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const uint8_t* Data() const { return m_data.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_data.size()); }

private:
    CorePtr m_core;
    std::atomic<uint32_t> m_refs{1};
    std::vector<uint8_t> m_data;
    uint32_t m_usage;
    uint32_t m_fvf;
    D3DPOOL m_pool;
};

class CIndexBuffer final : public IDirect3DIndexBuffer9 {
public:
    CIndexBuffer(CorePtr core, uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    ~CIndexBuffer() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const uint8_t* Data() const { return m_data.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_data.size()); }
    bool Is32() const { return m_format == D3DFMT_INDEX32; }

private:
    CorePtr m_core;
    std::atomic<uint32_t> m_refs{1};
    std::vector<uint8_t> m_data;
    uint32_t m_usage;
    D3DFORMAT m_format;
    D3DPOOL m_pool;
};

// Lock ranges: size 0 with offset 0 means everything; false when out of bounds.
bool LockRange(uint32_t total, uint32_t offset, uint32_t size);

} // namespace gfx
