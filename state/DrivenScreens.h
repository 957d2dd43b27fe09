// Every screen's table of what its code casts by name (the tables stand beside the states,
// one header a subsystem): what makeui --check holds the layouts against.
#pragma once

#include <span>

#include "state/DrivenControls.h"

namespace driven {

std::span<const Screen* const> Screens();
// The pictures whose frames the code picks or steps over every screen, from no layout of its
// own: the banner's (data/BannerPictures.h) and the pets' expressions (data/PetExprPictures.h).
std::span<const Picture* const> PicturesWithoutLayout();

} // namespace driven
