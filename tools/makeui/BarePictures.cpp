/*
 * Turns a text list of small interface pictures into PNG or JPEG files. ParseBarePictures reads
 * one description a line and expands a numbered path into one BarePicture per number;
 * DrawBarePicture paints each by its look, and EncodeBarePicture turns the pixels into file bytes
 * for WriteBarePictures to store under a root folder. The number taken from the path travels along
 * as the picture's state, such as pressed or ticked. Pixels are held as 0xAARRGGBB, row by row.
 */
#include "tools/makeui/BarePictures.h"

#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/common/PixelFont.h"
#include "tools/common/SourceText.h"

namespace makeui {
namespace {

constexpr uint32_t kBareMaxSide = 1024;
constexpr int kFrameWidth = 2;

// "b_{0..3}.png" gives b_0.png to b_3.png with numbers 0 to 3; a path without a brace gives itself
// with number 0. Only the first range is expanded, and a second stays in the path as plain text.
// Nothing is added to out on failure.
bool ExpandBareRange(const std::string& path, std::vector<std::pair<std::string, uint32_t>>& out) {
    const std::size_t open = path.find('{');
    if (open == std::string::npos) {
        out.emplace_back(path, 0);
        return true;
    }
    const std::size_t dots = path.find("..", open);
    const std::size_t close = path.find('}', open);
    uint32_t first = 0, last = 0;
    // The dots must come before the closing brace, so "a{1}..b" is refused; the lengths passed to
    // substr below rely on that order.
    if (dots == std::string::npos || close == std::string::npos || dots > close ||
        !tools::ParseU32(path.substr(open + 1, dots - open - 1), first, 99) ||
        !tools::ParseU32(path.substr(dots + 2, close - dots - 2), last, 99) || last < first) {
        return false;
    }
    for (uint32_t n = first; n <= last; ++n) {
        out.emplace_back(path.substr(0, open) + std::to_string(n) + path.substr(close + 1), n);
    }
    return true;
}

// Mixes all four bytes, alpha included; t is 0 for a and 1 for b and must stay between them, or a
// byte could spill into its neighbour. The 0.5 rounds to nearest: 0xCC towards 0 at 0.35 is 204 -
// 71.4 + 0.5, stored as 133.
uint32_t Blend(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float x = static_cast<float>((a >> shift) & 0xFF);
        const float y = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(x + (y - x) * t + 0.5f) << shift;
    }
    return out;
}

void Put(Picture& p, int x, int y, uint32_t argb) {
    // Pixels outside the picture are dropped, so the drawing code may run over an edge. A pixel
    // inside is replaced, not blended.
    if (x >= 0 && y >= 0 && x < static_cast<int>(p.width) && y < static_cast<int>(p.height)) {
        p.argb[static_cast<std::size_t>(y) * p.width + x] = argb;
    }
}

// A tick from the lower left up to the right, two pixels thick.
void DrawTick(Picture& p, uint32_t colour) {
    const int w = static_cast<int>(p.width);
    const int h = static_cast<int>(p.height);
    // The tick turns at two fifths of the width. In a 20 x 20 picture the knee is at x 8: the left
    // stroke falls from y 10 to 18, and the right one climbs from 17 at x 9 to 1 at x 18.
    const int knee = w * 2 / 5;
    for (int x = 1; x < w - 1; ++x) {
        // The max keeps the divisor from being zero in narrow pictures: at width 3 the knee is 1
        // and knee - 1 is 0.
        const int y = x <= knee ? h / 2 + (x - 1) * (h / 2 - 2) / std::max(1, knee - 1)
                                : h - 2 - (x - knee) * (h - 3) / std::max(1, w - 2 - knee);
        Put(p, x, y, colour);
        Put(p, x, y - 1, colour);
    }
}

constexpr uint32_t kWordColour = 0xFFFFFFFFu, kWordOutline = 0xFF101018u;

// '_' becomes a space; false when the font lacks a character or nothing is left to draw.
bool BareWords(std::string words, std::string& out) {
    std::replace(words.begin(), words.end(), '_', ' ');
    if (words.find_first_not_of(' ') == std::string::npos) {
        return false;
    }
    // Checked while parsing, so a character that cannot be drawn is reported with its line number
    // instead of going missing in the picture.
    for (char c : words) {
        if (tools::PixelGlyph(c) == nullptr) {
            return false;
        }
    }
    out = words;
    return true;
}

bool ParseLabel(const std::string& field, BarePicture::Label& out) {
    const std::size_t a = field.find(',');
    // Only the first two commas split the field, so later ones belong to the words. A missing
    // first comma makes b npos as well, and one test covers both.
    const std::size_t b = a == std::string::npos ? a : field.find(',', a + 1);
    uint32_t x = 0, y = 0;
    if (b == std::string::npos || !tools::ParseU32(field.substr(0, a), x, kBareMaxSide) ||
        !tools::ParseU32(field.substr(a + 1, b - a - 1), y, kBareMaxSide)) {
        return false;
    }
    // Set before the words are checked, so a failed call can leave out half filled; the caller
    // drops the label in that case.
    out.x = static_cast<int>(x);
    out.y = static_cast<int>(y);
    return BareWords(field.substr(b + 1), out.words);
}

// X,Y,W,H,COLOUR: a rectangle of at least one pixel inside a w x h picture.
bool ParsePlate(const std::string& field, uint32_t width, uint32_t height, BarePicture::Plate& out) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t comma; (comma = field.find(',', start)) != std::string::npos; start = comma + 1) {
        parts.push_back(field.substr(start, comma - start));
    }
    // What follows the last comma is a part too, so four commas make the five parts and a trailing
    // comma gives an empty fifth one.
    parts.push_back(field.substr(start));
    uint32_t x = 0, y = 0, w = 0, h = 0;
    if (parts.size() != 5 || !tools::ParseU32(parts[0], x, kBareMaxSide) ||
        !tools::ParseU32(parts[1], y, kBareMaxSide) || !tools::ParseU32(parts[2], w, kBareMaxSide) ||
        !tools::ParseU32(parts[3], h, kBareMaxSide) || !tools::ParseU32(parts[4], out.colour) || w == 0 ||
        h == 0 || x + w > width || y + h > height) {
        return false;
    }
    out.x = static_cast<int>(x);
    out.y = static_cast<int>(y);
    out.w = static_cast<int>(w);
    out.h = static_cast<int>(h);
    return true;
}

