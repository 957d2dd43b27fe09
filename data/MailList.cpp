#include "data/MailList.h"

#include <vector>

#include "data/MailBox.h"
#include "data/MsgReader.h"

namespace {
// id, three empty texts, read flag, time.
constexpr std::size_t kMailMinBytes = 4 + 3 + 1 + 4;
} // namespace

bool ReadMailList(CMsg& msg, CMailBox& box, bool* unread) {
    CMsgReader r(msg);
    const int32_t count = r.Get<int32_t>();
    r.Get<uint8_t>();
    if (count < 0 || !r.Count(static_cast<uint64_t>(count), kMailMinBytes)) {
        r.Fail("bad mail count");
    }
    std::vector<MailRecord> mails;
    for (int32_t i = 0; r.Ok() && i < count; ++i) {
        MailRecord m;
        r >> m.mailId;
        r.Text(m.mailSender);
        r.Text(m.mailTitle);
        r.Text(m.mailText);
        r >> m.mailRead >> m.mailTime;
        mails.push_back(m);
    }
    if (!r.Ok()) {
        return r.Drop("ReadMailList");
    }
    for (const MailRecord& m : mails) {
        box.AddMail(m);
        if (unread != nullptr && m.mailRead == 0) {
            *unread = true;
        }
    }
    return true;
}
