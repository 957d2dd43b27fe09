// The options: the dancer's size, always on top, the bulletin strip, the music volume and
// the dance speed. Every change acts at once; save writes the settings, cancel puts back
// what was in force when the dialog was last shown.
#pragma once

#include <cstdint>
#include <memory>

#include "companion/ModelessDialog.h"
#include "companion/OwnerDrawButton.h"
#include "companion/OwnerDrawSlider.h"

class COptionDialog : public CModelessDialog {
public:
    enum : int {
        IDC_SMALL = 1042, IDC_MEDIUM = 1043, IDC_LARGE = 1044, IDC_TOPMOST = 1006,
        IDC_NOTICE = 1005, IDC_VOLUME = 1007, IDC_SPEED = 1008, IDC_DEFAULTS = 1022,
        IDC_SAVE = 1000, IDC_CANCEL = 1001, IDC_CLOSE = 1054,
    };
    static constexpr int kWidth = 279;
    static constexpr int kHeight = 168;

    COptionDialog();

    // Index 0-6 to 0.125 .. 8 (any other index 1.0), and back (any other speed 3).
    static float SpeedFromIndex(int index);
    static int IndexFromSpeed(float speed);

    int64_t WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    void OnCommand(int id) override;
    // What showing the window does: the values in force are remembered and shown.
    void OnShowWindow();

    int32_t CurrentSize() const { return m_size; }
    COwnerDrawButton& Button(int id) { return *static_cast<COwnerDrawButton*>(GetDlgItem(id)); }
    COwnerDrawSlider& Volume() { return m_volume; }
    COwnerDrawSlider& Speed() { return m_speed; }

protected:
    bool OnInitDialog() override;
    void OnPaint(plat::canvas::ICanvas& canvas) override;
    int64_t OnHitTest(int x, int y) override;
    void OnShown() override { OnShowWindow(); }

private:
    void OnSize(int index);
    void OnVolumeReleased();
    void OnSpeedReleased();
    void OnDefaults();
    void OnCancelButton();

    int32_t m_size = 0;
    int32_t m_rememberedSize = 0;
    uint8_t m_rememberedTopmost = 0;
    uint8_t m_rememberedNotice = 0;
    COwnerDrawSlider m_volume;
    int32_t m_rememberedVolume = 0;
    COwnerDrawSlider m_speed;
    float m_rememberedSpeed = 1.0f;
    COwnerDrawButton m_small, m_medium, m_large, m_topmost, m_notice;
    COwnerDrawButton m_defaults, m_save, m_cancel, m_close;
    std::unique_ptr<plat::canvas::Image> m_background;
};
