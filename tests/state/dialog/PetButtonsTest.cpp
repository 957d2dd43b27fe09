// The pet dialog as the sample draws it: every button that carries a caption stands on a
// picture as wide as itself (a button draws the top left of its picture, so a narrower one
// leaves the caption hanging off its end, as "扩充空间" did).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "ZorUIMgr.h"
#include "state/dialog/PetInfoDlg.h"
#include "system/TextureMgr.h"
#include "tests/state/dialog/DialogFixture.h"

namespace dlgtest {
namespace {

class PetButtons : public DialogWorld {
protected:
    PetButtons() { pictures->LoadPics("PetInfoDlg\\"); } // a common folder of the client
};

void CaptionedButtons(Ctl2D::CCtlBase* c, std::vector<Ctl2D::CCtlButton*>& out) {
    for (; c != nullptr; c = c->GetNextSibling()) {
        auto* button = dynamic_cast<Ctl2D::CCtlButton*>(c);
        if (button != nullptr && !button->GetText().empty()) {
            out.push_back(button);
        }
        CaptionedButtons(c->GetFirstChild(), out);
    }
}

TEST_F(PetButtons, EveryCaptionedButtonStandsOnAPictureAsWideAsItself) {
    Open(new CPetInfoDlg);
    std::vector<Ctl2D::CCtlButton*> buttons;
    CaptionedButtons(ui->GetScreen(CZorUIMgr::SCREEN_DIALOG)->GetFirstChild(), buttons);
    ASSERT_GE(buttons.size(), 4u); // the four buy-space buttons among them
    for (Ctl2D::CCtlButton* button : buttons) {
        SCOPED_TRACE(button->GetName());
        const Ctl2D::CEftAnimation* normal = button->GetBackground();
        ASSERT_TRUE(normal != nullptr && !normal->GetFrames().empty());
        EXPECT_GE(static_cast<int32_t>(g_pTextureMgr->GetWidth(normal->GetFrames()[0])),
                  button->Width());
    }
}

} // namespace
} // namespace dlgtest
