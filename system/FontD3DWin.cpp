/*
 * Draws GBK text through Direct3D 9, keeping recently used glyphs in a grid of cells on a texture.
 * Create opens the face, sizes the cell and builds the cache; without a cache, measuring and
 * drawing return early. DrawText calls MeasureText, which leaves line starts and widths in the
 * object, then walks the characters, gets a cell for each visible one and queues a quad for
 * DrawBatch. The batch number ties cache and queue together: a cell stamped with the current batch
 * must not be overwritten before that batch is drawn.
 */
#include "system/FontD3DWin.h"

#include <algorithm>
#include <cstring>

#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/text/Gbk.h"
#include "system/CharClass.h"
#include "system/EngineVariant.h"
#include "system/HwBufferMgrD3D.h"
#include "system/LogMgr.h"
#include "system/RenderSysD3D.h"
#include "system/ZorException.h"

namespace {

// Places 0 and 1 of m_cache are list sentinels without a slot, so slot s lives in entry s + 2.
// This also leaves entry 0 free to mean "not found" in the key index.
constexpr uint16_t kHead = 0;
constexpr uint16_t kTail = 1;
constexpr uint16_t kFirstEntry = 2;

struct FlatVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

struct Offset {
    int8_t dx, dy;
};

constexpr Offset kShadow[] = {{1, 1}};
constexpr Offset kOutline[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                               {-1, 0},  {1, 0},  {0, 1},  {0, -1}};
// A 5 by 5 block without its centre and its four corners: 25 - 1 - 4 = 20 copies.
constexpr Offset kThickOutline[] = {
    {-1, -1}, {1, -1}, {-1, 1},  {1, 1},  {-1, 0}, {1, 0}, {0, 1},  {0, -1}, {-2, -1}, {2, -1},
    {-2, 1},  {2, 1},  {-1, -2}, {1, -2}, {-1, 2}, {1, 2}, {-2, 0}, {2, 0},  {0, 2},   {0, -2}};

struct OutlineCopies {
    const Offset* offsets;
    uint32_t count;
};

// The counts are written by hand and must follow the tables above. An unknown style gives no
// copies, and DrawBatch then draws the text pass alone.
OutlineCopies CopiesOf(int32_t style) {
    switch (style) {
    case FONT_OUTLINE_SHADOW:
        return {kShadow, 1};
    case FONT_OUTLINE_THIN:
        return {kOutline, 8};
    case FONT_OUTLINE_THICK:
        return {kThickOutline, 20};
    default:
        return {nullptr, 0};
    }
}

// The text's length: up to the terminator, or the given length when smaller.
int32_t BoundedLength(const char* text, int32_t length) {
    // A negative length means up to the terminator. The cap at INT32_MAX keeps the result within
    // int32_t.
    const size_t limit = length < 0 ? SIZE_MAX : static_cast<size_t>(length);
    return static_cast<int32_t>(strnlen(text, std::min<size_t>(limit, INT32_MAX)));
}

} // namespace

// The size is a power of two, so a mask can wrap the probe, and at least twice the slots, so empty
// places remain to end a search. For 100 slots it grows from 16 to 256 and the mask is 255. Zero
// slots leaves an empty table, which Find and Erase check for.
void CGlyphKeyIndex::Reset(uint32_t slots) {
    if (slots == 0) {
        m_keys = {};
        m_entries = {};
        m_mask = 0;
        return;
    }
    uint32_t size = 16;
    while (size < slots * 2) {
        size *= 2;
    }
    m_keys.assign(size, 0);
    m_entries.assign(size, 0);
    m_mask = size - 1;
}

// Probes linearly from the key's home place. Key 0 marks an empty place and result 0 means absent,
// so neither can stand for a real character or entry.
uint16_t CGlyphKeyIndex::Find(uint16_t key) const {
    if (m_keys.empty()) {
        return 0;
    }
    for (uint32_t i = Home(key);; i = (i + 1) & m_mask) {
        if (m_keys[i] == key) {
            return m_entries[i];
        }
        if (m_keys[i] == 0) {
            return 0;
        }
    }
}

// Needs a table that Reset made with at least one slot. A key already present gets the new entry
// in place. Lookup erases a victim's key before inserting, which keeps the table at most half
// full.
void CGlyphKeyIndex::Insert(uint16_t key, uint16_t entry) {
    uint32_t i = Home(key);
    while (m_keys[i] != 0 && m_keys[i] != key) {
        i = (i + 1) & m_mask;
    }
    m_keys[i] = key;
    m_entries[i] = entry;
}

