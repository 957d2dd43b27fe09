// What the benchmarks that run the whole client share: the sample pack of the build folder
// and a working folder linked to it, the pixels lit in the frame, and the interface's
// quads and texts captured once and replayed straight to the device and the font manager
// (bench-ui's straight path).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/GlApi.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace clientbench {

// Records what a screen draws and draws it again without the interface's own code. ScreenCapture
// stands in for a draw list and appends a DrawnItem for each quad or text it is given, then lets
// the base class draw it as usual. StraightScreen takes such a vector, uploads the quads' corners
// once, and its Draw walks the items in recorded order through the device and the global managers,
// which must exist by then. The remaining helpers find the sample pack, give a run its own folder
// and count lit pixels in a frame of this size.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// The sample pack beside the program's folder (build/sample); empty when it is not built.
inline std::filesystem::path SamplePack() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    // Tries the program's own folder and the two above it: from build/bench the second try finds
    // build/sample. If canonical fails, dir is empty and the loop never runs.
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "sample" / "Datas.sai")) {
            return dir / "sample";
        }
    }
    return {};
}

// A working folder of the run's own that links to the pack's files.
struct WorkFolder {
    std::string path;
    // prefix: the folder's name before its random part ("/tmp/bench-x-").
    WorkFolder(const std::filesystem::path& pack, const std::string& prefix) {
        // mkdtemp overwrites the six X in place, so it needs a writable string of our own.
        std::string pattern = prefix + "XXXXXX";
        const char* made = mkdtemp(pattern.data());
        path = made ? made : "";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(pack, ec)) {
            // The target is made absolute because a relative link would be resolved against the
            // new folder, not the current one. A subfolder of the pack becomes a single link.
            std::filesystem::create_symlink(std::filesystem::absolute(entry.path()),
                                            std::filesystem::path(path) / entry.path().filename(),
                                            ec);
        }
    }
    ~WorkFolder() {
        std::error_code ec;
        if (!path.empty()) {
            // remove_all deletes the links themselves and does not follow them, so the pack's
            // files stay.
            std::filesystem::remove_all(path, ec);
        }
    }
    // A copy would delete the folder while the other object still uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
};

// Pixels of the 800x600 frame that are not black.
inline size_t LitPixels() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4);
    // Needs the OpenGL context current on this thread. Four bytes a pixel make 1,920,000 in all.
    glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // Alpha is left out of the test, so an opaque black pixel does not count.
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
    }
    return lit;
}

// One thing the interface drew: a quad (corners with the world applied) or a text.
struct DrawnItem {
    bool text = false;
    // Copied byte for byte into the vertex buffer, so field order and size must stay in step with
    // kFvf.
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    } corners[4];
    uint32_t texture = 0;
    uint32_t blend = 0, source = 0, dest = 0;
    RECT rect{};
    uint32_t font = 0, flags = 0, colour = 0, outlineColour = 0;
    int32_t outlineStyle = 0;
    bool hasWorld = false;
    D3DXMATRIX world;
    std::string chars;
};

// Passes every quad and text on to the list it stands for, keeping a copy.
class ScreenCapture : public CUIDrawList {
public:
    explicit ScreenCapture(IDirect3DDevice9* device) : m_device(device) { SetBatching(false); }

    void AddQuadGradient(const UIRectF& d, uint32_t depth, const UIRectF& t, uint32_t texture,
                         uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                         const D3DXMATRIX* world) override {
        DrawnItem q;
        // Corners go top left, top right, bottom left, bottom right, the order a two-triangle
        // strip needs; c0 to c3 follow it too.
        const float xs[4] = {d.left, d.right, d.left, d.right};
        const float ys[4] = {d.top, d.top, d.bottom, d.bottom};
        const float us[4] = {t.left, t.right, t.left, t.right};
        const float vs[4] = {t.top, t.top, t.bottom, t.bottom};
        const uint32_t cs[4] = {c0, c1, c2, c3};
        for (int i = 0; i < 4; ++i) {
            float x = xs[i], y = ys[i];
            if (world) {
                const D3DXMATRIX& m = *world;
                // Row vector times matrix, in 2-D only: with a scale of 2 and a shift of (100,
                // 50), the corner (10, 20) becomes (120, 90).
                x = xs[i] * m._11() + ys[i] * m._21() + m._41();
                y = xs[i] * m._12() + ys[i] * m._22() + m._42();
            }
            q.corners[i] = DrawnItem::Vertex{x, y, 0.0f, cs[i], us[i], vs[i]};
        }
        q.texture = texture;
        // The blend state is not among the arguments, so it is read from the device as it stands
        // at this call.
        m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &q.blend);
        m_device->GetRenderState(D3DRS_SRCBLEND, &q.source);
        m_device->GetRenderState(D3DRS_DESTBLEND, &q.dest);
        items.push_back(q);
        CUIDrawList::AddQuadGradient(d, depth, t, texture, c0, c1, c2, c3, world);
    }
    void AddText(const RECT& rect, uint32_t depth, uint32_t font, const char* text,
                 int32_t length, uint32_t flags, uint32_t colour, uint32_t outlineColour,
                 int32_t outlineStyle, const D3DXMATRIX* world) override {
        // A null text is not recorded but is still passed on to the base class.
        if (text != nullptr) {
            DrawnItem t;
            t.text = true;
            t.rect = rect;
            t.font = font;
            t.flags = flags;
            t.colour = colour;
            t.outlineColour = outlineColour;
            t.outlineStyle = outlineStyle;
            t.hasWorld = world != nullptr;
            if (world != nullptr) {
                t.world = *world;
            }
            // A negative length means the text runs to its terminator. The characters are copied,
            // so the replay does not depend on the caller's buffer.
            t.chars = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
            items.push_back(t);
        }
        CUIDrawList::AddText(rect, depth, font, text, length, flags, colour, outlineColour,
                             outlineStyle, world);
    }

    std::vector<DrawnItem> items;

