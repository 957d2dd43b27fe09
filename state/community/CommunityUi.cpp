/*
 * Small helpers for the community dialogs, covering bounded texts, pet name checks, ring lookups
 * and friend lists. A friend list passes through three of them: ReadFriendNames takes the names
 * from a reply, FillFriendRows shows them, and PickFriend copies the selected one into an edit.
 * RingOfItem and RingName chain in the same way, from an item to its ring number to the ring's
 * name. Apart from the word filter the helpers use no shared state; results go back through return
 * values, parameters or the given controls.
 */
#include "state/community/CommunityUi.h"

#include <cstdio>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "data/MsgReader.h"
#include "data/WordFilter.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"

namespace commui {

// size counts the terminating zero, as for a character buffer: with size 10, a text of 9 bytes
// stays whole and one of 10 is cut. A size of 0 means no limit.
std::string ComposeBounded(std::size_t size, const char* gbkFormat, const char* a,
                           const char* b) {
    // The first snprintf only measures, so the full text is composed before any cut is made.
    std::vector<char> full(std::snprintf(nullptr, 0, gbkFormat, a, b) + std::size_t{1});
    std::snprintf(full.data(), full.size(), gbkFormat, a, b);
    std::string text(full.data());
    if (size > 0 && text.size() > size - 1) {
        // GbkPrefixLength picks the cut so that a two-byte character is not split at the limit.
        text.resize(plat::GbkPrefixLength(text, size - 1));
    }
    return text;
}

// Returns the text to show, or null when the name is accepted. Length is measured in bytes, and 4
// to 12 pass. The empty check has to precede the one for short names, or an empty name would be
// reported as too short.
const char* PetNameRefusal(const std::string& typed) {
    std::string filtered;
    g_wordFilter.Filter(filtered, typed.c_str());
    if (CWordFilter::HasMaskCharacter(filtered)) {
        return "宠物名含有非法字符 ";
    }
    if (typed.empty()) {
        return "宠物名不能为空! ";
    }
    if (typed.size() <= 3) {
        return "宠物名过短 ";
    }
    if (typed.size() > 12) {
        return "宠物名过长 ";
    }
    return nullptr;
}

const char* RingName(int ring) {
    static const char* const kNames[7] = {"草戒",          "925纯银戒",     "足金戒指",
                                          "红宝石戒指",    "挚爱一生 钻戒", "永恒 海洋之心",
                                          "恋爱之心"};
    if (ring < 1 || ring > 7) {
        return "";
    }
    return plat::Gbk(kNames[ring - 1]);
}

// Each ring has two item ids, and the result counts from 1. Item 1428 is in the second row and
// gives 2; an item that is no ring gives 0, for which RingName returns an empty text.
uint8_t RingOfItem(uint32_t itemId) {
    static const uint32_t kItems[7][2] = {{1421, 1432}, {1423, 1428}, {1422, 1427}, {1424, 1429},
                                          {1425, 1430}, {1426, 1431}, {2532, 2533}};
    for (int ring = 0; ring < 7; ++ring) {
        if (itemId == kItems[ring][0] || itemId == kItems[ring][1]) {
            return static_cast<uint8_t>(ring + 1);
        }
    }
    return 0;
}

// Appends to names without clearing it. After a false result from a malformed message, names may
// already hold the entries read before the error.
bool ReadFriendNames(CMsg& msg, const char* who, std::vector<std::string>& names) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (r.Ok() && result != 0) {
        // A nonzero result is a complete, valid answer, so it returns without the Drop used for
        // malformed messages.
        return false;
    }
    const uint32_t count = r.Get<uint32_t>();
    if (r.Count(count, 1)) {
        for (uint32_t i = 0; i < count && r.Ok(); ++i) {
            char name[CMsgReader::kKeyNameMax + 1];
            if (r.KeyName(name)) {
                names.emplace_back(name);
            }
        }
    }
    if (!r.Ok()) {
        r.Drop(who);
        return false;
    }
    return true;
}

void FillFriendRows(Ctl2D::CCtlReportList& list, const std::vector<std::string>& names,
                    uint32_t colour) {
    list.DeleteAllItems();
    for (const std::string& name : names) {
        const int32_t row = list.AddItem(name.c_str(), false);
        // A negative row means the item was not added, so there is no cell to colour.
        if (row >= 0) {
            list.SetCellColor(row, 0, colour);
        }
    }
    list.UpdateScrollRange();
}

// Returns true whenever a row is selected, even if edit is null and nothing was copied. A null
// list counts as no selection, so list is known to be set once the row check has passed.
bool PickFriend(Ctl2D::CCtlReportList* list, Ctl2D::CCtlEdit* edit) {
    const int32_t row = list != nullptr ? list->GetSelectedItem() : -1;
    if (row < 0) {
        return false;
    }
    std::string name;
    list->GetCellText(row, 0, name);
    if (edit != nullptr) {
        edit->SetText(name.c_str());
    }
    return true;
}

} // namespace commui
