// The account dialog before the companion connects: name and password, a remember box
// drawn on the background (kept as "login.dat", the name's raw bytes, shared with the game's
// login screen). OK hands the account to the core; anything else ends the program.
#pragma once

#include <memory>

#include "companion/OwnerDrawButton.h"
#include "companion/SkinDialog.h"
#include "companion/SkinEdit.h"

class CLoginDialog : public CSkinDialog {
public:
    enum : int { IDC_LOGIN = 1037, IDC_EXIT = 1038, IDC_USER = 1039, IDC_PASSWORD = 1040 };

    explicit CLoginDialog(CSkinDialog* parent = nullptr);

    bool IsRemembered() const { return m_remember; }
    CSkinEdit& UserEdit() { return m_user; }
    CSkinEdit& PasswordEdit() { return m_password; }

    static constexpr int kWidth = 219;
    static constexpr int kHeight = 162;
    // The remember square of the background, right and bottom excluded.
    static constexpr plat::canvas::Rect kTickSquare{74, 112, 9, 9};

protected:
    bool OnInitDialog() override;
    void OnPaint(plat::canvas::ICanvas& canvas) override;
    int64_t OnHitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnCommand(int id) override;

private:
    void OnLogin();

    bool m_remember = false;
    CSkinEdit m_user;
    CSkinEdit m_password;
    COwnerDrawButton m_login;
    COwnerDrawButton m_exit;
    std::unique_ptr<plat::canvas::Image> m_background;
    std::unique_ptr<plat::canvas::Image> m_tick;
};
