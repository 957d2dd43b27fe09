// The note boards of a client frame as drawn: the board's pictures where they show (a flat
// board, or one a camera of its own tilts, each pixel mapped back onto its picture), and
// the 3-D scenes of notes drawn alone into a target aside.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "2DControl/CtlNotesShow.h"
#include "system/TextureMgr.h"
#include "tests/support/ClientScreen.h"
#include "tests/support/PictureAlpha.h"

namespace test::screen {
namespace {

// What shows of a board: a pixel whose alpha is above this.
constexpr uint32_t kShows = 0x20;

std::string BoardName(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The alphas of a picture's surface, row by row; empty when it cannot be read (then all of
// it shows).
struct Alphas {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
};

Alphas AlphasOf(uint32_t picture) {
    Alphas out;
    uint32_t w = 0, h = 0;
    out.alpha = SurfaceAlphas(picture, &w, &h);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return out;
}

// The projective map of the unit square onto a quad's corners (top left, top right, bottom
// left, bottom right), and back.
struct SquareToQuad {
    double m[3][3] = {};
    double inverse[3][3] = {};
    bool valid = false;

    explicit SquareToQuad(const float c[4][2]) {
        // Heckbert's square-to-quad, the corners in turn (0, 0), (1, 0), (1, 1), (0, 1).
        const double x0 = c[0][0], y0 = c[0][1], x1 = c[1][0], y1 = c[1][1];
        const double x2 = c[3][0], y2 = c[3][1], x3 = c[2][0], y3 = c[2][1];
        const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
        double g = 0, h = 0;
        if (std::abs(sx) > 1e-9 || std::abs(sy) > 1e-9) {
            const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
            const double det = dx1 * dy2 - dx2 * dy1;
            if (std::abs(det) < 1e-12) {
                return;
            }
            g = (sx * dy2 - dx2 * sy) / det;
            h = (dx1 * sy - sx * dy1) / det;
        }
        const double f[3][3] = {{x1 - x0 + g * x1, x3 - x0 + h * x3, x0},
                                {y1 - y0 + g * y1, y3 - y0 + h * y3, y0},
                                {g, h, 1}};
        const double det = f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1]) -
                           f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0]) +
                           f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]);
        if (std::abs(det) < 1e-12) {
            return;
        }
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                m[r][k] = f[r][k];
                // The adjugate's entry (r, k) over the determinant.
                const int a0 = (k + 1) % 3, a1 = (k + 2) % 3, b0 = (r + 1) % 3, b1 = (r + 2) % 3;
                inverse[r][k] = (f[a0][b0] * f[a1][b1] - f[a0][b1] * f[a1][b0]) / det;
            }
        }
        valid = true;
    }
};

// A pixel's middle (at its whole coordinates, where the interface's pictures put it) on a
// picture drawn from 0 to 1 across: the last edge left out, as the rasteriser leaves it,
// whatever the rounding of the way there.
bool Inside(double s) {
    return s >= -1e-6 && s < 1 - 1e-6;
}

