// A button drawn from two to four state pictures of the data pack: push buttons, check
// boxes and radio-like choices. A press on a push button of mode 0 plays the click sound
// through the sound manager.
#pragma once

#include <memory>

#include "companion/SkinDialog.h"

class COwnerDrawButton : public CSkinControl {
public:
    enum Mode : uint32_t { Push = 0, PushWithDisabled = 1, Check = 2 };

    COwnerDrawButton() = default;

    // Pictures "<base>_<i>.<ext>": 3 for mode 0, 4 for mode 1, 2 for mode 2, 3 otherwise.
    void LoadImages(const char* basePath, const char* extension, uint32_t mode);
    // Size of picture 0; 0 and 0 without it.
    void GetImageSize(int* width, int* height) const;
    // The button becomes the opaque pixels of picture 0: it is hit and drawn only there.
    void SetRegionFromImage();
    int GetCheck() const { return m_checked ? 1 : 0; }
    void SetCheck(int check);
    void SetCanUncheck(bool can) { m_mayUncheck = can; }

    // The picture index the button shows now (-1: that picture is missing).
    int CurrentPicture() const;
    bool IsPressed() const { return m_pressed; }
    bool IsHovered() const { return m_hover; }
    // Repaints asked for by the state machine (tests see where it stays quiet).
    int RepaintCount() const { return m_repaints; }

    bool HitTest(int x, int y) const override;
    void Draw(plat::canvas::ICanvas& canvas) override;
    void OnMouse(uint32_t msg, int x, int y) override;

private:
    void Repaint();

    std::unique_ptr<plat::canvas::Image> m_pictures[4];
    uint32_t m_mode = 0;
    bool m_checked = false;
    bool m_mayUncheck = true;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_region = false;
    int m_repaints = 0;
};
