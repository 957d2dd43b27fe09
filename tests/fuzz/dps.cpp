// Dance-routine files: the bytes are read as a routine file, then every group is asked for
// its values and length and every step bound to the motion library (no cache: null clips).
#include <cstddef>
#include <cstdint>

#include "system/MotionLibrary.h"
#include "system/PasFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    CPasFile file;
    if (!file.LoadFromMemory(data, size)) {
        return 0;
    }
    float sum = 0;
    for (uint32_t g = 0; g <= file.GetGroupCount(); ++g) {
        sum += file.GetGroupLength(g) + static_cast<float>(file.GetGroupValue(g));
        if (const PasGroup* group = file.GetGroup(g)) {
            for (const PasStep& step : group->steps) {
                sum += static_cast<float>(step.name.size() + step.e);
            }
        }
    }
    CMotionLibrary library;
    file.BindMotions();
    file.BindPetMotions();
    volatile float sink = sum;
    (void)sink;
    return 0;
}
