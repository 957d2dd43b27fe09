// Camera lists: the bytes are split into entries, and each entry into its file and flag.
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/Camera.h"
#include "system/CameraMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint32_t declared = 0;
    std::size_t total = 0;
    for (const std::string& entry : CCameraMgr::ParseCameraList(data, size, &declared)) {
        std::string file;
        bool follows = true;
        CCamera::SplitEntry(entry, file, follows);
        total += file.size() + (follows ? 1 : 0);
    }
    volatile std::size_t sink = total + declared;
    (void)sink;
    return 0;
}
