/*
 * Shows one room's details in a card, keeps the last reply and turns clicks on players into
 * friend, profile, whisper, mail and block actions. Initialize opens the screen and asks for the
 * room with 2084; the 2085 reply reaches Fill, which parses the whole message before it touches a
 * label. A row click stores the player's name in m_selected, and the menu actions work on that
 * name. Joining, whispering and mailing are only recorded in flags, which the owner collects
 * through IsJoinRequested, TakeChatTarget and TakeMailTarget. While a profile is open, Update
 * drives it and afterwards rebuilds the card from m_details.
 */
#include "state/dialog/RoomInFormationDlg.h"

#include <cstdio>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/dialog/DialogControls.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

using RoomInfoUi = screenui::Controls<driven::kRoomInfo>;
using MenuUi = screenui::Controls<driven::kRoomInfoMenu>;

constexpr const char* kRoomCardWho = "CRoomInFormationDlg::OnNetMessage";
constexpr int kRoomCardClickList = 2;
constexpr uint32_t kMenuTextColour = 0xffa1c0d4;
constexpr uint8_t kChosenSong = 255;
constexpr const char* kRoomModeNames[] = {"普通模式", "男女PK模式", "情侣模式",      "倾斜模式",
                                          "反键模式", "ShowTime",   "倾斜情侣模式",  "倾斜ShowTime",
                                          "道具战",   "宠舞模式",   "炫舞模式(普通)"};
constexpr const char* kRoomMenuTexts[] = {"添加好友", "玩家信息", "玩家私聊", "发送短信",
                                          "设置阻止"};

// One player row in the order 2085 carries it; a sex of 1 is male, and Fill shows the female
// picture for other values.
struct CardPlayer {
    uint8_t sex = 0;
    char name[260] = {};
    int32_t level = 0;
};

// The parsed 2085 reply. The list holds only the first kListedPlayers rows, while players keeps
// the full count from the message.
struct CardDetails {
    char name[25] = {};
    uint8_t state = 0, mode = 0, subMode = 0, players = 0, places = 0, audience = 0, seats = 0;
    int32_t song = 0;
    uint8_t difficulty = 0, songChoice = 0;
    CardPlayer list[CRoomInFormationDlg::kListedPlayers];
};

// The mode text of a room, or null to leave the label as it is.
const char* RoomModeText(const CardDetails& d) {
    // Modes 0, 4, 5 and 6 are settled inside the switch, as is mode 2 with subMode 1; the rest
    // index kRoomModeNames. Mode 0 with subMode 3 and difficulty 1 gives the advanced text, mode 3
    // gives entry 3, and mode 11 is past the eleven names and gives null.
    switch (d.mode) {
    case 0:
        switch (d.subMode) {
        case 1:
            return "倾斜模式";
        case 2:
            return "反键模式";
        case 3:
            return d.difficulty != 0 ? "炫舞模式(高级)" : "炫舞模式(普通)";
        default:
            return "普通模式";
        }
    case 5:
        return "道具战";
    case 6:
        return "宠舞模式";
    case 4:
        return d.subMode == 0 ? "ShowTime" : (d.subMode == 1 ? "倾斜ShowTime" : nullptr);
    case 2:
        if (d.subMode == 1) {
            return "倾斜情侣模式";
        }
        break;
    default:
        break;
    }
    // A mode past the names leaves the label unchanged.
    return d.mode < std::size(kRoomModeNames) ? kRoomModeNames[d.mode] : nullptr;
}

void SetCardLabel(RoomInfoUi::Name<Ctl2D::CCtlLabel> name, const std::string& gbk) {
    RoomInfoUi::SetText(name, gbk.c_str());
}

} // namespace

CRoomInFormationDlg::CRoomInFormationDlg(int32_t room) : m_room(room) {}

CRoomInFormationDlg::~CRoomInFormationDlg() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
    m_profile.reset();
}

void CRoomInFormationDlg::OnEscape() {
    CloseDialog(*this);
}

void CRoomInFormationDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    OpenCard();
    CMsg msg;
    msg.ID(2084) << m_room;
    screenui::Send(msg, 1);
    ClearCurrentArc();
}

