/*
 * Creates vertex and index buffers, keeps a list of the live ones and takes them through a device
 * loss. Creation builds the object, then its device buffer, then adds it to the list; the buffer's
 * destructor takes it off again through the global manager pointer. Initialize needs the render
 * system's device and adds one ring buffer per registered format. OnLostDevice and OnResetDevice
 * belong on either side of the device reset and work on copies of the lists.
 */
#include "system/HwBufferMgrD3D.h"

#include <algorithm>

#include "platform/gfx/D3d9.h"
#include "system/RenderSysD3D.h"

CHwBufferMgrD3D* g_pHwBufferMgr = nullptr;

CHwBufferMgr::CHwBufferMgr() = default;

// Runs after the derived destructor, so the buffers deleted there still reach their list through
// the global pointer.
CHwBufferMgr::~CHwBufferMgr() {
    g_pHwBufferMgr = nullptr;
}

void CHwBufferMgr::TrackVertexBuffer(CHwVtxBufferD3D* buffer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_vertexBuffers.push_back(buffer);
}

void CHwBufferMgr::TrackIndexBuffer(CHwIdxBufferD3D* buffer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_indexBuffers.push_back(buffer);
}

// A buffer that was never tracked is simply not found, which happens when one is deleted after its
// creation failed.
void CHwBufferMgr::UntrackVertexBuffer(CHwVtxBufferD3D* buffer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_vertexBuffers.erase(std::remove(m_vertexBuffers.begin(), m_vertexBuffers.end(), buffer),
                          m_vertexBuffers.end());
}

void CHwBufferMgr::UntrackIndexBuffer(CHwIdxBufferD3D* buffer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_indexBuffers.erase(std::remove(m_indexBuffers.begin(), m_indexBuffers.end(), buffer),
                         m_indexBuffers.end());
}

void CHwBufferMgr::Tracked(std::vector<CHwVtxBufferD3D*>* vertices,
                           std::vector<CHwIdxBufferD3D*>* indexes) {
    // Held for the copy alone. Deleting a buffer comes back to an Untrack call, which takes this
    // same non-recursive mutex, so a pass that kept it would deadlock.
    std::lock_guard<std::mutex> guard(m_lock);
    *vertices = m_vertexBuffers;
    *indexes = m_indexBuffers;
}

CHwBufferMgrD3D::CHwBufferMgrD3D() {
    g_pHwBufferMgr = this;
}

CHwBufferMgrD3D::~CHwBufferMgrD3D() {
    // The ring buffers are in the tracked lists as well, so their pointers are only dropped here
    // and the loops below delete each one once.
    m_dynamicVertices.clear();
    m_dynamicIndexes = nullptr;
    std::vector<CHwVtxBufferD3D*> vertices;
    std::vector<CHwIdxBufferD3D*> indexes;
    Tracked(&vertices, &indexes);
    for (CHwVtxBufferD3D* b : vertices) {
        delete b;
    }
    for (CHwIdxBufferD3D* b : indexes) {
        delete b;
    }
}

CHwVtxBufferD3D* CHwBufferMgrD3D::NewVertexBuffer(uint32_t stride, uint32_t count, uint32_t flags,
                                                  uint32_t pool, bool software) {
    const bool managed = pool == HWPOOL_MANAGED;
    CHwVtxBufferD3D* b = (flags & HWBUFFER_DYNAMIC) != 0
                             ? new CHwDynamicVtxBufferD3D(stride, count, flags, managed, software)
                             : new CHwVtxBufferD3D(stride, count, flags, managed, software);
    try {
        // Before Initialize has stored a device, the render system is asked for its current one.
        b->CreateD3DVertexBuffer(m_device != nullptr ? m_device : g_pRenderSysD3D->GetDevice());
    } catch (...) {
        // The caller has not received the object yet, so it must be freed here before the error
        // goes on.
        delete b;
        throw;
    }
    return b;
}

CHwIdxBufferD3D* CHwBufferMgrD3D::NewIndexBuffer(uint32_t indexSize, uint32_t count, uint32_t flags,
                                                 uint32_t pool, bool software) {
    const bool managed = pool == HWPOOL_MANAGED;
    CHwIdxBufferD3D* b =
        (flags & HWBUFFER_DYNAMIC) != 0
            ? new CHwDynamicIdxBufferD3D(indexSize, count, flags, managed, software)
            : new CHwIdxBufferD3D(indexSize, count, flags, managed, software);
    try {
        b->CreateD3DIndexBuffer(m_device != nullptr ? m_device : g_pRenderSysD3D->GetDevice());
    } catch (...) {
        delete b;
        throw;
    }
    return b;
}

