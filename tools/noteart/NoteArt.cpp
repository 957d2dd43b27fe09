#include "tools/noteart/NoteArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/common/DdsWriter.h"
#include "tools/common/PixelFont.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"
#include "tools/scenekit/MshWriter.h"

namespace noteart {

namespace {

constexpr const char* kImage = "NoteImage/";
constexpr const char* kEffect = "Effect/";

uint32_t Hue(uint32_t index, uint32_t alpha) {
    // Golden-angle steps keep neighbouring indexes far apart in hue.
    const float h = std::fmod(static_cast<float>(index) * 137.508f, 360.0f) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
    }
    auto c = [](float v) { return static_cast<uint32_t>(55.0f + v * 200.0f); };
    return alpha << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

void AddPng(std::vector<ArtFile>& out, const std::string& path, uint32_t w, uint32_t h,
            uint32_t index) {
    out.push_back({path, makeui::EncodePng(FramePicture(w, h, index))});
}

// An animation of n frames "<stem>_<i>.png" beside its ".an"; seed offsets the hues so
// different animations differ.
void AddAnim(std::vector<ArtFile>& out, const std::string& folder, const std::string& an,
             uint32_t w, uint32_t h, uint32_t frames, uint32_t seed) {
    const std::string stem = an.substr(0, an.size() - 3);
    std::string list;
    for (uint32_t i = 0; i < frames; ++i) {
        const std::string frame = stem + "_" + std::to_string(i) + ".png";
        list += frame + "\r\n";
        AddPng(out, folder + frame, w, h, seed + i);
    }
    out.push_back({folder + an, list});
}

std::string Lines(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        text += n + "\r\n";
    }
    return text;
}

// ---- the note art: arrows, bars, pads and words ----

// Lane colours of the four arrows (left, down, up, right) and of the seven-lane form's
// three more (up-left, up-right, centre).
constexpr uint32_t kLaneColours[7] = {0xFFFF5AA0u, 0xFF4AA8FFu, 0xFF50E070u, 0xFFFFB040u,
                                      0xFFB070FFu, 0xFF40E0E0u, 0xFFF0F060u};
// Where lane l's arrow points, in degrees from up, clockwise.
constexpr float kLaneAngles[7] = {270.0f, 180.0f, 0.0f, 90.0f, 315.0f, 45.0f, 0.0f};

uint32_t Scale(uint32_t argb, float f) {
    auto c = [&](int shift) {
        const float v = static_cast<float>((argb >> shift) & 0xFF) * f;
        return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)) << shift;
    };
    return (argb & 0xFF000000u) | c(16) | c(8) | c(0);
}

uint32_t Blend(uint32_t a, uint32_t b, float t) {
    auto c = [&](int shift) {
        const float x = static_cast<float>((a >> shift) & 0xFF);
        const float y = static_cast<float>((b >> shift) & 0xFF);
        return static_cast<uint32_t>(std::lround(x + (y - x) * t)) << shift;
    };
    return c(24) | c(16) | c(8) | c(0);
}

makeui::Picture Blank(uint32_t w, uint32_t h) {
    makeui::Picture p;
    p.width = w;
    p.height = h;
    p.argb.assign(static_cast<std::size_t>(w) * h, 0);
    return p;
}

// An arrow pointing up in the square [-1, 1] x [-1, 1] (v down): a head and a shaft.
bool InUpArrow(float u, float v) {
    if (v >= -0.95f && v <= 0.1f) {
        return std::fabs(u) <= 0.95f * (v + 0.95f) / 1.05f;
    }
    return v > 0.1f && v <= 0.95f && std::fabs(u) <= 0.38f;
}

// Whether pixel (x, y) of a w x h picture lies in the arrow turned by angle degrees,
// grown by grow (in the square's units).
bool InArrow(uint32_t w, uint32_t h, float x, float y, float angle, float grow) {
    const float r = static_cast<float>(std::min(w, h)) / 2.0f - 1.0f;
    const float px = (x + 0.5f - static_cast<float>(w) / 2.0f) / r;
    const float py = (y + 0.5f - static_cast<float>(h) / 2.0f) / r;
    const float a = angle * 3.14159265f / 180.0f;
    // Turned back so that the arrow points up; diagonals shrink to stay inside.
    const float k = std::fmod(angle, 90.0f) != 0.0f ? 1.25f : 1.0f;
    const float u = (px * std::cos(a) + py * std::sin(a)) * k;
    const float v = (-px * std::sin(a) + py * std::cos(a)) * k;
    if (grow == 0.0f) {
        return InUpArrow(u, v);
    }
    for (float du : {-grow, 0.0f, grow}) {
        for (float dv : {-grow, 0.0f, grow}) {
            if (InUpArrow(u + du, v + dv)) {
                return true;
            }
        }
    }
    return false;
}

// A filled arrow with a dark rim: the lane's colour, lighter at its tip end; light is the
// frame's brightness (the note animation's four frames pulse).
makeui::Picture ArrowNote(uint32_t w, uint32_t h, float angle, uint32_t colour, float light) {
    makeui::Picture p = Blank(w, h);
    const float rim = 2.0f / (static_cast<float>(std::min(w, h)) / 2.0f);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            if (!InArrow(w, h, fx, fy, angle, 0.0f)) {
                if (InArrow(w, h, fx, fy, angle, rim)) {
                    p.argb[y * w + x] = 0xFF101018u;
                }
                continue;
            }
            const float shade = 1.15f - 0.35f * fy / static_cast<float>(h);
            p.argb[y * w + x] = Scale(colour, shade * light);
        }
    }
    return p;
}