void CGlyphKeyIndex::Erase(uint16_t key) {
    if (m_keys.empty()) {
        return;
    }
    uint32_t i = Home(key);
    while (m_keys[i] != key) {
        if (m_keys[i] == 0) {
            return;
        }
        i = (i + 1) & m_mask;
    }
    // Backward shift: later keys of the run move up so no search stops early.
    for (uint32_t j = (i + 1) & m_mask; m_keys[j] != 0; j = (j + 1) & m_mask) {
        const uint32_t home = Home(m_keys[j]);
        // True when the key's home lies after the hole i and no later than j, counted around the
        // table, so its search never crosses the hole. With the hole at 5 and a key at 7, home 6
        // stays and home 5 moves. Across the wrap of 16 places, with the hole at 14 and a key at
        // 1, home 15 stays and home 14 moves.
        const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (!stays) {
            m_keys[i] = m_keys[j];
            m_entries[i] = m_entries[j];
            i = j;
        }
    }
    m_keys[i] = 0;
}

CFontD3DWin::CFontD3DWin() = default;

CFontD3DWin::~CFontD3DWin() {
    Release();
}

// Create calls this first and again on failure, so one object can be created repeatedly. Clearing
// m_cache is what makes MeasureText and DrawText return early afterwards.
void CFontD3DWin::Release() {
    if (m_texture != nullptr) {
        m_texture->Release();
        m_texture = nullptr;
    }
    m_face.reset();
    m_cache.clear();
    m_keyToEntry.Reset(0);
    m_entryBatch.clear();
    m_cell.clear();
    m_device = nullptr;
}

int32_t CFontD3DWin::CharWidth(unsigned char c) const {
    return c >= 32 && c < 128 ? m_charWidths[c - 32] : 0;
}

uint16_t CFontD3DWin::LineWidth(int32_t line) const {
    return line >= 0 && line < m_lineCount ? m_lineWidths[line] : 0;
}

const std::string& CFontD3DWin::FontFile() const {
    static const std::string none;
    return m_face ? m_face->File() : none;
}

std::size_t CFontD3DWin::HeldBytes() const {
    return static_cast<std::size_t>(m_textureSize) * m_textureSize * 2 +
           m_cache.capacity() * sizeof(CacheEntry) + m_cell.capacity() +
           m_entryBatch.capacity() * sizeof(uint32_t) + m_keyToEntry.Bytes();
}

