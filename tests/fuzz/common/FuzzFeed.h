// What the fuzz targets that play a server share: the input goes through a socket and the
// real frame reader, as the network would deliver it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CMsg;
class CRoomMgr;
class CUserMgr;

namespace fuzz {

// Feeds data to a socket a piece at a time; each plain frame the reader cuts becomes a
// message for deliver. Ends where the client would drop the connection or at the end.
void FeedFrames(const uint8_t* data, std::size_t size, const std::function<void(CMsg&)>& deliver);

// A folder of this process's own under /tmp for each prefix, gone when the process ends;
// "./" when none can be made.
const std::string& ScratchFolder(const char* prefix);

// Aborts when a room place points at no record of the user list.
void CheckPlaces(const CRoomMgr& room, CUserMgr& users);

} // namespace fuzz