// An arrow's outline (three pixels wide) over a faint fill: the receptor the notes fly into.
makeui::Picture ArrowOutline(uint32_t w, uint32_t h, float angle, uint32_t colour, uint32_t fill) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            if (!InArrow(w, h, fx, fy, angle, 0.0f)) {
                continue;
            }
            bool edge = false;
            for (float d : {-3.0f, 3.0f}) {
                edge = edge || !InArrow(w, h, fx + d, fy, angle, 0.0f) ||
                       !InArrow(w, h, fx, fy + d, angle, 0.0f) ||
                       !InArrow(w, h, fx + d * 0.7f, fy + d * 0.7f, angle, 0.0f) ||
                       !InArrow(w, h, fx + d * 0.7f, fy - d * 0.7f, angle, 0.0f);
            }
            p.argb[y * w + x] = edge ? colour : fill;
        }
    }
    return p;
}

// A rounded bar across the picture: the MoveUp set's receptors and press frames.
makeui::Picture KeyBar(uint32_t w, uint32_t h, uint32_t colour) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = h / 4; y < h - h / 4; ++y) {
        for (uint32_t x = 2; x + 2 < w; ++x) {
            const bool rim = y == h / 4 || y + 1 == h - h / 4 || x == 2 || x + 3 == w;
            p.argb[y * w + x] = rim ? 0xFF101018u : colour;
        }
    }
    return p;
}

// A round drum pad: a disc with a dark rim, or a ring when hollow.
makeui::Picture Pad(uint32_t w, uint32_t h, uint32_t colour, bool hollow) {
    makeui::Picture p = Blank(w, h);
    const float r = static_cast<float>(std::min(w, h)) / 2.0f - 1.0f;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - static_cast<float>(w) / 2,
                                       static_cast<float>(y) + 0.5f - static_cast<float>(h) / 2);
            if (d > r) {
                continue;
            }
            const bool rim = d > r - 3.0f;
            if (hollow && !rim) {
                continue;
            }
            p.argb[y * w + x] = rim ? (hollow ? colour : 0xFF101018u) : colour;
        }
    }
    return p;
}

// A held note's body: a bar down the middle of the lane, in the lane's colour, tiling
// seamlessly top to bottom.
makeui::Picture HoldBody(uint32_t w, uint32_t h, uint32_t colour) {
    makeui::Picture p = Blank(w, h);
    const uint32_t half = w / 5;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = w / 2 - half; x < w / 2 + half; ++x) {
            const bool rim = x == w / 2 - half || x + 1 == w / 2 + half;
            p.argb[y * w + x] = rim ? 0xFF101018u : Scale(colour, 0.8f) & 0xE0FFFFFFu;
        }
    }
    return p;
}

// A held note's end: the bar's rounded end.
makeui::Picture HoldEnd(uint32_t w, uint32_t h, uint32_t colour) {
    makeui::Picture p = HoldBody(w, h, colour);
    const float r = static_cast<float>(w / 5);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(w) / 2;
            const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(h) / 2;
            if (dy < 0 && std::hypot(dx, dy) > r) {
                p.argb[y * w + x] = 0;
            } else if (dy < 0 && std::hypot(dx, dy) > r - 1.5f) {
                p.argb[y * w + x] = 0xFF101018u;
            }
        }
    }
    return p;
}

// A word on a clear picture, outlined so it reads over the board and the stage.
makeui::Picture Word(uint32_t w, uint32_t h, const std::string& text, uint32_t colour) {
    makeui::Picture p = Blank(w, h);
    tools::DrawPixelTextCentred(p.argb, static_cast<int>(w), static_cast<int>(h), text, colour,
                                0xFF101018u);
    return p;
}

// A ring growing with the frame: sparks and flashes.
makeui::Picture Burst(uint32_t w, uint32_t h, uint32_t colour, float t) {
    makeui::Picture p = Blank(w, h);
    const float big = static_cast<float>(std::min(w, h)) / 2.0f - 1.0f;
    const float r = big * (0.35f + 0.65f * t);
    const uint32_t faded = Blend(colour & 0x00FFFFFFu, colour, 1.0f - 0.7f * t);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - static_cast<float>(w) / 2,
                                       static_cast<float>(y) + 0.5f - static_cast<float>(h) / 2);
            if (std::fabs(d - r) < 3.0f + 3.0f * (1.0f - t)) {
                p.argb[y * w + x] = faded;
            }
        }
    }
    return p;
}

// The board behind the lanes: a dark veil, each lane a slightly lighter strip where its
// notes run (x = 69 k, 64 wide), with a thin line between lanes, over its first `veiled`
// columns and clear past them. At most half opaque, so that the dancers standing behind the
// lanes show through whole.
makeui::Picture LaneBoard(uint32_t w, uint32_t h, uint32_t lanes, uint32_t veiled) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < std::min(w, veiled); ++x) {
            uint32_t c = 0x70101420u;
            for (uint32_t k = 0; k < lanes; ++k) {
                if (x >= 69 * k && x < 69 * k + 64) {
                    const uint32_t tint = Scale(kLaneColours[k % 7], 0.25f) & 0x00FFFFFFu;
                    c = Blend(0x70182034u, tint | 0x70000000u, 0.3f);
                }
                if (x == 69 * k + 66) {
                    c = 0x80606C90u;
                }
            }
            p.argb[y * w + x] = c;
        }
    }
    return p;
}

