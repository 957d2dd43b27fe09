/*
 * Runs the jukebox window, where a library page and a playlist page share one place and SetView
 * shows one of them. The library is the dialog's own list of song ids, while the playlist belongs
 * to CDancerCore and is read from it whenever rows are filled. The chosen songs are kept as ids
 * apart from the list rows, so a choice survives turning the page. Buttons arrive through
 * OnCommand, row changes through OnItemChanged, and a timer moves the progress bar. Without a core
 * the playlist counts as empty and playback commands do nothing.
 */
#include "companion/SongListDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "companion/CompanionConfig.h"
#include "companion/DancerCore.h"
#include "companion/DataPack.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundHandle.h"
#include "sound/SoundMgr.h"
#include "system/Kernel.h"

namespace {

constexpr const char* kSongListFolder = "UI_Mini/SongListDlg/";
constexpr uint32_t kSelected = COwnerDrawList::LVIS_SELECTED;
constexpr uint32_t kFocused = COwnerDrawList::LVIS_FOCUSED;
// The template's place of the progress bar (dialog units 15, 247, 116 x 9) at 8-point
// "MS Shell Dlg" (6 x 13 base units): below the window, unseen.
constexpr plat::canvas::Rect kProgressPlace{15 * 6 / 4, 247 * 13 / 8, 116 * 6 / 4, 9 * 13 / 8};

// One row of the button table in OnInitDialog. The size is missing because it comes from the
// picture; region asks for the button's region to be taken from the picture too.
struct ButtonPlace {
    int id;
    const char* skin;
    uint32_t mode;
    int x, y;
    bool region;
};

std::string SongListPath(const char* name) {
    return std::string(kSongListFolder) + name;
}

plat::canvas::TextStyle WhiteText12() {
    plat::canvas::TextStyle style;
    style.points = 12.0;
    style.colour = 0xFFFFFFFFu;
    return style;
}

CDancerCore* JukeboxCore() {
    return CDancerCore::GetInstance();
}

// Removes every occurrence of the id, not just the first.
void RemoveSong(std::vector<int32_t>& list, int32_t id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

bool Has(const std::vector<int32_t>& list, int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

CSongListDlg::CSongListDlg() : CModelessDialog(kWidth, kHeight) {}

// The core and the network handler can call into this dialog, so both are detached before it goes.
// The receiver is removed only if OnInitDialog added it, using a delegate made from the same
// object and method.
CSongListDlg::~CSongListDlg() {
    if (CDancerCore* core = JukeboxCore()) {
        core->SetJukebox(nullptr);
    }
    if (m_handlerAdded && g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->m_receivers.Remove(
            MakeMemberDelegate(this, &CSongListDlg::OnNetDelivery));
    }
    CDataPack::DeleteTempFile(m_listBackground);
}

// Joins the modes' lists in the order first met, each song once: lists 5, 7 and 7, 2 give 5, 7, 2.
// Library paging follows this order.
std::vector<int32_t> CSongListDlg::BuildLibrary(const ServerConfigImage& config) {
    std::vector<int32_t> library;
    for (const ServerModeLists& mode : config.modes) {
        for (uint32_t id : mode.a) {
            const auto song = static_cast<int32_t>(id);
            if (!Has(library, song)) {
                library.push_back(song);
            }
        }
    }
    return library;
}

// Works only once OnInitDialog has added the controls, and only for the id of a button: neither a
// missing control nor another type is checked.
COwnerDrawButton& CSongListDlg::Button(int id) {
    return *static_cast<COwnerDrawButton*>(GetDlgItem(id));
}

// Controls are added and placed first, then the lists are set up, then filled. SetView comes after
// that because it shows and hides controls that must already belong to the dialog.
bool CSongListDlg::OnInitDialog() {
    m_checkBg = LoadPackImage(SongListPath("SongList_CheckBg.png").c_str());
    m_moneyBg = LoadPackImage(SongListPath("SongList_MoneyBg.png").c_str());
    m_pageBg = LoadPackImage(SongListPath("SongList_PageBg.png").c_str());
    m_dialogBg = LoadPackImage(SongListPath("SongList_DlgBg.png").c_str());
    m_checkFg = LoadPackImage(SongListPath("SongList_CheckFg.png").c_str());
    m_checkMask = LoadPackImage(SongListPath("SongList_CheckMask.png").c_str());
    // The rows must stand in the same order as the pointers in controls below, as the two are
    // paired by index. Library and playlist buttons share positions, since only one set is visible
    // at a time.
    const ButtonPlace buttons[] = {
        {IDC_CLOSE, "SongList_Close", COwnerDrawButton::Push, 342, 12, false},
        {IDC_LIBRARY_TAB, "SongList_CheckLib", COwnerDrawButton::Check, 3, 35, true},
        {IDC_PLAYLIST_TAB, "SongList_CheckList", COwnerDrawButton::Check, 66, 35, true},
        {IDC_ALL_LIBRARY, "SongList_Check", COwnerDrawButton::Check, 348, 251, false},
        {IDC_ALL_PLAYLIST, "SongList_Check", COwnerDrawButton::Check, 348, 251, false},
        {IDC_LIBRARY_PREV, "SongList_Pre", COwnerDrawButton::Push, 10, 255, false},
        {IDC_LIBRARY_NEXT, "SongList_Next", COwnerDrawButton::Push, 71, 255, false},
        {IDC_PLAYLIST_PREV, "SongList_Pre", COwnerDrawButton::Push, 10, 255, false},
        {IDC_PLAYLIST_NEXT, "SongList_Next", COwnerDrawButton::Push, 71, 255, false},
        {IDC_ADD, "SongList_Add", COwnerDrawButton::Push, 99, 256, true},
        {IDC_DELETE, "SongList_Del", COwnerDrawButton::Push, 99, 256, true},
        {IDC_PLAY, "SongList_Play", COwnerDrawButton::Push, 305, 271, true},
        {IDC_STOP, "SongList_Stop", COwnerDrawButton::Push, 338, 271, true},
        {IDC_REPEAT, "SongList_Check", COwnerDrawButton::Check, 242, 251, false},
        {IDC_RANDOM, "SongList_Check", COwnerDrawButton::Check, 307, 251, false},
    };
    COwnerDrawButton* controls[] = {&m_close, &m_libraryTab, &m_playlistTab, &m_allLibrary,
                                    &m_allPlaylist, &m_libraryPrev, &m_libraryNext,
                                    &m_playlistPrev, &m_playlistNext, &m_add, &m_delete,
                                    &m_play, &m_stop, &m_repeat, &m_random};
    // The lists are added before the buttons, so they are drawn beneath them and come earlier in
    // the Tab order.
    AddControl(&m_libraryList, IDC_LIBRARY);
    AddControl(&m_playlistList, IDC_PLAYLIST);
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const ButtonPlace& b = buttons[i];
        COwnerDrawButton& button = *controls[i];
        AddControl(&button, b.id);
        // The pictures must be loaded first: the button's size and its region are both taken from
        // them.
        button.LoadImages(SongListPath(b.skin).c_str(), "png", b.mode);
        int w = 0, h = 0;
        button.GetImageSize(&w, &h);
        button.MoveWindow(b.x, b.y, w, h);
        if (b.region) {
            button.SetRegionFromImage();
        }
    }
    AddControl(&m_progress, IDC_PROGRESS);
    m_progress.MoveWindow(kProgressPlace.x, kProgressPlace.y, kProgressPlace.w, kProgressPlace.h);
    // Disabled, so that clicks on the bar are not passed to it; it only displays.
    m_progress.EnableWindow(false);
    if (CDataPack* pack = CDataPack::GetInstance()) {
        // The lists take their background by file name, so the picture is unpacked to a temporary
        // file before they are set up. The destructor deletes that file.
        pack->ExtractToTempFile(SongListPath("SongList_ListBg.jpg").c_str(), m_listBackground,
                                sizeof m_listBackground);
    }
    const char* headings[] = {"序号", "名称", "长度", "演唱者"};
    // The widths add up to 357, the width of the lists.
    const int widths[] = {42, 149, 45, 121};
    for (COwnerDrawList* list : {&m_libraryList, &m_playlistList}) {
        list->MoveWindow(10, 87, 357, 156);
        list->SetBkImageFile(m_listBackground);
        list->SetCheckImage(SongListPath("SongList_ListCheckMask.jpg").c_str());
        list->SetCheckedImage(SongListPath("SongList_ListCheckFg.png").c_str());
        for (int c = 0; c < 4; ++c) {
            list->InsertColumn(c, plat::Gbk(headings[c]), widths[c]);
        }
        // "00′24″" is wider than 45 pixels at the list's font.
        list->SetColumnFit(2, true);
    }
    // The handlers are in place before the first page is filled, so row changes are followed from
    // the start.
    m_libraryList.onItemChanged = [this](int row, uint32_t o, uint32_t n) {
        OnItemChanged(true, row, o, n);
    };
    m_playlistList.onItemChanged = [this](int row, uint32_t o, uint32_t n) {
        OnItemChanged(false, row, o, n);
    };
    // A library given from outside takes precedence over the one built from the server's
    // configuration.
    if (m_hasGiven) {
        m_library = m_libraryGiven;
    } else if (zaz::CClientConfig* config = zaz::CClientConfig::GetInstance()) {
        m_library = BuildLibrary(config->GetServerConfig());
    }
    const auto librarySize = static_cast<int32_t>(m_library.size());
    m_libraryPages = (librarySize + 10) / kPageSize;
    // The page number never exceeds the page count, so a library without pages shows 0. The
    // playlist, by contrast, counts at least one page even when empty.
    m_libraryPage = std::min(1, m_libraryPages);
    m_playlistPage = 1;
    m_playlistPages = std::max(1, (PlaylistSize() + 10) / kPageSize);
    ShowLibraryPage();
    ShowPlaylistPage();
    if (CDancerCore* core = JukeboxCore()) {
        // The boxes start from the core's settings; later clicks carry their state back to the
        // core in OnCommand.
        m_random.SetCheck(core->GetRandomPlay());
        m_repeat.SetCheck(core->GetRepeatPlay());
    }
    // Sets the bar once now, so it need not wait for the first timer message.
    UpdateProgress();
    plat::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs);
    plat::SetWindowTitle(GetSafeHwnd(), "Zazevav jukebox"); // other programs find it so
    m_libraryTab.SetCheck(1);
    m_playlistTab.SetCheck(0);
    SetView(m_view);
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->m_receivers.Append(
            MakeMemberDelegate(this, &CSongListDlg::OnNetDelivery));
        // Remembered for the destructor, which must not remove a receiver that was never added.
        m_handlerAdded = true;
    }
    return true;
}

