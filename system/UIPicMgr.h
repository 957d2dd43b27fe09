// UI pictures: every ".an" name of the interface with the texture handles of its frames,
// loaded per folder of the UI archive from the folder's pid.dat, ani.dat and ann.dat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One animation of a folder's index: its name as stored and its frames' picture names.
struct UIPicAnim {
    std::string name;
    std::vector<std::string> frames;
};

// Record sizes of the index files.
constexpr std::size_t kUIPicNameRecord = 260;
constexpr std::size_t kUIAniRecord = 268;

// Reads the three index files of a folder from memory. A name is bounded by its record
// even without a terminator; a frame index outside pid.dat is skipped, and frames past
// the end of ann.dat are not read.
std::vector<UIPicAnim> ParseUIPicIndex(const uint8_t* pid, std::size_t pidSize, const uint8_t* ani,
                                       std::size_t aniSize, const uint8_t* ann,
                                       std::size_t annSize);

// The look-up form of a name: single-byte letters lower-cased, double-byte characters
// left alone.
std::string UIPicKey(const char* name);

class CUIPicMgr {
public:
    CUIPicMgr();
    ~CUIPicMgr();
    CUIPicMgr(const CUIPicMgr&) = delete;
    CUIPicMgr& operator=(const CUIPicMgr&) = delete;

    // Raises "Fail to Load CUIPics %s!" when an index file of the folder is missing.
    void LoadPics(const char* folder);
    // Raises "Fail to Unload CUIPics %s!" when the folder's ani.dat is missing.
    void UnloadPics(const char* folder);
    void PreloadCommon();

    // The first frame (0 without an entry); frames, when given, receives every frame.
    uint32_t GetPicture(const char* name, std::vector<uint32_t>* frames = nullptr) const;
    // The source image size of the first frame; 0, 0 without an entry.
    void GetPictureSize(const char* name, uint32_t* width, uint32_t* height) const;

    static const char* const kCommonFolders[15];

private:
    std::unordered_map<std::string, std::vector<uint32_t>> m_pictures;
};

extern CUIPicMgr* g_pUIPicMgr;
