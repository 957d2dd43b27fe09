// The options: three volumes and the note-pad transparency on sliders that act at once,
// display, glow, lane, effects and view choices, and the eight keys of four-key play with a
// key test. Save applies and sends them (2039); close puts the volumes back as they were.
#pragma once

#include <cstdint>
#include <vector>

#include "2DControl/DialogBase.h"

class CMsg;
namespace Ctl2D {
class CCtlStatic;
} // namespace Ctl2D

class COptionDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "OptionDlg\\OptionDlg.xml";
    static constexpr int kKeySlots = 8;

    COptionDlg();
    ~COptionDlg() override;

    void OnEscape() override { OnClose(0, 0, 0); }
    void OnClose(uintptr_t, uintptr_t, uintptr_t);
    void OnSave(uintptr_t, uintptr_t, uintptr_t);
    void OnDefault(uintptr_t, uintptr_t, uintptr_t);
    void OnRadio(uintptr_t, uintptr_t control, uintptr_t);
    void OnEffects(uintptr_t, uintptr_t, uintptr_t);
    void OnVolume(uintptr_t bar, uintptr_t position);
    void OnSlot(uintptr_t, uintptr_t control, uintptr_t);
    void OnTest(uintptr_t, uintptr_t, uintptr_t);
    void OnKeyDown(uintptr_t key, uintptr_t, uintptr_t);
    void OnKeyUp(uintptr_t key, uintptr_t, uintptr_t);
    // It reads no replies; the owners hand every dialog their messages.
    void OnNetMessage(CMsg&) {}

    // Shows the key's cap on the label; false for a key that cannot be bound.
    bool LoadKeyPicture(uint8_t code, Ctl2D::CCtlStatic* label);
    // The cap's file name of a bindable key ("" for any other).
    static const char* KeyName(uint8_t code);

    uint8_t keys[kKeySlots] = {};
    uint8_t fullScreenChoice = 0;
    uint8_t displayChanged = 0; // a save switched the display mode
    bool keyPage = false;       // a page other than the first is shown
    uint8_t rememberedVolumes[3] = {};

protected:
    void Initialize() override;
    void Update() override;

private:
    void FromConfig();
    void ReleasePictures();

    uint32_t m_keyPicture = 0;
    std::vector<uint32_t> m_pictures; // every cap loaded, released with the dialog
};
