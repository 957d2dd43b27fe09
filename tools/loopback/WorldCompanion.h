// The desktop companion's messages: a 1000 whose last byte is 1 marks the connection as the
// companion's, and then 1001, 1003 and 2001 take the companion's own layouts; 1017 enters a
// channel of server 9, 2071 brings the server configuration in chunks (2072) and 3806, the
// online-time report, is answered with the experience gained (3807).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/loopback/World.h"

namespace world {

// 1001, companion layout: result; on 0: u16 protocol, u16 flag, account name, u8 prompt,
// u8 has-character, player name, u8 sex.
CMsg CompanionLoginReply(int32_t result, uint16_t protocol, const Account& account,
                         Break brk = {});
// 1003, companion layout, in parts of partSize (0: one part); flag 0 on the last:
// u32 count, u8 flag; per entry u16 server, u16 index, name, u32 capacity, u32 load.
std::vector<CMsg> CompanionChannelParts(const std::vector<Channel>& channels, uint32_t partSize);
// 2001, companion layout (the account record).
CMsg CompanionAccountInfo(const OwnPlayer& p, const std::string& account, int32_t result = 0,
                          Break brk = {});
// 2072: flag 0 when the client's version is the offered one or nothing is offered, else
// the offered file in chunks (flag 2 for more, 1 for the last; the first carries the total).
std::vector<CMsg> ServerConfigChunks(const CompanionOffer& offer, uint32_t clientVersion);
// Every message of the companion's road in order: login, channel list, entry, items,
// record, configuration, bulletin and experience; then the jukebox's 3805 answers (0, 1,
// 2) and the wardrobe's 7003.
std::vector<CMsg> CompanionMessages(const World& w);
// The jukebox's songs from a headers folder: "vktmNNNNK.gn.hdr" (the chart header) and
// "vktmNNNN.head" (vkmtool's head block) by song number NNNN.
bool LoadCompanionSongs(const std::string& dir, World& w, std::string& error);
// 3805 for a 3804 (u32 song id | 0x1000000; id k is song number k + 1): {1} without
// coupons, {2} for a song without a header, else {0, id, header, key, head} and one coupon
// less.
CMsg CompanionPlayAnswer(World& w, uint32_t request);
// 7003 for a 7002 (u16 bag slot): the item is taken off when worn, else worn in the
// equipment slot of its id's hundreds digit (the sample's items: 21xx hair, 22xx coat ...).
CMsg CompanionWearAnswer(World& w, uint16_t slot);
// The offered file: its version as the 4-byte header, then size - 4 bytes of filler.
std::vector<uint8_t> OfferedServerConfig(const CompanionOffer& offer);

} // namespace world
