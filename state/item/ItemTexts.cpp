/*
 * Turns numeric results and item ids into messages for the player, and settles a purchase of
 * storage space. Three code-to-text tables share one lookup, so an unknown code gives an empty
 * string and not null. TakeSpaceBought reads the answer to a space purchase, tells the player the
 * outcome, takes the price off the G coins through AddClamped and hands the new size back through
 * its pointer.
 */
#include "state/item/ItemTexts.h"

#include <algorithm>
#include <cstdio>

#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/item/ItemMoney.h"

namespace {

struct CodeText {
    int32_t code;
    const char* text;
};

constexpr CodeText kEquipFailures[] = {
    {-14, "10秒以内不能再装备"},
    {-13, "衣柜容量已达扩充上限"},
    {-12, "衣柜容量未满足使用衣柜扩充卡的条件，请先使用G币扩充您的衣柜至96格"},
    {-11, "数据库错误"},
    {-10, "您的家族人口已足够多，无法再用此扩充卡扩充"},
    {-9, "您不是族长，不能使用家族扩展卡"},
    {-7, "夜卡只能在晚上17:00-凌晨5:00之间使用"},
    {-6, "日卡只能在凌晨5:00-晚上17:00之间使用"},
    {-5, "不能装备异性服装"},
    {-4, "物品栏位已满"},
    {-3, "没有该物品的信息"},
    {-2, "尚未达到物品装备等级"},
};

// Kept apart from the bag's table because the codes differ: -8 has a text here alone, and -14 to
// -9 have one in the bag's table alone.
constexpr CodeText kWardrobeFailures[] = {
    {-8, "佩戴结婚戒指失败，请检查您是否满足佩带该戒指的条件"},
    {-7, "夜卡只能在晚上17:00-凌晨5:00之间使用"},
    {-6, "日卡只能在凌晨5:00-晚上17:00之间使用"},
    {-5, "不能装备异性服装"},
    {-4, "物品栏位已满"},
    {-3, "没有该物品的信息"},
    {-2, "尚未达到物品装备等级"},
};

constexpr CodeText kUseNotices[] = {
    {100741, "家族人数上限已扩充至30人"},
    {100743, "家族人数上限已扩充至50人"},
    {100745, "家族人数上限已扩充至100人"},
    {100797, "家族人数上限已扩充至120人"},
    {100798, "家族人数上限已扩充至150人"},
    {100869, "在线时间已清零"},
    {100882, "拆开了鼓鼓的红包，得到了5000G币"},
    {100883, "拆开了喜红包，得到2000G币"},
    {100884, "拆开了小红包，得到1000G币"},
};

// The code is compared as 64 bits, so one lookup serves int32_t results and int64_t item ids
// without narrowing.
template <std::size_t N> const char* FindText(const CodeText (&table)[N], int64_t code) {
    for (const CodeText& row : table) {
        if (row.code == code) {
            return row.text;
        }
    }
    return "";
}

} // namespace

int32_t AddClamped(int32_t balance, int64_t change) {
    // Widened before adding: 2000000000 plus 500000000 gives 2500000000, which is clamped to
    // 2147483647 instead of wrapping.
    const int64_t sum = static_cast<int64_t>(balance) + change;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

bool TakeSpaceBought(CMsg& msg, uint32_t* asked, const char* who, const char* whatUtf8,
                     uint32_t* capacity) {
    CMsgReader r(msg);
    const uint32_t area = r.Get<uint32_t>();
    const int32_t result = r.Get<int32_t>();
    uint32_t price = 0;
    uint32_t size = 0;
    // Price and size are read for result 0 alone, and nothing is acted on until the reader reports
    // that the fields were there.
    if (result == 0) {
        r >> price >> size;
    }
    if (!r.Ok()) {
        r.Drop(who);
        return false;
    }
    // An answer for a different area leaves the wait in place; a matching one ends it, whether the
    // purchase succeeded or failed.
    if (*asked == 0 || area != *asked) {
        return false; // another dialog's purchase
    }
    *asked = 0;
    if (result != 0) {
        screenui::Box(1, "G币不足或空间已达到最大数量，购买空间失败");
        return false;
    }
    CPlayerInfo* me = screenui::Local();
    if (me == nullptr) {
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s%u%s%s%u%s", plat::Gbk("花费 "), price,
                  plat::Gbk(" G币\r\n"), plat::Gbk(whatUtf8), size, plat::Gbk("格"));
    screenui::BoxGbk(1, text);
    me->gCoins = AddClamped(me->gCoins, -static_cast<int64_t>(price));
    *capacity = size;
    return true;
}

const char* EquipFailureText(int32_t result) {
    return FindText(kEquipFailures, result);
}

const char* WardrobeEquipFailureText(int32_t result) {
    return FindText(kWardrobeFailures, result);
}

std::string UseNoticeText(int64_t item, uint32_t wardrobe) {
    if (item == 100866) {
        char text[64];
        std::snprintf(text, sizeof text, plat::Gbk("衣柜容量已扩充至%u格"), wardrobe);
        return text;
    }
    const char* utf8 = FindText(kUseNotices, item);
    return utf8[0] != '\0' ? std::string(plat::Gbk(utf8)) : std::string();
}
