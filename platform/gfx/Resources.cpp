/*
 * Implements textures, surfaces, and vertex and index buffers, whose contents sit in byte vectors
 * that callers lock and write directly. A texture level is a surface: unlocking it passes the
 * written rectangle to its texture, which keeps one pending rectangle per level until TakeDirty
 * hands them over. A surface with an owner forwards its reference counting to that owner; the
 * other objects count for themselves and delete themselves at zero. Textures, buffers and plain
 * surfaces in the default pool also take part in a live count in the shared device core, raised on
 * construction and lowered on destruction.
 */
#include "platform/gfx/Resources.h"

#include <algorithm>

#include "platform/gfx/PixelFormat.h"

namespace gfx {

namespace {

// Right and bottom edges are exclusive, so x1 equal to x2 covers nothing. A zeroed D3DRECT is
// therefore empty, which is how a clean level is stored.
bool IsEmpty(const D3DRECT& r) {
    return r.x2 <= r.x1 || r.y2 <= r.y1;
}

// Bounding box of both, which may take in pixels neither covers: (0,0)-(4,4) with (8,8)-(12,12)
// gives (0,0)-(12,12). Empty inputs are dropped first, since a zeroed rectangle would pull the
// result to the origin.
D3DRECT Union(const D3DRECT& a, const D3DRECT& b) {
    if (IsEmpty(a)) {
        return b;
    }
    if (IsEmpty(b)) {
        return a;
    }
    return D3DRECT{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
                   std::max(a.y2, b.y2)};
}

// An object must pass the same pool here and to CountOut, or the count drifts.
void CountIn(const CorePtr& core, D3DPOOL pool) {
    if (pool == D3DPOOL_DEFAULT) {
        core->liveDefaultPool.fetch_add(1);
    }
}

void CountOut(const CorePtr& core, D3DPOOL pool) {
    if (pool == D3DPOOL_DEFAULT) {
        core->liveDefaultPool.fetch_sub(1);
    }
}

} // namespace

bool LockRange(uint32_t total, uint32_t offset, uint32_t size) {
    if (offset == 0 && size == 0) {
        return true;
    }
    // Comparing with what is left after the offset avoids the overflow offset + size could have.
    // With total 100, offset 90 and size 20 the test fails, as only 10 bytes remain.
    return offset <= total && size <= total - offset;
}

// --- surfaces ---

CSurface::CSurface(CorePtr core, SurfaceKind kind_, uint32_t width_, uint32_t height_,
                   D3DFORMAT format_, D3DPOOL pool_, uint32_t usage_, IDirect3DUnknown9* owner,
                   bool withMemory)
    : kind(kind_), width(width_), height(height_), format(format_), pool(pool_), usage(usage_),
      m_core(std::move(core)), m_owner(owner) {
    pitch = RowPitch(format, width);
    if (withMemory) {
        // The pitch must be set first, as the size depends on it. For block formats the rows are
        // rows of blocks: 16x16 pixels with 8-byte blocks take 4 rows of 32 bytes.
        bits.assign(static_cast<size_t>(pitch) * RowCount(format, height), 0);
    }
    // A texture counts once for its levels, and back and depth buffers stay out of the count. The
    // destructor must use the same test.
    if (kind == SurfaceKind::Plain) {
        CountIn(m_core, pool);
    }
}

CSurface::~CSurface() {
    if (kind == SurfaceKind::Plain) {
        CountOut(m_core, pool);
    }
}

// A reference to an owned surface is a reference to its owner, so holding one texture level keeps
// the whole texture alive.
uint32_t CSurface::AddRef() {
    if (m_owner != nullptr) {
        return m_owner->AddRef();
    }
    return m_refs.fetch_add(1) + 1;
}

uint32_t CSurface::Release() {
    if (m_owner != nullptr) {
        return m_owner->Release();
    }
    // The new count is kept in a local because no member may be read once the object has deleted
    // itself.
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

bool CSurface::IsTarget() const {
    return kind == SurfaceKind::BackBuffer || (usage & D3DUSAGE_RENDERTARGET) != 0;
}

// Old pixels are not kept: memory, if wanted, starts at zero again. Pointers handed out by an
// earlier LockRect are no longer valid afterwards.
void CSurface::Resize(uint32_t width_, uint32_t height_, D3DFORMAT format_, bool withMemory) {
    width = width_;
    height = height_;
    format = format_;
    pitch = RowPitch(format, width);
    bits.clear();
    if (withMemory) {
        bits.assign(static_cast<size_t>(pitch) * RowCount(format, height), 0);
    }
}

HRESULT CSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Width = width;
    desc->Height = height;
    return D3D_OK;
}

// Gives out a pointer straight into bits, for one lock at a time. Targets and surfaces without
// pixels in memory cannot be locked.
HRESULT CSurface::LockRect(D3DLOCKED_RECT* locked, const D3DRECT* rect, uint32_t flags) {
    if (locked == nullptr || m_locked || bits.empty() || IsTarget()) {
        return D3DERR_INVALIDCALL;
    }
    D3DRECT r{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    if (rect != nullptr) {
        // A rectangle that is empty or reaches outside the surface is refused, not clipped.
        if (rect->x1 < 0 || rect->y1 < 0 || rect->x2 > r.x2 || rect->y2 > r.y2 ||
            rect->x1 >= rect->x2 || rect->y1 >= rect->y2) {
            return D3DERR_INVALIDCALL;
        }
        r = *rect;
    }
    PixelFormat f;
    DescribeFormat(format, &f);
    size_t offset = 0;
    if (f.blockBytes != 0) {
        // Only whole 4x4 blocks can be addressed, so the top left corner must lie on a block edge.
        // With 8-byte blocks and a pitch of 128, x1 = 8 and y1 = 4 give 1 * 128 + 2 * 8 = 144.
        if ((r.x1 % 4) != 0 || (r.y1 % 4) != 0) {
            return D3DERR_INVALIDCALL;
        }
        offset =
            static_cast<size_t>(r.y1 / 4) * pitch + static_cast<size_t>(r.x1 / 4) * f.blockBytes;
    } else {
        offset = static_cast<size_t>(r.y1) * pitch + static_cast<size_t>(r.x1) * f.bytesPerPixel;
    }
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = bits.data() + offset;
    m_locked = true;
    // A read-only lock changes nothing that has to reach the backend.
    m_lockRect = (flags & D3DLOCK_READONLY) != 0 ? D3DRECT{} : r;
    return D3D_OK;
}

HRESULT CSurface::UnlockRect() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    // Only a texture level has a container to tell about the change.
    if (texture != nullptr && !IsEmpty(m_lockRect)) {
        texture->MarkDirty(level, m_lockRect);
    }
    return D3D_OK;
}

// --- textures ---

CTexture::CTexture(CorePtr core, uint32_t width_, uint32_t height_, uint32_t levels,
                   uint32_t usage_, D3DFORMAT format_, D3DPOOL pool_)
    : width(width_), height(height_), usage(usage_), format(format_), pool(pool_),
      m_core(std::move(core)) {
    // Counts the levels down to 1x1, with neither side going below 1: 256x64 has 9 levels, the
    // last two being 2x1 and 1x1. The chain is capped at 16.
    uint32_t count = 1;
    for (uint32_t w = width, h = height; (w > 1 || h > 1) && count < 16; ++count) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // Zero asks for the full chain, and longer requests are cut to it.
    if (levels == 0 || levels > count) {
        levels = count;
    }
    const bool memory = !IsTarget() || m_core->backend->TargetsInMemory();
    for (uint32_t i = 0; i < levels; ++i) {
        const uint32_t w = std::max(1u, width >> i);
        const uint32_t h = std::max(1u, height >> i);
        // The texture is the owner for counting and also holds the surface in a unique_ptr, so the
        // surface must not delete itself.
        auto surface = std::make_unique<CSurface>(m_core, SurfaceKind::TextureLevel, w, h, format,
                                                  pool, usage, this, memory);
        surface->texture = this;
        surface->level = i;
        m_dirty.push_back(D3DRECT{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)});
        m_levels.push_back(std::move(surface));
    }
    // The rectangles above cover whole levels, so the first TakeDirty of an ordinary texture
    // returns everything. A render target starts with the flag off, and TakeDirty returns false
    // for it.
    m_anyDirty = !IsTarget();
    CountIn(m_core, pool);
}

