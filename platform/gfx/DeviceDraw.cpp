// Clearing and drawing: every call is checked against the memory it would read before the
// backend sees it, so a bad count or index fails instead of reading past a buffer.
#include <algorithm>

#include "platform/gfx/Device.h"

namespace gfx {

namespace {

// Turns clear and draw requests into backend calls once they are known to stay inside the target
// or the vertex and index memory. Clear cuts its rectangles down to the viewport and target. The
// four draw calls fill a DrawCall from the current state and their arguments, check counts, stride
// and range, and end in Submit. The order is the same in each: scene and sources first, then the
// layout, then the element count, then the bytes.
bool Intersect(const D3DRECT& a, const D3DRECT& b, D3DRECT* out) {
    const D3DRECT r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
                    std::min(a.y2, b.y2)};
    // Rectangles that only touch do not overlap: 0 to 50 and 50 to 80 give an empty 50 to 50. The
    // output is left alone in that case.
    if (r.x1 >= r.x2 || r.y1 >= r.y2) {
        return false;
    }
    *out = r;
    return true;
}

} // namespace

HRESULT CDevice::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color,
                       float z, uint32_t stencil) {
    (void)stencil;
    flags &= D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // Tested before the loss, so asking for depth or stencil with no depth buffer bound fails on a
    // lost device as well.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && m_state.depth == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (m_lost || flags == 0) {
        return D3D_OK;
    }
    const D3DVIEWPORT9& v = m_state.viewport;
    const D3DRECT target{0, 0, static_cast<int32_t>(m_state.target->width),
                         static_cast<int32_t>(m_state.target->height)};
    D3DRECT bounds;
    // The viewport may reach past the target. With a viewport from 600 to 700 on a target 640
    // wide, the clear covers 600 to 640; with no overlap there is nothing to do, which counts as
    // success.
    if (!Intersect(D3DRECT{static_cast<int32_t>(v.X), static_cast<int32_t>(v.Y),
                           static_cast<int32_t>(v.X + v.Width),
                           static_cast<int32_t>(v.Y + v.Height)},
                   target, &bounds)) {
        return D3D_OK;
    }
    // With no rectangles the whole clipped viewport is cleared.
    if (count == 0 || rects == nullptr) {
        m_core->backend->Clear(m_state, bounds, flags, color, z);
        return D3D_OK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        D3DRECT r;
        // Rectangles wholly outside are skipped, and the others are trimmed before the backend
        // gets them.
        if (Intersect(rects[i], bounds, &r)) {
            m_core->backend->Clear(m_state, r, flags, color, z);
        }
    }
    return D3D_OK;
}

bool CDevice::IndexesFit(const void* indices, bool index32, uint32_t count, uint32_t vertexBytes,
                         uint32_t stride, uint32_t layoutSize, uint32_t* lowest,
                         uint32_t* highest) const {
    // Starts at the largest value so that any index lowers it.
    uint32_t low = 0xFFFFFFFFu;
    uint32_t high = 0;
    if (index32) {
        const auto* p = static_cast<const uint32_t*>(indices);
        for (uint32_t i = 0; i < count; ++i) {
            low = std::min(low, p[i]);
            high = std::max(high, p[i]);
        }
    } else {
        const auto* p = static_cast<const uint16_t*>(indices);
        for (uint32_t i = 0; i < count; ++i) {
            // The 16-bit indexes are widened to match low; std::min needs both arguments of one
            // type.
            low = std::min<uint32_t>(low, p[i]);
            high = std::max<uint32_t>(high, p[i]);
        }
    }
    *lowest = count == 0 ? 0 : low;
    *highest = high;
    // The last vertex needs only its layout, not a full stride. With stride 32 and layout size 24,
    // a highest index of 2 needs 2 * 32 + 24 = 88 bytes. The product is taken in 64 bits so that a
    // huge index cannot wrap round to a small number.
    return static_cast<uint64_t>(high) * stride + layoutSize <= vertexBytes;
}

// A lost device drops the draw but reports success, so callers see the loss from Present or
// TestCooperativeLevel.
HRESULT CDevice::Submit(const DrawCall& call) {
    if (!m_lost) {
        m_core->backend->Draw(m_state, call);
    }
    return D3D_OK;
}

HRESULT CDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                               uint32_t primitiveCount) {
    DrawCall call;
    const CVertexBuffer* vb = m_state.stream.buffer;
    if (!m_inScene || vb == nullptr || !DescribeFvf(m_state.fvf, &call.layout)) {
        return D3DERR_INVALIDCALL;
    }
    call.type = type;
    call.primitives = primitiveCount;
    call.elements = VerticesFor(type, primitiveCount);
    call.stride = m_state.stream.stride;
    // Zero elements must be refused here, since the code below subtracts one from the count. A
    // stride smaller than the layout would make vertices overlap.
    if (primitiveCount == 0 || call.elements == 0 || call.stride < call.layout.size) {
        return D3DERR_INVALIDCALL;
    }
    // Stream offset 0, start vertex 4 and stride 24 give byte 96. Six vertices of 24 bytes then
    // end at 96 + 5 * 24 + 24 = 240, which the buffer must hold.
    const uint64_t first = m_state.stream.offset + static_cast<uint64_t>(startVertex) * call.stride;
    const uint64_t end =
        first + static_cast<uint64_t>(call.elements - 1) * call.stride + call.layout.size;
    if (end > vb->Size()) {
        return D3DERR_INVALIDCALL;
    }
    call.vertices = vb->Data() + first;
    // Counted from the first vertex used, not from the start of the buffer, to match
    // call.vertices.
    call.vertexBytes = static_cast<uint32_t>(vb->Size() - first);
    call.vertexCount = call.elements;
    return Submit(call);
}