// Runs at the first opening and again after a profile, whose screen takes the card's controls
// away. Handlers, menu texts and pictures are therefore set up anew each time, and the menu starts
// hidden and disabled until OnRow shows it.
void CRoomInFormationDlg::OpenCard() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    g_pZorUIMgr->CreatePopMenu(kMenuLayout);
    m_closed = false;
    if (auto* list = RoomInfoUi::Find<Ctl2D::CCtlReportList>("RoomPlayerList")) {
        list->m_pressed.Append(MakeMemberDelegate(this, &CRoomInFormationDlg::OnRow));
    }
    for (const char* button : {"enter", "cancel", "close"}) {
        screenui::Bind(button, kRoomCardClickList,
                       MakeMemberDelegate(this, &CRoomInFormationDlg::OnButton));
    }
    for (int i = 0; i < 5; ++i) {
        const std::string name = screenui::Named("Pop_Button%d", i);
        screenui::Bind(name, kRoomCardClickList,
                       MakeMemberDelegate(this, &CRoomInFormationDlg::OnMenu));
        MenuUi::SetText({"Pop_Button%d", i}, plat::Gbk(kRoomMenuTexts[i]));
        if (auto* label = MenuUi::Find<Ctl2D::CCtlLabel>({"Pop_Button%d", i})) {
            label->m_textColour = kMenuTextColour;
            label->m_hAlign = 2;
        }
    }
    if (g_pUIPicMgr != nullptr) {
        m_malePicture = g_pUIPicMgr->GetPicture("RoomInFormationDlg\\male.an");
        m_femalePicture = g_pUIPicMgr->GetPicture("RoomInFormationDlg\\female.an");
    }
    screenui::Show("Pop_Menu", false);
    screenui::Enable("Pop_Menu", false);
}

void CRoomInFormationDlg::Update() {
    if (!m_profile) {
        return;
    }
    m_profile->Show();
    if (!m_profile->IsClosed()) {
        return;
    }
    // The profile has to be deleted before the refill below, since Fill leaves the controls alone
    // for as long as m_profile is set.
    m_profile.reset();
    // The profile's screen replaced the card's: bring the card back as it was.
    SetCurrentArc("Datas\\UI.bin");
    OpenCard();
    ClearCurrentArc();
    if (m_hasDetails) {
        // Fill gets a copy because it assigns its argument to m_details.
        CMsg copy = m_details;
        Fill(copy);
    }
}

void CRoomInFormationDlg::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 2085) {
        // Fill reads from a copy, so the original message is still there to be handed to an open
        // profile.
        CMsg copy = msg;
        Fill(copy);
    }
    if (m_profile) {
        msg.Clear();
        m_profile->OnNetMessage(msg);
    }
}

void CRoomInFormationDlg::Fill(CMsg& reply) {
    CMsgReader r(reply);
    CardDetails d;
    r.Text(d.name);
    r >> d.state >> d.mode >> d.subMode >> d.players >> d.places >> d.audience >> d.seats >>
        d.song >> d.difficulty >> d.songChoice;
    // Six bytes are the least a player row can take: one for the sex, one for an empty name and
    // four for the level.
    r.Count(d.players, 1 + 1 + 4);
    // Rows past kListedPlayers are still read, so that r.Ok() covers the whole list, but they are
    // not stored. With 8 players the list gets rows 0 to 5.
    for (int i = 0; i < d.players && r.Ok(); ++i) {
        CardPlayer p;
        r >> p.sex;
        r.Text(p.name);
        r >> p.level;
        if (i < kListedPlayers) {
            d.list[i] = p;
        }
    }
    // Neither a label nor a member has changed up to this point, so a short or broken reply leaves
    // the card as the last valid one made it.
    if (!r.Ok()) {
        r.Drop(kRoomCardWho);
        return;
    }
    // The details are kept even while a profile is open, so that Update can show the newest reply
    // afterwards.
    m_details = reply;
    m_hasDetails = true;
    if (d.players > kListedPlayers) {
        r.Warn(kRoomCardWho, "more than six players: six listed");
    }
    if (m_profile) {
        return; // the card's controls are gone while its profile lives
    }
    SetCardLabel("roomname", d.name);
    if (const char* mode = RoomModeText(d)) {
        RoomInfoUi::SetText("gamemode", plat::Gbk(mode));
    }
    if (d.state == 1) {
        RoomInfoUi::SetText("gamestate",
                            plat::Gbk(d.players == kListedPlayers ? "(满员)" : "(等待)"));
    } else if (d.state == 2) {
        RoomInfoUi::SetText("gamestate", plat::Gbk("(游戏)"));
    }
    char text[128];
    std::snprintf(text, sizeof text, "%d/%d", int{d.players}, int{d.places});
    RoomInfoUi::SetText("playersnum", text);
    std::snprintf(text, sizeof text, "%d/%d", int{d.audience}, int{d.seats});
    RoomInfoUi::SetText("audinum", text);
    if (d.songChoice == kChosenSong) {
        SongRecord rec;
        // The level index is held to 0 to 2, so a difficulty of 5 is read as 2. For subMode 3 the
        // record comes from CopyMoveUpSong instead, and the level is taken at index 0.
        int difficulty = d.difficulty < 3 ? d.difficulty : 2;
        if (g_pSongMgr != nullptr) {
            if (d.subMode == 3) {
                g_pSongMgr->CopyMoveUpSong(d.song, &rec);
                difficulty = 0;
            } else {
                g_pSongMgr->CopySong(d.song, &rec, g_pRoomMgr ? g_pRoomMgr->deviceList : 1);
            }
        }
        const std::string song(rec.GetText(SongRecord::kSongName));
        std::snprintf(text, sizeof text, plat::Gbk("%s (%d级)"), song.c_str(),
                      int{rec.GetLevel(difficulty)});
        RoomInfoUi::SetText("musicname", text);
    } else {
        RoomInfoUi::SetText("musicname", plat::Gbk("随机"));
    }
    auto* list = RoomInfoUi::Find<Ctl2D::CCtlReportList>("RoomPlayerList");
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    const int listed = d.players < kListedPlayers ? d.players : kListedPlayers;
    for (int i = 0; i < listed; ++i) {
        const CardPlayer& p = d.list[i];
        // OnRow takes the player's name back from column 0 and the menu sends it on, so the row
        // has to be added under the bare name, without any decoration.
        const int32_t row = list->AddItem(p.name, false);
        list->SetCellValue(row, 1, p.sex == 1 ? m_malePicture : m_femalePicture);
        std::snprintf(text, sizeof text, "lv.%d", p.level);
        list->SetItemText(row, 2, text, 0, 0xFFFFFFFFu);
        list->SetItemText(row, 3, p.name, 0, 0xFFFFFFFFu);
    }
}

