/*
 * Builds the 1005 reply, either straight from a result or from the first channel whose server and
 * index both match, where a nonzero refusal becomes result 1 with that code as the reason.
 */
#include "tools/loopback/WorldWeb.h"

#include "tools/loopback/WorldWire.h"

namespace world {

CMsg WebEnterReply(int32_t result, int32_t reason, uint8_t picture, Break brk) {
    Wire w(1005, brk);
    w.I32(result);
    if (result == 1) {
        w.I32(reason);
    } else {
        w.U8(picture);
    }
    return w.Done();
}

CMsg WebEnterAnswer(const std::vector<Channel>& channels, uint16_t server, uint16_t index) {
    for (const Channel& c : channels) {
        if (c.server == server && c.index == index) {
            return c.refusal != 0 ? WebEnterReply(1, c.refusal, 0) : WebEnterReply(0, 0, c.picture);
        }
    }
    return WebEnterReply(1, -2, 0);
}

} // namespace world
