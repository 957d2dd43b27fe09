// The profile card's page: the fill of labels, bars and pictures from one record, the
// buttons by whose card it is, the medal pages and the puzzles with their merge.
#include <cstdio>
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTab.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/LevelExpTable.h"
#include "data/MsgReader.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/NameTables.h"
#include "state/ScreenUi.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "system/UIPicMgr.h"

using screenui::Enable;
using screenui::Find;
using screenui::Named;

namespace {

constexpr const char* kPageWho = "CPlayerInformationDlg::OnNetMessage";
// The slot of a control's event lists that InitPage appends OnMerge to, for the eight puzzle
// buttons.
constexpr int kPageClickList = 2;
// Length of the charm and luck icon rows, and also the highest picture number for the MVP badge,
// whose pictures therefore run from 0 to 24.
constexpr int kIcons = 24;
// Bars run from 0 to 99, so a share of 100 percent is shown as 99.
constexpr int kBarMax = 99;
constexpr uint32_t kBarColour = 0xff990497;
constexpr uint32_t kTierTipColour = 0xff6011c2;
constexpr int32_t kTopLevel = 180;
constexpr int32_t kTiers = 100;
// A half-open range: 200000 up to 200999 count as card backgrounds, 201000 no longer does.
constexpr int32_t kBackgroundFirst = 200000;
constexpr int32_t kBackgroundEnd = 201000;
constexpr int32_t kFirstMedal = 1000001;
// The first medal page holds medals 1 to 12, the second the remaining 13 and 14.
constexpr int kPagedMedals = 12;
// InitPage hides these once and FillPage does not show them again, so a control listed here stays
// off the card.
constexpr const char* kHiddenPageControls[] = {
    "exp",         "costenergy_key", "costenergy_twt", "pro_weight", "nextawardtime", "onlinetime",
    "zazevavtime", "address",        "zaixiantime",    "luckvalue",  "winrate",       "hitrate",
    "perfectrate", "goodrate",       "badrate",        "missrate",   "familyoffer",   "privity",
    "duanweidian", "duanwei",        "weeklywin",      "bestscore"};
// File name stems indexed by couple level minus one. FillPage adds the layer's ending, so level 2
// gives 202002_CoupleBack2_B.an and 202002_CoupleBack2_F.an.
constexpr const char* kCoupleBackNames[] = {
    "202001_CoupleBack1_", "202002_CoupleBack2_", "202003_CoupleBack3_", "202004_CoupleBack4_",
    "202005_CoupleBack5_", "202006_CoupleBack6_", "202007_CoupleBack7_"};

// Puzzles 0 to 6 have six pieces, puzzle 7 has twelve. PieceItem's numbering and the completeness
// test in ShowPuzzles depend on these counts.
int PiecesOf(int puzzle) {
    return puzzle < 7 ? 6 : 12;
}

// Items are numbered without gaps: puzzle 2, piece 3 is 1000100 + 12 + 3 = 1000115, and puzzle 6
// ends at 1000141. Puzzle 7 therefore starts at 1000142 and ends at 1000153.
int32_t PieceItem(int puzzle, int piece) {
    return puzzle < 7 ? 1000100 + 6 * puzzle + piece : 1000142 + piece;
}

ProfileUi::Name<Ctl2D::CCtlStatic> Piece(int puzzle, int piece) {
    return {"PinTu%d_%d", puzzle, piece};
}

std::string PieceName(int puzzle, int piece) {
    return Piece(puzzle, piece).Text();
}

// The tier point table: P[0] = P[1] = 0, P[n] = 100 x (n x n - n + 1).
int64_t TierPoints(int32_t tier) {
    // Widening the first factor makes the whole product 64-bit. P[2] is 300 and P[3] is 700, so
    // tier 2 spans 400 points.
    return tier < 2 ? 0 : 100 * (int64_t{tier} * tier - tier + 1);
}

// A share of a whole as a bar value: truncated, clamped into the bar before it is an integer.
int32_t BarShare(double part, double whole) {
    if (whole == 0.0) {
        return 0;
    }
    const double v = part / whole * 100.0;
    // Written as a negated comparison so that a NaN also ends here instead of reaching the integer
    // cast.
    if (!(v > 0.0)) {
        return 0;
    }
    // The cap comes before the cast because converting a double outside the int range is
    // undefined. 2 of 3 gives 66, 3 of 3 gives 100 and is capped to 99.
    return v >= kBarMax ? kBarMax : static_cast<int32_t>(v);
}

void SetBar(ProfileUi::Name<Ctl2D::CCtlProgressBar> name, int32_t value) {
    if (auto* bar = ProfileUi::Find<Ctl2D::CCtlProgressBar>(name)) {
        bar->SetPos(value < 0 ? 0 : (value > kBarMax ? kBarMax : value));
    }
}

// A bar keeps its percentage in a caption label of its own.
void StyleProfileBarCaption(ProfileUi::Name<Ctl2D::CCtlProgressBar> name) {
    auto* bar = ProfileUi::Find<Ctl2D::CCtlProgressBar>(name);
    if (bar != nullptr && bar->m_caption != nullptr) {
        bar->m_caption->m_textColour = kBarColour;
        bar->m_caption->SetBold(); // a weight alone keeps the font taken at creation
    }
}

// Shows picture (folder + name) on a static control; a name the folder lacks shows nothing.
void SetPagePicture(ProfileUi::Name<Ctl2D::CCtlStatic> control, const std::string& folder,
                    const std::string& name) {
    // A missing control, a control without a background or a missing picture manager leaves
    // everything as it was, so callers need no checks of their own.
    auto* c = ProfileUi::Find<Ctl2D::CCtlStatic>(control);
    Ctl2D::CEftAnimation* bg = c != nullptr ? c->GetBackground() : nullptr;
    if (bg == nullptr || g_pUIPicMgr == nullptr) {
        return;
    }
    // The item folder only for this picture: later look-ups keep their own folder.
    const std::string before = GetCurrentUIFolder();
    SetCurrentUIFolder(folder);
    bg->SetPicture(g_pUIPicMgr->GetPicture((folder + name).c_str()));
    SetCurrentUIFolder(before);
}

void SetItemPicture(ProfileUi::Name<Ctl2D::CCtlStatic> control, const std::string& folder,
                    int32_t item) {
    // Goes from item number to picture through the dress table: the entry's modelName is the file
    // name looked up in the folder.
    SetPagePicture(control, folder, GetDressTable().Get(item).modelName);
}

void SetNumber(ProfileUi::Name<Ctl2D::CCtlNumLabel> name, int32_t value) {
    if (auto* n = ProfileUi::Find<Ctl2D::CCtlNumLabel>(name)) {
        n->SetValue(value);
    }
}

void PageText(ProfileUi::Name<Ctl2D::CCtlLabel> name, const char* text) {
    ProfileUi::SetText(name, text);
}

} // namespace

