/*
 * Runs a three-page dialog about one player: personal details that can be edited and saved,
 * statistics, and the server's songs with the player's record on each. Initialize opens the
 * layout, binds the buttons, builds the graph and the song rows, then asks for the player record
 * (2037) and the history (7006). Replies enter through OnNetMessage, and the history reply also
 * sends the first request for song records (7004). After that, a change of device or difficulty
 * wipes the record columns and asks again. These two choices are shared state: a record reply that
 * names another pair is ignored. The song records can come in several messages, so the count of
 * matched songs is kept between them until the last one.
 */
#include "state/item/HouseComputerDlg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlLineGraph.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "data/MsgReader.h"
#include "data/PlayerBlock.h"
#include "data/PlayerInfo.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/item/ComputerFigures.h"
#include "state/item/HouseSongs.h"
#include "state/item/ItemControls.h"
#include "system/File.h"
#include "system/FontMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace {

using HouseComputerUi = screenui::Controls<driven::kHouseComputer>;

constexpr const char* kComputerWho = "CHouseComputerDlg";
// StyleBarCaption reads this as red 0x0f, green 0x04 and blue 0x99; the top byte is not used.
constexpr uint32_t kBarTint = 0xff0f0499u;
// These bars get their 0 to 99 range in Initialize, and ComputerBar clamps to it, so a bar added
// to FillRecord belongs here too.
const HouseComputerUi::Name<Ctl2D::CCtlProgressBar> kRateBars[] = {
    "pro_winrate", "pro_hitrate", "pro_perfectrate", "pro_goodrate", "pro_badrate", "pro_missrate"};
// Indexed by the argument of ShowPage, which adds "Win" to get the window name, so entry 0 means
// "UserInfoWin". Keep the order the same as in kPageButtons.
constexpr const char* kPages[] = {"UserInfo", "Statistic", "MusicList"};
const HouseComputerUi::Name<Ctl2D::CCtlButton> kPageButtons[] = {
    "UserInfoButton", "StatisticButton", "MusicListButton"};

// Takes text that is already GBK, such as the names and counts of a player record. UTF-8 literals
// from this source go through ComputerUtf8 instead.
void ComputerText(HouseComputerUi::Name<Ctl2D::CCtlLabel> name, const std::string& gbk) {
    HouseComputerUi::SetText(name, gbk.c_str());
}

void ComputerUtf8(HouseComputerUi::Name<Ctl2D::CCtlLabel> name, const char* utf8) {
    ComputerText(name, plat::Utf8ToGbk(utf8));
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp does not
// allow. With a range of 0 to 99, a value of 100 is shown as 99.
void ComputerBar(HouseComputerUi::Name<Ctl2D::CCtlProgressBar> name, int32_t value) {
    if (auto* bar = HouseComputerUi::Find<Ctl2D::CCtlProgressBar>(name)) {
        bar->SetPos(std::clamp(value, bar->m_min, std::max(bar->m_min, bar->m_max)));
    }
}

// The bar's caption tinted, bold and white, as the statistics page draws it.
void StyleBarCaption(Ctl2D::CCtlProgressBar* bar) {
    if (bar == nullptr || bar->m_caption == nullptr) {
        return;
    }
    Ctl2D::CCtlLabel* caption = bar->m_caption;
    // Each channel is a byte scaled to the range 0 to 1; blue 0x99, for example, is 153 / 255 =
    // 0.6.
    caption->m_red = static_cast<float>((kBarTint >> 16) & 0xFF) / 255.0f;
    caption->m_green = static_cast<float>((kBarTint >> 8) & 0xFF) / 255.0f;
    caption->m_blue = static_cast<float>(kBarTint & 0xFF) / 255.0f;
    // SetBold, not UpdateFont: that one takes the 400 weight back.
    caption->SetBold();
    caption->m_textColour = 0xFFFFFFFFu;
}

// A control missing from the layout reads as an empty string, so OnSubmit then sends an empty
// text, or 0 for the age.
std::string EditOf(HouseComputerUi::Name<Ctl2D::CCtlEdit> name) {
    auto* edit = HouseComputerUi::Find<Ctl2D::CCtlEdit>(name);
    return edit != nullptr ? edit->GetText() : std::string();
}

void SetEditOf(HouseComputerUi::Name<Ctl2D::CCtlEdit> name, const char* text) {
    if (auto* edit = HouseComputerUi::Find<Ctl2D::CCtlEdit>(name)) {
        edit->SetText(text);
    }
}

Ctl2D::CCtlReportList* MusicList() {
    return HouseComputerUi::Find<Ctl2D::CCtlReportList>("MusicList");
}

// Compares whole ids, so the caller must first mask the id of a record down to its low 24 bits.
bool ListedSong(uint32_t id) {
    const std::vector<uint32_t>& songs = housesongs::ServerSongs();
    return std::find(songs.begin(), songs.end(), id) != songs.end();
}

} // namespace

