// Effect files: the bytes are read as an effect file into a template, and the template is
// started and stepped so that every index it holds gets used.
#include <cstddef>
#include <cstdint>

#include "system/Eft3DMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static CEft3DMgr* mgr = new CEft3DMgr;
    bool hasDefault = false;
    EftDefaultTransform defaults;
    if (!ParseEftFile(data, size, &mgr->Template(0), &hasDefault, &defaults)) {
        return 0;
    }
    mgr->StopAll();
    mgr->StartInstance(0, defaults.position, defaults.rotation, defaults.scale, nullptr, 0,
                       false, nullptr, nullptr);
    for (int i = 0; i < 20; ++i) {
        mgr->Step();
    }
    mgr->StopAll();
    return 0;
}
