// The recording null device: draws nothing, remembers what it was asked to draw, and keeps
// render targets in memory so clears and copies still have pixels to show.
#include <algorithm>
#include <cstring>

#include "platform/gfx/Backend.h"
#include "platform/gfx/Caps.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/Resources.h"

namespace gfx {

namespace {

// Gate for the pixel access below, where rows are handled as arrays of uint32_t; for other formats
// clears and copies leave memory alone and reads give black.
bool Is32(const CSurface* s) {
    return s->format == D3DFMT_A8R8G8B8 || s->format == D3DFMT_X8R8G8B8;
}

// Clears, draws, scene ends and finishes gather in m_record.frame until Present moves them to
// m_record.presented. Clear, Stretch and ReadTarget also work on the pixels held in the surfaces'
// bits, which Draw never changes.
class CNullBackend final : public IBackend {
public:
    bool TargetsInMemory() const override { return true; }
    void FillCaps(D3DCAPS9* caps) override { gfx::FillCaps(caps, 4096); }
    HRESULT Reset(const D3DPRESENT_PARAMETERS&, CSurface*, CSurface*) override { return D3D_OK; }

    void Clear(DeviceState& state, const D3DRECT& rect, uint32_t flags, D3DCOLOR color,
               float z) override {
        RecordedClear c;
        c.flags = flags;
        c.color = color;
        c.z = z;
        c.rect = rect;
        c.target = state.target;
        m_record.frame.clears.push_back(c);
        CSurface* t = state.target;
        // The clear is already recorded at this point, so a depth-only clear still shows in the
        // record. The flag is tested first, so the target is not dereferenced unless colour is
        // being cleared.
        if ((flags & D3DCLEAR_TARGET) == 0 || t->bits.empty() || !Is32(t)) {
            return;
        }
        for (int32_t y = rect.y1; y < rect.y2; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(t->bits.data() + static_cast<size_t>(y) * t->pitch);
            // x2 and y2 are exclusive, and nothing is clipped here: the rectangle must already lie
            // inside the surface.
            std::fill(row + rect.x1, row + rect.x2, color);
        }
    }

    void Draw(DeviceState& state, const DrawCall& call) override {
        RecordedDraw d;
        d.type = call.type;
        d.primitives = call.primitives;
        d.fvf = state.fvf;
        d.stride = call.stride;
        d.textures[0] = state.textures[0];
        d.textures[1] = state.textures[1];
        d.target = state.target;
        d.lighting = state.rs[D3DRS_LIGHTING] != 0;
        d.blending = state.rs[D3DRS_ALPHABLENDENABLE] != 0;
        d.vertices.reserve(static_cast<size_t>(call.elements) * call.stride);
        for (uint32_t i = 0; i < call.elements; ++i) {
            uint32_t index = i;
            // Indexed vertices are expanded into draw order, so the record needs no index buffer:
            // indices 0 1 2 2 1 3 with a stride of 20 store six vertices, 120 bytes, repeats
            // included.
            if (call.indices != nullptr) {
                index = call.index32 ? static_cast<const uint32_t*>(call.indices)[i]
                                     : static_cast<const uint16_t*>(call.indices)[i];
            }
            const uint8_t* v = call.vertices + static_cast<size_t>(index) * call.stride;
            d.vertices.insert(d.vertices.end(), v, v + call.stride);
        }
        m_record.frame.draws.push_back(std::move(d));
        state.dirty = 0;
    }

    void EndScene() override { ++m_record.frame.scenes; }
    // Stores the number of draws so far, which places the finish in the sequence: a value of 3
    // means it came after the third draw of the frame.
    void Finish() override { m_record.frame.finishes.push_back(m_record.frame.draws.size()); }

    HRESULT Present() override {
        m_record.presented = std::move(m_record.frame);
        // Moving from the frame does not zero plain counters such as scenes, so a fresh one is
        // needed for the next frame to count from zero.
        m_record.frame = RecordedFrame{};
        ++m_record.presents;
        return D3D_OK;
    }

    HRESULT ReadTarget(CSurface* target, const D3DRECT& area, uint8_t* out,
                       uint32_t pitch) override {
        const bool alpha = target->format == D3DFMT_A8R8G8B8;
        const auto width = static_cast<size_t>(area.x2 - area.x1);
        for (int32_t y = area.y1; y < area.y2; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y - area.y1) * pitch);
            if (target->bits.empty() || !Is32(target)) {
                std::fill(dst, dst + width, 0xFF000000u);
                continue;
            }
            const auto* src = reinterpret_cast<const uint32_t*>(
                target->bits.data() + static_cast<size_t>(y) * target->pitch) + area.x1;
            for (size_t x = 0; x < width; ++x) {
                // The top byte of X8R8G8B8 is not alpha, so it is forced to 255 and the pixel
                // reads back opaque.
                dst[x] = alpha ? src[x] : (src[x] | 0xFF000000u);
            }
        }
        return D3D_OK;
    }

    HRESULT Stretch(CSurface* source, const D3DRECT& sr, CSurface* dest, const D3DRECT& dr,
                    D3DTEXTUREFILTERTYPE) override {
        if (source->bits.empty() || dest->bits.empty() || !Is32(source) || !Is32(dest)) {
            return D3D_OK;
        }
        const int32_t sw = sr.x2 - sr.x1, sh = sr.y2 - sr.y1;
        const int32_t dw = dr.x2 - dr.x1, dh = dr.y2 - dr.y1;
        for (int32_t y = 0; y < dh; ++y) {
            // Nearest-pixel sampling, whatever filter is asked for: 4 source rows onto 2 take rows
            // 0 and 2, and 2 onto 4 take 0, 0, 1, 1. The product is 64-bit so that it cannot
            // overflow, and dh is above zero inside the loop.
            const int32_t syy = sr.y1 + static_cast<int32_t>(static_cast<int64_t>(y) * sh / dh);
            const auto* src = reinterpret_cast<const uint32_t*>(
                source->bits.data() + static_cast<size_t>(syy) * source->pitch);
            auto* dst = reinterpret_cast<uint32_t*>(dest->bits.data() +
                                                    static_cast<size_t>(dr.y1 + y) * dest->pitch);
            for (int32_t x = 0; x < dw; ++x) {
                dst[dr.x1 + x] =
                    src[sr.x1 + static_cast<int32_t>(static_cast<int64_t>(x) * sw / dw)];
            }
        }
        return D3D_OK;
    }

    void ForgetTexture(CTexture*) override {}
    DeviceRecord* Record() override { return &m_record; }

private:
    DeviceRecord m_record;
};

} // namespace

std::unique_ptr<IBackend> MakeNullBackend() {
    return std::make_unique<CNullBackend>();
}

} // namespace gfx
