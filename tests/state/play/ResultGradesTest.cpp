// The grade column of the results as the sample draws it: each row's level picture is the
// frame of its hit rate's grade, and the grades' pictures tell each other apart, on the
// playing state's results and on the match server's.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlStatic.h"
#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"
#include "system/TextureMgr.h"
#include "tests/state/RoomFixture.h"

namespace {

class ResultGrades : public roomtest::RoomWorld {
protected:
    // The pixels of a loaded picture, row by row.
    static std::vector<uint8_t> Pixels(uint32_t handle) {
        IDirect3DTexture9* texture = g_pTextureMgr->GetTexture(handle);
        if (texture == nullptr) {
            return {};
        }
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        if (texture->GetLevelDesc(0, &desc) != D3D_OK ||
            texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) {
            return {};
        }
        std::vector<uint8_t> pixels;
        const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            pixels.insert(pixels.end(), bytes + y * locked.Pitch,
                          bytes + y * locked.Pitch + desc.Width * 4);
        }
        texture->UnlockRect(0);
        return pixels;
    }
};

TEST_F(ResultGrades, EachRowShowsItsGradesOwnPicture) {
    // Rows of perfect and miss counts, their rate and the grade frame it takes.
    const struct {
        uint32_t perfect, miss;
        int grade;
    } rows[] = {
        {40, 0, 0},     // 100
        {2100, 100, 1}, // 95.45
        {9, 1, 3},      // 90
        {17, 8, 8},     // 68
        {1, 1, 15},     // 50
        {0, 0, 20},     // nothing judged
    };
    for (const char* folder : {"Statis", "MatchStatis"}) {
        SCOPED_TRACE(folder);
        const bool match = std::string(folder) == "MatchStatis";
        room->currentServer = match ? 5 : 0;
        pictures->LoadPics((std::string(folder) + "\\").c_str());
        std::vector<uint32_t> grades;
        pictures->GetPicture((std::string(folder) + "\\Level.an").c_str(), &grades);
        ASSERT_EQ(grades.size(), 21u);
        {
            CStatisticDlg dlg(0, 0, 0);
            dlg.SetSpectator(false);
            dlg.Show();
            dlg.SetRowCount(6);
            for (int n = 0; n < 6; ++n) {
                ResultRow row;
                row.place = static_cast<uint8_t>(n);
                row.rank = static_cast<uint8_t>(n + 1);
                row.counts[0] = rows[n].perfect;
                row.counts[3] = rows[n].miss;
                dlg.SetPlayerRow(row, n);
            }
            std::set<std::vector<uint8_t>> seen;
            for (int n = 0; n < 6; ++n) {
                SCOPED_TRACE(n + 1);
                auto* level = dynamic_cast<Ctl2D::CCtlStatic*>(
                    g_pZorUIMgr->FindControl("level" + std::to_string(n + 1)));
                ASSERT_NE(level, nullptr);
                EXPECT_TRUE(level->IsVisible());
                ASSERT_NE(level->GetBackground(), nullptr) << "a picture to show the grade on";
                EXPECT_EQ(level->GetBackground()->GetFrames(),
                          std::vector<uint32_t>{grades[static_cast<std::size_t>(rows[n].grade)]});
                const std::vector<uint8_t> pixels =
                    Pixels(grades[static_cast<std::size_t>(rows[n].grade)]);
                EXPECT_FALSE(pixels.empty());
                EXPECT_TRUE(seen.insert(pixels).second) << "a grade drawn like another";
            }
        }
        pictures->UnloadPics((std::string(folder) + "\\").c_str());
    }
}

} // namespace
