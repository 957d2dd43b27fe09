// The companion's pictures from the game's archive (selection "Datas.bin"): names such as
// "UI_Mini/LoginDlg/Login_Bg.png", compared without regard to case, "/" and "\" alike;
// a name the archive lacks is looked for on disk under the same prefixed path.
#pragma once

#include <memory>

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
};

// The pack's picture, or null when there is no pack.
std::unique_ptr<plat::canvas::Image> LoadPackImage(const char* name);