// MoveUp's six keys across its board (x = 3 + 35 k, 35 wide): the outer keys (0, 2, 3, 5)
// light, the inner ones (1, 4) blue. The measure lane runs in a seventh column right of them.
constexpr uint32_t kMoveUpKeys = 6;
constexpr uint32_t kMoveUpLeft = 3;
constexpr uint32_t kMoveUpColumn = 35;
constexpr uint32_t kMoveUpLight = 0xFFE8ECF4u;
constexpr uint32_t kMoveUpBlue = 0xFF4AA8FFu;
constexpr uint32_t kMoveUpGold = 0xFFFFD040u;

// The board stands at x 275 and draws lane l's notes at 245 + 35 l, so a note picture keeps
// 33 clear columns before its key's column.
constexpr uint32_t kMoveUpNoteLeft = 33;
// A page puts a note picture's row (height - 42) level with row 50 of the judge line's
// picture when the note's tick comes; the passed part starts under that row too. So the
// bar is centred on row 50 and the note on row (height - 42).
constexpr uint32_t kMoveUpLineRow = 50;
constexpr uint32_t kMoveUpNoteHeight = 64;
constexpr uint32_t kMoveUpNoteRow = kMoveUpNoteHeight - 42;

bool InnerMoveUpKey(uint32_t k) {
    return k == 1 || k == 4;
}

// The MoveUp board: a veil like the lane boards', each key's column (and the measure lane)
// faintly in its colour with a thin line between columns, a brighter rim; at most half
// opaque, so the dancers standing behind it show through.
makeui::Picture MoveUpBoard(uint32_t w, uint32_t h) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t c = 0x70101420u;
            if (x >= kMoveUpLeft && x < kMoveUpLeft + kMoveUpColumn * (kMoveUpKeys + 1)) {
                const uint32_t k = (x - kMoveUpLeft) / kMoveUpColumn;
                const uint32_t key = k == kMoveUpKeys    ? kMoveUpGold
                                     : InnerMoveUpKey(k) ? kMoveUpBlue
                                                         : kMoveUpLight;
                c = Blend(0x70182034u, (Scale(key, 0.3f) & 0x00FFFFFFu) | 0x70000000u, 0.3f);
                if ((x - kMoveUpLeft) % kMoveUpColumn == kMoveUpColumn - 1) {
                    c = 0x80606C90u;
                }
            }
            if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) {
                c = 0x80A0B0D0u;
            }
            p.argb[y * w + x] = c;
        }
    }
    return p;
}

// A MoveUp note: a rounded bar across its key's column, eleven rows high so that notes a
// sixteenth apart stand clear of each other, the rest of the picture clear.
makeui::Picture MoveUpNote(uint32_t colour) {
    const uint32_t w = kMoveUpNoteLeft + kMoveUpColumn;
    makeui::Picture p = Blank(w, kMoveUpNoteHeight);
    const uint32_t left = kMoveUpNoteLeft + 3, right = w - 3;
    const uint32_t top = kMoveUpNoteRow - 5, bottom = kMoveUpNoteRow + 6;
    for (uint32_t y = top; y < bottom; ++y) {
        for (uint32_t x = left; x < right; ++x) {
            const bool corner = (y == top || y + 1 == bottom) && (x == left || x + 1 == right);
            if (corner) {
                continue;
            }
            const bool rim = y == top || y + 1 == bottom || x == left || x + 1 == right;
            p.argb[y * w + x] = rim ? 0xFF101018u : colour;
        }
    }
    return p;
}

// The strip above the MoveUp board: its rim, lit by the frame.
makeui::Picture MoveUpBoardTop(uint32_t w, uint32_t h, float light) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(h);
        const uint32_t alpha = static_cast<uint32_t>((60.0f + 60.0f * light) * t);
        for (uint32_t x = 0; x < w; ++x) {
            p.argb[y * w + x] = alpha << 24 | (kMoveUpBlue & 0x00FFFFFFu);
        }
    }
    const uint32_t rim = (Scale(0xFFA0B0D0u, 0.7f + 0.3f * light) & 0x00FFFFFFu) | 0x80000000u;
    for (uint32_t x = 0; x < w; ++x) {
        p.argb[(h - 1) * w + x] = rim;
    }
    return p;
}

// MoveUp's judge line: a bright bar across the key columns centred on the line's row, with
// a glow above and below it, brighter by the phase; clear above.
makeui::Picture MoveUpJudgeBar(float light) {
    const uint32_t w = 250, h = kMoveUpLineRow + 7;
    makeui::Picture p = Blank(w, h);
    const float mid = static_cast<float>(kMoveUpLineRow) + 0.5f;
    for (uint32_t y = kMoveUpLineRow - 6; y < h; ++y) {
        const float d = std::fabs(static_cast<float>(y) + 0.5f - mid) / 7.0f;
        const uint32_t colour =
            d < 0.3f ? Scale(0xFFFFFFFFu, 0.8f + 0.2f * light)
                     : static_cast<uint32_t>(200.0f * (1.0f - d)) << 24 | 0x0060C0FFu;
        for (uint32_t x = kMoveUpLeft; x < kMoveUpLeft + kMoveUpColumn * kMoveUpKeys; ++x) {
            p.argb[y * w + x] = colour;
        }
    }
    return p;
}

// What the judge line has passed in the key columns: a light veil fading downwards, cut
// from the top as the line climbs.
makeui::Picture MoveUpPassed(uint32_t w, uint32_t h) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(h);
        const uint32_t alpha = static_cast<uint32_t>(72.0f - 48.0f * t);
        for (uint32_t x = kMoveUpLeft; x < kMoveUpLeft + kMoveUpColumn * kMoveUpKeys; ++x) {
            p.argb[y * w + x] = alpha << 24 | (kMoveUpBlue & 0x00FFFFFFu);
        }
    }
    return p;
}

