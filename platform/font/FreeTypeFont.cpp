// FreeType rasterises, fontconfig finds the font file. Every face resolves to a Song
// (Ming) style CJK face: the client's texts are Chinese and its layouts name "SimSun".
#include "platform/font/FreeTypeFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace plat::font {
namespace {

// In-process aliases: every face the client asks for, in this order of preference.
// "SimSun" itself resolves to a Latin serif face in fontconfig, which has no Chinese.
const char* const kSongFaces[] = {"AR PL UMing CN", "WenQuanYi Zen Hei"};

constexpr char32_t kCellCharacter = 0x4E2D; // a double-byte character's cell: "中"

// FreeType's memory goes through here so the bytes it holds can be told.
struct CountedMemory {
    // Puts a 16-byte header in front of the block and keeps the size in it, because FreeType's
    // free callback is not told the size. A request for 100 bytes allocates 116, adds 100 to the
    // counter and returns the address 16 bytes in. The header is 16 bytes rather than
    // sizeof(size_t) so that the returned pointer keeps 16-byte alignment where malloc gives it.
    static void* Alloc(FT_Memory memory, long size) {
        auto* block = static_cast<std::size_t*>(std::malloc(static_cast<std::size_t>(size) + 16));
        if (block == nullptr) {
            return nullptr;
        }
        block[0] = static_cast<std::size_t>(size);
        Bytes(memory)->fetch_add(block[0]);
        return reinterpret_cast<uint8_t*>(block) + 16;
    }
    static void Free(FT_Memory memory, void* p) {
        if (p == nullptr) {
            return;
        }
        // Steps back to the header that Alloc or Realloc wrote; a pointer from elsewhere must not
        // come here.
        auto* block = reinterpret_cast<std::size_t*>(static_cast<uint8_t*>(p) - 16);
        Bytes(memory)->fetch_sub(block[0]);
        std::free(block);
    }
    static void* Realloc(FT_Memory memory, long, long newSize, void* p) {
        if (p == nullptr) {
            return Alloc(memory, newSize);
        }
        auto* block = reinterpret_cast<std::size_t*>(static_cast<uint8_t*>(p) - 16);
        // Read before realloc, which may move the block and release the old header.
        const std::size_t old = block[0];
        auto* grown =
            static_cast<std::size_t*>(std::realloc(block, static_cast<std::size_t>(newSize) + 16));
        if (grown == nullptr) {
            // A failed realloc leaves the old block valid, so its header and the byte count stay
            // as they were.
            return nullptr;
        }
        grown[0] = static_cast<std::size_t>(newSize);
        Bytes(memory)->fetch_sub(old);
        Bytes(memory)->fetch_add(grown[0]);
        return reinterpret_cast<uint8_t*>(grown) + 16;
    }
    // The user pointer is the system's m_bytes, set in the FreeTypeSystem constructor before the
    // library makes its first allocation.
    static std::atomic<std::size_t>* Bytes(FT_Memory memory) {
        return static_cast<std::atomic<std::size_t>*>(memory->user);
    }
};

// Returns the path of the font file for exactly this family and sets index to the face's number
// inside it, since a collection file holds several faces. An empty string means the family is not
// installed, and Open then tries the next one.
std::string FindFontFile(const char* family, int* index) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    if (pattern == nullptr) {
        return {};
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Both substitutions have to come before FcFontMatch: the first applies the configuration's
    // rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    if (match != nullptr) {
        // fontconfig always answers with something: only the family asked for counts.
        bool sameFamily = false;
        FcChar8* found = nullptr;
        // A font can carry several family names, for instance one per language, so each is
        // compared until one fits or the list ends.
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &found) == FcResultMatch; ++n) {
            if (FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(family)) == 0) {
                sameFamily = true;
                break;
            }
        }
        FcChar8* path = nullptr;
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            // The path belongs to the match pattern, so it is copied before that pattern is
            // destroyed.
            file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) {
                *index = 0;
            }
        }
        FcPatternDestroy(match);
    }
    return file;
}

class FreeTypeFace;