// The plate's colour with an edge one pixel wide, a little darker.
void DrawPlate(Picture& p, const BarePicture::Plate& plate) {
    // The edge is the plate's colour taken 35% of the way to opaque black. A plate one or two
    // pixels wide or high is all edge.
    const uint32_t edge = Blend(plate.colour, 0xFF000000u, 0.35f);
    for (int y = plate.y; y < plate.y + plate.h; ++y) {
        for (int x = plate.x; x < plate.x + plate.w; ++x) {
            const bool border = x == plate.x || y == plate.y || x == plate.x + plate.w - 1 ||
                                y == plate.y + plate.h - 1;
            Put(p, x, y, border ? edge : plate.colour);
        }
    }
}

} // namespace

// Appends to out and stops at the first fault, so after a failure out still holds the pictures of
// the earlier lines. Blank and comment lines are skipped but counted, which keeps the number in
// error true to the source.
bool ParseBarePictures(const std::string& text, std::vector<BarePicture>& out, std::string& error) {
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const auto words = tools::SourceWords(line);
        if (words.empty()) {
            continue;
        }
        // Returns false so that each fault can be reported and the parse left in a single return
        // statement.
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (words.size() < 5 || (words[0] != "png" && words[0] != "jpg")) {
            return fail("expected <png|jpg> <path> <w> <h> <look> [colour] [text=...] [label=...] [plate=...]");
        }
        BarePicture base;
        base.jpeg = words[0] == "jpg";
        base.look = words[4];
        if (base.look != "panel" && base.look != "button" && base.look != "check" && base.look != "tick" &&
            base.look != "frame") {
            return fail("unknown look " + base.look);
        }
        if (!tools::ParseU32(words[2], base.width, kBareMaxSide) || base.width == 0 ||
            !tools::ParseU32(words[3], base.height, kBareMaxSide) || base.height == 0) {
            return fail("bad size");
        }
        std::size_t next = 5;
        // The colour is optional and has no key: a sixth word without '=' must be the colour,
        // while one with '=' is already the first field and the default colour stays.
        if (words.size() > 5 && words[5].find('=') == std::string::npos) {
            if (!tools::ParseU32(words[5], base.colour)) {
                return fail("bad colour " + words[5]);
            }
            next = 6;
        }
        for (; next < words.size(); ++next) {
            const std::string& field = words[next];
            BarePicture::Label label;
            BarePicture::Plate plate;
            // The empty test sends a second text= to the last branch, where it is refused as
            // unexpected, as is a field that does not suit the look.
            if (field.rfind("text=", 0) == 0 && base.text.empty() &&
                (base.look == "button" || base.look == "check")) {
                if (!BareWords(field.substr(5), base.text)) {
                    return fail("text= takes the pixel font's characters, '_' for a space");
                }
            } else if (field.rfind("label=", 0) == 0 && base.look == "panel") {
                if (!ParseLabel(field.substr(6), label)) {
                    return fail("label= takes X,Y,WORDS in the pixel font");
                }
                // Labels and plates are kept in separate lists, so their order among each other on
                // the line has no effect; plates are drawn first.
                base.labels.push_back(label);
            } else if (field.rfind("plate=", 0) == 0 && base.look == "panel") {
                if (!ParsePlate(field.substr(6), base.width, base.height, plate)) {
                    return fail("plate= takes X,Y,W,H,0xAARRGGBB inside the picture");
                }
                base.plates.push_back(plate);
            } else {
                return fail("unexpected " + field + " (text= once for a button or check, "
                            "label= and plate= for a panel)");
            }
        }
        std::vector<std::pair<std::string, uint32_t>> paths;
        if (!ExpandBareRange(words[1], paths)) {
            return fail("bad range in " + words[1]);
        }
        // Every number of a range gets its own copy of the whole description, differing in path
        // and number alone.
        for (const auto& [path, number] : paths) {
            BarePicture p = base;
            p.path = path;
            p.number = number;
            out.push_back(p);
        }
    }
    return true;
}

