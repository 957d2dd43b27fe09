// The new character's look, chosen before its first server: skin, body shape, hair, top,
// trousers and shoes, each stepped with a left and a right arrow over a live preview. OK
// sends the choice (1015); the server's 1016 marks the character made and closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;
class CPlayerInfo;

class CNewPlayerDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "NewPlayerDlg\\NewPlayerDlg.xml";
    static constexpr int kRows = 6; // skin, shape, hair, top, trousers, shoes

    // sex: 1 male, else female.
    CNewPlayerDlg(const char* nickname, uint8_t sex);
    ~CNewPlayerDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    // Esc leaves it open: the character must be made.
    void OnEscape() override {}
    void OnNetMessage(CMsg& msg);
    void OnOk(uintptr_t, uintptr_t, uintptr_t);
    void OnLeft(uintptr_t, uintptr_t control, uintptr_t);
    void OnRight(uintptr_t, uintptr_t control, uintptr_t);

    // The choice of a row (skin and shape 0-2, the others 0-1).
    uint8_t Choice(int row) const { return m_choice[row]; }
    // The record the preview is built from.
    const CPlayerInfo& Preview() const { return *m_preview; }

protected:
    void Initialize() override;

private:
    void Step(uintptr_t control, bool right);
    void FillPreview();
    void BuildAvatar();
    void ResetView();
    void WriteRows();
    int32_t ItemOf(int row) const;
    uint8_t SkinCode() const;

    std::unique_ptr<CPlayerInfo> m_preview;
    std::string m_nickname;
    uint8_t m_sex = 1;
    uint8_t m_choice[kRows] = {0, 1, 0, 0, 0, 0};
};
