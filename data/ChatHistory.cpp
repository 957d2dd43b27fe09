/*
 * Adds lines to a chat list and carries its rows over to a later list. Save copies the rows into
 * the history that For returns for the list's name, and Restore replays them through
 * AppendChatLine, so the row limit and the scrolling apply to restored lines too.
 */
#include "data/ChatHistory.h"

#include <cstring>

#include "2DControl/CtlTextList.h"

void AppendChatLine(Ctl2D::CCtlTextList* list, const char* text, uint32_t colour,
                    const char* sender, bool highlight) {
    if (list == nullptr || text == nullptr) {
        return;
    }
    using Ctl2D::CCtlTextList;
    const uint32_t flags = (list->m_emoticons ? CCtlTextList::kLineExpressions : 0u) |
                           (highlight ? CCtlTextList::kLineRainbow : 0u);
    const int32_t first = list->AddLine(text, colour, flags);
    // One line may take several rows: those from the returned index to the end of the list are its
    // own. A negative index skips the loop.
    for (int32_t row = first; sender != nullptr && row >= 0 && row < list->GetItemCount();
         ++row) {
        list->SetRowSender(row, sender);
    }
    // A three-row line added to 199 rows makes 202, so the two oldest go. The scroll range is
    // updated before the jump to the end because the deletions changed the total height.
    if (list->GetItemCount() > kChatListRows) {
        while (list->GetItemCount() > kChatListRows) {
            list->DeleteItem(0);
        }
        list->UpdateScrollRange();
        list->ScrollToOffset(list->GetTotalHeight());
    }
}

CChatHistory* CChatHistory::For(const char* listName) {
    static CChatHistory all, friends, family;
    if (listName == nullptr) {
        return nullptr;
    }
    if (std::strcmp(listName, "AllChatList") == 0) {
        return &all;
    }
    if (std::strcmp(listName, "FriendChatList") == 0) {
        return &friends;
    }
    if (std::strcmp(listName, "FamilyChatList") == 0) {
        return &family;
    }
    return nullptr;
}

void CChatHistory::Save(const Ctl2D::CCtlTextList& list, bool sendersOnly) {
    // Each save replaces what an earlier one kept.
    m_entries.clear();
    for (int32_t i = 0; i < list.GetItemCount(); ++i) {
        const Ctl2D::CCtlTextList::Row* row = list.GetRow(i);
        if (sendersOnly && row->sender.empty()) {
            continue;
        }
        m_entries.push_back({row->text, row->colour, row->sender, row->flag != 0});
    }
}

void CChatHistory::Restore(Ctl2D::CCtlTextList* list) {
    if (list != nullptr) {
        for (const Entry& e : m_entries) {
            AppendChatLine(list, e.text.c_str(), e.colour,
                           e.sender.empty() ? nullptr : e.sender.c_str(), e.highlight);
        }
    }
    // The entries go even when the list is null, so a later Restore adds nothing.
    m_entries.clear();
}
