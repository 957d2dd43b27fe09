// The companion's pictures from the game's archive (selection "Datas.bin"): names such as
// "UI_Mini/LoginDlg/Login_Bg.png", compared without regard to case, "/" and "\" alike;
// a name the archive lacks is looked for on disk under the same prefixed path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/Canvas.h"

class CDataPack {
public:
    CDataPack();
    ~CDataPack();
    CDataPack(const CDataPack&) = delete;
    CDataPack& operator=(const CDataPack&) = delete;

    static CDataPack* GetInstance();

    // Null, without a message, when the entry is missing or its bytes are not a picture.
    std::unique_ptr<plat::canvas::Image> LoadImage(const char* name);
    // The entry written to a new file "VKTXXXXXX" in the private temporary folder (the
    // working folder when there is none or the create fails); its path into out (size
    // bytes). False when the entry is missing or no file can be made.
    bool ExtractToTempFile(const char* name, char* out, std::size_t size);
    // Deletes the file unless the path is empty; a failure is ignored.
    static void DeleteTempFile(const char* path);
    // The writing part: made exclusively (mode 0600) in folder, else in the working folder.
    static bool WriteTempFile(const std::vector<uint8_t>& bytes, const std::string& folder,
                              char* out, std::size_t size);
};

// The pack's picture, or null when there is no pack.
std::unique_ptr<plat::canvas::Image> LoadPackImage(const char* name);
