#include "2DControl/CtlLabel.h"

#include <cstring>

#include "2DControl/ExpressionLines.h"
#include "ZorUIMgr.h"
#include "data/ChatMgr.h"
#include "platform/clock/Utilix.h"
#include "system/FontMgr.h"
#include "system/FrameClock.h"

namespace Ctl2D {

namespace {

constexpr uint32_t kBlink[4] = {0xFF000000u, 0x80000000u, 0x00000000u, 0x80000000u};
constexpr uint32_t kColourCycle[10] = {0xFFFF12D7u, 0xFFCC1ADEu, 0xFF9922E4u, 0xFF6629EBu,
                                       0xFF3331F1u, 0xFF0039F8u, 0xFF3331F1u, 0xFF6629EBu,
                                       0xFF9922E4u, 0xFFCC1ADEu};

// Bytes of the character at p: two for a lead byte followed by a trail, one otherwise (a
// final lead byte never takes the terminator with it).
std::size_t CharBytes(const std::string& text, std::size_t i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    return b >= 0x80 && i + 1 < text.size() && text[i + 1] != '\0' ? 2 : 1;
}

} // namespace

CCtlLabel::CCtlLabel() {
    ILocalTime* clock = FrameClock();
    m_effectTick = clock ? clock->GetTime() : 0;
}

CCtlLabel::~CCtlLabel() {
    ReleaseExpressions();
}

void CCtlLabel::ReleaseExpressions() {
    for (CExpressionHit* hit : m_expressions) {
        hit->ReleaseAnim();
        delete hit;
    }
    m_expressions.clear();
}

void CCtlLabel::TakeFont() {
    if (g_pFontMgr) {
        g_pFontMgr->GetFont(&m_font, m_face.c_str(), 0, m_fontHeight, m_weight, m_italic);
    }
}

bool CCtlLabel::Create(const char* picture, const RECT* rect, CCtlBase* parent, int32_t playCount) {
    TakeFont();
    return CCtlStatic::Create(picture, rect, parent, playCount);
}

void CCtlLabel::SetBold() {
    m_weight = 700;
    TakeFont();
}

void CCtlLabel::UpdateFont() {
    m_weight = 400;
    TakeFont();
}

int32_t CCtlLabel::MeasureWidth(const char* text, int32_t length) const {
    return TextWidth(m_font, text, length);
}

int32_t CCtlLabel::MeasureHeight(const char* text) const {
    int32_t w = 0, h = 0;
    if (g_pFontMgr == nullptr || g_pFontMgr->MeasureText(m_font, text && *text ? text : " ", -1,
                                                         FONT_SINGLELINE, &w, &h) < 0) {
        return m_fontHeight;
    }
    return h;
}

void CCtlLabel::SetText(const char* text) {
    const char* safe = text ? text : "";
    if (!m_expressionMode) {
        m_text = safe;
    } else {
        LayOutExpressions(safe);
    }
    if (m_textEffect == LABEL_EFFECT_MARQUEE) {
        MarqueeFill();
    }
}

void CCtlLabel::SetLabelNumber(int32_t number) {
    m_text = std::to_string(number);
    if (m_textEffect == LABEL_EFFECT_MARQUEE) {
        MarqueeFill();
    }
}

void CCtlLabel::SetTextEffect(uint8_t mode) {
    if (mode == LABEL_EFFECT_MARQUEE) {
        MarqueeFill();
    }
    m_textEffect = mode;
}

void CCtlLabel::MarqueeFill() {
    // A blank that measures nothing would never fill the control.
    const int32_t blank = MeasureWidth(" ", 1);
    if (blank <= 0) {
        return;
    }
    int32_t width = MeasureWidth(m_text.c_str(), -1);
    for (int32_t guard = Width() / blank + 1; width < Width() && guard > 0; --guard) {
        m_text.insert(m_text.begin(), ' ');
        width = MeasureWidth(m_text.c_str(), -1);
    }
}

// The lines and the expressions' places come from the shared chat layout; each expression
// control is created once it is known to stand on a line.
void CCtlLabel::LayOutExpressions(const char* text) {
    const std::string savedFolder = GetCurrentUIFolder();
    SetCurrentUIFolder("Expressions\\");
    ReleaseExpressions();
    m_lines.clear();
    CChatMgr::FindExpressions(text, &m_expressions);
    const std::string whole = text;
    const ExpressionLayout layout = LayOutExpressionText(whole, m_expressions, Width(), m_font);
    for (const TextLine& line : layout.lines) {
        m_lines.push_back(whole.substr(line.begin, line.end - line.begin));
    }
    for (std::size_t k = 0; k < m_expressions.size(); ++k) {
        CExpressionHit* hit = m_expressions[k];
        hit->line = layout.hitLines[k];
        if (hit->line < 0) {
            continue; // inside an expression placed before it: never drawn
        }
        // Positions become relative to the start of their own line.
        const auto start =
            static_cast<int32_t>(layout.lines[static_cast<std::size_t>(hit->line)].begin);
        hit->first -= start;
        hit->last -= start;
        if (hit->anim->GetBackground() == nullptr) {
            const RECT square{0, 0, kExpressionSize, kExpressionSize};
            hit->anim->Create(hit->name.c_str(), &square, nullptr, -1);
            hit->anim->SetAnimationElapse(static_cast<uint32_t>(hit->elapse));
        }
    }
    SetCurrentUIFolder(savedFolder);
}

bool CCtlLabel::Render(CUINode* parent) {
    if (!CCtlBase::Render(parent)) {
        return false;
    }
    if (!m_expressionMode) {
        DrawText(m_font, m_text.c_str(), -1, RECT{0, 0, Width(), Height()}, GetFormat(),
                 m_textColour);
        return true;
    }
    if (m_lines.empty()) {
        return true;
    }
    const int32_t h = MeasureHeight(m_lines[0].c_str());
    int32_t k = 0;
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        for (const CExpressionHit* hit : m_expressions) {
            if (hit->line == static_cast<int32_t>(l)) {
                ++k;
                break;
            }
        }
    }
    // Centred on the expression row: without expressions the text starts (24 - h) / 2 down.
    int32_t y = -((kExpressionSize - h) * (k - 1)) / 2;
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        const std::string& text = m_lines[l];
        std::vector<const CExpressionHit*> hits;
        for (const CExpressionHit* hit : m_expressions) {
            if (hit->line == static_cast<int32_t>(l)) {
                hits.push_back(hit);
            }
        }
        if (hits.empty()) {
            DrawText(m_font, text.c_str(), -1, RECT{0, y, Width(), y + Height()}, m_hAlign,
                     m_textColour);
            y += h;
            continue;
        }
        int32_t x = 0;
        int32_t pos = 0;
        auto piece = [&](int32_t end) {
            const int32_t length = end - pos;
            if (length <= 0) {
                return 0;
            }
            const int32_t pw = MeasureWidth(text.c_str() + pos, length);
            DrawText(m_font, text.c_str() + pos, length, RECT{x, y + 21 - h, x + pw + 1, y + 21},
                     FONT_SINGLELINE, m_textColour);
            return pw;
        };
        for (const CExpressionHit* hit : hits) {
            const int32_t pw = piece(hit->first);
            hit->anim->m_x = static_cast<float>(x + pw);
            hit->anim->m_y = static_cast<float>(y);
            hit->anim->Render(this);
            x += pw + kExpressionSize;
            pos = hit->last + 1;
        }
        piece(static_cast<int32_t>(text.size()));
        y += kExpressionSize;
    }
    return true;
}

