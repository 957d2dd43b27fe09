// The options dialog: controls from the configuration, sliders acting at once and put back
// on close, save's order and its 2039, full screen only on a change, defaults, key capture
// and the key test.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "platform/input/KeyCodes.h"
#include "system/InputEvent.h"
#include "state/dialog/OptionDlg.h"
#include "tests/state/dialog/DialogFixture.h"

namespace dlgtest {
namespace {

// The tests set the configuration, open the dialog, work its controls by name and read back the
// configuration, the sound volumes and the sent messages. Slider changes reach the configuration
// on the next frame, and close undoes them unless they were saved. Captured keys stay in the
// dialog's own keys array until save copies them over. Key events enter through the UI manager, as
// in play, and either fill the selected slot or, during the key test, light the labels of held
// keys.
class OptionDlgTest : public DialogWorld {
protected:
    COptionDlg* OpenOptions() { return Open(new COptionDlg); }
    void Slide(const char* name, int32_t pos) {
        auto* s = dynamic_cast<Ctl2D::CCtlScrollBar*>(g_pZorUIMgr->FindControl(name));
        ASSERT_NE(s, nullptr) << name;
        s->SetPos(pos);
        Step(); // the change is reported on the next frame
    }
    int32_t SliderPos(const char* name) const {
        return dynamic_cast<Ctl2D::CCtlScrollBar*>(g_pZorUIMgr->FindControl(name))->GetPos();
    }
    // A key of the input manager's codes, down or up, through the UI manager.
    void KeyCode(uint8_t code, bool down = true) {
        ui->ProcessInput(InputEvent{down ? uint32_t{INPUT_KEY_DOWN} : uint32_t{INPUT_KEY_UP}, code, 0});
    }
    void Key(SDL_Scancode sc, bool down = true) { KeyCode(plat::KeyCodeFromScancode(sc), down); }
    // The picture of a key is the first frame of the label's background, and a frame of 0 counts
    // as no picture.
    bool HasCap(const char* label) const {
        auto* s = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl(label));
        return s != nullptr && s->GetBackground() != nullptr &&
               !s->GetBackground()->GetFrames().empty() && s->GetBackground()->GetFrames()[0] != 0;
    }
};

TEST_F(OptionDlgTest, ControlsStartFromTheConfiguration) {
    config->SetBGVolume(10);
    config->SetSEVolume(20);
    config->SetGameMusicVolume(30);
    config->SetTransparence(40);
    config->SetGlow(false);
    config->SetNotesPadPos(1);
    config->SetFixedView(true);
    config->SetPlayerEffect(false);
    config->fullScreen = 1;
    OpenOptions();
    EXPECT_EQ(SliderPos("BGVolume"), 10);
    EXPECT_EQ(SliderPos("SEVolume"), 20);
    EXPECT_EQ(SliderPos("GameMusicVolume"), 30);
    EXPECT_EQ(SliderPos("Transparence"), 40);
    // The first eight form pairs in which exactly one box is ticked. The two effect boxes are
    // separate switches, so here the player effect is off while the scene effect stays on.
    const std::pair<const char*, bool> ticks[] = {
        {"fullscreen", true},       {"window", false},           {"screenlight_open", false},
        {"screenlight_close", true}, {"notespadpos_left", false}, {"notespadpos_centert", true},
        {"view_fixation", true},    {"view_default", false},     {"effect_player", false},
        {"effect_sence", true}};
    for (const auto& [name, on] : ticks) {
        EXPECT_EQ(Checked(name), on) << name;
    }
    // First and last label of both rows: Label4-1 to 4-4 show keys 0 to 3, Label42-1 to 42-4 show
    // keys 4 to 7.
    for (const char* label : {"Label4-1", "Label4-4", "Label42-1", "Label42-4"}) {
        EXPECT_TRUE(HasCap(label)) << label;
    }
}

TEST_F(OptionDlgTest, SlidersActAtOnceCloseRestoresAndSaveKeeps) {
    config->SetBGVolume(100);
    OpenOptions();
    Slide("BGVolume", 200);
    EXPECT_EQ(config->GetBGVolume(), 200);
    EXPECT_EQ(sound->GetBgmVolume(), 200);
    Fire("close");
    // Close returns to the 100 found on opening, in the configuration and in the sound that is
    // already playing at 200.
    EXPECT_EQ(config->GetBGVolume(), 100);
    EXPECT_EQ(sound->GetBgmVolume(), 100);

    OpenOptions();
    Slide("SEVolume", 50);
    Fire("save");
    // Leaving after a save must not put the old volume back.
    Fire("exit");
    EXPECT_EQ(config->GetSEVolume(), 50);
}

TEST_F(OptionDlgTest, SaveAppliesEverythingAndSends2039) {
    // Sets the mode the first save is compared with, so that this save counts as no change of
    // display.
    config->fullScreen = 0;
    auto* d = OpenOptions();
    Fire("screenlight_close");
    Fire("notespadpos_centert");
    Fire("view_fixation");
    Fire("effect_sence"); // unticks itself, then applies
    Slide("Transparence", 99);
    ClearSent();
    Fire("save");
    EXPECT_FALSE(config->IsGlowOn());
    EXPECT_EQ(config->GetNotesPadPos(), 1);
    EXPECT_TRUE(config->IsFixedView());
    EXPECT_FALSE(config->IsSceneEffectOn());
    EXPECT_EQ(config->GetTransparence(), 99);
    ASSERT_EQ(CountSent(2039), 1);
    const std::vector<uint8_t> body = SentBody(2039);
    // The highest offset read in this test is 6 + 8 + 12 = 26, so the body needs at least 27
    // bytes.
    ASSERT_GE(body.size(), 27u);
    EXPECT_EQ(body[6 + 8 + 5], 1);  // lane
    EXPECT_EQ(body[6 + 8 + 6], 99); // transparency
    EXPECT_EQ(body[6 + 8 + 8], 0);  // glow
    EXPECT_EQ(d->displayChanged, 0); // the mode did not change
    EXPECT_FALSE(d->IsClosed());

    Fire("fullscreen");
    Fire("save");
    EXPECT_EQ(d->displayChanged, 1);
    EXPECT_EQ(config->fullScreen, 1);
    EXPECT_EQ(SentBody(2039)[6 + 8 + 12], 1);
}

TEST_F(OptionDlgTest, DefaultsResetTheControlsAndKeys) {
    config->SetBGVolume(3);
    config->SetGlow(false);
    auto* d = OpenOptions();
    // Changes the dialog's copy only; the configuration keeps its binding, which the last check
    // compares with.
    d->keys[0] = 0x10;
    Fire("defaultoption");
    EXPECT_EQ(SliderPos("BGVolume"), 127);
    EXPECT_TRUE(Checked("screenlight_open"));
    EXPECT_EQ(d->keys[0], config->GetKeyBindings()[0]);
}

TEST_F(OptionDlgTest, KeyCaptureTakesBindableKeysAndPassesTheSelectionOn) {
    auto* d = OpenOptions();
    Fire("OptionTabCheck1"); // the keys' page
    Fire("k4-4");
    EXPECT_TRUE(Checked("k4-4"));
    EXPECT_FALSE(Checked("k4-1"));
    Key(SDL_SCANCODE_F1); // not bindable: nothing
    EXPECT_TRUE(Checked("k4-4"));
    Key(SDL_SCANCODE_Q);
    // Q goes into slot 4 of the upper row, index 3. The selection then wraps to the first slot of
    // the same row, so the next key lands in index 0.
    EXPECT_EQ(d->keys[3], 0x10);
    EXPECT_FALSE(Checked("k4-4"));
    EXPECT_TRUE(Checked("k4-1"));
    Key(SDL_SCANCODE_UP);
    EXPECT_EQ(d->keys[0], 0xC8);
    EXPECT_TRUE(Checked("k4-2"));
    Fire("k42-4");
    Key(SDL_SCANCODE_KP_0);
    EXPECT_EQ(d->keys[7], 0x52);
    // The lower row wraps within itself as well, from k42-4 to k42-1, which is index 4.
    EXPECT_TRUE(Checked("k42-1"));
    // One key may bind several slots; nothing applies until save.
    Key(SDL_SCANCODE_Q);
    EXPECT_EQ(d->keys[4], 0x10);
    // Index 3 was captured above, yet the configuration still has its old key.
    EXPECT_NE(config->GetKeyBindings()[3], 0x10);
    Fire("save");
    EXPECT_EQ(config->GetKeyBindings()[3], 0x10);
}

TEST_F(OptionDlgTest, KeyTestLightsTheHeldKeysAndLeavingThePageClearsThem) {
    auto* d = OpenOptions();
    Fire("OptionTabCheck1");
    Step();
    EXPECT_TRUE(d->keyPage);
    Fire("k4-2");
    Fire("test4");
    EXPECT_TRUE(Checked("test4"));
    EXPECT_FALSE(Checked("k4-2"));
    EXPECT_FALSE(Enabled("k4-2"));
    // Index 5 is the second slot of the lower row, hence PressLabel42-2. Reading the binding keeps
    // the test independent of which key is bound there.
    const uint8_t held = d->keys[5];
    KeyCode(held);
    EXPECT_EQ(d->keys[5], held); // no capture while testing
    EXPECT_TRUE(Shown("PressLabel42-2"));
    KeyCode(held, false);
    EXPECT_FALSE(Shown("PressLabel42-2"));
    // The key stays down while the page changes, so no key-up event can clear the label.
    KeyCode(held);
    Fire("OptionTabCheck0");
    Step();
    EXPECT_FALSE(d->keyPage);
    // Asks for the label's own visibility, because a hidden page would make Shown false even if
    // the label were still lit.
    EXPECT_FALSE(g_pZorUIMgr->FindControl("PressLabel42-2")->IsVisible());
    Fire("OptionTabCheck1");
    Fire("test4"); // testing ends: the slots take keys again
    EXPECT_TRUE(Enabled("k4-2"));
}

} // namespace
} // namespace dlgtest