// A MoveUp key of the key row, plain or pressed (lit, a pixel lower), after `left` clear
// columns: the row draws key 0 two columns left of its column, the others on theirs.
makeui::Picture MoveUpKey(uint32_t k, bool pressed, uint32_t left) {
    const uint32_t w = left + kMoveUpColumn, h = 40;
    makeui::Picture p = Blank(w, h);
    const uint32_t face =
        pressed ? Blend(InnerMoveUpKey(k) ? kMoveUpBlue : kMoveUpLight, 0xFFFFE060u, 0.6f)
                : (InnerMoveUpKey(k) ? Scale(kMoveUpBlue, 0.7f) : kMoveUpLight);
    const uint32_t top = pressed ? 2 : 0;
    for (uint32_t y = top; y < h; ++y) {
        for (uint32_t x = left; x < w; ++x) {
            const bool rim = x == left || x + 1 == w || y == top || y + 1 == h;
            const float shade = 1.0f - 0.25f * static_cast<float>(y) / static_cast<float>(h);
            p.argb[y * w + x] = rim ? 0xFF101018u : Scale(face, shade);
        }
    }
    return p;
}

// A key-down column over the board: the key's colour glowing up from the key row.
makeui::Picture MoveUpKeyDown(uint32_t w, uint32_t h, uint32_t colour) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(h);
        const uint32_t alpha = static_cast<uint32_t>(128.0f * t * t);
        for (uint32_t x = 2; x + 2 < w; ++x) {
            p.argb[y * w + x] = alpha << 24 | (colour & 0x00FFFFFFu);
        }
    }
    return p;
}

// A mark on the border between two keys (five pixels in from the picture's left): a small
// dark stud, its light by the kind (outer, middle, centre border).
makeui::Picture MoveUpStud(uint32_t w, uint32_t h, uint32_t kind) {
    static const uint32_t kLights[3] = {0xFF80C0FFu, 0xFFB080FFu, 0xFFFFD040u};
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h * 3 / 5 && y < h; ++y) {
        for (uint32_t x = 0; x < 11 && x < w; ++x) {
            const bool rim = x == 0 || x == 10 || y == 0 || y + 1 == h * 3 / 5;
            p.argb[y * w + x] = rim ? 0xFF101018u : 0xFF283048u;
        }
    }
    for (uint32_t y = 3; y < 7 && y < h; ++y) {
        for (uint32_t x = 3; x < 8 && x < w; ++x) {
            p.argb[y * w + x] = kLights[kind % 3];
        }
    }
    return p;
}

// The MoveUp level sign: a round badge naming the level, lit in its second phase.
makeui::Picture MoveUpLevel(uint32_t w, uint32_t h, uint32_t level, bool lit) {
    makeui::Picture p = Pad(w, h, lit ? 0xFFFFC040u : 0xFFB07820u, false);
    tools::DrawPixelTextCentred(p.argb, static_cast<int>(w), static_cast<int>(h),
                                "LV" + std::to_string(level), 0xFFFFFFFFu, 0xFF101018u, 2);
    return p;
}

// A lane's flash after a hit (or, in red, after a miss): bright at the judge line's end,
// fading down the lane.
makeui::Picture LaneFlash(uint32_t w, uint32_t h, uint32_t colour) {
    makeui::Picture p = Blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(h);
        const uint32_t alpha = static_cast<uint32_t>(200.0f * (1.0f - t) * (1.0f - t));
        for (uint32_t x = 0; x < w; ++x) {
            p.argb[y * w + x] = alpha << 24 | (colour & 0x00FFFFFFu);
        }
    }
    return p;
}

// An animation of n frames "<stem>_<i>.png" beside its ".an", each frame drawn by draw.
template <class Draw>
void AddDrawn(std::vector<ArtFile>& out, const std::string& folder, const std::string& an,
              uint32_t frames, Draw draw) {
    const std::string stem = an.substr(0, an.size() - 3);
    std::string list;
    for (uint32_t i = 0; i < frames; ++i) {
        const std::string frame = stem + "_" + std::to_string(i) + ".png";
        list += frame + "\r\n";
        out.push_back({folder + frame, makeui::EncodePng(draw(i))});
    }
    out.push_back({folder + an, list});
}

