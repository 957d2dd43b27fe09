/*
 * Takes a Direct3D 9 frame as a picture and, once asked, draws it again to find what it holds:
 * texts, quads, models, controls and scene figures. Shot attaches a ClientScreen to the picture;
 * its Read draws the frame without its figures, then whole under Watch, and passes the records to
 * the specialised readers. During Watch a WatchingList stands in for the interface's draw list and
 * a TextWatch listens to the font manager. Both are global hooks tied to the lifetime of their
 * objects, so scopes decide what gets recorded. TargetReader fetches the pixels, and AsideTarget
 * offers a separate target to draw on.
 */
#include "tests/support/ClientScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "2DControl/Control.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "platform/d3dx/D3dxImage.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "system/CameraMgr.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "tests/support/ClientScreenNumbers.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/TextStrokes.h"

namespace test::screen {

// ---- reading the target

TargetReader::TargetReader(IDirect3DDevice9* device, uint32_t width, uint32_t height)
    : m_device(device), m_width(width), m_height(height) {
    // GetRenderTargetData copies only into a system memory surface of the target's size and
    // format. One surface is made here and reused; when that fails, Read and ReadFront find no
    // copy and return false.
    m_device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                          &m_copy);
}

TargetReader::~TargetReader() {
    if (m_copy != nullptr) {
        m_copy->Release();
    }
}

// Reads the target bound at the moment, if its size is the reader's; a smaller picture being drawn
// into is refused. On failure pixels keeps its old content, because Copy clears it only after a
// successful lock.
bool TargetReader::Read(std::vector<uint32_t>* pixels) {
    IDirect3DSurface9* target = nullptr;
    if (m_copy == nullptr || m_device->GetRenderTarget(0, &target) != D3D_OK || target == nullptr) {
        return false;
    }
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    const bool read = desc.Width == m_width && desc.Height == m_height &&
                      m_device->GetRenderTargetData(target, m_copy) == D3D_OK;
    // GetRenderTarget adds a reference, which has to be given back whether or not the read worked.
    target->Release();
    return read && Copy(pixels);
}

// Takes the front buffer, so it does not matter which render target is bound.
bool TargetReader::ReadFront(std::vector<uint32_t>* pixels) {
    return m_copy != nullptr && m_device->GetFrontBufferData(0, m_copy) == D3D_OK && Copy(pixels);
}

// The copy's rows into pixels, which take no other values first.
bool TargetReader::Copy(std::vector<uint32_t>* pixels) {
    D3DLOCKED_RECT locked{};
    if (m_copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return false;
    }
    pixels->clear();
    pixels->reserve(static_cast<size_t>(m_width) * m_height);
    for (uint32_t y = 0; y < m_height; ++y) {
        // Rows start Pitch bytes apart, which can be more than width * 4, so each row is found
        // from its own offset and only its visible pixels are taken.
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
        pixels->insert(pixels->end(), row, row + m_width);
    }
    m_copy->UnlockRect();
    return true;
}

// Refreshes just the area inside a buffer of the whole frame, which is cheaper than Read when many
// texts are watched. Pixels outside the area keep what an earlier read left there. The area must
// lie within the frame, since the rows are written at its edges without clipping.
bool TargetReader::ReadArea(const ScreenRect& area, std::vector<uint32_t>* pixels) {
    IDirect3DSurface9* target = nullptr;
    if (m_device->GetRenderTarget(0, &target) != D3D_OK || target == nullptr) {
        return false;
    }
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    bool read = desc.Width == m_width && desc.Height == m_height;
    if (read) {
        // A scratch buffer kept between calls; its rows are packed at the area's width, without a
        // pitch.
        m_area.resize(static_cast<size_t>(area.Width()) * area.Height());
        read = gfx::ReadTargetArea(m_device, target,
                                   D3DRECT{area.left, area.top, area.right, area.bottom},
                                   m_area.data()) == D3D_OK;
    }
    target->Release();
    if (!read) {
        return false;
    }
    // Resized only when the size is wrong, so a buffer passed again and again is not reallocated.
    if (pixels->size() != static_cast<size_t>(m_width) * m_height) {
        pixels->resize(static_cast<size_t>(m_width) * m_height);
    }
    for (int y = area.top; y < area.bottom; ++y) {
        // From packed rows to frame rows: with a frame 800 wide and an area from 10,5, the first
        // row lands at index 5 * 800 + 10 = 4010. A pixel takes 4 bytes.
        std::memcpy(&(*pixels)[static_cast<size_t>(y) * m_width + static_cast<size_t>(area.left)],
                    &m_area[static_cast<size_t>(y - area.top) * static_cast<size_t>(area.Width())],
                    static_cast<size_t>(area.Width()) * 4);
    }
    return true;
}

