// The font behind every font handle: characters are rasterised once into cells of a
// square A4R4G4B4 glyph texture (16 alpha levels, one pixel between cells) and drawn as
// one textured quad each, from a cache of recently used characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/FontMgr.h"

namespace plat::font {
class IFace;
}
class IDirect3DDevice9;
class IDirect3DTexture9;

// Where one drawn character goes and which part of the glyph texture it shows.
struct GlyphRecord {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Character key -> cache entry: open addressing over a table sized once per font, so
// drawing never allocates and the font's memory stays what it was after creation.
class CGlyphKeyIndex {
public:
    void Reset(uint32_t slots);
    // 0 when the key is absent.
    uint16_t Find(uint16_t key) const;
    void Insert(uint16_t key, uint16_t entry);
    void Erase(uint16_t key);
    std::size_t Bytes() const { return (m_keys.capacity() + m_entries.capacity()) * 2; }

private:
    uint32_t Home(uint16_t key) const { return (key * 40503u >> 4) & m_mask; }

    std::vector<uint16_t> m_keys; // 0: empty
    std::vector<uint16_t> m_entries;
    uint32_t m_mask = 0;
};

class CFontD3DWin : public CFont {
public:
    static constexpr int32_t kMaxLines = 64;
    // Characters per indexed draw: 6 indexes each must fit the 2,048-index ring.
    static constexpr uint32_t kBatchChars = 2048 / 6;

    CFontD3DWin();
    ~CFontD3DWin() override;
    CFontD3DWin(const CFontD3DWin&) = delete;
    CFontD3DWin& operator=(const CFontD3DWin&) = delete;

    void DrawText(const char* text, int32_t length, RECT* rect, uint32_t flags, uint32_t colour,
                  int32_t space, uint32_t outlineColour, int32_t outlineStyle) override;
    bool Create(const char* face, int32_t spare, int32_t size, int32_t weight,
                bool italic) override;
    void Release() override;
    const CFontDC* GetDC() const override { return &m_dc; }
    int32_t MeasureText(const char* text, int32_t length, uint32_t flags, RECT* extent,
                        int32_t widthLimit) override;

    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }
    uint32_t SlotCount() const { return static_cast<uint32_t>(m_cellsPerRow * m_rows); }
    // The width of a single-byte character (0 outside 32..127).
    int32_t CharWidth(unsigned char c) const;
    // The lines of the last measurement.
    int32_t LineCount() const { return m_lineCount; }
    uint16_t LineWidth(int32_t line) const;
    const std::string& FontFile() const;
    std::size_t HeldBytes() const;

    // The size of new glyph textures, process-wide: 256 at start, halved while the device
    // cannot take it; never grows back.
    static uint32_t GlyphTextureSize() { return s_textureSize; }
    static void ResetGlyphTextureSize() { s_textureSize = 256; }
    // The glyph records of the last draw (process-wide).
    static const std::vector<GlyphRecord>& GlyphRecords() { return s_records; }

private:
    struct CacheEntry {
        uint16_t key = 0; // 0: empty
        uint16_t slot = 0;
        uint16_t prev = 0;
        uint16_t next = 0;
    };

    void SetUpCache();
    // The slot holding the character, rasterised into it on a miss; -1 when the glyph
    // could not be written. *evictsBatch: the miss would take a slot the current batch
    // still shows (nothing is changed then).
    int32_t Lookup(uint16_t key, bool* evictsBatch);
    bool Rasterise(uint16_t key, uint32_t slot);
    void Unlink(uint16_t entry);
    void PushFront(uint16_t entry);
    int32_t ByteWidth(unsigned char c, uint32_t flags) const;
    void DrawBatch(int32_t space, uint32_t colour, uint32_t outlineColour, int32_t outlineStyle);

    std::vector<CacheEntry> m_cache; // [0] head, [1] tail sentinels
    std::unique_ptr<plat::font::IFace> m_face;
    std::vector<uint8_t> m_cell; // one cell of coverage bytes
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
    uint32_t m_textureSize = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    int32_t m_cellsPerRow = 0;
    int32_t m_rows = 0;
    int32_t m_charWidths[96] = {};
    int32_t m_lineCount = 0;
    uint16_t m_lineWidths[kMaxLines] = {};
    // Byte offset where each line of the last measurement starts; [m_lineCount] is where
    // the measured text ends.
    int32_t m_lineStarts[kMaxLines + 1] = {};
    CGlyphKeyIndex m_keyToEntry;
    std::vector<uint32_t> m_entryBatch; // the draw batch that last used each entry
    uint32_t m_batch = 0;
    CFontDC m_dc;
    std::string m_faceName;

    static inline uint32_t s_textureSize = 256;
    static inline std::vector<GlyphRecord> s_records;
};
