// Reading what a frame of the client shows, by drawing it again: once with the figures and
// the chat bubbles left out, once whole with every text and every interface picture
// watched; the scene's figures and scenery are then told apart in one pass of flat colours
// into a target of their own, and models drawn alone into it. The parts, each in a file of
// its own, fill one ScreenAccount.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/UIDrawList.h"
#include "platform/gfx/D3dTypes.h"
#include "system/FontMgr.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenAccount.h"

class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ctl2D {
class CCtlBase;
}

namespace test::screen {

// The device's current render target, read whole; false when it is not a frame of the
// screen's size (a picture drawn into a texture).
class TargetReader {
public:
    TargetReader(IDirect3DDevice9* device, uint32_t width, uint32_t height);
    ~TargetReader();
    TargetReader(const TargetReader&) = delete;
    TargetReader& operator=(const TargetReader&) = delete;
    bool Read(std::vector<uint32_t>* pixels);
    // Only an area of it, into its place in pixels (of the screen's size); the rest of pixels
    // is left as it was.
    bool ReadArea(const ScreenRect& area, std::vector<uint32_t>* pixels);
    // The frame the device presented last.
    bool ReadFront(std::vector<uint32_t>* pixels);
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }

private:
    bool Copy(std::vector<uint32_t>* pixels);

    IDirect3DDevice9* m_device;
    uint32_t m_width, m_height;
    IDirect3DSurface9* m_copy = nullptr;
    std::vector<uint32_t> m_area;
};

// A target of the screen's size to draw parts of a frame into, aside from the frame's own.
class AsideTarget {
public:
    AsideTarget(IDirect3DDevice9* device, TargetReader& reader);
    ~AsideTarget();
    AsideTarget(const AsideTarget&) = delete;
    AsideTarget& operator=(const AsideTarget&) = delete;
    // Draws into it from now on, cleared to colour (and the depth to far); false without it.
    bool Begin(uint32_t colour);
    // What it holds, while drawing into it: whole, or an area of it into its place.
    bool Read(std::vector<uint32_t>* pixels);
    bool Read(const ScreenRect& area, std::vector<uint32_t>* pixels);
    // Draws into the frame's own target again.
    void End();

private:
    IDirect3DDevice9* m_device;
    TargetReader& m_reader;
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DSurface9* m_surface = nullptr;
    IDirect3DSurface9* m_before = nullptr;
    D3DVIEWPORT9 m_viewport{};
};

// An interface picture drawn during the watched frame.
struct DrawnQuad {
    ScreenRect rect; // on the screen
    uint32_t texture = 0;
    uint32_t alpha = 0; // of its colour
    size_t order = 0;
    // Its corners on the screen (top left, top right, bottom left, bottom right), through
    // the transforms it was drawn with (a board tilted by a camera of its own), the part of
    // its picture it shows (0 to 1 across the picture's surface), and its corners' alphas.
    float corners[4][2] = {};
    UIRectF tex;
    uint32_t cornerAlpha[4] = {};
};

// A model drawn in a screen rectangle during the watched frame.
struct DrawnModel {
    RECT viewport{};
    uint32_t depth = 0;
    IUIModel* model = nullptr;
    size_t order = 0;
};

// The process-wide draw list while a frame is watched: every picture and model is noted
// and handed on to the real list.
class WatchingList : public CUIDrawList {
public:
    explicit WatchingList(CUIDrawList* inner);
    ~WatchingList() override;
    void SetBatching(bool on) override;
    void AddQuadGradient(const UIRectF& dest, uint32_t depth, const UIRectF& tex,
                         uint32_t texture, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                         const D3DXMATRIX* world) override;
    void AddQuad(const UIRectF& dest, uint32_t depth, const UIRectF& tex, uint32_t texture,
                 uint32_t colour, const D3DXMATRIX* world) override;
    void AddShape(const float points[6], uint32_t depth, uint32_t colour,
                  const D3DXMATRIX* world, int32_t type) override;
    void AddModel(const RECT& viewport, uint32_t depth, IUIModel* model) override;
    void AddText(const RECT& rect, uint32_t depth, uint32_t font, const char* text,
                 int32_t length, uint32_t flags, uint32_t colour, uint32_t outlineColour,
                 int32_t outlineStyle, const D3DXMATRIX* world) override;
    void Clear() override;
    void Flush() override;