int32_t CSongListDlg::PlaylistSize() const {
    CDancerCore* core = JukeboxCore();
    return core != nullptr ? core->GetPlaylistCount() : 0;
}

// start is the list index of the page's first row and serves only the shown number: start 20 and
// row 3 give "024". The row itself counts from 0 within the list control.
void CSongListDlg::FillRow(COwnerDrawList& list, int row, int32_t start, int32_t songId) {
    SongRecord record;
    if (g_pSongMgr != nullptr) {
        g_pSongMgr->CopySong(songId, &record, 1);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%03d", start + row + 1);
    list.InsertItem(row, number);
    list.SetItemText(row, 1, std::string(record.GetText(SongRecord::kSongName)).c_str());
    uint32_t seconds = 0;
    // Copied byte by byte because the length sits at an offset in a raw record and need not be
    // aligned.
    std::memcpy(&seconds, record.bytes + SongRecord::kSongLengthOffset, sizeof seconds);
    char length[32];
    // 84 seconds become 01′24″. The pattern is converted to GBK like the other texts of the list.
    std::snprintf(length, sizeof length, plat::Gbk("%02d′%02d″"), static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    list.SetItemText(row, 2, length);
    list.SetItemText(row, 3, std::string(record.GetText(SongRecord::kProducer)).c_str());
}

// Rebuilds the rows from m_libraryStart; the last page stops at the end of the library.
void CSongListDlg::ShowLibraryPage() {
    m_libraryList.DeleteAllItems();
    for (int row = 0; row < kPageSize; ++row) {
        const std::size_t index = static_cast<std::size_t>(m_libraryStart + row);
        if (index >= m_library.size()) {
            break;
        }
        FillRow(m_libraryList, row, m_libraryStart, m_library[index]);
        // New rows know nothing of earlier choices, so the selection is restored from the chosen
        // ids. If this comes back to OnItemChanged, the id is already there and is not added
        // twice.
        if (Has(m_chosenLibrary, m_library[index])) {
            m_libraryList.SetItemState(row, kSelected, kSelected);
        }
    }
    Invalidate();
}

void CSongListDlg::ShowPlaylistPage() {
    m_playlistList.DeleteAllItems();
    CDancerCore* core = JukeboxCore();
    for (int row = 0; row < kPageSize && core != nullptr; ++row) {
        const int32_t index = m_playlistStart + row;
        // The count is asked for on each row, since the playlist belongs to the core and not to
        // this dialog.
        if (index >= core->GetPlaylistCount()) {
            break;
        }
        const int32_t song = core->GetPlaylistEntry(index);
        FillRow(m_playlistList, row, m_playlistStart, song);
        if (Has(m_chosenPlaylist, song)) {
            m_playlistList.SetItemState(row, kSelected, kSelected);
        }
    }
    Invalidate();
}

// Turns to the page that holds the given playlist index, starting at a whole multiple of the page
// size. A negative index leaves the page as it is.
void CSongListDlg::ShowPlaylistPageOf(int32_t index) {
    if (index < 0) {
        return;
    }
    const int32_t page = index / kPageSize;
    m_playlistStart = page * kPageSize;
    m_playlistPage = page + 1;
    ShowPlaylistPage();
}

// Looks for the song on the shown page only. An id of -1 leaves the present highlight alone, while
// a song that is not on this page passes -1 to the list.
void CSongListDlg::HighlightPlaying(int32_t songId) {
    if (songId == -1) {
        return;
    }
    CDancerCore* core = JukeboxCore();
    int found = -1;
    for (int row = 0; row < kPageSize && core != nullptr; ++row) {
        if (core->GetPlaylistEntry(m_playlistStart + row) == songId) {
            found = row;
            break;
        }
    }
    m_playlistList.SetHighlightItem(found);
}

// Keeps the chosen ids in step with the rows' selected and focused bits. The row is turned into a
// song through the page's start, and rows without a song are ignored. At the end the select-all
// box is ticked exactly when the number of chosen songs equals the size of the whole list, not of
// the page.
void CSongListDlg::OnItemChanged(bool library, int row, uint32_t oldState, uint32_t newState) {
    std::vector<int32_t>& chosen = library ? m_chosenLibrary : m_chosenPlaylist;
    COwnerDrawList& list = library ? m_libraryList : m_playlistList;
    int32_t song = -1;
    int32_t size = 0;
    if (library) {
        const std::size_t index = static_cast<std::size_t>(m_libraryStart + row);
        song = index < m_library.size() ? m_library[index] : -1;
        size = static_cast<int32_t>(m_library.size());
    } else if (CDancerCore* core = JukeboxCore()) {
        song = core->GetPlaylistEntry(m_playlistStart + row);
        size = core->GetPlaylistCount();
    }
    if (song < 0) {
        return;
    }
    // The dialog's own selections (select-all, a page refilled) come without a press:
    // there the focus bit is no user's choice, and a focused row selected by them would
    // otherwise throw away the songs chosen with it.
    const uint32_t seen = list.InPress() ? kSelected | kFocused : kSelected;
    oldState &= seen;
    newState &= seen;
    const bool wasSelectedOnly = oldState == kSelected;
    const bool isSelectedOnly = newState == kSelected;
    // A press that newly selects and focuses a row. Without Ctrl it starts a new choice and drops
    // the earlier one, including songs on other pages.
    if (newState == (kSelected | kFocused) && !wasSelectedOnly) {
        if (!list.CtrlHeld()) {
            chosen.clear();
        }
        chosen.push_back(song);
    } else if (oldState == 0 && isSelectedOnly) {
        if (!Has(chosen, song)) {
            chosen.push_back(song);
            std::sort(chosen.begin(), chosen.end());
        }
    } else if (wasSelectedOnly && newState == 0) {
        RemoveSong(chosen, song);
    }
    (library ? m_allLibrary : m_allPlaylist).SetCheck(static_cast<int32_t>(chosen.size()) == size ? 1 : 0);
}

// Works on the whole library or playlist, though only the rows of the shown page change visibly.
void CSongListDlg::OnSelectAll(bool library) {
    std::vector<int32_t>& chosen = library ? m_chosenLibrary : m_chosenPlaylist;
    COwnerDrawList& list = library ? m_libraryList : m_playlistList;
    COwnerDrawButton& box = library ? m_allLibrary : m_allPlaylist;
    // Emptied before the rows are cleared, so any removals reported by OnItemChanged find nothing
    // left to do.
    chosen.clear();
    if (box.GetCheck() == 0) {
        for (int row = 0; row < kPageSize; ++row) {
            list.SetItemState(row, 0, kSelected);
        }
        return;
    }
    // The ids are filled in before the rows are selected, so OnItemChanged finds each one present
    // and adds none again.
    if (library) {
        chosen = m_library;
    } else if (CDancerCore* core = JukeboxCore()) {
        for (int32_t i = 0; i < core->GetPlaylistCount(); ++i) {
            chosen.push_back(core->GetPlaylistEntry(i));
        }
    }
    for (int row = 0; row < kPageSize; ++row) {
        list.SetItemState(row, kSelected, kSelected);
    }
    // OnItemChanged sets this box as well while the rows change; setting it last makes the tick
    // final.
    box.SetCheck(1);
}

// Used after songs were added or deleted. Unlike ShowPlaylistPage it enters the whole playlist, so
// i is both row and index and the start is 0. The choice is dropped because its songs may be gone
// from the playlist.
void CSongListDlg::RefillPlaylist() {
    m_playlistList.DeleteAllItems();
    CDancerCore* core = JukeboxCore();
    const int32_t count = core != nullptr ? core->GetPlaylistCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        FillRow(m_playlistList, i, 0, core->GetPlaylistEntry(i));
    }
    m_chosenPlaylist.clear();
    m_allPlaylist.SetCheck(0);
    m_playlistPage = 1;
    m_playlistStart = 0;
    m_playlistPages = std::max(1, (count + 10) / kPageSize);
    Invalidate();
}

// In the playlist view the first chosen song is played and the playlist stays as it is. In the
// library view the first chosen song replaces the whole playlist; further chosen songs are not
// added.
void CSongListDlg::OnPlay() {
    CDancerCore* core = JukeboxCore();
    if (core == nullptr) {
        return;
    }
    if (m_view == 1) {
        if (!m_chosenPlaylist.empty()) {
            core->RequestPlaySong(m_chosenPlaylist.front(), 1);
        }
        return;
    }
    if (m_chosenLibrary.empty()) {
        return;
    }
    const int32_t song = m_chosenLibrary.front();
    // The core's playlist is rebuilt before the request, so the song is already its entry when it
    // is asked to play.
    core->ClearPlaylist();
    core->AddToPlaylist(song);
    m_playlistList.DeleteAllItems();
    FillRow(m_playlistList, 0, 0, song);
    m_chosenPlaylist.clear();
    m_allPlaylist.SetCheck(0);
    m_playlistStart = 0;
    m_playlistPage = 1;
    m_playlistPages = 1;
    core->RequestPlaySong(song, 1);
}

void CSongListDlg::OnCommand(int id) {
    CDancerCore* core = JukeboxCore();
    // Both sizes are taken once, before any command runs; the paging checks below rely on them,
    // while adding and deleting recount in RefillPlaylist.
    const auto librarySize = static_cast<int32_t>(m_library.size());
    const int32_t playlistSize = PlaylistSize();
    switch (id) {
    case IDC_CLOSE:
        ShowWindow(false);
        break;
    case IDC_PLAY:
        OnPlay();
        break;
    case IDC_STOP:
        if (core != nullptr) {
            core->StopSong();
        }
        break;
    case IDC_LIBRARY_TAB:
        // The tabs are check buttons, so both are set explicitly. That makes them a pair with one
        // always on, even when the active tab is clicked again.
        m_libraryTab.SetCheck(1);
        m_playlistTab.SetCheck(0);
        SetView(0);
        break;
    case IDC_PLAYLIST_TAB:
        m_libraryTab.SetCheck(0);
        m_playlistTab.SetCheck(1);
        SetView(1);
        break;
    case IDC_ALL_LIBRARY:
        OnSelectAll(true);
        break;
    case IDC_ALL_PLAYLIST:
        OnSelectAll(false);
        break;
    case IDC_LIBRARY_PREV:
        if (librarySize >= kPageSize && m_libraryStart >= 1) {
            // The last page may start off a page boundary, so a full step back could fall below 0.
            m_libraryStart = std::max(0, m_libraryStart - kPageSize);
            --m_libraryPage;
            ShowLibraryPage();
        }
        break;
    case IDC_LIBRARY_NEXT:
        if (librarySize >= kPageSize && m_libraryStart < librarySize - kPageSize) {
            // The last page is drawn back to stay full. Taking 10 rows a page and 25 songs, the
            // starts run 0, 10, 15, and going back 5, 0, while the page number still goes 1, 2, 3,
            // 2, 1.
            m_libraryStart = std::min(librarySize - kPageSize, m_libraryStart + kPageSize);
            ++m_libraryPage;
            ShowLibraryPage();
        }
        break;
    case IDC_PLAYLIST_PREV:
        if (playlistSize >= kPageSize && m_playlistStart >= 1) {
            m_playlistStart = std::max(0, m_playlistStart - kPageSize);
            --m_playlistPage;
            ShowPlaylistPage();
            // The rows were just rebuilt, so the playing song must be looked up again on this
            // page.
            HighlightPlaying(core != nullptr ? core->GetCurrentSongId() : -1);
        }
        break;
    case IDC_PLAYLIST_NEXT:
        if (playlistSize >= kPageSize && m_playlistStart < playlistSize - kPageSize) {
            m_playlistStart = std::min(playlistSize - kPageSize, m_playlistStart + kPageSize);
            ++m_playlistPage;
            ShowPlaylistPage();
            HighlightPlaying(core != nullptr ? core->GetCurrentSongId() : -1);
        }
        break;
    case IDC_ADD:
        if (core != nullptr) {
            // The library's choice is kept afterwards; only the playlist's choice is reset by the
            // refill.
            for (int32_t song : m_chosenLibrary) {
                core->AddToPlaylist(song);
            }
        }
        RefillPlaylist();
        break;
    case IDC_DELETE:
        if (core != nullptr) {
            // The loop walks a copy, so a change to the chosen songs during the removals cannot
            // upset it.
            for (int32_t song : std::vector<int32_t>(m_chosenPlaylist)) {
                core->RemoveFromPlaylist(song);
            }
        }
        RefillPlaylist();
        break;
    case IDC_RANDOM:
        if (core != nullptr) {
            core->SetRandomPlay(static_cast<uint8_t>(m_random.GetCheck()));
        }
        break;
    case IDC_REPEAT:
        if (core != nullptr) {
            core->SetRepeatPlay(static_cast<uint8_t>(m_repeat.GetCheck()));
        }
        break;
    default:
        break;
    }
}

// Controls that serve both views, such as the tabs, play, stop and close, are not in either list
// and stay as they are.
void CSongListDlg::SetView(uint32_t view) {
    m_view = view;
    const bool library = view == 0;
    for (CSkinControl* c : std::initializer_list<CSkinControl*>{
             &m_libraryList, &m_allLibrary, &m_libraryPrev, &m_libraryNext, &m_add}) {
        c->ShowWindow(library);
    }
    for (CSkinControl* c : std::initializer_list<CSkinControl*>{
             &m_playlistList, &m_allPlaylist, &m_playlistPrev, &m_playlistNext, &m_delete,
             &m_random, &m_repeat, &m_progress}) {
        c->ShowWindow(!library);
    }
    Invalidate();
}

// A song counts as playing only with a sound handle, a core and a current id of 0 or more.
// Otherwise range and position are both 0, which clears the remains of the last song.
void CSongListDlg::UpdateProgress() {
    CSoundHandle* song = g_pSoundMgr != nullptr ? g_pSoundMgr->songHandle : nullptr;
    const bool playing = song != nullptr && JukeboxCore() != nullptr && JukeboxCore()->GetCurrentSongId() >= 0;
    // The range goes in before the position, so that the position is set against the current
    // song's length. Both are scaled by 1000 and so stay comparable.
    m_progress.SetRange(0, playing ? song->GetLength() * 1000 : 0);
    m_progress.SetPos(playing ? song->GetPosition() * 1000 : 0);
}

void CSongListDlg::OnTimer(uint32_t id) {
    if (id == kTimerId) {
        UpdateProgress(); // drawn only while the window is shown
    }
}

void CSongListDlg::OnNetDelivery(CMsg* msg) {
    if (msg != nullptr) {
        OnNetMessage(*msg);
    }
}

void CSongListDlg::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 3805) {
        // A redraw is enough, because OnPaint asks the core for the number each time.
        Invalidate(); // the coupon counter
    }
}