// The four-lane set (and its seven-lane lanes 4-6): receptors 2 c + phase, notes by the note
// table, the press animation 5 c + frame.
void AddArrowSet(std::vector<ArtFile>& out, const std::string& folder) {
    AddDrawn(out, folder, "skin_receptor.an", 20, [](uint32_t k) {
        const uint32_t lane = k < 14 ? k / 2 % 7 : 6;
        const bool bright = k % 2 == 1;
        return ArrowOutline(64, 64, kLaneAngles[lane], bright ? 0xFFFFFFFFu : 0xFFB8C0D0u,
                            bright ? 0x40FFFFFFu : 0x30202838u);
    });
    AddDrawn(out, folder, "skin_note.an", 188, [](uint32_t i) {
        const uint32_t f = i % 4;
        const uint32_t group = i / 16; // the note table's blocks of 16
        const uint32_t lane = (i / 4) % 4;
        const uint32_t colour = kLaneColours[lane];
        const float light = 0.85f + 0.05f * static_cast<float>(f);
        switch (group) {
        case 1: // long-note body, tiled: a power-of-two height, so the texture repeats whole
            return HoldBody(64, 64, colour);
        case 2: // long-note start: the lane's arrow heads the bar
            return ArrowNote(64, 40, kLaneAngles[lane], Blend(colour, 0xFFFFFFFFu, 0.3f), light);
        case 3: // long-note end
            return HoldEnd(64, 40, colour);
        case 4: // eighth-beat tap: paler
            return ArrowNote(64, 40, kLaneAngles[lane], Blend(colour, 0xFFFFFFFFu, 0.45f), light);
        case 5: // sixteenth-beat tap: darker
            return ArrowNote(64, 40, kLaneAngles[lane], Scale(colour, 0.6f), light);
        case 6: // masked tap: grey
            return ArrowNote(64, 40, kLaneAngles[lane], 0xFF909098u, light);
        case 7: // the extra picture under a marked sub-mode 2 tap: a ring
            return Burst(64, 40, colour, 0.2f * static_cast<float>(f));
        case 9:
        case 10: // marked taps: golden
            return ArrowNote(64, 40, kLaneAngles[lane], 0xFFFFD040u, light);
        default: // taps on the beat
            return ArrowNote(64, 40, kLaneAngles[lane], colour, light);
        }
    });
    AddDrawn(out, folder, "skin_press.an", 30, [](uint32_t k) {
        const uint32_t lane = k / 5 % 4;
        const float t = static_cast<float>(k % 5) / 4.0f;
        return ArrowNote(64, 64, kLaneAngles[lane],
                         Blend(0xFFFFFFFFu, kLaneColours[lane], t), 1.0f - 0.3f * t);
    });
}

// MoveUp: six keys, outer (0, 2, 3, 5) light and inner (1, 4) dark notes.
void AddMoveUpSet(std::vector<ArtFile>& out, const std::string& folder) {
    // Receptors 17-19 are the judge line across the key columns, by its phase.
    AddDrawn(out, folder, "skin_moveup_receptor.an", 20, [](uint32_t k) {
        if (k >= 17) {
            return MoveUpJudgeBar(static_cast<float>(k - 17) / 2.0f);
        }
        return KeyBar(32, 24, k % 2 == 1 ? 0xFFFFFFFFu : 0xFFB8C0D0u);
    });
    // Notes 160 on are the strip above the board, by the note frame.
    AddDrawn(out, folder, "skin_moveup_note.an", 188, [](uint32_t i) {
        const float light = 0.85f + 0.05f * static_cast<float>(i % 4);
        if (i >= 160) {
            return MoveUpBoardTop(250, 11, static_cast<float>(i % 4) / 3.0f);
        }
        return MoveUpNote(Scale(i / 4 % 2 == 0 ? 0xFFF0F0F8u : kMoveUpBlue, light));
    });
    AddDrawn(out, folder, "skin_moveup_press.an", 30, [](uint32_t k) {
        return KeyBar(32, 24, Blend(0xFFFFFFFFu, 0xFF4AA8FFu, static_cast<float>(k % 5) / 4.0f));
    });
}

// Drum: red and blue pads by the drum value, rolls as yellow bars.
void AddDrumSet(std::vector<ArtFile>& out, const std::string& folder) {
    static const uint32_t kPads[5] = {0xFFFF4040u, 0xFF4080FFu, 0xFFC050FFu, 0xFFFFD040u,
                                      0xFF40E080u};
    AddDrawn(out, folder, "skin_drum_receptor.an", 20,
             [](uint32_t k) { return Pad(64, 64, k % 2 == 1 ? 0xFFFFFFFFu : 0xFFB8C0D0u, true); });
    AddDrawn(out, folder, "skin_drum_note.an", 188, [](uint32_t i) {
        const uint32_t d = i / 4 % 5;
        if (i >= 12 && i < 32) {
            return HoldBody(64, 64, 0xFFFFD040u);
        }
        return Pad(64, 40, kPads[d], false);
    });
    AddDrawn(out, folder, "skin_drum_press.an", 30, [](uint32_t k) {
        return Pad(64, 64, Blend(0xFFFFFFFFu, 0xFFFF4040u, static_cast<float>(k % 5) / 4.0f),
                   false);
    });
}

} // namespace

makeui::Picture FramePicture(uint32_t width, uint32_t height, uint32_t index) {
    makeui::Picture p;
    p.width = width;
    p.height = height;
    p.argb.assign(static_cast<std::size_t>(width) * height, 0);
    const uint32_t base = Hue(index, 0xFF);
    const uint32_t dark = (base & 0xFF000000u) | ((base >> 1) & 0x7F7F7F);
    // index % 8 + 1 dark stripes across, and a one-pixel frame.
    const uint32_t stripes = index % 8 + 1;
    const uint32_t band = std::max(1u, height / (2 * stripes + 1));
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t k = y / band;
        const bool stripe = k % 2 == 1 && k / 2 < stripes;
        for (uint32_t x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
            p.argb[static_cast<std::size_t>(y) * width + x] = edge ? 0xFFFFFFFFu : stripe ? dark : base;
        }
    }
    return p;
}