    std::vector<DrawnQuad> quads;
    std::vector<DrawnModel> models;

private:
    CUIDrawList* m_inner;
    CUIDrawList* m_before;
};

// Every text a font draws during the watched frame, with the pixels of its strokes.
class TextWatch : public IFontWatch {
public:
    TextWatch(TargetReader& reader, uint32_t width, uint32_t height, size_t* order);
    ~TextWatch() override;
    void Drawing(const Text& text) override;
    void Drawn(const Text& text) override;

    std::vector<ShownText> texts;
    std::vector<size_t> orders; // of each text among the watched frame's pictures

private:
    void Place(const Text& t, ShownText& s, ScreenRect& reach) const;

    TargetReader& m_reader;
    uint32_t m_width, m_height;
    size_t* m_order;
    ShownText m_text; // placed when it is drawn
    ScreenRect m_reach;
    std::vector<uint32_t> m_before, m_after;
    bool m_haveBefore = false;
};

// Every shown control of the interface, screens and layers, each once.
void EachShownControl(const std::function<void(Ctl2D::CCtlBase&)>& visit);

// What one reading of a frame draws aside into and reads through, made once for it.
struct Targets {
    Targets(IDirect3DDevice9* device, uint32_t width, uint32_t height)
        : reader(device, width, height), aside(device, reader) {}
    TargetReader reader;
    AsideTarget aside;
};

// What one frame of the client draws, and drawing it again.
struct Frame {
    IDirect3DDevice9* device = nullptr;
    std::function<void()> draw;
    uint32_t width = 0, height = 0;
    Targets* targets = nullptr; // while it is read
    // The frame drawn again, read back.
    Picture Redraw() const;
};

// What the watched frame drew.
struct Watched {
    Picture picture;
    std::vector<ShownText> texts;
    std::vector<size_t> textOrders;
    std::vector<DrawnQuad> quads;
    std::vector<DrawnModel> models;
};
Watched Watch(const Frame& frame);

// The parts of an account; each reads the world as it stands, drawn as watched (the last
// frame drawn); without is the frame drawn with the figures and the chat bubbles left out.
void ReadPreviews(const Frame& frame, const Watched& watched, ScreenAccount& account);
void ReadFields(const Picture& shown, const Watched& watched, ScreenAccount& account);
// Where the note boards' pictures among quads show on a screen of that size, 1 a pixel, each
// through the transforms it was drawn with; the box of each into boxes.
std::vector<uint8_t> BoardPixels(const std::vector<DrawnQuad>& quads, uint32_t width,
                                 uint32_t height, std::vector<ScreenRect>* boxes);
// The note boards as drawn, flat, tilted or 3-D scenes of notes: 1 where one draws.
std::vector<uint8_t> ReadLanes(const Frame& frame, const Watched& watched, ScreenAccount& account);
void ReadScene(const Frame& frame, const Watched& watched, const Picture& without,
               const std::vector<uint8_t>& lanes, ScreenAccount& account);

// The figures and the chat bubbles of the scene hidden for the life of the object (the
// frame drawn meanwhile leaves them out).
class SceneLeftOut {
public:
    SceneLeftOut();
    ~SceneLeftOut();
    SceneLeftOut(const SceneLeftOut&) = delete;
    SceneLeftOut& operator=(const SceneLeftOut&) = delete;
    bool Any() const { return !m_flags.empty(); }

private:
    std::vector<std::pair<bool*, bool>> m_flags;
};

} // namespace test::screen
