/*
 * Lets a new player choose a look in six rows and sends it as message 1015. m_choice holds one
 * index for each row; the arrows change it through Step, FillPreview turns the choices into a
 * player record, and the previewed avatar is rebuilt from that record or altered in place. OnOk
 * sends the choices but leaves the dialog open, and message 1016 closes it.
 */
#include "state/dialog/NewPlayerDlg.h"

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/PlayerInfo.h"
#include "platform/net/Netvio.h"
#include "state/NameTables.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogControls.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"

namespace {

using NewPlayerUi = screenui::Controls<driven::kNewPlayer>;

constexpr uint32_t kNewPlayerTextColour = 0xff494949;
// Indexed by the choice in row 0, so choice and code differ: choice 1 means code 2.
constexpr uint8_t kNewPlayerSkinCodes[] = {0, 2, 3};
// By row 2-5, choice, sex (0 female, 1 male).
constexpr int32_t kNewPlayerItems[4][2][2] = {
    {{900008, 900002}, {900017, 900013}}, // hair
    {{900009, 900003}, {900018, 900014}}, // top
    {{900010, 900004}, {900019, 900015}}, // trousers
    {{900012, 900006}, {900020, 900016}}, // shoes
};
// The avatar slot each item row dresses.
constexpr int kNewPlayerRowSlots[4] = {1, 2, 3, 5};

Ctl2D::CCtlAvtShow* NewPlayerPreview() {
    return NewPlayerUi::Find<Ctl2D::CCtlAvtShow>("Avtar");
}

// The row of an arrow among its side's six, or -1.
int ArrowRow(uintptr_t control, const char* side) {
    for (int row = 0; row < CNewPlayerDlg::kRows; ++row) {
        Ctl2D::CCtlBase* arrow = screenui::Find(screenui::Named(side, row));
        // The event carries the control's IControl address. The cast to that base comes first
        // because a base part can lie at another address than the CCtlBase pointer.
        if (arrow != nullptr &&
            control == reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(arrow))) {
            return row;
        }
    }
    return -1;
}

} // namespace

// Any sex other than 1 becomes 0, so m_sex can index the item and name tables. A null nickname
// becomes an empty text.
CNewPlayerDlg::CNewPlayerDlg(const char* nickname, uint8_t sex)
    : m_preview(std::make_unique<CPlayerInfo>()), m_nickname(nickname ? nickname : ""),
      m_sex(sex == 1 ? 1 : 0) {
    m_fade = m_rotation = m_scale = true;
}

CNewPlayerDlg::~CNewPlayerDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CNewPlayerDlg::ShowExtraControls() {
    screenui::Show("Avtar", true);
}

void CNewPlayerDlg::HideExtraControls() {
    screenui::Show("Avtar", false);
}

void CNewPlayerDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    if (Ctl2D::CCtlAvtShow* show = NewPlayerPreview()) {
        show->SetOffset(0, 6.0f, 0);
        show->m_freeScale = 2.5f;
        show->m_dragTurning = true;
    }
    auto style = [](NewPlayerUi::Name<Ctl2D::CCtlLabel> name) {
        if (auto* label = NewPlayerUi::Find<Ctl2D::CCtlLabel>(name)) {
            label->m_textColour = kNewPlayerTextColour;
            label->m_hAlign = 2;
        }
    };
    style("nick");
    NewPlayerUi::SetText("nick", m_nickname.c_str());
    for (int row = 0; row < kRows; ++row) {
        style({"Label%d", row});
        screenui::Bind(screenui::Named("left%d", row), 2,
                       MakeMemberDelegate(this, &CNewPlayerDlg::OnLeft));
        screenui::Bind(screenui::Named("right%d", row), 2,
                       MakeMemberDelegate(this, &CNewPlayerDlg::OnRight));
    }
    screenui::Bind("OK", 2, MakeMemberDelegate(this, &CNewPlayerDlg::OnOk));
    WriteRows();
    // Must run before BuildAvatar, which creates the avatar from this record.
    FillPreview();
    BuildAvatar();
}

uint8_t CNewPlayerDlg::SkinCode() const {
    return kNewPlayerSkinCodes[m_choice[0]];
}

int32_t CNewPlayerDlg::ItemOf(int row) const {
    // For rows 2 to 5 only; a lower row would index before the table. Row 3, choice 1, male reads
    // [1][1][1], which is 900014.
    return kNewPlayerItems[row - 2][m_choice[row]][m_sex];
}

void CNewPlayerDlg::FillPreview() {
    CPlayerInfo& rec = *m_preview;
    rec.sex = m_sex;
    rec.skinTone = SkinCode();
    rec.bodySize = m_choice[1];
    // Empties every slot first, so those that neither the fixed face and hands nor a row fills
    // stay at kEmptyItem.
    for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
        rec.equippedItems[slot] = kEmptyItem;
        rec.partIds[slot] = kEmptyItem;
    }
    const bool male = m_sex == 1;
    rec.equippedItems[0] = male ? 900001 : 900007; // face
    rec.equippedItems[4] = male ? 900005 : 900011; // hands
    for (int row = 2; row < kRows; ++row) {
        rec.equippedItems[kNewPlayerRowSlots[row - 2]] = ItemOf(row);
    }
}

