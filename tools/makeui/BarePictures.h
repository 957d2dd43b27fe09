// Bare pictures at an archive path, for programs that load pictures by name rather than
// through the UI folders' index files (the companion's "UI_Mini" skins).
//
// Source lines (words after '#' are a comment):
//   <png|jpg> <archive path> <w> <h> <look> [colour 0xAARRGGBB]
//       looks: panel (a shaded background), button (its state is the path's number:
//       0 normal, 1 hover, 2 pressed, 3 disabled; the four corner pixels transparent),
//       check (a box; number 1 ticked), tick (a tick mark on transparent ground)
//       a path may hold one range "{a..b}", giving one picture per number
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
};

bool ParseBarePictures(const std::string& text, std::vector<BarePicture>& out, std::string& error);
Picture DrawBarePicture(const BarePicture& picture);
// The encoded file (PNG or JPEG).
std::string EncodeBarePicture(const BarePicture& picture);
// Each picture under root (a UTF-8 disk folder, the archive's root) at its path.
bool WriteBarePictures(const std::vector<BarePicture>& pictures, const std::string& root, std::string& error);

} // namespace makeui
