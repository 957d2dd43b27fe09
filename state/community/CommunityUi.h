// What only the square and its dialogs do beyond the shared screen helpers
// (state/ScreenUi.h): texts composed into a bounded buffer, pet names, the couple's rings,
// the friend list that the mail, marriage and gift dialogs pick names from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMsg;
namespace Ctl2D {
class CCtlEdit;
class CCtlReportList;
}

namespace commui {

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

// The names of a friend-list reply (2032) read whole; false when its result is not 0 or
// it was dropped (logged for who).
bool ReadFriendNames(CMsg& msg, const char* who, std::vector<std::string>& names);
// The names as the list's rows, each in colour, replacing what it held.
void FillFriendRows(Ctl2D::CCtlReportList& list, const std::vector<std::string>& names,
                    uint32_t colour);
// The list's selected name typed into the edit; false when no row is selected.
bool PickFriend(Ctl2D::CCtlReportList* list, Ctl2D::CCtlEdit* edit);

} // namespace commui
