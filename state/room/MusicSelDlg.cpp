// The song dialog's life: construction from the room model, Initialize, the per-frame
// Update and the message dispatcher.
#include "state/room/MusicSelDlg.h"

#include <algorithm>
#include <filesystem>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/fs/Path.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/room/RoomControls.h"
#include "system/File.h"
#include "system/TextureMgr.h"

using namespace screenui;

namespace {

using MusicSelUi = screenui::Controls<driven::kMusicSel>;

constexpr uint32_t kDetailColour = 0xFF5D1F00u;
constexpr uint32_t kRowColour = 0xFF533907u;
// Update compares with a strict greater-than: at 1000 ms the preview still waits, at 1001 ms it
// starts.
constexpr uint32_t kPreviewDelayMs = 1000;
constexpr uint32_t kDiskSpinMs = 5000;

void TintMusicLabel(MusicSelUi::Name<Ctl2D::CCtlLabel> name, uint32_t colour) {
    // A label absent from the layout is skipped.
    if (auto* label = MusicSelUi::Find<Ctl2D::CCtlLabel>(name)) {
        label->m_textColour = colour;
    }
}

} // namespace

// The dialog works on copies of the room's options, and OnOkClick writes them back. Without a room
// model the defaults from the class declaration stay. The room is read first because m_serverKind
// selects the lists copied afterwards.
CMusicSelDlg::CMusicSelDlg() {
    m_fade = true;
    m_rotation = true;
    m_scale = true;
    if (const CRoomMgr* room = g_pRoomMgr) {
        m_pageStart = room->songDlgPageStart;
        m_musicType = room->songDlgTab;
        m_serverKind = room->currentServer;
        m_scene = room->sceneId;
        m_randomScene = room->sceneByte;
        m_formation = room->optionWord;
        m_randomFormation = room->optionBit;
        m_mode = room->mode;
        m_subMode = room->subMode;
        m_showTime = room->showTime;
        m_teamModeIndex = room->gameModeIndex;
        m_deviceList = room->deviceList;
    }
    // A server kind without lists reads as empty lists.
    if (g_pClientConfig != nullptr) {
        m_lists = g_pClientConfig->GetModeLists(m_serverKind);
    }
    m_musicCount = static_cast<int32_t>(m_lists.a.size());
    // The cap keeps the count within 16 bits; without it a list of 65536 scenes would wrap to 0
    // and look empty.
    m_sceneCount = static_cast<uint16_t>(std::min<std::size_t>(m_lists.c.size(), 0xFFFF));
    m_moveUpCount = static_cast<int32_t>(m_lists.e.size());
    m_drumCount = static_cast<int32_t>(m_lists.g.size());
}

CMusicSelDlg::~CMusicSelDlg() {
    m_preview.Stop();
    ReleaseSongPictures();
    // The pop-up menus outlive the dialog until the room builds its own again.
    for (const char* name : {"Pop_AddButton", "Pop_DelButton"}) {
        // The click delegates bound in Initialize point at this object. Left in the surviving
        // menus, they would call into a destroyed dialog.
        if (Ctl2D::CCtlBase* c = Find(name)) {
            c->List(2).Clear();
        }
    }
    screenui::Show("Pop_Add", false);
    screenui::Show("Pop_Del", false);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseDialogScreen();
    }
}

// Inverse of kGameModeRows for its twelve rows, so the two must change together. showTime matters
// only in mode 0 with sub-mode 0 or 1: (0, 1, 0) gives 3 and (0, 1, 1) gives 7. An unlisted
// sub-mode of mode 0 falls back to 0.
uint8_t CMusicSelDlg::GameModeIndex(uint8_t mode, uint8_t subMode, uint8_t showTime) {
    switch (mode) {
    case 0:
        switch (subMode) {
        case 0:
            return showTime == 1 ? 5 : 0;
        case 1:
            return showTime == 1 ? 7 : 3;
        case 2:
            return 4;
        case 3:
            return 10;
        case 4:
            return 11;
        default:
            return 0;
        }
    case 2:
        return subMode == 1 ? 6 : 2;
    case 5:
        return 8;
    case 6:
        return 9;
    default:
        // Mode 1 is its own index. A mode of 12 or more would lie outside the table, which is why
        // StepTeamMode checks the index before using it.
        return mode;
    }
}

