/*
 * Shows a skinned message with one or two buttons and, for some styles, a check box, and reports
 * the answer as the dialog's result code. The style decides the layout at setup, the height of the
 * text area when painting, and how the button handlers turn the tick into a result. Controls that
 * a style does not use are still added and loaded, then placed far off.
 */
#include "companion/NoticeDlg.h"

#include <cstring>
#include <string_view>

#include "companion/DataPack.h"
#include "platform/text/Gbk.h"

namespace {

constexpr int kOutOfSight = 1000;

// Places a skinned button at its picture's size.
void PlaceButton(COwnerDrawButton& button, int x, int y) {
    int w = 0;
    int h = 0;
    button.GetImageSize(&w, &h);
    button.MoveWindow(x, y, w, h);
}

} // namespace

CNoticeDlg::CNoticeDlg(const char* text, plat::HWND owner) : CNoticeDlg(0, text, owner) {}

CNoticeDlg::CNoticeDlg(uint32_t style, const char* text, plat::HWND owner)
    : CSkinDialog(kWidth, kHeight), m_style(style), m_owner(owner) {
    if (text != nullptr) {
        const std::string_view view(text);
        // One byte of the buffer is held back for the terminator; longer text is cut.
        const std::size_t keep = plat::GbkPrefixLength(view, sizeof m_text - 1);
        std::memcpy(m_text, text, keep);
    }
    AddControl(&m_check, IDC_CHECK);
    AddControl(&m_ok, IDC_OK);
    AddControl(&m_cancel, IDC_CANCEL);
    SetDefaultId(IDC_OK);
}

bool CNoticeDlg::OnInitDialog() {
    SetWindowSize(kWidth, kHeight);
    MoveWindow(0, 0);
    CenterWindow(m_owner);
    m_background = LoadPackImage("UI_Mini/NoticeDlg/NoticeDlg_Bg.png");

    m_check.LoadImages("UI_Mini/NoticeDlg/NoticeDlg_Check", "png", COwnerDrawButton::Check);
    if (HasCheckBox()) {
        PlaceButton(m_check, 14, 88);
    } else {
        PlaceButton(m_check, kOutOfSight, kOutOfSight);
    }
    m_ok.LoadImages("UI_Mini/NoticeDlg/NoticeDlg_OK", "png", COwnerDrawButton::Push);
    // Alone, OK sits at 80, midway between the 40 and 120 that the pair uses.
    PlaceButton(m_ok, HasCancel() ? 40 : 80, 108);
    m_ok.SetRegionFromImage();
    m_cancel.LoadImages("UI_Mini/NoticeDlg/NoticeDlg_Cancel", "png", COwnerDrawButton::Push);
    if (HasCancel()) {
        PlaceButton(m_cancel, 120, 108);
    } else {
        PlaceButton(m_cancel, kOutOfSight, kOutOfSight);
    }
    m_cancel.SetRegionFromImage();
    return true;
}

void CNoticeDlg::OnPaint(plat::canvas::ICanvas& canvas) {
    if (m_background == nullptr) {
        return;
    }
    canvas.DrawImage(m_background.get(), plat::canvas::Rect{0, 0, kWidth, kHeight},
                     plat::canvas::Rect{0, 0, m_background->Width(), m_background->Height()});
    plat::canvas::TextStyle style;
    style.familyGbk = "SimSun";
    style.points = 10;
    style.colour = 0xFFFFFFFFu;
    style.hAlign = plat::canvas::HAlign::Centre;
    style.vAlign = plat::canvas::VAlign::Centre;
    style.wrap = true;
    // With a check box the text area ends at 40 + 46 = 86, just above the box at 88; without one
    // it runs to 102, short of the buttons at 108.
    canvas.DrawText(m_text, plat::canvas::Rect{9, 40, 201, HasCheckBox() ? 46 : 62}, style);
}

int64_t CNoticeDlg::OnHitTest(int, int) {
    return HTCAPTION;
}

void CNoticeDlg::OnCommand(int id) {
    if (id == IDC_OK) {
        OnOkButton();
    } else if (id == IDC_CANCEL) {
        OnCancelButton();
    }
}

void CNoticeDlg::OnOkButton() {
    if (HasCheckBox()) {
        // Here 0 means accepted with the tick set and 1 accepted without it, so a caller must not
        // read 0 as a refusal.
        EndDialog(m_check.GetCheck() != 0 ? 0 : 1);
    } else {
        EndDialog(1);
    }
}

void CNoticeDlg::OnCancelButton() {
    // Style 3 gives 2 when ticked and 3 when not, and style 2 gives 3; in other styles a cancel
    // command leaves the dialog open.
    if (m_style == 3) {
        EndDialog(m_check.GetCheck() != 0 ? 2 : 3);
    } else if (m_style == 2) {
        EndDialog(3);
    }
}
