#include "2DControl/CtlLabel.h"

#include <cstring>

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
    int32_t w = 0, h = 0;
    if (g_pFontMgr == nullptr || length == 0) {
        return 0;
    }
    if (g_pFontMgr->MeasureText(m_font, text, length, FONT_SINGLELINE, &w, &h) < 0) {
        return 0;
    }
    return w;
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

// Lines are laid out one after another; each takes at least one character or expression,
// so a label narrower than its first one still ends.
void CCtlLabel::LayOutExpressions(const char* text) {
    const std::string savedFolder = GetCurrentUIFolder();
    SetCurrentUIFolder("Expressions\\");
    ReleaseExpressions();
    m_lines.clear();
    CChatMgr::FindExpressions(text, &m_expressions);

    std::string rest = text;
    int32_t offset = 0;   // of rest in the whole text
    std::size_t next = 0; // the first expression not placed yet
    int32_t line = 0;
    while (true) {
        int32_t w = 0;
        std::size_t i = 0;
        int items = 0;
        bool lastWasHit = false;
        std::size_t lastBytes = 0;
        while (w <= Width() && i < rest.size()) {
            if (next < m_expressions.size() &&
                m_expressions[next]->first - offset == static_cast<int32_t>(i)) {
                CExpressionHit* hit = m_expressions[next];
                if (hit->anim->GetBackground() == nullptr) {
                    const RECT square{0, 0, kExpressionSize, kExpressionSize};
                    hit->anim->Create(hit->name.c_str(), &square, nullptr, -1);
                    hit->anim->SetAnimationElapse(static_cast<uint32_t>(hit->elapse));
                }
                hit->line = line;
                w += kExpressionSize;
                i = static_cast<std::size_t>(hit->last - offset + 1);
                ++next;
                lastWasHit = true;
            } else {
                lastBytes = CharBytes(rest, i);
                w += MeasureWidth(rest.c_str() + i, static_cast<int32_t>(lastBytes));
                i += lastBytes;
                lastWasHit = false;
            }
            ++items;
        }
        if (w > Width() && items > 1) {
            if (lastWasHit) {
                --next;
                i = static_cast<std::size_t>(m_expressions[next]->first - offset);
            } else {
                i -= lastBytes;
            }
        }
        if (i >= rest.size()) {
            m_lines.push_back(rest);
            break;
        }
        m_lines.push_back(rest.substr(0, i));
        rest.erase(0, i);
        offset += static_cast<int32_t>(i);
        ++line;
    }
    // Positions become relative to the start of their own line.
    std::vector<int32_t> starts;
    int32_t at = 0;
    for (const std::string& l : m_lines) {
        starts.push_back(at);
        at += static_cast<int32_t>(l.size());
    }
    for (CExpressionHit* hit : m_expressions) {
        if (hit->line < 0) {
            continue; // inside an expression placed before it: never drawn
        }
        const int32_t start = starts[static_cast<std::size_t>(hit->line)];
        hit->first -= start;
        hit->last -= start;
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
