// The text control: one GBK string in one font, colour and alignment inside the control's
// rectangle, optionally blinking, colour cycling or scrolling; in expression mode chat
// expressions become small animated pictures inside the text, wrapped over several lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"

struct CExpressionHit;

namespace Ctl2D {

enum LabelTextEffect : uint8_t {
    LABEL_EFFECT_NONE = 0,
    LABEL_EFFECT_BLINK = 3,
    LABEL_EFFECT_COLOUR_CYCLE = 4,
    LABEL_EFFECT_MARQUEE = 5,
};

class CCtlLabel : public CCtlStatic {
public:
    static constexpr int32_t kExpressionSize = 24;

    CCtlLabel();
    ~CCtlLabel() override;

    // Takes the font for (face, height, weight, italic), then creates the static control.
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent, int32_t playCount);
    void SetText(const char* text);
    const std::string& GetText() const { return m_text; }
    void SetTextEffect(uint8_t mode);
    void SetBold();
    void UpdateFont();
    void SetLabelNumber(int32_t number);

    bool Render(CUINode* parent) override;
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;

    uint32_t GetFormat() const { return m_lineMode | m_vAlign | m_hAlign; }
    const std::vector<std::string>& GetLines() const { return m_lines; }
    const std::vector<CExpressionHit*>& GetExpressions() const { return m_expressions; }

    std::string m_text;
    uint32_t m_font = 0;
    std::string m_face = "SimSun";
    uint32_t m_textColour = 0xFF000000u;
    int32_t m_fontHeight = 12;
    int32_t m_weight = 400;
    bool m_italic = false;
    uint32_t m_hAlign = 1;
    uint32_t m_vAlign = 4;
    uint32_t m_lineMode = 32;
    uint8_t m_textEffect = LABEL_EFFECT_NONE;
    uint32_t m_effectTick = 0;
    int32_t m_effectStep = 0;
    bool m_expressionMode = false;

private:
    void TakeFont();
    void MarqueeFill();
    void LayOutExpressions(const char* text);
    void ReleaseExpressions();
    int32_t MeasureWidth(const char* text, int32_t length) const;
    int32_t MeasureHeight(const char* text) const;

    std::vector<CExpressionHit*> m_expressions;
    std::vector<std::string> m_lines;
};

} // namespace Ctl2D