// Puts the page into its blank state. FillPage only enables the buttons of owned medals and
// ShowPuzzles only reveals what a nonzero mask holds, so both build on everything being hidden or
// disabled here first.
void CPlayerInformationDlg::InitPage() {
    for (int i = 1; i <= kIcons; ++i) {
        screenui::Show(Named("Charm%d", i), false);
        screenui::Show(Named("lucky%d", i), false);
        screenui::Show(Named("duanwei%d", i), false);
    }
    for (int i = 1; i <= kMedals; ++i) {
        Enable(Named("BtnXunzhang%d", i), false);
        // Buttons count from 1 but the name table from 0, so BtnXunzhang1 takes entry 0.
        screenui::SetTip(Named("BtnXunzhang%d", i), StarSignNames[static_cast<std::size_t>(i - 1)]);
    }
    for (int k = 0; k < kPuzzles; ++k) {
        screenui::Show(Named("PinTuTabCheck%d", k), false);
        screenui::Show(Named("PinTuComplete%d", k), false);
        screenui::Show(Named("PinTuNotComplete%d", k), false);
        screenui::Show(Named("PinTu%d", k), false);
        screenui::Bind(Named("PinTu%d", k), kPageClickList,
                       MakeMemberDelegate(this, &CPlayerInformationDlg::OnMerge));
        SetNumber({"Complete%d", k}, 0);
        SetNumber({"All%d", k}, 0);
        // Every piece gets its picture now, while hidden. ShowPuzzles and OnMergeConfirm then only
        // switch visibility.
        for (int j = 0; j < PiecesOf(k); ++j) {
            screenui::Show(PieceName(k, j), false);
            SetItemPicture(Piece(k, j), "MatchItems\\", PieceItem(k, j));
        }
    }
    // ShowMedalPage reads the pushed state of xunzhang0 to pick the page, so a page must be
    // selected before the first fill.
    ProfileUi::SetPushed("xunzhang0", true);
    ProfileUi::SetPushed("xunzhang1", false);
    for (const char* hidden : kHiddenPageControls) {
        screenui::Show(hidden, false);
    }
    for (const char* back :
         {"CoupleBack", "CoupleBack1", "CoupleBack2", "CoupleBack3", "CoupleFore"}) {
        screenui::Show(back, false);
    }
    for (auto bar : ProfileUi::Names<Ctl2D::CCtlProgressBar>{
             "pro_exp", "pro_winrate", "pro_hitrate", "pro_perfectrate", "pro_goodrate",
             "pro_badrate", "pro_missrate", "pro_duanwei"}) {
        if (auto* b = ProfileUi::Find<Ctl2D::CCtlProgressBar>(bar)) {
            // The range is set before the position, so that the first SetPos already works within
            // 0 to 99.
            b->m_min = 0;
            b->m_max = kBarMax;
            b->SetPos(0);
        }
        StyleProfileBarCaption(bar);
    }
}

