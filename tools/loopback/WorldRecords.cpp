// The accounts' own records: one player live in the world's fields at a time, the others
// parked, swapped in before a connection's request or tick is served.
#include <algorithm>
#include <string>
#include <utility>

#include "tools/loopback/LoopbackWorld.h"

using namespace world;

// Gives -1 both for an account index out of range and for an account without a record of its own;
// the other functions take -1 as the parked first player.
int CLoopbackWorld::RecordOf(int account) const {
    if (account < 0 || static_cast<std::size_t>(account) >= m_world.entry.accounts.size()) {
        return -1;
    }
    const std::string& name = m_world.entry.accounts[static_cast<std::size_t>(account)].name;
    for (std::size_t i = 0; i < m_world.records.size(); ++i) {
        if (m_world.records[i].account == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// While a record is live its stored copy has been moved from, so the world's fields must be read
// instead. Reaching into the records directly would miss that.
OwnPlayer& CLoopbackWorld::PlayerOf(int record) {
    if (record == m_live) {
        return m_world.player;
    }
    return record < 0 ? m_parked.player : m_world.records[static_cast<std::size_t>(record)].player;
}

// Moves the live data out to its slot before moving the new data in; the other order would
// overwrite the live player. Going from -1 to 2 fills the parked slot and then empties record 2
// into the world. Calling it for the record already live changes nothing.
void CLoopbackWorld::Become(ConnId conn) {
    const int record = RecordOf(Get(conn).account);
    if (record == m_live) {
        return;
    }
    PlayerRecord& out = m_live < 0 ? m_parked : m_world.records[static_cast<std::size_t>(m_live)];
    out.player = std::move(m_world.player);
    out.bag = std::move(m_world.bag);
    out.mails = std::move(m_world.mails);
    out.petItems = std::move(m_world.petItems);
    if (m_live < 0) {
        m_parkedFamily = m_world.family.name; // the family line, whatever the player's name says
    }
    // A family is shared by its members, so it is kept by name and not in the player's record. One
    // without a name is dropped.
    if (!m_world.family.name.empty()) {
        m_families[m_world.family.name] = std::move(m_world.family);
    }
    m_world.family = Family{};
    PlayerRecord& in = record < 0 ? m_parked : m_world.records[static_cast<std::size_t>(record)];
    m_world.player = std::move(in.player);
    m_world.bag = std::move(in.bag);
    m_world.mails = std::move(in.mails);
    m_world.petItems = std::move(in.petItems);
    m_live = record;
    FollowFamily(record < 0 ? m_parkedFamily : m_world.player.familyName);
}

void CLoopbackWorld::FollowFamily() {
    FollowFamily(m_world.player.familyName);
}

// A family is either live or in the map, and this moves it between the two. When the map has no
// family of that name, the live one is left blank.
void CLoopbackWorld::FollowFamily(const std::string& name) {
    if (m_world.family.name == name) {
        return;
    }
    if (!m_world.family.name.empty()) {
        m_families[m_world.family.name] = std::move(m_world.family);
    }
    m_world.family = Family{};
    auto it = m_families.find(name);
    if (it != m_families.end()) {
        m_world.family = std::move(it->second);
        m_families.erase(it);
    }
}

// Returns 0 when nobody fits. Sessions are matched against the server's open connections, so one
// that outlives its connection does not count as online.
CLoopbackServer::ConnId CLoopbackWorld::ConnOf(const std::string& name) {
    if (name.empty() || m_server == nullptr) {
        return 0;
    }
    const std::vector<ConnId> open = m_server->Clients();
    for (const auto& [conn, s] : m_sessions) {
        if (s.account >= 0 && std::find(open.begin(), open.end(), conn) != open.end() &&
            PlayerOf(RecordOf(s.account)).name == name) {
            return conn;
        }
    }
    return 0;
}

// The pointer leads to the live family or into the map, and holds only until the next change of
// family moves the data.
Family* CLoopbackWorld::FamilyNamed(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    if (m_world.family.name == name) {
        return &m_world.family;
    }
    auto it = m_families.find(name);
    return it == m_families.end() ? nullptr : &it->second;
}

// Settles an application to the live family for players who are not live: the name must match, the
// post must still be 0 and the family must be this one. Approval gives post 1 and the live
// player's family id; refusal clears the family name.
void CLoopbackWorld::Decide(const std::string& name, bool approved) {
    for (int record = -1; record < static_cast<int>(m_world.records.size()); ++record) {
        OwnPlayer& p = PlayerOf(record);
        if (record == m_live || p.name != name || p.familyPost != 0 ||
            p.familyName != m_world.family.name) {
            continue;
        }
        if (approved) {
            p.familyPost = 1;
            p.familyId = m_world.player.familyId;
        } else {
            p.familyName.clear();
        }
    }
}