CHouseComputerDlg::CHouseComputerDlg() {
    m_fade = true;
    m_rotation = true;
    m_scale = true;
}

CHouseComputerDlg::~CHouseComputerDlg() {
    // Closes the screen that Initialize opened. The manager can be gone by the time the dialog is
    // destroyed, and a dialog that was not created has no screen to close.
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

void CHouseComputerDlg::ShowExtraControls() {
    screenui::Show("AvatarShow", true);
}

void CHouseComputerDlg::HideExtraControls() {
    screenui::Show("AvatarShow", false);
}

void CHouseComputerDlg::OnEscape() {
    CloseDialog(*this);
}

void CHouseComputerDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    screenui::Bind("UserInfoButton", 2,
                   MakeMemberDelegate(this, &CHouseComputerDlg::OnUserInfoPage));
    screenui::Bind("StatisticButton", 2,
                   MakeMemberDelegate(this, &CHouseComputerDlg::OnStatisticPage));
    screenui::Bind("MusicListButton", 2,
                   MakeMemberDelegate(this, &CHouseComputerDlg::OnMusicListPage));
    screenui::Enable("MusicListButton", false);
    screenui::Show("MusicListButton", false); // never shown again
    for (const char* close : {"CloseButton1", "CloseButton2", "CloseButton3"}) {
        BindCloseButton(screenui::Find(close), *this);
    }
    ShowPage(0);
    Ctl2D::CCtlBase* history = screenui::Find("History");
    // The graph is a child of the History control and fills it, so its area starts at 0,0 and
    // takes only the width and height of the parent.
    m_graph = new Ctl2D::CCtlLineGraph;
    const RECT area{0, 0, history != nullptr ? history->Width() : 0,
                    history != nullptr ? history->Height() : 0};
    // The null test comes first, so Create is not called without a parent. The pointer is reset
    // before the error is raised because OnHistoryAck tests it.
    if (history == nullptr || !m_graph->Create(area, history)) {
        delete m_graph;
        m_graph = nullptr;
        ZOR_RAISE("CHouseComputerDlg::Initialize", "fail to create CCtlLineGraph!");
    }
    // FillRecord still writes to Exp, Privity and the rate labels while they are hidden; the rates
    // are seen on the pro_ bars.
    for (const char* hidden : {"Exp", "Honor", "Insignia", "Privity", "HitRate", "CoolRate",
                               "BadRate", "MissRate", "PerfectRate", "WinRate1", "WinRate2"}) {
        screenui::Show(hidden, false);
    }
    for (int n = 1; n <= 24; ++n) {
        screenui::Show(screenui::Named("Charm%d", n), false);
    }
    if (auto* exp = HouseComputerUi::Find<Ctl2D::CCtlProgressBar>("ExpProgress")) {
        if (exp->m_caption != nullptr) {
            exp->m_caption->m_textColour = 0xFFFFFFFFu;
        }
    }
    for (const HouseComputerUi::Name<Ctl2D::CCtlProgressBar>& name : kRateBars) {
        if (auto* bar = HouseComputerUi::Find<Ctl2D::CCtlProgressBar>(name)) {
            bar->m_min = 0;
            bar->m_max = 99;
            bar->SetPos(0);
            StyleBarCaption(bar);
        }
    }
    screenui::Bind("MusicPageUp", 2, MakeMemberDelegate(this, &CHouseComputerDlg::OnMusicPage));
    screenui::Bind("MusicPageDown", 2, MakeMemberDelegate(this, &CHouseComputerDlg::OnMusicPage));
    const std::size_t songs = housesongs::ServerSongs().size();
    m_page = 1;
    // Rounds up, so a partly filled last page counts: with ten rows a page, 21 songs give (21 + 9)
    // / 10 = 3. No songs give 0 pages, a case OnMusicPage has to refuse.
    m_pageCount = static_cast<int32_t>((songs + kRowsPerPage - 1) / kRowsPerPage);
    HouseComputerUi::ShowNumber("MusicPage", 1);
    HouseComputerUi::ShowNumber("AllMusicPage", m_pageCount);
    screenui::Bind("ModeBlanket", 2, MakeMemberDelegate(this, &CHouseComputerDlg::OnModeSelect));
    screenui::Bind("ModeKeyboard", 2, MakeMemberDelegate(this, &CHouseComputerDlg::OnModeSelect));
    const CPlayerInfo* me = screenui::Local();
    // Without a local player the device is 0, the blanket. The value must agree with the pushed
    // button, as OnModeSelect sends a request only when the device changes.
    m_device = me != nullptr ? me->isListed : 0; // the record's device byte
    HouseComputerUi::SetPushed("ModeBlanket", m_device == 0);
    HouseComputerUi::SetPushed("ModeKeyboard", m_device != 0);
    for (auto level :
         HouseComputerUi::Names<Ctl2D::CCtlButton>{"LevelEasy", "LevelNormal", "LevelHard"}) {
        screenui::Bind(level.Text(), 2,
                       MakeMemberDelegate(this, &CHouseComputerDlg::OnLevelSelect));
        HouseComputerUi::SetPushed(level, level.Text() == "LevelEasy");
    }
    m_difficulty = 0;
    if (auto* show = HouseComputerUi::Find<Ctl2D::CCtlAvtShow>("AvatarShow")) {
        show->SetOffset(0, 0, 0);
        show->m_freeScale = 2.3f;
        if (me != nullptr) {
            // The avatar is created with its own archive current. UI.bin is set again before the
            // pictures further down are fetched.
            SetCurrentArc("Datas\\Avatar.bin");
            if (CAvatar* avatar = CAvatar::CreateFromPlayer(me)) {
                show->SetModel(avatar, me->sex == 1);
                show->SetPendingAction(3, true);
            }
            SetCurrentArc("Datas\\UI.bin");
        }
    }
    screenui::Bind("SubmitButton", 2, MakeMemberDelegate(this, &CHouseComputerDlg::OnSubmit));
    // The 7007 reply to the history request also starts the loading of song records, so no 7004 is
    // sent from here.
    CMsg ask;
    ask.ID(2037) << (me != nullptr ? me->name : "");
    screenui::Send(ask, 1);
    ask.Clear();
    ask.ID(7006); // the same body: the name
    screenui::Send(ask, 1);
    // The perfect picture marks a song with a 100 percent rate; the empty one covers column 6
    // while new records are awaited.
    if (g_pUIPicMgr != nullptr) {
        m_perfectPicture = g_pUIPicMgr->GetPicture("MyHouseDlg\\HouseComputerDlg58.an");
        m_emptyPicture = g_pUIPicMgr->GetPicture("MyHouseDlg\\Empty.an");
    }
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->GetFont(&m_font, "SimSun", 13, 13, 400, false);
    }
    // Rows follow the order of the server's song list, with the name in column 0 and the position
    // in column 2. Columns 3 to 6 stay blank until records arrive.
    if (Ctl2D::CCtlReportList* list = MusicList()) {
        list->DeleteAllItems();
        int32_t position = 0;
        for (uint32_t id : housesongs::ServerSongs()) {
            const SongRecord song = housesongs::Copy(static_cast<int32_t>(id));
            const std::string name(song.GetSongName());
            const int32_t row = list->AddItem(name.c_str());
            // Counted before the failure test, so the number is the song's place in the server's
            // list: if the second song gets no row, the third is still numbered 3.
            ++position;
            if (row < 0) {
                continue;
            }
            const uint32_t font = list->m_columns.empty() ? 0 : list->m_columns[0].font;
            list->SetItemText(row, 0, name.c_str(), font, 0);
            list->SetItemText(row, 2, std::to_string(position).c_str(), 0, 0);
        }
    }
}