// Two questions steer the fill: IsOwn decides which buttons and fields can be used, and whether
// the record is m_shown itself decides on the dialog's own edit values and the card background.
// Bars, icons, medals and puzzles are taken from whichever record is passed.
void CPlayerInformationDlg::FillPage(const CPlayerInfo* record) {
    if (record == nullptr) {
        return;
    }
    const CPlayerInfo& r = *record;
    // Compares addresses, not contents: a copy of the shown record would be treated like the
    // partner's.
    const bool shownRecord = record == &m_shown;
    char text[64];
    Enable("Confirm", true);
    const char* boxes[] = {"OpenBill", "OpenInvite", "OpenInfo"};
    const char* edits[] = {"age_edit", "city_edit", "QQ_edit", "constellation_edit"};
    // An age of 0 stands for no entry and leaves the field empty.
    const std::string age = r.age != 0 ? std::to_string(r.age) : std::string();
    // The first two boxes are inverted: OpenBill and OpenInvite are pushed unless the record holds
    // 1, while OpenInfo is pushed only when it holds 1.
    auto showRecordDetails = [&]() {
        ProfileUi::SetPushed("OpenBill", r.openBill != 1);
        ProfileUi::SetPushed("OpenInvite", r.openInvite != 1);
        ProfileUi::SetPushed("OpenInfo", r.openInfo == 1);
        ProfileUi::SetEditText("age_edit", age.c_str());
        ProfileUi::SetEditText("city_edit", r.city);
        ProfileUi::SetEditText("QQ_edit", r.qqText);
        ProfileUi::SetEditText("constellation_edit", r.constellation);
    };
    if (IsOwn(r)) {
        for (const char* c : boxes) {
            Enable(c, true);
        }
        for (const char* c : edits) {
            Enable(c, true);
        }
        for (const char* c :
             {"Radar", "Dialog", "SendMail", "AddFriend", "DelFriend", "AddEnemy", "DelEnemy"}) {
            Enable(c, false);
            screenui::Show(c, false);
        }
        // On the own card the boxes and fields come from the dialog's members rather than the
        // record. The first two members count refusals, so a zero means pushed.
        if (shownRecord) {
            ProfileUi::SetPushed("OpenBill", m_refuseBills == 0);
            ProfileUi::SetPushed("OpenInvite", m_refuseInvites == 0);
            ProfileUi::SetPushed("OpenInfo", m_openDetails != 0);
            ProfileUi::SetEditText("age_edit", m_age.c_str());
            ProfileUi::SetEditText("city_edit", m_city.c_str());
            ProfileUi::SetEditText("QQ_edit", m_qq.c_str());
            ProfileUi::SetEditText("constellation_edit", m_constellation.c_str());
        } else {
            // The own record reached through another object than m_shown, for example as the shown
            // player's partner, is read-only: the controls enabled above are disabled again.
            showRecordDetails();
            for (const char* c : boxes) {
                Enable(c, false);
            }
            for (const char* c : edits) {
                Enable(c, false);
            }
        }
    } else {
        for (const char* c : boxes) {
            Enable(c, false);
        }
        for (const char* c : edits) {
            Enable(c, false);
        }
        for (const char* c : {"Radar", "Dialog", "SendMail"}) {
            Enable(c, true);
            screenui::Show(c, true);
        }
        // Add and delete share one state, so exactly one button of each pair is visible and
        // usable, for friends and for the black list alike.
        const bool isFriend = r.isFriend != 0;
        Enable("DelFriend", isFriend);
        screenui::Show("DelFriend", isFriend);
        Enable("AddFriend", !isFriend);
        screenui::Show("AddFriend", !isFriend);
        const bool enemy = r.isBlacklisted != 0;
        Enable("DelEnemy", enemy);
        screenui::Show("DelEnemy", enemy);
        Enable("AddEnemy", !enemy);
        screenui::Show("AddEnemy", !enemy);
        showRecordDetails();
    }

    // Experience: outside the level table the bar is empty below and full above.
    int32_t exp = 0;
    // Level 180 itself still goes through the table, which is then asked for level 181 as the end
    // of the span. Only levels above it skip the look-up.
    if (r.level > kTopLevel) {
        exp = kBarMax;
    } else if (r.level >= 1) {
        // The bar shows progress within the level, not total experience. If the level starts at
        // 1000 and the next at 3000, an experience of 1500 gives 500 of 2000, so 25.
        const int64_t start = LevelExp(r.level);
        exp = BarShare(static_cast<double>(int64_t{r.experience} - start),
                       static_cast<double>(LevelExp(r.level + 1) - start));
    }
    SetBar("pro_exp", exp);

    // Only the picture number is clamped; the tip keeps the real count. 30 MVPs show
    // PlayerMvp24.an with the tip "MVP: 30".
    const int32_t mvp = r.mvpCount < 0 ? 0 : (r.mvpCount > kIcons ? kIcons : r.mvpCount);
    std::snprintf(text, sizeof text, "PlayerMvp%d.an", mvp);
    SetPagePicture("mvp", "PlayerInformationDlg\\", text);
    std::snprintf(text, sizeof text, "MVP: %d", r.mvpCount);
    screenui::SetTip("mvp", text);

    // One icon per point of charm up to 24. Setting every icon on each fill also switches off
    // those left from a record with more.
    const int32_t charm = r.charm < 0 ? 0 : (r.charm > kIcons ? kIcons : r.charm);
    for (int i = 1; i <= kIcons; ++i) {
        screenui::Show(Named("Charm%d", i), i <= charm);
    }
    std::snprintf(text, sizeof text, "%s: %d", plat::Gbk("魅力值"), r.charm);
    screenui::SetTip("charmlabel", text);

    // 1/999 held as a float, widened, as the game's icons count.
    const double luckFactor = static_cast<double>(1.0f / 999.0f);
    // A luck of 500 gives about 12.01, so 12 icons. The float factor lies slightly below 1/999, so
    // 999 ends just under 24 and lights 23 icons, while 1000 lights all 24.
    const double luckIcons = r.luck < 1 ? 0.0 : r.luck * luckFactor * kIcons;
    const int luck = luckIcons >= kIcons ? kIcons : static_cast<int>(luckIcons);
    for (int i = 1; i <= kIcons; ++i) {
        screenui::Show(Named("lucky%d", i), i <= luck);
    }
    std::snprintf(text, sizeof text, "%s: %d", plat::Gbk("幸运值"), int{r.luck});
    screenui::SetTip("luckylabel", text);

    if (r.familyPost != 0) {
        ProfileUi::SetText("familyname", r.familyName);
    }
    std::snprintf(text, sizeof text, "%d", r.familyContribution);
    PageText("offer", text);
    std::snprintf(text, sizeof text, plat::Gbk("     %d胜          %d负"), r.wins, r.losses);
    PageText("performance", text);
    // Positions count from 1; zero or less gets the text for being outside the ranking.
    if (r.rankPosition >= 1) {
        std::snprintf(text, sizeof text, "%d", r.rankPosition);
        PageText("rank", text);
    } else {
        PageText("rank", plat::Gbk("排行榜外"));
    }

    // Draws count as games here although the label above lists only wins and losses. Widening the
    // first operand makes the whole sum 64-bit, and a player without games gets a zero share from
    // BarShare.
    const double games = static_cast<double>(int64_t{r.wins} + r.draws + r.losses);
    const double notes =
        static_cast<double>(int64_t{r.perfectCount} + r.coolCount + r.goodCount + r.missCount);
    SetBar("pro_winrate", BarShare(r.wins, games));
    // Bar names and record fields are shifted: pro_goodrate takes coolCount and pro_badrate takes
    // goodCount. With 60 perfect, 20 cool, 10 good and 10 missed notes the bars read hit 80,
    // perfect 60, good 20, bad 10 and miss 10.
    SetBar("pro_hitrate",
           BarShare(static_cast<double>(int64_t{r.perfectCount} + r.coolCount), notes));
    SetBar("pro_perfectrate", BarShare(r.perfectCount, notes));
    SetBar("pro_goodrate", BarShare(r.coolCount, notes));
    SetBar("pro_badrate", BarShare(r.goodCount, notes));
    SetBar("pro_missrate", BarShare(r.missCount, notes));

    // Tier: below 0 empty, from 100 full, a zero step (tier 0) at the minimum.
    int32_t tier = 0;
    if (r.danGrade >= kTiers) {
        tier = kBarMax;
    } else if (r.danGrade >= 0) {
        // Progress within the tier: at tier 2 with 500 points, 200 of the 400 between 300 and 700
        // are done, so the bar stands at 50.
        const int64_t from = TierPoints(r.danGrade);
        tier = BarShare(static_cast<double>(int64_t{r.danPoints} - from),
                        static_cast<double>(TierPoints(r.danGrade + 1) - from));
    }
    SetBar("pro_duanwei", tier);
    std::snprintf(text, sizeof text, "%d", r.weeklyScore);
    PageText("weeklyscore", text);
    std::snprintf(text, sizeof text, "LV: %d", r.danGrade);
    PageText("duanweitip", text);
    if (auto* l = ProfileUi::Find<Ctl2D::CCtlLabel>("duanweitip")) {
        l->m_textColour = kTierTipColour;
        l->m_hAlign = 2;
        l->SetBold();
    }

    if (r.partnerName[0] == '\0') {
        for (const char* c :
             {"CoupleBack", "CoupleBack1", "CoupleBack2", "CoupleBack3", "CoupleFore"}) {
            screenui::Show(c, false);
        }
        // Clearing the flag lets the next record with a partner load its pictures again.
        m_coupleBackgroundShown = false;
    } else if (!m_coupleBackgroundShown && r.coupleLevel >= 1 && r.coupleLevel <= 7) {
        const std::string base = kCoupleBackNames[r.coupleLevel - 1];
        const std::string folder = kItemFolder;
        SetPagePicture("CoupleBack", folder, base + "B.an");
        SetPagePicture("CoupleFore", folder, base + "F.an");
        screenui::Show("CoupleBack", true);
        screenui::Show("CoupleFore", true);
        const bool layered = r.coupleLevel == 7;
        for (int i = 1; i <= 3; ++i) {
            // Only level 7 has three further layers, B1.an to B3.an. For the other levels the
            // layer controls are hidden, so no picture is looked up for them.
            if (layered) {
                SetPagePicture({"CoupleBack%d", i}, folder, base + Named("B%d.an", i));
            }
            screenui::Show(Named("CoupleBack%d", i), layered);
        }
        m_coupleBackgroundShown = true;
    }

    // Only the shown player's record drives the card background. Filling the page with the partner
    // leaves it untouched.
    if (shownRecord) {
        const int32_t back = r.functionItems[0].itemId;
        if (back >= kBackgroundFirst && back < kBackgroundEnd) {
            SetItemPicture("CharBack", kItemFolder, back);
            screenui::Show("CharBack", true);
            m_backgroundShown = true;
        } else {
            screenui::Show("CharBack", false);
        }
    }

    // Bit k stands for medal k + 1. The mask has to be stored before ShowMedalPage, which reads
    // the member and not the record.
    m_medals = m_medalsCopy = static_cast<uint16_t>(r.profileShort);
    for (int k = 0; k < kMedals; ++k) {
        if ((m_medals >> k) & 1u) {
            // Bit 0 puts item 1000001 on AvtXunzhang1, bit 13 puts item 1000014 on AvtXunzhang14.
            SetItemPicture({"AvtXunzhang%d", k + 1}, "MatchItems\\", kFirstMedal + k);
            Enable(Named("BtnXunzhang%d", k + 1), true);
        }
    }
    ShowMedalPage(false);
    ShowPuzzles(r);
}

