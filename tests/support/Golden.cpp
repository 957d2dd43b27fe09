/*
 * Compares a screen with the picture and the text record kept for it under tests/golden. A
 * picture's source gives an account of the texts and numbers it shows; the account goes first
 * through the screen check and then, as lines of text, against the kept record, while the pixels
 * go against the kept PNG. ExpectGolden fails the test on any difference, or rewrites both files
 * when ZOR_UPDATE_GOLDEN is 1; CompareGolden returns the differences as text instead. Faults the
 * screen check may tell are held in one list shared by the program, which AcceptedFault objects
 * fill and empty.
 */
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/d3dx/D3dxImage.h"
#include "platform/gfx/D3d9.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/ScreenSource.h"

namespace fs = std::filesystem;

namespace test {
namespace {

// Each pixel of either picture is compared with the other picture's pixels one step around
// it: within this much per channel of the lowest and highest there, so that an edge a
// pixel off and a blend a few levels apart pass (software rasterisers differ there).
constexpr int kTolerance = 12;
// Pixels off that lie within kGroupReach of each other form a group; a group larger than
// kMaxGroup fails. Measured on every golden: a pixel in four on the edges taking its
// neighbour's colour leaves groups of at most 5, a whole picture a pixel off none; a
// label's closing "。" painted over leaves 8, a glyph 16 or more.
constexpr int kGroupReach = 2;
constexpr uint32_t kMaxGroup = 6;
// Also the first test for each pixel in the other mode: a pair this close is passed without
// looking around it.
constexpr int kExactTolerance = 4; // per channel, every pixel of an exact comparison

int Channel(uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Alpha takes no part: only the three low bytes are compared, so pictures that differ in the top
// byte alone are alike.
bool Close(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) {
            return false;
        }
    }
    return true;
}

// True when each channel of c lies within kTolerance of the lowest and highest that p
// holds one pixel around (x, y).
bool WithinAround(uint32_t c, const Picture& p, uint32_t x, uint32_t y) {
    // Starts reversed, so that the first neighbour sets both ends.
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    // The window is cut at the borders, because y - 1 would wrap round at row 0. The picture must
    // not be empty, or height - 1 would wrap as well; ComparePictures calls this only from inside
    // its pixel loops.
    for (uint32_t ny = y == 0 ? 0 : y - 1; ny <= std::min(p.height - 1, y + 1); ++ny) {
        for (uint32_t nx = x == 0 ? 0 : x - 1; nx <= std::min(p.width - 1, x + 1); ++nx) {
            const uint32_t n = p.At(nx, ny);
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], Channel(n, 8 * i));
                high[i] = std::max(high[i], Channel(n, 8 * i));
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int v = Channel(c, 8 * i);
        // With 100 to 140 around the pixel, values from 88 to 152 pass.
        if (v < low[i] - kTolerance || v > high[i] + kTolerance) {
            return false;
        }
    }
    return true;
}

bool Inside(const std::vector<PictureArea>& areas, uint32_t x, uint32_t y) {
    for (const PictureArea& a : areas) {
        // x >= a.x is asked first so that the subtraction cannot wrap, and subtracting avoids an
        // overflow in a.x + a.width. An area at 10 of width 5 holds 10 to 14; one of width 0 holds
        // nothing.
        if (x >= a.x && x - a.x < a.width && y >= a.y && y - a.y < a.height) {
            return true;
        }
    }
    return false;
}

