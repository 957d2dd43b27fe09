// The progress bar: a foreground picture over the background, cut to the share of the
// range the position reaches, with a caption of the percentage or a fixed text.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlLabel;

class CCtlProgressBar : public CCtlStatic {
public:
    bool Create(const char* foreground, const char* background, const RECT* rect,
                CCtlBase* parent);
    void SetPos(int32_t pos);
    void GetPercentText(std::string& out);

    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;

    std::string m_fixedText;
    int32_t m_min = 0;
    int32_t m_max = 0;
    int32_t m_step = 0;
    int32_t m_shownPos = 100;
    int32_t m_pos = 0;
    int32_t m_fillMode = 0; // 0 grows from the left, 1 the right part, 2 shifted left
    std::string m_percentText;
    CCtlStatic* m_foreground = nullptr;
    CCtlLabel* m_caption = nullptr;

private:
    void UpdateFill();
};

} // namespace Ctl2D
