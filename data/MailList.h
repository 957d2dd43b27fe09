// The mail list answer 6001: i32 count, u8, then per mail u32 id, sender (17-byte buffer),
// title (41), text (422), u8 read flag (0 = unread), u32 time. Each mail goes into the mail
// box with a new id (CMailBox::AddMail).
#pragma once

class CMsg;
class CMailBox;

// Reads the whole message first; a message that does not read clean (a count its body
// cannot hold, a cut mail) adds nothing, logs one warning and returns false. unread is set
// when a mail of the message is unread.
bool ReadMailList(CMsg& msg, CMailBox& box, bool* unread);
