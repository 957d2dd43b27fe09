// The bulletin strip: 384 x 20 at the screen's top right corner, always on top; the
// server's text runs through it from right to left three times, then it hides. It
// cannot be dragged; closing only hides it.
#pragma once

#include <cstdint>

#include "companion/SkinDialog.h"

class CBulletinDlg : public CSkinDialog {
public:
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 20;
    static constexpr uint32_t kTimerId = 4;
    static constexpr uint32_t kTimerMs = 30;
    static constexpr std::size_t kTextSize = 1024;

    CBulletinDlg();

    // Starts the text from the right edge; an empty text changes nothing. At most 1023
    // bytes are taken.
    void SetText(const char* textGbk);
    void OnTimer(uint32_t id) override;

    bool IsRunning() const { return m_running; }
    const char* GetText() const { return m_text; }
    float GetX() const { return m_x; }
    float GetTextWidth() const { return m_textWidth; }
    int GetPassCount() const { return m_passes; }

protected:
    bool OnInitDialog() override;
    void OnPaint(plat::canvas::ICanvas& canvas) override;
    void OnClose() override { ShowWindow(false); }
    void OnCancel() override { ShowWindow(false); }
    void OnOK() override {}

private:
    void PlaceTopRight();

    bool m_running = false;
    char m_text[kTextSize] = {};
    float m_x = 0;
    float m_textWidth = 0;
    int m_passes = 0;
};
