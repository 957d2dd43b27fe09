// Device lifetime, the lost-device protocol, presenting, resources and render targets.
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/StateBlock.h"

namespace gfx {

namespace {

// Creates and destroys the device, brings it back after a loss, and makes the resources and
// surfaces that drawing uses. Arguments are checked here first, then the work goes to the backend
// held by the shared core. Bindings live in m_state, and changing the target or viewport sets
// dirty bits there. After Lose, Present fails until a Reset succeeds, and Reset needs the caller
// to have released its default-pool objects and to have no state block in recording. Scenes open
// and close in pairs, with Present outside them.
constexpr uint32_t kDefaultWidth = 800;
constexpr uint32_t kDefaultHeight = 600;
// The one back-buffer format: eight bits per colour, no alpha.
constexpr D3DFORMAT kBackBufferFormat = D3DFMT_X8R8G8B8;

// The rectangle is half-open: a 640 by 480 surface gives 0, 0, 640, 480, and its last pixel is
// 639, 479.
D3DRECT WholeOf(const CSurface* s) {
    return D3DRECT{0, 0, static_cast<int32_t>(s->width), static_cast<int32_t>(s->height)};
}

// These two kinds belong to the device through its unique_ptr members, so a binding neither takes
// nor gives back a reference to them.
bool IsDeviceOwned(const CSurface* s) {
    return s->kind == SurfaceKind::BackBuffer || s->kind == SurfaceKind::DepthBuffer;
}

// Hold and Drop must skip the same surfaces and be called in pairs, or a texture's surface would
// leak or be freed while still bound.
void Hold(CSurface* s) {
    if (s != nullptr && !IsDeviceOwned(s)) {
        s->AddRef();
    }
}

void Drop(CSurface* s) {
    if (s != nullptr && !IsDeviceOwned(s)) {
        s->Release();
    }
}

// Each side is filled in by itself, so 0 by 0 becomes 800 by 600 and 1024 by 0 becomes 1024 by
// 600.
void Normalise(D3DPRESENT_PARAMETERS& p) {
    if (p.BackBufferWidth == 0) {
        p.BackBufferWidth = kDefaultWidth;
    }
    if (p.BackBufferHeight == 0) {
        p.BackBufferHeight = kDefaultHeight;
    }
    // The requested format is overwritten, so the parameters Reset hands back match the surfaces
    // really made.
    p.BackBufferFormat = kBackBufferFormat;
    if (p.BackBufferCount == 0) {
        p.BackBufferCount = 1;
    }
    if (p.EnableAutoDepthStencil) {
        p.AutoDepthStencilFormat = D3DFMT_D16;
    }
}

} // namespace

// Normalise must run before the surfaces take their sizes from m_params, and ResetState last,
// because it binds the surfaces made here.
CDevice::CDevice(CorePtr core, const D3DPRESENT_PARAMETERS& params)
    : m_core(std::move(core)), m_params(params) {
    Normalise(m_params);
    m_core->backend->FillCaps(&m_caps);
    const bool memory = m_core->backend->TargetsInMemory();
    m_backBuffer = std::make_unique<CSurface>(
        m_core, SurfaceKind::BackBuffer, m_params.BackBufferWidth, m_params.BackBufferHeight,
        kBackBufferFormat, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, this, memory);
    // Made even when EnableAutoDepthStencil is off; ResetState then leaves it unbound, and a later
    // Reset can turn it on without a new object.
    m_depthBuffer = std::make_unique<CSurface>(
        m_core, SurfaceKind::DepthBuffer, m_params.BackBufferWidth, m_params.BackBufferHeight,
        D3DFMT_D16, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, this, false);
    m_core->backend->Reset(m_params, m_backBuffer.get(), m_depthBuffer.get());
    ResetState();
}

// Gives back what the device still holds: an unfinished state block, then the bindings. Its own
// two surfaces are passed over by Drop and go with their unique_ptr members.
CDevice::~CDevice() {
    if (m_recording != nullptr) {
        m_recording->Release();
        m_recording = nullptr;
    }
    for (auto& texture : m_state.textures) {
        if (texture != nullptr) {
            texture->Release();
            texture = nullptr;
        }
    }
    if (m_state.stream.buffer != nullptr) {
        m_state.stream.buffer->Release();
    }
    if (m_state.indices != nullptr) {
        m_state.indices->Release();
    }
    Drop(m_state.target);
    Drop(m_state.depth);
}

uint32_t CDevice::AddRef() {
    return m_refs.fetch_add(1) + 1;
}

// fetch_sub returns the old count, so exactly one caller sees the step from 1 to 0 and deletes.
// The result is kept in a local because no member may be read after that.
uint32_t CDevice::Release() {
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Reset runs this twice: before resizing, to let go of objects that only the bindings kept alive,
// and afterwards, to take up the new size and parameters.
void CDevice::ResetState() {
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        SetTexture(stage, nullptr);
    }
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    m_state.SetDefaults(m_params.EnableAutoDepthStencil);
    BindTarget(m_backBuffer.get());
    BindDepth(m_params.EnableAutoDepthStencil ? m_depthBuffer.get() : nullptr);
    // Reads the size of the bound target, so it has to follow BindTarget.
    FullViewport();
}

// The new reference is taken before the old one is dropped. If the same surface is bound again and
// this binding holds its last reference, the other order would free it first.
void CDevice::BindTarget(CSurface* surface) {
    Hold(surface);
    Drop(m_state.target);
    m_state.target = surface;
    m_state.dirty |= DIRTY_TARGET;
}

void CDevice::BindDepth(CSurface* surface) {
    Hold(surface);
    Drop(m_state.depth);
    m_state.depth = surface;
    // Colour target and depth buffer share one dirty bit, so a change to either marks the pair.
    m_state.dirty |= DIRTY_TARGET;
}

void CDevice::FullViewport() {
    D3DVIEWPORT9 v;
    v.Width = m_state.target->width;
    v.Height = m_state.target->height;
    m_state.viewport = v;
    m_state.dirty |= DIRTY_VIEWPORT | DIRTY_TRANSFORM;
}

// Nothing is freed here. The script replaces what was left of an earlier one, and from now on
// draws and clears with valid arguments report success without reaching the backend.
void CDevice::Lose(LossScript script) {
    m_lost = true;
    m_loss = std::move(script);
}

// While lost, each call uses up one scripted answer. With a script of two D3DERR_DEVICELOST, the
// first two calls return those, and the third and later ones return D3DERR_DEVICENOTRESET until
// Reset succeeds.
HRESULT CDevice::TestCooperativeLevel() {
    if (!m_lost) {
        return D3D_OK;
    }
    if (m_loss.cooperativeLevel.empty()) {
        return D3DERR_DEVICENOTRESET;
    }
    const HRESULT hr = m_loss.cooperativeLevel.front();
    m_loss.cooperativeLevel.pop_front();
    return hr;
}

// The order of the steps decides what a failure leaves behind. A scripted failure touches nothing,
// but a call refused because default-pool objects are still alive has already put bindings and
// states back to their defaults.
HRESULT CDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (params == nullptr || m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Only a scripted failure ends the call; a scripted success, or an empty script, goes on to
    // the real reset.
    if (m_lost && !m_loss.reset.empty()) {
        const HRESULT hr = m_loss.reset.front();
        m_loss.reset.pop_front();
        if (FAILED(hr)) {
            return hr;
        }
    }
    // As with the real thing, every default-pool object must be gone; what only the device
    // itself still held goes with its bindings.
    ResetState();
    if (m_core->liveDefaultPool.load() != 0) {
        return D3DERR_INVALIDCALL;
    }
    // A copy is filled in, so the caller's structure and m_params keep their old values if the
    // backend refuses.
    D3DPRESENT_PARAMETERS p = *params;
    Normalise(p);
    const bool memory = m_core->backend->TargetsInMemory();
    // The same two objects are resized, not replaced, so the pointers to them in m_state stay
    // valid.
    m_backBuffer->Resize(p.BackBufferWidth, p.BackBufferHeight, kBackBufferFormat, memory);
    m_depthBuffer->Resize(p.BackBufferWidth, p.BackBufferHeight, D3DFMT_D16, false);
    const HRESULT hr = m_core->backend->Reset(p, m_backBuffer.get(), m_depthBuffer.get());
    if (FAILED(hr)) {
        return hr;
    }
    // Must be stored before the ResetState below, which reads EnableAutoDepthStencil from it to
    // choose the defaults and the depth binding.
    m_params = p;
    *params = p;
    m_lost = false;
    // A scene left open is forgotten without an EndScene to the backend; the caller starts again
    // with BeginScene.
    m_inScene = false;
    ResetState();
    // Null for a backend that keeps no record. Only resets that went all the way are counted.
    if (DeviceRecord* record = m_core->backend->Record()) {
        ++record->resets;
    }
    return D3D_OK;
}

// The loss is tested first, so a lost device answers D3DERR_DEVICELOST even with a scene open.
HRESULT CDevice::Present() {
    if (m_lost) {
        return D3DERR_DEVICELOST;
    }
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    return m_core->backend->Present();
}

// A lost device still opens and closes scenes, so a frame loop can run on to Present and learn of
// the loss there.
HRESULT CDevice::BeginScene() {
    if (m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = true;
    m_core->backend->BeginScene();
    return D3D_OK;
}

HRESULT CDevice::EndScene() {
    if (!m_inScene) {
        return D3DERR_INVALIDCALL;
    }
    m_inScene = false;
    m_core->backend->EndScene();
    return D3D_OK;
}

HRESULT CDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = m_caps;
    return D3D_OK;
}

HRESULT CDevice::GetDisplayMode(uint32_t swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0 || mode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The frame is all the "display" there is: screenshots show exactly it.
    mode->Width = m_params.BackBufferWidth;
    mode->Height = m_params.BackBufferHeight;
    mode->RefreshRate = 60;
    mode->Format = kBackBufferFormat;
    return D3D_OK;
}

// There is one back-buffer surface, so only index 0 is accepted, whatever BackBufferCount says.
// The caller gets a reference and must release it.
HRESULT CDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE type,
                               IDirect3DSurface9** surface) {
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_backBuffer->AddRef();
    *surface = m_backBuffer.get();
    return D3D_OK;
}