void CHwBufferMgrD3D::Initialize() {
    m_device = g_pRenderSysD3D->GetDevice();
    const uint32_t flags = HWBUFFER_DYNAMIC | HWBUFFER_WRITEONLY;
    // Buffers are added in registry order, which makes a format's index its index in
    // m_dynamicVertices too. A format registered after this loop gets no buffer.
    for (uint32_t i = 0; i < VertexFormatRegistry::Count(); ++i) {
        const VertexFormatEntry e = VertexFormatRegistry::Get(i);
        // Asked for managed; a dynamic buffer always lives in the default pool.
        m_dynamicVertices.push_back(
            CreateVertexBuffer(e.stride, kDynamicElements, flags, HWPOOL_MANAGED, false));
    }
    m_dynamicIndexes = CreateIndexBuffer(2, kDynamicElements, flags, HWPOOL_MANAGED, false);
}

void CHwBufferMgrD3D::Shutdown() {
    // The destructors edit the tracked list, not the vector walked here, so the loop stays valid.
    // Clearing it afterwards leaves a second call nothing to delete.
    for (CHwVtxBufferD3D* b : m_dynamicVertices) {
        delete b;
    }
    m_dynamicVertices.clear();
    delete m_dynamicIndexes;
    m_dynamicIndexes = nullptr;
}

CHwVtxBufferD3D* CHwBufferMgrD3D::CreateVertexBuffer(uint32_t stride, uint32_t count,
                                                     uint32_t flags, uint32_t pool, bool software) {
    CHwVtxBufferD3D* b = NewVertexBuffer(stride, count, flags, pool, software);
    // Tracked last, so a buffer whose creation raised never enters the list.
    TrackVertexBuffer(b);
    return b;
}

CHwIdxBufferD3D* CHwBufferMgrD3D::CreateIndexBuffer(uint32_t indexSize, uint32_t count,
                                                    uint32_t flags, uint32_t pool, bool software) {
    CHwIdxBufferD3D* b = NewIndexBuffer(indexSize, count, flags, pool, software);
    TrackIndexBuffer(b);
    return b;
}

// Only takes the buffer off the list; freeing it here would be a double delete, since its own
// destructor is the caller.
void CHwBufferMgrD3D::DestroyVertexBuffer(CHwVtxBufferD3D* buffer) {
    UntrackVertexBuffer(buffer);
}

void CHwBufferMgrD3D::DestroyIndexBuffer(CHwIdxBufferD3D* buffer) {
    UntrackIndexBuffer(buffer);
}

// Null for kNoFormat, and for every format before Initialize or after Shutdown.
CHwVtxBufferD3D* CHwBufferMgrD3D::GetDynamicVertexBuffer(uint32_t format) {
    return format < m_dynamicVertices.size() ? m_dynamicVertices[format] : nullptr;
}

// Direct3D 9 refuses to reset a device while default-pool resources exist, so this must come
// before the reset. Managed buffers are restored by the runtime and are left alone.
void CHwBufferMgrD3D::OnLostDevice() {
    std::vector<CHwVtxBufferD3D*> vertices;
    std::vector<CHwIdxBufferD3D*> indexes;
    Tracked(&vertices, &indexes);
    for (CHwVtxBufferD3D* b : vertices) {
        if (!b->IsManaged()) {
            b->ReleaseD3DBuffer();
        }
    }
    for (CHwIdxBufferD3D* b : indexes) {
        if (!b->IsManaged()) {
            b->ReleaseD3DBuffer();
        }
    }
}

// Needs a device that has been reset successfully. The buffer objects stay the same, so pointers
// to them remain good, but static default-pool buffers must be filled again.
void CHwBufferMgrD3D::OnResetDevice() {
    std::vector<CHwVtxBufferD3D*> vertices;
    std::vector<CHwIdxBufferD3D*> indexes;
    Tracked(&vertices, &indexes);
    for (CHwVtxBufferD3D* b : vertices) {
        if (!b->IsManaged()) {
            b->CreateD3DVertexBuffer(m_device);
        }
    }
    for (CHwIdxBufferD3D* b : indexes) {
        if (!b->IsManaged()) {
            b->CreateD3DIndexBuffer(m_device);
        }
    }
}
