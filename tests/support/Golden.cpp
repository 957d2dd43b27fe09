#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/d3dx/D3dxImage.h"
#include "platform/gfx/D3d9.h"

namespace fs = std::filesystem;

namespace test {
namespace {

constexpr int kTolerance = 12;      // per channel, solid areas
constexpr int kExactTolerance = 4;  // per channel, every pixel
constexpr int kEdgeRadius = 2;      // pixels this close to a change are not compared
constexpr double kMaxBad = 0.002;   // of the compared pixels

int Channel(uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

bool Close(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) {
            return false;
        }
    }
    return true;
}

bool SolidAround(const Picture& p, uint32_t x, uint32_t y) {
    const uint32_t centre = p.At(x, y);
    for (int dy = -kEdgeRadius; dy <= kEdgeRadius; ++dy) {
        for (int dx = -kEdgeRadius; dx <= kEdgeRadius; ++dx) {
            const int nx = static_cast<int>(x) + dx;
            const int ny = static_cast<int>(y) + dy;
            if (nx < 0 || ny < 0 || nx >= static_cast<int>(p.width) ||
                ny >= static_cast<int>(p.height)) {
                continue;
            }
            if (!Close(p.At(nx, ny), centre, 2 * kTolerance)) {
                return false;
            }
        }
    }
    return true;
}

// Per pixel: every neighbour within kEdgeRadius (inside the picture) has the very same
// colour. Such pixels are solid without comparing channels; they are most of a frame, and
// checking them one by one dominated the comparison.
std::vector<uint8_t> UniformAround(const Picture& p) {
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    const uint32_t* px = p.pixels.data();
    std::vector<uint8_t> row(p.pixels.size());
    for (int y = 0; y < h; ++y) {
        const uint32_t* line = px + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            bool same = true;
            for (int nx = std::max(0, x - kEdgeRadius);
                 same && nx <= std::min(w - 1, x + kEdgeRadius); ++nx) {
                same = line[nx] == line[x];
            }
            row[static_cast<size_t>(y) * w + x] = same;
        }
    }
    std::vector<uint8_t> out(p.pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t centre = px[static_cast<size_t>(y) * w + x];
            bool same = true;
            for (int ny = std::max(0, y - kEdgeRadius);
                 same && ny <= std::min(h - 1, y + kEdgeRadius); ++ny) {
                const size_t i = static_cast<size_t>(ny) * w + x;
                same = row[i] && px[i] == centre;
            }
            out[static_cast<size_t>(y) * w + x] = same;
        }
    }
    return out;
}

std::string GoldenPath(const std::string& name) {
    return std::string(ZOR_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

void Save(const std::string& path, const Picture& p) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(D3DXSaveImageToFile(path.c_str(), D3DXIFF_PNG,
                                    reinterpret_cast<const uint8_t*>(p.pixels.data()), p.width * 4,
                                    p.width, p.height, D3DXImageFormat::X8R8G8B8));
}

} // namespace

void ExpectGolden(const std::string& name, const Picture& actual, GoldenMode mode,
                  const std::vector<PictureArea>& leftOut) {
    const std::string path = GoldenPath(name);
    const char* update = std::getenv("ZOR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        Save(path, actual);
        std::printf("rewrote %s\n", path.c_str());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden picture " << path << " (ZOR_UPDATE_GOLDEN=1 writes it)";
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    D3DXImage decoded;
    D3DXImage argb;
    ASSERT_TRUE(D3DXLoadImageFromFileInMemory(bytes.data(), bytes.size(), &decoded));
    ASSERT_TRUE(D3DXConvertImageToA8R8G8B8(decoded, &argb));
    ASSERT_EQ(argb.width, actual.width);
    ASSERT_EQ(argb.height, actual.height);
    Picture expected;
    expected.width = argb.width;
    expected.height = argb.height;
    expected.pixels.resize(static_cast<size_t>(argb.width) * argb.height);
    for (uint32_t y = 0; y < argb.height; ++y) {
        std::memcpy(&expected.pixels[static_cast<size_t>(y) * argb.width],
                    argb.data.data() + static_cast<size_t>(y) * argb.pitch, argb.width * 4);
    }
    const bool exact = mode == GoldenMode::Exact;
    const std::vector<uint8_t> uniform = exact ? std::vector<uint8_t>() : UniformAround(expected);
    size_t compared = 0;
    size_t bad = 0;
    std::string first;
    const auto inLeftOut = [&leftOut](uint32_t x, uint32_t y) {
        for (const PictureArea& a : leftOut) {
            if (x >= a.x && x - a.x < a.width && y >= a.y && y - a.y < a.height) {
                return true;
            }
        }
        return false;
    };
    for (uint32_t y = 0; y < expected.height; ++y) {
        for (uint32_t x = 0; x < expected.width; ++x) {
            if (inLeftOut(x, y) || (!exact && !uniform[static_cast<size_t>(y) * expected.width + x] &&
                                    !SolidAround(expected, x, y))) {
                continue;
            }
            ++compared;
            if (!Close(expected.At(x, y), actual.At(x, y), exact ? kExactTolerance : kTolerance)) {
                if (bad++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof(text), "first at (%u, %u): %08x, expected %08x", x,
                                  y, actual.At(x, y), expected.At(x, y));
                    first = text;
                }
            }
        }
    }
    const size_t total = static_cast<size_t>(expected.width) * expected.height;
    EXPECT_GT(compared, total / 2) << "too little of " << name << " is solid to compare";
    const bool ok = exact ? bad == 0
                          : static_cast<double>(bad) <= kMaxBad * static_cast<double>(compared);
    EXPECT_TRUE(ok) << name << ": " << bad << " of " << compared << " pixels differ, " << first;
    if (!ok) {
        const std::string out = std::string(ZOR_BINARY_DIR) + "/golden-failures/" + name + ".png";
        Save(out, actual);
        std::printf("this run's picture: %s\n", out.c_str());
    }
}

bool HaveDisplay() {
    return std::getenv("DISPLAY") != nullptr;
}

Picture ReadFrame(IDirect3DDevice9* device) {
    D3DDISPLAYMODE mode;
    device->GetDisplayMode(0, &mode);
    IDirect3DSurface9* surface = nullptr;
    device->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                        &surface);
    EXPECT_EQ(device->GetFrontBufferData(0, surface), D3D_OK);
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    Picture p;
    p.width = mode.Width;
    p.height = mode.Height;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (uint32_t y = 0; y < p.height; ++y) {
        std::memcpy(&p.pixels[static_cast<size_t>(y) * p.width],
                    static_cast<const uint8_t*>(locked.pBits) +
                        static_cast<size_t>(y) * locked.Pitch,
                    p.width * 4);
    }
    surface->UnlockRect();
    surface->Release();
    return p;
}

} // namespace test
