// The skeleton reader: a ".hrc" file parsed, posed and searched.
#include <cstddef>
#include <cstdint>

#include "system/Skeleton.h"
#include "system/ZorException.h"

// Poses and searches only a skeleton that parsed; a CZorException from any of these steps ends the
// run as a normal one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Parse gets a 32-bit length, so the cast below would cut a larger size.
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    CSkeleton skeleton;
    try {
        skeleton.Parse(data, static_cast<uint32_t>(size), 0, 0);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        skeleton.UpdateBoneMatrices(identity);
        // The volatile keeps the otherwise unused result from being optimised away.
        volatile bool found = skeleton.FindBone("Bip01_Head") != nullptr;
        (void)found;
    } catch (const CZorException&) {
    }
    return 0;
}
