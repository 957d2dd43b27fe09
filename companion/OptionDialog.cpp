/*
 * Lays out the option window's picture buttons and sliders and ties them to the CDancerCore
 * singleton, which holds the settings in force. Showing the window copies the core's values into
 * the remembered members and the controls. Button clicks are handled in OnCommand and slider
 * releases in WindowProc, and both hand the new value to the core at once. Saving asks the core to
 * write its configuration, while cancelling sends the remembered values back. The core may be
 * absent, so its pointer is tested before each use.
 */
#include "companion/OptionDialog.h"

#include <cmath>

#include "companion/DancerCore.h"
#include "companion/DataPack.h"

namespace {

constexpr float kSpeeds[7] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
constexpr const char* kSliderBack = "UI_Mini/OptionDlg/Option_Slider_Bg";
constexpr const char* kSliderThumb = "UI_Mini/OptionDlg/Option_Slider_Handle";

struct OptionPlace {
    int id;
    const char* skin;
    uint32_t mode;
    int x, y;
    bool region;
};

} // namespace

COptionDialog::COptionDialog() : CModelessDialog(kWidth, kHeight) {}

float COptionDialog::SpeedFromIndex(int index) {
    return index >= 0 && index < 7 ? kSpeeds[index] : 1.0f;
}

int COptionDialog::IndexFromSpeed(float speed) {
    // Compares in whole thousandths, so a speed that is slightly off still finds its step: 0.2503
    // rounds to 250 and gives index 1.
    const long milli = std::lround(static_cast<double>(speed) * 1000.0);
    for (int i = 0; i < 7; ++i) {
        if (milli == std::lround(kSpeeds[i] * 1000.0f)) {
            return i;
        }
    }
    // Index 3 is speed 1.0, the same fallback that SpeedFromIndex uses for an index out of range.
    return 3;
}

bool COptionDialog::OnInitDialog() {
    m_background = LoadPackImage("UI_Mini/OptionDlg/Option_Bg.png");
    const OptionPlace places[] = {
        {IDC_SMALL, "UI_Mini/OptionDlg/Option_Check", COwnerDrawButton::Check, 107, 48, false},
        {IDC_MEDIUM, "UI_Mini/OptionDlg/Option_Check", COwnerDrawButton::Check, 160, 48, false},
        {IDC_LARGE, "UI_Mini/OptionDlg/Option_Check", COwnerDrawButton::Check, 211, 48, false},
        {IDC_TOPMOST, "UI_Mini/OptionDlg/Option_Check", COwnerDrawButton::Check, 57, 112, false},
        {IDC_NOTICE, "UI_Mini/OptionDlg/Option_Check", COwnerDrawButton::Check, 158, 112, false},
        {IDC_DEFAULTS, "UI_Mini/OptionDlg/Option_Default", COwnerDrawButton::Push, 34, 135, true},
        {IDC_SAVE, "UI_Mini/OptionDlg/Option_OK", COwnerDrawButton::Push, 110, 135, true},
        {IDC_CANCEL, "UI_Mini/OptionDlg/Option_Cancel", COwnerDrawButton::Push, 186, 135, true},
        {IDC_CLOSE, "UI_Mini/OptionDlg/Option_Close", COwnerDrawButton::Push, 252, 6, true},
    };
    // Must keep the order of places: the loop below pairs the two arrays by index, so a new button
    // needs an entry at the same position in both.
    COwnerDrawButton* buttons[] = {&m_small, &m_medium, &m_large, &m_topmost, &m_notice,
                                   &m_defaults, &m_save, &m_cancel, &m_close};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        const OptionPlace& p = places[i];
        COwnerDrawButton& b = *buttons[i];
        AddControl(&b, p.id);
        // The pictures have to be loaded first, because the button's size and its region are both
        // taken from picture 0.
        b.LoadImages(p.skin, "png", p.mode);
        int w = 0, h = 0;
        b.GetImageSize(&w, &h);
        b.MoveWindow(p.x, p.y, w, h);
        if (p.region) {
            b.SetRegionFromImage();
        }
    }
    // The sizes act as a radio group: a checked box cannot be clicked off, and OnSize clears the
    // other two.
    for (COwnerDrawButton* size : {&m_small, &m_medium, &m_large}) {
        size->SetCanUncheck(false);
    }
    const struct {
        COwnerDrawSlider* slider;
        int id, x, y;
    } sliders[] = {{&m_volume, IDC_VOLUME, 130, 73}, {&m_speed, IDC_SPEED, 8000, 6000}};
    for (const auto& s : sliders) {
        AddControl(s.slider, s.id);
        // The slider sends this code as wParam of kClickedMessage, and WindowProc tells the two
        // sliders apart by it.
        s.slider->SetNotifyCode(static_cast<uint32_t>(s.id));
        s.slider->SetBackImage(kSliderBack, "png");
        s.slider->SetThumbImage(kSliderThumb, "png");
        int w = 0, h = 0;
        // Gives the size of the back picture, which must therefore be set before this.
        s.slider->GetImageSize(&w, &h);
        s.slider->MoveWindow(s.x, s.y, w, h);
        s.slider->SetFillMode(1);
        // The conversions in OnShowWindow and in the release handlers count on positions 0 to 10.
        s.slider->SetRange(0, 10);
    }
    plat::SetWindowTitle(GetSafeHwnd(), "Zazevav options"); // other programs find it so
    return true;
}