void CPlayerInformationDlg::OnMedalPage(uintptr_t, uintptr_t control, uintptr_t) {
    // The event carries the control's address as an IControl, so the found control is converted to
    // that base first; a base subobject may have a different address than the whole object.
    const bool second = reinterpret_cast<Ctl2D::IControl*>(control) ==
                        static_cast<Ctl2D::IControl*>(Find("xunzhang1"));
    // Both tabs are set by hand so that exactly one is pushed, and before ShowMedalPage, which
    // reads xunzhang0.
    ProfileUi::SetPushed("xunzhang0", !second);
    ProfileUi::SetPushed("xunzhang1", second);
    ShowMedalPage(true);
}

// With hideFirst, used on a tab click, the traces of the other page are cleared first. FillPage
// passes false because it has just set the owned medals' pictures and buttons itself.
void CPlayerInformationDlg::ShowMedalPage(bool hideFirst) {
    const bool first = ProfileUi::IsPushed("xunzhang0");
    if (hideFirst) {
        for (int k = 1; k <= kMedals; ++k) {
            screenui::Show(Named("AvtXunzhang%d", k), false);
            // Re-enables every owned medal, whichever page it is on. The branch below then
            // disables the page that is not shown, so only owned medals of the visible page remain
            // clickable.
            if ((m_medals >> (k - 1)) & 1u) {
                Enable(Named("BtnXunzhang%d", k), true);
            }
        }
    }
    if (first) {
        for (int k = kPagedMedals + 1; k <= kMedals; ++k) {
            screenui::Show(Named("AvtXunzhang%d", k), false);
            Enable(Named("BtnXunzhang%d", k), false);
        }
        for (int k = 1; k <= kPagedMedals; ++k) {
            screenui::Show(Named("AvtXunzhang%d", k), true);
        }
    } else {
        if (hideFirst) {
            for (int k = 1; k <= kPagedMedals; ++k) {
                Enable(Named("BtnXunzhang%d", k), false);
            }
        }
        for (int k = kPagedMedals + 1; k <= kMedals; ++k) {
            screenui::Show(Named("AvtXunzhang%d", k), true);
        }
    }
}