// A failed step raises, and the catch at the end releases what was built and returns false, so the
// caller is not left with a half-made font.
bool CFontD3DWin::Create(const char* face, int32_t spare, int32_t size, int32_t weight,
                         bool italic) {
    (void)spare;
    const char* fn = "CFontD3DWin::Create";
    try {
        Release();
        m_faceName = face != nullptr ? face : "";
        if (g_pRenderSysD3D == nullptr || g_pRenderSysD3D->GetDevice() == nullptr) {
            ZOR_RAISE(fn, "Error Create Font DC! ");
        }
        m_device = g_pRenderSysD3D->GetDevice();
        if (size <= 0 || size > 1024) {
            ZOR_RAISE(fn, "Error Create Font!");
        }
        plat::font::FaceRequest request;
        request.face = m_faceName;
        request.size = size;
        request.weight = weight;
        request.italic = italic;
        m_face = plat::font::FontSystem().Open(request);
        if (!m_face) {
            ZOR_RAISE(fn, "Error Create Font!");
        }
        const plat::font::FaceMetrics& metrics = m_face->Metrics();
        m_cellWidth = metrics.maxCharWidth;
        m_cellHeight = metrics.height;
        if (m_cellWidth <= 0 || m_cellHeight <= 0) {
            if (zor::IsCompanionEngine()) {
                // The companion's engine: a zero cell, without a report.
                m_cellWidth = 0;
                m_cellHeight = 0;
            } else {
                ZOR_LOG(LOG_ERROR, fn, "%s%s", plat::Gbk("不能获取字体的规格"),
                        m_faceName.c_str());
                m_cellWidth = size;
                m_cellHeight = size;
            }
        }
        std::copy(std::begin(metrics.charWidths), std::end(metrics.charWidths), m_charWidths);
        m_dc.tmHeight = m_cellHeight;
        m_dc.tmAscent = metrics.ascent;
        m_dc.tmDescent = metrics.descent;
        m_dc.tmAveCharWidth = metrics.aveCharWidth;
        m_dc.tmMaxCharWidth = m_cellWidth;
        m_dc.tmWeight = metrics.weight;
        m_dc.tmItalic = metrics.italic;
        std::copy(std::begin(m_charWidths), std::end(m_charWidths), m_dc.charWidths);
        m_cell.assign(static_cast<size_t>(m_cellWidth) * m_cellHeight, 0);

        const RenderCaps& caps = g_pRenderSysD3D->GetCaps();
        // A cap of zero means no limit. With caps of 512, a size of 2048 is halved to 1024 and
        // then 512, and the result stays in s_textureSize for the next Create.
        while ((caps.maxTextureWidth != 0 && s_textureSize > caps.maxTextureWidth) ||
               (caps.maxTextureHeight != 0 && s_textureSize > caps.maxTextureHeight)) {
            s_textureSize /= 2;
        }
        m_textureSize = s_textureSize;
        SetUpCache();
        // A cell larger than the texture leaves no slot: such a font cannot draw.
        if (SlotCount() == 0) {
            ZOR_RAISE(fn, "Can't Create font Tex");
        }
        // The managed pool lets Direct3D restore the texture after a device reset, so the cached
        // glyphs need no second rasterising.
        if (FAILED(m_device->CreateTexture(m_textureSize, m_textureSize, 1, 0, D3DFMT_A4R4G4B4,
                                           D3DPOOL_MANAGED, &m_texture))) {
            m_texture = nullptr;
            ZOR_RAISE(fn, "Can't Create font Tex");
        }
        // Start from a clear texture: filtering at a cell's edge reads its neighbours.
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(m_texture->LockRect(0, &locked, nullptr, 0))) {
            for (uint32_t y = 0; y < m_textureSize; ++y) {
                std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0,
                            m_textureSize * 2);
            }
            m_texture->UnlockRect(0);
        }
        return true;
    } catch (const CZorException&) {
        Release();
        return false;
    }
}

void CFontD3DWin::SetUpCache() {
    const int32_t size = static_cast<int32_t>(m_textureSize);
    // One texel stays free before each cell and after the last, so a cell takes its width plus
    // one. With a 256 texture and cells 16 wide, 255 / 17 gives 15 per row, and the last covers
    // texels 239 to 254.
    m_cellsPerRow = (size - 1) / (m_cellWidth + 1);
    m_rows = (size - 1) / (m_cellHeight + 1);
    if (m_cellsPerRow <= 0 || m_rows <= 0) {
        m_cellsPerRow = 0;
        m_rows = 0;
    }
    const uint32_t slots = SlotCount();
    m_cache.assign(slots + kFirstEntry, CacheEntry{});
    m_entryBatch.assign(slots + kFirstEntry, 0);
    m_keyToEntry.Reset(slots);
    // The list runs from the most recently used entry after kHead to the next victim before kTail.
    // The sentinels spare Unlink and PushFront a special case at either end.
    m_cache[kHead].next = kTail;
    m_cache[kTail].prev = kHead;
    for (uint32_t s = 0; s < slots; ++s) {
        const auto entry = static_cast<uint16_t>(s + kFirstEntry);
        m_cache[entry].slot = static_cast<uint16_t>(s);
        // Append: empty entries in slot order, the first slot used first.
        m_cache[entry].prev = m_cache[kTail].prev;
        m_cache[entry].next = kTail;
        m_cache[m_cache[kTail].prev].next = entry;
        // Lookup takes its victim from the tail, so on a fresh cache the entry appended last is
        // handed out first.
        m_cache[kTail].prev = entry;
    }
}

// The entry's own links stay as they were, so the caller must relink it before the list is used
// again.
void CFontD3DWin::Unlink(uint16_t entry) {
    CacheEntry& e = m_cache[entry];
    m_cache[e.prev].next = e.next;
    m_cache[e.next].prev = e.prev;
}

void CFontD3DWin::PushFront(uint16_t entry) {
    CacheEntry& e = m_cache[entry];
    e.prev = kHead;
    e.next = m_cache[kHead].next;
    m_cache[e.next].prev = entry;
    m_cache[kHead].next = entry;
}

