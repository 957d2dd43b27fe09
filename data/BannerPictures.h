// The banner's pictures, a background and an emblem a banner kind (1 to 7), whose frames
// the banner steps itself every 200 ms. No layout holds them: makeui --check looks at them
// through this table (state/DrivenScreens.h), so that one drawn with its frames alike, which
// would stand still, is a fault.
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// clang-format off
inline constexpr Picture kBannerBacks[] = {
    {"Item2D_Pack\\BannerBack1.an"}, {"Item2D_Pack\\BannerBack2.an"},
    {"Item2D_Pack\\BannerBack3.an"}, {"Item2D_Pack\\BannerBack4.an"},
    {"Item2D_Pack\\BannerBack5.an"}, {"Item2D_Pack\\BannerBack6.an"},
    {"Item2D_Pack\\BannerBack7.an"}};
inline constexpr Picture kBannerEmblems[] = {
    {"Item2D_Pack\\BannerScroll1.an"}, {"Item2D_Pack\\BannerScroll2.an"},
    {"Item2D_Pack\\BannerScroll3.an"}, {"Item2D_Pack\\BannerScroll4.an"},
    {"Item2D_Pack\\BannerScroll5.an"}, {"Item2D_Pack\\BannerScroll6.an"},
    {"Item2D_Pack\\BannerScroll7.an"}};
inline constexpr const Picture* kBannerPictures[] = {
    &kBannerBacks[0], &kBannerBacks[1], &kBannerBacks[2], &kBannerBacks[3],
    &kBannerBacks[4], &kBannerBacks[5], &kBannerBacks[6],
    &kBannerEmblems[0], &kBannerEmblems[1], &kBannerEmblems[2], &kBannerEmblems[3],
    &kBannerEmblems[4], &kBannerEmblems[5], &kBannerEmblems[6]};
// clang-format on

} // namespace driven
