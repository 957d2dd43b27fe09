// The shop catalogue: name texts, categories, the caches and their damage, the exchange
// with the server and the lists it builds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/ShopCacheFormat.h"
#include "system/File.h"
#include "tests/data/ShopTestSupport.h"
#include "tools/shopkit/ShopKit.h"

namespace {

using plat::Gbk;
using test::SaleEntry;

// Shop records hold GBK text, while the literals here are UTF-8, so fields are converted before
// they are compared.
std::string Field(const char* gbk) {
    return plat::GbkToUtf8(gbk);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Truncation drops the old contents, so an empty vector leaves a file of zero bytes. The
    // damage test uses that for its empty caches.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void Reseal(std::vector<uint8_t>* file) {
    // The last byte of a cache file checks all bytes before it. A patched file has to be sealed
    // again, or it would be refused at the check byte and the damage under test would not be
    // reached. The file must not be empty.
    file->back() = shopcache::CheckByte(file->data(), file->size() - 1);
}

TEST(ShopNames, NameTextsGiveTagFlagsStyleAndName) {
    // In the first text, 12 before # is the tag, the part before ^ sets a brand flag, the words
    // before & and % set festive and new, the part before @ is the style, and the rest is the
    // name. A leading % stays in the name, but a leading # still sets tagged with an empty tag. In
    // the last row the style stops at 24 characters, 48 bytes, because a 49th byte would split a
    // character.
    const struct {
        const char* text;
        const char* tag;
        const char* style;
        const char* name;
        uint8_t tagged, firstBrand, secondBrand, festive, hot, oneYuan, isNew;
    } cases[] = {
        {"12#匡威^喜庆&最新%休闲时尚@运动鞋", "12", "休闲时尚", "运动鞋", 1, 1, 0, 1, 0, 0, 1},
        {"%运动鞋", "", "", "%运动鞋", 0, 0, 0, 0, 0, 0, 0},
        {"美年达^热销%帽子", "", "", "帽子", 0, 0, 1, 0, 1, 0, 0},
        {"一元%@裙", "", "", "裙", 0, 0, 0, 0, 0, 1, 0},
        {"#别的^x&y%z@名", "", "z", "名", 1, 0, 0, 0, 0, 0, 0},
        {"名字", "", "", "名字", 0, 0, 0, 0, 0, 0, 0},
        // A marker byte inside a double-byte character is no marker.
        {"\xe4\xb9\x80\xe7\x89\x8c", "", "", "乀牌", 0, 0, 0, 0, 0, 0, 0},
        // Parts cut into their fields: tag 9, style and name 49 bytes, whole characters.
        {"1234567890123#一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十@短",
         "123456789", "一二三四五六七八九十一二三四五六七八九十一二三四", "短", 1, 0, 0, 0, 0, 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ShopItemRecord r;
        // The parser works on GBK bytes, so the text is converted first; the marker inside a
        // double-byte character exists only in that encoding.
        CShopData::ParseNameText(Gbk(c.text), &r);
        EXPECT_EQ(Field(r.tag), c.tag);
        EXPECT_EQ(Field(r.style), c.style);
        EXPECT_EQ(Field(r.name), c.name);
        EXPECT_EQ(r.tagged, c.tagged);
        EXPECT_EQ(r.firstBrand, c.firstBrand);
        EXPECT_EQ(r.secondBrand, c.secondBrand);
        EXPECT_EQ(r.festive, c.festive);
        EXPECT_EQ(r.hot, c.hot);
        EXPECT_EQ(r.oneYuan, c.oneYuan);
        EXPECT_EQ(r.isNew, c.isNew);
    }
}

TEST(ShopNames, CategoriesAndSexes) {
    test::ShopWorld w;
    // These ids get their category from the kind table. 1010000 lies between ids that are placed
    // by range, yet its kind 2 decides.
    test::PutKinds({{1010000, 2}, {2100, 102}, {2200, 8}});
    // Both ends of some ranges are tested: 549999 still gives 201 and 550000 already 200. Id 777
    // has neither a range nor a kind and is unknown. Sex 2 fits both, as the searches further down
    // show.
    const struct {
        uint32_t id;
        uint32_t category;
        uint8_t sex;
    } cases[] = {
        {1000000, 41000, 2}, {1009999, 41000, 2}, {1030000, 42000, 2}, {1040000, 43000, 2},
        {1050000, 45000, 2}, {1090000, 44000, 2}, {100000, 21000, 2},  {250000, 24000, 2},
        {300000, 201, 1},    {549999, 201, 1},    {550000, 200, 0},    {600000, 14000, 2},
        {1010000, 2, 1},     {2100, 102, 0},      {2200, 8, 1},        {777, kUnknownCategory, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CShopData::GetCategory(c.id), c.category);
        EXPECT_EQ(CShopData::SexOf(c.category), c.sex);
    }
}

// Gives each test a shop world and a small kind table. Tests feed server answers to the current
// shop and compare the requests it sends, written as message id and argument. Fresh starts a new
// shop over the same folder, so only what reached the disk carries over, and later answers go to
// the new one.
class Shop : public ::testing::Test {
protected:
    void SetUp() override {
        test::PutKinds(
            {{2001, 2}, {2002, 2}, {2101, 102}, {2301, 50}, {2401, 8}, {1421, 2}, {3001, 5}});
    }
    // A catalogue from the server from scratch: the full sequence of an empty folder.
    void Download(const std::vector<SaleEntry>& entries,
                  const std::vector<test::SetPageEntry>& sets = {}) {
        // The order matters: loading asks for the version, the version answer asks for the item
        // pages, the last item page asks for the sets, and the last set page builds the lists.
        // Both caches are on disk afterwards.
        w.shop->LoadItemInfoCache();
        w.Feed(test::Version5013(7, 1));
        w.Feed(test::Page5015(entries, false));
        w.Feed(test::Sets5011(0, sets, false));
    }
    std::vector<uint32_t> Ids(uint32_t key) {
        std::vector<uint32_t> out;
        const CShopData::ItemList* list = w.shop->GetItemList(key);
        // A key without a list gives an empty result, just like an empty list; tests that need the
        // difference call GetItemList themselves.
        if (list) {
            for (const ShopItemRecord* r : *list) {
                out.push_back(r->itemId);
            }
        }
        return out;
    }
    std::vector<uint32_t> SetIds(uint32_t key) {
        std::vector<uint32_t> out;
        // The key must name an existing set list, since the pointer is used without a check.
        for (const ShopSetRecord* r : *w.shop->GetSetList(key)) {
            out.push_back(r->itemId);
        }
        return out;
    }

    test::ShopWorld w;
};

TEST_F(Shop, AFirstVisitDownloadsAndASecondReadsTheCache) {
    Download({{1, true, 2001, 0, 100, "12#热销%清纯@上衣"}, {2, true, 600002, 0, 500, "套装"}},
             {{600002, {2001, 0, 0, 0, 0, 0}}});
    EXPECT_EQ(w.Sent(), (std::vector<std::string>{"5012:0", "5014:0", "5010:0"}));
    EXPECT_EQ(w.builds, 1);
    EXPECT_TRUE(w.dir.Exists("iteminfo.dat"));
    EXPECT_TRUE(w.dir.Exists("setinfo.dat"));

    w.ClearSent();
    // A new shop over the same folder: everything it knows from here on comes from the two cache
    // files.
    CShopData& again = w.Fresh();
    again.LoadItemInfoCache();
    // The request now names the cached version 7 and not 0, which lets the server answer that
    // nothing is newer.
    EXPECT_EQ(w.Sent(), (std::vector<std::string>{"5012:7"}));
    w.Feed(test::Version5013(7, 1));
    EXPECT_EQ(w.Sent().size(), 1u) << "no 5014 for a current cache";
    EXPECT_EQ(w.builds, 2);
    // Id 600002 lies in the range of the sets, so it appears under Sets and not here.
    ASSERT_EQ(again.Items().size(), 1u);
    const ShopItemRecord& coat = *again.Items()[0];
    EXPECT_EQ(coat.key, 1u);
    EXPECT_EQ(coat.price, 100u);
    EXPECT_EQ(Field(coat.name), "上衣");
    EXPECT_EQ(Field(coat.style), "清纯");
    EXPECT_EQ(Field(coat.tag), "12");
    EXPECT_EQ(coat.hot, 1);
    EXPECT_EQ(coat.days, 7);
    EXPECT_EQ(coat.count, 0xFFFF);
    EXPECT_EQ(coat.sex, 1);
    EXPECT_EQ(coat.extra, 100) << "the extra byte is not cached";
    ASSERT_EQ(again.Sets().size(), 1u);
    EXPECT_EQ(again.Sets()[0]->rows[0].itemId, 2001u);
    EXPECT_EQ(Field(again.Sets()[0]->rows[0].name), "上衣");
    EXPECT_EQ(again.Sets()[0]->rows[1].itemId, 0u);
}

TEST_F(Shop, DamagedCachesFallBackToTheServer) {
    Download({{1, true, 2001}, {2, true, 600002}}, {{600002, {2001}}});
    const std::vector<uint8_t> items = ReadFile("iteminfo.dat");
    const std::vector<uint8_t> sets = ReadFile("setinfo.dat");
    // Takes the file by value, so the good originals stay intact for the other rows. Without
    // resealing, the patch itself is what the check byte catches.
    const auto patched = [](std::vector<uint8_t> f, std::size_t at, uint8_t v, bool reseal) {
        f[at] = v;
        if (reseal) {
            Reseal(&f);
        }
        return f;
    };
    // Bytes 8 to 11 hold the entry count. A count far beyond the file must end the reading at the
    // last whole entry and not cost the entries that are there.
    std::vector<uint8_t> hugeCount = patched(items, 8, 0xFF, true);
    hugeCount[11] = 0x7F;
    Reseal(&hugeCount);
    // The 12 header bytes, one whole entry of 152 bytes and 100 bytes of the second. The byte
    // added after them is a place for the check byte, which Reseal fills in.
    std::vector<uint8_t> shortEntry(items.begin(), items.begin() + 12 + 152 + 100);
    shortEntry.push_back(0);
    Reseal(&shortEntry);
    // A missing, unchecked or foreign item cache is dropped whole: nothing is read and version 0
    // is requested. Damage to the count or the tail keeps the whole entries and version 7. A bad
    // set cache is fetched again on its own, and that request goes out before the version request.
    const struct {
        const char* what;
        std::vector<uint8_t> items;
        std::vector<uint8_t> sets;
        bool removeItems;
        std::vector<std::string> sent;
        std::size_t itemsRead;
    } cases[] = {
        {"missing item cache", items, sets, true, {"5012:0"}, 0},
        {"empty item cache", {}, sets, false, {"5012:0"}, 0},
        {"bad check byte", patched(items, 20, 0x11, false), sets, false, {"5012:0"}, 0},
        {"format 2", patched(items, 0, 2, true), sets, false, {"5012:0"}, 0},
        {"huge count", hugeCount, sets, false, {"5012:7"}, 2},
        {"short last entry", shortEntry, sets, false, {"5012:7"}, 1},
        {"bad set check byte",
         items,
         patched(sets, 5, 0x22, false),
         false,
         {"5010:0", "5012:7"},
         2},
        {"no set cache", items, {}, false, {"5010:0", "5012:7"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("iteminfo.dat", c.items);
        WriteFile("setinfo.dat", c.sets);
        if (c.removeItems) {
            // Done after the writes, because WriteFile creates the file.
            std::remove("iteminfo.dat");
        }
        w.ClearSent();
        CShopData& shop = w.Fresh();
        shop.LoadItemInfoCache();
        EXPECT_EQ(w.Sent(), c.sent);
        EXPECT_EQ(shop.Items().size() + shop.Sets().size(), c.itemsRead);
    }
}

TEST_F(Shop, UnterminatedCacheTextsEndAtTheirFields) {
    w.shop->LoadItemInfoCache();
    w.Feed(test::Version5013(3, 1));
    w.Feed(test::Page5015({{1, true, 2001}, {2, true, 600002}}, false));
    w.Feed(test::Sets5011(0, {{600002, {2001}}}, false));
    // Fill the name, style and tag fields of the entry and a row name with letters.
    std::vector<uint8_t> items = ReadFile("iteminfo.dat");
    // A stored byte is the constant minus the plain byte, so writing k - 'a' makes the loader read
    // 'a'.
    const uint8_t k = shopcache::TransformConstant();
    // The range runs through name and style without a terminator between them. A loader that
    // trusted the text would let the name run on into the style; the checks want 49 letters from
    // each.
    for (std::size_t at = shopcache::kAtName; at < shopcache::kAtLevel; ++at) {
        items[12 + at] = static_cast<uint8_t>(k - 'a');
    }
    for (std::size_t at = shopcache::kAtTag; at < shopcache::kItemEntry; ++at) {
        items[12 + at] = static_cast<uint8_t>(k - '7');
    }
    Reseal(&items);
    WriteFile("iteminfo.dat", items);
    std::vector<uint8_t> sets = ReadFile("setinfo.dat");
    // The same for the first row's name in the set cache; it too must end at 49 letters.
    for (std::size_t at = 4 + 4 + 8; at < 4 + 4 + 60; ++at) {
        sets[at] = static_cast<uint8_t>(k - 'b');
    }
    Reseal(&sets);
    WriteFile("setinfo.dat", sets);

    CShopData& shop = w.Fresh();
    shop.LoadItemInfoCache();
    ASSERT_EQ(shop.Items().size(), 1u);
    EXPECT_EQ(std::string(shop.Items()[0]->name), std::string(49, 'a'));
    EXPECT_EQ(std::string(shop.Items()[0]->style), std::string(49, 'a'));
    EXPECT_EQ(std::string(shop.Items()[0]->tag), std::string(9, '7'));
    ASSERT_EQ(shop.Sets().size(), 1u);
    EXPECT_EQ(std::string(shop.Sets()[0]->rows[0].name), std::string(49, 'b'));
}

TEST_F(Shop, TheVersionAnswerDecidesWhatIsFetched) {
    Download({{1, true, 2001}});
    // The same version builds the lists from the cache at once. A new version with the changed
    // flag off keeps the records and saves them under the new number. With the flag on, the items
    // are requested from key 0 and nothing is built yet. The rows depend on their order: the third
    // asks with 8 because the second wrote that to disk.
    const struct {
        const char* what;
        uint32_t version;
        uint32_t changed;
        std::vector<std::string> sent;
        int builds;
    } cases[] = {
        {"cache current", 7, 1, {"5012:7"}, 1},
        {"version changed, records kept", 8, 0, {"5012:7"}, 1},
        {"catalogue changed", 9, 1, {"5012:8", "5014:0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.ClearSent();
        w.builds = 0;
        CShopData& shop = w.Fresh();
        shop.LoadItemInfoCache();
        w.Feed(test::Version5013(c.version, c.changed));
        EXPECT_EQ(w.Sent(), c.sent);
        EXPECT_EQ(w.builds, c.builds);
        EXPECT_EQ(shop.Version(), c.version);
    }
    // The kept records went to disk under version 8.
    w.ClearSent();
    // The third row took version 9 in memory only. No page followed, so the cache still says 8.
    w.Fresh().LoadItemInfoCache();
    EXPECT_EQ(w.Sent(), (std::vector<std::string>{"5012:8"}));
}

TEST_F(Shop, PagesWithdrawReplaceAndContinueFromTheLastKey) {
    w.shop->LoadItemInfoCache();
    w.Feed(test::Version5013(5, 1));
    w.Feed(test::Page5015({{10, true, 2001, 0, 1, "old"}, {11, true, 2002}}, true));
    // The last entry of the page is a withdrawal: the next request still names its key.
    w.Feed(test::Page5015({{10, true, 2001, 0, 2, "new"}, {99, false}, {11, false}}, true));
    // An empty last page is valid and moves the exchange on to the sets.
    w.Feed(test::Page5015({}, false));
    EXPECT_EQ(w.Sent(),
              (std::vector<std::string>{"5012:0", "5014:0", "5014:11", "5014:11", "5010:0"}));
    ASSERT_EQ(w.shop->Items().size(), 1u);
    EXPECT_EQ(Field(w.shop->Items()[0]->name), "new");
    // The value sent by the server; a record read from the cache would have 100 here.
    EXPECT_EQ(w.shop->Items()[0]->extra, 5);

    // Set pages continue from the page number the server sent.
    w.ClearSent();
    // An answer for page 4 with more to come asks for page 5. Page 9 is the last, so no request
    // follows it.
    w.Feed(test::Sets5011(4, {}, true));
    w.Feed(test::Sets5011(9, {}, false));
    EXPECT_EQ(w.Sent(), (std::vector<std::string>{"5010:5"}));
    EXPECT_EQ(w.shop->SetInfoPage(), 9u);
    // The lists are built once, after the last set page, and not for each page that arrives.
    EXPECT_EQ(w.builds, 1);
}

TEST_F(Shop, ListsMergeSortAndPlaceEntries) {
    Download({
        {1, true, 2001, 0, 300, "时尚@外套"},       // coat, 30 days later
        {2, true, 2001, 0, 100, "最新%外套"},       // second entry: merged, new flag carried
        {3, true, 2001, 1, 50, "外套"},             // other currency: its own item
        {4, true, 2001, 0, 1, "一元%外套"},         // one-yuan: its own item only there
        {5, true, 2002, 0, 10, "热销%清纯性感@衫"}, // hot, two styles
        {6, true, 2002, 0, 20, "热销%衫"},          // hot again: not the first, no hot entry
        {7, true, 2301, 0, 10, "连衣裙"},           // one-piece: the coat lists
        {8, true, 2401, 0, 10, "翅膀"},             // wings: no list, found by search
        {9, true, 1421, 0, 10, "特别"},             // excluded id
        {10, true, 777, 0, 10, "未知"},             // unknown id
        {11, true, 640002, 0, 10, "女套"},
        {12, true, 640003, 0, 10, "男套"},
        {13, true, 650000, 0, 10, "双套"},
        {14, true, 3001, 4, 10, "鞋"},        // currency 4
        {15, true, 100001, 0, 10, "药丸@药"}, // style words give 22000
    });
    const uint32_t style = CShopData::kStyleStep;
    EXPECT_EQ(Ids(2), (std::vector<uint32_t>{2001, 2301, 2002}));
    // Currency 1 has its own list, 255 above the one for currency 0, so entry 3 is not merged with
    // the first two.
    EXPECT_EQ(Ids(2 + 255), (std::vector<uint32_t>{2001}));
    EXPECT_EQ(Ids(11000 + 1), (std::vector<uint32_t>{2001}));
    // Both entries of 2002 are hot, but the item is listed once.
    EXPECT_EQ(Ids(12001), (std::vector<uint32_t>{2002}));
    // A style text may contain several known words. The one of 2002 has two, so it stands in two
    // style lists of the same tab.
    EXPECT_EQ(Ids(2 + style * 1), (std::vector<uint32_t>{2002}));
    EXPECT_EQ(Ids(2 + style * 3), (std::vector<uint32_t>{2002}));
    EXPECT_EQ(Ids(2 + style * 6), (std::vector<uint32_t>{2001}));
    EXPECT_EQ(Ids(50), Ids(2)) << "one-piece keys share the coat lists";
    EXPECT_EQ(Ids(1021), (std::vector<uint32_t>{3001}));
    EXPECT_EQ(Ids(22000), (std::vector<uint32_t>{100001}));
    EXPECT_EQ(Ids(22001), Ids(22000));
    // Set 650000 fits both sexes and comes first in both lists; the other two sets each appear in
    // one.
    EXPECT_EQ(SetIds(14000), (std::vector<uint32_t>{650000, 640002}));
    EXPECT_EQ(SetIds(14001), (std::vector<uint32_t>{650000, 640003}));

    const ShopItemRecord* coat = (*w.shop->GetItemList(2))[0];
    EXPECT_EQ(coat->key, 1u) << "the first entry keeps its place";
    EXPECT_EQ(coat->isNew, 1);
    ASSERT_EQ(coat->options[0].size(), 2u);
    // The options are ordered by price and not by arrival: 300 came first but stands second. The
    // record itself remains that of entry 1, with the new flag taken over from entry 2.
    EXPECT_EQ(coat->options[0][0].price, 100u);
    EXPECT_EQ(coat->options[0][1].price, 300u);
    const ShopItemRecord* oneYuan = (*w.shop->GetItemList(11001))[0];
    // The one-yuan entry is kept out of the coat's options, which is why those number two and not
    // three.
    EXPECT_EQ(oneYuan->options[0].size(), 1u);

    const struct {
        const char* keyword;
        uint8_t sex;
        uint8_t currency;
        std::vector<uint32_t> found;
    } searches[] = {
        {"翅膀", 1, 0, {2401}}, {"翅膀", 0, 0, {}},        {"特别", 1, 0, {1421}},
        {"未知", 0, 0, {777}},  {"外套", 1, 0xFF, {2001}}, {"外套", 1, 1, {}},
        {"套", 0, 0, {}},       {"药", 0, 0, {100001}},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.keyword);
        // The return value says whether there is a result, so it must agree with the list read
        // below.
        EXPECT_EQ(w.shop->SearchByKeyword(Gbk(s.keyword), s.sex, s.currency), !s.found.empty());
        std::vector<uint32_t> ids;
        for (const ShopItemRecord* r : w.shop->SearchResults()) {
            ids.push_back(r->itemId);
        }
        EXPECT_EQ(ids, s.found);
    }
}

TEST_F(Shop, TablesOfTabsFamiliesAndStyles) {
    const CShopData& s = *w.shop;
    // The last digit of a tab key is the sex: 2000 leads to category 102 and 2001 to 2. A key such
    // as 41001 has no other base and returns itself.
    EXPECT_EQ(s.TabBase(2000), 102u);
    EXPECT_EQ(s.TabBase(2001), 2u);
    EXPECT_EQ(s.TabBase(8001), 57u);
    EXPECT_EQ(s.TabBase(10000), 200u);
    EXPECT_EQ(s.TabBase(17000), 109u);
    EXPECT_EQ(s.TabBase(41001), 41001u);
    EXPECT_EQ(s.FamilyOf(150), 2000u);
    EXPECT_EQ(s.FamilyOf(16001), 16000u);
    EXPECT_EQ(s.FamilyOf(31000), 0u);
    ASSERT_EQ(s.StyleNames(5000).size(), 7u);
    EXPECT_EQ(Field(s.StyleNames(5000)[1].c_str()), "靴子");
    // A set list exists even for a key with both the currency and the style offset added, here 255
    // and nine style steps.
    EXPECT_NE(s.GetSetList(31001 + 255 + CShopData::kStyleStep * 9), nullptr);
    // Family 31000 has set lists, so asking for its items gives null and not an empty list.
    EXPECT_EQ(s.GetItemList(31000), nullptr);
}

TEST_F(Shop, BrokenAnswersChangeNothing) {
    Download({{1, true, 2001}}, {{600002, {2001}}});
    w.ClearSent();
    const std::vector<uint8_t> before = ReadFile("iteminfo.dat");
    const CMsg whole[] = {
        test::Version5013(8, 1),
        test::Page5015({{2, true, 2002}, {3, false}}, true),
        test::Sets5011(0, {{600002, {2002}}}, true),
    };
    for (const CMsg& m : whole) {
        // Feeds each proper prefix of the body, the empty one included. Some cuts fall behind
        // entries that are complete, so the shop must read the whole message before it applies any
        // of it.
        for (std::size_t n = 0; n < m.Body().size(); ++n) {
            SCOPED_TRACE(std::to_string(m.GetID()) + " cut at " + std::to_string(n));
            CMsg cut;
            cut.ID(m.GetID());
            cut.WriteData(m.Body().data(), n);
            EXPECT_FALSE(w.Feed(cut));
        }
    }
    // Counts beyond the body.
    CMsg huge;
    huge.ID(5015);
    // Announces 1073741824 entries, but the body ends a few bytes later.
    huge << uint32_t{0x40000000} << uint8_t{1} << uint32_t{2} << uint8_t{0};
    EXPECT_FALSE(w.Feed(huge));
    CMsg hugeSets;
    hugeSets.ID(5011);
    hugeSets << uint32_t{0} << uint32_t{0xFFFFFFFF} << uint8_t{0};
    EXPECT_FALSE(w.Feed(hugeSets));
    // The cut pages carried the flag for more to come, yet no follow-up request may go out. Items,
    // version and the cache file must also be as before.
    EXPECT_TRUE(w.Sent().empty());
    EXPECT_EQ(w.shop->Items().size(), 1u);
    EXPECT_EQ(w.shop->Version(), 7u);
    EXPECT_EQ(ReadFile("iteminfo.dat"), before);
}

} // namespace

namespace {

TEST(ShopProducts, DescriptionTextsAndTheirCountCheck) {
    shopkit::Source source;
    std::string error;
    // Product 5 is given twice; the later text wins.
    ASSERT_TRUE(shopkit::Parse("product id=5 text=old\nproduct id=6 text=鞋子\nproduct id=5 "
                               "text=new\n",
                               source, error))
        << error;
    const std::vector<uint8_t> index = shopkit::ProductIndex(source);
    std::vector<uint8_t> data = shopkit::ProductData(source);
    // Parsing adds to the map and does not clear it, so the entry for 9 must survive.
    std::map<uint32_t, std::string> texts{{9, "kept"}};
    ASSERT_TRUE(CShopData::ParseProductInfo(index, data, &texts));
    EXPECT_EQ(texts, (std::map<uint32_t, std::string>{{5, "new"}, {6, Gbk("鞋子")}, {9, "kept"}}));

    // A text filling its whole field ends there; a count beyond either file reads nothing.
    std::fill(data.end() - 128, data.end(), 'z');
    texts.clear();
    ASSERT_TRUE(CShopData::ParseProductInfo(index, data, &texts));
    EXPECT_EQ(texts[5], std::string(127, 'z'));
    texts.clear();
    // First the index is cut to 8 bytes, then the data lacks its last byte, then the index is too
    // short even for a count. The map stays empty in all three, so nothing is stored before the
    // sizes are checked.
    EXPECT_FALSE(CShopData::ParseProductInfo({index.begin(), index.begin() + 8}, data, &texts));
    EXPECT_FALSE(CShopData::ParseProductInfo(index, {data.begin(), data.end() - 1}, &texts));
    EXPECT_FALSE(CShopData::ParseProductInfo({1, 0}, data, &texts));
    EXPECT_TRUE(texts.empty());
}

} // namespace

namespace {

TEST(ShopProducts, TheSampleArchiveCarriesTheDescriptions) {
    // The archive has to be open while LoadProductInfo runs. It is closed before the checks, which
    // shows that the shop keeps the texts itself.
    CArcFile::StartArc((std::string(ZOR_BINARY_DIR) + "/sample/Datas").c_str());
    CShopData shop;
    shop.LoadProductInfo();
    CArcFile::EndArc();
    ASSERT_EQ(shop.ProductTexts().count(2001), 1u);
    EXPECT_EQ(shop.ProductTexts().at(2001), "A light jacket for warm evenings.");
    // The texts stay in GBK in the map, so this one needs converting; the ASCII text above is the
    // same in both encodings.
    EXPECT_EQ(shop.ProductTexts().at(2002), std::string(Gbk("清纯的衬衫。")));
}

} // namespace