void CNewPlayerDlg::BuildAvatar() {
    Ctl2D::CCtlAvtShow* show = NewPlayerPreview();
    if (show == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    CAvatar* avatar = CAvatar::CreateFromPlayer(m_preview.get());
    // Puts the UI archive back after the avatar has been created from Avatar.bin.
    SetCurrentArc("Datas\\UI.bin");
    show->SetModel(avatar, m_sex == 1);
    ResetView();
    show->SetPendingAction(3, true);
}

void CNewPlayerDlg::ResetView() {
    if (Ctl2D::CCtlAvtShow* show = NewPlayerPreview()) {
        show->m_pitch = -30.0f;
        show->m_yaw = -10.0f;
    }
}

void CNewPlayerDlg::WriteRows() {
    const CNameTable* tables[kRows] = {&SkinToneNames, &BodyShapeNames, &HairStyleNames,
                                       &TopNames,      &TrousersNames,  &ShoesNames};
    for (int row = 0; row < kRows; ++row) {
        // The female names come first in each table, then the male ones: row 4, choice 1, male
        // reads entry 1 * 2 + 1 = 3.
        const std::size_t perSex = row < 2 ? 3 : 2;
        NewPlayerUi::SetText({"Label%d", row}, (*tables[row])[m_sex * perSex + m_choice[row]]);
    }
}

void CNewPlayerDlg::OnLeft(uintptr_t, uintptr_t control, uintptr_t) {
    Step(control, false);
}

void CNewPlayerDlg::OnRight(uintptr_t, uintptr_t control, uintptr_t) {
    Step(control, true);
}

void CNewPlayerDlg::Step(uintptr_t control, bool right) {
    const int row = ArrowRow(control, right ? "right%d" : "left%d");
    if (row < 0) {
        return;
    }
    const uint8_t count = row < 2 ? 3 : 2;
    // Left adds count - 1 instead of subtracting 1, so the sum never drops below zero. With three
    // choices, left from 0 gives (0 + 2) % 3 = 2 and right from 2 gives 3 % 3 = 0.
    m_choice[row] = static_cast<uint8_t>((m_choice[row] + (right ? 1 : count - 1)) % count);
    // Refreshed for every row, even those altered in place below, so a later rebuild from the
    // record keeps all choices.
    FillPreview();
    Ctl2D::CCtlAvtShow* show = NewPlayerPreview();
    if (row == 0) {
        // A new skin tone rebuilds the whole avatar; the other rows change the existing one and
        // are skipped when there is none.
        BuildAvatar();
    } else if (show != nullptr && show->GetMainModel() != nullptr) {
        CAvatar* avatar = show->GetMainModel();
        if (row == 1) {
            // The middle choice is full size: male choices 0, 1 and 2 give about 0.91, 1 and 1.09,
            // female ones about 0.89, 1 and 1.11.
            const float scale = m_sex == 1 ? (100.0f + 10.0f * m_choice[1]) / 110.0f
                                           : (80.0f + 10.0f * m_choice[1]) / 90.0f;
            avatar->SetBodySize(1.0f, scale);
        } else {
            SetCurrentArc("Datas\\Avatar.bin");
            show->WearItem(kNewPlayerRowSlots[row - 2], ItemOf(row), false);
            // Applied after the item is put on, so the chosen tone also reaches the new part.
            avatar->SetSkinTone(SkinCode(), m_sex);
            SetCurrentArc("Datas\\UI.bin");
        }
    }
    ResetView();
    WriteRows();
}

void CNewPlayerDlg::OnOk(uintptr_t, uintptr_t, uintptr_t) {
    INetHandler* net = g_pKernel ? g_pKernel->GetNetHandler() : nullptr;
    // Nothing is sent without a network handler, and the dialog stays open.
    if (net == nullptr) {
        return;
    }
    CMsg msg;
    // The order of the fields is the message format. The skin goes as its mapped code, the body as
    // the plain choice, then hair, top, trousers and shoes. Face and hands are not sent;
    // FillPreview derives them from the sex alone.
    msg.ID(1015) << SkinCode() << m_choice[1] << ItemOf(2) << ItemOf(3) << ItemOf(4) << ItemOf(5);
    net->SendMsg(msg, 0, 0);
}

void CNewPlayerDlg::OnNetMessage(CMsg& msg) {
    // The arrival of 1016 is enough; its contents are not read.
    if (msg.GetID() != 1016) {
        return;
    }
    if (g_pClientConfig) {
        g_pClientConfig->characterCreated = 1;
    }
    Close();
}