// ---- a target aside

AsideTarget::AsideTarget(IDirect3DDevice9* device, TargetReader& reader)
    : m_device(device), m_reader(reader) {
    // The size is the reader's because TargetReader refuses any other. If the texture cannot be
    // made, m_surface stays unset and Begin returns false.
    if (device->CreateTexture(reader.Width(), reader.Height(), 1, D3DUSAGE_RENDERTARGET,
                              D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_texture) == D3D_OK) {
        m_texture->GetSurfaceLevel(0, &m_surface);
    }
}

AsideTarget::~AsideTarget() {
    // Puts the earlier target back before the surface is released; does nothing when Begin was not
    // called or End already ran.
    End();
    if (m_surface != nullptr) {
        m_surface->Release();
    }
    if (m_texture != nullptr) {
        m_texture->Release();
    }
}

// A second Begin without an End only clears again, so several pictures can be drawn one after
// another on the same target. The first one opens a scene, and Direct3D 9 scenes do not nest, so
// it has to be called outside any other.
bool AsideTarget::Begin(uint32_t colour) {
    if (m_surface == nullptr || g_pRenderSysD3D == nullptr) {
        return false;
    }
    // m_before doubles as the sign that the target is in use. It holds the reference from
    // GetRenderTarget until End releases it. The viewport is saved before the switch, because
    // setting a render target resets it to the whole target.
    if (m_before == nullptr) {
        m_device->GetRenderTarget(0, &m_before);
        m_device->GetViewport(&m_viewport);
        g_pRenderSysD3D->SetRenderTarget(0, m_surface);
        m_device->BeginScene();
    }
    // Depth 1 is the farthest, so whatever is drawn next passes against an empty depth buffer.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    return true;
}

// Refused outside Begin and End, where the reader would pick up whichever other target is bound.
bool AsideTarget::Read(std::vector<uint32_t>* pixels) {
    return m_before != nullptr && m_reader.Read(pixels);
}

bool AsideTarget::Read(const ScreenRect& area, std::vector<uint32_t>* pixels) {
    return m_before != nullptr && !area.Empty() && m_reader.ReadArea(area, pixels);
}

void AsideTarget::End() {
    if (m_before == nullptr) {
        return;
    }
    // The scene is closed before the target changes, and the viewport comes after the target,
    // whose change would overwrite it.
    m_device->EndScene();
    g_pRenderSysD3D->SetRenderTarget(0, m_before);
    m_device->SetViewport(&m_viewport);
    m_before->Release();
    m_before = nullptr;
}

// ---- the watching draw list