std::vector<ArtFile> BoardFiles() {
    std::vector<ArtFile> out;
    const std::string i = kImage;
    // The boards the lanes run on, and the lanes' flashes after a hit or a miss.
    auto board = [&out](const std::string& path, uint32_t w, uint32_t h, uint32_t veiled) {
        out.push_back({path, makeui::EncodePng(LaneBoard(w, h, 4, veiled))});
    };
    board(i + "notes_board1.png", 315, 600, 315);
    board(i + "notes_board2.png", 316, 600, 316);
    board(i + "notes_board3.png", 316, 600, 316);
    board(i + "notes_board.png", 315, 600, 315);
    // The item battle's board holds the item slots right of the lanes (at 292, 50 wide); the
    // rest of its 500 columns stays clear over the stage.
    board(i + "notes_board4.png", 500, 600, 350);
    board(i + "notes_board5.png", 300, 600, 300);
    out.push_back({i + "notes_board_miss.png", makeui::EncodePng(LaneFlash(67, 558, 0xFFFF3030u))});
    for (uint32_t k = 1; k <= 4; ++k) {
        out.push_back({i + "notes_board_click" + std::to_string(k) + ".png",
                       makeui::EncodePng(LaneFlash(67, 558, kLaneColours[k - 1]))});
    }
    AddPng(out, i + "notes_board_drum.png", 74, 900, 12);
    AddPng(out, i + "notes_board_drum1.png", 74, 900, 13);
    for (uint32_t k = 0; k < 16; ++k) {
        AddPng(out, i + "Items/Item" + std::to_string(k) + ".png", 50, 50, 20 + k);
    }
    AddPng(out, i + "Items/ItemBack.png", 200, 200, 36);
    const std::string m = i + "MoveUp_1/";
    auto drawn = [&out](const std::string& path, const makeui::Picture& picture) {
        out.push_back({path, makeui::EncodePng(picture)});
    };
    drawn(m + "notes_board.png", MoveUpBoard(250, 220));
    for (uint32_t k = 0; k < kMoveUpKeys; ++k) {
        for (uint32_t d = 0; d < 2; ++d) {
            drawn(m + "Key_" + std::to_string(k) + "_" + std::to_string(d) + ".png",
                  MoveUpKey(k, d == 1, k == 0 ? 2 : 0));
        }
    }
    for (uint32_t k = 0; k < 3; ++k) {
        drawn(m + "Key" + std::to_string(k) + ".png", MoveUpStud(30, 40, k));
        for (uint32_t p = 0; p < 2; ++p) {
            drawn(m + "level" + std::to_string(k + 1) + std::to_string(p) + ".png",
                  MoveUpLevel(60, 60, k + 1, p == 1));
        }
    }
    drawn(m + "KeyDown0.png", MoveUpKeyDown(35, 200, kMoveUpLight));
    drawn(m + "KeyDown1.png", MoveUpKeyDown(35, 200, kMoveUpBlue));
    drawn(m + "MoveUpJudgeLine.png", MoveUpPassed(250, 460));
    return out;
}

std::vector<ArtFile> SkinFiles() {
    std::vector<ArtFile> out;
    const std::string i = kImage;
    const std::string e = kEffect;
    // One arrow set serves every four-lane skin, keyboard or dance mat, rising or falling:
    // receptors (2 per column), notes (every index of the note table) and the press
    // animation (5 per column). MoveUp and the drum have sets of their own.
    AddArrowSet(out, i);
    AddMoveUpSet(out, i);
    AddDrumSet(out, i);
    const std::string skin = Lines({"skin_receptor.an", "skin_note.an", "skin_press.an"});
    static const char* const kSkins[] = {
        "note_image5",  "note_image6",   "note_image8",         "note_image9",
        "note_image10", "note_image11",  "note_image_pet",      "note_image_showtime",
        "note_image_showtime1",
    };
    for (const char* name : kSkins) {
        out.push_back({i + name + ".dgn", skin});
        out.push_back({i + name + "_down.dgn", skin});
    }
    out.push_back({i + "note_image_moveup_1.dgn",
                   Lines({"skin_moveup_receptor.an", "skin_moveup_note.an", "skin_moveup_press.an"})});
    out.push_back({i + "note_image_drum_1.dgn",
                   Lines({"skin_drum_receptor.an", "skin_drum_note.an", "skin_drum_press.an"})});

    // Effect lists: line k names "eft_list<k>.an". The words a player reads (the grades,
    // the combo, ready and go, the banners) are written out; sparks are rings.
    struct List {
        uint32_t w, h, frames;
        const char* word; // null: a picture
        uint32_t colour;
    };
    static const List kLists[22] = {
        {32, 32, 4, nullptr, 0},           {32, 32, 4, nullptr, 0},
        {96, 96, 24, nullptr, 0xFFFFF0A0u}, {64, 64, 8, nullptr, 0xFFFFFFFFu},
        {200, 120, 5, nullptr, 0},          {160, 48, 21, "PERFECT", 0xFFFFE040u},
        {160, 48, 21, "COOL", 0xFF60E0FFu}, {160, 48, 21, "BAD", 0xFFC080FFu},
        {160, 48, 21, "MISS", 0xFFFF5050u}, {96, 96, 8, nullptr, 0xFFFFFFFFu},
        {160, 48, 21, "COMBO", 0xFFFFFFFFu}, {48, 60, 10, nullptr, 0xFFFFE040u},
        {96, 96, 6, nullptr, 0xFFFFFFFFu},  {200, 80, 8, "READY", 0xFFFFFFFFu},
        {200, 80, 8, "GO!", 0xFFFFE040u},   {300, 80, 10, "START", 0xFFFFFFFFu},
        {300, 80, 10, "ROUND", 0xFFFFFFFFu}, {64, 64, 8, nullptr, 0},
        {64, 64, 8, nullptr, 0},            {64, 64, 8, nullptr, 0},
        {64, 64, 8, nullptr, 0},            {160, 48, 21, "GOOD", 0xFF80FF80u},
    };
    std::vector<std::string> names;
    for (uint32_t k = 0; k < 22; ++k) {
        const List& l = kLists[k];
        const std::string an = "eft_list" + std::to_string(k) + ".an";
        if (l.word != nullptr) {
            AddDrawn(out, e, an, l.frames, [&l](uint32_t) { return Word(l.w, l.h, l.word, l.colour); });
        } else if (k == 11) { // the combo's digits
            AddDrawn(out, e, an, l.frames, [&l](uint32_t d) {
                return Word(l.w, l.h, std::string(1, static_cast<char>('0' + d)), l.colour);
            });
        } else if (l.colour != 0) { // sparks, bursts and flashes: a growing ring
            AddDrawn(out, e, an, l.frames, [&l, k](uint32_t f) {
                const uint32_t per = k == 2 ? l.frames / 4 : l.frames; // four lane parts
                const uint32_t colour = k == 2 ? kLaneColours[f / per % 4] : l.colour;
                return Burst(l.w, l.h, Blend(colour, 0xFFFFFFFFu, 0.4f),
                             static_cast<float>(f % per) / static_cast<float>(per));
            });
        } else {
            AddAnim(out, e, an, l.w, l.h, l.frames, 300 + 20 * k);
        }
        names.push_back(an);
    }
    const std::string list = Lines(names);
    static const char* const kEffectLists[] = {
        "game_eft_2",  "game_eft_5",  "game_eft_8",  "game_eft_9",   "game_eft_10",
        "game_eft_11", "game_eft_12", "game_eft_13", "game_eft_14",  "game_eft_pet",
        "game_eft_moveup",
    };
    for (const char* name : kEffectLists) {
        out.push_back({e + name + ".dge", list});
    }
    AddAnim(out, e, "matchroundstage.an", 300, 80, 10, 800);
    AddAnim(out, e + "Eft_SHOWTIME/", "Eft_Hit.an", 96, 96, 24, 820);
    AddAnim(out, e + "EFT_DRUM/", "Eft_Hit.an", 96, 96, 24, 850);
    AddAnim(out, e + "EFT_DRUM/", "Eft_Hit_Bn.an", 96, 96, 24, 880);
    // The match's "out" animation over a player who has lost.
    AddAnim(out, e + "GAMEOVERMATCH/", "gameover.an", 256, 96, 6, 910);
    return out;
}

