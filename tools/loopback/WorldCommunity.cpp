/*
 * Builds the mail and wedding-hall messages and installs one reply handler per request id on the
 * loopback server. Each handler reads its fields from the request, reads or changes m_world and
 * returns the replies to send back. The mail handlers share the m_world.mails vector, so what one
 * of them sends, deletes or takes out shows up in the next list or content request. Proposals and
 * ring changes go either to another live connection through Push or, for the scripted partner, are
 * settled at once from m_world.partnerAnswer.
 */
#include "tools/loopback/WorldCommunity.h"

#include <algorithm>
#include <string>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace world {

// A list entry carries m.text, the short preview; the full m.body travels only in 6003.
CMsg MailListPart(const std::vector<Mail>& mails, uint8_t flag, Break brk) {
    Wire w(6001, brk);
    w.Count(static_cast<uint32_t>(mails.size())).U8(flag);
    for (const Mail& m : mails) {
        w.U32(m.id).Name(m.from).Str(m.title).Str(m.text).U8(m.read).U32(m.time);
    }
    return w.Done();
}

// The U32(0) after the id is the result field, the same place where MailContentRefused puts its
// code and stops. The other constant fields hold their places so that what follows stays at its
// offset.
CMsg MailContent(const Mail& m, Break brk) {
    Wire w(6003, brk);
    w.U32(m.id).U32(0).Str(m.body).U32(m.attach).U16(0).Str("").U8(0).Str(m.attachName);
    w.U16(m.level).U8(m.kind);
    return w.Done();
}

CMsg MailContentRefused(uint32_t id, uint32_t result) {
    return Wire(6003).U32(id).U32(result).Done();
}

CMsg ApplicationInfo(uint8_t kind, const std::string& name, const std::string& time, Break brk) {
    return Wire(6513, brk).U8(kind).Str(name).U8(0).Str(time).Done();
}

} // namespace world

namespace {

CMsg CommunityResult(uint16_t id, int32_t result) {
    return world::Wire(id).I32(result).Done();
}

// Both ends count: 1009999 is a pet item, 1010000 is not.
bool IsPetGiftItem(uint32_t item) {
    return item >= 1000000 && item <= 1009999;
}

} // namespace

using namespace world;

