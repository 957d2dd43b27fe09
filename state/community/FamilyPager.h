// Eight page buttons labelled with page numbers, with a previous and a next button that
// turn over eight pages: the member, family and ranking pages of the family window.
#pragma once

#include <cstdint>
#include <string>

#include "state/ScreenUi.h"
#include "state/community/CommunityControls.h"

namespace Ctl2D {
class CCtlButton;
} // namespace Ctl2D

// What the family window's code casts of its layout.
using FamilyUi = screenui::Controls<driven::kFamily>;

class CFamilyPager {
public:
    static constexpr int kButtons = 8;
    static constexpr uint32_t kNormalColour = 0xFFFFEC86u;
    static constexpr uint32_t kCurrentColour = 0xFFFFC600u;
    // The second colour of each look, drawn as the label's four-way outline.
    static constexpr uint32_t kNormalOutline = 0xFF862000u;
    static constexpr uint32_t kCurrentOutline = 0xFF551400u;
    static constexpr int32_t kOutlineStyle = 2;

    CFamilyPager(FamilyUi::Numbered<Ctl2D::CCtlButton> buttonFormat, int rows);

    // Buttons for n rows: min(8, ceil(n / rows)) shown, the first current.
    void Layout(int64_t n);
    // The button as clicked: it alone current; its page from its label (0: not ours).
    int Click(int index);
    // The previous or next eight pages; the page then clicked, 0 when nothing changed.
    int Left();
    int Right(int64_t n);

    // The index of a button control (its address as an event sends it), -1 for none.
    int IndexOf(uintptr_t control) const;
    std::string Button(int index) const;
    FamilyUi::Name<Ctl2D::CCtlButton> ButtonName(int index) const { return {m_format, index}; }
    int Label(int index) const;
    void SetLabel(int index, int page);
    void SetCurrent(int index, bool current);
    int Rows() const { return m_rows; }

private:
    FamilyUi::Numbered<Ctl2D::CCtlButton> m_format;
    int m_rows;
};

// A control's own visible flag (its window may be hidden): false when it is missing.
bool FamilyVisible(const std::string& name);
