// Chat expressions: the table and the finder.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/ChatMgr.h"
#include "platform/text/Gbk.h"

namespace {

struct Found {
    std::string name;
    int first, last;
    bool operator==(const Found&) const = default;
};

std::vector<Found> Find(const std::string& text) {
    std::vector<CExpressionHit*> hits;
    CChatMgr::FindExpressions(text.c_str(), &hits);
    std::vector<Found> out;
    for (CExpressionHit* hit : hits) {
        EXPECT_NE(hit->anim, nullptr);
        EXPECT_EQ(hit->elapse, 200);
        out.push_back({hit->name, hit->first, hit->last});
        hit->ReleaseAnim();
        delete hit;
    }
    return out;
}

TEST(ChatExpressions, TheTableNamesEveryAnimationOnce) {
    ASSERT_EQ(CChatMgr::GetExpressionCount(), 48);
    std::string command;
    CChatMgr::GetExpressionCommand(0, command);
    EXPECT_EQ(command, plat::Gbk("/开始"));
    EXPECT_EQ(CChatMgr::GetExpressionAnim(0, false), "S_Expression2.an");
    EXPECT_EQ(CChatMgr::GetExpressionAnim(0, true), "L_Expression2.an");
    CChatMgr::GetExpressionCommand(48, command);
    EXPECT_EQ(command, "");
    std::set<std::string> names;
    for (int row = 0; row < 48; ++row) {
        names.insert(CChatMgr::GetExpressionAnim(row, false));
    }
    EXPECT_EQ(names.size(), 48u);
}

TEST(ChatExpressions, TheFinderMatchesAnyCaseAndSortsByPosition) {
    struct Case {
        std::string text;
        std::vector<Found> hits;
    } cases[] = {
        // 13 characters: the lower-case command of row 1 at 6, the upper-case one at 10.
        {"hello /go /GO", {{"S_Expression3.an", 6, 8}, {"S_Expression3.an", 10, 12}}},
        // Row 3 at 0 comes first although row 0 is searched first.
        {plat::Gbk("/是/开始"), {{"S_Expression13.an", 0, 2}, {"S_Expression2.an", 3, 7}}},
        {"no commands", {}},
        // The search stops once the text is shorter than two more commands.
        {"/go/go", {{"S_Expression3.an", 0, 2}, {"S_Expression3.an", 3, 5}}},
        {"/go/g", {{"S_Expression3.an", 0, 2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.text), c.hits) << c.text;
    }
    CChatMgr::FindExpressions("/go", nullptr); // nothing happens
}

} // namespace
