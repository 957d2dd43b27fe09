// The fixed name tables: every row, as the GBK the dialogs compare and show.
#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "state/NameTables.h"

namespace {

// The tables hold GBK bytes, so Rows turns each entry into UTF-8 before it is compared with the
// literals here. It goes by the table's own size, so a missing or extra row fails as well as a
// wrong one. The second test covers single lookups, by computed index and outside the table.
std::vector<std::string> Rows(const CNameTable& table) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < table.size(); ++i) {
        rows.push_back(plat::GbkToUtf8(table[i]));
    }
    return rows;
}

using Names = std::vector<std::string>;

TEST(NameTables, EveryRowOfEveryTable) {
    EXPECT_EQ(Rows(CardKindNames),
              (Names{"喇叭", "雷达", "消费卡", "体型药丸", "彩色铅笔", "双倍积分卡", "肤色药丸",
                     "特效", "双倍热量卡", "房主卡", "隐身药水", "信纸", "大头贴", "保命卡",
                     "防踢卡", "情侣动作卡"}));
    EXPECT_EQ(Rows(StarSignNames),
              (Names{"白羊座", "金牛座", "双子座", "巨蟹座", "狮子座", "处女座", "天秤座",
                     "天蝎座", "射手座", "摩羯座", "水瓶座", "双鱼座", "跳跳熊勋章",
                     "舞舞兔勋章"}));
    EXPECT_EQ(Rows(SkinToneNames), (Names{"正常", "褐色", "浅黑", "正常", "褐色", "浅黑"}));
    EXPECT_EQ(Rows(BodyShapeNames), (Names{"偏瘦", "正常", "丰满", "偏瘦", "正常", "丰满"}));
    EXPECT_EQ(Rows(HairStyleNames), (Names{"长发", "短发", "红发", "蓝发"}));
    EXPECT_EQ(Rows(TopNames), (Names{"白色上衣", "蓝色上衣", "白色运动短衫", "红色运动短衫"}));
    EXPECT_EQ(Rows(TrousersNames), (Names{"白色短裤", "红色短裤", "迷彩休闲裤", "黑色休闲裤"}));
    EXPECT_EQ(Rows(ShoesNames), (Names{"深色套鞋", "浅色套鞋", "红色鞋子", "蓝色鞋子"}));
}

TEST(NameTables, RowsAreGbkAndOutsideRowsEmpty) {
    // sex 1 x 2 rows + choice 1
    EXPECT_STREQ(HairStyleNames[1 * 2 + 1], plat::Gbk("蓝发"));
    EXPECT_EQ(std::string(HairStyleNames[3]), plat::Utf8ToGbk("蓝发"));
    // The table has 16 rows, 0 to 15, so 16 is the first index outside it.
    EXPECT_STREQ(CardKindNames[16], "");
    // As an unsigned index, -1 becomes the largest value, so the upper bound check has to catch it
    // too.
    EXPECT_STREQ(StarSignNames[static_cast<std::size_t>(-1)], "");
}

} // namespace
