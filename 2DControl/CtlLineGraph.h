// The house computer's graph of recent results: up to ten values (1 to 6, a 0 ends the
// series) drawn as dots 27 px apart joined by lines, larger values lower; the last point
// gets a picture of its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlLineGraph : public CCtlStatic {
public:
    static constexpr int32_t kValues = 10;
    static constexpr int32_t kStepX = 27;
    static constexpr int32_t kStepY = 15;
    static constexpr uint32_t kLineColour = 0xff1effffu;
    static constexpr const char* kDot = "MyHouseDlg\\HouseComputerDlg56.an";
    static constexpr const char* kLastDot = "MyHouseDlg\\HouseComputerDlg57.an";

    struct Segment {
        int32_t x0, y0, x1, y1;
    };
    struct Point {
        int32_t x, y;
        bool last;
    };
    // What a series draws with a dot of w by h: the lines, then the dots (the last one
    // flagged), in drawing order.
    static std::vector<Segment> Lines(const std::array<uint8_t, kValues>& v, int32_t w, int32_t h);
    static std::vector<Point> Dots(const std::array<uint8_t, kValues>& v);

    CCtlLineGraph();

    // A static window over rect under parent; false on failure.
    bool Create(const RECT& rect, CCtlBase* parent);
    void Clear() { m_values.fill(0); }
    void SetValue(int32_t k, uint8_t value) {
        if (k >= 0 && k < kValues) {
            m_values[static_cast<std::size_t>(k)] = value;
        }
    }
    const std::array<uint8_t, kValues>& Values() const { return m_values; }
    uint32_t DotPicture() const { return m_dot; }
    uint32_t LastDotPicture() const { return m_lastDot; }

    bool Render(CUINode* parent) override;

private:
    uint32_t m_dot = 0;
    uint32_t m_lastDot = 0;
    std::array<uint8_t, kValues> m_values{};
    int32_t m_dotWidth = 0;
    int32_t m_dotHeight = 0;
    RECT m_source{0, 0, 0, 0};
};

} // namespace Ctl2D
