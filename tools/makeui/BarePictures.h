// Bare pictures at an archive path, for programs that load pictures by name rather than
// through the UI folders' index files (the companion's "UI_Mini" skins).
//
// Source lines (words after '#' are a comment):
//   <png|jpg> <archive path> <w> <h> <look> [colour 0xAARRGGBB] [text=WORDS] [label=X,Y,WORDS]...
//       [plate=X,Y,W,H,0xAARRGGBB]...
//       looks: panel (a shaded background), button (its state is the path's number:
//       0 normal, 1 hover, 2 pressed, 3 disabled; the four corner pixels transparent),
//       check (a box; number 1 ticked), tick (a tick mark on transparent ground),
//       frame (an edge two pixels wide on transparent ground, for drawing over a cell)
//       a path may hold one range "{a..b}", giving one picture per number
//   The companion draws its controls only from these pictures, so they carry their words:
//   text= centres them on a button, or sets them right of a check box's square (the box
//   as tall as the picture); label= writes them on a panel with their top left at (X, Y).
//   Words are the pixel font's capitals, digits and signs, '_' for a space.
//   JPEG has no alpha: its transparent pixels come out black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/makeui/UIPack.h"

namespace makeui {

struct BarePicture {
    std::string path; // e.g. "UI_Mini/NoticeDlg/NoticeDlg_OK_0.png"
    bool jpeg = false;
    std::string look;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colour = 0xFF6688CCu;
    uint32_t number = 0;
    std::string text; // button, check: its words
    struct Label {
        int x = 0, y = 0;
        std::string words;
    };
    std::vector<Label> labels; // panel: words at places
    struct Plate {
        int x = 0, y = 0, w = 0, h = 0;
        uint32_t colour = 0;
    };
    std::vector<Plate> plates; // panel: flat grounds, drawn before the labels
};

bool ParseBarePictures(const std::string& text, std::vector<BarePicture>& out, std::string& error);
Picture DrawBarePicture(const BarePicture& picture);
// The encoded file (PNG or JPEG).
std::string EncodeBarePicture(const BarePicture& picture);
// Each picture under root (a UTF-8 disk folder, the archive's root) at its path.
bool WriteBarePictures(const std::vector<BarePicture>& pictures, const std::string& root, std::string& error);

} // namespace makeui