bool CCtlLabel::OnInput(const InputEvent& record) {
    CCtlStatic::OnInput(record);
    OnHover(record,
            HitTest(static_cast<float>(record.b & 0xFFFF), static_cast<float>(record.b >> 16)));
    return false;
}

void CCtlLabel::OnFrame() {
    UpdateTip();
    if (m_expressionMode) {
        for (CExpressionHit* hit : m_expressions) {
            hit->anim->Update();
        }
    }
    ILocalTime* clock = FrameClock();
    if (clock == nullptr || !clock->IsTimeUp(&m_effectTick, 250, 1)) {
        return;
    }
    switch (m_textEffect) {
    case LABEL_EFFECT_BLINK:
        m_textColour = kBlink[m_effectStep % 4] | (m_textColour != 0 ? 1u : 0u);
        m_effectStep = (m_effectStep + 1) % 4;
        break;
    case LABEL_EFFECT_COLOUR_CYCLE:
        m_textColour = kColourCycle[m_effectStep % 10];
        m_effectStep = (m_effectStep + 1) % 10;
        break;
    case LABEL_EFFECT_MARQUEE:
        if (!m_text.empty()) {
            const std::size_t n = CharBytes(m_text, 0);
            m_text = m_text.substr(n) + m_text.substr(0, n);
        }
        break;
    default:
        break;
    }
}

} // namespace Ctl2D
