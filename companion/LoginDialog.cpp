/*
 * Asks for a name and password and passes them to the core when login is pressed. Setup loads the
 * skin pictures and fills in the name from the remember file; finding a name there also ticks the
 * box. The box is not a control but a square of the background, so hit testing, the mouse press
 * and painting all use the same rectangle. The file changes only at login: ticking the box and
 * then leaving has no effect on it.
 */
#include "companion/LoginDialog.h"

#include <cstdio>
#include <cstring>

#include "companion/DancerCore.h"
#include "companion/DataPack.h"

namespace {

constexpr const char* kLoginFile = "login.dat";
constexpr std::size_t kRememberedBytes = 20;
// The edits' brush, RGB(154, 244, 255); their text black, the given colour value being none.
constexpr uint32_t kEditBrush = 0xFF9AF4FFu;
constexpr uint32_t kEditText = 0xFF000000u;

// Needs the button's pictures loaded first, since both its size and its region come from them.
void PlaceSkinned(COwnerDrawButton& button, int x, int y) {
    int w = 0;
    int h = 0;
    button.GetImageSize(&w, &h);
    button.MoveWindow(x, y, w, h);
    button.SetRegionFromImage();
}

} // namespace

CLoginDialog::CLoginDialog(CSkinDialog*) : CSkinDialog(kWidth, kHeight) {
    AddControl(&m_login, IDC_LOGIN);
    AddControl(&m_exit, IDC_EXIT);
    AddControl(&m_user, IDC_USER);
    AddControl(&m_password, IDC_PASSWORD);
    SetDefaultId(IDC_LOGIN);
}

bool CLoginDialog::OnInitDialog() {
    SetWindowSize(kWidth, kHeight);
    MoveWindow(0, 0);
    CenterWindow(nullptr);

    m_user.MoveWindow(81, 48, 106, 15);
    m_user.SetLimitText(16);
    m_password.MoveWindow(81, 80, 106, 15);
    m_password.SetLimitText(20);
    m_password.SetPassword(true);
    for (CSkinEdit* edit : {&m_user, &m_password}) {
        edit->SetColours(kEditText, kEditBrush);
    }

    m_background = LoadPackImage("UI_Mini/LoginDlg/Login_Bg.png");
    m_tick = LoadPackImage("UI_Mini/LoginDlg/Login_Check.png");
    m_login.LoadImages("UI_Mini/LoginDlg/Login_OK", "png", COwnerDrawButton::Push);
    PlaceSkinned(m_login, 36, 132);
    m_exit.LoadImages("UI_Mini/LoginDlg/Login_Cancel", "png", COwnerDrawButton::Push);
    PlaceSkinned(m_exit, 124, 132);

    m_remember = false;
    if (FILE* file = std::fopen(kLoginFile, "rb")) {
        // One byte more than is read, and zero-filled, so a full 20-byte name still ends in a
        // zero.
        char name[kRememberedBytes + 1] = {};
        const std::size_t got = std::fread(name, 1, kRememberedBytes, file);
        std::fclose(file);
        if (got > 0 && name[0] != '\0') {
            m_remember = true;
            m_user.SetWindowText(name);
        }
    }
    SetFocus(&m_user);
    return true;
}

void CLoginDialog::OnPaint(plat::canvas::ICanvas& canvas) {
    if (m_background != nullptr) {
        canvas.DrawImage(m_background.get(), plat::canvas::Rect{0, 0, kWidth, kHeight},
                         plat::canvas::Rect{0, 0, m_background->Width(), m_background->Height()});
    }
    if (m_remember && m_tick != nullptr) {
        canvas.DrawImage(m_tick.get(), kTickSquare, plat::canvas::Rect{0, 0, m_tick->Width(), m_tick->Height()});
    }
}

int64_t CLoginDialog::OnHitTest(int x, int y) {
    // Outside the square the whole dialog counts as caption, so it can be dragged by its
    // background. The square, x 74 to 82 and y 112 to 120, must stay client area for its press to
    // arrive in OnLButtonDown.
    return kTickSquare.Contains(x, y) ? plat::HTCLIENT : HTCAPTION;
}

void CLoginDialog::OnLButtonDown(int x, int y) {
    if (kTickSquare.Contains(x, y)) {
        m_remember = !m_remember;
        Invalidate();
    }
}

void CLoginDialog::OnCommand(int id) {
    if (id == IDC_LOGIN) {
        OnLogin();
    } else if (id == IDC_EXIT) {
        EndDialog(IDCANCEL);
    }
}

void CLoginDialog::OnLogin() {
    const std::string user = m_user.GetWindowText();
    const std::string password = m_password.GetWindowText();
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        core->SetAccount(user.c_str(), password.c_str());
    }
    if (m_remember) {
        // Not created: nothing is written and the login goes on.
        if (FILE* file = std::fopen(kLoginFile, "wb")) {
            // Only the name is stored, not the password, and without a terminator. An empty name
            // leaves an empty file, which the next start takes as not remembered.
            std::fwrite(user.data(), 1, user.size(), file);
            std::fclose(file);
        }
    } else {
        std::remove(kLoginFile);
    }
    EndDialog(IDOK);
}