void CPlayerInformationDlg::ShowPuzzles(const CPlayerInfo& r) {
    const bool own = IsOwn(r);
    for (int k = 0; k < kPuzzles; ++k) {
        // One bit per piece. An empty mask skips the puzzle, whose tab mark then stays as InitPage
        // or OnMergeConfirm left it, hidden.
        const uint16_t mask = r.badgeValues[k];
        if (mask == 0) {
            continue;
        }
        screenui::Show(Named("PinTuTabCheck%d", k), true);
        int count = 0;
        for (int j = 0; j < PiecesOf(k); ++j) {
            // Only the puzzle's own pieces are tested, so higher bits do not count. A mask of 5
            // shows pieces 0 and 2 and the numbers 2 and 6; a six-piece puzzle is complete with
            // the low bits 0x3F.
            if ((mask >> j) & 1u) {
                screenui::Show(PieceName(k, j), true);
                ++count;
            }
        }
        SetNumber({"Complete%d", k}, count);
        SetNumber({"All%d", k}, PiecesOf(k));
        screenui::Show(Named("PinTuNotComplete%d", k), true);
        if (count == PiecesOf(k)) {
            screenui::Show(Named("PinTuComplete%d", k), true);
            // Merging is offered only on the own card. BtnDuiHuanGray is one control shared by all
            // puzzles; ownership is the same throughout the loop, so several complete puzzles
            // agree on its state.
            if (own) {
                screenui::Show(Named("PinTu%d", k), true);
                screenui::Show("BtnDuiHuanGray", false);
            } else {
                screenui::Show("BtnDuiHuanGray", true);
            }
        }
    }
    // Must follow the loop, since the tab is picked by which marks are visible.
    SelectPuzzleTab();
}

