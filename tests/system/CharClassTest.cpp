// Character classes for word breaking, and the text-object map's ownership.
#include <gtest/gtest.h>

#include "system/CharClass.h"
#include "system/TextObjectMap.h"

namespace {

TEST(CharClass, AsciiWordsAreSingleBytesOtherThanBlankAndTab) {
    // The byte's value alone decides: anything below 0x80 except blank and tab is a word
    // character, so newline and 0x7F count too. 0x80 and 0xB0 are neither space nor word.
    const struct {
        unsigned char c;
        bool space;
        bool word;
    } cases[] = {{'A', false, true},   {'7', false, true},  {'!', false, true},
                 {' ', true, false},   {'\t', true, false}, {0xB0, false, false},
                 {0x80, false, false}, {0x7F, false, true}, {'\n', false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(CCharClass::IsSpace(c.c), c.space) << int{c.c};
        EXPECT_EQ(CCharClass::IsAsciiWordChar(c.c), c.word) << int{c.c};
    }
}

class CountedObject : public CTextObject {
public:
    // Objects add themselves to the test's counter and take themselves off when destroyed, so the
    // counter must outlive the map.
    explicit CountedObject(int* live) : m_live(live) { ++*m_live; }
    ~CountedObject() override { --*m_live; }

private:
    int* m_live;
};

TEST(TextObjectMap, DeletingTheMapDeletesEveryObjectOfEveryList) {
    int live = 0;
    {
        // The constructor publishes the map in the global and its destructor clears it, hence the
        // inner scope.
        CTextObjectMap empty;
        EXPECT_EQ(g_pTextObjectMap, &empty);
        EXPECT_EQ(empty.BucketCount(), 100u);
        EXPECT_EQ(empty.Count(), 0u);
    }
    EXPECT_EQ(g_pTextObjectMap, nullptr);
    {
        CTextObjectMap map;
        map.Add("a", new CountedObject(&live));
        map.Add("a", new CountedObject(&live));
        map.Add("b", new CountedObject(&live));
        // Count is of distinct keys: three objects under two keys give 2.
        EXPECT_EQ(map.Count(), 2u);
        ASSERT_NE(map.Find("a"), nullptr);
        EXPECT_EQ(map.Find("a")->size(), 2u);
        EXPECT_EQ(map.Find("c"), nullptr);
        EXPECT_EQ(live, 3);
    }
    EXPECT_EQ(live, 0);
}

} // namespace
