#include "data/MailList.h"

#include "data/MsgReader.h"

namespace {

// Smallest wire size of one mail (empty texts).
constexpr std::size_t kMailMinBytes = 4 + 1 + 1 + 1 + 1 + 4;

} // namespace

bool ReadMailList(CMsg& msg, std::vector<MailRecord>& out, const char* who) {
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    r.Get<uint8_t>();
    std::vector<MailRecord> mails;
    if (r.Count(count, kMailMinBytes)) {
        mails.reserve(count);
        for (uint32_t i = 0; i < count && r.Ok(); ++i) {
            MailRecord m;
            r >> m.mailId;
            r.Text(m.mailSender).Text(m.mailTitle).Text(m.mailText);
            r >> m.mailRead >> m.mailTime;
            mails.push_back(m);
        }
    }
    if (!r.Ok()) {
        return r.Drop(who);
    }
    out = std::move(mails);
    return true;
}

bool ReadMailList(CMsg& msg, CMailBox& box, bool* unread) {
    std::vector<MailRecord> mails;
    if (!ReadMailList(msg, mails, "ReadMailList")) {
        return false;
    }
    for (const MailRecord& m : mails) {
        box.AddMail(m);
        if (unread != nullptr && m.mailRead == 0) {
            *unread = true;
        }
    }
    return true;
}
