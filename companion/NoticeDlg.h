// The companion's message box: one text, OK or OK and cancel, and optionally a "do not
// show again" check box. Results: 1 OK, 0 OK with the box ticked, 3 cancel, 2 cancel with
// the box ticked or Escape.
#pragma once

#include <cstdint>
#include <memory>

#include "companion/OwnerDrawButton.h"
#include "companion/SkinDialog.h"

class CNoticeDlg : public CSkinDialog {
public:
    enum : int { IDC_CHECK = 1051, IDC_OK = 1052, IDC_CANCEL = 1054 };

    // Centred on its owner's window when there is one, else on the screen.
    explicit CNoticeDlg(const char* text, plat::HWND owner = nullptr);
    CNoticeDlg(uint32_t style, const char* text, plat::HWND owner = nullptr);

    // A text of 260 bytes or more is kept to its first 259, cut between characters.
    const char* GetText() const { return m_text; }
    uint32_t GetStyle() const { return m_style; }
    COwnerDrawButton& CheckBox() { return m_check; }
    COwnerDrawButton& OkButton() { return m_ok; }
    COwnerDrawButton& CancelButton() { return m_cancel; }

    static constexpr int kWidth = 219;
    static constexpr int kHeight = 139;

protected:
    bool OnInitDialog() override;
    void OnPaint(plat::canvas::ICanvas& canvas) override;
    int64_t OnHitTest(int x, int y) override;
    void OnCommand(int id) override;

private:
    void OnOkButton();
    void OnCancelButton();
    bool HasCheckBox() const { return m_style == 1 || m_style == 3; }
    bool HasCancel() const { return m_style == 2 || m_style == 3; }

    uint32_t m_style;
    char m_text[260] = {};
    COwnerDrawButton m_check;
    COwnerDrawButton m_ok;
    COwnerDrawButton m_cancel;
    std::unique_ptr<plat::canvas::Image> m_background;
    plat::HWND m_owner;
};
