#include "2DControl/CtlLabelButton.h"

#include <string>

#include "2DControl/ControlEffects.h"
#include "ZorUIMgr.h"
#include "system/File.h"
#include "system/FrameClock.h"

namespace Ctl2D {

namespace {

constexpr uint32_t kFloatDelay = 800;
constexpr uint32_t kMoveTick = 50;
constexpr float kFloatSpeed = -10.0f;

// Inner label rectangle of each bubble style, in the button's coordinates.
constexpr RECT kStyleRects[11] = {
    {63, 48, 109, 64}, {59, 48, 114, 64}, {54, 48, 118, 64}, {50, 48, 122, 64},
    {45, 48, 127, 64}, {42, 48, 132, 64}, {37, 48, 137, 64}, {32, 46, 141, 62},
    {39, 41, 134, 73}, {29, 40, 144, 72}, {19, 40, 156, 72},
};

// Restores the UI folder on every way out of Create.
class ClearedUIFolder {
public:
    ClearedUIFolder() : m_saved(GetCurrentUIFolder()) { SetCurrentUIFolder(""); }
    ~ClearedUIFolder() { SetCurrentUIFolder(m_saved); }
    ClearedUIFolder(const ClearedUIFolder&) = delete;
    ClearedUIFolder& operator=(const ClearedUIFolder&) = delete;

private:
    std::string m_saved;
};

} // namespace

bool CCtlLabelButton::Create(const char* normal, const char* hover, const char* pushed,
                             const char* focus, const RECT* rect, const char* mask,
                             CCtlBase* parent) {
    {
        ClearedUIFolder cleared;
        SetCurrentArc("Datas\\UI.bin");
        if (!CCtlButton::Create(normal, hover, pushed, hover, focus, rect, mask, parent, 1)) {
            return false;
        }
    }
    const int32_t style = m_style >= 0 && m_style <= 10 ? m_style : 0;
    m_label = new CCtlLabel;
    m_label->m_expressionMode = true;
    m_label->m_face = m_face;
    m_label->m_fontHeight = m_fontHeight;
    m_label->m_italic = m_italic;
    if (m_weight >= 700) {
        m_label->SetBold();
    }
    const std::string empty = m_folder + "empty.an";
    RECT inner = kStyleRects[style];
    if (!m_label->Create(empty.c_str(), &inner, this, -1)) {
        // Still a child of nothing: ours to free.
        if (m_label->GetParent() == nullptr) {
            delete m_label;
        }
        m_label = nullptr;
        return true;
    }
    m_label->m_lineMode = 0;
    return true;
}

float CCtlLabelButton::FollowGap() const {
    float gap = 0.35f * static_cast<float>(Height());
    if (m_style >= 8) {
        gap += static_cast<float>(10 * m_style - 70);
    }
    return gap;
}

bool CCtlLabelButton::OnChainInput(const InputEvent& record) {
    const uintptr_t self = Self();
    const float px = static_cast<float>(record.b & 0xFFFF);
    const float py = static_cast<float>(record.b >> 16);
    const bool hit = ButtonHitTest(px, py);
    OnHover(record, hit);
    if (MissedInput(record, hit)) {
        return false;
    }
    switch (record.type) {
    case INPUT_LBUTTON_DOWN:
        if (hit) {
            m_floating = false;
            m_arrived = false;
            m_lastRepeat = FrameTime();
            m_lists[6].Fire2(self, 0);
            m_inside = false;
            m_pressed = true;
            CtlCapture::held = true;
            m_grabX = px - m_x;
            m_grabY = py - m_y;
        }
        break;
    case INPUT_RBUTTON_DOWN:
        if (hit && m_inside) {
            m_lists[4].Fire2(self, 1);
        }
        break;
    case INPUT_LBUTTON_UP:
        if (m_pressed) {
            m_pressed = false;
            if (CtlCapture::control == static_cast<IControl*>(this)) {
                CtlCapture::held = false;
            }
            if (hit) {
                m_lists[2].Fire(1, self, record.b);
            }
            for (CCtlLabelButton* b = m_next; b != nullptr && b != this; b = b->m_next) {
                b->m_grabX = 0;
                b->m_grabY = b->FollowGap();
            }
        }
        if (hit) {
            if (!m_inside) {
                m_lists[5].Fire2(self, 0);
            }
            m_inside = true;
        } else {
            m_lists[5].Fire2(self, 1);
        }
        break;
    case INPUT_MOUSE_MOVE:
        if (m_pressed) {
            m_x = px - m_grabX;
            m_y = py - m_grabY;
        } else if (!m_inside) {
            m_lists[5].Fire2(self, 0);
            m_inside = true;
        }
        break;
    default:
        break;
    }
    return true;
}

void CCtlLabelButton::OnFrame() {
    const uint32_t now = FrameTime();
    if (!m_following && m_arrived && !m_floating && now - m_floatTick > kFloatDelay) {
        m_floatTick = now;
        m_floating = true;
        m_speed = kFloatSpeed;
    }
    if (now - m_lastTick > kMoveTick) {
        m_lastTick = now;
        if (!m_pressed) {
            constexpr float kThird = 1.0f / 150.0f * 50.0f;
            if (m_following && m_leader != nullptr) {
                m_x += (m_leader->m_x - m_x) * kThird;
                m_y += (m_leader->m_y - m_y - FollowGap()) * kThird;
            } else if (!m_following) {
                if (!m_floating) {
                    m_x += (m_targetX - m_x) * kThird;
                    m_y += (m_targetY - m_y) * kThird;
                }
                const float left = m_targetY - m_y;
                m_arrived = left >= -1.0f && left <= 1.0f;
                if (m_floating) {
                    m_y += m_speed / 16.0f;
                    const float rest = m_speed + m_targetY - m_y - m_speed / 16.0f;
                    if (rest >= -0.1f && rest < 0.1f) {
                        m_targetY = m_y;
                        m_floating = false;
                    }
                }
            }
        }
    }
    CCtlButton::OnFrame();
}

void CCtlLabelButton::SetText(const char* text) {
    if (m_label) {
        m_label->SetText(text);
    }
}

void CCtlLabelButton::SetNumber(int32_t number) {
    if (m_label) {
        m_label->SetLabelNumber(number);
    }
}

void CCtlLabelButton::SetTextColour(uint32_t colour) {
    if (m_label) {
        m_label->m_textColour = colour;
    }
}

bool CCtlLabelButton::IsTextEmpty() const {
    // In expression mode the text lives in the laid-out lines.
    return m_label == nullptr || (m_label->GetText().empty() && m_label->GetLines().empty());
}

void CCtlLabelButton::SetFont(uint32_t font) {
    if (m_label) {
        m_label->m_font = font;
    }
}

void CCtlLabelButton::SetFace(const char* face) {
    if (m_label) {
        m_label->m_face = face ? face : "";
    }
}

void CCtlLabelButton::SetFontHeight(int32_t height) {
    if (m_label) {
        m_label->m_fontHeight = height;
    }
}

void CCtlLabelButton::AlignLeft() {
    if (m_label) {
        m_label->m_hAlign = 0;
    }
}

void CCtlLabelButton::AlignRight() {
    if (m_label) {
        m_label->m_hAlign = 2;
    }
}

void CCtlLabelButton::AlignCentre() {
    if (m_label) {
        m_label->m_hAlign = 1;
    }
}

void CCtlLabelButton::AlignTop() {
    if (m_label) {
        m_label->m_vAlign = 0;
    }
}

void CCtlLabelButton::AlignBottom() {
    if (m_label) {
        m_label->m_vAlign = 8;
    }
}

void CCtlLabelButton::AlignVCentre() {
    if (m_label) {
        m_label->m_vAlign = 4;
    }
}

void CCtlLabelButton::SetSingleLine(bool single) {
    if (m_label) {
        m_label->m_lineMode = single ? 32 : 0;
    }
}

void CCtlLabelButton::SetBold() {
    if (m_label) {
        m_label->SetBold();
    }
}

void CCtlLabelButton::SetItalic() {
    if (m_label) {
        m_label->m_italic = true;
    }
}

void CCtlLabelButton::SetLabelPicture(uint32_t picture) {
    if (m_label && m_label->GetBackground()) {
        m_label->GetBackground()->SetPicture(picture);
    }
}

void CCtlLabelButton::SetLabelAnimation(const char* name) {
    if (m_label && m_label->GetBackground()) {
        m_label->GetBackground()->SetAnimation(name);
    }
}

void CCtlLabelButton::LoadLabelAnimation(const char* file) {
    if (m_label && m_label->GetBackground()) {
        m_label->GetBackground()->LoadAnimationFile(file);
    }
}

void CCtlLabelButton::ClearLabelPicture() {
    if (m_label && m_label->GetBackground()) {
        m_label->GetBackground()->ReleaseFrames();
    }
}

} // namespace Ctl2D