// The largest group of marked pixels, and the box around it.
struct Group {
    uint32_t count = 0;
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Flood fill from each marked pixel not yet seen, with a stack of its own in place of recursion,
// so a picture that is off everywhere cannot exhaust the call stack.
Group LargestGroup(const std::vector<uint8_t>& marked, uint32_t width, uint32_t height) {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    std::vector<uint8_t> seen(marked.size());
    std::vector<size_t> todo;
    Group best;
    for (size_t start = 0; start < marked.size(); ++start) {
        if (marked[start] == 0 || seen[start] != 0) {
            continue;
        }
        // The box starts inside out, left and top at the far edges, so the first pixel sets all
        // four sides. Right and bottom are the last pixels held, not one past them.
        Group g{0, width, height, 0, 0};
        seen[start] = 1;
        todo.push_back(start);
        while (!todo.empty()) {
            const size_t i = todo.back();
            todo.pop_back();
            const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            ++g.count;
            g.left = std::min(g.left, static_cast<uint32_t>(x));
            g.top = std::min(g.top, static_cast<uint32_t>(y));
            g.right = std::max(g.right, static_cast<uint32_t>(x));
            g.bottom = std::max(g.bottom, static_cast<uint32_t>(y));
            // Reaches over one clean pixel: marks at x = 10 and x = 12 join, while 10 and 13 stay
            // apart unless another mark links them.
            for (int ny = std::max(0, y - kGroupReach); ny <= std::min(h - 1, y + kGroupReach);
                 ++ny) {
                for (int nx = std::max(0, x - kGroupReach); nx <= std::min(w - 1, x + kGroupReach);
                     ++nx) {
                    const size_t j = static_cast<size_t>(ny) * width + nx;
                    if (marked[j] != 0 && seen[j] == 0) {
                        // Marked when pushed, not when popped; otherwise a pixel with several
                        // marked neighbours would be stacked and counted more than once.
                        seen[j] = 1;
                        todo.push_back(j);
                    }
                }
            }
        }
        // Of groups equal in size the first found, going row by row, is kept.
        if (g.count > best.count) {
            best = g;
        }
    }
    return best;
}

std::string GoldenPath(const std::string& name, const char* extension = ".png") {
    return std::string(ZOR_SOURCE_DIR) + "/tests/golden/" + name + extension;
}

std::string Hex(uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::vector<std::string> ReadLines(const std::string& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    *found = static_cast<bool>(in);
    // The file is read in binary and split at line feeds only, so a carriage return stays part of
    // its line and shows as a difference from the drawn record.
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void Save(const std::string& path, const Picture& p) {
    fs::create_directories(fs::path(path).parent_path());
    // Written without alpha, which the comparison ignores too. A failure here ends Save alone, and
    // the caller goes on.
    ASSERT_TRUE(D3DXSaveImageToFile(path.c_str(), D3DXIFF_PNG,
                                    reinterpret_cast<const uint8_t*>(p.pixels.data()), p.width * 4,
                                    p.width, p.height, D3DXImageFormat::X8R8G8B8));
}

std::string Where(uint32_t x, uint32_t y, uint32_t actual, uint32_t expected) {
    char text[80];
    std::snprintf(text, sizeof(text), "first at (%u, %u): %08x, expected %08x", x, y, actual,
                  expected);
    return text;
}

} // namespace

namespace {
// True when the middle of the rectangle lies in one of the areas.
bool MiddleInside(const std::vector<PictureArea>& areas, const ScreenRect& r) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A middle left of or above the screen is in no area; cast to unsigned it would become a huge
    // coordinate.
    return cx >= 0 && cy >= 0 &&
           Inside(areas, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
}

// A text on one line of the record: its line breaks and backslashes escaped.
std::string RecordedOnOneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The backslash is escaped too, so that a text holding a backslash and an n reads
        // differently from one holding a real line break. One text must stay on one line, since
        // ReadLines splits the kept record at line breaks.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

// Lines keep the order of the account, so the same texts given in another order count as a
// difference.
std::vector<std::string> TextRecord(const ScreenAccount& account,
                                    const std::vector<PictureArea>& leftOut) {
    std::vector<std::string> lines;
    for (const ShownText& t : account.texts) {
        if (MiddleInside(leftOut, t.rect)) {
            continue;
        }
        char place[96];
        if (t.inScene) {
            // A text in the scene is kept by its left and top alone, so a change of its size does
            // not show in the record.
            std::snprintf(place, sizeof place, "scene %d,%d", t.rect.left, t.rect.top);
        } else {
            std::snprintf(place, sizeof place, "%d,%d %dx%d", t.rect.left, t.rect.top,
                          t.rect.Width(), t.rect.Height());
        }
        char flags[16];
        std::snprintf(flags, sizeof flags, "%x", t.flags);
        lines.push_back(std::string(place) + " | " + t.font + " | " + Hex(t.colour) + " " +
                        std::to_string(t.outlineStyle) + ":" + Hex(t.outlineColour) + " | " +
                        flags + " | " + RecordedOnOneLine(t.text));
    }
    return lines;
}

std::vector<std::string> NumberRecord(const ScreenAccount& account,
                                      const std::vector<PictureArea>& leftOut) {
    std::vector<std::string> lines;
    for (const ShownText& n : account.numbers) {
        if (MiddleInside(leftOut, n.rect)) {
            continue;
        }
        char line[96];
        std::snprintf(line, sizeof line, "%d,%d %dx%d | ", n.rect.left, n.rect.top, n.rect.Width(),
                      n.rect.Height());
        char alpha[8];
        // Only the alpha of a number's colour is recorded; a change of its tint has to be caught
        // by the picture.
        std::snprintf(alpha, sizeof alpha, "%02x", n.colour >> 24);
        lines.push_back(line + n.font + " | " + alpha + " | " + n.text);
    }
    return lines;
}

std::string CompareTexts(const std::vector<std::string>& kept,
                         const std::vector<std::string>& drawn) {
    for (size_t i = 0; i < std::max(kept.size(), drawn.size()); ++i) {
        const std::string k = i < kept.size() ? kept[i] : "(none)";
        const std::string d = i < drawn.size() ? drawn[i] : "(none)";
        if (k != d) {
            return "line " + std::to_string(i + 1) + " of " + std::to_string(drawn.size()) +
                   " drawn: \"" + d + "\", kept: \"" + k + "\"";
        }
    }
    return "";
}

// Returns an empty string when the pictures are alike. Pixels under the exact rule fail one by
// one; the others are only marked, and fail when enough of them lie together.
std::string ComparePictures(const Picture& expected, const Picture& actual, GoldenMode mode,
                            const std::vector<PictureArea>& leftOut,
                            const std::vector<PictureArea>& exactAreas) {
    // Sizes must agree before anything else, because one index is used for both pixel arrays
    // below.
    if (expected.width != actual.width || expected.height != actual.height) {
        return "the picture is " + std::to_string(actual.width) + " x " +
               std::to_string(actual.height) + ", the golden " + std::to_string(expected.width) +
               " x " + std::to_string(expected.height);
    }
    const bool exact = mode == GoldenMode::Exact;
    const uint32_t w = expected.width, h = expected.height;
    std::vector<uint8_t> off(static_cast<size_t>(w) * h);
    size_t exactBad = 0, offCount = 0;
    std::string exactFirst, offFirst;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const uint32_t a = actual.pixels[i], e = expected.pixels[i];
            // Most pixels are alike; those within the tolerance of each other are within
            // it of what is around them too.
            if (a == e || Close(a, e, kExactTolerance) || Inside(leftOut, x, y)) {
                continue;
            }
            // Areas left out were passed over above, so where one overlaps an exact area, leaving
            // out wins.
            if (exact || Inside(exactAreas, x, y)) {
                if (exactBad++ == 0) {
                    exactFirst = Where(x, y, a, e);
                }
            } else if (!Close(a, e, kTolerance) &&
                       (!WithinAround(a, expected, x, y) || !WithinAround(e, actual, x, y))) {
                // Both directions are needed. If a white line one pixel wide on black is gone from
                // the drawn picture, the black pixel there still fits what the golden holds around
                // it; only the golden's white pixel, sought in the drawn picture, shows the loss.
                off[i] = 1;
                if (offCount++ == 0) {
                    offFirst = Where(x, y, a, e);
                }
            }
        }
    }
    std::string out;
    if (exactBad != 0) {
        out = std::to_string(exactBad) +
              (exact ? " pixels differ, " : " pixels of the exact areas differ, ") + exactFirst;
    }
    const Group g = offCount != 0 ? LargestGroup(off, w, h) : Group{};
    if (g.count > kMaxGroup) {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "%u pixels in (%u, %u)-(%u, %u) are off what the golden holds around "
                      "them (%zu off in all), ",
                      g.count, g.left, g.top, g.right, g.bottom, offCount);
        // The pixel named last is the first one off in the whole picture, which may lie outside
        // the group whose box is given.
        out += (out.empty() ? "" : "; ") + std::string(text) + offFirst;
    }
    return out;
}

