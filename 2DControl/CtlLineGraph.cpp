#include "2DControl/CtlLineGraph.h"

#include "system/File.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

CCtlLineGraph::CCtlLineGraph() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pUIPicMgr != nullptr) {
        m_dot = g_pUIPicMgr->GetPicture(kDot);
        m_lastDot = g_pUIPicMgr->GetPicture(kLastDot);
    }
    if (m_dot != 0 && g_pTextureMgr != nullptr) {
        m_dotWidth = static_cast<int32_t>(g_pTextureMgr->GetWidth(m_dot));
        m_dotHeight = static_cast<int32_t>(g_pTextureMgr->GetHeight(m_dot));
    }
    m_source = {0, 0, m_dotWidth, m_dotHeight};
}

bool CCtlLineGraph::Create(const RECT& rect, CCtlBase* parent) {
    return CCtlStatic::Create(nullptr, &rect, parent, -1);
}

std::vector<CCtlLineGraph::Segment> CCtlLineGraph::Lines(const std::array<uint8_t, kValues>& v,
                                                         int32_t w, int32_t h) {
    std::vector<Segment> out;
    for (int32_t k = 1; k < kValues && v[static_cast<std::size_t>(k)] != 0; ++k) {
        const int32_t before = v[static_cast<std::size_t>(k - 1)];
        const int32_t now = v[static_cast<std::size_t>(k)];
        out.push_back({kStepX * (k - 1) + w / 2, kStepY * before + h / 2 - kStepY,
                       kStepX * k + w / 2, kStepY * now + h / 2 - kStepY});
    }
    return out;
}

std::vector<CCtlLineGraph::Point> CCtlLineGraph::Dots(const std::array<uint8_t, kValues>& v) {
    std::vector<Point> out;
    int32_t k = 0;
    for (; k < kValues - 1 && v[static_cast<std::size_t>(k + 1)] != 0; ++k) {
        out.push_back({kStepX * k, kStepY * (v[static_cast<std::size_t>(k)] - 1), false});
    }
    if (v[static_cast<std::size_t>(k)] != 0) {
        out.push_back({kStepX * k, kStepY * (v[static_cast<std::size_t>(k)] - 1), true});
    }
    return out;
}

bool CCtlLineGraph::Render(CUINode* parent) {
    if (!CCtlBase::Render(parent)) {
        return false;
    }
    for (const Segment& s : Lines(m_values, m_dotWidth, m_dotHeight)) {
        const float p[4] = {static_cast<float>(s.x0), static_cast<float>(s.y0),
                            static_cast<float>(s.x1), static_cast<float>(s.y1)};
        DrawLine(p, kLineColour);
    }
    for (const Point& d : Dots(m_values)) {
        DrawPicture(static_cast<float>(d.x), static_cast<float>(d.y), d.last ? m_lastDot : m_dot,
                    &m_source, m_colour);
    }
    return true;
}

} // namespace Ctl2D