int64_t COptionDialog::WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam) {
    // Sent by COwnerDrawSlider::OnMouse when the mouse button is released. It is consumed here
    // whatever the code.
    if (msg == COwnerDrawSlider::kClickedMessage) {
        if (wParam == IDC_VOLUME) {
            OnVolumeReleased();
        } else if (wParam == IDC_SPEED) {
            OnSpeedReleased();
        }
        return 0;
    }
    return CModelessDialog::WindowProc(msg, wParam, lParam);
}

void COptionDialog::OnShowWindow() {
    CDancerCore* core = CDancerCore::GetInstance();
    if (core == nullptr) {
        return;
    }
    m_size = m_rememberedSize = core->GetSizeIndex();
    m_small.SetCheck(0);
    m_medium.SetCheck(0);
    m_large.SetCheck(0);
    // Any other size leaves the three boxes clear.
    if (m_size >= 0 && m_size <= 2) {
        (m_size == 0 ? m_small : m_size == 1 ? m_medium : m_large).SetCheck(1);
    }
    m_rememberedTopmost = core->GetTopmost();
    m_topmost.SetCheck(m_rememberedTopmost != 0 ? 1 : 0);
    m_rememberedNotice = core->GetNoticeEnabled();
    m_notice.SetCheck(m_rememberedNotice != 0 ? 1 : 0);
    m_rememberedVolume = core->GetVolume();
    // Rounds down to tenths: a volume of 35 shows as position 3. The remembered value stays 35, so
    // cancelling does not pass on the rounded one.
    m_volume.SetPos(m_rememberedVolume * 10 / 100);
    m_rememberedSpeed = core->GetSpeed();
    m_speed.SetPos(IndexFromSpeed(m_rememberedSpeed) * 10 / 6);
}

void COptionDialog::OnSize(int index) {
    COwnerDrawButton* boxes[3] = {&m_small, &m_medium, &m_large};
    for (int i = 0; i < 3; ++i) {
        // The clicked box is left alone, as its own press has already checked it.
        if (i != index) {
            boxes[i]->SetCheck(0);
        }
    }
    m_size = index;
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        core->SetSizeIndex(index);
    }
}

void COptionDialog::OnVolumeReleased() {
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        core->SetVolume(m_volume.GetPos() * 100 / 10);
    }
}

void COptionDialog::OnSpeedReleased() {
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        // Scales 0-10 down to 0-6, rounding down: position 5 gives 30 / 10 = 3, speed 1.0, and
        // position 10 gives 6, speed 8.0.
        core->SetSpeed(SpeedFromIndex(m_speed.GetPos() * 6 / 10));
    }
}

// Leaves the remembered values untouched, so a cancel afterwards still undoes the defaults.
void COptionDialog::OnDefaults() {
    CDancerCore* core = CDancerCore::GetInstance();
    m_size = 2;
    m_small.SetCheck(0);
    m_medium.SetCheck(0);
    m_large.SetCheck(1);
    m_topmost.SetCheck(1);
    m_notice.SetCheck(1);
    m_volume.SetPos(3);
    // 3 * 10 / 6 is 5, which OnSpeedReleased would turn back into index 3, the 1.0 set below.
    m_speed.SetPos(3 * 10 / 6);
    if (core != nullptr) {
        core->SetSizeIndex(2);
        core->SetTopmost(1);
        core->SetNoticeEnabled(1);
        core->SetVolume(30);
        core->SetSpeed(1.0f);
    }
}

// Does not reset the controls; OnShowWindow fills them from the core when the window is next
// shown.
void COptionDialog::OnCancelButton() {
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        core->SetSizeIndex(m_rememberedSize);
        core->SetTopmost(m_rememberedTopmost);
        core->SetNoticeEnabled(m_rememberedNotice);
        core->SetVolume(m_rememberedVolume);
        core->SetSpeed(m_rememberedSpeed);
    }
    ShowWindow(false);
}

void COptionDialog::OnCommand(int id) {
    CDancerCore* core = CDancerCore::GetInstance();
    switch (id) {
    case IDC_SMALL:
        OnSize(0);
        break;
    case IDC_MEDIUM:
        OnSize(1);
        break;
    case IDC_LARGE:
        OnSize(2);
        break;
    case IDC_TOPMOST:
        if (core != nullptr) {
            // The box flips when the mouse button goes down and reports its click on release, so
            // this reads the new state.
            core->SetTopmost(m_topmost.GetCheck() != 0 ? 1 : 0);
        }
        break;
    case IDC_NOTICE:
        if (core != nullptr) {
            core->SetNoticeEnabled(m_notice.GetCheck() != 0 ? 1 : 0);
        }
        break;
    case IDC_DEFAULTS:
        OnDefaults();
        break;
    case IDC_SAVE:
        if (core != nullptr) {
            core->SaveConfig();
        }
        ShowWindow(false);
        break;
    case IDC_CANCEL:
    case IDC_CLOSE:
        OnCancelButton();
        break;
    default:
        break;
    }
}

int64_t COptionDialog::OnHitTest(int x, int y) {
    (void)x;
    (void)y;
    // Windows treats a point reported as caption like a title bar, so the window can be dragged by
    // its own picture.
    return HTCAPTION;
}

void COptionDialog::OnPaint(plat::canvas::ICanvas& canvas) {
    canvas.DrawImage(m_background.get(), {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight});
}