// A file that is missing, empty or not decodable gives a picture of width 0, which Compare takes
// as no golden.
Picture LoadGolden(const std::string& name) {
    Picture p;
    std::ifstream in(GoldenPath(name), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    D3DXImage decoded;
    D3DXImage argb;
    if (bytes.empty() || !D3DXLoadImageFromFileInMemory(bytes.data(), bytes.size(), &decoded) ||
        !D3DXConvertImageToA8R8G8B8(decoded, &argb)) {
        return p;
    }
    p.width = argb.width;
    p.height = argb.height;
    p.pixels.resize(static_cast<size_t>(argb.width) * argb.height);
    for (uint32_t y = 0; y < argb.height; ++y) {
        // Copied row by row, since the decoded image has a pitch of its own while Picture holds
        // its rows without gaps.
        std::memcpy(&p.pixels[static_cast<size_t>(y) * argb.width],
                    argb.data.data() + static_cast<size_t>(y) * argb.pitch, argb.width * 4);
    }
    return p;
}

namespace {
std::vector<std::string>& Accepted() {
    static std::vector<std::string> accepted;
    return accepted;
}
} // namespace

AcceptedFault::AcceptedFault(std::string start) {
    Accepted().push_back(std::move(start));
}

AcceptedFault::~AcceptedFault() {
    // Removes the newest entry, not necessarily the one this object added, so objects whose lives
    // overlap have to end in the reverse of the order they were made in.
    Accepted().pop_back();
}

void ExpectGoldenAccepting(const std::string& name, const Picture& actual,
                           const std::vector<std::string>& starts) {
    // Keeps the accepted faults in force until ExpectGolden has returned. A start given twice asks
    // for two faults that begin with it.
    std::vector<std::unique_ptr<AcceptedFault>> accepted;
    for (const std::string& start : starts) {
        accepted.push_back(std::make_unique<AcceptedFault>(start));
    }
    ExpectGolden(name, actual);
}

namespace {

// The texts a screen drew, then its numbers: the record a golden keeps beside its picture.
std::vector<std::string> ScreenRecord(const ScreenAccount& account,
                                      const std::vector<PictureArea>& leftOut) {
    std::vector<std::string> lines = TextRecord(account, leftOut);
    const std::vector<std::string> numbers = NumberRecord(account, leftOut);
    lines.insert(lines.end(), numbers.begin(), numbers.end());
    return lines;
}

// What differs between a golden and a screen: its record, its picture, or that the golden
// is missing; each empty when alike.
struct Differences {
    std::string missing, record, picture;
};

Differences Compare(const std::string& name, const Picture& actual,
                    const std::vector<std::string>& record, GoldenMode mode,
                    const std::vector<PictureArea>& leftOut,
                    const std::vector<PictureArea>& exact) {
    Differences d;
    const Picture expected = LoadGolden(name);
    if (expected.width == 0) {
        d.missing = "no golden picture " + GoldenPath(name) + " (ZOR_UPDATE_GOLDEN=1 writes it)";
        return d;
    }
    bool keptRecord = false;
    const std::vector<std::string> kept = ReadLines(GoldenPath(name, ".texts"), &keptRecord);
    // A record that cannot be opened is a difference in itself, and the picture is still compared,
    // so both are told in one run.
    d.record = keptRecord
                   ? CompareTexts(kept, record)
                   : "no record " + GoldenPath(name, ".texts") + " (ZOR_UPDATE_GOLDEN=1 writes it)";
    d.picture = ComparePictures(expected, actual, mode, leftOut, exact);
    return d;
}

} // namespace

namespace {

// The screen check over a picture, the accepted faults passed and each one told.
void ExpectClear(const std::string& name, const Picture& actual, const ScreenAccount& account) {
    std::string faults;
    // One flag for each accepted fault in force, at the same index as in Accepted().
    std::vector<bool> told(Accepted().size(), false);
    for (const std::string& f : CheckScreen(actual, account)) {
        bool accepted = false;
        for (std::size_t k = 0; k < told.size(); ++k) {
            // The fault has to begin with the accepted text, and each accepted text covers one
            // fault: with one start accepted and two faults beginning with it, the second is still
            // reported.
            if (!told[k] && f.rfind(Accepted()[k], 0) == 0) {
                told[k] = accepted = true;
                break;
            }
        }
        if (!accepted) {
            faults += "\n  " + f;
        }
    }
    for (std::size_t k = 0; k < told.size(); ++k) {
        // An accepted fault that no longer appears fails the test, so an entry cannot outlive the
        // fault it was made for.
        EXPECT_TRUE(told[k]) << name << ": the check no longer tells the accepted fault \""
                             << Accepted()[k] << "\"";
    }
    EXPECT_EQ(faults, "") << name << " shows a player what it should not:";
}

} // namespace

void ExpectScreenClear(const Picture& actual) {
    ASSERT_NE(actual.source, nullptr) << "a picture taken with what it shows";
    ExpectClear("the screen", actual, actual.source->Read(actual));
}

// Returns what differs, empty when alike, without failing the test. It neither runs the screen
// check nor writes a golden, whatever the environment says.
std::string CompareGolden(const std::string& name, const Picture& actual, GoldenMode mode,
                          const std::vector<PictureArea>& leftOut,
                          const std::vector<PictureArea>& exact) {
    if (actual.source == nullptr) {
        return name + ": a picture without what it shows has no record to compare";
    }
    const Differences d = Compare(name, actual, ScreenRecord(actual.source->Read(actual), leftOut),
                                  mode, leftOut, exact);
    std::string out = d.missing;
    for (const std::string* part : {&d.record, &d.picture}) {
        if (!part->empty()) {
            out += (out.empty() ? "" : "; ") + *part;
        }
    }
    return out;
}

void ExpectGolden(const std::string& name, const Picture& actual, GoldenMode mode,
                  const std::vector<PictureArea>& leftOut, const std::vector<PictureArea>& exact) {
    const std::string path = GoldenPath(name);
    ASSERT_NE(actual.source, nullptr)
        << name << ": a golden picture is taken with what it shows (test::Shot, test::Painted), "
        << "so that the screen check can read it";
    const ScreenAccount account = actual.source->Read(actual);
    // Comes before the choice to update, so the screen check also runs while goldens are being
    // rewritten; what it reports does not stop the writing.
    ExpectClear(name, actual, account);
    const std::vector<std::string> record = ScreenRecord(account, leftOut);
    const char* update = std::getenv("ZOR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        // Save makes the folder if need be, so it has to come before the record is opened beside
        // the picture.
        Save(path, actual);
        std::ofstream out(GoldenPath(name, ".texts"), std::ios::binary);
        for (const std::string& line : record) {
            out << line << '\n';
        }
        std::printf("rewrote %s\n", path.c_str());
        return;
    }
    const Differences d = Compare(name, actual, record, mode, leftOut, exact);
    // Stops here without a golden, as there is nothing to compare and no failure picture to write.
    ASSERT_EQ(d.missing, "");
    EXPECT_EQ(d.record, "") << name << "'s texts and numbers";
    EXPECT_EQ(d.picture, "") << name;
    // The drawn picture is kept only when the pixels differ; for a difference in the record alone
    // the message has to do.
    if (!d.picture.empty()) {
        const std::string out = std::string(ZOR_BINARY_DIR) + "/golden-failures/" + name + ".png";
        Save(out, actual);
        std::printf("this run's picture: %s\n", out.c_str());
    }
}

bool HaveDisplay() {
    // Tells only that the variable is set; no connection to a display is tried.
    return std::getenv("DISPLAY") != nullptr;
}

// Reads the front buffer, that is, what has been presented, not what is still being drawn.
// Direct3D copies it into a system memory surface in A8R8G8B8, made here in the size of the
// display mode.
Picture ReadFrame(IDirect3DDevice9* device) {
    D3DDISPLAYMODE mode;
    device->GetDisplayMode(0, &mode);
    IDirect3DSurface9* surface = nullptr;
    device->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                        &surface);
    EXPECT_EQ(device->GetFrontBufferData(0, surface), D3D_OK);
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    Picture p;
    p.width = mode.Width;
    p.height = mode.Height;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    // The surface's pitch may be wider than its pixels, so each row is copied by itself.
    for (uint32_t y = 0; y < p.height; ++y) {
        std::memcpy(&p.pixels[static_cast<size_t>(y) * p.width],
                    static_cast<const uint8_t*>(locked.pBits) +
                        static_cast<size_t>(y) * locked.Pitch,
                    p.width * 4);
    }
    surface->UnlockRect();
    surface->Release();
    return p;
}

} // namespace test