// Sets all three windows and buttons on each call, so exactly one page is enabled and visible
// whatever was shown before.
void CHouseComputerDlg::ShowPage(int which) {
    for (int i = 0; i < 3; ++i) {
        const std::string window = std::string(kPages[i]) + "Win";
        screenui::Enable(window, i == which);
        screenui::Show(window, i == which);
        HouseComputerUi::SetPushed(kPageButtons[i], i == which);
    }
}

void CHouseComputerDlg::OnUserInfoPage() {
    ShowPage(0);
}

void CHouseComputerDlg::OnStatisticPage() {
    ShowPage(1);
}

void CHouseComputerDlg::OnMusicListPage() {
    ShowPage(2);
}

void CHouseComputerDlg::OnMusicPage(uintptr_t, uintptr_t sender) {
    // With no pages, stepping back would set page 0 and ask the list for a negative top row.
    if (m_pageCount <= 0) {
        return;
    }
    // Paging wraps at both ends: with three pages, down from 3 goes to 1 and up from 1 goes to 3.
    // Any sender other than MusicPageDown counts as up.
    if (screenui::SenderName(sender) == "MusicPageDown") {
        m_page = m_page >= m_pageCount ? 1 : m_page + 1;
    } else {
        m_page = m_page <= 1 ? m_pageCount : m_page - 1;
    }
    if (Ctl2D::CCtlReportList* list = MusicList()) {
        list->SetTopRow((m_page - 1) * kRowsPerPage);
    }
    HouseComputerUi::ShowNumber("MusicPage", m_page);
}