int64_t CSongListDlg::OnHitTest(int x, int y) {
    (void)x;
    (void)y;
    // The whole bare surface drags the window. Presses on controls do not get here, since
    // MouseMessage deals with them first.
    return HTCAPTION;
}

// Draws the ground beneath the controls, which Render adds afterwards. The background covers the
// whole window, so the texts must follow it.
void CSongListDlg::OnPaint(plat::canvas::ICanvas& canvas) {
    canvas.DrawImage(m_dialogBg.get(), {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight});
    const plat::canvas::TextStyle text = WhiteText12();
    // 16 bytes hold any 32-bit number with its sign and the closing zero; the buffer is reused for
    // each text.
    char number[16];
    std::snprintf(number, sizeof number, "%d", m_view == 0 ? m_libraryPage : m_playlistPage);
    canvas.DrawTextAt(number, 33 + 1, 245 + 15, text);
    std::snprintf(number, sizeof number, "%d", m_view == 0 ? m_libraryPages : m_playlistPages);
    canvas.DrawTextAt(number, 33 + 22, 245 + 15, text);
    CDancerCore* core = JukeboxCore();
    std::snprintf(number, sizeof number, "%u", core != nullptr ? core->GetCoupons() : 0u);
    canvas.DrawTextAt(number, 238 + 1, 41, text);
    // The picture follows the view, as the repeat and random boxes over it are shown only with the
    // playlist. A picture that did not load gives an empty source rectangle instead of reading its
    // size through null.
    const plat::canvas::Image* check = m_view == 1 ? m_checkFg.get() : m_checkMask.get();
    canvas.DrawImage(check, {191, 250, 126, 11},
                     {0, 0, check != nullptr ? check->Width() : 0, check != nullptr ? check->Height() : 0});
}
