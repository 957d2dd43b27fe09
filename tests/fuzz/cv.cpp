// Camera files: the bytes are read as a camera file, then every key it holds is shown.
#include <cstddef>
#include <cstdint>

#include "system/Camera.h"
#include "system/ZorException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    CCamera camera(D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 0, 0));
    try {
        camera.ReadFile(data, size, "fuzz.cv");
    } catch (const CZorException&) {
        return 0;
    }
    float sum = 0;
    for (uint32_t k = 0; k < camera.keyCount && k < 4096; ++k) {
        camera.keyIndex = k;
        sum += camera.GetEye().x + camera.GetTarget().y + camera.GetUp().z;
    }
    camera.Update();
    volatile float sink = sum;
    (void)sink;
    return 0;
}
