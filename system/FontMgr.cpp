/*
 * Keeps one shared font object per distinct request and routes text drawing and measuring to it by
 * handle. GetFont turns the request into a string key, returns the handle stored under that key,
 * or has the factory make a font and records it in both the handle table and the key map. The draw
 * variants differ only in the coordinate space they pass to Draw, which resolves the handle and
 * calls the font. A factory must be set before Init, or the default font's handle stays 0.
 * Shutdown ends the life of the fonts and the factory together.
 */
#include "system/FontMgr.h"

#include <cstdio>

#include "platform/font/Font.h"
#include "system/FontD3DWin.h"
#include "system/FontD3DWinFactory.h"

CFontMgr* g_pFontMgr = nullptr;

CFont* CFontD3DWinFactory::NewFont() {
    return new CFontD3DWin;
}

CFontMgr::CFontMgr() {
    g_pFontMgr = this;
}

CFontMgr::~CFontMgr() {
    Shutdown();
    // A manager constructed later takes over the global pointer, so destroying an earlier one must
    // leave it alone.
    if (g_pFontMgr == this) {
        g_pFontMgr = nullptr;
    }
}

void CFontMgr::SetFactory(CFontD3DWinFactory* factory) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Setting the current factory again must not delete it, since the same pointer is stored just
    // below.
    if (factory != m_factory) {
        delete m_factory;
    }
    m_factory = factory;
}

std::string CFontMgr::MakeKey(const char* face, int32_t spare, int32_t size, int32_t weight,
                              bool italic) {
    // Three 32-bit numbers take at most 11 characters each, so with three underscores and the
    // terminator 37 bytes are enough.
    char numbers[48];
    std::snprintf(numbers, sizeof(numbers), "_%d_%d_%d", spare, size, weight);
    std::string key = face != nullptr ? face : "";
    key += numbers;
    if (italic) {
        key += "_I";
    }
    return key;
}

// A failed creation stores no key, so the next request for the same font tries again. A null face
// shares its key with an empty one.
uint32_t CFontMgr::GetFont(uint32_t* handle, const char* face, int32_t spare, int32_t size,
                           int32_t weight, bool italic) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const std::string key = MakeKey(face, spare, size, weight, italic);
    uint32_t result = 0;
    auto it = m_keys.find(key);
    if (it != m_keys.end()) {
        result = it->second;
    } else if (m_factory != nullptr) {
        CFont* font = m_factory->NewFont();
        if (font != nullptr &&
            font->Create(face != nullptr ? face : "", spare, size, weight, italic)) {
            result = m_fonts.Allocate(font);
            if (result != 0) {
                m_keys.emplace(key, result);
            } else {
                // Without a handle nothing else refers to the font, so it is released and deleted
                // here.
                font->Release();
                delete font;
            }
        } else {
            delete font;
        }
    }
    if (handle != nullptr) {
        *handle = result;
    }
    return result;
}

void CFontMgr::Init() {
    GetFont(&m_defaultFont, "SimSun", 0, 12, 400, false);
}

CFont* CFontMgr::GetFontObject(uint32_t handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_fonts.Get(handle == 0 ? m_defaultFont : handle);
}

void CFontMgr::Draw(uint32_t handle, const char* text, int32_t length, RECT* rect, uint32_t flags,
                    uint32_t colour, int32_t space, uint32_t outlineColour, int32_t outlineStyle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CFont* font = GetFontObject(handle);
    if (font == nullptr) {
        return;
    }
    if (s_watch == nullptr) {
        font->DrawText(text, length, rect, flags, colour, space, outlineColour, outlineStyle);
        return;
    }
    const uint32_t own = handle == 0 ? m_defaultFont : handle;
    const std::string* key = nullptr;
    // The map runs from key to handle, so finding the key takes a walk over all fonts, done only
    // while a watch is set. The pointer stays valid through both calls because the lock is held
    // and map nodes do not move.
    for (const auto& entry : m_keys) {
        if (entry.second == own) {
            key = &entry.first;
        }
    }
    const IFontWatch::Text told{text,          length,       rect, flags, colour, space,
                                outlineColour, outlineStyle, key};
    s_watch->Drawing(told);
    font->DrawText(text, length, rect, flags, colour, space, outlineColour, outlineStyle);
    s_watch->Drawn(told);
}

void CFontMgr::DrawText(uint32_t handle, const char* text, int32_t length, RECT* rect,
                        uint32_t flags, uint32_t colour, uint32_t outlineColour,
                        int32_t outlineStyle) {
    Draw(handle, text, length, rect, flags, colour, FONT_SPACE_SCREEN, outlineColour, outlineStyle);
}

void CFontMgr::DrawTextFlat(uint32_t handle, const char* text, int32_t length, RECT* rect,
                            uint32_t flags, uint32_t colour, uint32_t outlineColour,
                            int32_t outlineStyle) {
    Draw(handle, text, length, rect, flags, colour, FONT_SPACE_FLAT, outlineColour, outlineStyle);
}

void CFontMgr::DrawText3D(uint32_t handle, const char* text, int32_t length, RECT* rect,
                          uint32_t flags, uint32_t colour, uint32_t outlineColour,
                          int32_t outlineStyle) {
    Draw(handle, text, length, rect, flags, colour, FONT_SPACE_WORLD, outlineColour, outlineStyle);
}

int32_t CFontMgr::MeasureText(uint32_t handle, const char* text, int32_t length, uint32_t flags,
                              int32_t* width, int32_t* height) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CFont* font = GetFontObject(handle);
    if (font == nullptr) {
        return -1;
    }
    RECT extent;
    const int32_t visible = font->MeasureText(text, length, flags, &extent, -1);
    if (width != nullptr) {
        *width = extent.right;
    }
    if (height != nullptr) {
        *height = extent.bottom;
    }
    return visible;
}

// The result belongs to the font, so callers must not keep it past Shutdown.
const CFontDC* CFontMgr::GetFontDC(uint32_t handle) {
    CFont* font = GetFontObject(handle);
    return font != nullptr ? font->GetDC() : nullptr;
}

std::size_t CFontMgr::HeldBytes() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The glyph records are static and shared by the fonts, so they are counted once, outside the
    // loop.
    std::size_t bytes = plat::font::FontSystem().CacheBytes() +
                        CFontD3DWin::GlyphRecords().capacity() * sizeof(GlyphRecord);
    for (const auto& [key, handle] : m_keys) {
        if (auto* font = dynamic_cast<CFontD3DWin*>(m_fonts.Get(handle))) {
            bytes += font->HeldBytes();
        }
    }
    return bytes;
}

// GetFont gives each font exactly one key, so walking the keys deletes each font once. A second
// call, such as the destructor's after an explicit one, finds an empty map and a null factory and
// does nothing.
void CFontMgr::Shutdown() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& [key, handle] : m_keys) {
        if (CFont* font = m_fonts.Get(handle)) {
            font->Release();
            delete font;
        }
        m_fonts.Free(handle);
    }
    m_keys.clear();
    m_defaultFont = 0;
    delete m_factory;
    m_factory = nullptr;
}
