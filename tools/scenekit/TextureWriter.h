// Procedural pictures for the scene's textures and ".an" frame lists.
//   png <out.png> <width> <height> flat <argb>
//   png <out.png> <width> <height> checker <argb> <argb> <cell pixels>
//   png <out.png> <width> <height> panel <argb inside> <argb border> <border pixels>
//   png <out.png> <width> <height> disc <argb core> <argb rim> <core radius pixels>
//   png <out.png> <width> <height> flare <argb>   (the lens flare's 8 stacked cells)
//   bmp <out.bmp> ...                             (the same pictures as BMP files)
//   an <out.an> <frame name>...   (names relative to the list's folder)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxImage.h"

namespace scenekit {

// 0xAARRGGBB pixels, top row first.
std::vector<uint32_t> MakePicture(uint32_t width, uint32_t height, const std::string& pattern,
                                  uint32_t a, uint32_t b, uint32_t size);
bool WritePng(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint32_t>& pixels);
bool WritePicture(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& pixels, D3DXIMAGE_FILEFORMAT format);
std::vector<uint8_t> BuildAn(const std::vector<std::string>& frames);

} // namespace scenekit
