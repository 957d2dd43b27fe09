// charkit: the character data of the sample and of tests from small text sources: the
// three dress tables and plain DDS textures (models, skeletons and motions are scenekit's).
//
// Dress source, one entry a line, '#' comments:
//   dress <item id> <model name>      a line of dress.txt
//   pet <item id> <model name>        a line of petdress.txt
//   headear <twelve numbers>          a line of petheadear.txt, in its own order
// The tables come out as the client reads them: "%d %s" lines and twelve-number lines,
// each ended by CR LF.
//
// Manifest ("charkit batch <manifest> <out folder>"), one file a line:
//   dress src:<source> out:<folder>                  the three tables into the folder
//   dds out:<file> <width> <height> <argb>           a flat texture
//   ddsset out:<folder> <look> <name>...             one 8 x 8 texture of the look per name
//   mask out:<file> <x0,z0,x1,z1>...                  a walk mask, rectangles walkable
//
// Walk masks (".msk"), little-endian: u32 bit count, u32 word count, u32 unused, then the
// words; bit i is bit i mod 32 of word i / 32. The room floor is 748 x 525 cells: floor
// point (x, z) is cell (x + 444.4, 262.3 - z), bit row x 748 + column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace charkit {

struct DressFiles {
    std::string dress;
    std::string petDress;
    std::string headEar;
};

// False, with the line and reason in error, for an unknown statement, a bad number or a
// name that the client would cut (over 99 characters) or split (blanks).
bool BuildDressFiles(const std::string& source, DressFiles* out, std::string* error);

// A flat picture as an uncompressed 32-bit DDS.
std::vector<uint8_t> FlatDds(uint32_t width, uint32_t height, uint32_t argb);

// What a texture of the sets shows: one colour ("0xAARRGGBB"), or two in a pattern
// ("<pattern>:<first>,<second>"). A part's tubes run v along the limb and u around it, so
// on a worn part stripes ring the limbs and the body, columns run along them, checks
// are both, and trim edges both ends of every piece (collar, cuffs, hem) with the second
// colour. Each band or block is two texels of the eight.
struct Look {
    enum Pattern { kFlat, kStripes, kColumns, kChecks, kTrim };
    Pattern pattern = kFlat;
    uint32_t first = 0, second = 0;
};
// False for anything but the forms above.
bool ParseLook(const std::string& text, Look* out);
// The look's 8 x 8 texels, top row first.
std::vector<uint32_t> LookTexels(const Look& look);

struct FloorRect {
    float x0, z0, x1, z1; // floor units, corners in any order
};
constexpr uint32_t kMaskColumns = 748;
constexpr uint32_t kMaskRows = 525;
// A whole floor mask: every cell whose centre lies in a rectangle is walkable.
std::vector<uint8_t> BuildMask(const std::vector<FloorRect>& rects);
// "x0,z0,x1,z1"; false for anything else.
bool ParseFloorRect(const std::string& text, FloorRect* out);

// Writes bytes to path, making its folders; false with the reason in error.
bool WriteFile(const std::string& path, const std::string& bytes, std::string* error);

// Runs a manifest; relative sources are read beside it, outputs go under outDir.
bool RunManifest(const std::string& manifest, const std::string& outDir, std::string* error);

} // namespace charkit
