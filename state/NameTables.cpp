/*
 * Holds the fixed name lists as UTF-8 arrays and wraps each in a table object that converts a row
 * to GBK when it is read. The wrappers keep only a pointer and a length, so the arrays must live
 * as long as they do.
 */
#include "state/NameTables.h"

#include "platform/text/Gbk.h"

namespace {

constexpr const char* kCardKinds[] = {
    "喇叭",     "雷达",     "消费卡", "体型药丸", "彩色铅笔", "双倍积分卡", "肤色药丸", "特效",
    "双倍热量卡", "房主卡", "隐身药水", "信纸", "大头贴", "保命卡", "防踢卡", "情侣动作卡",
};
constexpr const char* kStarSigns[] = {
    "白羊座", "金牛座", "双子座", "巨蟹座", "狮子座", "处女座", "天秤座",
    "天蝎座", "射手座", "摩羯座", "水瓶座", "双鱼座", "跳跳熊勋章", "舞舞兔勋章",
};
// Rows for sex 0 come first, then those for sex 1: sex 1 with choice 2 reads row 1 x 3 + 2 = 5.
constexpr const char* kSkinTones[] = {"正常", "褐色", "浅黑", "正常", "褐色", "浅黑"};
constexpr const char* kBodyShapes[] = {"偏瘦", "正常", "丰满", "偏瘦", "正常", "丰满"};
constexpr const char* kHairStyles[] = {"长发", "短发", "红发", "蓝发"};
constexpr const char* kTops[] = {"白色上衣", "蓝色上衣", "白色运动短衫", "红色运动短衫"};
constexpr const char* kTrousers[] = {"白色短裤", "红色短裤", "迷彩休闲裤", "黑色休闲裤"};
constexpr const char* kShoes[] = {"深色套鞋", "浅色套鞋", "红色鞋子", "蓝色鞋子"};

} // namespace

// The index is unsigned, so a negative number passed in turns into a huge one and also gives "".
const char* CNameTable::operator[](std::size_t index) const {
    return index < m_size ? plat::Gbk(m_utf8[index]) : "";
}

const CNameTable CardKindNames(kCardKinds);
const CNameTable StarSignNames(kStarSigns);
const CNameTable SkinToneNames(kSkinTones);
const CNameTable BodyShapeNames(kBodyShapes);
const CNameTable HairStyleNames(kHairStyles);
const CNameTable TopNames(kTops);
const CNameTable TrousersNames(kTrousers);
const CNameTable ShoesNames(kShoes);
