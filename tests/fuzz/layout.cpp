// The layout reader: layout bytes build a control tree under a root window or fail
// cleanly (false, or the reader's error raised as CZorException); and the same bytes once
// more with a checker, which goes on past every fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "system/ZorException.h"

namespace {

class IgnoreFaults : public Ctl2D::ILayoutChecker {
public:
    void Fault(int, const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static CZorUIMgr* ui = [] {
        auto* manager = new CZorUIMgr;
        manager->Initialize();
        return manager;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IgnoreFaults faults;
    for (Ctl2D::ILayoutChecker* checker : {static_cast<Ctl2D::ILayoutChecker*>(nullptr),
                                           static_cast<Ctl2D::ILayoutChecker*>(&faults)}) {
        Ctl2D::CXMLInterfacePharse& reader = *ui->GetReader();
        reader.SetChecker(checker);
        {
            Ctl2D::CCtlStatic root;
            try {
                reader.CreateScreenFromText(&root, text);
            } catch (const CZorException&) {
                // A bad value or a missing attribute: the reader's own error.
            }
            // The registry points into the tree that goes with the root.
            ui->ClearRegistry();
        }
        reader.SetChecker(nullptr);
    }
    return 0;
}