namespace {

// Carries all four corners through the matrix and returns the box around them, since a turned or
// mirrored rectangle no longer has its left top corner at the minimum. Points are row vectors with
// z 0 and the move in row 3: scaled by 2 and moved by 10, x 5 lands at 20. There is no division by
// w, so perspective is not covered. Without a matrix the edges are only rounded.
ScreenRect ThroughWorld(float left, float top, float right, float bottom, const D3DXMATRIX* world) {
    float xs[2] = {left, right}, ys[2] = {top, bottom};
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (float x : xs) {
        for (float y : ys) {
            float sx = x, sy = y;
            if (world != nullptr) {
                sx = x * world->m[0][0] + y * world->m[1][0] + world->m[3][0];
                sy = x * world->m[0][1] + y * world->m[1][1] + world->m[3][1];
            }
            minX = std::min(minX, sx);
            minY = std::min(minY, sy);
            maxX = std::max(maxX, sx);
            maxY = std::max(maxY, sy);
        }
    }
    return ScreenRect{static_cast<int>(std::lround(minX)), static_cast<int>(std::lround(minY)),
                      static_cast<int>(std::lround(maxX)), static_cast<int>(std::lround(maxY))};
}

D3DXMATRIX TransformOf(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE which) {
    D3DXMATRIX m;
    // The identity stays in place should the device not give the transform.
    D3DXMatrixIdentity(&m);
    device->GetTransform(which, reinterpret_cast<D3DMATRIX*>(&m));
    return m;
}

// A picture as drawn: its corners through the transforms a batched list draws with (the
// interface's, one unit a pixel), or, drawn at once, through the device's (a board with a
// camera of its own).
DrawnQuad Quad(const UIRectF& dest, const UIRectF& tex, uint32_t texture, const uint32_t colours[4],
               const D3DXMATRIX* world, bool batching, size_t order) {
    DrawnQuad q;
    q.rect = ThroughWorld(dest.left, dest.top, dest.right, dest.bottom, world);
    q.texture = texture;
    // One alpha stands for the whole quad, taken from the first corner; a gradient's four are kept
    // in cornerAlpha.
    q.alpha = colours[0] >> 24;
    q.order = order;
    q.tex = tex;
    // Corners run left top, right top, left bottom, right bottom, and the colours are paired with
    // them by index.
    const float xs[4] = {dest.left, dest.right, dest.left, dest.right};
    const float ys[4] = {dest.top, dest.top, dest.bottom, dest.bottom};
    IDirect3DDevice9* device = g_pRenderSysD3D != nullptr ? g_pRenderSysD3D->GetDevice() : nullptr;
    D3DXMATRIX all;
    D3DVIEWPORT9 port{};
    // The device's transforms count only for a quad drawn at once; without a device or viewport
    // the corners fall back to the world matrix alone.
    const bool projected = !batching && device != nullptr && device->GetViewport(&port) == D3D_OK;
    if (projected) {
        D3DXMATRIX w;
        D3DXMatrixIdentity(&w);
        if (world != nullptr) {
            w = *world;
        }
        // With row vectors the product reads left to right: world, then view, then projection.
        all = w * TransformOf(device, D3DTS_VIEW) * TransformOf(device, D3DTS_PROJECTION);
    }
    for (int k = 0; k < 4; ++k) {
        q.cornerAlpha[k] = colours[k] >> 24;
        if (!projected) {
            // A rectangle shrunk to one point, so the box returned is that corner, rounded to
            // whole pixels.
            const ScreenRect at = ThroughWorld(xs[k], ys[k], xs[k], ys[k], world);
            q.corners[k][0] = static_cast<float>(at.left);
            q.corners[k][1] = static_cast<float>(at.top);
            continue;
        }
        const D3DXVECTOR3 p(xs[k], ys[k], 0);
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &p, &all);
        // A corner at or behind the camera has no place on the screen, and written this way the
        // test also catches a w that is not a number. One such corner drops those already worked
        // out, while the rectangle, texture and order are kept.
        if (!(clip.w > 0)) {
            return DrawnQuad{q.rect, texture, q.alpha, order, {}, tex, {}}; // no corners
        }
        // Takes -1..1 to pixels of the viewport: 0.5 in a port 800 wide from 0 gives 1.5 * 0.5 *
        // 800 = 600. Y is turned round, as it grows upwards in clip space and downwards on the
        // screen.
        q.corners[k][0] = port.X + (clip.x / clip.w + 1) * 0.5f * port.Width;
        q.corners[k][1] = port.Y + (1 - clip.y / clip.w) * 0.5f * port.Height;
    }
    return q;
}

} // namespace

// Remembers the current list and takes its place, so interface code that asks for the instance
// draws through this one. The inner list must outlive it.
WatchingList::WatchingList(CUIDrawList* inner) : m_inner(inner), m_before(CUIDrawList::Instance()) {
    CUIDrawList::SetInstance(this);
}

// Restores the list found at construction, so nested watchers have to end in reverse order.
WatchingList::~WatchingList() {
    CUIDrawList::SetInstance(m_before);
}

