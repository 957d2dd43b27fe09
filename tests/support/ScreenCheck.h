// The one look every golden screen passes: what a player would see wrong, by kind.
//  a. a preview cut by its cell's edges, or filling less than a third of its cell's height;
//  b. a name tag or the own arrow nearer another figure than its own, a chat bubble's plate
//     not over its speaker's head;
//  c. an effect on a figure reaching farther from it than the figure is tall;
//  d. scenery standing in front of a figure or through it;
//  e. a text contrasting less than 3:1 with what is around its strokes, or showing faintly
//     through what covers it; an edit field with nothing drawn under it;
//  f. a stage whose dancers are drawn but can hardly be seen for what covers them;
//  g. the own figure under the note lanes.
#pragma once

#include <string>
#include <vector>

#include "tests/support/Golden.h"
#include "tests/support/ScreenAccount.h"

namespace test {

// The faults, one line each; empty when the screen shows what it should.
std::vector<std::string> CheckScreen(const Picture& shown, const ScreenAccount& account);

// The contrast of two colours' luminances, 1 to 21.
double Contrast(uint32_t a, uint32_t b);

} // namespace test
