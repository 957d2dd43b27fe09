// The image readers: the input is an image file in memory, recognised by its content
// (DDS with its DXT and uncompressed layouts, PNG, TGA, BMP, JPEG). Whatever decodes is
// checked for size, converted to 32-bit pixels and placed on a power-of-two surface, as
// the texture manager does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/d3dx/D3dxImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string error;
    D3DXIMAGE_INFO info;
    const bool known = D3DXGetImageInfoFromFileInMemory(data, size, &info, &error);
    D3DXImage image;
    if (!D3DXLoadImageFromFileInMemory(data, size, &image, &error)) {
        if (error.empty()) {
            std::abort(); // a failure always says why
        }
        return 0;
    }
    if (!known || image.width != info.Width || image.height != info.Height ||
        image.format != info.Format) {
        std::abort(); // what decodes, the info agrees with
    }
    // Large pictures only make the run slower: the steps below are size-generic. (Both
    // check the decoded image's size and data first, so they fail on a malformed one.)
    if (std::size_t{image.width} * image.height > 512 * 512) {
        return 0;
    }
    D3DXImage argb;
    if (!D3DXConvertImageToA8R8G8B8(image, &argb, &error) ||
        argb.data.size() != std::size_t{argb.width} * argb.height * 4) {
        std::abort();
    }
    D3DXImage surface;
    if (!D3DXPlaceImageOnPow2Surface(image, &surface, &error)) {
        std::abort();
    }
    return 0;
}
