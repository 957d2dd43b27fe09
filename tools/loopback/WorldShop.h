// The loopback world's shop catalogue and its broadcasts. Source lines:
//   shop version=N changed=0|1 pagesize=N setpagesize=N
//                              the catalogue's version; changed=0 answers a stale version
//                              with "records kept"; page sizes 0 send everything at once
//   sale key=N id= currency= price= name= count= days= level= extra= tag=
//                              one sale entry, name text with its prefixes; gone=1 makes
//                              it a withdrawal (only the key is sent); tag=T sends the
//                              name as "T#name" ('#' would end the source line)
//   saleset id=N row0=.. row5= count0=.. count5=
//                              the components of a set
//   bulletin after=MS text=    a notice line (2016) pushed after entering the channel
//   banner after=MS kind=1..7 sender= target= text= result=
//                              a banner (2055) pushed the same way
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/loopback/WorldWire.h"

namespace world {

struct ShopEntry {
    uint32_t key = 0;
    bool gone = false;
    uint32_t item = 0;
    uint8_t currency = 0;
    uint32_t price = 0;
    std::string name; // GBK, with its prefixes
    uint16_t count = 0xFFFF;
    uint16_t days = 0xFFFF;
    uint16_t level = 0;
    uint8_t extra = 100;
};

struct ShopSet {
    uint32_t id = 0;
    uint32_t rows[6] = {};
    uint16_t counts[6] = {};
};

struct Shop {
    uint32_t version = 0;
    uint32_t changed = 1;
    uint32_t pageSize = 0;
    uint32_t setPageSize = 0;
    std::vector<ShopEntry> entries; // by rising key
    std::vector<ShopSet> sets;
};

struct Broadcast {
    uint32_t after = 0;
    bool banner = false;
    std::string text; // GBK
    int32_t result = 0;
    int32_t kind = 1;
    std::string sender, target;
};

CMsg ShopVersion(uint32_t version, uint32_t changed, Break brk = {});                     // 5013
CMsg ShopPage(const std::vector<ShopEntry>& entries, bool more, Break brk = {});          // 5015
CMsg SetPage(uint32_t page, const std::vector<ShopSet>& sets, bool more, Break brk = {}); // 5011
CMsg Banner(const Broadcast& b, Break brk = {});                                          // 2055
// 2016 or 2055.
CMsg BroadcastMsg(const Broadcast& b);

// The answer of the catalogue to 5012, 5014 and 5010; empty for any other request.
std::vector<CMsg> ShopReply(const Shop& shop, CMsg& request);

} // namespace world
