// The tutorial's progress, kept per account: 1011 answered with the lessons passed (1012),
// a first pass reported with 1013 (lesson + 1) stored and confirmed with 1014.
#include <algorithm>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldEntry.h"

using namespace world;

void CLoopbackWorld::AttachTutorial(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    server.SetReply(1011, [this](ConnId conn, CMsg&) {
        const int account = Get(conn).account;
        const auto& accounts = m_world.entry.accounts;
        const uint8_t progress = account >= 0 && static_cast<std::size_t>(account) < accounts.size()
                                     ? accounts[static_cast<std::size_t>(account)].tutorial
                                     : 0;
        return Replies{TeachingInfo(progress)};
    });
    server.SetReply(1013, [this](ConnId conn, CMsg& request) {
        uint8_t passed = 0;
        request >> passed;
        const int account = Get(conn).account;
        auto& accounts = m_world.entry.accounts;
        // Only a lesson that exists, for the account logged in on this connection.
        if (request.IsShort() || passed < 1 || passed > 4 || account < 0 ||
            static_cast<std::size_t>(account) >= accounts.size()) {
            return Replies{};
        }
        Account& a = accounts[static_cast<std::size_t>(account)];
        a.tutorial = std::max(a.tutorial, passed);
        CMsg done;
        done.ID(1014);
        return Replies{done};
    });
}
