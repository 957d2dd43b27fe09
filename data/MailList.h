// The mail list message 6001: i32 count; u8 flag; count times {u32 mail id; string sender;
// string title; string text; u8 read flag; u32 time}. A count of 0 or less ends the list;
// a count the body cannot hold drops the whole message.
#pragma once

#include <vector>

#include "data/MailBox.h"

class CMsg;

// The mails of the message; false (one warning logged as who, none when who is null) when
// it was dropped. flag, when given, receives the flag byte.
bool ReadMailList(CMsg& msg, std::vector<MailRecord>& out, const char* who,
                  uint8_t* flag = nullptr);

class CMailBox;

// The same, each mail going into the mail box with a new id (CMailBox::AddMail); unread is
// set when a mail of the message is unread.
bool ReadMailList(CMsg& msg, CMailBox& box, bool* unread);
