// What the notice line and the banner share: the frame clock, one line's width and a quad
// from the engine's per-frame vertex ring.
#pragma once

#include <cstdint>

namespace banner {

struct QuadCorners {
    float left, top, right, bottom;
};

// Frame-clock milliseconds (0 without a kernel).
uint32_t Now();
// The width of the text as one vertically centred line (0 without a font).
uint32_t LineWidth(uint32_t font, const char* text, int32_t length);
// World identity, then a strip of two triangles at depth 0, all corners in one colour.
// texture 0: the position-and-colour format, else the one with a texture coordinate
// spanning (0, 0) to (u, v).
void DrawQuad(const QuadCorners& at, uint32_t colour, uint32_t texture, float u, float v);

} // namespace banner
