#include "tools/scenekit/TextureWriter.h"

#include <filesystem>

#include "platform/d3dx/D3dxImage.h"
#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

int RunPng(const std::vector<std::string>& args) {
    uint32_t w = 0, h = 0, a = 0, b = 0, size = 1;
    const bool shape = args.size() >= 5 && tools::ParseU32(args[1], w, 4096) &&
                       tools::ParseU32(args[2], h, 4096) && w > 0 && h > 0 &&
                       tools::ParseU32(args[4], a);
    const bool flat = shape && args[3] == "flat" && args.size() == 5;
    const bool two = shape && (args[3] == "checker" || args[3] == "panel") && args.size() == 7 &&
                     tools::ParseU32(args[5], b) && tools::ParseU32(args[6], size) && size > 0;
    if (!flat && !two) {
        return Fail("png <out> <w> <h> flat <argb> | checker|panel <argb> <argb> <pixels>");
    }
    if (!WritePng(args[0], w, h, MakePicture(w, h, args[3], a, b, size))) {
        return Fail("cannot write " + args[0]);
    }
    return 0;
}

int RunAn(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return Fail("an <out.an> <frame>...");
    }
    if (!WriteBytes(args[0], BuildAn(std::vector<std::string>(args.begin() + 1, args.end())))) {
        return Fail("cannot write " + args[0]);
    }
    return 0;
}

} // namespace

SCENEKIT_VERB("png", "<out.png> <w> <h> flat|checker|panel <argb> [<argb> <pixels>]", RunPng);
SCENEKIT_VERB("an", "<out.an> <frame>...", RunAn);

std::vector<uint32_t> MakePicture(uint32_t width, uint32_t height, const std::string& pattern,
                                  uint32_t a, uint32_t b, uint32_t size) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, a);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            bool second = false;
            if (pattern == "checker") {
                second = ((x / size) + (y / size)) % 2 == 1;
            } else if (pattern == "panel") {
                second = x < size || y < size || x + size >= width || y + size >= height;
            }
            if (second) {
                pixels[static_cast<size_t>(y) * width + x] = b;
            }
        }
    }
    return pixels;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint32_t>& pixels) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path(), ec);
    }
    return D3DXSaveImageToFile(path.c_str(), D3DXIFF_PNG,
                               reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, width,
                               height, D3DXImageFormat::A8R8G8B8);
}

std::vector<uint8_t> BuildAn(const std::vector<std::string>& frames) {
    std::vector<uint8_t> out;
    for (const std::string& f : frames) {
        out.insert(out.end(), f.begin(), f.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

} // namespace scenekit
