// The layout reader: layout bytes build a control tree under a root window or fail
// cleanly (false, or the reader's error raised as CZorException).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "system/ZorException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static CZorUIMgr* ui = [] {
        auto* manager = new CZorUIMgr;
        manager->Initialize();
        return manager;
    }();
    Ctl2D::CCtlStatic root;
    try {
        ui->GetReader()->CreateScreenFromText(
            &root, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const CZorException&) {
        // A bad value or a missing attribute: the reader's own error.
    }
    // The registry points into the tree that goes with the root.
    ui->ClearRegistry();
    return 0;
}