CTexture::~CTexture() {
    // The backend is told while the members are still intact. The shared core keeps the backend
    // alive even when the device has already gone.
    m_core->backend->ForgetTexture(this);
    CountOut(m_core, pool);
}

uint32_t CTexture::AddRef() {
    return m_refs.fetch_add(1) + 1;
}

uint32_t CTexture::Release() {
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

uint32_t CTexture::GetLevelCount() {
    return LevelCount();
}

HRESULT CTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
    if (level >= LevelCount()) {
        return D3DERR_INVALIDCALL;
    }
    return m_levels[level]->GetDesc(desc);
}

HRESULT CTexture::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) {
    if (surface == nullptr || level >= LevelCount()) {
        return D3DERR_INVALIDCALL;
    }
    // The caller's reference is taken on the texture, because the surface's Release will give it
    // back there.
    AddRef();
    *surface = m_levels[level].get();
    return D3D_OK;
}

HRESULT CTexture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT* rect,
                           uint32_t flags) {
    if (level >= LevelCount()) {
        return D3DERR_INVALIDCALL;
    }
    return m_levels[level]->LockRect(locked, rect, flags);
}

HRESULT CTexture::UnlockRect(uint32_t level) {
    if (level >= LevelCount()) {
        return D3DERR_INVALIDCALL;
    }
    return m_levels[level]->UnlockRect();
}

