// Own and known users: the local player's record and every other user the client knows
// of, one record per nickname, in the order the friend and user lists show them. Fed by
// the user messages; the room model points at these records from its places.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"

class CUserMgr {
public:
    using Iterator = std::list<CPlayerInfo>::iterator;

    CUserMgr();
    ~CUserMgr();
    CUserMgr(const CUserMgr&) = delete;
    CUserMgr& operator=(const CUserMgr&) = delete;

    // Case-insensitive look-up (ASCII letters outside double-byte characters).
    CPlayerInfo* FindUser(const char* name);
    // Inserts a copy of rec or updates the user's record; a known user's record stays at
    // its address (it moves in the list and is overwritten in place), so pointers to it
    // stay valid. Gives the user's record (null for a null rec).
    CPlayerInfo* AddUser(const CPlayerInfo* rec, bool makeLocal, bool fullReplace);
    // A user as a list or a room announces one: a reset record but for these values.
    struct Announced {
        const char* name = nullptr;
        int32_t level = 0;
        int32_t mvpCount = 0;
        int32_t roomNumber = -1;
        int32_t listedItem = kEmptyItem; // function item 1
        uint8_t sex = 0;
        uint8_t isListed = 1;
        uint8_t inChannel = 0;
        uint8_t isFriend = 0;
        uint8_t isBlacklisted = 0;
    };
    // AddUser of that record (not local, no full replace), without building or copying
    // one: a new user's record is made in place and has no pet entries.
    CPlayerInfo* AddUser(const Announced& user);
    void RemoveUser(const char* name);
    void Clear();
    CPlayerInfo* GetFirstUser(Iterator* it);
    CPlayerInfo* GetNextUser(Iterator* it);
    int GetUserCount() const { return static_cast<int>(m_users.size()); }

    // Null until the first own user information.
    CPlayerInfo* GetLocalPlayer() const { return m_local; }

    // After the local player's own speaker line: one use of the worn speaker and horn.
    void ConsumeSpeaker();

    // The user messages; false when the message was dropped (the state must not see it).
    bool OnNetMessage(CMsg& msg);

    // timeGetTime of the last pet status poll (11018), from the lobby or the room; starts
    // at the manager's creation.
    uint32_t lastPetReport = 0;
    int32_t friendCount = 0;    // bounds the room's friend lines (set by the match lobby)
    uint32_t wordA = 0;
    uint32_t wordB = 0;
    uint32_t createdAt = 0; // ms of the clock at construction
    // Items of the last item list in bag slots 200 to 399 (written by the lobby states).
    int32_t bagSlotItemCount = 0;

private:
    bool OnOwnInfo(CMsg& msg);     // 2001
    bool OnUserList(CMsg& msg);    // 2011
    bool OnNameList(CMsg& msg);    // 2032, 2060
    bool OnNameAdded(CMsg& msg);   // 2034, 2062
    bool OnNameRemoved(CMsg& msg); // 2036, 2064
    void MarkListed(const char* name, bool friendList);

    Iterator Find(const char* name);
    // The folded name, in m_fold when it fits (no string built), else in m_key.
    std::string_view Fold(const char* name);
    // AddUser of what source gives (a record or announced values); found is Find's node
    // for its name.
    template <class Source>
    CPlayerInfo* Add(const Source& source, Iterator found, bool makeLocal, bool fullReplace);
    // Moves node (what Find gives for the source's name) to pos, or makes a new one there
    // when it is the end; either way the record holds the source's record afterwards.
    template <class Source> Iterator Place(const Source& source, Iterator pos, Iterator node);
    Iterator AfterFirst();

    std::list<CPlayerInfo> m_users;
    // Looked up by a folded name in either form.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string, Iterator, NameHash, std::equal_to<>> m_index; // by Fold
    char m_fold[64] = {};
    std::string m_key;
    CPlayerInfo* m_local = nullptr;
};

// The key of a nickname: ASCII letters lower-cased outside double-byte characters.
std::string FoldUserName(const char* name);
// The same into key, reusing its storage.
void FoldUserName(std::string& key, const char* name);

extern CUserMgr* g_pUserMgr;
