/*
 * Keeps the process-wide list of vertex formats and the half of buffer handling that vertex and
 * index buffers share: flag translation, the range check, the lock state and the ring append. Lock
 * passes the work to the derived class's LockImp and records whether memory came back;
 * LockRingAppend chooses a lock kind and then goes through Lock too. The format table has its own
 * mutex, but a buffer and its cursor have none, so threads must not lock the same buffer at once.
 */
#include "system/HwBuffer.h"

#include "platform/gfx/D3d9Defs.h"
#include "system/LogMgr.h"

VertexFormatTable::VertexFormatTable(std::initializer_list<VertexFormatEntry> formats) {
    for (const VertexFormatEntry& f : formats) {
        Register(f.stride, f.fvf);
    }
}

// Indexes are handed out in order and no entry is removed, so an index stays valid as long as the
// table. Registering the same pair twice gives two indexes.
uint32_t VertexFormatTable::Register(uint32_t stride, uint32_t fvf) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_count >= kCapacity) {
        ZOR_LOG(LOG_ERROR, "VertexFormatRegistry::Register",
                "vertex format table full (%u formats): stride %u, FVF 0x%x refused", kCapacity,
                stride, fvf);
        return kNoFormat;
    }
    m_entries[m_count] = VertexFormatEntry{stride, fvf};
    return m_count++;
}

uint32_t VertexFormatTable::Count() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

// An index past the end, kNoFormat included, yields stride 0 and FVF 0.
VertexFormatEntry VertexFormatTable::Get(uint32_t index) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return index < m_count ? m_entries[index] : VertexFormatEntry{0, 0};
}

namespace {

VertexFormatTable& TheRegistry() {
    // Built on first use, so a registration made during static initialisation still finds indexes
    // 0 to 2 taken.
    static VertexFormatTable registry{
        {16, D3DFVF_XYZ | D3DFVF_DIFFUSE},
        {24, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1},
        {28, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1},
    };
    return registry;
}

} // namespace

uint32_t VertexFormatRegistry::Register(uint32_t stride, uint32_t fvf) {
    return TheRegistry().Register(stride, fvf);
}

uint32_t VertexFormatRegistry::Count() {
    return TheRegistry().Count();
}

VertexFormatEntry VertexFormatRegistry::Get(uint32_t index) {
    return TheRegistry().Get(index);
}

CHwBuffer::CHwBuffer(uint32_t size, uint32_t flags, bool managed, bool software)
    : m_size(size), m_flags(flags), m_managed(managed), m_software(software) {}

// The sum is done in 64 bits: offset 0xFFFFFFFF plus 2 bytes stays above m_size, where 32 bits
// would wrap to 1.
bool CHwBuffer::InsideBuffer(uint64_t offset, uint64_t bytes) const {
    return offset + bytes <= m_size;
}

// Direct3D takes discard and no-overwrite only on dynamic buffers, so a kind that does not suit
// the buffer falls back to a plain lock.
uint32_t CHwBuffer::LockFlags(int kind) const {
    switch (kind) {
    case HWLOCK_READ:
        return (m_flags & HWBUFFER_WRITEONLY) != 0 ? 0u : uint32_t{D3DLOCK_READONLY};
    case HWLOCK_DISCARD:
        return IsDynamic() ? uint32_t{D3DLOCK_DISCARD} : 0u;
    case HWLOCK_NOOVERWRITE:
        return IsDynamic() ? uint32_t{D3DLOCK_NOOVERWRITE} : 0u;
    default:
        return 0;
    }
}

uint32_t CHwBuffer::DeviceUsage() const {
    uint32_t usage = 0;
    if ((m_flags & HWBUFFER_DYNAMIC) != 0) {
        usage |= D3DUSAGE_DYNAMIC;
    }
    if ((m_flags & HWBUFFER_WRITEONLY) != 0) {
        usage |= D3DUSAGE_WRITEONLY;
    }
    if (m_software) {
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    }
    return usage;
}

void* CHwBuffer::Lock(uint32_t offset, uint32_t bytes, int kind) {
    void* p = LockImp(offset, bytes, kind);
    // A refused range locks nothing, and its caller skips its drawing without unlocking.
    m_locked = p != nullptr;
    return p;
}

void CHwBuffer::Unlock() {
    UnlockImp();
    m_locked = false;
}

void* CHwBuffer::LockRange(uint32_t first, uint32_t count) {
    (void)first;
    (void)count;
    return nullptr;
}

void* CHwBuffer::LockAppend(uint32_t* first, uint32_t count) {
    (void)first;
    (void)count;
    return nullptr;
}

void* CHwBuffer::LockRingAppend(uint32_t& cursor, uint32_t capacity, uint32_t elementSize,
                                uint32_t* first, uint32_t count) {
    if (first == nullptr || count == 0 || count > capacity) {
        return nullptr;
    }
    int kind = HWLOCK_NOOVERWRITE;
    // With capacity 2048 and the cursor at 2000, 48 elements still fit exactly; 100 do not, so
    // they go to element 0 with a discard and the cursor ends at 100. The discard gives fresh
    // memory, so draws still using the old contents are not disturbed.
    if (cursor + count > capacity) {
        cursor = 0;
        kind = HWLOCK_DISCARD;
    }
    void* data = Lock(cursor * elementSize, count * elementSize, kind);
    *first = cursor;
    cursor += count;
    return data;
}
