// The user lists of a lobby state as users come and go: the channel list (2011), arrivals
// and departures (2026, 2027), the friend and black-list replies (2034-2064) and the family
// list (7509). The match lobby owns the same part with its differences: no partner row,
// friends refreshed in place and asked for again instead of edited, family members the
// user model does not know left out, every 7509 rebuilding.
#pragma once

#include <cstdint>

#include "state/lobby/LobbyUserRows.h"

#include <string>

class CMsg;

// A click on a user-list tab: shows its list, hides the others. False (nothing changed)
// for the friend tab while friend notices are queued: the caller opens their dialog.
bool SwitchUserTab(uintptr_t tab);
// The first-column name of the row in the list whose tab is checked.
bool CheckedUserRowName(uintptr_t row, std::string& name);

class CLobbyUserLists {
public:
    explicit CLobbyUserLists(bool match) : m_match(match) {}

    LobbyUserPictures& Pictures() { return m_pictures; }
    const LobbyUserPictures& Pictures() const { return m_pictures; }
    // 1 while further pages of the channel list are expected; 2026 applies only at 0.
    uint8_t Complete() const { return m_complete; }

    // Each reads the whole message first; false when it was dropped.
    bool OnChannelUserList(CMsg& msg); // 2011
    bool OnChannelEnter(CMsg& msg);    // 2026
    bool OnChannelLeave(CMsg& msg);    // 2027
    bool OnNameReply(CMsg& msg);       // 2034, 2036, 2062, 2064
    bool OnFamilyMembers(CMsg& msg);   // 7509
    // 2032: the channel lobby's fill, or the match lobby's (4058 first, message order,
    // the friend count stored).
    bool OnFriendList(CMsg& msg);
    // 2028: the match lobby leaves the family list alone.
    bool OnUserStatus(CMsg& msg);
    // The family list from the family record: online members first.
    void RebuildFamily();

private:
    bool m_match;
    uint8_t m_complete = 1;
    LobbyUserPictures m_pictures;
};