Picture DrawBarePicture(const BarePicture& bare) {
    AnimSource anim;
    anim.width = bare.width;
    anim.height = bare.height;
    anim.colour = bare.colour;
    const int w = static_cast<int>(bare.width), h = static_cast<int>(bare.height);
    if (bare.look == "panel") {
        anim.kind = "panel";
        // A panel has no states, so it takes frame 0; the button below passes its number as the
        // frame.
        Picture p = DrawFrame(anim, 0);
        for (const BarePicture::Plate& plate : bare.plates) {
            DrawPlate(p, plate);
        }
        for (const BarePicture::Label& label : bare.labels) {
            tools::DrawPixelText(p.argb, w, h, label.words, label.x, label.y, 1, kWordColour,
                                 kWordOutline);
        }
        return p;
    }
    if (bare.look == "button") {
        anim.kind = "button";
        Picture p = DrawFrame(anim, bare.number);
        if (!bare.text.empty()) {
            tools::DrawPixelTextCentred(p.argb, w, h, bare.text, kWordColour, kWordOutline, 1);
        }
        // Cleared after the words are drawn, so nothing painted earlier can leave a corner
        // visible.
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
            Put(p, x, y, 0);
        }
        return p;
    }
    if (bare.look == "check" && !bare.text.empty()) {
        // The box as tall as the picture at its left, the words after it.
        BarePicture box = bare;
        // A check box of 80 x 16 gets a 16 x 16 square.
        box.width = std::min(bare.width, bare.height);
        // Without words the nested call takes the plain check branch below, which is what ends the
        // recursion.
        box.text.clear();
        const Picture square = DrawBarePicture(box);
        Picture p{bare.width, bare.height, std::vector<uint32_t>(static_cast<std::size_t>(bare.width) * bare.height, 0)};
        for (uint32_t y = 0; y < square.height; ++y) {
            // Copied a row at a time because the two pictures differ in width, so their rows start
            // at different offsets. The rest of the wide picture stays transparent.
            std::copy_n(square.argb.begin() + static_cast<std::ptrdiff_t>(y * square.width), square.width,
                        p.argb.begin() + static_cast<std::ptrdiff_t>(y * p.width));
        }
        // The words start 4 pixels right of the square and are centred on a height of 7: for 80 x
        // 16 that is x 20, y 4.
        tools::DrawPixelText(p.argb, w, h, bare.text, static_cast<int>(square.width) + 4, (h - 7) / 2,
                             1, kWordColour, kWordOutline);
        return p;
    }
    // Zero is fully transparent, which is the ground the frame and the tick are drawn on; the
    // check covers it with white.
    Picture p{bare.width, bare.height, std::vector<uint32_t>(static_cast<std::size_t>(bare.width) * bare.height, 0)};
    if (bare.look == "check") {
        const uint32_t face = 0xFFFFFFFFu;
        const uint32_t edge = Blend(bare.colour, 0xFF000000u, 0.4f);
        std::fill(p.argb.begin(), p.argb.end(), face);
        for (int i = 0; i < static_cast<int>(bare.width); ++i) {
            Put(p, i, 0, edge);
            Put(p, i, static_cast<int>(bare.height) - 1, edge);
        }
        for (int i = 0; i < static_cast<int>(bare.height); ++i) {
            Put(p, 0, i, edge);
            Put(p, static_cast<int>(bare.width) - 1, i, edge);
        }
        if (bare.number == 1) {
            DrawTick(p, bare.colour);
        }
        return p;
    }
    if (bare.look == "frame") {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The smallest distance to the four sides decides: in a width of 10, x 8 is 1 from
                // the right and painted, while x 7 is 2 away and left clear unless it is near the
                // top or bottom.
                if (std::min({x, y, w - 1 - x, h - 1 - y}) < kFrameWidth) {
                    Put(p, x, y, bare.colour);
                }
            }
        }
        return p;
    }
    // Of the looks the parser accepts, only "tick" gets this far.
    DrawTick(p, bare.colour);
    return p;
}