void CLoopbackWorld::AttachCommunity(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    // Gives a pointer into m_world.mails, or null for an unknown id. Adding or erasing a mail may
    // invalidate it, so handlers use it within the same call and don't keep it. The handlers copy
    // this lambda and with it the this pointer, so the world must outlive them.
    auto mailOf = [this](uint32_t id) -> Mail* {
        for (Mail& m : m_world.mails) {
            if (m.id == id) {
                return &m;
            }
        }
        return nullptr;
    };
    // The list in two parts; the square's ask (one u32) also brings an invitation into the
    // first open room.
    server.SetReply(6000, [this](ConnId, CMsg& request) {
        // Rounds down: five mails go out as two and three, a single mail as none and one. An empty
        // box still sends both parts, so the part with flag 0 that ends the list is there in each
        // case.
        const std::size_t half = m_world.mails.size() / 2;
        Replies out{MailListPart({m_world.mails.begin(), m_world.mails.begin() + static_cast<long>(half)}, 1),
                    MailListPart({m_world.mails.begin() + static_cast<long>(half), m_world.mails.end()}, 0)};
        // The body's size alone picks out the square's ask; the value of its u32 is not read. With
        // no room free of a password, just the list goes out.
        if (request.Body().size() == 4) {
            for (const LiveRoom& room : m_rooms) {
                if (room.Header().password.empty()) {
                    const std::string inviter =
                        m_world.partnerName.empty() ? std::string("Kai") : m_world.partnerName;
                    out.push_back(Invite(inviter, static_cast<int32_t>(room.Header().number), 0));
                    break;
                }
            }
        }
        return out;
    });
    server.SetReply(6002, [mailOf](ConnId, CMsg& request) {
        uint32_t id = 0;
        request >> id;
        const Mail* m = mailOf(id);
        return Replies{m != nullptr ? MailContent(*m) : MailContentRefused(id, 1)};
    });
    server.SetReply(6004, [this](ConnId, CMsg& request) {
        std::string to, title, text;
        uint32_t kind = 0;
        request >> to >> title >> text >> kind;
        // Stays 1 when the name matches neither the player, the partner nor a user.
        int32_t result = 1;
        if (!to.empty() && to == m_world.player.name) {
            Mail m;
            for (const Mail& old : m_world.mails) {
                // The new id is one above the highest in the box: ids 3 and 7 give 8. Gaps left by
                // deleted mails are not filled, so the id can't clash with a mail still there.
                m.id = std::max(m.id, old.id + 1);
            }
            m.from = m_world.player.name;
            m.title = title;
            // The preview is the first 20 bytes; a shorter text is taken whole.
            m.text = text.substr(0, 20);
            m.body = text;
            // Narrowed to a byte, so a kind of 200 survives and can later be answered through
            // 5018.
            m.kind = static_cast<uint8_t>(kind);
            m_world.mails.push_back(m);
            result = 0;
        } else if (!to.empty() && to == m_world.partnerName) {
            // Mail to the scripted partner is accepted but not stored.
            result = 0;
        } else {
            // There is no break, so among users of the same name the last one decides.
            for (const User& u : m_world.users) {
                if (u.name == to) {
                    // A user in a room has no room left in the box.
                    result = u.room >= 0 ? 4 : 0;
                }
            }
        }
        return Replies{CommunityResult(6005, result)};
    });
    server.SetReply(7520, [this](ConnId, CMsg&) {
        return Replies{CommunityResult(7521, m_world.player.familyPost == 255 ? 0 : -1)};
    });
    server.SetReply(6006, [this](ConnId, CMsg& request) {
        uint32_t id = 0;
        request >> id;
        const auto it = std::find_if(m_world.mails.begin(), m_world.mails.end(),
                                     [id](const Mail& m) { return m.id == id; });
        // Worked out before the erase, which invalidates the iterator. An unknown id changes
        // nothing and is echoed with result 1.
        const uint32_t result = it != m_world.mails.end() ? 0 : 1;
        if (it != m_world.mails.end()) {
            m_world.mails.erase(it);
        }
        return Replies{Wire(6007).U32(id).U32(result).Done()};
    });
    server.SetReply(6008, [this](ConnId, CMsg&) {
        m_world.mails.clear();
        return Replies{Wire(6009).U32(0).Done()};
    });
    server.SetReply(6012, [this, mailOf](ConnId, CMsg& request) {
        uint32_t id = 0;
        std::string petName;
        request >> id;
        Mail* m = mailOf(id);
        int32_t result = -1;
        // 0xFFFFFFFF in attach means nothing is attached; such a mail answers -1, as an unknown id
        // does.
        if (m != nullptr && m->attach != 0xFFFFFFFF) {
            result = 0;
            if (IsPetGiftItem(m->attach)) {
                // The name is read only for a pet item, so a request for another attachment need
                // not carry one.
                request >> petName;
                if (petName.empty() || petName.find_first_of("$#@%*|~^") != std::string::npos) {
                    result = -7;
                } else if (m_world.player.pets.size() >= 8) {
                    result = -9;
                }
                // Runs after the checks above and may overwrite their result: with eight pets and
                // a name already taken the answer is -8, not -9.
                for (const Pet& p : m_world.player.pets) {
                    if (p.name == petName) {
                        result = -8;
                    }
                }
            }
            if (result == 0) {
                // Marks the attachment as taken; a second request for the same mail then gets -1.
                // A refused one keeps it for another try.
                m->attach = 0xFFFFFFFF;
            }
        }
        return Replies{Wire(6013).U32(id).I32(result).Done()};
    });
    server.SetReply(5018, [this, mailOf](ConnId, CMsg& request) {
        uint32_t id = 0;
        uint8_t pay = 0;
        request >> id >> pay;
        Mail* m = mailOf(id);
        // Only kind 200 can be answered. Result 0 also implies that m is not null, which the write
        // to m->kind below relies on.
        int32_t result = m != nullptr && m->kind == 200 ? 0 : -1;
        if (result == 0 && pay != 0 && m_world.player.mCoins <= 0) {
            result = 4;
        }
        if (result == 0) {
            // Leaving 200 closes the bill: a repeated request gets -1. After result 4 the kind is
            // still 200, so it can be sent again.
            m->kind = pay != 0 ? 202 : 201;
        }
        return Replies{CommunityResult(5019, result)};
    });
    // The wedding hall: a player online gets the proposal (its answer comes back with
    // 6504); the scripted partner answers at once, after the reply.
    server.SetReply(6500, [this](ConnId conn, CMsg& request) {
        std::string nick, vow;
        uint8_t ring = 0;
        request >> nick >> vow >> ring;
        // ConnOf gives 0 for a name without a connection. A proposal to the sender's own
        // connection isn't pushed either and goes on to the partner check.
        const ConnId to = ConnOf(nick);
        if (to != 0 && to != conn) {
            m_server->Push(to, Proposal(1, m_world.player.name, ring, vow));
            return Replies{CommunityResult(6501, 0)};
        }
        // The empty test is needed because partnerName may be empty too, and an empty nick would
        // then match it.
        if (nick.empty() || nick != m_world.partnerName) {
            return Replies{CommunityResult(6501, -15)};
        }
        return Replies{CommunityResult(6501, 0),
                       ProposalResult(m_world.partnerAnswer, 1, m_world.partnerName)};
    });
    server.SetReply(6502, [this](ConnId, CMsg&) {
        return Replies{CommunityResult(6503, m_world.player.coupleLevel != 0 ? 0 : -2)};
    });
    server.SetReply(6506, [this](ConnId conn, CMsg& request) {
        uint8_t ring = 0;
        request >> ring;
        if (m_world.player.coupleLevel == 0) {
            return Replies{CommunityResult(6507, -1)};
        }
        const ConnId spouse = ConnOf(m_world.player.partner);
        if (spouse != 0 && spouse != conn) { // the spouse online answers with 6510
            m_server->Push(spouse, RingChange(1, ring));
            return Replies{CommunityResult(6507, 0)};
        }
        // The level changes only on answer 1; any other answer is reported with the old level
        // kept. On the path through Push above nothing is stored yet, as the spouse has still to
        // answer.
        if (m_world.partnerAnswer == 1) {
            m_world.player.coupleLevel = ring;
        }
        return Replies{CommunityResult(6507, 0), RingChangeResult(m_world.partnerAnswer, 1, ring)};
    });
}