void CRoomInFormationDlg::OnRow(uintptr_t, uintptr_t row) {
    auto* list = RoomInfoUi::Find<Ctl2D::CCtlReportList>("RoomPlayerList");
    std::string name;
    if (list == nullptr || !list->GetCellText(static_cast<int32_t>(row), 0, name)) {
        return;
    }
    m_selected = name;
    if (auto* menu = MenuUi::Find<Ctl2D::CCtlPopMenu>("Pop_Menu")) {
        menu->MoveToCursor();
    }
    screenui::Show("Pop_Menu", true);
    screenui::Enable("Pop_Menu", true);
}

void CRoomInFormationDlg::OnButton(uintptr_t, uintptr_t control, uintptr_t) {
    // The three buttons bound in OpenCard arrive here and close the card. For enter the join flag
    // is set before that, so the owner finds it when it sees the card closed.
    if (reinterpret_cast<Ctl2D::IControl*>(control) ==
        static_cast<Ctl2D::IControl*>(screenui::Find("enter"))) {
        m_join = true;
    }
    CloseDialog(*this);
}

void CRoomInFormationDlg::OnMenu(uintptr_t, uintptr_t control, uintptr_t) {
    int index = -1;
    // The sender is compared with each menu button, and index stays -1 for another control, which
    // the switch ignores. The indexes follow kRoomMenuTexts: 0 is add friend, 4 is block.
    for (int i = 0; i < 5; ++i) {
        if (reinterpret_cast<Ctl2D::IControl*>(control) ==
            static_cast<Ctl2D::IControl*>(screenui::Find(screenui::Named("Pop_Button%d", i)))) {
            index = i;
        }
    }
    switch (index) {
    case 0:
        if (m_selected.empty()) {
            screenui::Box(1, "请输入玩家昵称");
        } else {
            CMsg msg;
            msg.ID(2033) << m_selected.c_str();
            screenui::Send(msg, 1);
        }
        break;
    case 1:
        // At most one profile: a second choice while one is open does nothing.
        if (!m_selected.empty() && !m_profile) {
            m_profile = std::make_unique<CPlayerInformationDlg>(m_selected.c_str());
        }
        break;
    case 2:
        m_talk = true;
        break;
    case 3:
        m_mail = true;
        CloseDialog(*this);
        break;
    case 4:
        // Blocking waits for the box: 2061 goes out from OnBlockConfirm, and only for answer 1.
        if (CNoticeBoxDlg* box = screenui::Box(3, "确定要将该玩家加入黑名单吗？")) {
            box->m_results.Append(MakeMemberDelegate(this, &CRoomInFormationDlg::OnBlockConfirm));
        }
        break;
    default:
        break;
    }
}

void CRoomInFormationDlg::OnBlockConfirm(int result) {
    if (result == 1) {
        CMsg msg;
        msg.ID(2061) << m_selected.c_str();
        screenui::Send(msg, 1);
    }
}

bool CRoomInFormationDlg::TakeChatTarget(std::string& out) {
    if (!m_talk) {
        return false;
    }
    out = "[" + m_selected + "] ";
    m_talk = false;
    return true;
}

bool CRoomInFormationDlg::TakeMailTarget(std::string& out) {
    if (!m_mail) {
        out.clear();
        return false;
    }
    // Unlike the whisper flag, m_mail stays set, so repeated calls give the same name. Choosing
    // mail also closes the card, so the owner can read this when it handles the close.
    out = m_selected;
    return true;
}
