// The common base of vertex and index buffers, the lock kinds, and the registry of the
// vertex formats that per-frame geometry uses.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <mutex>

// Engine buffer flags.
enum HwBufferFlags : uint32_t {
    HWBUFFER_DYNAMIC = 2,
    HWBUFFER_WRITEONLY = 4,
};

// Engine pools.
enum HwBufferPool : uint32_t {
    HWPOOL_DEFAULT = 0,
    HWPOOL_MANAGED = 1, // survives a device loss
};

enum HwLockKind : int {
    HWLOCK_PLAIN = 0,
    HWLOCK_READ = 1,        // read-only, unless the buffer is write-only
    HWLOCK_DISCARD = 2,     // dynamic buffers only
    HWLOCK_NOOVERWRITE = 3, // dynamic buffers only
};

struct VertexFormatEntry {
    uint32_t stride;
    uint32_t fvf;
};

// A table of up to 32 formats. A registration beyond that is refused: it logs an Error
// event and gets kNoFormat, which names no format and no dynamic buffer.
class VertexFormatTable {
public:
    static constexpr uint32_t kCapacity = 32;
    static constexpr uint32_t kNoFormat = 0xFFFFFFFFu;

    VertexFormatTable() = default;
    // Starts with the given formats (at most kCapacity).
    VertexFormatTable(std::initializer_list<VertexFormatEntry> formats);
    uint32_t Register(uint32_t stride, uint32_t fvf);
    uint32_t Count() const;
    VertexFormatEntry Get(uint32_t index) const;

private:
    mutable std::mutex m_lock;
    std::array<VertexFormatEntry, kCapacity> m_entries{};
    uint32_t m_count = 0;
};

// The process's formats; each gets a dynamic vertex buffer when the buffer manager starts.
class VertexFormatRegistry {
public:
    static constexpr uint32_t kCapacity = VertexFormatTable::kCapacity;
    static constexpr uint32_t kNoFormat = VertexFormatTable::kNoFormat;
    // The index of the new entry; must run before the buffer manager starts.
    static uint32_t Register(uint32_t stride, uint32_t fvf);
    static uint32_t Count();
    static VertexFormatEntry Get(uint32_t index);
};

// The formats every per-frame drawer uses, registered first and in this order.
constexpr uint32_t VertexFormatXyzColor = 0;       // position, colour (16 bytes)
constexpr uint32_t VertexFormatXyzColorTex = 1;    // position, colour, u, v (24 bytes)
constexpr uint32_t VertexFormatScreenColorTex = 2; // x, y, z, rhw, colour, u, v (28 bytes)

// A vertex of VertexFormatScreenColorTex.
struct ScreenColorTexVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

class CHwBuffer {
public:
    CHwBuffer(uint32_t size, uint32_t flags, bool managed, bool software);
    virtual ~CHwBuffer() = default;
    CHwBuffer(const CHwBuffer&) = delete;
    CHwBuffer& operator=(const CHwBuffer&) = delete;

    // Null when the range lies outside the buffer (its memory cannot be written); failures
    // of the device raise.
    virtual void* Lock(uint32_t offset, uint32_t bytes, int kind);
    virtual void Unlock();
    // Static buffers: count elements from first, plain lock.
    virtual void* LockRange(uint32_t first, uint32_t count);
    // Dynamic buffers: count elements at the append cursor, no-overwrite, or from 0 with a
    // discard when they do not fit; *first gets the first element. Null for a count above
    // the buffer's capacity (callers stay within it) and for static buffers.
    virtual void* LockAppend(uint32_t* first, uint32_t count);

    uint32_t GetSize() const { return m_size; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsLocked() const { return m_locked; }
    bool IsManaged() const { return m_managed; }
    bool IsSoftware() const { return m_software; }
    bool IsDynamic() const { return (m_flags & HWBUFFER_DYNAMIC) != 0; }

protected:
    virtual void* LockImp(uint32_t offset, uint32_t bytes, int kind) = 0;
    virtual void UnlockImp() = 0;
    // Whether a lock of bytes at offset stays inside the buffer (0, 0 is the whole buffer).
    bool InsideBuffer(uint64_t offset, uint64_t bytes) const;
    // Device lock flags for a lock kind.
    uint32_t LockFlags(int kind) const;
    // Device usage flags of this buffer.
    uint32_t DeviceUsage() const;
    // The append step of a dynamic ring of capacity elements of elementSize bytes.
    void* LockRingAppend(uint32_t& cursor, uint32_t capacity, uint32_t elementSize, uint32_t* first,
                         uint32_t count);

    uint32_t m_size;
    uint32_t m_flags;
    bool m_locked = false;
    bool m_managed;
    bool m_software;
};
