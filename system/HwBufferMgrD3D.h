// Vertex and index buffers on the device, and the manager that tracks them (to release
// and recreate default-pool ones around a device reset) and owns one dynamic ring buffer
// per registered vertex format plus one dynamic index buffer.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "system/HwBuffer.h"

class IDirect3DDevice9;
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;

class CHwVtxBufferD3D : public CHwBuffer {
public:
    CHwVtxBufferD3D(uint32_t stride, uint32_t count, uint32_t flags, bool managed, bool software);
    // Leaves the manager's list (when the manager exists) and releases the device buffer.
    ~CHwVtxBufferD3D() override;

    // Raises "Can't create vertex buffer" on failure.
    void CreateD3DVertexBuffer(IDirect3DDevice9* device);
    void ReleaseD3DBuffer();
    void* LockRange(uint32_t first, uint32_t count) override;

    uint32_t GetStride() const { return m_stride; }
    uint32_t GetCount() const { return m_count; }
    IDirect3DVertexBuffer9* GetD3DBuffer() const { return m_buffer; }

protected:
    void* LockImp(uint32_t offset, uint32_t bytes, int kind) override;
    void UnlockImp() override;

    uint32_t m_stride;
    uint32_t m_count;
    IDirect3DVertexBuffer9* m_buffer = nullptr;
};

// The per-frame ring: appends with no-overwrite locks, one discard when full.
class CHwDynamicVtxBufferD3D : public CHwVtxBufferD3D {
public:
    using CHwVtxBufferD3D::CHwVtxBufferD3D;
    void* LockAppend(uint32_t* first, uint32_t count) override;
    uint32_t GetCursor() const { return m_cursor; }

private:
    uint32_t m_cursor = 0;
};

class CHwIdxBufferD3D : public CHwBuffer {
public:
    // indexSize: 2 or 4 bytes.
    CHwIdxBufferD3D(uint32_t indexSize, uint32_t count, uint32_t flags, bool managed,
                    bool software);
    ~CHwIdxBufferD3D() override;

    // Raises "Can't create index buffer" on failure.
    void CreateD3DIndexBuffer(IDirect3DDevice9* device);
    void ReleaseD3DBuffer();
    void* LockRange(uint32_t first, uint32_t count) override;

    uint32_t GetIndexSize() const { return m_indexSize; }
    uint32_t GetCount() const { return m_count; }
    IDirect3DIndexBuffer9* GetD3DBuffer() const { return m_buffer; }

protected:
    void* LockImp(uint32_t offset, uint32_t bytes, int kind) override;
    void UnlockImp() override;

    uint32_t m_indexSize;
    uint32_t m_count;
    IDirect3DIndexBuffer9* m_buffer = nullptr;
};

class CHwDynamicIdxBufferD3D : public CHwIdxBufferD3D {
public:
    using CHwIdxBufferD3D::CHwIdxBufferD3D;
    void* LockAppend(uint32_t* first, uint32_t count) override;
    uint32_t GetCursor() const { return m_cursor; }

private:
    uint32_t m_cursor = 0;
};

// The tracking lists; loader threads create buffers while the main thread draws.
class CHwBufferMgr {
public:
    CHwBufferMgr();
    virtual ~CHwBufferMgr();
    CHwBufferMgr(const CHwBufferMgr&) = delete;
    CHwBufferMgr& operator=(const CHwBufferMgr&) = delete;

    void TrackVertexBuffer(CHwVtxBufferD3D* buffer);
    void TrackIndexBuffer(CHwIdxBufferD3D* buffer);
    void UntrackVertexBuffer(CHwVtxBufferD3D* buffer);
    void UntrackIndexBuffer(CHwIdxBufferD3D* buffer);
    // Copies of the lists, for passes that may delete buffers as they go.
    void Tracked(std::vector<CHwVtxBufferD3D*>* vertices, std::vector<CHwIdxBufferD3D*>* indexes);

protected:
    std::mutex m_lock;
    std::vector<CHwVtxBufferD3D*> m_vertexBuffers;
    std::vector<CHwIdxBufferD3D*> m_indexBuffers;
};

class CHwBufferMgrD3D : public CHwBufferMgr {
public:
    static constexpr uint32_t kDynamicElements = 2048;

    CHwBufferMgrD3D();
    // Deletes every buffer still tracked.
    ~CHwBufferMgrD3D() override;

    // A new buffer object (the dynamic variant for flag 2) with its device buffer.
    virtual CHwVtxBufferD3D* NewVertexBuffer(uint32_t stride, uint32_t count, uint32_t flags,
                                             uint32_t pool, bool software);
    virtual CHwIdxBufferD3D* NewIndexBuffer(uint32_t indexSize, uint32_t count, uint32_t flags,
                                            uint32_t pool, bool software);
    // Takes the device from the render system and creates the dynamic buffers.
    virtual void Initialize();
    virtual void Shutdown();
    virtual CHwVtxBufferD3D* CreateVertexBuffer(uint32_t stride, uint32_t count, uint32_t flags,
                                                uint32_t pool, bool software);
    virtual CHwIdxBufferD3D* CreateIndexBuffer(uint32_t indexSize, uint32_t count, uint32_t flags,
                                               uint32_t pool, bool software);
    // Called by the buffers' destructors.
    virtual void DestroyVertexBuffer(CHwVtxBufferD3D* buffer);
    virtual void DestroyIndexBuffer(CHwIdxBufferD3D* buffer);
    virtual CHwVtxBufferD3D* GetDynamicVertexBuffer(uint32_t format);
    virtual CHwIdxBufferD3D* GetDynamicIndexBuffer() { return m_dynamicIndexes; }

    // Device loss: default-pool buffers give up their device buffers, and get new ones
    // (same size, contents undefined) after the reset.
    void OnLostDevice();
    void OnResetDevice();

private:
    IDirect3DDevice9* m_device = nullptr;
    std::vector<CHwVtxBufferD3D*> m_dynamicVertices;
    CHwIdxBufferD3D* m_dynamicIndexes = nullptr;
};

extern CHwBufferMgrD3D* g_pHwBufferMgr;
