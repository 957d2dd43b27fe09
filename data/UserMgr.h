// Own and known users: the local player's record and every other user the client knows
// of, one record per nickname, in the order the friend and user lists show them. Fed by
// the user messages; the room model points at these records from its places.
#pragma once

#include <cstdint>
#include <list>
#include <string>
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
    // Moves node (what Find gives for rec's name) to pos, or makes a new one there when it
    // is the end; either way the record holds a copy of rec afterwards.
    Iterator Place(const CPlayerInfo& rec, Iterator pos, Iterator node);
    Iterator AfterFirst();

    std::list<CPlayerInfo> m_users;
    std::unordered_map<std::string, Iterator> m_index; // folded name -> node
    std::string m_key;                                 // a folded name, reused by look-ups
    CPlayerInfo* m_local = nullptr;
};

// The key of a nickname: ASCII letters lower-cased outside double-byte characters.
std::string FoldUserName(const char* name);
// The same into key, reusing its storage.
void FoldUserName(std::string& key, const char* name);

extern CUserMgr* g_pUserMgr;
