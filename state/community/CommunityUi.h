// Helpers the square and its dialogs share beyond the room's (state/room/RoomUi.h): boxes
// with texts already in the client's code page, edit boxes by name, texts composed into a
// bounded buffer, and the couple's ring names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CMsg;
class CNoticeBoxDlg;

namespace commui {

// A box of type with a GBK text (none when text is null); null without a UI manager.
CNoticeBoxDlg* BoxGbk(int type, const char* gbkText);
// A box of type with a UTF-8 source text.
CNoticeBoxDlg* BoxUtf8(int type, const char* utf8Text);
// The text of an edit box, "" when it is missing.
std::string EditText(const std::string& name);
void SetEditText(const std::string& name, const char* text);
void SetEditColour(const std::string& name, uint32_t colour);
void SetLabelColour(const std::string& name, uint32_t colour);
// Sends with the flag (1 as a rule); nothing without a connection.
void SendFlag(CMsg& msg, int flag);

// A printf-style GBK text in a buffer of size bytes: a longer result is cut on a
// character boundary to fit, never past the buffer.
std::string ComposeBounded(std::size_t size, const char* gbkFormat, const char* a,
                           const char* b = nullptr);

// Why a typed pet name (GBK) is refused, as a UTF-8 text, or null when it is taken: a mask
// character after the word filter, then its length (4 to 12 bytes).
const char* PetNameRefusal(const std::string& typed);

// The couple's ring of a ring byte 1 to 7 in GBK; "" for any other byte.
const char* RingName(int ring);
// The ring byte of a ring item id, 0 when the item is no ring.
uint8_t RingOfItem(uint32_t itemId);

} // namespace commui
