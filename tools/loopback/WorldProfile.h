// The loopback world's profile card and room card: 2037 answered with a user's 2038
// (its profile line, or a plain record from its user line, in the clothes of its first
// seat or join in the world's rooms), the own details saved by
// 2043 and shown by the next 2038, the super radar (2050) and a puzzle merge (3502)
// answered, and 2084 answered with a room's 2085.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/Netvio.h"
#include "tools/loopback/World.h"

namespace world {

// 2038: the profile's block; ownBlock sends the details whatever the open switch; looks,
// when given, the body and worn items (none otherwise).
CMsg ProfileInfo(const Profile& p, bool ownBlock, Break brk = {},
                 const RoomPlayer* looks = nullptr);
// 2038 with a failure result alone.
CMsg ProfileMissing(int32_t result = 1);
// The world's answer to 2037 for a name: its profile line, else a plain card of its user
// line, else a refusal; dressed as the world first seats or brings in a player of that
// name.
CMsg ProfileOf(const World& w, const std::string& name);

} // namespace world
