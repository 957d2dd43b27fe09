// What the player sees, compared against pictures kept in tests/golden with the record of
// their texts and numbers. ZOR_UPDATE_GOLDEN=1 rewrites both from the run, on purpose: a
// test run by hand, never the whole test command (scripts/test.sh refuses it). A failing
// run leaves its own picture in <build>/golden-failures/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IDirect3DDevice9;

namespace test {

class ScreenSource;

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top row first
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // How the screen can be read again (ScreenSource.h); a golden picture must have one.
    std::shared_ptr<const ScreenSource> source;
};

enum class GoldenMode {
    // Each pixel within a small amount per channel of what the other picture holds one
    // pixel around it, but for a few stray ones: an edge a pixel off or a blend a few levels
    // apart passes (software rasterisers differ there), a label missing, moved or of
    // another length does not.
    Solid,
    // Every pixel, a small amount per channel: for text, whose edges are the point.
    Exact,
};

// A part of the picture (x, y, width, height in pixels).
struct PictureArea {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Fails the running test when the picture differs from tests/golden/<name>.png, outside
// the areas left out (what differs between runs and the test reads otherwise). The exact
// areas are compared pixel for pixel in either mode: where one pixel is the point.
void ExpectGolden(const std::string& name, const Picture& actual,
                  GoldenMode mode = GoldenMode::Solid, const std::vector<PictureArea>& leftOut = {},
                  const std::vector<PictureArea>& exact = {});

// Fails the running test when the screen check tells a fault of the picture, as it does for
// a golden (the faults accepted the same way), for screens a test reads without a golden.
void ExpectScreenClear(const Picture& actual);

// While it lives, ExpectGolden passes the one fault of the screen check that begins with
// `start` (a test states why the screen must show it), and fails when the check no longer
// tells it.
class AcceptedFault {
public:
    explicit AcceptedFault(std::string start);
    ~AcceptedFault();
    AcceptedFault(const AcceptedFault&) = delete;
    AcceptedFault& operator=(const AcceptedFault&) = delete;
};

// ExpectGolden with one AcceptedFault for each start (the caller states why).
void ExpectGoldenAccepting(const std::string& name, const Picture& actual,
                           const std::vector<std::string>& starts);

// What ExpectGolden finds between a golden and a picture: empty when they match.
std::string ComparePictures(const Picture& expected, const Picture& actual,
                            GoldenMode mode = GoldenMode::Solid,
                            const std::vector<PictureArea>& leftOut = {},
                            const std::vector<PictureArea>& exact = {});

struct ScreenAccount;

// What a screen drew as text, a line a text: where it was laid out, its font, colours and
// flags and the text; texts in the areas left out are left out. A golden keeps it in
// tests/golden/<name>.texts and compares it exactly: a word changed in place, moved or
// recoloured fails whatever the renderer.
std::vector<std::string> TextRecord(const ScreenAccount& account,
                                    const std::vector<PictureArea>& leftOut = {});
// What a screen drew with digit pictures, a line a number, and as pictures with words on
// them, a line a picture: where they stand, the animation they come from, their opacity and
// what they show. A golden keeps it after its texts and compares it exactly: a digit changed
// in place fails, though its pixels may pass as a renderer's difference.
std::vector<std::string> NumberRecord(const ScreenAccount& account,
                                      const std::vector<PictureArea>& leftOut = {});
// The first line that differs between the lines kept and the lines drawn; empty when alike.
std::string CompareTexts(const std::vector<std::string>& kept,
                         const std::vector<std::string>& drawn);

// What ExpectGolden finds between tests/golden/<name> and a screen, its texts and numbers
// and its pixels, without failing the test: empty when they match.
std::string CompareGolden(const std::string& name, const Picture& actual,
                          GoldenMode mode = GoldenMode::Solid,
                          const std::vector<PictureArea>& leftOut = {},
                          const std::vector<PictureArea>& exact = {});

// tests/golden/<name>.png; 0 x 0 when it cannot be read.
Picture LoadGolden(const std::string& name);

// The front buffer of a device as the player sees it.
Picture ReadFrame(IDirect3DDevice9* device);

// True when a display is there to open windows on.
bool HaveDisplay();

} // namespace test