// Reads the back buffer. The destination may be larger than the frame, in which case its own pitch
// keeps the rows in place; GetRenderTargetData below wants equal sizes instead.
HRESULT CDevice::GetFrontBufferData(uint32_t swapChain, IDirect3DSurface9* surface) {
    auto* dest = static_cast<CSurface*>(surface);
    if (swapChain != 0 || dest == nullptr || dest->format != D3DFMT_A8R8G8B8 ||
        dest->bits.empty() || dest->width < m_backBuffer->width ||
        dest->height < m_backBuffer->height) {
        return D3DERR_INVALIDCALL;
    }
    return m_core->backend->ReadTarget(m_backBuffer.get(), WholeOf(m_backBuffer.get()),
                                       dest->bits.data(), dest->pitch);
}

// The device keeps no pointer to the new texture; it holds one only once the texture is bound.
HRESULT CDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    PixelFormat f;
    if (texture == nullptr || width == 0 || height == 0 || width > m_caps.MaxTextureWidth ||
        height > m_caps.MaxTextureHeight || !DescribeFormat(format, &f) || format == D3DFMT_D16) {
        return D3DERR_INVALIDCALL;
    }
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    // A render target must be in the default pool and cannot use a format stored in blocks.
    if (target && (pool != D3DPOOL_DEFAULT || f.blockBytes != 0)) {
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    // This failure has its own code: the combination of arguments is valid, but the format cannot
    // be drawn to.
    if (target && format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 &&
        format != D3DFMT_R5G6B5) {
        return D3DERR_NOTAVAILABLE;
    }
    *texture = new CTexture(m_core, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT CDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer9** buffer) {
    if (buffer == nullptr || length == 0 ||
        ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new CVertexBuffer(m_core, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT CDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** buffer) {
    if (buffer == nullptr || length == 0 ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new CIndexBuffer(m_core, length, usage, format, pool);
    return D3D_OK;
}

HRESULT CDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                             D3DPOOL pool, IDirect3DSurface9** surface) {
    PixelFormat f;
    // The size limit here is fixed, unlike CreateTexture, which takes its limits from the caps.
    // DescribeFormat serves only to refuse unknown formats.
    if (surface == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        !DescribeFormat(format, &f) || pool == D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL;
    }
    *surface =
        new CSurface(m_core, SurfaceKind::Plain, width, height, format, pool, 0, nullptr, true);
    return D3D_OK;
}

// A reference is added even for the back buffer, which the binding itself does not count, because
// the caller will release what it gets.
HRESULT CDevice::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) {
    if (index != 0 || surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_state.target->AddRef();
    *surface = m_state.target;
    return D3D_OK;
}

// Changing the target also resets the viewport to the whole new surface, so a caller wanting a
// smaller one must set it afterwards. Null is refused, which keeps m_state.target usable without a
// check.
HRESULT CDevice::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) {
    auto* s = static_cast<CSurface*>(surface);
    if (index != 0 || s == nullptr || !s->IsTarget()) {
        return D3DERR_INVALIDCALL;
    }
    BindTarget(s);
    FullViewport();
    return D3D_OK;
}

HRESULT CDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (m_state.depth == nullptr) {
        *surface = nullptr;
        return D3DERR_NOTFOUND;
    }
    m_state.depth->AddRef();
    *surface = m_state.depth;
    return D3D_OK;
}

// Null is allowed and unbinds the depth buffer; a Clear that asks for depth or stencil then fails.
HRESULT CDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    auto* s = static_cast<CSurface*>(surface);
    if (s != nullptr && s->kind != SurfaceKind::DepthBuffer) {
        return D3DERR_INVALIDCALL;
    }
    BindDepth(s);
    return D3D_OK;
}