// The setting lives in the inner list alone; the quads recorded below ask it there.
void WatchingList::SetBatching(bool on) {
    m_inner->SetBatching(on);
}

void WatchingList::AddQuadGradient(const UIRectF& dest, uint32_t depth, const UIRectF& tex,
                                   uint32_t texture, uint32_t c0, uint32_t c1, uint32_t c2,
                                   uint32_t c3, const D3DXMATRIX* world) {
    const uint32_t colours[4] = {c0, c1, c2, c3};
    // Quads and models share one running number: after 3 quads and 1 model the next entry gets 4,
    // so their drawing order can be compared across both lists. The quad is recorded before it is
    // passed on, with the batching and transforms in force at the call.
    quads.push_back(Quad(dest, tex, texture, colours, world, m_inner->IsBatching(),
                         quads.size() + models.size()));
    m_inner->AddQuadGradient(dest, depth, tex, texture, c0, c1, c2, c3, world);
}

void WatchingList::AddQuad(const UIRectF& dest, uint32_t depth, const UIRectF& tex,
                           uint32_t texture, uint32_t colour, const D3DXMATRIX* world) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    quads.push_back(Quad(dest, tex, texture, colours, world, m_inner->IsBatching(),
                         quads.size() + models.size()));
    m_inner->AddQuad(dest, depth, tex, texture, colour, world);
}

void WatchingList::AddShape(const float points[6], uint32_t depth, uint32_t colour,
                            const D3DXMATRIX* world, int32_t type) {
    // Only a rectangle has its edges in the first four points. It is kept as a quad with texture
    // 0; other shapes are passed on without a record.
    if (type == UISHAPE_RECT) {
        const uint32_t colours[4] = {colour, colour, colour, colour};
        quads.push_back(Quad(UIRectF{points[0], points[1], points[2], points[3]}, UIRectF{}, 0,
                             colours, world, m_inner->IsBatching(), quads.size() + models.size()));
    }
    m_inner->AddShape(points, depth, colour, world, type);
}

void WatchingList::AddModel(const RECT& viewport, uint32_t depth, IUIModel* model) {
    // Numbered in the same sequence as the quads, which tells what was added before or after the
    // model.
    models.push_back({viewport, depth, model, quads.size() + models.size()});
    m_inner->AddModel(viewport, depth, model);
}

// Not recorded here: TextWatch sees the texts when the font manager draws them, and can compare
// the pixels around each one.
void WatchingList::AddText(const RECT& rect, uint32_t depth, uint32_t font, const char* text,
                           int32_t length, uint32_t flags, uint32_t colour,
                           uint32_t outlineColour, int32_t outlineStyle,
                           const D3DXMATRIX* world) {
    m_inner->AddText(rect, depth, font, text, length, flags, colour, outlineColour, outlineStyle,
                     world);
}

// Empties the inner list only. The records stay, so they cover the whole watched frame however
// often the list is cleared in it.
void WatchingList::Clear() {
    m_inner->Clear();
}

void WatchingList::Flush() {
    m_inner->Flush();
}

// ---- texts