ScreenRect Grown(const ScreenRect& box, int x, int y) {
    return box.Empty() ? ScreenRect{x, y, x + 1, y + 1}
                       : ScreenRect{std::min(box.left, x), std::min(box.top, y),
                                    std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
}

// Marks where a board's picture shows on the screen; the box of it.
ScreenRect MarkQuad(const DrawnQuad& q, const Alphas& picture, uint32_t width, uint32_t height,
                    std::vector<uint8_t>& lanes) {
    const SquareToQuad map(q.corners);
    ScreenRect box;
    if (!map.valid) {
        return box;
    }
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const auto& c : q.corners) {
        left = std::min(left, c[0]);
        right = std::max(right, c[0]);
        top = std::min(top, c[1]);
        bottom = std::max(bottom, c[1]);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(static_cast<int>(width), static_cast<int>(std::ceil(right)));
    const int y1 = std::min(static_cast<int>(height), static_cast<int>(std::ceil(bottom)));
    const auto& back = map.inverse;
    // Upright and not foreshortened (a flat board): where a row and a column fall on the
    // square, once each.
    const bool upright = std::abs(back[2][0]) < 1e-12 && std::abs(back[2][1]) < 1e-12 &&
                         std::abs(back[0][1]) < 1e-12 && std::abs(back[1][0]) < 1e-12;
    if (upright) {
        const double w = back[2][2];
        std::vector<double> across, down;
        std::vector<int> column, row;
        for (int x = x0; x < x1; ++x) {
            const double s = (back[0][0] * x + back[0][2]) / w;
            across.push_back(s);
            const double tu = q.tex.left + s * (q.tex.right - q.tex.left);
            column.push_back(
                picture.alpha.empty()
                    ? 0
                    : std::clamp(static_cast<int>(tu * picture.width), 0, picture.width - 1));
        }
        for (int y = y0; y < y1; ++y) {
            const double t = (back[1][1] * y + back[1][2]) / w;
            down.push_back(t);
            const double tv = q.tex.top + t * (q.tex.bottom - q.tex.top);
            row.push_back(picture.alpha.empty() ? 0
                                                : std::clamp(static_cast<int>(tv * picture.height),
                                                             0, picture.height - 1));
        }
        for (int y = y0; y < y1; ++y) {
            const double t = down[static_cast<size_t>(y - y0)];
            if (!Inside(t)) {
                continue;
            }
            const uint8_t* alphas =
                picture.alpha.empty()
                    ? nullptr
                    : &picture.alpha[static_cast<size_t>(row[static_cast<size_t>(y - y0)]) *
                                     static_cast<size_t>(picture.width)];
            const double left = q.cornerAlpha[0] * (1 - t) + q.cornerAlpha[2] * t;
            const double right = q.cornerAlpha[1] * (1 - t) + q.cornerAlpha[3] * t;
            for (int x = x0; x < x1; ++x) {
                const double s = across[static_cast<size_t>(x - x0)];
                if (!Inside(s)) {
                    continue;
                }
                double a = left * (1 - s) + right * s;
                if (alphas != nullptr) {
                    a = a * alphas[column[static_cast<size_t>(x - x0)]] / 255.0;
                }
                if (a > kShows) {
                    lanes[static_cast<size_t>(y) * width + x] = 1;
                    box = Grown(box, x, y);
                }
            }
        }
        return box;
    }
    for (int y = y0; y < y1; ++y) {
        // The square's point under each pixel's middle, a step along the row at a time.
        double u = back[0][0] * x0 + back[0][1] * y + back[0][2];
        double v = back[1][0] * x0 + back[1][1] * y + back[1][2];
        double w = back[2][0] * x0 + back[2][1] * y + back[2][2];
        for (int x = x0; x < x1; ++x, u += back[0][0], v += back[1][0], w += back[2][0]) {
            if (std::abs(w) < 1e-12) {
                continue;
            }
            const double s = u / w, t = v / w;
            if (!Inside(s) || !Inside(t)) {
                continue;
            }
            // The corners' alphas across the quad, and the picture's alpha under the point.
            double a = ((1 - s) * q.cornerAlpha[0] + s * q.cornerAlpha[1]) * (1 - t) +
                       ((1 - s) * q.cornerAlpha[2] + s * q.cornerAlpha[3]) * t;
            if (!picture.alpha.empty()) {
                const double tu = q.tex.left + s * (q.tex.right - q.tex.left);
                const double tv = q.tex.top + t * (q.tex.bottom - q.tex.top);
                const int px =
                    std::clamp(static_cast<int>(tu * picture.width), 0, picture.width - 1);
                const int py =
                    std::clamp(static_cast<int>(tv * picture.height), 0, picture.height - 1);
                a = a * picture.alpha[static_cast<size_t>(py) * picture.width + px] / 255.0;
            }
            if (a > kShows) {
                lanes[static_cast<size_t>(y) * width + x] = 1;
                box = Grown(box, x, y);
            }
        }
    }
    return box;
}

// The models of the scenes of notes drawn alone, on black and on white: what covers either
// as much as a board's picture shows.
void MarkNoteScenes(const Frame& frame, const Watched& watched, std::vector<uint8_t>& lanes,
                    ScreenAccount& account) {
    CUIDrawList* list = CUIDrawList::Instance();
    std::vector<Ctl2D::CCtlNotesShow*> scenes;
    EachShownControl([&](Ctl2D::CCtlBase& c) {
        if (auto* notes = dynamic_cast<Ctl2D::CCtlNotesShow*>(&c)) {
            scenes.push_back(notes);
        }
    });
    if (list == nullptr || scenes.empty() || frame.targets == nullptr) {
        return;
    }
    std::vector<const DrawnModel*> models;
    for (const DrawnModel& m : watched.models) {
        for (Ctl2D::CCtlNotesShow* s : scenes) {
            // Its viewport: the control where it stands on the screen.
            float x = 0, y = 0;
            s->LocalToScreen(&x, &y);
            const auto left = static_cast<int32_t>(x), top = static_cast<int32_t>(y);
            if (left == m.viewport.left && top == m.viewport.top &&
                left + s->Width() == m.viewport.right && top + s->Height() == m.viewport.bottom) {
                models.push_back(&m);
                break;
            }
        }
    }
    if (models.empty()) {
        return;
    }
    AsideTarget& aside = frame.targets->aside;
    ScreenRect area;
    for (const DrawnModel* m : models) {
        const ScreenRect view{std::max<int>(m->viewport.left, 0), std::max<int>(m->viewport.top, 0),
                              std::min<int>(m->viewport.right, static_cast<int>(frame.width)),
                              std::min<int>(m->viewport.bottom, static_cast<int>(frame.height))};
        if (!view.Empty()) {
            area = Grown(Grown(area, view.left, view.top), view.right - 1, view.bottom - 1);
        }
    }
    std::array<std::vector<uint32_t>, 2> drawn;
    for (int k = 0; k < 2; ++k) {
        if (!aside.Begin(k == 0 ? 0xFF000000u : 0xFFFFFFFFu)) {
            return;
        }
        const bool batching = list->IsBatching();
        list->SetBatching(false);
        for (const DrawnModel* m : models) {
            list->AddModel(m->viewport, m->depth, m->model);
        }
        list->SetBatching(batching);
        const bool read = aside.Read(area, &drawn[k]);
        aside.End();
        if (!read) {
            return;
        }
    }
    for (const DrawnModel* m : models) {
        ScreenRect box;
        const int right = std::min<int>(m->viewport.right, static_cast<int>(frame.width));
        const int bottom = std::min<int>(m->viewport.bottom, static_cast<int>(frame.height));
        for (int y = std::max<int>(m->viewport.top, 0); y < bottom; ++y) {
            for (int x = std::max<int>(m->viewport.left, 0); x < right; ++x) {
                const size_t i = static_cast<size_t>(y) * frame.width + x;
                // What the model lets through shows the background: the less it differs
                // between black and white, the more the model covers.
                int through = 0;
                for (int shift : {0, 8, 16}) {
                    through =
                        std::max(through, static_cast<int>((drawn[1][i] >> shift) & 0xFF) -
                                              static_cast<int>((drawn[0][i] >> shift) & 0xFF));
                }
                if (255 - through > static_cast<int>(kShows)) {
                    lanes[i] = 1;
                    box = Grown(box, x, y);
                }
            }
        }
        if (!box.Empty()) {
            account.lanes.push_back(box);
        }
    }
}

} // namespace

