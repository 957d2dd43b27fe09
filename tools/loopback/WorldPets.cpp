// The pet dialog's list: 11010 answered with the world player's pets as 11011; the
// dialog's other requests (WorldPetAnswers.cpp).
#include <algorithm>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldPetAnswers.h"
#include "tools/loopback/WorldWire.h"

namespace {

// The value an exploring pet reports (two digits on the dialog).
constexpr uint32_t kPetsExplorationValue = 37;

bool PetsIsKind(int64_t v) {
    return v >= 1000000 && v <= 1000009;
}

} // namespace

using namespace world;

void CLoopbackWorld::AttachPets(CLoopbackServer& server) {
    server.SetReply(11010, [this](ConnId, CMsg&) {
        const std::vector<Pet>& pets = m_world.player.pets;
        Wire w(11011);
        w.U8(static_cast<uint8_t>(std::min<std::size_t>(pets.size(), 255)));
        bool exploring = false;
        for (std::size_t i = 0; i < pets.size() && i < 255; ++i) {
            const Pet& p = pets[i];
            // The type is the value; older lines hold it in the kind.
            const int32_t type = PetsIsKind(p.value) ? p.value : p.kind;
            w.U32(static_cast<uint32_t>(p.uid)).Str(p.name).U32(static_cast<uint32_t>(type));
            w.U8(p.state).U8(p.level).U32(static_cast<uint32_t>(p.exp));
            w.I16(p.fullness).I16(p.mood).I16(p.action);
            w.U16(static_cast<uint16_t>(p.extra[2])).U16(static_cast<uint16_t>(p.extra[1]))
                .U16(static_cast<uint16_t>(p.extra[0]));
            w.U8(p.expired).Str(p.expiry);
            exploring |= p.state == 3;
        }
        if (exploring) {
            w.U32(kPetsExplorationValue);
        }
        return std::vector<CMsg>{w.Done()};
    });
    AttachPetAnswers(server, m_world);
}
