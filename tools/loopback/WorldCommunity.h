// The loopback world's mail, wedding hall and square: the mail list in two parts, a mail's
// content, sending (to the own box or a channel user's), deleting, saving attachments,
// bills, family mail; proposals, divorce and ring changes answered by the scripted
// partner; the invitation the square meets when it asks for its mail.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/net/Netvio.h"
#include "tools/loopback/World.h"

namespace world {

// 6001 with the flag byte (1: more parts follow, 0: the last).
CMsg MailListPart(const std::vector<Mail>& mails, uint8_t flag, Break brk = {});
// 6003: the content of a mail, or the result alone.
CMsg MailContent(const Mail& mail, Break brk = {});
CMsg MailContentRefused(uint32_t id, uint32_t result);
// 6513: a pending application of kind 1 (proposal) or 2 (divorce).
CMsg ApplicationInfo(uint8_t kind, const std::string& name, const std::string& time,
                     Break brk = {});

} // namespace world