// Returns the slot holding the key's glyph, rasterising it on a miss, or -1 when there is none to
// give. evictsBatch tells the caller that the only candidate is still needed by undrawn quads, so
// drawing them and starting a new batch makes a second call worthwhile.
int32_t CFontD3DWin::Lookup(uint16_t key, bool* evictsBatch) {
    *evictsBatch = false;
    if (const uint16_t entry = m_keyToEntry.Find(key); entry != 0) {
        Unlink(entry);
        PushFront(entry);
        m_entryBatch[entry] = m_batch;
        return m_cache[entry].slot;
    }
    // Least recently used: empty entries stay behind every used one.
    uint16_t victim = m_cache[kTail].prev;
    if (victim == kHead) {
        return -1;
    }
    // Queued quads refer to this cell by texture coordinates, so overwriting it now would change
    // characters still waiting to be drawn. Entries lie in order of use, so when the last one
    // belongs to this batch no older one is left.
    if (m_cache[victim].key != 0 && m_entryBatch[victim] == m_batch) {
        *evictsBatch = true;
        return -1;
    }
    if (m_cache[victim].key != 0) {
        // The old key must leave the index, or a later Find would return a cell that holds another
        // glyph.
        m_keyToEntry.Erase(m_cache[victim].key);
    }
    Unlink(victim);
    PushFront(victim);
    m_entryBatch[victim] = m_batch;
    if (!Rasterise(key, m_cache[victim].slot)) {
        // Nothing usable in the slot: it goes back to the empty end.
        m_cache[victim].key = 0;
        Unlink(victim);
        m_cache[victim].prev = m_cache[kTail].prev;
        m_cache[victim].next = kTail;
        m_cache[m_cache[kTail].prev].next = victim;
        m_cache[kTail].prev = victim;
        return -1;
    }
    m_cache[victim].key = key;
    m_keyToEntry.Insert(key, victim);
    return m_cache[victim].slot;
}

// The key holds the first text byte low and the second high: bytes C4 E3 give 0xE3C4. A zero code
// point leaves the cell blank but still counts as success, so the blank is cached like a glyph.
bool CFontD3DWin::Rasterise(uint16_t key, uint32_t slot) {
    const auto lead = static_cast<unsigned char>(key & 0xFF);
    const auto trail = static_cast<unsigned char>(key >> 8);
    const char32_t code = lead < 0x80 ? lead : plat::GbkCodePoint(lead, trail);
    std::fill(m_cell.begin(), m_cell.end(), 0);
    if (code != 0) {
        m_face->Render(code, m_cell.data(), m_cellWidth, m_cellHeight, m_cellWidth);
    }
    // With 15 cells per row, 16 wide and 20 high, slot 17 is column 2 of row 1 and starts at x 35,
    // y 22. DrawText repeats this arithmetic for its texture coordinates, so the two must change
    // together.
    const int32_t column = static_cast<int32_t>(slot) % m_cellsPerRow;
    const int32_t row = static_cast<int32_t>(slot) / m_cellsPerRow;
    D3DRECT rect;
    rect.x1 = column * (m_cellWidth + 1) + 1;
    rect.y1 = row * (m_cellHeight + 1) + 1;
    rect.x2 = rect.x1 + m_cellWidth;
    rect.y2 = rect.y1 + m_cellHeight;
    D3DLOCKED_RECT locked;
    if (m_texture == nullptr || FAILED(m_texture->LockRect(0, &locked, &rect, D3DLOCK_NOSYSLOCK))) {
        return false; // the glyph is skipped
    }
    for (int32_t y = 0; y < m_cellHeight; ++y) {
        auto* out = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                static_cast<size_t>(y) * locked.Pitch);
        const uint8_t* in = m_cell.data() + static_cast<size_t>(y) * m_cellWidth;
        for (int32_t x = 0; x < m_cellWidth; ++x) {
            // Four bits of coverage survive as alpha over white: 200 becomes 12 and the texel
            // 0xCFFF. Coverage below 16 gives a fully clear texel.
            const uint16_t level = in[x] >> 4;
            out[x] = level != 0 ? static_cast<uint16_t>((level << 12) | 0x0FFF) : 0;
        }
    }
    m_texture->UnlockRect(0);
    return true;
}

// An expanded tab has the fixed width of eight spaces and does not align to a tab stop: with a
// space of 6 it adds 48. Without the flag it has no width, like the other control characters.
int32_t CFontD3DWin::ByteWidth(unsigned char c, uint32_t flags) const {
    if (c == '\t') {
        return (flags & FONT_EXPANDTABS) != 0 ? 8 * m_charWidths[0] : 0;
    }
    return c >= 32 && c <= 126 ? m_charWidths[c - 32] : 0;
}

