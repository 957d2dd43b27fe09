/*
 * Builds the companion client's messages and hooks them into the loopback server beside the game's
 * own. A login that passes the game's 1000 handler sets the session's companion flag; the 1002,
 * 2000 and 2071 handlers read that flag and either answer in the companion's layout or pass the
 * request to the game handler they replaced. AttachCompanion must therefore run after the game's
 * handlers are set, or it finds none to wrap. CompanionMessages runs the same builders without a
 * connection and leaves the world it is given unchanged.
 */
#include "tools/loopback/WorldCompanion.h"

#include <algorithm>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldEntry.h"

namespace world {

CMsg CompanionLoginReply(int32_t result, uint16_t protocol, const Account& account, Break brk) {
    Wire w(1001, brk);
    w.I32(result);
    // A refusal ends after the result, so the account is not looked at and may be a default one.
    if (result == 0) {
        w.U16(protocol).U16(account.flag).Str(account.name).U8(account.prompt);
        w.U8(account.created).Str(account.playerName).U8(account.sex);
    }
    return w.Done();
}

std::vector<CMsg> CompanionChannelParts(const std::vector<Channel>& channels, uint32_t partSize) {
    // A partSize of 0 makes the step the whole list, and at least 1 for an empty one. Five
    // channels with partSize 2 go out as 2, 2 and 1 with flags 1, 1 and 0.
    const std::size_t step = partSize == 0 ? std::max<std::size_t>(1, channels.size()) : partSize;
    std::vector<CMsg> parts;
    std::size_t at = 0;
    // The body runs once even without channels, so an empty list still gives one part with count 0
    // and the closing flag 0.
    do {
        const std::size_t end = std::min(channels.size(), at + step);
        Wire w(1003);
        w.Count(static_cast<uint32_t>(end - at)).U8(end == channels.size() ? 0 : 1);
        for (std::size_t i = at; i < end; ++i) {
            const Channel& c = channels[i];
            w.U16(c.server).U16(c.index).Str(c.name).U32(c.capacity).U32(c.users);
        }
        parts.push_back(w.Done());
        at = end;
    } while (at < channels.size());
    return parts;
}

CMsg CompanionAccountInfo(const OwnPlayer& p, const std::string& account, int32_t result,
                          Break brk) {
    // The fields carry no tags, so order and width are the whole contract: a field added, dropped
    // or widened shifts all that follow it.
    Wire w(2001, brk);
    w.I32(result);
    if (result != 0) {
        return w.Done();
    }
    w.Str(account).U8(p.sex).U8(p.listed).Str(p.name).U8(p.coupleLevel);
    for (int32_t v : {p.level, p.experience, p.wins, p.draws, p.losses, p.charm}) {
        w.I32(v);
    }
    w.I32(p.mvp);
    w.I32(p.perfect).I32(p.cool);
    w.I32(p.good).I32(p.miss).I32(p.gCoins).I32(p.mCoins);
    w.U8(p.wearSlots).U8(p.itemSlots);
    w.I32(p.points);
    w.U8(p.bodySize).U8(p.skinTone);
    for (int16_t slot : p.functionSlots) {
        w.I16(slot);
    }
    w.I32(p.rank).U8(p.appearance);
    for (int32_t v : {p.hair, p.coat, p.trousers, p.shoes}) {
        w.I32(v);
    }
    for (int16_t slot : p.equipSlots) {
        w.I16(slot);
    }
    const bool family = !p.familyName.empty();
    w.Str(p.familyName).I16(p.familyId).U8(p.familyByte).I32(p.contribution);
    // The flag byte comes from the family name alone. The family fields are written with or
    // without a family, which keeps the layout the same.
    w.U8(family ? 1 : 0).Str(p.familyTitle);
    w.I32(p.danPoints).I32(p.danGrade).I32(p.weekly);
    w.I16(p.profileShort);
    w.I32(p.coupons);
    // Eight values go out: yPoints first, then badges[0] to badges[6], hence the i - 1.
    for (int i = 0; i < 8; ++i) {
        w.U32(i == 0 ? static_cast<uint32_t>(p.yPoints) : p.badges[i - 1]);
    }
    w.I32(p.onlineMinutes);
    return w.Done();
}

std::vector<uint8_t> OfferedServerConfig(const CompanionOffer& offer) {
    // At least 4 bytes, so the version fits even when configSize is smaller.
    std::vector<uint8_t> bytes(std::max<uint32_t>(offer.configSize, 4), 0);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: version 0x01020304 is stored as 04 03 02 01.
        bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(offer.configVersion >> (8 * i));
    }
    for (std::size_t i = 4; i < bytes.size(); ++i) {
        // The filler depends on the index alone, so each call gives the same bytes: byte 4 is 31,
        // byte 5 is 38, and from byte 37 on the values wrap at 256.
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

std::vector<CMsg> ServerConfigChunks(const CompanionOffer& offer, uint32_t clientVersion) {
    if (offer.configSize == 0 || clientVersion == offer.configVersion) {
        Wire w(2072);
        w.U32(0);
        return {w.Done()};
    }
    const std::vector<uint8_t> file = OfferedServerConfig(offer);
    std::vector<CMsg> chunks;
    // offer.chunk must be at least 1, as it is what moves the loop on. A 64-byte file in chunks of
    // 24 goes out as 24, 24 and 16 bytes with flags 2, 2 and 1, and only the first message also
    // carries the total of 64.
    for (std::size_t at = 0; at < file.size(); at += offer.chunk) {
        const std::size_t size = std::min<std::size_t>(offer.chunk, file.size() - at);
        const bool last = at + size == file.size();
        CMsg msg;
        msg.ID(2072) << static_cast<uint32_t>(last ? 1 : 2);
        if (at == 0) {
            msg << static_cast<uint32_t>(file.size());
        }
        msg << static_cast<uint32_t>(size);
        msg.WriteData(file.data() + at, size);
        chunks.push_back(msg);
    }
    return chunks;
}

std::vector<CMsg> CompanionMessages(const World& w) {
    std::vector<CMsg> out;
    // A named default, so that the reference below has something that lives as long as it does
    // when the world has no accounts.
    const Account none;
    const Account& a = w.entry.accounts.empty() ? none : w.entry.accounts.front();
    out.push_back(CompanionLoginReply(0, w.entry.protocol, a));
    for (const CMsg& m : CompanionChannelParts(w.channels, w.entry.partSize)) {
        out.push_back(m);
    }
    out.push_back(EnterReply(0, 0));
    out.push_back(Bag(w.bag));
    out.push_back(CompanionAccountInfo(w.player, a.name));
    CompanionOffer small = w.companion;
    // Works on a copy of the offer, cut to 64 bytes, to keep the configuration to a few messages;
    // with chunks of 24 that makes three. The lower bound of 1 on the chunk keeps the loop in
    // ServerConfigChunks moving.
    small.configSize = std::min<uint32_t>(small.configSize, 64);
    small.chunk = std::max<uint32_t>(1, std::min<uint32_t>(small.chunk, 24));
    // A client version unlike the offered one makes the chunks go out; an offer of size 0 still
    // gives the single flag 0 message.
    for (const CMsg& m : ServerConfigChunks(small, 0xFFFFFFFFu)) {
        out.push_back(m);
    }
    CMsg bulletin;
    bulletin.ID(2016) << "Dance every night";
    out.push_back(bulletin);
    CMsg gained;
    gained.ID(3807) << w.companion.experience;
    out.push_back(gained);
    // The jukebox's answers (a granted one with a made-up header, none, no song) and the
    // wardrobe's.
    World songs = w;
    // songs is a copy, so coupons and slots changed below don't reach w. The header goes under key
    // 1 because request 0x1000000 masks to 0 and song numbers are one higher.
    songs.companion.songHeaders[1].assign(84, 0x5A);
    // One coupon covers the first play and leaves none, so the same request sent again is answered
    // with 1.
    songs.player.coupons = 1;
    out.push_back(CompanionPlayAnswer(songs, 0x1000000u));
    out.push_back(CompanionPlayAnswer(songs, 0x1000000u));
    out.push_back(CompanionPlayAnswer(songs, 0x1000007u));
    if (!songs.bag.empty()) {
        out.push_back(CompanionWearAnswer(songs, songs.bag.front().slot));
    }
    return out;
}

} // namespace world

using namespace world;

void CLoopbackWorld::AttachCompanion(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    // 1000: the game's checks; a request whose last byte is 1 gets the companion's layout.
    const CLoopbackServer::Reply gameLogin = server.GetReply(1000);
    server.SetReply(1000, [this, gameLogin](ConnId conn, CMsg& request) {
        const std::vector<uint8_t>& body = request.Body();
        // Worked out before the game's handler is given the request, which it may read from or
        // change.
        const bool companion = !body.empty() && body.back() == 1;
        Replies replies = gameLogin ? gameLogin(conn, request) : Replies{};
        // Only a lone 1001 is rewritten; any other outcome of the game's handler goes back as it
        // is.
        if (!companion || replies.size() != 1 || replies[0].GetID() != 1001) {
            return replies;
        }
        CMsg game = replies[0];
        game.Clear();
        int32_t result = 0;
        game >> result;
        Session& s = Get(conn);
        // Set anew by each companion login that reaches this line, so a refused one clears the
        // flag again.
        s.companion = result == 0;
        const Account none;
        // A negative s.account means no account and must not be used as an index.
        const Account& a = s.account >= 0
                               ? m_world.entry.accounts[static_cast<std::size_t>(s.account)]
                               : none;
        return Replies{CompanionLoginReply(result, m_world.entry.protocol, a)};
    });
    const CLoopbackServer::Reply gameChannels = server.GetReply(1002);
    server.SetReply(1002, [this, gameChannels](ConnId conn, CMsg& request) {
        if (!Get(conn).companion) {
            return gameChannels ? gameChannels(conn, request) : Replies{};
        }
        return CompanionChannelParts(m_world.channels, m_world.entry.partSize);
    });
    server.SetReply(1017, [this](ConnId conn, CMsg& request) {
        uint16_t type = 0, index = 0;
        request >> type >> index;
        // Server and index must both match. A channel's refusal code goes back in both fields and
        // leaves the session alone; an unknown channel gives -2.
        for (const Channel& c : m_world.channels) {
            if (c.server == type && c.index == index) {
                if (c.refusal != 0) {
                    return Replies{EnterReply(c.refusal, c.refusal)};
                }
                Session& s = Get(conn);
                // The time is taken on the first entry only, so moving to another channel doesn't
                // restart it.
                if (!s.noticesStarted) {
                    s.noticesStarted = true;
                    s.channelAt = m_clock();
                }
                return Replies{EnterReply(0, 0)};
            }
        }
        return Replies{EnterReply(-2, -2)};
    });
    const CLoopbackServer::Reply gameInfo = server.GetReply(2000);
    server.SetReply(2000, [this, gameInfo](ConnId conn, CMsg& request) {
        const Session& s = Get(conn);
        if (!s.companion) {
            return gameInfo ? gameInfo(conn, request) : Replies{};
        }
        const std::string account =
            s.account >= 0 ? m_world.entry.accounts[static_cast<std::size_t>(s.account)].name
                           : std::string();
        return Replies{CompanionAccountInfo(m_world.player, account)};
    });
    // 2071: the game's serverconfig.dat, or the companion's own configuration.
    const CLoopbackServer::Reply gameConfig = server.GetReply(2071);
    server.SetReply(2071, [this, gameConfig](ConnId conn, CMsg& request) {
        if (!Get(conn).companion) {
            return gameConfig ? gameConfig(conn, request) : Replies{};
        }
        uint32_t version = 0;
        request >> version;
        return ServerConfigChunks(m_world.companion, version);
    });
    // Adds the 3804 and 7002 handlers, so a caller needs only AttachCompanion.
    AttachCompanionSongs(server);
    // The report's content is not read; the reply carries the world's configured experience each
    // time.
    server.SetReply(3806, [this](ConnId, CMsg&) {
        CMsg gained;
        gained.ID(3807) << m_world.companion.experience;
        return Replies{gained};
    });
}
