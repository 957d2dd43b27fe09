// The one look every golden screen passes: what a player would see wrong, by kind.
//  a. a preview cut by its view's edges (a view that frames a figure's upper part: but at the
//     bottom, and then with its figure up to the cell's top), reaching out of its cell, or
//     filling less than a third of its cell's height;
//  b. a name tag, the own arrow or a chat bubble's plate over another figure's head or
//     across any of its body; a mark whose first head below (a bubble's: below its
//     pointer), within its width, is not its owner's; a tag whose letters are too small to
//     read; a pet nearer another player's figure than its owner's;
//  c. an effect on a figure reaching farther from it than the figure is tall;
//  d. scenery standing in front of a figure or through it;
//  e. a text contrasting less than 3:1 with what is around its strokes, or showing faintly
//     through what covers it; an edit field with nothing drawn under it;
//  f. a stage whose dancers are drawn but can hardly be seen for what covers them, or a
//     stage dancer whose head the interface covers;
//  g. the own figure under a note board as drawn (flat, tilted or a 3-D scene of notes).
#pragma once

#include <string>
#include <vector>

#include "tests/support/Golden.h"
#include "tests/support/ScreenAccount.h"

namespace test {

// Letters shorter than this a player does not read on the 800 x 600 screen.
constexpr int kReadableLetters = 6;

// The faults, one line each; empty when the screen shows what it should.
std::vector<std::string> CheckScreen(const Picture& shown, const ScreenAccount& account);

// The contrast of two colours' luminances, 1 to 21.
double Contrast(uint32_t a, uint32_t b);

} // namespace test
