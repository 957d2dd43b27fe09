// What the match and stage states and their dialogs cast of their layouts (see
// state/DrivenControls.h); what they share with the playing state is in PlayControls.h.
#pragma once

#include "state/DrivenControls.h"
#include "state/play/PlayControls.h"

namespace driven {

// clang-format off
// The match and the stage playing states (the stage's screen is the match's, changed).
inline constexpr std::string_view kMatchLayouts[] = {"GamePlay\\ZorGamePlayMatch.xml",
                                                     "GamePlay\\ZorGamePlayMatchStage.xml"};
inline constexpr Control kMatchControls[] = {
    {"Stage_Me_Progress", Kind::ProgressBar},
    {"Stage_NPC_Progress", Kind::ProgressBar},
    {"playitem%d", Kind::Static, 0, 5}, // a dancer's item picture
    {"touxiangL", Kind::Static},        // the stage's portraits
    {"touxiangR", Kind::Static},
    {"stageprogresscenter", Kind::Picture}, // the tug of war's marker, moved along the bar
};
// The stage's awards, a frame an item, and its portraits: the own player by sex (0 and 1),
// the opponent by costume (2 to 5).
inline constexpr Picture kAwardPicture{"GamePlay\\award.an", 10};
inline constexpr Picture kPortraitPicture{"GamePlay\\touxiang.an", 6};
inline constexpr const Picture* kMatchPictures[] = {&kAwardPicture, &kPortraitPicture};
inline constexpr Screen kMatch{kMatchLayouts, kMatchControls, true, kUsePlayScreens,
                               kMatchPictures};

// The stage result dialog.
inline constexpr std::string_view kStageResultsLayouts[] = {
    "MatchStatisStage\\ZorStatisticStage.xml"};
inline constexpr Control kStageResultsControls[] = {
    {"rank%d", Kind::NumLabel, 1, 5},
    {"exp", Kind::NumLabel},
    {"AvtMatchItem", Kind::AvtShow},
    {"nick%d", Kind::Label, 1, 5},
    {"stage_time", Kind::Label},
    {"stage_title", Kind::Label},
    {"StageItem", Kind::Label},
    {"pass%d_%d", Kind::Static, 1, 5, 0, 4}, // a row's stages passed
};
// A row's stage marks: frame 0 a stage passed, 1 one not passed.
inline constexpr Picture kPassPicture{"MatchStatisStage\\pass.an", 2};
inline constexpr const Picture* kStageResultsPictures[] = {&kPassPicture};
inline constexpr Screen kStageResults{kStageResultsLayouts, kStageResultsControls, false, {},
                                      kStageResultsPictures};
// clang-format on

} // namespace driven
