// What the states drive of their layouts as one kind of control: per screen, the layouts
// that build it and each control a state reads or sets as a label, a number label, a
// progress bar, a list, an edit box or an avatar view. One table for two readers: the
// states find these controls through it (a name it does not list under that kind does not
// compile), and makeui --check holds every listed layout against it, so a layout that
// declares such a control as another kind is a fault before a panel stays empty in play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace Ctl2D {
class CCtlAvtShow;
class CCtlBase;
class CCtlEdit;
class CCtlLabel;
class CCtlNumLabel;
class CCtlProgressBar;
class CCtlReportList;
class CCtlTextList;
} // namespace Ctl2D

namespace driven {

enum class Kind : uint8_t { Label, NumLabel, ProgressBar, TextList, ReportList, Edit, AvtShow };

template <class T> struct KindOf;
template <> struct KindOf<Ctl2D::CCtlLabel> { static constexpr Kind value = Kind::Label; };
template <> struct KindOf<Ctl2D::CCtlNumLabel> { static constexpr Kind value = Kind::NumLabel; };
template <> struct KindOf<Ctl2D::CCtlProgressBar> {
    static constexpr Kind value = Kind::ProgressBar;
};
template <> struct KindOf<Ctl2D::CCtlTextList> { static constexpr Kind value = Kind::TextList; };
template <> struct KindOf<Ctl2D::CCtlReportList> {
    static constexpr Kind value = Kind::ReportList;
};
template <> struct KindOf<Ctl2D::CCtlEdit> { static constexpr Kind value = Kind::Edit; };
template <> struct KindOf<Ctl2D::CCtlAvtShow> { static constexpr Kind value = Kind::AvtShow; };

// A control by name; "%d" in the name stands for each number from first to last.
struct Control {
    std::string_view name;
    Kind kind = Kind::Label;
    int first = 0;
    int last = -1;
};

// The layouts (paths inside the UI folder) that build one screen, and what its state
// drives of them; a layout may leave out any control. A screen may share the controls of
// another whose layouts include its own. A screen whose panels (the layout's top-level
// controls) may all be shown at once keeps each panel's text apart from the others'.
struct Screen {
    std::span<const std::string_view> layouts;
    std::span<const Control> controls;
    bool panelsTogether = false;
    std::span<const Control> shared{}; // the controls of the screen it shares
};

struct Listing {
    bool listed = false;
    Control control;
};

// The control of that name in the screen's table or in the one it shares.
constexpr Listing Lookup(const Screen& screen, std::string_view name) {
    for (std::span<const Control> table : {screen.controls, screen.shared}) {
        for (const Control& c : table) {
            if (c.name == name) {
                return {true, c};
            }
        }
    }
    return {};
}

// A control's name as a state of the screen drives it as T: built at compile time, and only
// for a name the screen lists under T's kind.
template <class T, const Screen& S> class Name {
public:
    consteval Name(const char* name) : m_control(Checked(Lookup(S, name))) {}
    const Control& Get() const { return m_control; }

private:
    static consteval Control Checked(const Listing& listing) {
        if (!listing.listed || listing.control.kind != KindOf<T>::value) {
            throw "the screen's table does not list this control as this kind";
        }
        return listing.control;
    }
    Control m_control;
};

// The name of a listed control: numbered ones with n from first to last, "" otherwise.
std::string NameOf(const Control& control, int n = -1);
// Whether the control is of the kind (the states' casts decide alike).
bool Is(Kind kind, Ctl2D::CCtlBase* control);
// "a number label", "an edit box", ...
const char* KindName(Kind kind);

// clang-format off
// What the playing, match and stage states drive alike on their play screens.
inline constexpr std::string_view kPlayScreensLayouts[] = {
    "GamePlay\\ZorGamePlay.xml", "GamePlay\\ZorGamePlayMatch.xml",
    "GamePlay\\ZorGamePlayMatchStage.xml"};
inline constexpr Control kPlayScreensControls[] = {
    {"myscore", Kind::NumLabel},
    {"MyCurRank", Kind::NumLabel},
    {"PlayerCount", Kind::NumLabel},
    {"EnergyScore", Kind::NumLabel},
    {"EnergyBonus", Kind::NumLabel},
    {"hp%d_progress", Kind::ProgressBar, 0, 5},
    {"myhp_progress", Kind::ProgressBar},
    {"HpEft_Progress", Kind::ProgressBar},
    {"EnergyProgress%d", Kind::ProgressBar, 1, 3},
    {"itemtimer_progress", Kind::ProgressBar},
    {"itemtimer_progress1", Kind::ProgressBar},
    {"ChatList", Kind::TextList},
    {"FriendChatList", Kind::TextList},
    {"FamilyChatList", Kind::TextList},
    {"ChatEdit", Kind::Edit},
    {"avttarget%d", Kind::AvtShow, 0, 5},
    {"nick%d", Kind::Label, 0, 5},
    {"score%d", Kind::Label, 0, 5},
    {"looker%d", Kind::Label, 0, 9},
    {"musicname", Kind::Label},
    {"musiclev", Kind::Label},
    {"musictime", Kind::Label},
    {"s_musicname", Kind::Label},
    {"s_musiclevel", Kind::Label},
    {"s_musicbpm", Kind::Label},
};
inline constexpr Screen kPlayScreens{kPlayScreensLayouts, kPlayScreensControls, true};

// The playing state (normal, team, couple, item, pet modes).
inline constexpr std::string_view kPlayLayouts[] = {"GamePlay\\ZorGamePlay.xml"};
inline constexpr Control kPlayControls[] = {
    {"PKscore1_team%d", Kind::NumLabel, 1, 3},
    {"PKscore2_team%d", Kind::NumLabel, 1, 3},
    {"PetCookyNum1", Kind::NumLabel},
    {"PetCookyNum2", Kind::NumLabel},
    {"lefthp_progress", Kind::ProgressBar},
    {"righthp_progress", Kind::ProgressBar},
    {"PetCooky_Pro", Kind::ProgressBar},
    {"PetShow", Kind::AvtShow},
    {"CurPlayer1Name", Kind::Label},
    {"CurPlayer2Name", Kind::Label},
};
inline constexpr Screen kPlay{kPlayLayouts, kPlayControls, true, kPlayScreensControls};

// The match and the stage playing states (the stage's screen is the match's, changed).
inline constexpr std::string_view kMatchLayouts[] = {"GamePlay\\ZorGamePlayMatch.xml",
                                                     "GamePlay\\ZorGamePlayMatchStage.xml"};
inline constexpr Control kMatchControls[] = {
    {"Stage_Me_Progress", Kind::ProgressBar},
    {"Stage_NPC_Progress", Kind::ProgressBar},
};
inline constexpr Screen kMatch{kMatchLayouts, kMatchControls, true, kPlayScreensControls};

// The results dialog of the playing and match states.
inline constexpr std::string_view kResultsLayouts[] = {
    "Statis\\ZorStatistic.xml",          "Statis\\ZorShowTimeStatistic.xml",
    "Statis\\ZorItemStatistic.xml",      "Statis\\ZorMoveUpStatistic.xml",
    "Statis\\ZorPetStatistic.xml",       "MatchStatis\\ZorStatistic.xml",
    "MatchStatis\\ZorShowTimeStatistic.xml", "MatchStatis\\ZorItemStatistic.xml"};
inline constexpr Control kResultsControls[] = {
    {"exp", Kind::NumLabel},
    {"expadd", Kind::NumLabel},
    {"expall", Kind::NumLabel},
    {"CookyNum", Kind::NumLabel},
    {"PetMood", Kind::NumLabel},
    {"pro_exp", Kind::ProgressBar},
    {"nick%d", Kind::Label, 1, 6},
    {"petexp_num", Kind::Label},
    {"Explo%d", Kind::Label, 0, 2},
    {"songname", Kind::Label},
    {"songlevel", Kind::Label},
    {"songspeed", Kind::Label},
    {"Mission0", Kind::Label},
    {"Mission1", Kind::Label},
    {"Notice0", Kind::Label},
    {"Notice1", Kind::Label},
};
inline constexpr Screen kResults{kResultsLayouts, kResultsControls};

// The stage result dialog.
inline constexpr std::string_view kStageResultsLayouts[] = {
    "MatchStatisStage\\ZorStatisticStage.xml"};
inline constexpr Control kStageResultsControls[] = {
    {"rank%d", Kind::NumLabel, 1, 5},
    {"exp", Kind::NumLabel},
    {"AvtMatchItem", Kind::AvtShow},
};
inline constexpr Screen kStageResults{kStageResultsLayouts, kStageResultsControls};

// The family dialog's totals and lists.
inline constexpr std::string_view kFamilyLayouts[] = {"FamilyDlg\\FamilyDlg.xml"};
inline constexpr Control kFamilyControls[] = {
    {"FamilyCount", Kind::NumLabel},
    {"PlayerCount", Kind::NumLabel},
    {"NewList", Kind::ReportList},
    {"HotList", Kind::ReportList},
    {"FamilyList", Kind::ReportList},
    {"RankList", Kind::ReportList},
};
inline constexpr Screen kFamily{kFamilyLayouts, kFamilyControls};

inline constexpr const Screen* kScreens[] = {&kPlayScreens, &kPlay,         &kMatch,
                                             &kResults,     &kStageResults, &kFamily};
// clang-format on

} // namespace driven
