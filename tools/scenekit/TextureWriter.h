// Procedural pictures for the scene's textures and ".an" frame lists.
//   png <out.png> <width> <height> flat <argb>
//   png <out.png> <width> <height> checker <argb> <argb> <cell pixels>
//   png <out.png> <width> <height> panel <argb inside> <argb border> <border pixels>
//   an <out.an> <frame name>...   (names relative to the list's folder)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scenekit {

// 0xAARRGGBB pixels, top row first.
std::vector<uint32_t> MakePicture(uint32_t width, uint32_t height, const std::string& pattern,
                                  uint32_t a, uint32_t b, uint32_t size);
bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint32_t>& pixels);
std::vector<uint8_t> BuildAn(const std::vector<std::string>& frames);

} // namespace scenekit
