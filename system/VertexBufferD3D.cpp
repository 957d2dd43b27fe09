/*
 * Wraps a Direct3D 9 vertex buffer that is created, locked and released separately from the object
 * itself. CreateD3DVertexBuffer has to run before a lock. A range outside the buffer yields null,
 * while a device failure or a missing device buffer raises an error.
 */
#include "platform/gfx/D3d9.h"
#include "system/HwBufferMgrD3D.h"
#include "system/ZorException.h"

CHwVtxBufferD3D::CHwVtxBufferD3D(uint32_t stride, uint32_t count, uint32_t flags, bool managed,
                                 bool software)
    // A dynamic buffer is never managed.
    : CHwBuffer(stride * count, flags, managed && (flags & HWBUFFER_DYNAMIC) == 0, software),
      m_stride(stride), m_count(count) {}

CHwVtxBufferD3D::~CHwVtxBufferD3D() {
    // The manager may already be gone when the last buffers are destroyed.
    if (g_pHwBufferMgr != nullptr) {
        g_pHwBufferMgr->DestroyVertexBuffer(this);
    }
    ReleaseD3DBuffer();
}

void CHwVtxBufferD3D::CreateD3DVertexBuffer(IDirect3DDevice9* device) {
    // Releasing first lets the call be repeated without leaking the previous device buffer.
    ReleaseD3DBuffer();
    const HRESULT hr = device->CreateVertexBuffer(
        m_size, DeviceUsage(), 0, m_managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &m_buffer);
    if (FAILED(hr)) {
        // Cleared before the raise, so a later release or lock sees no buffer.
        m_buffer = nullptr;
        ZOR_RAISE("CHwVtxBufferD3D::CreateD3DVertexBuffer", "Can't create vertex buffer\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

void CHwVtxBufferD3D::ReleaseD3DBuffer() {
    if (m_buffer != nullptr) {
        m_buffer->Release();
        m_buffer = nullptr;
    }
}

void* CHwVtxBufferD3D::LockImp(uint32_t offset, uint32_t bytes, int kind) {
    if (!InsideBuffer(offset, bytes)) {
        return nullptr; // memory that cannot be written: no pointer, no error
    }
    void* data = nullptr;
    const HRESULT hr = m_buffer != nullptr ? m_buffer->Lock(offset, bytes, &data, LockFlags(kind))
                                           : D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
        ZOR_RAISE("CHwVtxBufferD3D::LockImp", "Can't lock vertex buffer\n%s",
                  DXGetErrorDescription9A(hr));
    }
    return data;
}

void CHwVtxBufferD3D::UnlockImp() {
    const HRESULT hr = m_buffer != nullptr ? m_buffer->Unlock() : D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
        ZOR_RAISE("CHwVtxBufferD3D::UnlockImp", "Can't unlock vertex buffer\n%s",
                  DXGetErrorDescription9A(hr));
    }
}

void* CHwVtxBufferD3D::LockRange(uint32_t first, uint32_t count) {
    // The products are 64-bit: with stride 32, first 0x10000000 gives 0x200000000, where 32 bits
    // would leave 0 and pass for the start of the buffer. Narrowing comes only after the range
    // check.
    const uint64_t offset = uint64_t{first} * m_stride;
    const uint64_t bytes = uint64_t{count} * m_stride;
    if (!InsideBuffer(offset, bytes)) {
        return nullptr;
    }
    return Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), HWLOCK_PLAIN);
}

void* CHwDynamicVtxBufferD3D::LockAppend(uint32_t* first, uint32_t count) {
    return LockRingAppend(m_cursor, m_count, m_stride, first, count);
}
