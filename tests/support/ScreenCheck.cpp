#include "tests/support/ScreenCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace test {
namespace {

std::string RectText(const ScreenRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t argb) {
    return 0.2126 * Linear((argb >> 16) & 0xFF) + 0.7152 * Linear((argb >> 8) & 0xFF) +
           0.0722 * Linear(argb & 0xFF);
}

double MedianLuminance(const Picture& p, const std::vector<uint32_t>& pixels) {
    std::vector<double> v;
    v.reserve(pixels.size());
    for (uint32_t i : pixels) {
        if (i < p.pixels.size()) {
            v.push_back(Luminance(p.pixels[i]));
        }
    }
    if (v.empty()) {
        return 0;
    }
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

int Apart(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) {
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)));
    }
    return d;
}

std::string Whose(const ShownFigure& f) {
    if (f.name.empty()) {
        return f.pet ? "a pet" : "a figure";
    }
    return f.pet ? f.name + "'s pet" : f.name;
}

const char* KindName(ShownMark::Kind k) {
    switch (k) {
    case ShownMark::Tag:
        return "name tag";
    case ShownMark::Arrow:
        return "own arrow";
    case ShownMark::Bubble:
        return "chat bubble";
    }
    return "mark";
}

void CheckPreviews(const ScreenAccount& a, std::vector<std::string>& out) {
    for (const ShownPreview& p : a.previews) {
        const ScreenRect& d = p.drawn;
        if (d.Empty()) {
            out.push_back(p.what + " draws nothing in its view " + RectText(p.viewport));
            continue;
        }
        // A view that frames a figure's upper part lets it leave at the bottom, no more.
        const bool cutBelow = d.bottom >= p.viewport.bottom;
        if (d.left <= p.viewport.left || d.top <= p.viewport.top || d.right >= p.viewport.right ||
            (cutBelow && !p.framesPart)) {
            out.push_back(p.what + " is cut by its view's edge: drawn " + RectText(d) +
                          " in the view " + RectText(p.viewport));
        } else if (d.left < p.cell.left || d.top < p.cell.top || d.right > p.cell.right ||
                   d.bottom > p.cell.bottom) {
            out.push_back(p.what + " reaches out of its cell: drawn " + RectText(d) +
                          " in the cell " + RectText(p.cell));
        }
        if (d.Height() * 3 < p.cell.Height()) {
            out.push_back(p.what + " fills " + std::to_string(d.Height()) + " of its cell's " +
                          std::to_string(p.cell.Height()) + " rows");
        } else if (p.framesPart && cutBelow && (d.top - p.cell.top) * 4 > p.cell.Height()) {
            // Cut below, it is framed too low: the rows left empty above would hold it.
            out.push_back(p.what + " is cut at the bottom with the top " +
                          std::to_string(d.top - p.cell.top) + " of its cell's " +
                          std::to_string(p.cell.Height()) + " rows empty");
        }
    }
}

// Pixels of a figure under a mark that make it lie across the figure.
constexpr int kAcrossPixels = 12;

// How many of a figure's pixels lie in a box, and in a box within its head.
int PixelsIn(const ShownFigure& f, const ScreenRect& r, uint32_t width) {
    int n = 0;
    for (uint32_t i : f.pixels) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        n += x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1 : 0;
    }
    return n;
}

