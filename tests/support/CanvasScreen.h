// The companion's windows as a player sees them: painted onto a real canvas, and read again
// by painting once more onto a canvas that watches every text as it is drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "tests/support/Golden.h"

namespace test {

using Paint = std::function<void(plat::canvas::ICanvas&)>;

// What a painted window holds that its paint does not tell: its edit fields, and the
// models drawn into it as pictures (an avatar rendered elsewhere, then painted).
struct PaintedParts {
    struct Field {
        std::string what;
        plat::canvas::Rect rect;
    };
    struct Model {
        std::string what;
        plat::canvas::Rect view; // where the model may draw
        plat::canvas::Rect cell; // the picture it stands in; empty: the view
        Paint without;           // the same paint without the model
    };
    std::vector<Field> fields;
    std::vector<Model> models;
};

// The window paint draws, straight ARGB, with what it shows. A text's font reads "family
// points" and " bold"; its flags the horizontal alignment (0 left, 1 centre, 2 right),
// 4 times the vertical one, 16 wrap, 32 ellipsis, 64 disabled. A text drawn at a point
// stands in its width and a line of its size.
Picture Painted(int width, int height, Paint paint, PaintedParts parts = {});

// The paint with every draw of one picture left out.
Paint PaintWithout(Paint paint, const plat::canvas::Image* left);

} // namespace test
