/*
 * Parses the mail list message into a vector, and the second overload feeds that result into a
 * mail box. Nothing reaches the caller's outputs until the whole message has been read without a
 * fault.
 */
#include "data/MailList.h"

#include "data/MsgReader.h"

namespace {

// Smallest wire size of one mail (empty texts).
constexpr std::size_t kMailMinBytes = 4 + 1 + 1 + 1 + 1 + 4;

} // namespace

bool ReadMailList(CMsg& msg, std::vector<MailRecord>& out, const char* who, uint8_t* flag) {
    CMsgReader r(msg);
    const int32_t count = r.Get<int32_t>();
    const uint8_t flagByte = r.Get<uint8_t>();
    std::vector<MailRecord> mails;
    // The sign is tested before the cast, as a negative count would become enormous. Three mails
    // need at least 3 * 12 = 36 bytes.
    if (count > 0 && r.Count(static_cast<uint64_t>(count), kMailMinBytes)) {
        mails.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count && r.Ok(); ++i) {
            MailRecord m;
            r >> m.mailId;
            r.Text(m.mailSender).Text(m.mailTitle).Text(m.mailText);
            r >> m.mailRead >> m.mailTime;
            mails.push_back(m);
        }
    }
    if (!r.Ok()) {
        return who != nullptr ? r.Drop(who) : false;
    }
    if (flag != nullptr) {
        *flag = flagByte;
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
        // Only ever sets the flag, so the caller must start it at false. It goes by the message's
        // read byte, even when the box kept an older record.
        if (unread != nullptr && m.mailRead == 0) {
            *unread = true;
        }
    }
    return true;
}
