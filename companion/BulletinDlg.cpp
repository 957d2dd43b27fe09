/*
 * Runs a line of text through a strip window on a timer. SetText stores the text, resets position
 * and pass count and shows the window. OnTimer moves the text and hides the window after the last
 * pass, and OnPaint draws from the same fields.
 */
#include "companion/BulletinDlg.h"

#include <cstring>

#include "companion/DancerCore.h"

namespace {

constexpr uint32_t kStripColour = 0xFF00A4C6u; // RGB(0, 164, 198)
constexpr float kBytePixels = 7.0f;
constexpr float kStep = 1.5f;
constexpr int kPasses = 3;

} // namespace

CBulletinDlg::CBulletinDlg() : CSkinDialog(kWidth, kHeight) {}

void CBulletinDlg::PlaceTopRight() {
    int w = 0, h = 0;
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        core->GetScreenSize(&w, &h);
    }
    MoveWindow(w - kWidth, 0);
}

bool CBulletinDlg::OnInitDialog() {
    PlaceTopRight();
    plat::SetWindowTopMost(GetSafeHwnd(), true);
    plat::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs);
    return true;
}

void CBulletinDlg::SetText(const char* textGbk) {
    if (textGbk == nullptr || textGbk[0] == '\0') {
        return;
    }
    std::memset(m_text, 0, sizeof m_text);
    // Stopping one byte short of the buffer keeps the terminating zero from the memset.
    const std::size_t length = strnlen(textGbk, kTextSize - 1);
    std::memcpy(m_text, textGbk, length);
    PlaceTopRight();
    m_running = true;
    // An estimate from bytes, not characters: a two-byte GBK character counts as 14 pixels.
    m_textWidth = static_cast<float>(length) * kBytePixels;
    m_x = static_cast<float>(kWidth);
    m_passes = 0;
    ShowWindow(true);
}

void CBulletinDlg::OnTimer(uint32_t id) {
    if (id != kTimerId || !m_running) {
        return;
    }
    Invalidate();
    m_x -= kStep;
    // The pass ends once the estimated width is past the left edge: 10 bytes are 70 pixels, so 303
    // ticks.
    if (m_x < -m_textWidth) {
        m_x = static_cast<float>(kWidth);
        if (++m_passes >= kPasses) {
            m_running = false;
            ShowWindow(false);
        }
    }
}

void CBulletinDlg::OnPaint(plat::canvas::ICanvas& canvas) {
    canvas.FillRect({0, 0, kWidth, kHeight}, kStripColour);
    if (!m_running) {
        return;
    }
    plat::canvas::TextStyle style;
    style.points = 10.0;
    style.colour = 0xFFFFFFFFu;
    canvas.DrawTextAt(m_text, static_cast<int>(m_x), 3, style);
}