private:
    IDirect3DDevice9* m_device;
};

// The captured screen from one static buffer and the font manager, in the same order.
class StraightScreen {
public:
    // projection: the UI manager's projection the items were drawn with.
    StraightScreen(IDirect3DDevice9* device, std::vector<DrawnItem> items, float projection = 0)
        : m_device(device), m_items(std::move(items)), m_projection(projection) {
        // Every item gets four vertices, texts included, so item i starts at vertex 4 * i. At 24
        // bytes a vertex, 100 items take 9,600 bytes; an empty list still asks for room for one.
        const uint32_t bytes =
            static_cast<uint32_t>(std::max<size_t>(m_items.size(), 1) * 4 * sizeof(DrawnItem::Vertex));
        if (device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                       &m_buffer) != D3D_OK) {
            m_buffer = nullptr;
            return;
        }
        void* data = nullptr;
        if (m_buffer->Lock(0, bytes, &data, 0) == D3D_OK) {
            auto* v = static_cast<DrawnItem::Vertex*>(data);
            for (const DrawnItem& q : m_items) {
                std::memcpy(v, q.corners, sizeof(q.corners));
                v += 4;
            }
            m_buffer->Unlock();
        }
    }
    ~StraightScreen() {
        if (m_buffer) {
            m_buffer->Release();
        }
    }
    StraightScreen(const StraightScreen&) = delete;
    StraightScreen& operator=(const StraightScreen&) = delete;

    void Draw() {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        g_pZorUIMgr->SetProjection(m_projection);
        // No recorded value is expected to equal ~0u, so the first quad sets its texture and blend
        // state.
        uint32_t texture = ~0u, blend = ~0u, source = ~0u, dest = ~0u;
        bool streamSet = false;
        for (size_t i = 0; i < m_items.size(); ++i) {
            const DrawnItem& q = m_items[i];
            if (q.text) {
                g_pRenderSysD3D->SetWorldMatrix(q.hasWorld ? &q.world : &identity);
                // DrawTextFlat takes a pointer to the rectangle, so it gets a copy and the
                // recorded item stays the same for the next Draw.
                RECT r = q.rect;
                g_pFontMgr->DrawTextFlat(q.font, q.chars.c_str(), -1, &r, q.flags, q.colour,
                                         q.outlineColour, q.outlineStyle);
                // Drawing text goes through the same device, so the next quad binds its texture,
                // stream and world matrix again.
                texture = ~0u;
                streamSet = false;
                continue;
            }
            if (!streamSet) {
                // The corners already have their world matrix applied; any other matrix here would
                // move them twice.
                m_device->SetTransform(D3DTS_WORLD, &identity);
                m_device->SetFVF(kFvf);
                m_device->SetStreamSource(0, m_buffer, 0, sizeof(DrawnItem::Vertex));
                streamSet = true;
            }
            if (q.texture != texture) {
                texture = q.texture;
                m_device->SetTexture(0, g_pTextureMgr->GetTexture(texture));
            }
            if (q.blend != blend || q.source != source || q.dest != dest) {
                blend = q.blend;
                source = q.source;
                dest = q.dest;
                m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
                m_device->SetRenderState(D3DRS_SRCBLEND, source);
                m_device->SetRenderState(D3DRS_DESTBLEND, dest);
            }
            // The index counts texts as well: the item at index 3 starts at vertex 12, whatever
            // came before it.
            m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<uint32_t>(4 * i), 2);
        }
    }

    // Draw does not test the buffer itself, so this must be true before it is called.
    bool Ready() const { return m_buffer != nullptr; }
    size_t Quads() const {
        return static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(),
                                                 [](const DrawnItem& q) { return !q.text; }));
    }
    size_t Texts() const { return m_items.size() - Quads(); }

private:
    static constexpr uint32_t kFvf = 0x142;
    IDirect3DDevice9* m_device;
    std::vector<DrawnItem> m_items;
    IDirect3DVertexBuffer9* m_buffer = nullptr;
    // The layer handed to SetProjection, not a matrix.
    float m_projection = 0;
};

} // namespace clientbench