void CPlayerInformationDlg::SelectPuzzleTab() {
    auto* tab = ProfileUi::Find<Ctl2D::CCtlTab>("PinTuTab");
    if (tab == nullptr) {
        return;
    }
    // The lowest puzzle with a visible mark wins. With none left, all pages are hidden.
    for (int k = 0; k < kPuzzles; ++k) {
        // The mark's own flag: the page holding the tabs may be hidden.
        Ctl2D::CCtlBase* mark = Find(Named("PinTuTabCheck%d", k));
        if (mark != nullptr && mark->IsVisible()) {
            tab->SelectTab(k);
            return;
        }
    }
    tab->HideAllPages();
}

// One handler serves all eight buttons and finds the puzzle by comparing the sender with each
// button.
void CPlayerInformationDlg::OnMerge(uintptr_t, uintptr_t control, uintptr_t) {
    for (int k = 0; k < kPuzzles; ++k) {
        if (reinterpret_cast<Ctl2D::IControl*>(control) !=
            static_cast<Ctl2D::IControl*>(Find(Named("PinTu%d", k)))) {
            continue;
        }
        // The request is prepared here but sent only by OnMergeConfirm. A fresh message drops the
        // content of an earlier request that was not confirmed.
        m_mergeRequest = CMsg();
        m_mergeRequest.ID(3502) << static_cast<uint8_t>(k);
        m_mergeIndex = static_cast<uint8_t>(k);
        if (CNoticeBoxDlg* box = screenui::Box(3, "确定要合并该碎片吗?")) {
            box->m_results.Append(MakeMemberDelegate(this, &CPlayerInformationDlg::OnMergeConfirm));
        }
        return;
    }
}

