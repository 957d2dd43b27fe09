// A trackbar drawn from a background and a thumb picture: a filled bar (mode 0) or a
// rising wedge (mode 1) up to the position. A click sets the position from its x and
// tells the dialog (WM_USER+1 with the notify code).
#pragma once

#include <cstdint>
#include <memory>

#include "companion/SkinDialog.h"

class COwnerDrawSlider : public CSkinControl {
public:
    static constexpr uint32_t kClickedMessage = plat::WM_USER + 1;

    void SetBackImage(const char* basePath, const char* extension);
    void SetThumbImage(const char* basePath, const char* extension);
    void SetFillMode(uint32_t mode) { m_fillMode = mode; }
    void SetNotifyCode(uint32_t code) { m_notifyCode = code; }
    // Size of the background picture; 0 and 0 without it.
    void GetImageSize(int* width, int* height) const;

    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    // Kept inside the range.
    void SetPos(int position);
    int GetPos() const { return m_pos; }

    void Draw(plat::canvas::ICanvas& canvas) override;
    void OnMouse(uint32_t msg, int x, int y) override;

private:
    std::unique_ptr<plat::canvas::Image> m_back;
    std::unique_ptr<plat::canvas::Image> m_thumb;
    uint32_t m_fillMode = 0;
    uint32_t m_notifyCode = 0;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
};