scenekit::MshPiece LongNoteBody() {
    // A strip along z, facing y: a pointed tail (0-2) below z = 0 and one 5-unit segment
    // (3-6), whose far pair 5, 6 the loader copies outward along z to the note's length;
    // v runs down the texture's 31.2-unit height from 1 at z = 0.
    constexpr float kHalf = 4.0f;
    const float corners[7][3] = {{0, -3, 0},     {-kHalf, 0, 0}, {kHalf, 0, 0}, {-kHalf, 0, 0},
                                 {kHalf, 0, 0},  {-kHalf, 5, 0}, {kHalf, 5, 0}};
    scenekit::MshPiece piece;
    piece.bone = 1;
    for (const auto& c : corners) {
        scenekit::MshVertex v;
        v.position = D3DXVECTOR3(c[0], 0.0f, c[1]);
        v.u = c[0] < 0 ? 0.0f : c[0] > 0 ? 1.0f : 0.5f;
        v.v = 1.0f - c[1] * 0.03205128f;
        piece.vertices.push_back(v);
    }
    // The segment's two triangles follow the loader's own pattern for segment 0.
    piece.indexes = {0, 1, 2, 4, 3, 5, 5, 6, 4};
    return piece;
}

// Notes are drawn while their world height lies within 120 of the middle; under the board
// root's scale 0.39375 (and the slanted root's 50-degree tilt, which shifts the middle down
// by 12.94) and the board's own 0.39 that is this far along the model, with room for a
// note's half size.
constexpr float kUprightBoardHalf = (120.0f / 0.39375f + 6.0f) / 0.39f;
constexpr float kSlantedBoardHalf = ((120.0f + 12.94f) / (0.39375f * 0.64278761f) + 6.0f) / 0.39f;

scenekit::MshPiece BoardPlane(float half) {
    // The lanes' whole length along z (+z the judge-line end), facing y, just behind the
    // notes and bodies, as long as the stretch the board draws notes in (half the length
    // each way from the middle); rows close together at the judge-line end, where the
    // slanted board clears a narrow band. The texture repeats every 155 units down the
    // lanes (v along z), in the same phase whatever the length.
    std::vector<float> rows;
    const int steps = static_cast<int>(std::ceil((2.0f * half - 4.0f) / 61.0f));
    for (int k = 0; k < steps; ++k) {
        rows.push_back(-half + (2.0f * half - 4.0f) * static_cast<float>(k) /
                                   static_cast<float>(steps));
    }
    rows.push_back(half - 4.0f);
    rows.push_back(half);
    scenekit::MshPiece piece;
    piece.bone = 1;
    for (float x : {-150.0f, 150.0f}) {
        for (float z : rows) {
            scenekit::MshVertex v;
            v.position = D3DXVECTOR3(x, -1.5f, z);
            v.u = x < 0 ? 0.0f : 1.0f;
            v.v = (310.0f - z) / 155.0f;
            piece.vertices.push_back(v);
        }
    }
    const uint32_t n = static_cast<uint32_t>(rows.size());
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t i0 = i;
        const uint32_t i1 = i + 1;
        const uint32_t i2 = n + i;
        const uint32_t i3 = n + i + 1;
        piece.indexes.insert(piece.indexes.end(), {i0, i1, i2, i1, i3, i2});
    }
    return piece;
}