std::string EncodeBarePicture(const BarePicture& bare) {
    const Picture p = DrawBarePicture(bare);
    if (!bare.jpeg) {
        return EncodePng(p);
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(p.argb.size() * 3);
    // The JPEG writer is given three bytes a pixel, so the alpha byte is dropped and the order
    // becomes red, green, blue.
    for (uint32_t c : p.argb) {
        rgb.push_back(static_cast<uint8_t>(c >> 16));
        rgb.push_back(static_cast<uint8_t>(c >> 8));
        rgb.push_back(static_cast<uint8_t>(c));
    }
    std::string out;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            // The writer hands over the file in pieces, so each is appended. The lambda captures
            // nothing because it must convert to a plain function pointer; out reaches it as the
            // context.
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &out, static_cast<int>(p.width), static_cast<int>(p.height), 3, rgb.data(), 90);
    return out;
}

// Stops at the first picture that fails; those written before it stay on disk.
bool WriteBarePictures(const std::vector<BarePicture>& pictures, const std::string& root, std::string& error) {
    for (const BarePicture& bare : pictures) {
        const std::filesystem::path path = std::filesystem::path(root) / bare.path;
        std::error_code ec;
        // A failure here is not reported on its own: the file then does not open, and the stream
        // test below catches it.
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary);
        const std::string data = EncodeBarePicture(bare);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace makeui