// Owns the FreeType library, its memory callbacks and the counters. Faces keep a plain pointer
// back to it for the lock and the raster count, so it has to outlive them. The library also keeps
// the address of m_memory, which in turn points at m_bytes, so the object must stay where it was
// built.
class FreeTypeSystem : public IFontSystem {
public:
    FreeTypeSystem() {
        m_memory.user = &m_bytes;
        m_memory.alloc = CountedMemory::Alloc;
        m_memory.free = CountedMemory::Free;
        m_memory.realloc = CountedMemory::Realloc;
        if (FT_New_Library(&m_memory, &m_library) == 0) {
            // FT_New_Library, unlike FT_Init_FreeType, starts with no modules; without this call
            // no font format could be opened or rendered.
            FT_Add_Default_Modules(m_library);
        } else {
            // A null library marks the failure, and Open answers null from then on.
            m_library = nullptr;
        }
    }
    ~FreeTypeSystem() override {
        if (m_library != nullptr) {
            FT_Done_Library(m_library);
        }
    }

    std::unique_ptr<IFace> Open(const FaceRequest& request) override;
    std::size_t CacheBytes() const override { return m_bytes.load(); }
    uint64_t RasterCount() const override { return m_rasters.load(); }

    std::mutex m_lock; // FreeType objects of one library are not used by two threads at once
    std::atomic<uint64_t> m_rasters{0};

private:
    std::atomic<std::size_t> m_bytes{0};
    FT_MemoryRec_ m_memory{};
    FT_Library m_library = nullptr;
};

// One opened font at one size. It owns the FT_Face, whose single glyph slot is overwritten by each
// Load, so loading and reading the slot happen under one hold of the system's lock. Init has to
// succeed before the metrics or Render are used.
class FreeTypeFace : public IFace {
public:
    FreeTypeFace(FreeTypeSystem* system, FT_Face face, std::string file)
        : m_system(system), m_face(face), m_file(std::move(file)) {}
    ~FreeTypeFace() override {
        // Null after CloseLocked, in which case the lock must not be taken here because the caller
        // already holds it.
        if (m_face != nullptr) {
            std::lock_guard<std::mutex> guard(m_system->m_lock);
            FT_Done_Face(m_face);
        }
    }
    // Closes the face while the caller holds the system's lock.
    void CloseLocked() {
        FT_Done_Face(m_face);
        m_face = nullptr;
    }

    // The caller holds the system's lock.
    bool Init(const FaceRequest& request);
    const FaceMetrics& Metrics() const override { return m_metrics; }
    bool Render(char32_t codePoint, uint8_t* cell, int width, int height, int pitch) override;
    const std::string& File() const override { return m_file; }

private:
    // Loads the glyph into the slot with the face's bold and slant applied; false when the
    // face has none for the character.
    bool Load(char32_t codePoint, bool render);
    int Advance(char32_t codePoint);

    FreeTypeSystem* m_system;
    FT_Face m_face;
    std::string m_file;
    FaceMetrics m_metrics;
    bool m_emboldened = false;
    bool m_slanted = false;
};

bool FreeTypeFace::Load(char32_t codePoint, bool render) {
    // Index 0 is the font's missing-glyph entry; refusing it lets Render report false instead of
    // drawing a placeholder box.
    const FT_UInt index = FT_Get_Char_Index(m_face, codePoint);
    if (index == 0) {
        return false;
    }
    // Bitmap strikes are used where the face has them (crisp small sizes); slanting needs
    // the outline.
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (m_slanted) {
        flags |= FT_LOAD_NO_BITMAP;
    }
    if (FT_Load_Glyph(m_face, index, flags) != 0) {
        return false;
    }
    if (m_slanted && m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_GlyphSlot_Oblique(m_face->glyph);
    }
    // Applied before rendering, while an outline can still be thickened. Advance loads through
    // here too, so widths are measured with the same bold and slant that are drawn.
    if (m_emboldened) {
        FT_GlyphSlot_Embolden(m_face->glyph);
    }
    // A bitmap strike is already pixels; only other formats need rendering, and measuring skips
    // that work.
    if (render && m_face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        if (FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            return false;
        }
    }
    return true;
}

int FreeTypeFace::Advance(char32_t codePoint) {
    if (!Load(codePoint, false)) {
        return 0;
    }
    // The advance is in 1/64 pixel, and adding 32 rounds to the nearest: 416 (6.5 pixels) gives
    // 448 >> 6 = 7, while 415 gives 6.
    return static_cast<int>((m_face->glyph->advance.x + 32) >> 6);
}