namespace {

// "SimSun_0_12_400_I" as "SimSun 12 400 italic".
std::string FontName(const std::string* key) {
    if (key == nullptr) {
        return "?";
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Each round cuts the piece before the next underscore and moves start past it; the last piece
    // has none after it and is added below the loop. The example splits into five parts, of which
    // the second is left out of the name.
    for (size_t at = key->find('_'); at != std::string::npos; at = key->find('_', start)) {
        parts.push_back(key->substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(key->substr(start));
    // A key with fewer than four parts does not have this form and is returned unchanged.
    if (parts.size() < 4) {
        return *key;
    }
    std::string name = parts[0] + " " + parts[2] + " " + parts[3];
    if (parts.size() > 4 && parts[4] == "I") {
        name += " italic";
    }
    return name;
}

} // namespace

// The order counter belongs to the caller and must outlive the watch, as must the reader.
TextWatch::TextWatch(TargetReader& reader, uint32_t width, uint32_t height, size_t* order)
    : m_reader(reader), m_width(width), m_height(height), m_order(order) {
    CFontMgr::SetWatch(this);
}

TextWatch::~TextWatch() {
    // Clears the watch instead of restoring an earlier one, so two of these must not overlap.
    CFontMgr::SetWatch(nullptr);
}

// Where a text is laid out on the screen, and where its strokes may lie: its rectangle and
// a margin for outlines and lines that run over; a text of the scene may lie anywhere.
void TextWatch::Place(const Text& t, ShownText& s, ScreenRect& reach) const {
    const RECT r = t.rect != nullptr ? *t.rect : RECT{0, 0, 0, 0};
    IDirect3DDevice9* device = g_pRenderSysD3D != nullptr ? g_pRenderSysD3D->GetDevice() : nullptr;
    const int w = static_cast<int>(m_width), h = static_cast<int>(m_height);
    // Starts as the whole screen and is narrowed at the end only for a text with a rectangle
    // outside the scene.
    reach = ScreenRect{0, 0, w, h};
    if (t.space == FONT_SPACE_SCREEN || device == nullptr) {
        s.rect = ScreenRect{r.left, r.top, r.right, r.bottom};
    } else {
        const D3DXMATRIX world = TransformOf(device, D3DTS_WORLD);
        // A flat text passes through the world transform only, with one unit a pixel.
        if (t.space == FONT_SPACE_FLAT) {
            s.rect = ThroughWorld(static_cast<float>(r.left), static_cast<float>(r.top),
                                  static_cast<float>(r.right), static_cast<float>(r.bottom),
                                  &world);
        } else {
            // A text of the scene: where the middle of its rectangle lands on the screen.
            const D3DXMATRIX all = world * TransformOf(device, D3DTS_VIEW) *
                                   TransformOf(device, D3DTS_PROJECTION);
            const D3DXVECTOR3 middle((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f, 0);
            D3DXVECTOR4 clip;
            D3DXVec3Transform(&clip, &middle, &all);
            // A middle behind the camera leaves the rectangle at its default; the text still
            // counts as one of the scene.
            if (clip.w > 0) {
                const int x = static_cast<int>(std::lround((clip.x / clip.w + 1) * 0.5f * m_width));
                const int y = static_cast<int>(std::lround((1 - clip.y / clip.w) * 0.5f * m_height));
                // Only the point is known, so the rectangle has no size.
                s.rect = ScreenRect{x, y, x, y};
            }
            s.inScene = true;
        }
    }
    if (!s.inScene && t.rect != nullptr) {
        // The strokes' surroundings reach two pixels further.
        constexpr int kMargin = 26;
        // Clipped to the screen: on 800 x 600, a text at 10,100 to 60,120 reaches from 0,74 to
        // 86,146. A text far off the screen comes out with its edges crossed, and Drawing then
        // skips the read.
        reach = ScreenRect{std::max(0, s.rect.left - kMargin), std::max(0, s.rect.top - kMargin),
                           std::min(w, s.rect.right + kMargin), std::min(h, s.rect.bottom + kMargin)};
    }
}

// The first half of a pair: Drawn must follow for the same text, as the place, the reach and the
// pixels before it wait in members in between.
void TextWatch::Drawing(const Text& t) {
    m_text = ShownText{};
    Place(t, m_text, m_reach);
    // Also false when the bound target is not of the screen's size, which makes Drawn drop the
    // text.
    m_haveBefore = !m_reach.Empty() && m_reader.ReadArea(m_reach, &m_before);
}

void TextWatch::Drawn(const Text& t) {
    if (!m_haveBefore || !m_reader.ReadArea(m_reach, &m_after)) {
        return; // drawn into a picture, not onto the screen
    }
    ShownText s = std::move(m_text);
    // A negative length means the text runs to its terminating zero; no text at all counts as
    // length 0.
    const size_t length = t.text == nullptr ? 0
                          : t.length < 0   ? std::strlen(t.text)
                                           : static_cast<size_t>(t.length);
    s.text = plat::GbkToUtf8(std::string_view(t.text != nullptr ? t.text : "", length));
    s.font = FontName(t.key);
    s.flags = t.flags;
    s.colour = t.colour;
    s.outlineColour = t.outlineColour;
    s.outlineStyle = t.outlineStyle;
    // Inside the area read, and two pixels in from its edge for the strokes' surroundings.
    const ScreenRect inner{std::min(m_reach.left + 2, m_reach.right),
                           std::min(m_reach.top + 2, m_reach.bottom), std::max(m_reach.right - 2, 0),
                           std::max(m_reach.bottom - 2, 0)};
    const ScreenRect reach = m_reach.left == 0 && m_reach.top == 0 &&
                                     m_reach.right == static_cast<int>(m_width) &&
                                     m_reach.bottom == static_cast<int>(m_height)
                                 ? m_reach
                                 : inner;
    ReadStrokes(m_before, m_after, m_width, m_height, reach, t.colour, s);
    texts.push_back(std::move(s));
    // Counts recorded texts only, and keeps orders in step with texts, index for index.
    orders.push_back((*m_order)++);
}

// ---- controls

// Every shown control of the interface, screens and layers, each once.
void EachShownControl(const std::function<void(Ctl2D::CCtlBase&)>& visit) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    // Guards against visiting a control twice when it can be reached from more than one screen or
    // layer.
    std::set<Ctl2D::CCtlBase*> seen;
    // Goes along siblings in a loop and down to children by recursion, a parent before its
    // children. A hidden control is passed over with everything below it, while its siblings are
    // still looked at.
    const std::function<void(Ctl2D::CCtlBase*)> walk = [&](Ctl2D::CCtlBase* c) {
        for (; c != nullptr; c = c->GetNextSibling()) {
            if (!seen.insert(c).second || !c->IsShown()) {
                continue;
            }
            visit(*c);
            walk(c->GetFirstChild());
        }
    };
    for (int i = 0; i < CZorUIMgr::kScreens; ++i) {
        if (Ctl2D::CCtlBase* s = g_pZorUIMgr->GetScreen(static_cast<uint32_t>(i))) {
            // The walk starts at the children: the screen itself is neither visited nor asked
            // whether it is shown.
            walk(s->GetFirstChild());
        }
    }
    for (int i = 0; i < CZorUIMgr::kLayers; ++i) {
        if (Ctl2D::CCtlBase* l = g_pZorUIMgr->GetLayer(static_cast<uint32_t>(i))) {
            walk(l->GetFirstChild());
        }
    }
}

// ---- frames

Picture Frame::Redraw() const {
    draw();
    if (targets == nullptr) {
        return ReadFrame(device);
    }
    Picture p;
    if (targets->reader.ReadFront(&p.pixels)) {
        p.width = width;
        p.height = height;
    }
    return p;
}

// Draws the frame once with both hooks in place and moves their records out. Without a draw list
// there are no quads or models, but texts are still read.
Watched Watch(const Frame& frame) {
    Watched out;
    CUIDrawList* list = CUIDrawList::Instance();
    std::unique_ptr<TargetReader> own;
    if (frame.targets == nullptr) {
        // A frame without targets gets a reader of its own for the length of this call.
        own = std::make_unique<TargetReader>(frame.device, frame.width, frame.height);
    }
    TargetReader& reader = own != nullptr ? *own : frame.targets->reader;
    // Declared ahead of the watch that keeps a pointer to it. Texts count from 0 on their own,
    // apart from the numbers quads and models share.
    size_t textOrder = 0;
    std::unique_ptr<WatchingList> watching;
    if (list != nullptr) {
        watching = std::make_unique<WatchingList>(list);
    }
    {
        // The inner scope unhooks the font manager as soon as the frame is drawn and the texts are
        // taken.
        TextWatch texts(reader, frame.width, frame.height, &textOrder);
        out.picture = frame.Redraw();
        out.texts = std::move(texts.texts);
        out.textOrders = std::move(texts.orders);
    }
    if (watching != nullptr) {
        out.quads = std::move(watching->quads);
        out.models = std::move(watching->models);
    }
    return out;
}

// ---- the client's screen source

namespace {

class ClientScreen : public ScreenSource {
public:
    explicit ClientScreen(Frame frame) : m_frame(std::move(frame)) {}
    ScreenAccount Read(const Picture& shown) const override;

private:
    Frame m_frame;
    // Filled by the first Read and returned from then on without drawing, whatever picture is
    // passed. It is mutable because Read is const.
    mutable std::optional<ScreenAccount> m_read;
};

std::string RectText(const ScreenRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// What the check reads, for whoever asks why it told a fault (ZOR_SCREEN_DUMP=1).
void PrintAccount(const ScreenAccount& account) {
    for (const ShownFigure& f : account.figures) {
        std::printf("figure %s pet %d own %d crown %.0f,%.0f head %s height %.0f pixels %d "
                    "shown %d hidden %d/%d under lanes %d box %s ground %.0f,%.0f\n",
                    f.name.c_str(), f.pet, f.own, f.crownX, f.crownY, RectText(f.head).c_str(),
                    f.height, f.scenePixels, f.shownPixels, f.hiddenByScenery, f.silhouettePixels,
                    f.underLanes, RectText(f.box).c_str(), f.groundX, f.groundZ);
    }
    for (const ShownMark& m : account.marks) {
        std::printf("mark %d of figure %d %s\n", static_cast<int>(m.kind), m.owner,
                    RectText(m.box).c_str());
    }
    for (const ScreenRect& r : account.lanes) {
        std::printf("lanes %s\n", RectText(r).c_str());
    }
    for (const ShownPreview& p : account.previews) {
        std::printf("%s: view %s cell %s drawn %s\n", p.what.c_str(), RectText(p.viewport).c_str(),
                    RectText(p.cell).c_str(), RectText(p.drawn).c_str());
    }
}

ScreenAccount ClientScreen::Read(const Picture& shown) const {
    if (m_read) {
        return *m_read; // a picture's parts (Crop) read the whole once
    }
    ScreenAccount account;
    account.width = shown.width;
    account.height = shown.height;
    Targets targets(m_frame.device, m_frame.width, m_frame.height);
    // A copy, because targets lives on this stack: the stored frame must not keep a pointer to it
    // after the return.
    Frame frame = m_frame;
    frame.targets = &targets;
    // The frame without its figures and bubbles first, then the frame whole, watched: the
    // world and the screen are left as the frame left them.
    Picture without;
    {
        // The figures are left out for as long as this object lives, so the scope has to close
        // before the watched drawing. With nothing to leave out, the extra drawing is saved and
        // without stays empty.
        SceneLeftOut leftOut;
        if (leftOut.Any()) {
            without = frame.Redraw();
        }
    }
    const Watched watched = Watch(frame);
    // A frame may change what the next one draws (a flash that ends when drawn once): what
    // is read is the frame drawn again, and the picture is what the player saw.
    const std::string changed = ComparePictures(shown, watched.picture);
    if (!changed.empty()) {
        std::printf("note: the frame drawn again to read it differs from the picture: %s\n",
                    changed.c_str());
    }
    account.texts = watched.texts;
    ReadNumbers(watched, account);
    ReadPreviews(frame, watched, account);
    ReadFields(shown, watched, account);
    // The lanes must be read before the scene, which takes them along with the picture without
    // figures.
    const std::vector<uint8_t> lanes = ReadLanes(frame, watched, account);
    ReadScene(frame, watched, without, lanes, account);
    // Only the variable's presence is tested, so any value turns the printing on.
    if (std::getenv("ZOR_SCREEN_DUMP") != nullptr) {
        PrintAccount(account);
    }
    m_read = account;
    return account;
}

} // namespace

} // namespace test::screen

namespace test {

// Draws once for the picture and keeps the function for drawing again at reading time, so the
// device and whatever the function refers to must live until then. The frame takes its size from
// the picture just read, which keeps later readers and targets at the same size.
Picture Shot(IDirect3DDevice9* device, std::function<void()> draw) {
    draw();
    Picture p = ReadFrame(device);
    screen::Frame frame{device, std::move(draw), p.width, p.height};
    p.source = std::make_shared<screen::ClientScreen>(std::move(frame));
    return p;
}

} // namespace test
