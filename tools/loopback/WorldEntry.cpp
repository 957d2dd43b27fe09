/*
 * Builds the messages a client meets between connecting and entering a channel, and registers the
 * world's replies to the requests behind them. Progress is kept per connection in its Session: a
 * successful login stores an index into the account table there. Admit, set as the gate, refuses
 * everything but a login until that index exists, and afterwards calls Become before it lets a
 * request through. Handlers that use the index unchecked, such as the one for 1015, depend on that
 * order.
 */
#include "tools/loopback/WorldEntry.h"

#include <algorithm>
#include <cstdio>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldWeb.h"

namespace world {

// The account is not read unless result is 0, so a refusal can be built with a blank one.
CMsg LoginReply(int32_t result, uint16_t protocol, const Account& account, Break brk) {
    Wire w(1001, brk);
    w.I32(result);
    if (result == 0) {
        w.U16(protocol).U16(account.flag).U8(account.prompt).U8(account.created);
        w.Str(account.playerName).U8(account.sex);
    }
    return w.Done();
}

CMsg SceneByte(uint8_t value, Break brk) {
    Wire w(2067, brk);
    w.U8(value);
    return w.Done();
}

CMsg ServerNames(const std::vector<std::string>& names, Break brk) {
    Wire w(1019, brk);
    // The message holds exactly 50 strings: 3 names are followed by 47 empty ones, and names past
    // the fiftieth are left out.
    for (std::size_t i = 0; i < 50; ++i) {
        w.Str(i < names.size() ? names[i] : std::string());
    }
    return w.Done();
}

CMsg EnterReply(int32_t result, int32_t reason, Break brk) {
    Wire w(1005, brk);
    w.I32(result);
    if (result != 0) {
        w.I32(reason);
    }
    return w.Done();
}

CMsg TeachingInfo(uint8_t progress, Break brk) {
    Wire w(1012, brk);
    w.U8(progress);
    return w.Done();
}

std::vector<CMsg> ChannelParts(const std::vector<Channel>& channels, uint32_t partSize) {
    // A list that fits, an empty one included, goes as a single message. The first test also keeps
    // a partSize of 0 out of the loop below, which would never advance.
    if (partSize == 0 || channels.size() <= partSize) {
        return {ChannelList(channels, 0)};
    }
    std::vector<CMsg> parts;
    // With 25 channels and a partSize of 10 the ranges start at 0, 10 and 20, and the flags are 1,
    // 1 and 0.
    for (std::size_t at = 0; at < channels.size(); at += partSize) {
        const std::size_t end = std::min(channels.size(), at + partSize);
        const std::vector<Channel> part(channels.begin() + static_cast<long>(at),
                                        channels.begin() + static_cast<long>(end));
        parts.push_back(ChannelList(part, end == channels.size() ? 0 : 1));
    }
    return parts;
}

} // namespace world

using namespace world;

namespace {

struct LoginRequest {
    std::string account;
    std::string password;
    uint16_t protocol = 0;
};

LoginRequest ReadLogin(CMsg& request) {
    LoginRequest r;
    uint16_t reserved = 0;
    uint8_t kind = 0;
    // The extractions follow the order of the fields in the request; reserved and kind are read
    // and then discarded.
    request >> r.account >> r.password >> r.protocol >> reserved >> kind;
    return r;
}

} // namespace

bool CLoopbackWorld::Admit(ConnId conn, const CMsg& request) {
    Session& s = Get(conn);
    const uint16_t id = request.GetID();
    if (s.account >= 0) {
        const Account& a = m_world.entry.accounts[static_cast<std::size_t>(s.account)];
        // dropOn is the id of the request that closes the connection, with 0 for none. A first
        // login cannot be caught here, as the session has no account yet, so the 1000 handler
        // makes its own check.
        if (a.dropOn != 0 && a.dropOn == id) {
            m_server->Disconnect(conn);
            return false;
        }
        Become(conn);
        return true;
    }
    if (id == 1000) {
        return true;
    }
    std::fprintf(stderr, "loopback-server: %u before a login ignored\n", static_cast<unsigned>(id));
    return false;
}

