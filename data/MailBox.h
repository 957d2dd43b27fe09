// The headers of the local player's mails, keyed by mail id, in the order they came.
#pragma once

#include <cstdint>
#include <list>

// No attachment in an attachment field.
constexpr uint32_t kNoAttachment = 0xFFFFFFFF;

struct MailRecord {
    uint32_t mailId = 0xFFFFFFFF;
    char mailSender[17] = {};
    char mailTitle[41] = {};
    char mailText[422] = {}; // the list note
    uint8_t mailRead = 0;    // 0 new
    uint32_t mailTime = 0;
    uint8_t mailFlag = 0;
    // The content, filled only by the content reply 6003.
    char contentText[401] = {};
    uint32_t attachItem = kNoAttachment;
    uint16_t keptWord = 0;
    char keptText[21] = {};
    uint8_t keptByte = 0;
    char attachName[51] = {};
    uint16_t attachLevel = 0;
    uint8_t kind = 0;
    uint8_t contentLoaded = 0;
};

class CMailBox {
public:
    using Iterator = std::list<MailRecord>::iterator;

    CMailBox();
    ~CMailBox();
    CMailBox(const CMailBox&) = delete;
    CMailBox& operator=(const CMailBox&) = delete;

    // Appends a copy unless a mail with that id is stored; returns the stored record.
    MailRecord* AddMail(const MailRecord& mail);
    MailRecord* FindMail(uint32_t id);
    void RemoveMail(uint32_t id);
    void Clear() { m_mails.clear(); }
    MailRecord* GetFirst(Iterator* it);
    MailRecord* GetNext(Iterator* it);
    int GetCount() const { return static_cast<int>(m_mails.size()); }
    bool HasUnread() const;

private:
    std::list<MailRecord> m_mails;
};

extern CMailBox* g_pMailBox;
