// What a screen shows a player, read off the frame by drawing it again: its texts and where
// their strokes lie, its previews and the pixels of their models, the figures of its scene
// (the pixels and the head of each) with what hangs on them (name tags, the own arrow, chat
// bubbles, effects) and what the scenery hides of them, its edit fields and the note lanes
// as drawn. Plain data: the screen check (ScreenCheck.h) reads it with the picture, after
// the world is gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// One text as a font drew it.
struct ShownText {
    std::string text; // UTF-8
    std::string font; // face, size, weight ("SimSun 12 400"), " italic"
    // The rectangle it was laid out in, on the screen (through the world transform); for a
    // text drawn in the 3-D scene, the screen point of its rectangle's middle, as a point.
    ScreenRect rect;
    bool inScene = false;
    uint32_t flags = 0;
    uint32_t colour = 0; // ARGB
    uint32_t outlineColour = 0;
    int outlineStyle = 0;
    // Pixels (y * width + x) its strokes drew in the text's colour, and those just around them,
    // as the frame stood right after the text was drawn (what it stands out against).
    std::vector<uint32_t> strokes;
    std::vector<uint32_t> around;
    // The colours of those pixels right after the text was drawn.
    std::vector<uint32_t> strokeColours;
    std::vector<uint32_t> aroundColours;
};

// A model shown in a screen rectangle: an avatar, a pet or an item.
struct ShownPreview {
    std::string what;     // for messages: "avatar", "item 2306", ...
    ScreenRect viewport;  // where the model may draw
    ScreenRect cell;      // the picture it stands in (the viewport when there is none)
    ScreenRect drawn;     // the box of the pixels the model draws; empty: none
    // The view frames the upper part of a figure, by design (a camera lowered to the
    // chest): the figure may leave it at the bottom.
    bool framesPart = false;
};

// A figure of the 3-D scene: a dancer, a room character or a pet.
struct ShownFigure {
    std::string name; // its player's, "" when no player owns it
    bool pet = false;
    bool own = false; // the local player's
    bool dancer = false; // dances on a stage (a song's, a replay's), not a room's character
    float groundX = 0, groundY = 0, groundZ = 0; // world point under it
    float height = 0;                           // world units, ground to crown
    float radius = 0;                           // world units around its ground point
    // Screen points of its crown (the top of its head) and of its feet (as the camera
    // projects them), and the box of its head.
    float crownX = 0, crownY = 0;
    float feetX = 0, feetY = 0;
    ScreenRect head;
    bool onScreen = false; // the crown projects in front of the camera
    // Pixels the scene drawn without the interface shows of it (in front of the scenery and
    // of the other figures), and of those, pixels it still changes in the frame as the player
    // sees it; the first (y * width + x) and their box.
    int scenePixels = 0;
    int shownPixels = 0;
    std::vector<uint32_t> pixels;
    ScreenRect box;
    // Pixels it shows drawn without the scenery, and of those, pixels the scenery hides.
    int silhouettePixels = 0;
    int hiddenByScenery = 0;
    // Of its scene pixels, those a note board draws over.
    int underLanes = 0;
    // Of its scene pixels, those in its head's box, and of those, the pixels it still shows.
    int headPixels = 0;
    int headShown = 0;
};

// What hangs on a figure: its name tag, the own arrow, a chat bubble's plate.
struct ShownMark {
    enum Kind { Tag, Arrow, Bubble } kind = Tag;
    int owner = -1;  // index into figures
    ScreenRect box;  // where it stands: the tag's text, the arrow's picture, the plate's pixels
    // What points at its owner: the plate's lowest rows for a bubble (its pointer), the box
    // for the others; a player reads the mark as the mark of the first head under it.
    ScreenRect tip;
    int letters = 0; // a tag's letters as drawn: the rows its strokes span
};

// A 3-D effect started on a figure.
struct ShownEffect {
    std::string what; // the effect's file
    int owner = -1;
    float reach = 0; // world units from the owner's ground point to its farthest particle
};

// An edit field: the colour inside it (its text left out) and just outside it.
struct ShownField {
    std::string what;
    ScreenRect rect;
    uint32_t inside = 0;
    uint32_t outside = 0;
};

struct ScreenAccount {
    uint32_t width = 0, height = 0;
    std::vector<ShownText> texts;
    // Numbers drawn with digit pictures and words drawn as pictures: what they show, the box
    // of their pictures, "digits " or "words " and their animation as the font, their
    // opacity as the colour's alpha.
    std::vector<ShownText> numbers;
    std::vector<ShownPreview> previews;
    std::vector<ShownFigure> figures;
    std::vector<ShownMark> marks;
    std::vector<ShownEffect> effects;
    bool scene = false; // a 3-D scene with figures is drawn
    std::vector<ShownField> fields;
    // The boxes of the note boards as drawn (a flat board, a tilted one, a 3-D scene of notes).
    std::vector<ScreenRect> lanes;
    // What went wrong reading the screen (a frame that changed since it was read, ...).
    std::vector<std::string> faults;
};

} // namespace test