void CHouseComputerDlg::OnModeSelect(uintptr_t, uintptr_t sender) {
    const uint8_t device = screenui::SenderName(sender) == "ModeBlanket" ? 0 : 1;
    // Both buttons are set even when the choice is unchanged, so exactly one stays pushed after a
    // click on the current device.
    HouseComputerUi::SetPushed("ModeBlanket", device == 0);
    HouseComputerUi::SetPushed("ModeKeyboard", device != 0);
    if (device != m_device) {
        m_device = device;
        RequestSongRecords();
    }
}

void CHouseComputerDlg::OnLevelSelect(uintptr_t, uintptr_t sender) {
    const std::string name = screenui::SenderName(sender);
    const uint8_t level = name == "LevelHard" ? 2 : (name == "LevelNormal" ? 1 : 0);
    HouseComputerUi::SetPushed("LevelEasy", level == 0);
    HouseComputerUi::SetPushed("LevelNormal", level == 1);
    HouseComputerUi::SetPushed("LevelHard", level == 2);
    // Clicking the current level again costs no request and keeps the records on screen.
    if (level != m_difficulty) {
        m_difficulty = level;
        RequestSongRecords();
    }
}

// Wipes the old records before asking, so figures for the previous device or difficulty are not
// taken for the new choice while the reply is on its way. Names and positions in columns 0 and 2
// stay.
void CHouseComputerDlg::RequestSongRecords() {
    if (Ctl2D::CCtlReportList* list = MusicList()) {
        for (int32_t row = 0; row < list->RowCount(); ++row) {
            for (int32_t column = 3; column <= 6; ++column) {
                list->SetItemText(row, column, "", 0, 0);
            }
            list->SetCellValue(row, 6, m_emptyPicture);
        }
    }
    HouseComputerUi::SetText("SongRate", "");
    // A multi-part reply to the previous choice may have been counted in part; its remaining parts
    // will be ignored, so the count has to start again.
    m_matched = 0;
    CMsg ask;
    ask.ID(7004) << m_device << m_difficulty;
    screenui::Send(ask, 1);
}

