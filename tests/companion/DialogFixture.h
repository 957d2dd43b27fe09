// The companion's modeless dialogs on the null window backend, over the core on fakes,
// with the sample's skins in the working folder.
#pragma once

#include <fstream>
#include <sstream>

#include "companion/DataPack.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/companion/CoreFixture.h"
#include "tools/makeui/BarePictures.h"

namespace comptest {

class DialogTest : public CoreTest {
public:
    // A press and a release at a point of the dialog, Ctrl held when asked.
    static void Click(CSkinDialog& dlg, int x, int y, bool ctrl = false) {
        const uint64_t keys = ctrl ? plat::MK_CONTROL : 0;
        dlg.WindowProc(plat::WM_MOUSEMOVE, 0, At(x, y));
        dlg.WindowProc(plat::WM_LBUTTONDOWN, keys, At(x, y));
        dlg.WindowProc(plat::WM_LBUTTONUP, keys, At(x, y));
    }
    // The middle of a control.
    static void ClickControl(CSkinDialog& dlg, int id) {
        const plat::canvas::Rect r = dlg.GetDlgItem(id)->GetRect();
        Click(dlg, r.x + r.w / 2, r.y + r.h / 2);
    }

protected:
    void SetUp() override {
        CoreTest::SetUp();
        std::vector<makeui::BarePicture> pictures;
        std::string error;
        std::ifstream in(SkinSource(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(makeui::ParseBarePictures(text.str(), pictures, error)) << error;
        ASSERT_TRUE(makeui::WriteBarePictures(pictures, dir.Path() + "/Datas", error)) << error;
    }
    CDataPack pack;
};

} // namespace comptest
