// What the playing states and their dialogs cast of their layouts (see state/DrivenControls.h).
#pragma once

#include "state/DrivenControls.h"

namespace driven {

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
    {"lefthp_progress", Kind::ProgressBar},
    {"righthp_progress", Kind::ProgressBar},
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
    {"CurPlayer1Name", Kind::Label},
    {"CurPlayer2Name", Kind::Label},
    {"winchat", Kind::Static},      // takes the mouse wheel for its lists
    {"Energylean", Kind::Static},   // the tilt gauge's pictures
    {"EnergyLevel%d", Kind::Picture, 1, 3}, // ShowTime's level marks and their lights
    {"EnergyEft%d", Kind::Picture, 1, 3},
    {"X%d", Kind::Picture, 1, 3},           // the tilt view's levels: a light and its mark
    {"EnergyLevel%dlean", Kind::Picture, 1, 3},
    {"space", Kind::Picture},
    {"light", Kind::Picture},
    {"item%d", Kind::Static, 0, 10}, // the item battle's pictures, the stage's awards
};
inline constexpr Screen kPlayScreens{kPlayScreensLayouts, kPlayScreensControls, true};
inline constexpr const Screen* kUsePlayScreens[] = {&kPlayScreens};

// The playing state (normal, team, couple, item, pet modes).
inline constexpr std::string_view kPlayLayouts[] = {"GamePlay\\ZorGamePlay.xml"};
inline constexpr Control kPlayControls[] = {
    {"PKscore1_team%d", Kind::NumLabel, 1, 3},
    {"PKscore2_team%d", Kind::NumLabel, 1, 3},
    {"PetCookyNum1", Kind::NumLabel},
    {"PetCookyNum2", Kind::NumLabel},
    {"PetCooky_Pro", Kind::ProgressBar},
    {"PetShow", Kind::AvtShow},
};
// The couple hearts' wink, a frame by the chase's step.
inline constexpr Picture kWinkPicture{"Hearts\\small_heart_wink.an", 2};
// The milestone badges over a dancer's head, by milestone code (play::MilestoneAnimation),
// stepped through their frames.
inline constexpr Picture kMilestonePictures[] = {
    {"PlayingExp\\Miss10.an"},   {"PlayingExp\\Miss20.an"},   {"PlayingExp\\Miss50.an"},
    {"PlayingExp\\Miss100.an"},  {"PlayingExp\\Combo50.an"},  {"PlayingExp\\Combo150.an"},
    {"PlayingExp\\Combo350.an"}, {"PlayingExp\\Combo550.an"}, {"PlayingExp\\Combo800.an"}};
inline constexpr const Picture* kPlayPictures[] = {
    &kWinkPicture,          &kMilestonePictures[0], &kMilestonePictures[1],
    &kMilestonePictures[2], &kMilestonePictures[3], &kMilestonePictures[4],
    &kMilestonePictures[5], &kMilestonePictures[6], &kMilestonePictures[7],
    &kMilestonePictures[8]};
inline constexpr Screen kPlay{kPlayLayouts, kPlayControls, true, kUsePlayScreens, kPlayPictures};

// The results dialog of the playing and match states, one layout by mode.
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
    {"rank%d", Kind::NumLabel, 1, 6}, // 7: the winning team's crown
    {"pro_exp", Kind::ProgressBar},
    {"nick%d", Kind::Label, 1, 6},
    {"level%d", Kind::Label, 1, 6}, // emptied, then a grade picture
    {"petexp_num", Kind::Label},
    {"Explo%d", Kind::Label, 0, 2},
    {"songname", Kind::Label},
    {"songlevel", Kind::Label},
    {"songspeed", Kind::Label},
    {"Mission0", Kind::Label},
    {"Mission1", Kind::Label},
    {"Notice0", Kind::Label},
    {"Notice1", Kind::Label},
    {"bestscore", Kind::Label}, // emptied, then its number
    {"perfect%d", Kind::Number, 1, 6},
    {"cool%d", Kind::Number, 1, 6},
    {"bad%d", Kind::Number, 1, 6},
    {"miss%d", Kind::Number, 1, 6},
    {"combo%d", Kind::Number, 1, 6},
    {"score%d", Kind::Number, 1, 6},
    {"good%d", Kind::Number, 1, 6},
    {"hit%d", Kind::Number, 1, 6},
    {"hitint%d", Kind::Number, 1, 6},
    {"hitdeci%d", Kind::Number, 1, 6},
    {"bonus%d", Kind::Number, 1, 6},
    {"lucky%d", Kind::Number, 1, 6},
    {"G1", Kind::Number},
    {"G2", Kind::Number},
    {"G", Kind::Number},
    {"matchitem", Kind::AvtShow}, // a prize's picture (another control shows it as its own)
    {"itempiece", Kind::AvtShow},
    {"libao", Kind::AvtShow},
};
// A row's grade picture, one a grade of the hit rate (play::GradePicture, best first).
inline constexpr Picture kGradePicture{"Statis\\Level.an", 21};
inline constexpr Picture kMatchGradePicture{"MatchStatis\\Level.an", 21};
inline constexpr const Picture* kResultsPictures[] = {&kGradePicture, &kMatchGradePicture};
inline constexpr Screen kResults{kResultsLayouts, kResultsControls, false, {}, kResultsPictures};

// The tutorial's play screen and its lesson dialog.
inline constexpr std::string_view kTeachingLayouts[] = {"Teaching\\ZorGamePlay.xml"};
inline constexpr Control kTeachingControls[] = {
    {"musicname", Kind::Label},
    {"musiclev", Kind::Label},
    {"musictime", Kind::Label},
};
// The tutorial's sign: a lesson's introduction, pass and fail, and the one while it plays.
inline constexpr Picture kSignPicture{"Teaching\\Black.an", 14};
inline constexpr const Picture* kTeachingPictures[] = {&kSignPicture};
inline constexpr Screen kTeaching{kTeachingLayouts, kTeachingControls, false, {}, kTeachingPictures};

inline constexpr std::string_view kLessonsLayouts[] = {"TeachingDlg\\TeachingDlg.xml"};
inline constexpr Control kLessonsControls[] = {
    {"Avt%d", Kind::AvtShow, 0, 3},
};
inline constexpr Screen kLessons{kLessonsLayouts, kLessonsControls};
// clang-format on

} // namespace driven
