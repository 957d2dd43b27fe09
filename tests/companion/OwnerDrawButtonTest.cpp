#include <gtest/gtest.h>

#include "companion/OwnerDrawButton.h"
#include "platform/d3dx/D3dxImage.h"
#include "sound/SoundMgr.h"
#include "tests/companion/CompanionFixture.h"

namespace {

using comptest::At;
using comptest::Pump;

class OneButtonDialog : public CSkinDialog {
public:
    OneButtonDialog() : CSkinDialog(200, 100) {}
    COwnerDrawButton button;
    std::vector<int> commands;

protected:
    void OnCommand(int id) override { commands.push_back(id); }
};

class ButtonTest : public comptest::CompanionTest {
protected:
    void SetUp() override {
        CompanionTest::SetUp();
        m_sound.played = &m_played;
    }
    void TearDown() override { m_sound.played = nullptr; }

    // A button of the notice box's OK skin at (20, 30) on a dialog.
    std::unique_ptr<OneButtonDialog> Make(uint32_t mode, const char* base = "UI_Mini/NoticeDlg/NoticeDlg_OK") {
        auto dlg = std::make_unique<OneButtonDialog>();
        dlg->AddControl(&dlg->button, 1052);
        dlg->button.LoadImages(base, "png", mode);
        int w = 0, h = 0;
        dlg->button.GetImageSize(&w, &h);
        dlg->button.MoveWindow(20, 30, w > 0 ? w : 60, h > 0 ? h : 22);
        EXPECT_TRUE(dlg->Create());
        return dlg;
    }
    void Post(OneButtonDialog& dlg, uint32_t msg, int x, int y) {
        plat::PostMessage(dlg.GetSafeHwnd(), msg, 0, At(x, y));
        Pump();
    }
    // The click sound is the sound table's entry 0.
    int Clicks() const {
        return static_cast<int>(std::count(m_played.begin(), m_played.end(),
                                           CSoundMgr::PlayedSound{CSoundMgr::PlayedSound::Effect, 0}));
    }
    CSoundMgr m_sound;
    std::vector<CSoundMgr::PlayedSound> m_played;
};

TEST_F(ButtonTest, PictureByModeAndState) {
    struct Case {
        uint32_t mode;
        bool enabled;
        bool hover;
        bool pressed;
        int picture;
    };
    // Mode 1 has a fourth, disabled, picture: the notice box has none, the test adds one.
    WriteEntry("UI_Mini/NoticeDlg/NoticeDlg_OK_3.png",
               makeui::EncodeBarePicture({"x", false, "button", 60, 22, 0xFF808080u, 3, {}, {}, {}}));
    const Case cases[] = {
        {0, true, false, false, 0},  {0, true, true, false, 1},  {0, true, true, true, 2},
        {0, false, true, false, 0},  {1, true, true, false, 1},  {1, true, true, true, 2},
        {1, false, false, false, 3}, {7, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " enabled " << c.enabled << " hover "
                                        << c.hover << " pressed " << c.pressed);
        auto dlg = Make(c.mode);
        if (c.hover) {
            Post(*dlg, plat::WM_MOUSEMOVE, 25, 35);
        }
        if (c.pressed) {
            Post(*dlg, plat::WM_LBUTTONDOWN, 25, 35);
        }
        dlg->button.EnableWindow(c.enabled);
        EXPECT_EQ(dlg->button.CurrentPicture(), c.picture);
    }
}

TEST_F(ButtonTest, ClickSoundAndCommandFromPressAndDoubleClick) {
    auto dlg = Make(COwnerDrawButton::Push);
    Post(*dlg, plat::WM_LBUTTONDOWN, 25, 35);
    EXPECT_TRUE(dlg->button.IsPressed());
    Post(*dlg, plat::WM_LBUTTONUP, 25, 35);
    // A double click is a second press: pressed again, the sound again.
    Post(*dlg, plat::WM_LBUTTONDBLCLK, 25, 35);
    EXPECT_TRUE(dlg->button.IsPressed());
    Post(*dlg, plat::WM_LBUTTONUP, 25, 35);
    EXPECT_EQ(Clicks(), 2);
    EXPECT_EQ(m_played.size(), 2u);
    EXPECT_EQ(dlg->commands, (std::vector<int>{1052, 1052}));
    // Released elsewhere: no command.
    Post(*dlg, plat::WM_LBUTTONDOWN, 25, 35);
    Post(*dlg, plat::WM_LBUTTONUP, 150, 90);
    EXPECT_EQ(dlg->commands.size(), 2u);
    EXPECT_FALSE(dlg->button.IsPressed());
}

TEST_F(ButtonTest, DisabledButtonIsSilent) {
    auto dlg = Make(COwnerDrawButton::Push);
    dlg->button.EnableWindow(false);
    Post(*dlg, plat::WM_MOUSEMOVE, 25, 35);
    Post(*dlg, plat::WM_LBUTTONDOWN, 25, 35);
    Post(*dlg, plat::WM_LBUTTONUP, 25, 35);
    EXPECT_FALSE(dlg->button.IsPressed());
    EXPECT_FALSE(dlg->button.IsHovered());
    EXPECT_EQ(Clicks(), 0);
    EXPECT_TRUE(dlg->commands.empty());
}

TEST_F(ButtonTest, CheckButtons) {
    auto dlg = Make(COwnerDrawButton::Check, "UI_Mini/NoticeDlg/NoticeDlg_Check");
    Post(*dlg, plat::WM_LBUTTONDOWN, 22, 32);
    EXPECT_EQ(dlg->button.GetCheck(), 1);
    EXPECT_EQ(dlg->button.CurrentPicture(), 1);
    EXPECT_TRUE(m_played.empty()); // only push buttons of mode 0 click
    Post(*dlg, plat::WM_LBUTTONUP, 22, 32);
    // Radio behaviour: a checked button stays checked and is not repainted.
    dlg->button.SetCanUncheck(false);
    const int repaints = dlg->button.RepaintCount();
    Post(*dlg, plat::WM_LBUTTONDOWN, 22, 32);
    EXPECT_EQ(dlg->button.GetCheck(), 1);
    EXPECT_EQ(dlg->button.RepaintCount(), repaints);
    Post(*dlg, plat::WM_LBUTTONUP, 22, 32);
    // SetCheck works in check mode only.
    dlg->button.SetCheck(0);
    EXPECT_EQ(dlg->button.GetCheck(), 0);
    auto push = Make(COwnerDrawButton::Push);
    push->button.SetCheck(1);
    EXPECT_EQ(push->button.GetCheck(), 0);
}

TEST_F(ButtonTest, MissingOrBrokenPicturesDrawNothingButStillWork) {
    RemoveEntry("UI_Mini/NoticeDlg/NoticeDlg_Check_0.png");
    WriteEntry("UI_Mini/NoticeDlg/NoticeDlg_Check_1.png", "not a picture at all");
    auto dlg = Make(COwnerDrawButton::Check, "UI_Mini/NoticeDlg/NoticeDlg_Check");
    plat::canvas::RecordingCanvas canvas(200, 100);
    dlg->Render(canvas);
    EXPECT_TRUE(canvas.ops.size() == 1 && canvas.ops[0].kind == plat::canvas::RecordingCanvas::Op::Clear);
    Post(*dlg, plat::WM_LBUTTONDOWN, 25, 35);
    EXPECT_EQ(dlg->button.GetCheck(), 1);
    EXPECT_EQ(dlg->button.CurrentPicture(), -1);
}

// The region is the opaque pixels of picture 0: a transparent run inside a row and a run
// to the row's end are cut out; everything else is hit.
TEST_F(ButtonTest, RegionFromThePictureAlpha) {
    std::vector<uint32_t> argb(8 * 3, 0xFF00FF00u);
    for (int x = 2; x <= 4; ++x) {
        argb[0 * 8 + x] = 0x00000000u; // row 0: a run in the middle
    }
    for (int x = 5; x < 8; ++x) {
        argb[1 * 8 + x] = 0x00FFFFFFu; // row 1: a run to the end (colour without alpha)
    }
    argb[2 * 8 + 0] = 0x01000000u;     // row 2: nearly transparent stays
    std::vector<uint8_t> png;
    ASSERT_TRUE(D3DXSaveImageToMemory(D3DXIFF_PNG, reinterpret_cast<const uint8_t*>(argb.data()), 32, 8, 3,
                                      D3DXImageFormat::A8R8G8B8, &png));
    for (int i = 0; i < 3; ++i) {
        WriteEntry("UI_Mini/Test/Shape_" + std::to_string(i) + ".png", std::string(png.begin(), png.end()));
    }
    auto dlg = Make(COwnerDrawButton::Push, "UI_Mini/Test/Shape");
    dlg->button.SetRegionFromImage();
    struct Probe {
        int x, y;
        bool hit;
    };
    const Probe probes[] = {{1, 0, true},  {2, 0, false}, {4, 0, false}, {5, 0, true},  {4, 1, true},
                            {5, 1, false}, {7, 1, false}, {0, 2, true},  {7, 2, true},  {8, 0, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(dlg->button.HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;
    }
    // A press on a cut-out pixel does not reach the button.
    Post(*dlg, plat::WM_LBUTTONDOWN, 20 + 3, 30);
    EXPECT_FALSE(dlg->button.IsPressed());
    Post(*dlg, plat::WM_LBUTTONDOWN, 20 + 1, 30);
    EXPECT_TRUE(dlg->button.IsPressed());
}

} // namespace
