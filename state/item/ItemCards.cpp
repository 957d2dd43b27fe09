// The bag's fixed tables: which items are of which card kind, which in-use pair a card
// kind's name stands for, and the super radar's zone names.
#include <cstring>

#include "platform/text/Gbk.h"
#include "state/NameTables.h"
#include "state/item/ItemDlg.h"

namespace {

struct CardRange {
    uint32_t first;
    uint32_t last;
    int kind;
};

// The 78 items of the sixteen card kinds.
constexpr CardRange kCardRanges[] = {
    {100000, 100001, 0},  {100140, 100140, 0},  {100141, 100141, 1},  {100064, 100067, 2},
    {100020, 100025, 3},  {100030, 100034, 3},  {100041, 100041, 3},  {100080, 100084, 3},
    {100070, 100072, 4},  {100060, 100063, 5},  {100002, 100007, 6},  {100035, 100040, 6},
    {100085, 100089, 6},  {100410, 100410, 8},  {100420, 100420, 8},  {100715, 100715, 9},
    {100717, 100717, 9},  {100719, 100719, 9},  {100721, 100721, 9},  {100723, 100723, 9},
    {100890, 100890, 9},  {100727, 100728, 10}, {100729, 100733, 11}, {202000, 202007, 12},
    {100889, 100889, 13}, {100897, 100898, 14}, {100892, 100894, 15},
};

// The in-use pair (index into the twenty) of each card kind, by kind.
constexpr int kPairOfKind[16] = {3, 4, 5, 8, 2, 6, 7, 9, 10, 11, 12, 13, 14, 15, 19, 18};

constexpr const char* kZoneNames[] = {"服务器选择界面", "同城相约",  "Torvenix狂飙", "Korvalin",
                                      "街舞天地",       "嘻哈无限", "比赛星球"};

} // namespace

int CItemDlg::CardKindOf(uint32_t itemId) {
    for (const CardRange& r : kCardRanges) {
        if (itemId >= r.first && itemId <= r.last) {
            return r.kind;
        }
    }
    return -1;
}

int CItemDlg::PairOfCardName(const char* gbkName) {
    if (gbkName == nullptr) {
        return -1;
    }
    for (std::size_t kind = 0; kind < CardKindNames.size() && kind < 16; ++kind) {
        if (std::strcmp(CardKindNames[kind], gbkName) == 0) {
            return kPairOfKind[kind];
        }
    }
    return -1;
}

const char* CItemDlg::ZoneName(int32_t serverIndex) {
    static std::string gbk[7];
    if (serverIndex < -1 || serverIndex > 5) {
        return ""; // an index past the names reads nothing
    }
    std::string& text = gbk[serverIndex + 1];
    if (text.empty()) {
        text = plat::Gbk(kZoneNames[serverIndex + 1]);
    }
    return text.c_str();
}