bool FreeTypeFace::Init(const FaceRequest& request) {
    const int size = request.size;
    // A width of 0 means the same as the height. A bitmap-only face without a strike of this size
    // fails here.
    if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(size)) != 0) {
        return false;
    }
    // Bold and slant are synthesised only where the face lacks them, or they would be applied
    // twice. Both flags must be set before the Advance calls below, which depend on them.
    m_emboldened = request.weight >= 600 && (m_face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    m_slanted = request.italic && (m_face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;

    m_metrics.height = size;
    m_metrics.weight = request.weight >= 600 ? 700 : 400;
    m_metrics.italic = request.italic;
    // The baseline splits the cell as the face splits its em: ascender over the whole.
    const double ascender = m_face->ascender;
    // FreeType gives the descender as a negative number below the baseline, so it is negated to
    // add up with the ascender.
    const double descender = -static_cast<double>(m_face->descender);
    const double whole = ascender + descender;
    // With ascender 880 and descender -120, size 12 gives 12 * 880 / 1000 = 10.56, so ascent 11
    // and descent 1. A face without usable values gets 7/8 of the size.
    m_metrics.ascent =
        whole > 0 ? static_cast<int>(std::lround(size * ascender / whole)) : size * 7 / 8;
    // The bounds need size to be at least 1, which Open ensures; they also keep the descent from
    // going negative.
    m_metrics.ascent = std::clamp(m_metrics.ascent, 1, size);
    m_metrics.descent = size - m_metrics.ascent;
    m_metrics.maxCharWidth = Advance(kCellCharacter);
    if (m_metrics.maxCharWidth <= 0) {
        // Advance returns 0 when the glyph is missing or fails to load; a square cell then stands
        // in.
        m_metrics.maxCharWidth = size;
    }
    for (int c = 32; c < 128; ++c) {
        m_metrics.charWidths[c - 32] =
            c == 127 ? 0 : std::max(0, Advance(static_cast<char32_t>(c)));
    }
    m_metrics.aveCharWidth = m_metrics.charWidths['x' - 32];
    return true;
}

bool FreeTypeFace::Render(char32_t codePoint, uint8_t* cell, int width, int height, int pitch) {
    // Cleared row by row, since pitch may be larger than width and the bytes between rows are not
    // this cell's. It happens before the lock because the cell is the caller's memory.
    for (int y = 0; y < height; ++y) {
        std::memset(cell + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(width));
    }
    std::lock_guard<std::mutex> guard(m_system->m_lock);
    // Counted before the load, so characters without a glyph count as well.
    m_system->m_rasters.fetch_add(1);
    if (!Load(codePoint, true)) {
        return false;
    }
    const FT_GlyphSlot slot = m_face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = slot->bitmap_left;
    // bitmap_top is the height of the bitmap's first row above the baseline: with ascent 11 and
    // bitmap_top 9, drawing starts at cell row 2. A glyph taller than the ascent gives a negative
    // row, which the loop skips.
    const int top = m_metrics.ascent - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= height) {
            continue;
        }
        const uint8_t* in = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = left + static_cast<int>(col);
            if (x < 0 || x >= width) {
                continue; // clipped to the cell
            }
            uint8_t value = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Mono bitmaps hold eight pixels a byte, leftmost in the highest bit: column 10 is
                // byte 1, mask 0x20.
                value = (in[col >> 3] & (0x80 >> (col & 7))) != 0 ? 0xFF : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                value = in[col];
            }
            cell[static_cast<size_t>(y) * pitch + x] = value;
        }
    }
    return true;
}

// Tries the Song families in order and returns the first that is installed, opens and accepts the
// size; request.face plays no part in the choice. The lock is held throughout, which Init and
// CloseLocked rely on.
std::unique_ptr<IFace> FreeTypeSystem::Open(const FaceRequest& request) {
    if (request.size <= 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_library == nullptr || !FcInit()) {
        return nullptr;
    }
    for (const char* family : kSongFaces) {
        int index = 0;
        const std::string file = FindFontFile(family, &index);
        if (file.empty()) {
            continue;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, file.c_str(), index, &face) != 0) {
            continue;
        }
        auto opened = std::make_unique<FreeTypeFace>(this, face, file);
        if (opened->Init(request)) {
            return opened;
        }
        // Must come before opened is destroyed at the end of this pass: its destructor would
        // otherwise lock m_lock, already held here, a second time.
        opened->CloseLocked();
    }
    return nullptr;
}

} // namespace

IFontSystem& FreeTypeFontSystem() {
    // Never destroyed: fonts may outlive static destructors' order.
    static auto* system = new FreeTypeSystem;
    return *system;
}

} // namespace plat::font