HRESULT CDevice::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) {
    auto* src = static_cast<CSurface*>(target);
    auto* dst = static_cast<CSurface*>(dest);
    if (src == nullptr || dst == nullptr || !src->IsTarget() || dst->bits.empty() ||
        dst->width != src->width || dst->height != src->height ||
        (dst->format != D3DFMT_A8R8G8B8 && dst->format != D3DFMT_X8R8G8B8)) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = m_core->backend->ReadTarget(src, WholeOf(src), dst->bits.data(), dst->pitch);
    // The destination may be a level of a texture. Its memory was written directly, so the texture
    // must be told that the level changed.
    if (SUCCEEDED(hr) && dst->texture != nullptr) {
        dst->texture->MarkDirty(dst->level, D3DRECT{0, 0, static_cast<int32_t>(dst->width),
                                                    static_cast<int32_t>(dst->height)});
    }
    return hr;
}

// Writes rows with no gap between them, four bytes a pixel. An area from x 10 to 30 has rows of 20
// pixels, a pitch of 80 bytes, so out needs 20 values for each row.
HRESULT CDevice::ReadTargetArea(IDirect3DSurface9* target, const D3DRECT& area, uint32_t* out) {
    auto* src = static_cast<CSurface*>(target);
    if (src == nullptr || out == nullptr || !src->IsTarget() || area.x1 < 0 || area.y1 < 0 ||
        area.x1 >= area.x2 || area.y1 >= area.y2 || area.x2 > static_cast<int32_t>(src->width) ||
        area.y2 > static_cast<int32_t>(src->height)) {
        return D3DERR_INVALIDCALL;
    }
    return m_core->backend->ReadTarget(src, area, reinterpret_cast<uint8_t*>(out),
                                       static_cast<uint32_t>(area.x2 - area.x1) * 4);
}

