// The song dialog's browser: the lists of the six tabs, their pages of 14 rows, the chosen
// song's details and pictures, and the row, wheel, tab, difficulty and page handlers.
#include <algorithm>
#include <cstdio>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlScrollBar.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/room/MusicSelDlg.h"
#include "state/room/RoomControls.h"
#include "system/File.h"
#include "system/TextureMgr.h"

using namespace screenui;

namespace {

using MusicSelUi = screenui::Controls<driven::kMusicSel>;

// The row or tab number at the end of a control's name ("musicSel_7" -> 7), -1 without.
int BrowserControlNumber(uintptr_t sender, const char* prefix) {
    // The sender is an IControl pointer carried as an integer. A null sender, or a control not
    // derived from CCtlBase, fails the cast and yields -1, which the click handlers ignore as out
    // of range.
    auto* control = dynamic_cast<Ctl2D::CCtlBase*>(reinterpret_cast<Ctl2D::IControl*>(sender));
    if (control == nullptr) {
        return -1;
    }
    const std::string& name = control->GetName();
    const std::string head = prefix;
    // The prefix must match and at least one character must follow it, so the bare "musicSel_"
    // gives -1.
    if (name.compare(0, head.size(), head) != 0 || name.size() == head.size()) {
        return -1;
    }
    int n = 0;
    // Digits are gathered from left to right: "musicSel_12" goes from 1 to 12, while "musicSel_1a"
    // is refused with -1.
    for (std::size_t i = head.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return -1;
        }
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

void ShowBrowserPicture(MusicSelUi::Name<Ctl2D::CCtlStatic> name, uint32_t picture) {
    auto* control = MusicSelUi::Find<Ctl2D::CCtlStatic>(name);
    Ctl2D::CEftAnimation* bg = control != nullptr ? control->GetBackground() : nullptr;
    if (bg != nullptr) {
        bg->SetPicture(picture);
    }
}

// One random row's labels: normal songs outside mode 1, then mode 1.
struct RandomRowText {
    const char* plain;
    // Null where mode 1 has no such row.
    const char* mode1;
};
// The index is the row number in ShowRandomRows, so the order here is the order on screen.
constexpr RandomRowText kRandomRows[6] = {
    {"随机难度 1-5", "随机难度 Easy"}, {"随机难度 1-9", "随机难度 Normal"},
    {"随机难度 5-9", "随机难度 Hard"}, {"随机难度 全部", nullptr},
    {"随机难度 5级以上", nullptr},     {"随机难度 9级以上", nullptr},
};

} // namespace

// Chooses the offered songs for the current sub mode. These entries are not plain song indexes:
// SongOfItem takes the low 24 bits.
const std::vector<uint32_t>& CMusicSelDlg::ServerList() const {
    return m_subMode == kSubModeMoveUp ? m_lists.e
           : m_subMode == kSubModeDrum ? m_lists.g
                                       : m_lists.a;
}

const std::vector<int32_t>& CMusicSelDlg::OwnListOfSubMode() const {
    return m_subMode == kSubModeMoveUp ? m_ownMoveUp
           : m_subMode == kSubModeDrum ? m_ownDrum
                                       : m_ownMusic;
}

// Null means that the sub mode has no list for this tab: MoveUp has only tab 3, and tabs 0 to 2
// are not filtered. TabCount turns null into 0 and SongOfItem turns it into -1.
const std::vector<int32_t>* CMusicSelDlg::FilteredList(int tab) const {
    const bool moveUp = m_subMode == kSubModeMoveUp;
    const bool drum = m_subMode == kSubModeDrum;
    switch (tab) {
    case 3:
        return moveUp ? &m_moveUpNew : drum ? &m_drumNew : &m_newMusic;
    case 4:
        return moveUp ? nullptr : drum ? &m_drumHot : &m_hotMusic;
    case 5:
        return moveUp ? nullptr : drum ? &m_drumRecommend : &m_recommendMusic;
    default:
        return nullptr;
    }
}

int32_t CMusicSelDlg::TabCount(int tab) const {
    switch (tab) {
    case 0:
        return static_cast<int32_t>(ServerList().size());
    case 1:
        // A fixed count for the random tab, whatever rows ShowRandomRows fills. It is below one
        // page, so the next page button never advances there.
        return 3;
    case 2:
        return static_cast<int32_t>(OwnListOfSubMode().size());
    default: {
        const std::vector<int32_t>* list = FilteredList(tab);
        return list != nullptr ? static_cast<int32_t>(list->size()) : 0;
    }
    }
}

// Turns a row of the page starting at first into a list index, or -1 for an empty row. Tab 2 runs
// forwards and the other lists run backwards, last entry on top. With 20 songs and first 14, row 2
// is position 16: item 16 on tab 2, item 3 elsewhere. Row 6 is position 20 and gives -1.
int32_t CMusicSelDlg::RowItem(int row, int32_t first) const {
    const int32_t count = TabCount(m_musicType);
    const int64_t at = int64_t{first} + row;
    if (m_musicType == 1 || at < 0 || at >= count) {
        return -1;
    }
    return m_musicType == 2 ? static_cast<int32_t>(at) : static_cast<int32_t>(count - 1 - at);
}

// Turns a list index into a song index for the current tab. It accepts the -1 of RowItem and
// passes it on, so the two can be chained without a check between them.
int32_t CMusicSelDlg::SongOfItem(int32_t item) const {
    if (item < 0) {
        return -1;
    }
    const auto i = static_cast<std::size_t>(item);
    switch (m_musicType) {
    case 0:
        return i < ServerList().size() ? static_cast<int32_t>(ServerList()[i] & 0xFFFFFFu) : -1;
    case 2:
        return i < OwnListOfSubMode().size() ? OwnListOfSubMode()[i] : -1;
    case 3:
    case 4:
    case 5: {
        const std::vector<int32_t>* list = FilteredList(m_musicType);
        // The filtered lists hold song numbers, one above the song index, so 1 is taken off here.
        // BuildFilteredLists adds it, and the two must change together.
        return list != nullptr && i < list->size() ? (*list)[i] - 1 : -1;
    }
    default:
        return -1;
    }
}

// The record is reset first, so a false return leaves it blank rather than holding an earlier
// song. True means only that the copy was requested from the song manager; its outcome is not
// examined here.
bool CMusicSelDlg::CopyRecord(int32_t songIndex, SongRecord& out) const {
    out = SongRecord{};
    if (g_pSongMgr == nullptr || songIndex < 0) {
        return false;
    }
    if (m_subMode == kSubModeMoveUp) {
        g_pSongMgr->CopyMoveUpSong(songIndex, &out);
    } else if (m_subMode == kSubModeDrum) {
        g_pSongMgr->CopyDrumSong(songIndex, &out);
    } else {
        g_pSongMgr->CopySong(songIndex, &out, m_deviceList == CSongMgr::kDeviceKeyboard ? 1 : 0);
    }
    return true;
}

// Needs m_lists to be filled already, since only offered songs are kept. All seven lists are
// emptied before the manager is checked, so without a manager they are empty rather than stale.
void CMusicSelDlg::BuildFilteredLists() {
    m_newMusic.clear();
    m_hotMusic.clear();
    m_recommendMusic.clear();
    m_moveUpNew.clear();
    m_drumNew.clear();
    m_drumHot.clear();
    m_drumRecommend.clear();
    if (g_pSongMgr == nullptr) {
        return;
    }
    // Song indexes of the song manager's lists, kept as song numbers when offered.
    auto keep = [](const std::vector<int32_t>& from, const std::vector<uint32_t>& offered,
                   std::vector<int32_t>& into) {
        for (int32_t index : from) {
            if (std::find(offered.begin(), offered.end(), static_cast<uint32_t>(index)) !=
                offered.end()) {
                // The order of the manager's list is preserved. Index 41 is stored as 42, and
                // SongOfItem later returns 41 again.
                into.push_back(index + 1);
            }
        }
    };
    const uint32_t device = m_deviceList;
    // Only the normal lists depend on the device; MoveUp and drum lists are fetched without it.
    // Each group is compared with the offered list of its own sub mode.
    keep(g_pSongMgr->GetList(CSongMgr::LIST_A, device), m_lists.a, m_newMusic);
    keep(g_pSongMgr->GetList(CSongMgr::LIST_B, device), m_lists.a, m_hotMusic);
    keep(g_pSongMgr->GetList(CSongMgr::LIST_C, device), m_lists.a, m_recommendMusic);
    keep(g_pSongMgr->GetMoveUpList(CSongMgr::LIST_A), m_lists.e, m_moveUpNew);
    keep(g_pSongMgr->GetDrumList(CSongMgr::LIST_A), m_lists.g, m_drumNew);
    keep(g_pSongMgr->GetDrumList(CSongMgr::LIST_B), m_lists.g, m_drumHot);
    keep(g_pSongMgr->GetDrumList(CSongMgr::LIST_C), m_lists.g, m_drumRecommend);
}

void CMusicSelDlg::RefreshPageLabels() {
    const int32_t count = TabCount(m_musicType);
    int32_t current = 0, total = 0;
    if (m_musicType == 1) {
        current = total = 1;
    } else if (count > 0) {
        // Whole-number division gives pages counted from 1. With 30 songs and a start of 14, this
        // shows page 2 of 3, as 29 / 14 + 1 is 3. An empty list leaves both at 0 and shows "00 /
        // 00".
        current = m_pageStart / kRows + 1;
        total = (count - 1) / kRows + 1;
    }
    if (auto* n = MusicSelUi::Find<Ctl2D::CCtlNumLabel>("MusicCurrentPage")) {
        n->SetNumber(static_cast<uint32_t>(current));
    }
    if (auto* n = MusicSelUi::Find<Ctl2D::CCtlNumLabel>("MusicTotalPage")) {
        n->SetNumber(static_cast<uint32_t>(total));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d / %02d", current, total);
    MusicSelUi::SetText("PageInfo", text);
}

// Fills only the rows on offer. The others are skipped, not cleared, so ShowMusicPage must have
// blanked and disabled all rows beforehand.
void CMusicSelDlg::ShowRandomRows() {
    const bool drum = m_subMode == kSubModeDrum;
    const bool moveUp = m_subMode == kSubModeMoveUp;
    char text[64];
    for (int r = 0; r < 6; ++r) {
        const char* label = nullptr;
        if (drum) {
            label = r == 0 ? kRandomRows[0].plain : nullptr;
        } else if (moveUp) {
            label = kRandomRows[r].plain;
        } else if (m_mode == 1) {
            const bool shown = r == 0 || (r == 1 && m_lists.flags[1]) || (r == 2 && m_lists.flags[2]);
            label = shown ? kRandomRows[r].mode1 : nullptr;
        } else {
            // Row 0 is always offered, rows 1 and 2 need flags[1], and rows 3 to 5 need flags[2].
            // With only flags[1] set, rows 0 to 2 appear.
            const bool shown = r == 0 || (r <= 2 && m_lists.flags[1]) || (r >= 3 && m_lists.flags[2]);
            label = shown ? kRandomRows[r].plain : nullptr;
        }
        if (label == nullptr) {
            continue;
        }
        std::snprintf(text, sizeof text, " %s", plat::Gbk(label));
        MusicSelUi::SetText({"musicSel_%d", r}, text);
        Enable(Named("musicSel_%d", r), true);
    }
}

// The argument counts only for normal songs. Drum always marks easy, and MoveUp reads
// m_difficulty, where any value other than 0 marks moveupnormal.
void CMusicSelDlg::ShowDifficultyMarks(uint16_t difficulty) {
    if (m_subMode == kSubModeDrum) {
        MusicSelUi::SetPushed("easy", true);
        MusicSelUi::SetPushed("normal", false);
        MusicSelUi::SetPushed("hard", false);
        if (m_musicType == 2) {
            Enable("normal", false);
            Enable("hard", false);
        }
    } else if (m_subMode == kSubModeMoveUp) {
        MusicSelUi::SetPushed("moveupeasy", m_difficulty == 0);
        MusicSelUi::SetPushed("moveupnormal", m_difficulty != 0);
    } else {
        MusicSelUi::SetPushed("easy", difficulty == 0);
        MusicSelUi::SetPushed("normal", difficulty == 1);
        MusicSelUi::SetPushed("hard", difficulty == 2);
    }
}

// Redraws the page in a fixed order: blank the rows, fill those that have a song, then bring the
// details up to date and mark the difficulty. The first argument chooses the column for level and
// length, and first is the position of the top row.
void CMusicSelDlg::ShowMusicPage(uint16_t difficulty, int32_t first) {
    Enable("ok", true);
    // Everything is cleared and disabled first, so rows past the end of the list stay blank and
    // cannot be chosen. Wheel relies on that disabled state to find the last filled row.
    for (int r = 0; r < kRows; ++r) {
        MusicSelUi::SetText({"musicSel_%d", r}, "");
        MusicSelUi::SetText({"musiclev_%d", r}, "");
        MusicSelUi::SetText({"musictime_%d", r}, "");
        Enable(Named("musicSel_%d", r), false);
        screenui::Show(Named("new%d", r), false);
        screenui::Show(Named("hot%d", r), false);
        screenui::Show(Named("recommend%d", r), false);
    }
    const bool moveUp = m_subMode == kSubModeMoveUp;
    if (m_musicType != 1) {
        char text[96];
        for (int r = 0; r < kRows; ++r) {
            const int32_t song = SongOfItem(RowItem(r, first));
            SongRecord rec;
            if (song < 0 || !CopyRecord(song, rec)) {
                continue;
            }
            const bool firstColumn = moveUp && m_musicType == 0;
            // MoveUp songs on tab 0 show column 0 whichever difficulty is chosen.
            const int d = firstColumn ? 0 : difficulty;
            std::snprintf(text, sizeof text, " %s", std::string(rec.GetSongName()).c_str());
            MusicSelUi::SetText({"musicSel_%d", r}, text);
            std::snprintf(text, sizeof text, "%02d", rec.GetLevel(d));
            MusicSelUi::SetText({"musiclev_%d", r}, text);
            const uint32_t length = rec.GetSongLength(d);
            // Splits the length into minutes and seconds: 125 becomes 2 and 5, shown as 02 and 05.
            std::snprintf(text, sizeof text, plat::Gbk("%02d′%02d″"), length / 60, length % 60);
            MusicSelUi::SetText({"musictime_%d", r}, text);
            Enable(Named("musicSel_%d", r), true);
            // At most one marker is shown per row. LIST_A wins over LIST_B, and LIST_B over
            // LIST_C.
            if (rec.GetListFlag(CSongMgr::LIST_A) != 0) {
                screenui::Show(Named("new%d", r), true);
            } else if (firstColumn) {
                // MoveUp songs on tab 0 carry the new marker only.
            } else if (rec.GetListFlag(CSongMgr::LIST_B) != 0) {
                screenui::Show(Named("hot%d", r), true);
            } else if (rec.GetListFlag(CSongMgr::LIST_C) != 0) {
                screenui::Show(Named("recommend%d", r), true);
            }
        }
    }
    screenui::Show("winmoveup", moveUp);
    screenui::Show("winnormal", !moveUp);
    const int32_t count = TabCount(m_musicType);
    if (m_musicType == 2 && count == 0) {
        Enable("ok", false);
    }
    if (m_musicType == 1) {
        if (m_subMode != kSubModeMoveUp && m_subMode != kSubModeDrum) {
            // Mode 1 has labels for the first three random rows only, so a selection left further
            // down returns to row 0.
            if (m_mode == 1 && m_selRow > 2) {
                m_selRow = 0;
            }
            if (m_selRow < 2 && !m_lists.flags[m_selRow]) {
                m_selRow = 0;
            }
        }
        ShowRandomRows();
        RefreshPageLabels();
        ShowMusicInfo(0);
        ShowDifficultyMarks(difficulty);
        return;
    }
    // Off during a page step, when the details of the song already shown must stay. Otherwise the
    // song at the selected row of this page is shown.
    if (!m_keepDetails) {
        const int32_t at = m_pageStart + m_selRow;
        if (m_musicType >= 2 && count == 0) {
            // Set before the call, because ShowMusicInfo tests this flag first and then shows the
            // empty details.
            m_noMusic = 1;
            ShowMusicInfo(0);
        } else if (m_musicType == 2) {
            m_noMusic = 0;
            if (at < count) {
                // Tab 2 passes the song index itself, while the other lists pass a list index;
                // ShowMusicInfo expects exactly this difference.
                ShowMusicInfo(OwnListOfSubMode()[static_cast<std::size_t>(at)]);
            }
        } else if (m_musicType >= 3) {
            m_noMusic = 0;
            if (at < count) {
                // The same backward count as in RowItem: 20 songs, page start 14 and row 2 give
                // item 3.
                ShowMusicInfo(count - at - 1);
            }
        } else {
            ShowMusicInfo(count - at - 1);
        }
    } else {
        // A page step: the row of the song shown stays checked when it is on this page.
        int shownRow = -1;
        // The test on m_shownSong is needed because blank rows also resolve to -1. Without it, a
        // blank row would be checked when no song is shown.
        for (int r = 0; r < kRows && m_shownSong >= 0; ++r) {
            if (SongOfItem(RowItem(r, first)) == m_shownSong) {
                shownRow = r;
            }
        }
        CheckOnlyRow(shownRow);
    }
    ShowDifficultyMarks(difficulty);
}

void CMusicSelDlg::ShowDetailsPictures(uint32_t icon, uint32_t label) {
    ShowBrowserPicture("disk", icon);
    ShowBrowserPicture("musicname", label);
}

void CMusicSelDlg::ReleaseSongPictures() {
    if (g_pTextureMgr != nullptr) {
        if (m_iconPicture != 0) {
            g_pTextureMgr->ReleaseTexture(m_iconPicture);
        }
        if (m_labelPicture != 0) {
            g_pTextureMgr->ReleaseTexture(m_labelPicture);
        }
    }
    // The ids are cleared after release, so a second call does not release the same textures
    // again.
    m_iconPicture = m_labelPicture = 0;
}

void CMusicSelDlg::ResetDisk() {
    if (Ctl2D::IEffect* disk = Effect("Cirwin")) {
        disk->Rewind();
        disk->SetStopped(true);
    }
}

// Ends the preview and also clears the selection time that ShowMusicInfo sets for a newly shown
// song.
void CMusicSelDlg::StopPreview() {
    m_preview.Stop();
    m_selectTime = kNoPreview;
}

// The item is a song index on tab 2, a list index on tabs 0 and 3 to 5, and only stored on the
// random tab. The interface folder is changed for the duration of the call, so every return path
// has to restore it.
void CMusicSelDlg::ShowMusicInfo(int32_t item) {
    const std::string folder = GetCurrentUIFolder();
    SetCurrentUIFolder("RoomDlg\\");
    // Pictures by name from the interface archive; a missing one leaves its window empty.
    auto showPictures = [this](const std::string& icon, const std::string& label) {
        // The old pictures go first, since loading writes new ids over the members and the old
        // ones could then no longer be released.
        ReleaseSongPictures();
        if (g_pTextureMgr != nullptr) {
            SetCurrentArc("Datas\\UI.bin");
            g_pTextureMgr->LoadTexture(&m_iconPicture, ("Music\\Icons\\" + icon).c_str());
            g_pTextureMgr->LoadTexture(&m_labelPicture, ("Music\\Labels\\" + label).c_str());
        }
        ShowDetailsPictures(m_iconPicture, m_labelPicture);
    };
    if (m_noMusic != 0) {
        CheckOnlyRow(-1);
        MusicSelUi::SetText("music_producer", "");
        MusicSelUi::SetText("music_note", "");
        MusicSelUi::SetText("music_time", "");
        showPictures("none.png", "none.png");
        ResetDisk();
        StopPreview();
        // With -1 here, the next click on any valid song differs from the shown one and loads its
        // details.
        m_shownSong = -1;
        SetCurrentUIFolder(folder);
        return;
    }
    if (m_musicType == 1) {
        CheckOnlyRow(m_selRow < 6 ? m_selRow : 0);
        for (auto name :
             MusicSelUi::Names<Ctl2D::CCtlLabel>{"music_producer", "music_note", "music_time"}) {
            MusicSelUi::SetText(name, plat::Gbk("随机"));
        }
        m_curMusic = item;
        showPictures("random.png", "random.png");
        ResetDisk();
        StopPreview();
        m_shownSong = -1;
        SetCurrentUIFolder(folder);
        return;
    }
    const int32_t song = m_musicType == 2 ? item : SongOfItem(item);
    SongRecord rec;
    // This test comes before any change, so a bad item leaves the checked row, the details and
    // m_shownSong as they were.
    if (song < 0 || !CopyRecord(song, rec)) {
        // Outside its list: nothing changes.
        SetCurrentUIFolder(folder);
        return;
    }
    CheckOnlyRow(m_selRow);
    MusicSelUi::SetText("music_producer", std::string(rec.GetProducer()).c_str());
    m_selectTime = FrameNow();
    m_previewPath = "music\\exper\\" + std::string(rec.GetPreviewFileName());
    const bool moveUp = m_subMode == kSubModeMoveUp;
    MusicSelUi::SetText("music_note",
                        std::to_string(rec.GetNoteCount(moveUp ? 0 : m_difficulty)).c_str());
    // Goes back to 3 each time a song's details are shown.
    m_speed = 3;
    // The music_time label receives the tempo, with any fraction cut off: 128.9 would read 128.
    MusicSelUi::SetText("music_time", std::to_string(static_cast<int32_t>(rec.GetTempo())).c_str());
    // What m_curMusic holds depends on the tab: a list index on tab 0, and a song index on tab 2
    // and on tabs 3 to 5.
    m_curMusic = m_musicType >= 3 ? song : item;
    m_shownSong = song;
    showPictures(std::string(rec.GetIconFileName()), std::string(rec.GetLabelFileName()));
    ResetDisk();
    SetCurrentUIFolder(folder);
}

// Makes the row buttons act as one group. A row outside the page, such as -1, unchecks them all.
void CMusicSelDlg::CheckOnlyRow(int row) {
    for (int r = 0; r < kRows; ++r) {
        MusicSelUi::SetPushed({"musicSel_%d", r}, r == row);
    }
}

void CMusicSelDlg::CheckOnlyTab(int tab) {
    for (int t = 0; t < kTabs; ++t) {
        MusicSelUi::SetPushed({"musictype_%d", t}, t == tab);
    }
}

void CMusicSelDlg::SetScrollPos(int row) {
    if (auto* scroll = MusicSelUi::Find<Ctl2D::CCtlScrollBar>("musicscroll")) {
        scroll->SetPos(std::clamp(row, 0, kRows - 1));
    }
}

void CMusicSelDlg::OpenPopMenu(Ctl2D::CCtlPopMenu* menu) {
    if (menu != nullptr) {
        menu->MoveToCursor();
        menu->SetVisible(true);
        menu->SetEnabled(true);
    }
}

void CMusicSelDlg::OnMusicClick(uintptr_t, uintptr_t sender, uintptr_t) {
    ClickRow(BrowserControlNumber(sender, "musicSel_"));
}

// The one path for choosing a row, shared by the mouse, the wheel and tab changes. The row is
// checked and stored even when it holds no song; the details change only for a valid song that is
// not already shown.
void CMusicSelDlg::ClickRow(int row) {
    if (row < 0 || row >= kRows) {
        return;
    }
    CheckOnlyRow(row);
    m_selRow = row;
    if (m_musicType >= 2) {
        if (TabCount(m_musicType) == 0) {
            m_noMusic = 1;
            ShowMusicInfo(0);
            return;
        }
        m_noMusic = 0;
        const int32_t item = RowItem(row, m_pageStart);
        const int32_t song = SongOfItem(item);
        if (song >= 0 && song != m_shownSong) {
            // On tab 2 the item is a position in the own list, so the song is passed instead, as
            // ShowMusicInfo expects there.
            ShowMusicInfo(m_musicType == 2 ? song : item);
        }
        if (m_musicType == 4) {
            SetScrollPos(row);
        }
        return;
    }
    m_noMusic = 0;
    SetScrollPos(row);
    if (m_musicType == 1) {
        ShowMusicInfo(0);
        return;
    }
    // The backward count of RowItem written out for tab 0: with 20 songs, page start 0 and row 0,
    // this is item 19, the last entry.
    const int32_t item = static_cast<int32_t>(ServerList().size()) - m_pageStart - row - 1;
    const int32_t song = SongOfItem(item);
    if (song >= 0 && song != m_shownSong) {
        ShowMusicInfo(item);
    }
}

void CMusicSelDlg::OnMusicRightClick(uintptr_t sender, uintptr_t) {
    RightClickRow(BrowserControlNumber(sender, "musicSel_"));
}

void CMusicSelDlg::RightClickRow(int row) {
    if (row < 0 || row >= kRows) {
        return;
    }
    m_shownSong = -1; // shown again, whatever was shown
    ClickRow(row);
    SetScrollPos(row);
    // The menu follows the tab: Pop_Del on tab 2, none on the random tab, and Pop_Add on the rest.
    if (m_musicType == 2) {
        OpenPopMenu(screenui::Controls<driven::kMusicPop>::Find<Ctl2D::CCtlPopMenu>("Pop_Del"));
    } else if (m_musicType != 1) {
        OpenPopMenu(screenui::Controls<driven::kMusicPop>::Find<Ctl2D::CCtlPopMenu>("Pop_Add"));
    }
}

void CMusicSelDlg::OnMusicWheel(uintptr_t, uintptr_t step) {
    // Goes through the signed type first, so a negative step stays negative.
    Wheel(static_cast<int>(static_cast<intptr_t>(step)));
}

// A positive step moves up the page and a negative one down. With no row checked, the count starts
// just below the page, so step 1 aims at the bottom row while step -1 falls outside and does
// nothing.
void CMusicSelDlg::Wheel(int step) {
    int checked = kRows;
    for (int r = 0; r < kRows; ++r) {
        if (MusicSelUi::IsPushed({"musicSel_%d", r})) {
            checked = r;
            break;
        }
    }
    int n = checked - step;
    if (n < 0 || n >= kRows) {
        return;
    }
    // Looks upwards for a filled row. With rows 0 to 4 filled and row 4 checked, step -1 aims at
    // 5, falls back to 4, and stops below because 4 is already checked.
    while (n >= 0 && !IsEnabled(Named("musicSel_%d", n))) {
        --n;
    }
    if (n < 0 || MusicSelUi::IsPushed({"musicSel_%d", n})) {
        return;
    }
    ClickRow(n);
}

void CMusicSelDlg::OnMusicTypeClick(uintptr_t, uintptr_t sender, uintptr_t) {
    ClickTab(BrowserControlNumber(sender, "musictype_"));
}

void CMusicSelDlg::ClickTab(int tab) {
    if (tab < 0 || tab >= kTabs) {
        return;
    }
    const bool changed = tab != m_musicType;
    // Done before the early return, so clicking the current tab again leaves its button checked.
    CheckOnlyTab(tab);
    m_musicType = tab;
    const bool normalSongs = m_subMode != kSubModeMoveUp && m_subMode != kSubModeDrum;
    // Clicking the current tab again does nothing for normal songs outside mode 1. In mode 1,
    // MoveUp and drum, the list is rebuilt from its first page.
    if (!changed && m_mode != 1 && normalSongs) {
        return;
    }
    static const MusicSelUi::Name<Ctl2D::CCtlButton> kDifficulties[] = {"easy", "normal", "hard"};
    // Takes the difficulty back from the buttons: the first one both enabled and pushed wins, and
    // with none m_difficulty keeps its value.
    for (int d = 0; d < 3; ++d) {
        if (IsEnabled(kDifficulties[d].Text()) && MusicSelUi::IsPushed(kDifficulties[d])) {
            m_difficulty = static_cast<uint8_t>(d);
            break;
        }
    }
    if (normalSongs && tab >= 3) {
        m_musicCount = TabCount(tab);
    }
    m_pageStart = 0;
    // Must precede ClickRow, which skips a song that is already shown. The reset makes the first
    // row load even if it is the same song as before.
    m_shownSong = -1;
    ClickRow(0);
    ShowMusicPage(m_difficulty, 0);
    RefreshPageLabels();
    for (int r = 0; r < kRows; ++r) {
        if (MusicSelUi::IsPushed({"musicSel_%d", r})) {
            SetScrollPos(r);
            break;
        }
    }
}

void CMusicSelDlg::OnDifficultyClick(uintptr_t, uintptr_t sender, uintptr_t) {
    const std::string name = SenderName(sender);
    int value = -1;
    if (m_subMode == kSubModeMoveUp) {
        value = name == "moveupeasy" ? 0 : name == "moveupnormal" ? 1 : -1;
        if (value >= 0) {
            MusicSelUi::SetPushed("moveupeasy", value == 0);
            MusicSelUi::SetPushed("moveupnormal", value == 1);
        }
    } else {
        value = name == "easy" ? 0 : name == "normal" ? 1 : name == "hard" ? 2 : -1;
        if (value >= 0) {
            MusicSelUi::SetPushed("easy", value == 0);
            MusicSelUi::SetPushed("normal", value == 1);
            MusicSelUi::SetPushed("hard", value == 2);
        }
    }
    // A name that does not belong to the current sub mode changes neither the buttons nor the
    // stored difficulty.
    if (value < 0) {
        return;
    }
    m_difficulty = static_cast<uint8_t>(value);
    if (g_pRoomMgr != nullptr) {
        g_pRoomMgr->songDlgDifficulty = m_difficulty;
    }
    if (m_subMode == kSubModeMoveUp) {
        ShowGameModePicture();
    }
    // Stays on the same page but redraws it, since levels and lengths depend on the difficulty.
    // The details are refreshed as well, because m_keepDetails is off here.
    ShowMusicPage(m_difficulty, m_pageStart);
}

void CMusicSelDlg::OnPrevPageClick(uintptr_t, uintptr_t, uintptr_t) {
    // Steps back only by a whole page: a start of 14 goes to 0, and 0 stays 0. The page is redrawn
    // in either case.
    if (m_pageStart - kRows >= 0) {
        m_pageStart -= kRows;
    }
    m_keepDetails = true;
    ShowMusicPage(m_difficulty, m_pageStart);
    // Must be switched off again, or later tab and difficulty changes would keep the details of
    // the old song.
    m_keepDetails = false;
    RefreshPageLabels();
}

void CMusicSelDlg::OnNextPageClick(uintptr_t, uintptr_t, uintptr_t) {
    // Advances only if the next page would hold at least one song: with 28 songs, a start of 14 is
    // the last page, since 28 is not below 28.
    if (m_pageStart + kRows < TabCount(m_musicType)) {
        m_pageStart += kRows;
    }
    m_keepDetails = true;
    ShowMusicPage(m_difficulty, m_pageStart);
    m_keepDetails = false;
    RefreshPageLabels();
}
