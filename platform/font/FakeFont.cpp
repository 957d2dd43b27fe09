/*
 * Provides a predictable font system that draws boxes for glyphs and derives its widths and
 * heights from the requested size alone. Open builds a face and points it at the system's raster
 * counter, which Render increments, so RasterCount covers the system's faces together. The system
 * must therefore outlive the faces it opened.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/font/Font.h"

namespace plat::font {
namespace {

class FakeFace : public IFace {
public:
    explicit FakeFace(const FaceRequest& request) {
        m_metrics.height = request.size;
        m_metrics.maxCharWidth = request.size;
        m_metrics.aveCharWidth = request.size / 2;
        // Subtracting the descent keeps ascent plus descent equal to the size despite integer
        // division: size 16 gives 14 and 2.
        m_metrics.ascent = request.size - request.size / 6;
        m_metrics.descent = request.size / 6;
        m_metrics.weight = request.weight >= 600 ? 700 : 400;
        m_metrics.italic = request.italic;
        for (int& width : m_metrics.charWidths) {
            width = request.size / 2;
        }
        // The table starts at character 32, so DEL is index 95, the last entry; it takes no width.
        m_metrics.charWidths[127 - 32] = 0;
    }
    const FaceMetrics& Metrics() const override { return m_metrics; }
    bool Render(char32_t codePoint, uint8_t* cell, int width, int height, int pitch) override {
        for (int y = 0; y < height; ++y) {
            std::memset(cell + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(width));
        }
        ++*m_rasters;
        const int advance = codePoint < 0x80 ? m_metrics.height / 2 : m_metrics.height;
        for (int y = 1; y + 1 < height; ++y) {
            // At size 12 in a 12 x 12 cell, 'A' has advance 6 and fills columns 1 to 4, a Chinese
            // character columns 1 to 10; rows run from 1 to 10.
            for (int x = 1; x + 1 < std::min(advance, width); ++x) {
                cell[static_cast<size_t>(y) * pitch + x] = 0xFF;
            }
        }
        return true;
    }
    const std::string& File() const override { return m_file; }

    std::atomic<uint64_t>* m_rasters = nullptr;

private:
    FaceMetrics m_metrics;
    std::string m_file = "fake";
};

class FakeFontSystem : public IFontSystem {
public:
    std::unique_ptr<IFace> Open(const FaceRequest& request) override {
        if (request.size <= 0) {
            return nullptr;
        }
        auto face = std::make_unique<FakeFace>(request);
        face->m_rasters = &m_rasters;
        return face;
    }
    std::size_t CacheBytes() const override { return 0; }
    uint64_t RasterCount() const override { return m_rasters.load(); }

private:
    std::atomic<uint64_t> m_rasters{0};
};

} // namespace

std::unique_ptr<IFontSystem> MakeFakeFontSystem() {
    return std::make_unique<FakeFontSystem>();
}

} // namespace plat::font