HRESULT CDevice::StretchRect(IDirect3DSurface9* source, const D3DRECT* sourceRect,
                             IDirect3DSurface9* dest, const D3DRECT* destRect,
                             D3DTEXTUREFILTERTYPE filter) {
    auto* src = static_cast<CSurface*>(source);
    auto* dst = static_cast<CSurface*>(dest);
    // Targets and texture levels may be read; only targets written.
    if (src == nullptr || dst == nullptr || !dst->IsTarget() ||
        src->kind == SurfaceKind::DepthBuffer || src->kind == SurfaceKind::Plain) {
        return D3DERR_INVALIDCALL;
    }
    const auto whole = [](const CSurface* s) {
        return D3DRECT{0, 0, static_cast<int32_t>(s->width), static_cast<int32_t>(s->height)};
    };
    const D3DRECT sr = sourceRect != nullptr ? *sourceRect : whole(src);
    const D3DRECT dr = destRect != nullptr ? *destRect : whole(dst);
    // Rectangles must be non-empty and lie within the surface; nothing is clipped. The right and
    // bottom edges may equal the width and height.
    const auto inside = [](const D3DRECT& r, const CSurface* s) {
        return r.x1 >= 0 && r.y1 >= 0 && r.x1 < r.x2 && r.y1 < r.y2 &&
               r.x2 <= static_cast<int32_t>(s->width) && r.y2 <= static_cast<int32_t>(s->height);
    };
    if (!inside(sr, src) || !inside(dr, dst)) {
        return D3DERR_INVALIDCALL;
    }
    return m_core->backend->Stretch(src, sr, dst, dr, filter);
}

