// Fonts: every text of the client is drawn by a font of the font manager, addressed by a
// font handle (handle 0: the default font, "SimSun" 12 px, weight 400). Fonts are shared by
// face, size, weight and italic flag and live until the manager shuts down.
//
// Text is GBK: a byte of 0x80 or more starts a double-byte character drawn in a full cell;
// other bytes take the font's own widths. Drawing rasterises each character once into a
// glyph texture cell and then draws one textured quad per character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "system/Rect.h"
#include "system/TextureHandleTable.h"

// Text format flags.
enum FontFormat : uint32_t {
    FONT_CENTER = 0x01,     // centre each line horizontally in the rectangle
    FONT_RIGHT = 0x02,      // align each line to the right edge
    FONT_VCENTER = 0x04,    // centre the text block vertically
    FONT_BOTTOM = 0x08,     // align the text block to the bottom edge
    FONT_SINGLELINE = 0x20, // no wrapping, line breaks ignored
    FONT_EXPANDTABS = 0x40, // a tab is 8 space widths (else 0)
    FONT_CALCRECT = 0x400,  // measure only: the rectangle gets the text's extent
};

// Where text is drawn.
enum FontSpace : int32_t {
    FONT_SPACE_FLAT = 0,   // (x, y, 0) through the current transforms
    FONT_SPACE_WORLD = 1,  // text billboards: y points up
    FONT_SPACE_SCREEN = 2, // pixels, pre-transformed
};

// Outline styles: 0 none, 1 shadow (+1, +1), 2 outline (8 copies), 3 thick outline (20).
enum FontOutline : int32_t {
    FONT_OUTLINE_NONE = 0,
    FONT_OUTLINE_SHADOW = 1,
    FONT_OUTLINE_THIN = 2,
    FONT_OUTLINE_THICK = 3,
};

// What the edit box reads of a font: its text metrics and single-byte widths.
struct CFontDC {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 400;
    bool tmItalic = false;
    int32_t charWidths[96] = {}; // bytes 32 to 127
};

// A font as the manager sees it.
class CFont {
public:
    virtual ~CFont() = default;
    // rect null: a box centred on the origin. space: FontSpace.
    virtual void DrawText(const char* text, int32_t length, RECT* rect, uint32_t flags,
                          uint32_t colour, int32_t space, uint32_t outlineColour,
                          int32_t outlineStyle) = 0;
    virtual bool Create(const char* face, int32_t spare, int32_t size, int32_t weight,
                        bool italic) = 0;
    virtual void Release() = 0;
    virtual const CFontDC* GetDC() const = 0;
    // Lines of the text within widthLimit (-1: none); extent gets (0, 0, widest line,
    // cell height x lines). Returns the visible characters.
    virtual int32_t MeasureText(const char* text, int32_t length, uint32_t flags, RECT* extent,
                                int32_t widthLimit) = 0;
};

class CFontD3DWinFactory;

// Told of each text a font draws, just before and just after: how a reader outside the
// client (the tests' screen check) learns what a screen shows as text. The client sets none.
class IFontWatch {
public:
    struct Text {
        const char* text = nullptr;
        int32_t length = -1;
        const RECT* rect = nullptr; // null: centred on the origin
        uint32_t flags = 0;
        uint32_t colour = 0;
        int32_t space = 0; // FontSpace
        uint32_t outlineColour = 0;
        int32_t outlineStyle = 0;
        const std::string* key = nullptr; // the font's key (MakeKey)
    };
    virtual ~IFontWatch() = default;
    virtual void Drawing(const Text& text) = 0;
    virtual void Drawn(const Text& text) = 0;
};

class CFontMgr {
public:
    CFontMgr();
    ~CFontMgr();
    CFontMgr(const CFontMgr&) = delete;
    CFontMgr& operator=(const CFontMgr&) = delete;

    // The manager owns the factory from here on (null: none).
    void SetFactory(CFontD3DWinFactory* factory);

    // The existing handle for the font, or a new font; 0 (also in *handle) when it cannot
    // be created.
    uint32_t GetFont(uint32_t* handle, const char* face, int32_t spare, int32_t size,
                     int32_t weight, bool italic);
    // The default font.
    void Init();
    // Handle 0: the default font; an invalid handle draws nothing. length -1: up to the
    // terminator. rect null: centred on the origin.
    void DrawText(uint32_t handle, const char* text, int32_t length, RECT* rect, uint32_t flags,
                  uint32_t colour, uint32_t outlineColour = 0, int32_t outlineStyle = 0);
    // The same through the current world, view and projection transforms.
    void DrawTextFlat(uint32_t handle, const char* text, int32_t length, RECT* rect, uint32_t flags,
                      uint32_t colour, uint32_t outlineColour = 0, int32_t outlineStyle = 0);
    // The same in world space, y up (text billboards).
    void DrawText3D(uint32_t handle, const char* text, int32_t length, RECT* rect, uint32_t flags,
                    uint32_t colour, uint32_t outlineColour = 0, int32_t outlineStyle = 0);
    // Extent with no width limit; returns the visible characters, -1 for an invalid handle.
    int32_t MeasureText(uint32_t handle, const char* text, int32_t length, uint32_t flags,
                        int32_t* width, int32_t* height);
    // Null for an invalid handle.
    const CFontDC* GetFontDC(uint32_t handle);
    // Deletes every font and the factory.
    void Shutdown();

    uint32_t GetDefaultFont() const { return m_defaultFont; }
    // The font of a handle (0: the default font); null when invalid.
    CFont* GetFontObject(uint32_t handle);
    // Null: nobody is told (the default).
    static void SetWatch(IFontWatch* watch) { s_watch = watch; }
    // "SimSun_0_12_400", "_I" appended for italic.
    static std::string MakeKey(const char* face, int32_t spare, int32_t size, int32_t weight,
                               bool italic);
    // Bytes the font layer holds: glyph textures, glyph caches and records, the
    // rasteriser's caches (benchmarks).
    std::size_t HeldBytes();

private:
    void Draw(uint32_t handle, const char* text, int32_t length, RECT* rect, uint32_t flags,
              uint32_t colour, int32_t space, uint32_t outlineColour, int32_t outlineStyle);

    // Layouts built on loader threads take fonts while the main thread draws.
    std::recursive_mutex m_lock;
    CHandleTable<CFont> m_fonts;
    std::map<std::string, uint32_t> m_keys;
    CFontD3DWinFactory* m_factory = nullptr;
    uint32_t m_defaultFont = 0;
    static inline IFontWatch* s_watch = nullptr;
};

extern CFontMgr* g_pFontMgr;
