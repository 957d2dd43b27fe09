// Effect files and their lists: the bytes are read as a list, then as an effect file into a
// template, and the template is started and stepped so that every index it holds gets used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/Eft3DMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static CEft3DMgr* mgr = new CEft3DMgr;
    // The same bytes as a model or texture list.
    bool cut = false;
    const std::vector<std::string> rows =
        ParseEftList(reinterpret_cast<const char*>(data), size, &cut);
    size_t total = 0;
    for (const std::string& row : rows) {
        total += row.size();
    }
    volatile size_t sink = total;
    (void)sink;
    bool hasDefault = false;
    EftDefaultTransform defaults;
    if (!ParseEftFile(data, size, &mgr->Template(0), &hasDefault, &defaults)) {
        return 0;
    }
    mgr->StopAll();
    mgr->StartInstance(0, defaults.position, defaults.rotation, defaults.scale, nullptr, 0, false,
                       nullptr, nullptr);
    for (int i = 0; i < 20; ++i) {
        mgr->Step();
    }
    mgr->StopAll();
    return 0;
}
