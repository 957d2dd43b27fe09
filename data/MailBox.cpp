/*
 * Stores mail records in a linked list, so the pointers and iterators it hands out stay valid
 * while other mails are added or removed. Callers walk it with GetFirst and then GetNext on the
 * same iterator.
 */
#include "data/MailBox.h"

#include <algorithm>

CMailBox* g_pMailBox = nullptr;

CMailBox::CMailBox() {
    g_pMailBox = this;
}

CMailBox::~CMailBox() {
    if (g_pMailBox == this) {
        g_pMailBox = nullptr;
    }
}

// For a known id the incoming record is ignored, so content already loaded into the stored one
// isn't overwritten.
MailRecord* CMailBox::AddMail(const MailRecord& mail) {
    if (MailRecord* stored = FindMail(mail.mailId)) {
        return stored;
    }
    m_mails.push_back(mail);
    return &m_mails.back();
}

MailRecord* CMailBox::FindMail(uint32_t id) {
    const auto it = std::find_if(m_mails.begin(), m_mails.end(),
                                 [id](const MailRecord& m) { return m.mailId == id; });
    return it == m_mails.end() ? nullptr : &*it;
}

void CMailBox::RemoveMail(uint32_t id) {
    m_mails.remove_if([id](const MailRecord& m) { return m.mailId == id; });
}

MailRecord* CMailBox::GetFirst(Iterator* it) {
    if (!it) {
        return nullptr;
    }
    *it = m_mails.begin();
    return *it == m_mails.end() ? nullptr : &**it;
}

// Steps on from the current mail, which must still be in the list: removing it first would
// invalidate the iterator.
MailRecord* CMailBox::GetNext(Iterator* it) {
    if (!it || *it == m_mails.end()) {
        return nullptr;
    }
    ++*it;
    return *it == m_mails.end() ? nullptr : &**it;
}

bool CMailBox::HasUnread() const {
    for (const MailRecord& m : m_mails) {
        if (m.mailRead == 0) {
            return true;
        }
    }
    return false;
}
