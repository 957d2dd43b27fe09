// DDS files from RGBA pixels: uncompressed A8R8G8B8, X8R8G8B8 and R5G6B5, or DXT1, DXT3
// and DXT5 blocks. One mip level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makelogo {

enum class DdsKind { A8R8G8B8, X8R8G8B8, R5G6B5, Dxt1, Dxt3, Dxt5 };

// Parses "argb", "xrgb", "rgb565", "dxt1", "dxt3" or "dxt5".
bool ParseDdsKind(const std::string& name, DdsKind* kind);

// rgba holds width x height pixels, 4 bytes each (R, G, B, A), rows top first. The
// logical size goes into the two header words that the client reads as the drawn size
// (0, 0 for none).
std::vector<uint8_t> BuildDds(DdsKind kind, const std::vector<uint8_t>& rgba, uint32_t width,
                              uint32_t height, uint32_t logicalWidth, uint32_t logicalHeight);

} // namespace makelogo