bool Notes3dFiles(std::vector<ArtFile>* out, std::string* error) {
    using namespace scenekit;
    const std::string f = "3DNotes/";
    auto bytes = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    std::vector<HrcBone> bones(2);
    bones[0].name = "root";
    D3DXMatrixIdentity(&bones[0].local);
    bones[1].name = "note";
    bones[1].parent = 0;
    D3DXMatrixIdentity(&bones[1].local);
    const std::string hrc = bytes(BuildHrc(bones));
    for (const char* name : {"notes", "fnotes", "judgeline", "snotes", "snotes1", "snotes2",
                             "sjudgeline1"}) {
        out->push_back({f + name + ".hrc", hrc});
    }
    // The press: the note bone sinks and comes back; the turn: once round the vertical.
    MotTrack press;
    press.bone = 1;
    press.positions = {{0.0f, {0, 0, 0}}, {5.0f, {0, -2, 0}}, {10.0f, {0, 0, 0}}};
    MotTrack turn;
    turn.bone = 1;
    for (int k = 0; k <= 4; ++k) {
        D3DXQUATERNION q;
        const D3DXVECTOR3 axis{0, 1, 0};
        D3DXQuaternionRotationAxis(&q, &axis, 3.14159265f * 0.5f * static_cast<float>(k));
        turn.rotations.push_back({7.5f * static_cast<float>(k), q});
    }
    const std::string pressMot = bytes(BuildMot({press}, 10.0f));
    const std::string turnMot = bytes(BuildMot({turn}, 30.0f));
    out->push_back({f + "judgeline.mot", pressMot});
    out->push_back({f + "sjudgeline1.mot", pressMot});
    out->push_back({f + "fnotes.mot", turnMot});
    out->push_back({f + "snotes2.mot", turnMot});

    // Rigid meshes on the note bone, one textured material each, with vertex colours: the
    // slanted board fades them.
    auto build = [&](const std::string& name, const std::string& texture, MshPiece piece) {
        MshMeshDesc mesh;
        mesh.kind = 1;
        mesh.colours = true;
        MshMaterialDesc material;
        material.texture = texture;
        mesh.materials.push_back(material);
        mesh.pieces.push_back(std::move(piece));
        std::vector<uint8_t> msh;
        if (!BuildMsh({mesh}, bones, &msh, error)) {
            return false;
        }
        out->push_back({f + name, bytes(msh)});
        return true;
    };
    auto model = [&](const std::string& name, const std::string& texture, D3DXVECTOR3 centre,
                     D3DXVECTOR3 size) { return build(name, texture, Box(0, 1, centre, size, 1)); };
    const bool built =
        model("notes.msh", "notes_0.dds", {0, 0, 0}, {10, 4, 10}) &&
        model("snotes.msh", "snotes1_0_.dds", {0, 0, 0}, {10, 4, 10}) &&
        model("snotes1.msh", "snotes1_0_.dds", {0, 0, 0}, {10, 4, 10}) &&
        model("snotes2.msh", "snotes1_1_.dds", {0, 0, 0}, {6, 6, 2}) &&
        model("fnotes.msh", "notes2_0.dds", {0, 0, 0}, {6, 6, 2}) &&
        model("judgeline.msh", "judgeline_0.dds", {0, 0, 0}, {12, 2, 12}) &&
        model("sjudgeline1.msh", "sjudgeline1_0_.dds", {0, 0, 0}, {12, 2, 12}) &&
        build("long.msh", "long_1_0.dds", LongNoteBody()) &&
        build("slong1.msh", "slong1_0.dds", LongNoteBody()) &&
        build("notes_board.msh", "notes_board.dds", BoardPlane(kUprightBoardHalf)) &&
        build("notes_board2.msh", "notes_board.dds", BoardPlane(kSlantedBoardHalf));
    if (!built) {
        return false;
    }
    // The 3-D board's textures are real DDS pictures (uncompressed 32-bit).
    uint32_t seed = 900;
    auto texture = [&](const std::string& name) {
        const makeui::Picture picture = FramePicture(32, 32, seed++);
        const std::vector<uint8_t> file = dds::BuildDds(picture.width, picture.height, picture.argb);
        out->push_back({f + name, bytes(file)});
    };
    for (int i = 0; i < 4; ++i) {
        texture("notes_" + std::to_string(i) + ".dds");
        texture("notes1_" + std::to_string(i) + ".dds");
        texture("notes2_" + std::to_string(i) + ".dds");
    }
    for (int i = 0; i < 2; ++i) {
        texture("long_0_" + std::to_string(i) + ".dds");
        texture("long_1_" + std::to_string(i) + ".dds");
        texture("snotes1_" + std::to_string(i) + "_.dds");
        texture("slong1_" + std::to_string(i) + ".dds");
    }
    for (int i = 0; i < 3; ++i) {
        texture("judgeline_" + std::to_string(i) + ".dds");
        texture("sjudgeline1_" + std::to_string(i) + "_.dds");
    }
    // The board is a veil like the lane boards', edged along its sides (u 0 and 1), so
    // that the dancers behind it show through.
    makeui::Picture board = LaneBoard(32, 32, 0, 32);
    for (uint32_t y = 0; y < board.height; ++y) {
        board.argb[y * board.width] = 0x80606C90u;
        board.argb[y * board.width + board.width - 1] = 0x80606C90u;
    }
    out->push_back({f + "notes_board.dds", bytes(dds::BuildDds(board.width, board.height, board.argb))});
    return true;
}

bool WriteFiles(const std::string& root, const std::vector<ArtFile>& files, std::string& error) {
    for (const ArtFile& file : files) {
        const std::filesystem::path path = std::filesystem::path(root) / file.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream stream(path, std::ios::binary);
        stream.write(file.data.data(), static_cast<std::streamsize>(file.data.size()));
        if (!stream) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace noteart
