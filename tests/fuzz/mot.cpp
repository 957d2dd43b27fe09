// The motion reader: a ".mot" file parsed and played on a small skeleton, so that tracks
// naming bones beyond it and odd key times are evaluated too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "system/AnimPlayer.h"
#include "system/Motion.h"
#include "system/Skeleton.h"
#include "system/ZorException.h"

namespace {

// Eight bones in a chain, as a skeleton file would give them.
std::vector<uint8_t> ChainFile() {
    std::vector<uint8_t> bytes(16 + 8 * CSkeleton::kBoneRecordSize, 0);
    bytes[12] = 8;
    for (uint32_t i = 0; i < 8; ++i) {
        uint8_t* bone = bytes.data() + 16 + i * CSkeleton::kBoneRecordSize;
        const float one = 1.0f;
        for (int d = 0; d < 4; ++d) {
            std::memcpy(bone + (d * 5) * 4, &one, 4);
        }
        const uint32_t child = i + 1 < 8 ? i + 1 : 0;
        std::memcpy(bone + 64, &child, 4);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    static const std::vector<uint8_t> chain = ChainFile();
    CMotion motion;
    try {
        motion.Parse(data, static_cast<uint32_t>(size), 0, 0);
    } catch (const CZorException&) {
        return 0;
    }
    CSkeleton skeleton;
    skeleton.Parse(chain.data(), static_cast<uint32_t>(chain.size()), 0, 0);
    CAnimPlayer* player = skeleton.GetAnimPlayer();
    player->Play(&motion, false, 0, 0);
    for (uint32_t dt : {0u, 16u, 400u, 100000u}) {
        player->Update(dt);
    }
    player->Play(&motion, true, motion.GetLength(), 0);
    player->Update(0);
    player->Update(250);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    skeleton.UpdateBoneMatrices(identity);
    return 0;
}