// Fills m_lineStarts, m_lineWidths and m_lineCount, which DrawText then reads, and returns the
// number of visible characters, not of lines. Line n runs from start n to start n + 1, including
// the break characters that ended it. A negative widthLimit or FONT_SINGLELINE turns wrapping off.
int32_t CFontD3DWin::MeasureText(const char* text, int32_t length, uint32_t flags, RECT* extent,
                                 int32_t widthLimit) {
    m_lineCount = 0;
    m_lineStarts[0] = 0;
    if (extent != nullptr) {
        *extent = RECT{};
    }
    if (text == nullptr || m_cache.empty()) {
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const int32_t len = BoundedLength(text, length);
    const bool single = (flags & FONT_SINGLELINE) != 0;
    const bool wrap = !single && widthLimit >= 0;

    int32_t lines = 0;
    int32_t lineWidth = 0;
    int32_t lineStart = 0;
    int32_t visible = 0;
    int32_t widest = 0;
    // The ASCII word the current character belongs to (-1: none).
    int32_t wordStart = -1;
    int32_t widthBeforeWord = 0;
    int32_t visibleBeforeWord = 0;
    bool afterSpace = true; // the start of the text counts as after a blank
    bool truncated = false;

    // Ends the current line with its width; the next starts at nextStart. False when the
    // line record is full (the rest of the text is not laid out).
    auto endLine = [&](int32_t width, int32_t nextStart) {
        m_lineWidths[lines] = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
        widest = std::max(widest, width);
        ++lines;
        m_lineStarts[lines] = nextStart;
        return lines < kMaxLines;
    };

    int32_t i = 0;
    while (i < len) {
        const unsigned char c = p[i];
        if (!single && (c == '\r' || c == '\n')) {
            // CR LF counts as one break, so two pairs in a row give one empty line, not three.
            const int32_t step = c == '\r' && i + 1 < len && p[i + 1] == '\n' ? 2 : 1;
            i += step;
            if (i >= len) {
                break; // a break at the very end starts no line
            }
            if (!endLine(lineWidth, i)) {
                truncated = true;
                break;
            }
            lineWidth = 0;
            lineStart = i;
            wordStart = -1;
            afterSpace = false;
            continue;
        }
        int32_t step = 1;
        int32_t width = 0;
        bool shows = false;
        bool wordChar = false;
        if (c >= 0x80) {
            if (i + 1 < len) { // a lead byte at the very end is dropped
                step = 2;
                width = m_cellWidth;
                shows = true;
            }
        } else {
            width = ByteWidth(c, flags);
            shows = width > 0 && !CCharClass::IsSpace(c);
            wordChar = CCharClass::IsAsciiWordChar(c);
        }
        if (wordChar) {
            // A word start is recorded only after a blank, so an ASCII word directly behind a
            // double-byte character is not moved whole but broken at the character that does not
            // fit.
            if (afterSpace) {
                wordStart = i;
                widthBeforeWord = lineWidth;
                visibleBeforeWord = visible;
            }
        } else {
            wordStart = -1;
        }
        if (wrap && lineWidth + width > widthLimit && i > lineStart) {
            if (wordStart > lineStart) {
                // The word moves to the next line whole.
                if (!endLine(widthBeforeWord, wordStart)) {
                    // The word is cut off with the rest of the text, so the count returns to its
                    // value before the word.
                    visible = visibleBeforeWord;
                    truncated = true;
                    break;
                }
                // With characters 10 wide and a limit of 50, "ab cdef" reaches 50 after the d. The
                // e does not fit, so the first line ends at width 30, blank included, and the new
                // line already holds the 20 of c and d.
                lineWidth -= widthBeforeWord;
                lineStart = wordStart;
            } else {
                if (!endLine(lineWidth, i)) {
                    truncated = true;
                    break;
                }
                lineWidth = 0;
                lineStart = i;
                // The rest of a split word now starts where the line does, so the test above fails
                // for it and a further overflow splits it again.
                if (wordStart >= 0) {
                    wordStart = i;
                }
            }
        }
        lineWidth += width;
        if (shows) {
            ++visible;
        }
        afterSpace = c < 0x80 && CCharClass::IsSpace(c);
        i += step;
    }
    // The last line has no break behind it and is closed here. There is room for it, because a
    // full record would have set truncated. Empty text gets no line.
    if (!truncated && len > 0) {
        endLine(lineWidth, len);
    }
    m_lineCount = lines;
    if (extent != nullptr) {
        extent->right = widest;
        extent->bottom = m_cellHeight * lines;
    }
    return visible;
}

void CFontD3DWin::DrawText(const char* text, int32_t length, RECT* rect, uint32_t flags,
                           uint32_t colour, int32_t space, uint32_t outlineColour,
                           int32_t outlineStyle) {
    if (text == nullptr || m_cache.empty() || ((flags & FONT_CALCRECT) != 0 && rect == nullptr)) {
        return;
    }
    const int32_t len = BoundedLength(text, length);
    RECT extent;
    const int32_t limit = rect != nullptr ? rect->right - rect->left : -1;
    const int32_t visible = MeasureText(text, len, flags, &extent, limit);
    if ((flags & FONT_CALCRECT) != 0) {
        // The width of the rectangle passed in was the wrap limit; now its right and bottom edges
        // shrink or grow to the measured text.
        rect->right = rect->left + extent.right;
        rect->bottom = rect->top + extent.bottom;
        return;
    }
    // A text colour with zero alpha suppresses the outline as well.
    if (visible == 0 || (colour >> 24) == 0) {
        return;
    }
    RECT box;
    if (rect != nullptr) {
        box = *rect;
    } else {
        // Without a rectangle the text is centred on the origin: an extent of 101 by 33 gives -51
        // to 51 and -16 to 16.
        box.left = -((extent.right + 1) / 2);
        box.right = (extent.right + 1) / 2;
        box.top = -(extent.bottom / 2);
        box.bottom = extent.bottom / 2;
    }
    // FONT_BOTTOM wins over FONT_VCENTER. In a box from 0 to 100 with text 40 high, y is 60 at the
    // bottom and 30 when centred.
    int32_t y = box.top;
    if ((flags & FONT_BOTTOM) != 0) {
        y = box.bottom - extent.bottom;
    } else if ((flags & FONT_VCENTER) != 0) {
        y = box.top + (box.bottom - box.top - extent.bottom) / 2;
    }

    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const bool single = (flags & FONT_SINGLELINE) != 0;
    const float size = static_cast<float>(m_textureSize);
    s_records.clear();
    ++m_batch;
    auto put = [&](uint16_t key, int32_t x, int32_t top) {
        bool evictsBatch = false;
        int32_t slot = Lookup(key, &evictsBatch);
        if (evictsBatch) {
            // More distinct characters than slots: show what the batch holds first.
            DrawBatch(space, colour, outlineColour, outlineStyle);
            s_records.clear();
            ++m_batch;
            // The new batch number lifts the protection from the oldest cell, so it can be
            // replaced. If there is still no slot the character is left out, though the pen moves
            // on by its width.
            slot = Lookup(key, &evictsBatch);
        }
        if (slot < 0) {
            return;
        }
        const int32_t column = slot % m_cellsPerRow;
        const int32_t row = slot / m_cellsPerRow;
        const float left = static_cast<float>(column * (m_cellWidth + 1) + 1);
        const float cellTop = static_cast<float>(row * (m_cellHeight + 1) + 1);
        GlyphRecord r;
        r.x0 = static_cast<float>(x);
        r.y0 = static_cast<float>(top);
        r.x1 = r.x0 + static_cast<float>(m_cellWidth) - 0.5f;
        r.y1 = r.y0 + static_cast<float>(m_cellHeight) - 0.5f;
        // Half a texel in from each edge keeps sampling inside the cell: one 16 wide that starts
        // at texel 18 is read from 18.5 to 33.5.
        r.u0 = (left + 0.5f) / size;
        r.v0 = (cellTop + 0.5f) / size;
        r.u1 = (left + static_cast<float>(m_cellWidth) - 0.5f) / size;
        r.v1 = (cellTop + static_cast<float>(m_cellHeight) - 0.5f) / size;
        s_records.push_back(r);
        // DrawBatch numbers four vertices per character in 16-bit indexes, so kBatchChars must not
        // exceed 16384.
        if (s_records.size() >= kBatchChars) {
            DrawBatch(space, colour, outlineColour, outlineStyle);
            s_records.clear();
            ++m_batch;
        }
    };
    // Where a line starts, by the alignment and that line's measured width.
    auto lineLeft = [&](int32_t line) {
        // The companion's path can open more lines than were measured. Such a line counts as zero
        // wide, so when centred it starts at the middle of the box.
        const int32_t lineWidth = line < m_lineCount ? m_lineWidths[line] : 0;
        if ((flags & FONT_RIGHT) != 0) {
            return box.right - lineWidth;
        }
        if ((flags & FONT_CENTER) != 0) {
            return box.left + (box.right - box.left - lineWidth) / 2;
        }
        return box.left;
    };
    // One character at i: its key, width and step; false for a lead byte at the end.
    auto character = [&](int32_t i, int32_t end, uint16_t* key, int32_t* width, int32_t* step,
                         bool* shows) {
        const unsigned char c = p[i];
        *key = c;
        *step = 1;
        if (c >= 0x80) {
            if (i + 1 >= end) {
                return false;
            }
            *key = static_cast<uint16_t>(c | (p[i + 1] << 8));
            *width = m_cellWidth;
            *step = 2;
            *shows = true;
            return true;
        }
        *width = ByteWidth(c, flags);
        *shows = *width > 0 && !CCharClass::IsSpace(c);
        return true;
    };

    if (zor::IsCompanionEngine() && !single && rect != nullptr) {
        // The companion's engine breaks a line where the pen would pass the rectangle's
        // right edge, not where the measured line ends.
        const int32_t end = std::min(m_lineStarts[m_lineCount], len);
        int32_t line = 0;
        int32_t x = lineLeft(0);
        int32_t lineX = x;
        auto nextLine = [&] {
            ++line;
            y += m_cellHeight;
            x = lineLeft(line);
            lineX = x;
            return line < kMaxLines;
        };
        int32_t i = 0;
        while (i < end) {
            const unsigned char c = p[i];
            if (c == '\r' || c == '\n') {
                i += c == '\r' && i + 1 < end && p[i + 1] == '\n' ? 2 : 1;
                if (i >= end || !nextLine()) {
                    break;
                }
                continue;
            }
            uint16_t key = 0;
            int32_t width = 0;
            int32_t step = 1;
            bool shows = false;
            if (!character(i, end, &key, &width, &step, &shows)) {
                break;
            }
            // A line holds at least one character, however narrow the rectangle.
            if (width > 0 && x + width > box.right && x > lineX && !nextLine()) {
                break;
            }
            if (shows) {
                put(key, x, y);
            }
            x += width;
            i += step;
        }
        DrawBatch(space, colour, outlineColour, outlineStyle);
        return;
    }

    for (int32_t line = 0; line < m_lineCount; ++line) {
        int32_t x = lineLeft(line);
        const int32_t end = std::min(m_lineStarts[line + 1], len);
        int32_t i = m_lineStarts[line];
        while (i < end) {
            const unsigned char c = p[i];
            if (!single && (c == '\r' || c == '\n')) {
                ++i;
                continue;
            }
            uint16_t key = 0;
            int32_t width = 0;
            int32_t step = 1;
            bool shows = false;
            if (!character(i, end, &key, &width, &step, &shows)) {
                break;
            }
            if (shows) {
                put(key, x, y);
            }
            x += width;
            i += step;
        }
        y += m_cellHeight;
    }
    DrawBatch(space, colour, outlineColour, outlineStyle);
}

// Draws the queued quads but leaves them in s_records: a caller that goes on queuing must clear
// them and raise m_batch.
void CFontD3DWin::DrawBatch(int32_t space, uint32_t colour, uint32_t outlineColour,
                            int32_t outlineStyle) {
    const auto count = static_cast<uint32_t>(s_records.size());
    if (count == 0 || g_pHwBufferMgr == nullptr || g_pRenderSysD3D == nullptr) {
        return;
    }
    CHwIdxBufferD3D* indexes = g_pHwBufferMgr->GetDynamicIndexBuffer();
    const bool screen = space == FONT_SPACE_SCREEN;
    const bool world = space == FONT_SPACE_WORLD;
    CHwVtxBufferD3D* vertices = g_pHwBufferMgr->GetDynamicVertexBuffer(
        screen ? VertexFormatScreenColorTex : VertexFormatXyzColorTex);
    if (indexes == nullptr || vertices == nullptr) {
        return;
    }
    uint32_t firstIndex = 0;
    auto* idx = static_cast<uint16_t*>(indexes->LockAppend(&firstIndex, count * 6));
    if (idx == nullptr) {
        return;
    }
    // The indexes count from 0, and the base vertex of each draw call shifts them, so one set
    // serves the outline passes and the text. Character 2 uses vertices 8 to 11 in the triangles
    // 8, 9, 10 and 9, 11, 10.
    for (uint32_t k = 0; k < count; ++k) {
        const auto base = static_cast<uint16_t>(k * 4);
        idx[k * 6 + 0] = base;
        idx[k * 6 + 1] = static_cast<uint16_t>(base + 1);
        idx[k * 6 + 2] = static_cast<uint16_t>(base + 2);
        idx[k * 6 + 3] = static_cast<uint16_t>(base + 1);
        idx[k * 6 + 4] = static_cast<uint16_t>(base + 3);
        idx[k * 6 + 5] = static_cast<uint16_t>(base + 2);
    }
    indexes->Unlock();

    m_device->SetTexture(0, m_texture);
    if (!world) {
        g_pRenderSysD3D->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    }
    g_pRenderSysD3D->SetIndexBuffer(indexes);
    g_pRenderSysD3D->SetVertexBuffer(0, vertices);
    m_device->SetFVF(screen ? (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1)
                            : (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1));

    const OutlineCopies copies = CopiesOf(outlineStyle);
    // The outline copies go first and the text last, so it lies on top; a thick outline takes 21
    // passes. Without copies pass 0 is already the text, and the null offsets are not read.
    for (uint32_t pass = 0; pass <= copies.count; ++pass) {
        const bool text = pass == copies.count;
        const float dx = text ? 0.0f : copies.offsets[pass].dx;
        const float dy = text ? 0.0f : copies.offsets[pass].dy;
        const uint32_t c = text ? colour : outlineColour;
        uint32_t first = 0;
        void* data = vertices->LockAppend(&first, count * 4);
        // A pass that gets no vertex space is skipped, and the later ones still try.
        if (data == nullptr) {
            continue;
        }
        for (uint32_t k = 0; k < count; ++k) {
            const GlyphRecord& r = s_records[k];
            if (screen) {
                auto* v = static_cast<ScreenColorTexVertex*>(data) + k * 4;
                v[0] = ScreenColorTexVertex{r.x0 + dx, r.y0 + dy, 0.0f, 1.0f, c, r.u0, r.v0};
                v[1] = ScreenColorTexVertex{r.x1 + dx, r.y0 + dy, 0.0f, 1.0f, c, r.u1, r.v0};
                v[2] = ScreenColorTexVertex{r.x0 + dx, r.y1 + dy, 0.0f, 1.0f, c, r.u0, r.v1};
                v[3] = ScreenColorTexVertex{r.x1 + dx, r.y1 + dy, 0.0f, 1.0f, c, r.u1, r.v1};
            } else if (world) {
                // Here the glyph's top row, v0, goes to the larger y, and dy is subtracted to
                // match. A cell 20 high at y 0 has its top edge at 19.5.
                auto* v = static_cast<FlatVertex*>(data) + k * 4;
                v[0] = FlatVertex{r.x0 + dx, r.y1 - dy, 0.0f, c, r.u0, r.v0};
                v[1] = FlatVertex{r.x1 + dx, r.y1 - dy, 0.0f, c, r.u1, r.v0};
                v[2] = FlatVertex{r.x0 + dx, r.y0 - dy, 0.0f, c, r.u0, r.v1};
                v[3] = FlatVertex{r.x1 + dx, r.y0 - dy, 0.0f, c, r.u1, r.v1};
            } else {
                auto* v = static_cast<FlatVertex*>(data) + k * 4;
                v[0] = FlatVertex{r.x0 + dx, r.y0 + dy, 0.0f, c, r.u0, r.v0};
                v[1] = FlatVertex{r.x1 + dx, r.y0 + dy, 0.0f, c, r.u1, r.v0};
                v[2] = FlatVertex{r.x0 + dx, r.y1 + dy, 0.0f, c, r.u0, r.v1};
                v[3] = FlatVertex{r.x1 + dx, r.y1 + dy, 0.0f, c, r.u1, r.v1};
            }
        }
        vertices->Unlock();
        m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<int32_t>(first), 0,
                                       count * 4, firstIndex, count * 2);
    }
    if (!world) {
        // The filter is set to linear whatever it was before the call.
        g_pRenderSysD3D->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    }
}