// Several changes to one level before the next TakeDirty merge into a single bounding box. Levels
// out of range are ignored.
void CTexture::MarkDirty(uint32_t level, const D3DRECT& rect) {
    std::lock_guard<std::mutex> guard(m_dirtyLock);
    if (level < m_dirty.size()) {
        m_dirty[level] = Union(m_dirty[level], rect);
        m_anyDirty.store(true, std::memory_order_release);
    }
}

bool CTexture::TakeDirty(std::vector<D3DRECT>* rects) {
    // The flag is read without the mutex, so asking a clean texture costs one atomic load.
    if (!m_anyDirty.load(std::memory_order_acquire)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_dirtyLock);
    *rects = m_dirty;
    for (auto& r : m_dirty) {
        r = D3DRECT{};
    }
    // Cleared while the mutex is still held: a MarkDirty from another thread either came before
    // the copy and is in it, or comes later and sets the flag again. Clearing after the unlock
    // could lose a change.
    m_anyDirty.store(false, std::memory_order_relaxed);
    return true;
}

// --- buffers ---

CVertexBuffer::CVertexBuffer(CorePtr core, uint32_t length, uint32_t usage, uint32_t fvf,
                             D3DPOOL pool)
    : m_core(std::move(core)), m_data(length, 0), m_usage(usage), m_fvf(fvf), m_pool(pool) {
    CountIn(m_core, m_pool);
}

CVertexBuffer::~CVertexBuffer() {
    CountOut(m_core, m_pool);
}

uint32_t CVertexBuffer::AddRef() {
    return m_refs.fetch_add(1) + 1;
}

uint32_t CVertexBuffer::Release() {
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

// No lock state is kept, so Unlock has nothing to do. The pointer stays valid as long as the
// buffer lives, because the vector is never resized after construction.
HRESULT CVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    (void)flags; // draws copy what they read at once: discarding needs no new memory
    if (data == nullptr || !LockRange(Size(), offset, size)) {
        return D3DERR_INVALIDCALL;
    }
    *data = m_data.data() + offset;
    return D3D_OK;
}

HRESULT CVertexBuffer::Unlock() {
    return D3D_OK;
}

HRESULT CVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->Size = Size();
    desc->FVF = m_fvf;
    return D3D_OK;
}

CIndexBuffer::CIndexBuffer(CorePtr core, uint32_t length, uint32_t usage, D3DFORMAT format,
                           D3DPOOL pool)
    : m_core(std::move(core)), m_data(length, 0), m_usage(usage), m_format(format), m_pool(pool) {
    CountIn(m_core, m_pool);
}

CIndexBuffer::~CIndexBuffer() {
    CountOut(m_core, m_pool);
}

uint32_t CIndexBuffer::AddRef() {
    return m_refs.fetch_add(1) + 1;
}

uint32_t CIndexBuffer::Release() {
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Offset and size are in bytes, not indexes: the third 16-bit index starts at offset 4.
HRESULT CIndexBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    (void)flags;
    if (data == nullptr || !LockRange(Size(), offset, size)) {
        return D3DERR_INVALIDCALL;
    }
    *data = m_data.data() + offset;
    return D3D_OK;
}

HRESULT CIndexBuffer::Unlock() {
    return D3D_OK;
}

HRESULT CIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    desc->Format = m_format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->Size = Size();
    return D3D_OK;
}

} // namespace gfx