void CHouseComputerDlg::OnSubmit() {
    // Bills and invites are sent as refusals, so a pushed box sends 0. OpenDetail is sent
    // directly, with 1 for pushed. FillRecord reads the flags back the same way.
    const uint8_t refuseBills = HouseComputerUi::IsPushed("ReceiveBill") ? 0 : 1;
    const uint8_t refuseInvites = HouseComputerUi::IsPushed("ReceiveInvite") ? 0 : 1;
    const uint8_t open = HouseComputerUi::IsPushed("OpenDetail") ? 1 : 0;
    // Text without a leading number gives 0. The clamp before the cast keeps the age within one
    // byte: 300 is sent as 255 and -5 as 0, where a bare cast would wrap.
    const long age = std::strtol(EditOf("AgeEdit").c_str(), nullptr, 10);
    CMsg save;
    save.ID(2043) << refuseBills << refuseInvites << open
                  << static_cast<uint8_t>(std::clamp<long>(age, 0, 255)) << EditOf("CityEdit")
                  << EditOf("QqEdit") << EditOf("ConstellationEdit");
    screenui::Send(save, 1);
}

void CHouseComputerDlg::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2038:
        OnPlayerInfoAck(msg);
        break;
    case 2044:
        OnSaveInfoAck(msg);
        break;
    case 7005:
        OnSongRecordAck(msg);
        break;
    case 7007:
        OnHistoryAck(msg);
        break;
    default:
        break;
    }
}

void CHouseComputerDlg::OnSaveInfoAck(CMsg& msg) {
    int32_t result = 0;
    if (!screenui::ReadResult(msg, kComputerWho, &result)) {
        return;
    }
    screenui::Box(1, result == 0 ? "个人信息保存成功" : "个人信息保存失败，请检查输入是否正确");
}

// The ten history bytes follow only a zero result. On any other result they stay zero, the graph
// is drawn from those, and the song records are still requested. A message that is cut short is
// dropped and requests nothing.
void CHouseComputerDlg::OnHistoryAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    std::array<uint8_t, 10> wire{};
    if (r.Ok() && result == 0) {
        for (uint8_t& b : wire) {
            r >> b;
        }
    }
    if (!r.Ok()) {
        r.Drop(kComputerWho);
        return;
    }
    if (m_graph != nullptr) {
        m_graph->Clear();
        const std::array<uint8_t, 10> series = computer::HistorySeries(wire);
        for (int32_t k = 0; k < 10; ++k) {
            m_graph->SetValue(k, series[static_cast<std::size_t>(k)]);
        }
    }
    RequestSongRecords();
}

