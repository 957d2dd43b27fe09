// Chat lines in the chat lists, and the saved content of the three chat lists that the
// room and playing states hand to each other when the player moves between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ctl2D {
class CCtlTextList;
}

// Rows a chat list keeps; the oldest goes first.
constexpr int32_t kChatListRows = 200;
// Bytes of a sender's name a row keeps (cut between characters).
constexpr std::size_t kChatSenderBytes = 16;

// Adds a received or sent line to a chat list: every row it takes gets the colour, the
// rainbow flag when highlighted and the sender (null: none). Nothing for a null list.
void AppendChatLine(Ctl2D::CCtlTextList* list, const char* text, uint32_t colour,
                    const char* sender, bool highlight);

class CChatHistory {
public:
    struct Entry {
        std::string text;
        uint32_t colour = 0;
        std::string sender;
        bool highlight = false;
    };

    // The history of the chat list "AllChatList", "FriendChatList" or "FamilyChatList";
    // null for any other name. They live for the whole run.
    static CChatHistory* For(const char* listName);

    // Keeps the rows of the list (a state leaving).
    // sendersOnly: rows without a sender (notices) are left out.
    void Save(const Ctl2D::CCtlTextList& list, bool sendersOnly = false);
    // Adds the kept rows to the list and forgets them (a state building its chat list).
    void Restore(Ctl2D::CCtlTextList* list);
    void Clear() { m_entries.clear(); }
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