ScreenRect Meeting(const ScreenRect& a, const ScreenRect& b) {
    return ScreenRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

// A player reads a mark as the mark of the head right under it: one over another figure's
// head or across its body (however slim, its own figure's pets too) reads as that figure's,
// and so does one whose first head below, within its width, is another's. A bubble points at
// its speaker with its plate's lowest rows.
void CheckMarks(const ScreenAccount& a, std::vector<std::string>& out) {
    const uint32_t width = a.width;
    for (const ShownMark& m : a.marks) {
        if (m.owner < 0 || static_cast<size_t>(m.owner) >= a.figures.size() || width == 0) {
            continue;
        }
        const ShownFigure& own = a.figures[static_cast<size_t>(m.owner)];
        if (!own.onScreen) {
            continue;
        }
        const std::string what =
            std::string("the ") + KindName(m.kind) + " of " + Whose(own) + " at " + RectText(m.box);
        // Off the screen it tells nothing; it is missed only over a figure the screen shows.
        if (m.box.right <= 0 || m.box.bottom <= 0 || m.box.left >= static_cast<int>(width) ||
            m.box.top >= static_cast<int>(a.height)) {
            if (!own.pixels.empty()) {
                out.push_back(what + " stands off the screen over a figure it shows");
            }
            continue;
        }
        if (m.kind == ShownMark::Tag && m.letters > 0 && m.letters < kReadableLetters) {
            out.push_back(std::string("the ") + KindName(m.kind) + " of " + Whose(own) +
                          " has letters " + std::to_string(m.letters) + " px tall at " +
                          RectText(m.box) + ", too small to read");
        }
        for (size_t j = 0; j < a.figures.size(); ++j) {
            const ShownFigure& other = a.figures[j];
            if (static_cast<int>(j) == m.owner || !other.onScreen || other.pixels.empty()) {
                continue;
            }
            // Over a third of the head the scene shows of it, or across any of its body.
            const int head = PixelsIn(other, other.head, width);
            const int headCovered = PixelsIn(other, Meeting(other.head, m.box), width);
            const int body = PixelsIn(other, m.box, width);
            if (head > 0 && headCovered >= 3 && headCovered * 3 >= head) {
                out.push_back(what + " covers the head of " + Whose(other) + " (" +
                              std::to_string(headCovered) + " of its " + std::to_string(head) +
                              " pixels)");
            } else if (body >= kAcrossPixels) {
                out.push_back(what + " lies across " + Whose(other) + " (" + std::to_string(body) +
                              " of its pixels)");
            }
        }
        // The first head below its tip, among the heads the scene shows within its columns.
        const ScreenRect& tip = m.tip.Empty() ? m.box : m.tip;
        int first = -1;
        for (size_t j = 0; j < a.figures.size(); ++j) {
            const ShownFigure& f = a.figures[j];
            if (!f.onScreen || f.head.Empty() || f.head.right <= tip.left ||
                f.head.left >= tip.right || f.head.bottom <= tip.bottom ||
                PixelsIn(f, f.head, width) == 0) {
                continue;
            }
            if (first < 0 || f.crownY < a.figures[static_cast<size_t>(first)].crownY) {
                first = static_cast<int>(j);
            }
        }
        const std::string points = m.kind == ShownMark::Bubble ? " points at " : " stands over ";
        if (first < 0) {
            out.push_back(what + points + "no head");
        } else if (first != m.owner) {
            out.push_back(what + points + "the head of " +
                          Whose(a.figures[static_cast<size_t>(first)]) + ", not its own");
        }
    }
}

// A pet beside another player's figure reads as that player's.
void CheckPets(const ScreenAccount& a, std::vector<std::string>& out) {
    for (const ShownFigure& pet : a.figures) {
        if (!pet.pet || pet.name.empty() || pet.scenePixels == 0) {
            continue;
        }
        const auto apart = [&](const ShownFigure& f) {
            return std::hypot(pet.groundX - f.groundX, pet.groundZ - f.groundZ);
        };
        const ShownFigure* owner = nullptr;
        for (const ShownFigure& f : a.figures) {
            if (!f.pet && f.name == pet.name) {
                owner = &f;
            }
        }
        if (owner == nullptr) {
            continue; // the pet dances for its player
        }
        for (const ShownFigure& other : a.figures) {
            if (other.pet || other.name == pet.name || other.scenePixels == 0 ||
                apart(other) >= apart(*owner)) {
                continue;
            }
            out.push_back(Whose(pet) + " stands nearer " + Whose(other) + " (" +
                          std::to_string(static_cast<int>(apart(other))) +
                          " units) than its owner (" +
                          std::to_string(static_cast<int>(apart(*owner))) + " units)");
            break;
        }
    }
}

void CheckEffects(const ScreenAccount& a, std::vector<std::string>& out) {
    for (const ShownEffect& e : a.effects) {
        if (e.owner < 0 || static_cast<size_t>(e.owner) >= a.figures.size()) {
            continue;
        }
        const ShownFigure& f = a.figures[static_cast<size_t>(e.owner)];
        if (e.reach > f.height) {
            out.push_back("the " + e.what + " on " + Whose(f) + " reaches " +
                          std::to_string(static_cast<int>(e.reach)) + " units from it, " +
                          std::to_string(static_cast<int>(f.height)) + " tall");
        }
    }
}

void CheckFigures(const ScreenAccount& a, std::vector<std::string>& out) {
    long scene = 0, seen = 0;
    for (const ShownFigure& f : a.figures) {
        if (f.silhouettePixels == 0) {
            continue;
        }
        // A stage's dancers are there to be seen, behind the results too; a room's characters
        // may go under a dialog the player opened.
        if (f.dancer) {
            scene += f.scenePixels;
            seen += f.shownPixels;
        }
        if (f.hiddenByScenery > std::max(30, f.silhouettePixels / 20)) {
            out.push_back("the scenery stands in front of " + Whose(f) +
                          " or through it: it hides " + std::to_string(f.hiddenByScenery) +
                          " of its " + std::to_string(f.silhouettePixels) + " pixels");
        }
        // A dancer is read by its head: the interface may cover its feet, not its face.
        if (f.dancer && f.headPixels >= 12 && f.headShown * 2 < f.headPixels) {
            out.push_back(
                "the head of " + Whose(f) +
                " is covered by what the screen draws over it: " + std::to_string(f.headShown) +
                " of its " + std::to_string(f.headPixels) + " pixels show");
        }
        if (f.own && f.underLanes * 10 > f.scenePixels) {
            out.push_back("the own figure " + Whose(f) +
                          " stands under the note lanes: " + std::to_string(f.underLanes) +
                          " of its " + std::to_string(f.scenePixels) + " pixels");
        }
    }
    if (scene > 0 && seen * 3 < scene) {
        out.push_back("the stage's dancers can hardly be seen: " + std::to_string(seen) +
                      " of their " + std::to_string(scene) +
                      " pixels show through what covers them");
    }
}

void CheckTexts(const Picture& shown, const ScreenAccount& a, std::vector<std::string>& out) {
    for (const ShownText& t : a.texts) {
        if (t.strokes.empty() || t.around.empty()) {
            continue;
        }
        size_t asDrawn = 0;
        for (size_t k = 0; k < t.strokes.size(); ++k) {
            const uint32_t i = t.strokes[k];
            asDrawn += i < shown.pixels.size() && Apart(shown.pixels[i], t.strokeColours[k]) <= 16;
        }
        const double around = MedianLuminance(shown, t.around);
        if (asDrawn * 2 >= t.strokes.size()) {
            // Uncovered, a text is measured in its own colour (blended by its alpha) against
            // what is behind it: a thin stroke's smoothed edge is no fault of its colours.
            // What is behind it: the pixels around it as they stood when it was drawn, where
            // nothing drawn later (a composition's mark over part of a line) replaced them.
            std::vector<uint32_t> still;
            for (size_t k = 0; k < t.around.size() && k < t.aroundColours.size(); ++k) {
                const uint32_t i = t.around[k];
                if (i < shown.pixels.size() && Apart(shown.pixels[i], t.aroundColours[k]) <= 16) {
                    still.push_back(i);
                }
            }
            const double behind =
                still.size() * 4 >= t.around.size() ? MedianLuminance(shown, still) : around;
            const uint32_t alpha = t.colour >> 24;
            const double a = alpha == 0 ? 1.0 : alpha / 255.0;
            const double text = a * Luminance(t.colour) + (1 - a) * behind;
            const double c = (std::max(text, behind) + 0.05) / (std::min(text, behind) + 0.05);
            if (c >= 3) {
                continue;
            }
            out.push_back("the text \"" + t.text + "\" at " + RectText(t.rect) + " contrasts " +
                          Number(c) + ":1 with what is around it");
            continue;
        }
        // Mostly covered: each hidden stroke against the covered pixels right beside it (an
        // opaque window hides them whole, whatever it shows there; a thin one lets them show
        // faintly).
        std::unordered_set<uint32_t> beside;
        for (size_t k = 0; k < t.around.size() && k < t.aroundColours.size(); ++k) {
            const uint32_t i = t.around[k];
            if (i < shown.pixels.size() && Apart(shown.pixels[i], t.aroundColours[k]) > 16) {
                beside.insert(i);
            }
        }
        const int width = static_cast<int>(shown.width);
        std::vector<double> drawnOn;
        for (uint32_t c : t.aroundColours) {
            drawnOn.push_back(Luminance(c));
        }
        std::nth_element(drawnOn.begin(), drawnOn.begin() + drawnOn.size() / 2, drawnOn.end());
        const bool lighter = drawnOn.empty() || Luminance(t.colour) >= drawnOn[drawnOn.size() / 2];
        std::vector<double> contrasts;
        for (size_t k = 0; k < t.strokes.size(); ++k) {
            const uint32_t i = t.strokes[k];
            if (i >= shown.pixels.size() || Apart(shown.pixels[i], t.strokeColours[k]) <= 16) {
                continue;
            }
            const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
            double sum = 0;
            int n = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const long j = static_cast<long>(y + dy) * width + (x + dx);
                    if (x + dx >= 0 && x + dx < width && j >= 0 &&
                        beside.count(static_cast<uint32_t>(j)) != 0) {
                        sum += Luminance(shown.pixels[static_cast<size_t>(j)]);
                        ++n;
                    }
                }
            }
            if (n > 0) {
                // Counted the way the text stands out (lighter or darker than what it was
                // drawn on): what a window draws over it stands out either way.
                const double l = Luminance(shown.pixels[i]), b = sum / n;
                contrasts.push_back(lighter ? (l + 0.05) / (b + 0.05) : (b + 0.05) / (l + 0.05));
            }
        }
        if (contrasts.empty()) {
            continue;
        }
        std::nth_element(contrasts.begin(), contrasts.begin() + contrasts.size() / 2,
                         contrasts.end());
        const double c = contrasts[contrasts.size() / 2];
        if (c < 3 && c >= 1.15) {
            out.push_back("the text \"" + t.text + "\" at " + RectText(t.rect) +
                          " shows faintly (" + Number(c) + ":1) through what covers it");
        }
    }
    for (const ShownField& f : a.fields) {
        if (Apart(f.inside, f.outside) < 12) {
            out.push_back(f.what + " at " + RectText(f.rect) + " has nothing drawn under it");
        }
    }
}

} // namespace

double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> CheckScreen(const Picture& shown, const ScreenAccount& account) {
    std::vector<std::string> out;
    for (const std::string& f : account.faults) {
        out.push_back("reading the screen: " + f);
    }
    CheckPreviews(account, out);
    CheckMarks(account, out);
    CheckPets(account, out);
    CheckEffects(account, out);
    CheckFigures(account, out);
    CheckTexts(shown, account, out);
    return out;
}

} // namespace test
