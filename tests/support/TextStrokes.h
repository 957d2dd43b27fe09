// Where a drawn text's strokes lie: the pixels it changed to its own colour, and those just
// around them (what it stands out against), from the screen as it was before and after the
// text was drawn. The client's frames and the companion's canvases are read alike.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/ScreenAccount.h"

namespace test {

// The largest difference of two colours in one channel; alpha is left out.
int ColourDistance(uint32_t a, uint32_t b);

// Fills the text's strokes, the pixels around them and the colours both took, from the
// screen (width x height, top row first) before and after the text of that colour was
// drawn; only pixels within reach are looked at.
void ReadStrokes(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                 uint32_t width, uint32_t height, const ScreenRect& reach, uint32_t colour,
                 ShownText& text);

} // namespace test