void CHouseComputerDlg::OnSongRecordAck(CMsg& msg) {
    struct Row {
        uint32_t id;
        uint32_t grades[4];
        uint32_t shown;
    };
    CMsgReader r(msg);
    const uint8_t device = r.Get<uint8_t>();
    const uint8_t difficulty = r.Get<uint8_t>();
    const uint32_t count = r.Get<uint32_t>();
    const uint8_t continued = r.Get<uint8_t>();
    std::vector<Row> rows;
    // A row is seven 32-bit fields, 28 bytes. The count is checked against that size before the
    // vector is sized from it.
    if (r.Ok() && r.Count(count, 28)) {
        rows.resize(count);
        for (Row& row : rows) {
            uint32_t ignored = 0;
            r >> row.id >> row.grades[0] >> row.grades[1] >> row.grades[2] >> row.grades[3] >>
                ignored >> row.shown;
        }
    }
    if (!r.Ok()) {
        r.Drop(kComputerWho);
        return;
    }
    // Tested only after the whole message has been read. The user may have changed device or level
    // since asking, and these rows would then land under the wrong choice.
    if (device != m_device || difficulty != m_difficulty) {
        return; // a reply to an older request
    }
    Ctl2D::CCtlReportList* list = MusicList();
    for (const Row& row : rows) {
        // Only the low 24 bits name the song: 0x01000005 stands for song 5. Records of songs the
        // server does not list are neither shown nor counted.
        if (row.id == 0 || !ListedSong(row.id & 0xFFFFFFu)) {
            continue;
        }
        // Counted before the row lookup, so a listed song adds to the total even when the list
        // control has no row for it.
        ++m_matched;
        const SongRecord song = housesongs::Copy(static_cast<int32_t>(row.id & 0xFFFFFFu));
        const std::string name(song.GetSongName());
        const int32_t at = list != nullptr ? list->FindItem(name.c_str()) : -1;
        if (at < 0) {
            continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, "  %3u %3u %3u %3u", row.grades[0], row.grades[1],
                      row.grades[2], row.grades[3]);
        list->SetItemText(at, 3, text, m_font, 0);
        // The first operand is widened so that the sum is done in 64 bits; four large 32-bit
        // counts could otherwise wrap.
        const int64_t total =
            int64_t{row.grades[0]} + row.grades[1] + row.grades[2] + row.grades[3];
        // The share of the first two grades among all four: 60, 30, 5 and 5 give 90 * 100 / 100 =
        // 90.00. A record with no judged notes gives 0 instead of dividing by zero.
        const double rate =
            total == 0 ? 0.0
                       : static_cast<double>(int64_t{row.grades[0]} + row.grades[1]) * 100.0 /
                             static_cast<double>(total);
        if (total == 0) {
            std::snprintf(text, sizeof text, "0.00%%");
        } else {
            std::snprintf(text, sizeof text, "%6.2f%%", rate);
        }
        list->SetItemText(at, 4, text, m_font, 0);
        std::snprintf(text, sizeof text, "%u", row.shown);
        list->SetItemText(at, 5, text, m_font, 0);
        // The exact comparison works because equal counts divide to exactly 100. 99999 out of
        // 100000 is printed as 100.00% but is not equal, so it gets a grade text and not the
        // picture.
        if (rate == 100.0) {
            list->SetItemText(at, 6, "", m_font, 0);
            list->SetCellValue(at, 6, m_perfectPicture);
        } else {
            // RequestSongRecords left the empty picture in this cell, so it is taken out before
            // the grade text is written.
            list->SetCellValue(at, 6, 0);
            list->SetItemText(at, 6, computer::GradeText(rate), m_font, 0);
        }
    }
    // A zero flag marks the last part of the reply. Only now is the count complete, so the rate of
    // matched songs to listed songs is shown here and the count reset for the next reply.
    if (continued == 0) {
        const int64_t songs = static_cast<int64_t>(housesongs::ServerSongs().size());
        HouseComputerUi::ShowNumber("TotalSong", static_cast<int32_t>(songs));
        ComputerText("SongRate", computer::RateText(m_matched, songs));
        m_matched = 0;
    }
}

void CHouseComputerDlg::OnPlayerInfoAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    CPlayerInfo record;
    if (r.Ok() && result == 0) {
        ReadPlayerBlock(r, record);
    } else if (r.Ok()) {
        // On a non-zero result only a name follows. The other fields keep their defaults, and
        // FillRecord is told to leave the edit boxes alone.
        r.Text(record.name);
    }
    if (!r.Ok()) {
        r.Drop(kComputerWho);
        return;
    }
    FillRecord(record, result == 0);
}