void CPlayerInformationDlg::OnMergeConfirm(int result) {
    // Only result 1 goes ahead. The index test also stops kNoMerge, the value before the first
    // click on a merge button.
    if (result != 1 || m_mergeIndex >= kPuzzles) {
        return;
    }
    const int k = m_mergeIndex;
    screenui::Send(m_mergeRequest, 1);
    // The puzzle is taken off the card at once, without waiting for the reply; OnMergeReply then
    // asks for the own record again.
    screenui::Show(Named("PinTuTabCheck%d", k), false);
    screenui::Show(Named("PinTuComplete%d", k), false);
    screenui::Show(Named("PinTuNotComplete%d", k), false);
    screenui::Show(Named("PinTu%d", k), false);
    screenui::Show("BtnDuiHuanGray", true);
    SetNumber({"Complete%d", k}, 0);
    SetNumber({"All%d", k}, 0);
    for (int j = 0; j < PiecesOf(k); ++j) {
        screenui::Show(PieceName(k, j), false);
    }
    // The merged puzzle's mark is hidden by now, so the selection moves to the first remaining
    // puzzle.
    SelectPuzzleTab();
}

void CPlayerInformationDlg::OnMergeReply(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    // A message too short for the result is dropped before any notice is shown or any request
    // sent.
    if (!r.Ok()) {
        r.Drop(kPageWho);
        return;
    }
    switch (result) {
    case 0:
        screenui::Box(1, "碎片拼合成功,请至短信收件箱查收");
        {
            // Only a successful merge sends this extra request; the notice tells the player to
            // look in the message inbox.
            CMsg list;
            list.ID(6000) << uint32_t{0};
            screenui::Send(list, 1);
        }
        break;
    case 1:
        screenui::Box(1, "您的碎片没凑齐");
        break;
    case 2:
        screenui::Box(1, "您的道具栏满了");
        break;
    default:
        screenui::Box(1, "数据库错误");
        break;
    }
    // Sent after failures as well, because the confirmation has already cleared the puzzle from
    // the card. Without a local player there is no name to ask for and the refresh is left out.
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    if (me != nullptr) {
        CMsg refresh;
        refresh.ID(2037) << me->name;
        screenui::Send(refresh, 1);
    }
}