uint8_t CMusicSelDlg::NextGameMode(uint8_t index, bool next) {
    // Indices 3, 6, 7 and 11 are missing, so stepping never lands on them. A room can still open
    // the dialog on one, and the switch then leads back into the ring at a neighbour: from 3 to 4
    // or 2, from 6 or 7 to 8 or 5, from 11 to 0 or 10.
    static constexpr uint8_t kRing[] = {0, 1, 2, 4, 5, 8, 9, 10};
    constexpr int kRingSize = static_cast<int>(sizeof kRing);
    switch (index) {
    case 3:
        return next ? 4 : 2;
    case 6:
    case 7:
        return next ? 8 : 5;
    case 11:
        return next ? 0 : 10;
    default:
        break;
    }
    // An index that is neither in the ring nor in the switch counts as position 0.
    int at = 0;
    for (int i = 0; i < kRingSize; ++i) {
        if (kRing[i] == index) {
            at = i;
        }
    }
    // Adding kRingSize - 1 steps back without a negative operand. From index 0, previous is (0 +
    // 7) % 8 = 7, which is 10; from index 10, next is (7 + 1) % 8 = 0, which is 0.
    return kRing[(at + (next ? 1 : kRingSize - 1)) % kRingSize];
}

void CMusicSelDlg::Initialize() {
    m_closed = false;
    // Without the UI manager nothing is bound and the own list is not requested.
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    // The current UI folder is global state; it is saved here and put back on the last line.
    const std::string folder = GetCurrentUIFolder();
    SetCurrentArc("Datas\\UI.bin");
    // The layout has to be open before the Bind calls, which look its controls up by name.
    g_pZorUIMgr->OpenDialogScreen("RoomDlg\\MusicSelDlg.xml", true);
    Bind("close", 2, MakeMemberDelegate(static_cast<CDialogBase*>(this), &CDialogBase::Close));
    Bind("cancel", 2, MakeMemberDelegate(static_cast<CDialogBase*>(this), &CDialogBase::Close));
    Bind("ok", 2, MakeMemberDelegate(this, &CMusicSelDlg::OnOkClick));
    Bind("btleft", 2, MakeMemberDelegate(this, &CMusicSelDlg::OnPrevPageClick));
    Bind("btright", 2, MakeMemberDelegate(this, &CMusicSelDlg::OnNextPageClick));
    for (const char* name : {"easy", "normal", "hard", "moveupeasy", "moveupnormal"}) {
        Bind(name, 2, MakeMemberDelegate(this, &CMusicSelDlg::OnDifficultyClick));
    }
    for (int t = 0; t < kTabs; ++t) {
        Bind(Named("musictype_%d", t), 2, MakeMemberDelegate(this, &CMusicSelDlg::OnMusicTypeClick));
    }
    for (int r = 0; r < kRows; ++r) {
        Bind(Named("musicSel_%d", r), 2, MakeMemberDelegate(this, &CMusicSelDlg::OnMusicClick));
        Bind(Named("musicSel_%d", r), 4,
             MakeMemberDelegate(this, &CMusicSelDlg::OnMusicRightClick));
    }
    // The scroll bar takes the wheel itself; its window hands it on.
    Bind("musicscroll", 8, MakeMemberDelegate(this, &CMusicSelDlg::OnMusicWheel));
    Bind("winmusicwhell", 8, MakeMemberDelegate(this, &CMusicSelDlg::OnMusicWheel));
    for (const char* name : {"teammodepre", "teammodenext"}) {
        Bind(name, 2, MakeMemberDelegate(this, &CMusicSelDlg::OnTeamModeClick));
    }
    for (const char* name : {"dancemodepre", "dancemodenext"}) {
        Bind(name, 2, MakeMemberDelegate(this, &CMusicSelDlg::OnDanceModeClick));
    }
    for (const char* name : {"scenepre", "scenenext"}) {
        Bind(name, 2, MakeMemberDelegate(this, &CMusicSelDlg::OnSceneClick));
    }
    for (const char* name : {"lookernumpre", "lookernumnext"}) {
        Bind(name, 2, MakeMemberDelegate(this, &CMusicSelDlg::OnLookerNumClick));
    }
    Enable("buttondisk", false);
    MusicSelUi::SetPushed("easy", true);
    MusicSelUi::SetPushed("normal", false);
    MusicSelUi::SetPushed("hard", false);
    m_difficulty = 0;
    MusicSelUi::SetPushed("moveupeasy", true);
    MusicSelUi::SetPushed("moveupnormal", false);
    // Exactly one of the two difficulty windows is visible; StepTeamMode swaps them when the
    // sub-mode changes.
    screenui::Show("winmoveup", m_subMode == kSubModeMoveUp);
    screenui::Show("winnormal", m_subMode != kSubModeMoveUp);
    for (auto name : MusicSelUi::Names<Ctl2D::CCtlLabel>{"music_producer", "music_note",
                                                         "music_time", "scenename", "lookernum"}) {
        TintMusicLabel(name, kDetailColour);
    }
    for (int r = 0; r < kRows; ++r) {
        TintMusicLabel({"musicSel_%d", r}, kRowColour);
        TintMusicLabel({"musiclev_%d", r}, kRowColour);
        TintMusicLabel({"musictime_%d", r}, kRowColour);
    }
    screenui::Show("PageInfo", false);
    if (auto* scroll = MusicSelUi::Find<Ctl2D::CCtlScrollBar>("musicscroll")) {
        // The bar moves over the rows of one page, 0 to 13, not over the whole list; SetScrollPos
        // receives m_selRow for the same reason.
        scroll->SetRange(0, kRows - 1);
    }
    // The tab comes from a saved byte, so a value of 6 or more checks tab 0 instead.
    CheckOnlyTab(m_musicType < kTabs ? m_musicType : 0);
    for (int r = 0; r < kRows; ++r) {
        MusicSelUi::SetText({"musicSel_%d", r}, "");
        screenui::Show(Named("new%d", r), false);
        screenui::Show(Named("hot%d", r), false);
        screenui::Show(Named("recommend%d", r), false);
    }

    // Step 2 to 4: the saved position.
    if (room != nullptr) {
        // Only a starting point: tab 0 replaces the row with the place of the room's song, and tab
        // 1 with the saved level filter.
        m_selRow = room->songDlgRow;
        m_difficulty = room->songLevel;
    }
    m_allMusicCount = m_musicCount;
    if (m_musicType == 0) {
        const std::vector<uint32_t>& list = ServerList();
        const uint32_t song = room != nullptr ? (room->songId & 0xFFFFFFu) : 0;
        m_curMusic = static_cast<int32_t>(song);
        const auto it = std::find(list.begin(), list.end(), song);
        if (it == list.end()) {
            // Not offered: page 1, row 0.
            m_selRow = 0;
            m_pageStart = 0;
        } else {
            // The browser shows the list backwards, its last entry on row 0 of the first page. In
            // a list of 30 songs, p = 9 gives q = 20, which is row 6 of the page starting at 14.
            const auto p = static_cast<int32_t>(it - list.begin());
            const int32_t q = static_cast<int32_t>(list.size()) - p - 1;
            m_selRow = q % kRows;
            m_pageStart = q - q % kRows;
        }
    } else if (m_musicType == 1 && room != nullptr) {
        // OnOkClick stores the random tab's row as levelFilter; 255 stands for no row and selects
        // the first.
        m_selRow = room->levelFilter == 255 ? 0 : room->levelFilter;
    }
    // The row indexes 14 controls and comes from saved values, so anything outside 0 to 13 becomes
    // 0.
    if (m_selRow < 0 || m_selRow >= kRows) {
        m_selRow = 0;
    }
    if (m_pageStart < 0) {
        m_pageStart = 0;
    }
    if (room != nullptr) {
        // The range test must stay first: it stops the flags array from being read past index 2.
        if (room->songDlgDifficulty > 2 || !m_lists.flags[room->songDlgDifficulty]) {
            room->songDlgDifficulty = 0;
        }
        // The dialog opens on what the room plays: the saved choice changes nothing here.
        m_difficulty = room->songLevel;
    }

    // Step 5: the pop-up menus.
    SetCurrentArc("Datas\\UI.bin");
    // The menu has to exist before its two buttons can be bound. The destructor removes these
    // bindings again.
    g_pZorUIMgr->CreatePopMenu("RoomDlg\\MusicPop.xml");
    screenui::Show("Pop_Add", false);
    screenui::Show("Pop_Del", false);
    Bind("Pop_AddButton", 2, MakeMemberDelegate(this, &CMusicSelDlg::OnAddClick));
    Bind("Pop_DelButton", 2, MakeMemberDelegate(this, &CMusicSelDlg::OnDelClick));

    // Mode 1 allows only the random tab, so all tabs are disabled and tab 1 is then enabled again.
    if (m_mode == 1) {
        for (int t = 0; t < kTabs; ++t) {
            Enable(Named("musictype_%d", t), false);
        }
        Enable("musictype_1", true);
        ClickTab(1);
    }
    if (m_subMode == kSubModeMoveUp) {
        Enable("musictype_4", false);
        Enable("musictype_5", false);
        CheckOnlyTab(m_musicType < kTabs ? m_musicType : 0);
        ShowMusicPage(m_difficulty, 0);
    }
    // Must run before the counts below, which are taken from the lists it fills.
    BuildFilteredLists();
    if (m_subMode != kSubModeMoveUp && m_subMode != kSubModeDrum && m_musicType >= 3 &&
        m_musicType <= 5) {
        m_musicCount = TabCount(m_musicType);
    } else if (m_musicType == 3) {
        m_moveUpCount = static_cast<int32_t>(m_moveUpNew.size());
        m_drumCount = static_cast<int32_t>(m_drumNew.size());
    }
    // The answer arrives later as 3020, and OnMusicListAck then redraws page and labels. Until
    // then the own lists are empty.
    CMsg ask;
    ask.ID(3019);
    Send(ask, 1);
    RefreshPageLabels();

    // Recomputed from the three options, so it replaces the index copied from the room in the
    // constructor.
    m_teamModeIndex = GameModeIndex(m_mode, m_subMode, m_showTime);
    ShowGameModePicture();
    for (int i = 1; i <= 4; ++i) {
        screenui::Show(Named("formation%d", i), false);
    }
    // The picker has four positions: 0 to 2 are fixed formations and 3 is random. A stored
    // formation above 2 is shown as 2, while m_formation itself keeps its value.
    m_formationPos = m_randomFormation != 0 ? 3 : static_cast<int32_t>(std::min(m_formation, 2u));
    screenui::Show(Named("formation%d", m_formationPos + 1), true);
    // Positions below m_sceneCount index the scene list, and m_sceneCount itself means random. A
    // scene missing from the list leaves the position at 0 and m_scene as the room had it.
    if (m_randomScene == 0) {
        const auto it = std::find(m_lists.c.begin(), m_lists.c.end(), m_scene);
        if (it != m_lists.c.end()) {
            m_scenePos = static_cast<int32_t>(it - m_lists.c.begin());
        }
    } else {
        m_scenePos = m_sceneCount;
    }
    ShowScene();
    int closed = 0;
    // The places from index 6 on are counted, and each closed one takes one off the ten spectator
    // places: three closed leave 7. Without a room model the loop never runs and the count is 10.
    for (int p = 6; room != nullptr && p < CRoomMgr::kPlaceCount; ++p) {
        closed += room->placeStates[p] == CRoomMgr::kPlaceClosed ? 1 : 0;
    }
    m_lookerNum = 10 - closed;
    MusicSelUi::SetText("lookernum", std::to_string(m_lookerNum).c_str());
    SetScrollPos(m_selRow);
    RefreshPageLabels();
    SetCurrentUIFolder(folder);
}