void CHouseComputerDlg::FillRecord(const CPlayerInfo& p, bool details) {
    char text[96];
    ComputerText("NickName", p.name);
    if (auto* l = HouseComputerUi::Find<Ctl2D::CCtlLabel>("Level")) {
        l->SetLabelNumber(p.level);
    }
    if (auto* l = HouseComputerUi::Find<Ctl2D::CCtlLabel>("Exp")) {
        l->SetLabelNumber(p.experience);
    }
    ComputerText("Family", p.familyName);
    if (auto* bar = HouseComputerUi::Find<Ctl2D::CCtlProgressBar>("ExpProgress")) {
        bar->SetPos(std::clamp(computer::ExpPercent(p.level, p.experience), bar->m_min,
                               std::max(bar->m_min, bar->m_max)));
        StyleBarCaption(bar);
    }
    ComputerText("MoneyG", std::to_string(p.gCoins));
    ComputerText("MoneyM", std::to_string(p.mCoins));
    // Limits only the number of icons; the tip below shows the real value. A charm of 30 lights
    // all 24 icons and the tip says 30.
    const int32_t charms = std::clamp(p.charm, 0, 24);
    for (int n = 1; n <= 24; ++n) {
        screenui::Show(screenui::Named("Charm%d", n), n <= charms);
    }
    std::snprintf(text, sizeof text, "%s%d", plat::Utf8ToGbk("魅力值: ").c_str(), p.charm);
    screenui::SetTip("CharmLevel", text);
    std::snprintf(text, sizeof text, "     %d%s          %d%s", p.wins,
                  plat::Utf8ToGbk("胜").c_str(), p.losses, plat::Utf8ToGbk("负").c_str());
    ComputerText("Performance", text);
    if (screenui::Find("Rank") != nullptr) {
        // A position of zero or less means the player is unranked, and a text saying so replaces
        // the number.
        if (p.rankPosition > 0) {
            ComputerText("Rank", std::to_string(p.rankPosition));
        } else {
            ComputerUtf8("Rank", "排行榜外");
        }
    }
    // Draws count as games and so lower the win rate: 6 wins, 2 draws and 2 losses give 60.00%.
    const int64_t games = int64_t{p.wins} + p.draws + p.losses;
    if (games <= 0) {
        ComputerText("WinRate1", "0.00%");
    } else {
        std::snprintf(text, sizeof text, "%s %.2f%%", plat::Utf8ToGbk("键盘").c_str(),
                      static_cast<double>(p.wins) * 100.0 / static_cast<double>(games));
        ComputerText("WinRate1", text);
    }
    std::snprintf(text, sizeof text, "%s 0.00%%", plat::Utf8ToGbk("跳舞毯").c_str());
    ComputerText("WinRate2", text);
    ComputerText("FamilyOffer", std::to_string(p.familyContribution));
    ComputerText("Privity", std::to_string(p.privity));
    // perfect, cool, bad (the block's third count), miss
    const int64_t perfect = p.perfectCount, cool = p.coolCount, bad = p.goodCount,
                  miss = p.missCount;
    const int64_t judged = perfect + cool + bad + miss;
    ComputerText("HitRate", computer::RateText(perfect + cool, judged));
    ComputerText("CoolRate", computer::RateText(cool, judged));
    ComputerText("BadRate", computer::RateText(bad, judged));
    ComputerText("MissRate", computer::RateText(miss, judged));
    ComputerText("PerfectRate", computer::RateText(perfect, judged));
    ComputerBar("pro_winrate", computer::BarValue(p.wins, games));
    ComputerBar("pro_hitrate", computer::BarValue(perfect + cool, judged));
    ComputerBar("pro_perfectrate", computer::BarValue(perfect, judged));
    // Mind the names: pro_goodrate shows the cool count, while the record's goodCount is the bad
    // count and goes to pro_badrate.
    ComputerBar("pro_goodrate", computer::BarValue(cool, judged));
    ComputerBar("pro_badrate", computer::BarValue(bad, judged));
    ComputerBar("pro_missrate", computer::BarValue(miss, judged));
    // Without details the record holds only a name, and going on would overwrite the edit boxes
    // and option buttons with default values.
    if (!details) {
        return;
    }
    SetEditOf("AgeEdit", std::to_string(p.age).c_str());
    SetEditOf("CityEdit", p.city);
    SetEditOf("QqEdit", p.qqText);
    SetEditOf("ConstellationEdit", p.constellation);
    HouseComputerUi::SetPushed("OpenDetail", p.openInfo != 0);
    // The stored flags mean refusal, so 0 shows the box as pushed, matching what OnSubmit sends.
    HouseComputerUi::SetPushed("ReceiveInvite", p.openInvite == 0);
    HouseComputerUi::SetPushed("ReceiveBill", p.openBill == 0);
}