HRESULT CDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertexCount, uint32_t startIndex,
                                      uint32_t primitiveCount) {
    DrawCall call;
    const CVertexBuffer* vb = m_state.stream.buffer;
    const CIndexBuffer* ib = m_state.indices;
    if (!m_inScene || vb == nullptr || ib == nullptr || !DescribeFvf(m_state.fvf, &call.layout)) {
        return D3DERR_INVALIDCALL;
    }
    call.type = type;
    call.primitives = primitiveCount;
    call.elements = VerticesFor(type, primitiveCount);
    call.stride = m_state.stream.stride;
    call.index32 = ib->Is32();
    const uint32_t indexSize = call.index32 ? 4 : 2;
    if (primitiveCount == 0 || call.elements == 0 || call.stride < call.layout.size) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t firstIndex = static_cast<uint64_t>(startIndex) * indexSize;
    // Start index 6 with 16-bit indexes begins at byte 12; 36 indexes then need the buffer to hold
    // 84 bytes.
    if (firstIndex + static_cast<uint64_t>(call.elements) * indexSize > ib->Size()) {
        return D3DERR_INVALIDCALL;
    }
    // Signed, because the base vertex may be negative if the stream offset makes up for it: offset
    // 64, base -2 and stride 32 give 0. The result must lie inside the buffer.
    const int64_t origin = static_cast<int64_t>(m_state.stream.offset) +
                           static_cast<int64_t>(baseVertex) * call.stride;
    if (origin < 0 || static_cast<uint64_t>(origin) >= vb->Size()) {
        return D3DERR_INVALIDCALL;
    }
    call.indices = ib->Data() + firstIndex;
    call.vertices = vb->Data() + origin;
    call.vertexBytes = static_cast<uint32_t>(vb->Size() - static_cast<uint64_t>(origin));
    // Passed on as the caller gave them. The range check below relies on the indexes themselves.
    call.minIndex = minIndex;
    call.vertexCount = vertexCount;
    // Runs after the index bytes are known to be inside the buffer, because it reads every one of
    // them.
    if (!IndexesFit(call.indices, call.index32, call.elements, call.vertexBytes, call.stride,
                    call.layout.size, &call.lowestIndex, &call.highestIndex)) {
        return D3DERR_INVALIDCALL;
    }
    return Submit(call);
}

HRESULT CDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                                 const void* vertices, uint32_t stride) {
    DrawCall call;
    if (!m_inScene || vertices == nullptr || !DescribeFvf(m_state.fvf, &call.layout)) {
        return D3DERR_INVALIDCALL;
    }
    call.type = type;
    call.primitives = primitiveCount;
    call.elements = VerticesFor(type, primitiveCount);
    call.stride = stride;
    if (primitiveCount == 0 || call.elements == 0 || stride < call.layout.size) {
        return D3DERR_INVALIDCALL;
    }
    call.vertices = static_cast<const uint8_t*>(vertices);
    // The caller gives no size for its memory, so the length is what the vertex count calls for.
    call.vertexBytes = call.elements * stride;
    call.vertexCount = call.elements;
    const HRESULT hr = Submit(call);
    // Drawing from memory unbinds the stream, as on the real thing.
    SetStreamSource(0, nullptr, 0, 0);
    return hr;
}

HRESULT CDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t primitiveCount,
                                        const void* indices, D3DFORMAT indexFormat,
                                        const void* vertices, uint32_t stride) {
    DrawCall call;
    if (!m_inScene || vertices == nullptr || indices == nullptr ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) ||
        !DescribeFvf(m_state.fvf, &call.layout)) {
        return D3DERR_INVALIDCALL;
    }
    call.type = type;
    call.primitives = primitiveCount;
    call.elements = VerticesFor(type, primitiveCount);
    call.stride = stride;
    call.index32 = indexFormat == D3DFMT_INDEX32;
    if (primitiveCount == 0 || call.elements == 0 || stride < call.layout.size) {
        return D3DERR_INVALIDCALL;
    }
    call.indices = indices;
    call.vertices = static_cast<const uint8_t*>(vertices);
    // The vertex pointer stands for index 0, not minIndex. With minIndex 4, four vertices and
    // stride 20 this is 160 bytes, so index 7 still fits a 20-byte layout and index 8 is refused.
    call.vertexBytes = (minIndex + vertexCount) * stride;
    call.minIndex = minIndex;
    call.vertexCount = vertexCount;
    if (!IndexesFit(indices, call.index32, call.elements, call.vertexBytes, stride,
                    call.layout.size, &call.lowestIndex, &call.highestIndex)) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = Submit(call);
    // Happens after a dropped draw on a lost device too, while a call refused above leaves both
    // bindings as they were.
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    return hr;
}

} // namespace gfx
