#include <algorithm>
#include <cstring>

#include "2DControl/CtlStatic.h"
#include "data/ChatMgr.h"
#include "platform/text/Gbk.h"
#include "system/Gbk936.h"

namespace {

struct ExpressionRow {
    const char* command; // UTF-8 here, GBK when used
    int number;          // of S_Expression<n>.an and L_Expression<n>.an
};

constexpr ExpressionRow kExpressions[] = {
    {"/开始", 2},      {"/GO", 3},      {"/问候", 4},    {"/是", 13},     {"/否", 6},
    {"/?", 15},        {"/!", 21},      {"/歌唱", 5},    {"/媚眼", 23},   {"/嘘", 17},
    {"/心", 26},       {"/小可怜", 25}, {"/愤怒", 11},   {"/流泪", 12},   {"/昏倒", 9},
    {"/打嗝", 8},      {"/打哈欠", 1},  {"/催促", 7},    {"/嘿嘿", 22},   {"/破碎的心", 24},
    {"/送花", 14},     {"/无聊", 16},   {"/有主意", 18}, {"/晕", 19},     {"/倒计时", 10},
    {"/点点点", 20},   {"/沮丧", 27},   {"/加油", 28},   {"/耍帅", 29},   {"/羡慕", 30},
    {"/再来一局", 31}, {"/抱一抱", 32}, {"/累", 33},     {"/爱你", 34},   {"/单挑", 35},
    {"/烦", 36},       {"/寒", 37},     {"/换歌", 38},   {"/换场景", 39}, {"/无奈", 40},
    {"/节日快乐", 41}, {"/夸奖", 42},   {"/路过", 43},   {"/烧香", 44},   {"/撞墙", 45},
    {"/摊煎饼", 46},   {"/委屈", 47},   {"/我吐", 48},
};
constexpr int kExpressionCount = static_cast<int>(std::size(kExpressions));
static_assert(kExpressionCount == 48);

} // namespace

CExpressionHit::CExpressionHit() : anim(new Ctl2D::CCtlStatic) {}

CExpressionHit::~CExpressionHit() {
    ReleaseAnim();
}

void CExpressionHit::ReleaseAnim() {
    delete anim;
    anim = nullptr;
}

int CChatMgr::GetExpressionCount() {
    return kExpressionCount;
}

void CChatMgr::GetExpressionCommand(int index, std::string& out) {
    out = index >= 0 && index < kExpressionCount ? plat::Gbk(kExpressions[index].command) : "";
}

std::string CChatMgr::GetExpressionAnim(int index, bool large) {
    if (index < 0 || index >= kExpressionCount) {
        return "";
    }
    return std::string(large ? "L" : "S") + "_Expression" +
           std::to_string(kExpressions[index].number) + ".an";
}

void CChatMgr::FindExpressions(const char* text, std::vector<CExpressionHit*>* hits) {
    if (hits == nullptr) {
        return;
    }
    hits->clear();
    if (text == nullptr) {
        return;
    }
    // Letters are compared upper-cased; double-byte characters are left as they are.
    std::string upper = text;
    MbsUpr(upper.data());
    for (int row = 0; row < kExpressionCount; ++row) {
        const std::string command = plat::Gbk(kExpressions[row].command);
        const std::size_t n = command.size();
        std::size_t from = 0;
        while (true) {
            const std::size_t p = upper.find(command, from);
            if (p == std::string::npos) {
                break;
            }
            auto* hit = new CExpressionHit;
            hit->name = GetExpressionAnim(row, false);
            hit->first = static_cast<int>(p);
            hit->last = static_cast<int>(p + n - 1);
            hits->push_back(hit);
            from = p + n;
            if (upper.size() < p + 2 * n) {
                break;
            }
        }
    }
    std::stable_sort(
        hits->begin(), hits->end(),
        [](const CExpressionHit* a, const CExpressionHit* b) { return a->first < b->first; });
}