void CMusicSelDlg::Update() {
    const uint32_t now = FrameNow();
    // The unsigned difference survives a wrap of the millisecond clock: selected at 0xFFFFFF00 and
    // read at 500, it is 756, so the preview still waits. kNoPreview means nothing is pending, and
    // the random tab or an empty list holds the preview back.
    if (m_selectTime != kNoPreview && now - m_selectTime > kPreviewDelayMs &&
        !MusicSelUi::IsPushed({"musictype_%d", 1}) && m_noMusic == 0) {
        // Cleared before the file is looked for, so each selection makes one attempt; otherwise a
        // missing file would be retried every frame.
        m_selectTime = kNoPreview;
        m_preview.Stop();
        // A missing preview stays silent.
        const std::string path = plat::ResolvePath(m_previewPath.c_str());
        // With the error_code overload a file system error reads as "not a regular file" instead
        // of throwing.
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
            m_preview.Open(path.c_str(), 1, false, false);
            ++m_previewStarts;
        }
        // The disk spins even when no preview file was found. A missing effect, or one of another
        // type, gives null and is skipped.
        if (auto* disk = dynamic_cast<Ctl2D::CEftCircumgyrate*>(Effect("Cirwin"))) {
            disk->SetSpin(kDiskSpinMs, 0.0f);
            disk->Start();
        }
    }
    // All three are enabled every frame and the blocks below only take away, so a changed sub-mode
    // or tab needs no clean-up of these buttons elsewhere.
    Enable("easy", true);
    Enable("normal", true);
    Enable("hard", true);
    const bool onRandomTab = m_musicType == 1;
    // Drum songs leave only the easy button, matching the difficulty 0 set in OnMusicListAck.
    if (m_subMode == kSubModeDrum) {
        Enable("normal", false);
        Enable("hard", false);
        return;
    }
    const bool moveUp = m_subMode == kSubModeMoveUp;
    // Without flags[2] the hard button goes, and on the random tab rows 3 to 5 with it. Row 2
    // stays available only outside mode 1 and with flags[1] set.
    if (!m_lists.flags[2]) {
        if (!moveUp) {
            Enable("hard", false);
        }
        Enable("moveupnormal", false);
        if (onRandomTab) {
            Enable("musicSel_2", m_mode != 1 && m_lists.flags[1]);
            for (int r = 3; r <= 5; ++r) {
                Enable(Named("musicSel_%d", r), false);
            }
        }
    }
    // The normal difficulty depends on flags[1], as do rows 1 and 2 of the random tab. The button
    // "moveupnormal" needs both flags, since either block disables it.
    if (!m_lists.flags[1]) {
        if (!moveUp) {
            Enable("normal", false);
        }
        Enable("moveupnormal", false);
        if (onRandomTab) {
            Enable("musicSel_1", false);
            Enable("musicSel_2", false);
        }
    }
}

void CMusicSelDlg::OnNetMessage(CMsg& msg) {
    // These are the answers to 3015, 3017 and 3019, in that order.
    switch (msg.GetID()) {
    case 3016:
        OnAddMusicAck(msg);
        break;
    case 3018:
        OnDelMusicAck(msg);
        break;
    case 3020:
        OnMusicListAck(msg);
        break;
    default:
        break;
    }
}
