// The client's one message box, on the message screen: a text, the buttons of its type
// and a result list fired once with the code of the button pressed (OK 1, Cancel 2, Yes 3,
// No 4, Close 0). Type 5 is the item-gained box with its item preview.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/Delegate.h"
#include "2DControl/DialogBase.h"
#include "2DControl/FrameworkControls.h"

namespace Ctl2D {
class CCtlAvtShow;
class CCtlLabel;
} // namespace Ctl2D

class CNoticeBoxDlg : public CDialogBase {
public:
    enum Result : int { kClose = 0, kOk = 1, kCancel = 2, kYes = 3, kNo = 4 };
    static constexpr const char* kLayout = "logindlg\\NoticeDlg.xml";

    // Off the dialog stack (Esc never reaches it) and shown at once. A type above 5 is 0.
    CNoticeBoxDlg(int type, bool param);
    ~CNoticeBoxDlg() override;

    void ShowExtraControls() override;
    void HideExtraControls() override;
    void ReleaseScreen() override;

    void SetText(const char* text);
    const std::string& GetText() const { return m_text; }
    // The item-gained box: the item on the preview, the text in item-name label 1.
    void SetItem(uint32_t item, const char* text);
    int GetType() const { return m_type; }
    bool GetParam() const { return m_param; }

    // A button's click: the box closes and fires its result list once.
    void OnButton(uintptr_t ignored, uintptr_t control, uintptr_t value);
    // A key released on Cancel, No or Close: Esc presses it.
    void OnButtonClick(uintptr_t key, uintptr_t ignored, uintptr_t control);

    // Handlers taking the result code.
    CDelegateList m_results;

protected:
    void Initialize() override;
    // Gives a changed text to the label.
    void Update() override;

private:
    enum Named {
        kMain,
        kStateLabel,
        kOkButton,
        kCancelButton,
        kYesButton,
        kNoButton,
        kCloseButton,
        kConnectTime,
        kButton,
        kButtonNull,
        kGaming,
        kItemName0,
        kItemName1,
        kItemName2,
        kGamingClose,
        kItemAvt,
        kBG,
        kNamedCount
    };
    void Arrange();
    void SetShown(Named which, bool shown);
    // The control the box found under that name, as its table lists it; null when it is
    // missing or of another kind.
    template <class T> T* Found(driven::Name<T, driven::kNoticeBox> name) const;
    // Takes the box's handlers off controls still on the message screen.
    void Unbind();

    int m_type;
    bool m_param;
    bool m_ignoreButtons;
    // Null once destroyed (another layout built into the message screen).
    Ctl2D::CCtlRef m_controls[kNamedCount];
    std::string m_text;
    bool m_textChanged = false;
    bool m_answered = false;
    bool m_pendingItem = false;
    uint32_t m_item = 0;
    std::string m_itemText;
    // The box whose result list is firing, if any.
    static CNoticeBoxDlg* s_firing;
};