namespace {

// An event: done once the backend has drawn everything it had when the query was issued.
// The backend is asked then, so that asking for the data waits for it.
class CEventQuery final : public IDirect3DQuery9 {
public:
    explicit CEventQuery(CorePtr core) : m_core(std::move(core)) {}

    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        const uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    // Issuing only sets a flag; the waiting is left to GetData. Beginning a query has no meaning
    // for an event, so D3DISSUE_END is required.
    HRESULT Issue(uint32_t flags) override {
        if ((flags & D3DISSUE_END) == 0) {
            return D3DERR_INVALIDCALL;
        }
        m_pending = true;
        return D3D_OK;
    }
    // Never answers that the result is still to come, so a loop polling it ends at the first call.
    // Later calls skip the wait until the query is issued again.
    HRESULT GetData(void* data, uint32_t size, uint32_t flags) override {
        (void)flags; // the wait below hands everything on anyway
        if (m_pending) {
            m_core->backend->Finish();
            m_pending = false;
        }
        // A null or too small buffer is left untouched, and the call still succeeds after the
        // wait.
        if (data != nullptr && size >= sizeof(int32_t)) {
            const int32_t done = 1;
            std::memcpy(data, &done, sizeof done);
        }
        return D3D_OK;
    }

private:
    CorePtr m_core;
    std::atomic<uint32_t> m_refs{1};
    bool m_pending = false;
};

} // namespace

// A null query pointer only asks whether the type is supported.
HRESULT CDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    if (type != D3DQUERYTYPE_EVENT) {
        return D3DERR_NOTAVAILABLE;
    }
    if (query != nullptr) {
        *query = new CEventQuery(m_core);
    }
    return D3D_OK;
}

// A non-null m_recording is what marks recording as under way, so recordings cannot be nested.
HRESULT CDevice::BeginStateBlock() {
    if (m_recording != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    m_recording = new CStateBlock(this);
    return D3D_OK;
}

// The device's reference passes to the caller, which is why the pointer is cleared without a
// Release. A null block fails and leaves the recording open.
HRESULT CDevice::EndStateBlock(IDirect3DStateBlock9** block) {
    if (m_recording == nullptr || block == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *block = m_recording;
    m_recording = nullptr;
    return D3D_OK;
}

} // namespace gfx
