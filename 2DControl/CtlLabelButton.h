// A button with an inner multi-line label for chat text with expression pictures. It can be
// dragged, eases towards a target or follows the bubble before it in a chain, and floats
// slowly upwards once it has arrived. Only the chain's owner routes input to it.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/CtlButton.h"

namespace Ctl2D {

class CCtlLabelButton : public CCtlButton {
public:
    CCtlLabelButton() = default;
    ~CCtlLabelButton() override = default;

    // Picture names are full paths inside "Datas\UI.bin"; the current UI folder is cleared
    // for the call and restored afterwards.
    bool Create(const char* normal, const char* hover, const char* pushed, const char* focus,
                const RECT* rect, const char* mask, CCtlBase* parent);
    bool OnChainInput(const InputEvent& record);

    int32_t GetType() override { return CTL_BUTTON; }
    bool OnInput(const InputEvent&) override { return false; }
    void OnFrame() override;

    // The distance kept above the leader while following.
    float FollowGap() const;

    void SetText(const char* text);
    void SetNumber(int32_t number);
    void SetTextColour(uint32_t colour);
    bool IsTextEmpty() const;
    void SetFont(uint32_t font);
    void SetFace(const char* face);
    void SetFontHeight(int32_t height);
    void AlignLeft();
    void AlignRight();
    void AlignCentre();
    void AlignTop();
    void AlignBottom();
    void AlignVCentre();
    void SetSingleLine(bool single);
    void SetBold();
    void SetItalic();
    void SetLabelPicture(uint32_t picture);
    void SetLabelAnimation(const char* name);
    void LoadLabelAnimation(const char* file);
    void ClearLabelPicture();
    CCtlLabel* GetInnerLabel() const { return m_label; }

    CCtlLabelButton* m_next = nullptr;
    CCtlLabelButton* m_leader = nullptr;
    bool m_following = false;
    float m_grabX = 0, m_grabY = 0;
    float m_targetX = 0, m_targetY = 0;
    float m_speed = 0;
    uint32_t m_lastTick = 0;
    int32_t m_style = 0;
    std::string m_folder;
    uint32_t m_floatTick = 0;
    bool m_arrived = false;
    bool m_floating = false;

private:
    CCtlLabel* m_label = nullptr; // a child: destroyed with the button
};

} // namespace Ctl2D