std::vector<uint8_t> BoardPixels(const std::vector<DrawnQuad>& quads, uint32_t width,
                                 uint32_t height, std::vector<ScreenRect>* boxes) {
    std::vector<uint8_t> lanes(static_cast<size_t>(width) * height);
    if (g_pTextureMgr == nullptr) {
        return lanes;
    }
    std::map<uint32_t, Alphas> pictures;
    for (const DrawnQuad& q : quads) {
        if (q.texture == 0 ||
            BoardName(g_pTextureMgr->GetName(q.texture)).find("notes_board") == std::string::npos) {
            continue;
        }
        auto at = pictures.find(q.texture);
        if (at == pictures.end()) {
            at = pictures.emplace(q.texture, AlphasOf(q.texture)).first;
        }
        const ScreenRect box = MarkQuad(q, at->second, width, height, lanes);
        if (!box.Empty() && boxes != nullptr) {
            boxes->push_back(box);
        }
    }
    return lanes;
}

std::vector<uint8_t> ReadLanes(const Frame& frame, const Watched& watched, ScreenAccount& account) {
    std::vector<uint8_t> lanes =
        BoardPixels(watched.quads, frame.width, frame.height, &account.lanes);
    MarkNoteScenes(frame, watched, lanes, account);
    return lanes;
}

} // namespace test::screen
