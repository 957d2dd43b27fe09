// The pet dialog's requests answered from the world's pets and their item storage: claim
// (11000), abandon (11002), items used or worn (11004), rest, carry and explore (11006),
// storage space (11008), sale (11016), permanent renewal (11020), recall (11022), and the
// price (5006) and renewal (7010) of a storage item. 5006 and 7010 answer only slots of the
// pets' storage and hand every other slot to the reply set before them.
#pragma once

#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/World.h"

namespace world {

// The world is touched on the server thread only.
void AttachPetAnswers(CLoopbackServer& server, World& w);

// What a carry, rest or explore request does to the pets: the 11007 result.
int32_t PetStateChange(World& w, uint32_t petId, uint32_t state);

} // namespace world
