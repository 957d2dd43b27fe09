// Button hit masks: one bit per pixel of the button, row by row, packed into
// little-endian 32-bit words after a three-word header (width, word count, height). A mask
// of at most one word keeps that word in the header's third place instead of the height.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/makeui/UIPack.h"

namespace makeui {

// The mask file of a width x height button; inside(x, y) says which pixels hit.
std::string EncodeMask(uint32_t width, uint32_t height,
                       const std::function<bool(uint32_t, uint32_t)>& inside);
// The ellipse that fills the rectangle.
std::string EllipseMask(uint32_t width, uint32_t height);
// The ellipse inside the rectangle (left, top, right, bottom), clear around it.
std::string EllipseMask(uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                        uint32_t right, uint32_t bottom);

// Every button animation of the folder gets "<folder>\<name>.msk" ("OkBtn.an" gives
// "logindlg\okbtn.msk"): the ellipse of its size, or of its plate.
std::vector<PackedFile> PackMasks(const FolderSource& folder);
// Writes the masks of every folder under uiDir. False with error on I/O.
bool WriteMasks(const std::vector<FolderSource>& folders, const std::string& uiDir,
                std::string& error);

} // namespace makeui