void CLoopbackWorld::AttachEntry(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    server.SetGate([this](ConnId conn, const CMsg& request) { return Admit(conn, request); });
    server.SetReply(1000, [this](ConnId conn, CMsg& request) {
        const LoginRequest login = ReadLogin(request);
        const Entry& e = m_world.entry;
        int found = -1;
        // The loop does not stop at a match, so of two accounts with the same name the later one
        // is used.
        for (std::size_t i = 0; i < e.accounts.size(); ++i) {
            if (e.accounts[i].name == login.account) {
                found = static_cast<int>(i);
            }
        }
        if (found >= 0 && e.accounts[static_cast<std::size_t>(found)].dropOn == 1000) {
            m_server->Disconnect(conn);
            return Replies{};
        }
        // Gives the reference below something to bind to when the name is unknown; the result is
        // then never 0, so its fields are not sent.
        const Account none;
        const Account& a = found >= 0 ? e.accounts[static_cast<std::size_t>(found)] : none;
        // Online elsewhere: another open connection logged in as the same account.
        bool elsewhere = false;
        const std::vector<ConnId> open = m_server->Clients();
        for (const auto& [other, session] : m_sessions) {
            elsewhere = elsewhere ||
                        (other != conn && found >= 0 && session.account == found &&
                         std::find(open.begin(), open.end(), other) != open.end());
        }
        int32_t result = 0;
        // The first failing test decides the code: a banned account with a wrong password gets -2,
        // not -4, and an unknown name gets the same -2 as a wrong password.
        if (login.protocol != e.protocol) {
            result = -5;
        } else if (found < 0 || a.password != login.password) {
            result = -2;
        } else if (a.banned != 0) {
            result = -4;
        } else if (elsewhere) {
            result = -3;
        }
        if (result == 0) {
            Get(conn).account = found;
        }
        return Replies{LoginReply(result, e.protocol, a)};
    });
    server.SetReply(2066, [](ConnId, CMsg&) { return Replies{SceneByte(0)}; });
    server.SetReply(1018, [this](ConnId, CMsg&) {
        return Replies{ServerNames(m_world.entry.serverNames)};
    });
    server.SetReply(1002, [this](ConnId, CMsg&) {
        // The companion's own server (9) is not the game's to list.
        std::vector<Channel> game;
        for (const Channel& c : m_world.channels) {
            if (c.server != kCompanionServer) {
                game.push_back(c);
            }
        }
        return ChannelParts(game, m_world.entry.partSize);
    });
    server.SetReply(1004, [this](ConnId conn, CMsg& request) {
        uint16_t type = 0, index = 0;
        request >> type >> index;
        // Stored before the channel is looked up, so a refused entry changes the session's server
        // too.
        Get(conn).server = type;
        if (type >= 5) {
            return Replies{WebEnterAnswer(m_world.channels, type, index)};
        }
        for (const Channel& c : m_world.channels) {
            if (c.server == type && c.index == index) {
                if (c.refusal != 0) {
                    return Replies{EnterReply(1, c.refusal)};
                }
                Session& s = Get(conn);
                // Only the first successful entry through here sets channelAt; entering another
                // channel later does not restart that time.
                if (!s.noticesStarted) {
                    s.noticesStarted = true;
                    s.channelAt = m_clock();
                }
                return Replies{EnterReply(0, 0)};
            }
        }
        return Replies{EnterReply(1, -2)};
    });
    server.SetReply(1007, [this](ConnId conn, CMsg& request) {
        request >> Get(conn).device;
        return Replies{};
    });
    server.SetReply(1015, [this](ConnId conn, CMsg&) {
        const Session& s = Get(conn);
        m_world.entry.accounts[static_cast<std::size_t>(s.account)].created = 1;
        CMsg done;
        done.ID(1016);
        return Replies{done};
    });
}
