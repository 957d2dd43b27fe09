/*
 * Implements index buffers over a Direct3D 9 buffer: creation, release, locking and the append for
 * the dynamic kind. The base class's Lock and Unlock arrive at LockImp and UnlockImp here. A range
 * outside the buffer gives null, while a device failure or a missing device buffer raises.
 */
#include "platform/gfx/D3d9.h"
#include "system/HwBufferMgrD3D.h"
#include "system/ZorException.h"

CHwIdxBufferD3D::CHwIdxBufferD3D(uint32_t indexSize, uint32_t count, uint32_t flags, bool managed,
                                 bool software)
    : CHwBuffer(indexSize * count, flags, managed && (flags & HWBUFFER_DYNAMIC) == 0, software),
      m_indexSize(indexSize), m_count(count) {}

CHwIdxBufferD3D::~CHwIdxBufferD3D() {
    // The manager pointer is null once the manager is gone; the device buffer is released either
    // way.
    if (g_pHwBufferMgr != nullptr) {
        g_pHwBufferMgr->DestroyIndexBuffer(this);
    }
    ReleaseD3DBuffer();
}

void CHwIdxBufferD3D::CreateD3DIndexBuffer(IDirect3DDevice9* device) {
    // Lets the same object be created again without leaking its earlier device buffer.
    ReleaseD3DBuffer();
    const HRESULT hr = device->CreateIndexBuffer(
        m_size, DeviceUsage(), m_indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
        m_managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &m_buffer);
    if (FAILED(hr)) {
        m_buffer = nullptr;
        ZOR_RAISE("CHwIdxBufferD3D::CreateD3DIndexBuffer", "Can't create index buffer\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

void CHwIdxBufferD3D::ReleaseD3DBuffer() {
    if (m_buffer != nullptr) {
        m_buffer->Release();
        m_buffer = nullptr;
    }
}

void* CHwIdxBufferD3D::LockImp(uint32_t offset, uint32_t bytes, int kind) {
    if (!InsideBuffer(offset, bytes)) {
        return nullptr; // memory that cannot be written: no pointer, no error
    }
    void* data = nullptr;
    // Between a device loss and the recreation there is no device buffer; that is reported like a
    // failed lock.
    const HRESULT hr = m_buffer != nullptr ? m_buffer->Lock(offset, bytes, &data, LockFlags(kind))
                                           : D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
        ZOR_RAISE("CHwIdxBufferD3D::LockImp", "Can't lock index buffer\n%s",
                  DXGetErrorDescription9A(hr));
    }
    return data;
}

void CHwIdxBufferD3D::UnlockImp() {
    const HRESULT hr = m_buffer != nullptr ? m_buffer->Unlock() : D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
        ZOR_RAISE("CHwIdxBufferD3D::UnlockImp", "Can't unlock index buffer\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

void* CHwIdxBufferD3D::LockRange(uint32_t first, uint32_t count) {
    // Computed in 64 bits: element 0x80000000 of 2-byte indexes is byte 0x100000000, which is
    // refused here but would wrap to offset 0 in 32 bits.
    const uint64_t offset = uint64_t{first} * m_indexSize;
    const uint64_t bytes = uint64_t{count} * m_indexSize;
    if (!InsideBuffer(offset, bytes)) {
        return nullptr;
    }
    return Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), HWLOCK_PLAIN);
}

// The cursor counts indexes, not bytes, so the returned first element can serve directly as a
// draw's start index.
void* CHwDynamicIdxBufferD3D::LockAppend(uint32_t* first, uint32_t count) {
    return LockRingAppend(m_cursor, m_count, m_indexSize, first, count);
}
