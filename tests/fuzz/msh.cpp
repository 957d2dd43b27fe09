// The model reader: a ".msh" file parsed as the cache does (without a device, so no
// buffers or textures), its parts listed and the scenery's octree walked once.
#include <cstddef>
#include <cstdint>

#include "system/Model.h"
#include "system/ZorException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    CModel model;
    try {
        model.Parse(data, static_cast<uint32_t>(size), 0, 0);
        model.PostLoad();
        model.PrepareFrame();
        volatile std::size_t sink = model.Parts().size() + model.GetMaterialCount();
        (void)sink;
    } catch (const CZorException&) {
    }
    // The long-note form of the same bytes.
    CModel longNote;
    try {
        longNote.Parse(data, static_cast<uint32_t>(size), 1, 12.0f);
        longNote.PostLoad();
    } catch (const CZorException&) {
    }
    return 0;
}
