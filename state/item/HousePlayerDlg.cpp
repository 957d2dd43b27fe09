/*
 * Builds the tabs' song lists when the dialog opens, draws one page of the active list into the
 * slots and plays the song picked there. Tabs hold song ids, and FillPage fetches each record
 * again through housesongs. A click finds its slot from the sender's name, and tab.first plus that
 * slot is the index into the list. m_position keeps such an index, while m_selected keeps the song
 * id that PlaySelected reads, whether a click or a key message starts it. The mobile link only
 * begins a fade; Update changes the state once it is done.
 */
#include "state/item/HousePlayerDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/dialog/DialogClose.h"
#include "state/item/HouseSongs.h"
#include "state/item/ItemControls.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/StateMgr.h"
#include "system/TextureMgr.h"

namespace {

using HousePlayerUi = screenui::Controls<driven::kHousePlayer>;

constexpr const char* kPlayerWho = "CHousePlayerDlg";
// State number that Update passes to ChangeState after the mobile link's fade.
constexpr uint32_t kWebState = 16;
// The two blocks form one pair in message 2070, 8 + 512 = 520 bytes together.
constexpr std::size_t kKeyBlock = 8;
constexpr std::size_t kHeadBlock = 512;
// Tab buttons by tab index (all, recent, favourite, hot, recommended).
const HousePlayerUi::Name<Ctl2D::CCtlButton> kTabButtons[] = {
    "AllMusic", "RecentMusic", "FavoriteMusic", "HotMusic", "RecommendMusic"};

// Visibility and enabling change together, so a hidden slot button is also disabled.
void ShowButton(const std::string& name, bool on) {
    screenui::Show(name, on);
    screenui::Enable(name, on);
}

// Rounds the page count up: 9 songs give (9 + 3) / 4 = 3 pages. An empty list gives 0 pages and
// page 0, which SongsOnPage and the page buttons rely on. tab.first is left alone.
void PagesFor(CHousePlayerDlg::SongTab& tab) {
    const auto n = static_cast<int32_t>(tab.songs.size());
    tab.pages = (n + CHousePlayerDlg::kSlots - 1) / CHousePlayerDlg::kSlots;
    tab.page = tab.pages > 0 ? 1 : 0;
}

std::string Joined(const uint32_t (&v)[3]) {
    // Three numbers of up to 10 digits, two slashes and the terminator need 33 bytes, so 48 is
    // enough.
    char text[48];
    std::snprintf(text, sizeof text, "%u/%u/%u", v[0], v[1], v[2]);
    return text;
}

} // namespace

CHousePlayerDlg::CHousePlayerDlg() {
    m_fade = true;
    m_rotation = true;
    m_scale = true;
}

// Undoes what the dialog still holds: the paused background music, the slot icons, the dialog
// screen and the playing song. Each global manager is tested first because it may already be gone.
CHousePlayerDlg::~CHousePlayerDlg() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBgm(false);
    }
    for (uint32_t& icon : m_icons) {
        if (icon != 0 && g_pTextureMgr != nullptr) {
            g_pTextureMgr->ReleaseTexture(icon);
        }
        icon = 0;
    }
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
    }
    m_sound.Stop();
}

void CHousePlayerDlg::OnEscape() {
    CloseDialog(*this);
}

bool CHousePlayerDlg::SongFile(std::string_view name, char (&out)[32]) {
    out[0] = '\0';
    // The four characters cut off are replaced by the four of ".ogg", so the length stays the
    // same: names of 5 to 31 characters pass, leaving one byte for the terminator.
    if (name.size() < 5 || name.size() - 4 + 4 >= sizeof out) {
        return false;
    }
    const std::string_view stem = name.substr(0, name.size() - 4);
    // The stem is appended to the "music\\" folder, and a separator, a colon or ".." could lead
    // out of it.
    if (stem.find_first_of("\\/:") != std::string_view::npos ||
        stem.find("..") != std::string_view::npos) {
        return false;
    }
    // A string_view has no terminator of its own, so the precision limits the copy to the stem:
    // "song1.abc" becomes "song1.ogg".
    std::snprintf(out, sizeof out, "%.*s.ogg", static_cast<int>(stem.size()), stem.data());
    return true;
}

int32_t CHousePlayerDlg::SongsOnPage(const SongTab& tab) {
    if (tab.pages == 0) {
        return 0;
    }
    if (tab.page < tab.pages) {
        return kSlots;
    }
    if (tab.page == tab.pages) {
        // The last page holds what the full pages before it leave over: 10 songs on 3 pages give
        // 10 - 4 * 2 = 2.
        return static_cast<int32_t>(tab.songs.size()) - kSlots * (tab.pages - 1);
    }
    return 0;
}

// Opens the layout, binds the controls, builds every list but the favourites from local data and
// draws the first page. The full list has to come first, because the other lists are picked out of
// it.
void CHousePlayerDlg::Initialize() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    // The archive is selected before the layout is opened from it.
    SetCurrentArc("Datas\\UI.bin");
    g_pZorUIMgr->OpenDialogScreen(kLayout, true);
    BindCloseButton(screenui::Find("Close"), *this);
    screenui::Bind("PageUp", 2, MakeMemberDelegate(this, &CHousePlayerDlg::OnPageUp));
    screenui::Bind("PageDown", 2, MakeMemberDelegate(this, &CHousePlayerDlg::OnPageDown));
    for (int t = 0; t < kTabs; ++t) {
        screenui::Bind(kTabButtons[t].Text(), 2,
                       MakeMemberDelegate(this, &CHousePlayerDlg::OnTabSelect));
        HousePlayerUi::SetPushed(kTabButtons[t], t == kAll);
    }
    for (int n = 1; n <= kSlots; ++n) {
        screenui::Bind(screenui::Named("playmusic%d", n), 2,
                       MakeMemberDelegate(this, &CHousePlayerDlg::OnPlayClick));
        screenui::Bind(screenui::Named("stopmusic%d", n), 2,
                       MakeMemberDelegate(this, &CHousePlayerDlg::OnStopClick));
        screenui::Bind(screenui::Named("mobile%d", n), 2,
                       MakeMemberDelegate(this, &CHousePlayerDlg::OnMobileClick));
    }
    // The loops below only append, so the lists must start empty.
    for (SongTab& tab : m_tabs) {
        tab = SongTab{};
    }
    for (uint32_t id : housesongs::ServerSongs()) {
        m_tabs[kAll].songs.push_back(static_cast<int32_t>(id));
    }
    PagesFor(m_tabs[kAll]);
    const uint32_t device = g_pRoomMgr != nullptr ? g_pRoomMgr->deviceList : 1;
    if (g_pSongMgr != nullptr) {
        // Ties a tab to the song manager's count and copy functions for one list, so that a single
        // loop serves all three lists.
        struct Walk {
            int tab;
            uint32_t (CSongMgr::*count)(uint32_t) const;
            int32_t (CSongMgr::*copy)(uint32_t, SongRecord*, uint32_t) const;
        };
        const Walk walks[] = {{kRecent, &CSongMgr::GetCountA, &CSongMgr::CopySongA},
                              {kHot, &CSongMgr::GetCountB, &CSongMgr::CopySongB},
                              {kRecommended, &CSongMgr::GetCountC, &CSongMgr::CopySongC}};
        // Goes through the full list on the outside, so the three tabs keep its order and not the
        // order of the manager's own lists. A song that a list names twice is added twice.
        for (int32_t index : m_tabs[kAll].songs) {
            const SongRecord song = housesongs::Copy(index);
            for (const Walk& w : walks) {
                const uint32_t count = (g_pSongMgr->*w.count)(device);
                for (uint32_t p = 0; p < count; ++p) {
                    SongRecord listed;
                    (g_pSongMgr->*w.copy)(p, &listed, device);
                    // The manager's entries are full records without an id, so they are matched by
                    // song number, and the id from the full list is what gets stored.
                    if (listed.IsAvailable() && listed.GetSongNumber() == song.GetSongNumber()) {
                        m_tabs[static_cast<std::size_t>(w.tab)].songs.push_back(index);
                    }
                }
            }
        }
    }
    // Page counts depend on the final list sizes, so they are worked out after the walk.
    PagesFor(m_tabs[kRecent]);
    PagesFor(m_tabs[kHot]);
    PagesFor(m_tabs[kRecommended]);
    m_tab = kAll;
    ShowPageNumbers();
    m_playing = 0;
    m_position = -1;
    // The favourites are not known locally. Their tab stays empty until message 3020 reaches
    // OnFavoriteListAck.
    CMsg ask;
    ask.ID(3019);
    screenui::Send(ask, 1);
    FillPage();
    g_pZorUIMgr->FadeBackIn();
}

void CHousePlayerDlg::ShowPageNumbers() {
    HousePlayerUi::SetNumber("CurrentPage", m_tabs[static_cast<std::size_t>(m_tab)].page);
    HousePlayerUi::SetNumber("TotalPage", m_tabs[static_cast<std::size_t>(m_tab)].pages);
}

// Returns every slot to blank, so FillPage only has to set what a song really has and a short last
// page shows no leftovers.
void CHousePlayerDlg::ClearSlots() {
    for (int n = 1; n <= kSlots; ++n) {
        for (auto label : {HousePlayerUi::Numbered<Ctl2D::CCtlLabel>("musicname%d"),
                           HousePlayerUi::Numbered<Ctl2D::CCtlLabel>("musiclevel%d"),
                           HousePlayerUi::Numbered<Ctl2D::CCtlLabel>("artist%d"),
                           HousePlayerUi::Numbered<Ctl2D::CCtlLabel>("maker%d"),
                           HousePlayerUi::Numbered<Ctl2D::CCtlLabel>("notenum%d"),
                           HousePlayerUi::Numbered<Ctl2D::CCtlLabel>("speed%d")}) {
            HousePlayerUi::SetText({label, n}, "");
        }
        // The picture is hidden before the texture it shows is released.
        screenui::Show(screenui::Named("musicpic%d", n), false);
        uint32_t& icon = m_icons[static_cast<std::size_t>(n - 1)];
        if (icon != 0 && g_pTextureMgr != nullptr) {
            g_pTextureMgr->ReleaseTexture(icon);
        }
        // Zero marks the handle as released; otherwise the next clear or the destructor would
        // release it again.
        icon = 0;
        for (const char* button : {"playmusic%d", "stopmusic%d", "mobile%d"}) {
            ShowButton(screenui::Named(button, n), false);
        }
        for (const char* mark : {"new%d", "hot%d", "recommend%d"}) {
            screenui::Show(screenui::Named(mark, n), false);
        }
    }
}

// Redraws the slots from the active tab. It can be called after any change of tab or page, since
// it clears first and takes the play or stop state from m_playing and m_position.
void CHousePlayerDlg::FillPage() {
    ClearSlots();
    SetCurrentArc("Datas\\UI.bin");
    const SongTab& tab = m_tabs[static_cast<std::size_t>(m_tab)];
    const int32_t shown = SongsOnPage(tab);
    for (int32_t k = 0; k < shown; ++k) {
        // On a second page first is 4, so slot index 1 shows songs[5]. The check below ends the
        // page if the list is shorter than the page numbers suggest.
        const std::size_t at = static_cast<std::size_t>(tab.first + k);
        if (at >= tab.songs.size()) {
            break;
        }
        const int32_t index = tab.songs[at];
        const SongRecord song = housesongs::Copy(index);
        const int n = static_cast<int>(k) + 1;
        HousePlayerUi::SetText({"musicname%d", n}, std::string(song.GetSongName()).c_str());
        char text[64];
        std::snprintf(text, sizeof text, "%d/%d/%d", song.GetLevel(0), song.GetLevel(1),
                      song.GetLevel(2));
        HousePlayerUi::SetText({"musiclevel%d", n}, text);
        HousePlayerUi::SetText({"artist%d", n}, std::string(song.GetProducer()).c_str());
        HousePlayerUi::SetText({"maker%d", n}, ""); // the record holds no maker
        const uint32_t notes[3] = {song.GetNoteCount(0), song.GetNoteCount(1),
                                   song.GetNoteCount(2)};
        HousePlayerUi::SetText({"notenum%d", n}, Joined(notes).c_str());
        // The length is split into minutes and seconds: 135 shows as 2 minutes 15. The two unit
        // characters are converted to GBK for the label.
        const uint32_t length = song.GetSongLength(0);
        std::snprintf(text, sizeof text, "%u%s%u%s", length / 60, plat::Utf8ToGbk("分").c_str(),
                      length % 60, plat::Utf8ToGbk("秒").c_str());
        HousePlayerUi::SetText({"speed%d", n}, text);
        const std::string icon = "Music\\IconsS\\" + std::string(song.GetIconFileName());
        // ClearSlots has zeroed this handle, so a song without an icon name hands picture 0 to the
        // label and not the previous song's icon.
        uint32_t& handle = m_icons[static_cast<std::size_t>(k)];
        if (g_pTextureMgr != nullptr && !song.GetIconFileName().empty()) {
            g_pTextureMgr->LoadTexture(&handle, icon.c_str(), 1, true);
        }
        if (auto* pic = HousePlayerUi::Find<Ctl2D::CCtlLabel>({"musicpic%d", n})) {
            if (Ctl2D::CEftAnimation* bg = pic->GetBackground()) {
                bg->SetPicture(handle);
            }
        }
        screenui::Show(screenui::Named("musicpic%d", n), true);
        const char* marks[] = {"new%d", "hot%d", "recommend%d"};
        // One mark at most is shown, and the first flag set wins: a song flagged both hot and
        // recommended shows only hot.
        for (int list = 0; list < 3; ++list) {
            if (song.GetListFlag(list) != 0) {
                screenui::Show(screenui::Named(marks[list], n), true);
                break;
            }
        }
        if (housesongs::Playable(index)) {
            // m_position counts through the whole tab, not the page, so the stop button comes back
            // in the right slot after paging away and returning. Songs that are not playable keep
            // all three buttons hidden.
            const bool stop = m_playing != 0 && m_position == tab.first + k;
            ShowButton(screenui::Named(stop ? "stopmusic%d" : "playmusic%d", n), true);
            ShowButton(screenui::Named("mobile%d", n), true);
        }
    }
}

// Switches the list. Each tab keeps its own page, so returning to one shows the page it was left
// on. A sender that matches no tab name leaves the choice as it was.
void CHousePlayerDlg::OnTabSelect(uintptr_t, uintptr_t sender) {
    const std::string name = screenui::SenderName(sender);
    for (int t = 0; t < kTabs; ++t) {
        if (name == kTabButtons[t].Text()) {
            m_tab = t;
        }
    }
    for (int t = 0; t < kTabs; ++t) {
        HousePlayerUi::SetPushed(kTabButtons[t], t == m_tab);
    }
    ShowPageNumbers();
    // m_position is an index into the list being left and would point at another song in the new
    // one, so playback ends and the position is cleared before the redraw.
    m_sound.Stop();
    m_playing = 0;
    m_position = -1;
    FillPage();
}

// Page and first move together, and playback goes on. The test also covers an empty tab, whose
// page is 0.
void CHousePlayerDlg::OnPageUp() {
    SongTab& tab = m_tabs[static_cast<std::size_t>(m_tab)];
    if (tab.page <= 1) {
        return;
    }
    --tab.page;
    tab.first -= kSlots;
    HousePlayerUi::SetNumber("CurrentPage", tab.page);
    FillPage();
}

void CHousePlayerDlg::OnPageDown() {
    SongTab& tab = m_tabs[static_cast<std::size_t>(m_tab)];
    // An empty tab has page 0 of 0 and stops here as well.
    if (tab.page >= tab.pages) {
        return;
    }
    ++tab.page;
    tab.first += kSlots;
    HousePlayerUi::SetNumber("CurrentPage", tab.page);
    FillPage();
}

// Reads the zero-based slot from the last character of the control's name: "playmusic3" gives 2.
// This works while kSlots stays below 10. An empty name or another ending gives -1, which callers
// must test.
int CHousePlayerDlg::SlotOf(uintptr_t sender) const {
    const std::string name = screenui::SenderName(sender);
    if (name.empty()) {
        return -1;
    }
    const char last = name.back();
    return last >= '1' && last <= '0' + kSlots ? last - '1' : -1;
}

void CHousePlayerDlg::OnPlayClick(uintptr_t, uintptr_t sender) {
    const int k = SlotOf(sender);
    const SongTab& tab = m_tabs[static_cast<std::size_t>(m_tab)];
    if (k < 0 || static_cast<std::size_t>(tab.first + k) >= tab.songs.size()) {
        return;
    }
    // Both are set before PlaySelected, which takes the song from m_selected; m_position serves
    // the buttons.
    m_position = tab.first + k;
    m_selected = tab.songs[static_cast<std::size_t>(m_position)];
    // There is one sound object, so a slot still showing stop goes back to play before the clicked
    // slot is switched over.
    for (int n = 1; n <= kSlots; ++n) {
        if (screenui::IsShown(screenui::Named("stopmusic%d", n))) {
            ShowButton(screenui::Named("playmusic%d", n), true);
            ShowButton(screenui::Named("stopmusic%d", n), false);
        }
    }
    ShowButton(screenui::Named("playmusic%d", k + 1), false);
    ShowButton(screenui::Named("stopmusic%d", k + 1), true);
    PlaySelected(nullptr, nullptr);
}

// A click passes no blocks and opens the file as it is; OnSongKeyPush passes key and head together
// for an enciphered one. The background music is paused first and the previous song stopped before
// the new one opens.
void CHousePlayerDlg::PlaySelected(const uint8_t* key, const uint8_t* head) {
    if (m_selected < 0) {
        return; // nothing chosen yet
    }
    const SongRecord song = housesongs::Copy(m_selected);
    if (!SongFile(song.GetFileName(), m_fileName)) {
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBgm(true);
    }
    m_sound.Stop();
    const std::string path = std::string("music\\") + m_fileName;
    if (key != nullptr) {
        m_sound.OpenEncrypted(path.c_str(), key, head, 1, false, false);
    } else {
        m_sound.Open(path.c_str(), 1, false, false);
    }
    m_playing = 1;
}

// Gives every playable slot on the page its play button back, hides the clicked stop button, then
// ends the song and lets the background music go on.
void CHousePlayerDlg::OnStopClick(uintptr_t, uintptr_t sender) {
    const int k = SlotOf(sender);
    const SongTab& tab = m_tabs[static_cast<std::size_t>(m_tab)];
    const int32_t shown = SongsOnPage(tab);
    for (int32_t j = 0; j < shown; ++j) {
        const std::size_t at = static_cast<std::size_t>(tab.first + j);
        if (at < tab.songs.size() && housesongs::Playable(tab.songs[at])) {
            ShowButton(screenui::Named("playmusic%d", static_cast<int>(j) + 1), true);
        }
    }
    if (k >= 0) {
        ShowButton(screenui::Named("stopmusic%d", k + 1), false);
    }
    m_sound.Stop();
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBgm(false);
    }
    m_playing = 0;
    m_position = -1;
}

// Leaves the request for the web page in the client configuration and starts the fade; the state
// itself changes later, in Update.
void CHousePlayerDlg::OnMobileClick(uintptr_t, uintptr_t sender) {
    const int k = SlotOf(sender);
    const SongTab& tab = m_tabs[static_cast<std::size_t>(m_tab)];
    if (k < 0 || static_cast<std::size_t>(tab.first + k) >= tab.songs.size()) {
        return;
    }
    char param[32];
    // Song ids start at 0 and the content id at 1, padded to four digits: id 41 becomes
    // "contentid=0042".
    std::snprintf(param, sizeof param, "contentid=%04d",
                  tab.songs[static_cast<std::size_t>(tab.first + k)] + 1);
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->webPageCode = 8;
        g_pClientConfig->webPageAddress = param;
    }
    m_leaving = 1;
    m_nextState = static_cast<int32_t>(kWebState);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
}

// Waits for the fade begun by OnMobileClick, so the screen is covered before the state changes.
void CHousePlayerDlg::Update() {
    if (m_leaving != 0 && g_pZorUIMgr != nullptr && g_pZorUIMgr->IsFading() &&
        g_pZorUIMgr->IsFadeDone() && g_pStateMgr != nullptr) {
        // Cleared before the change, so one click asks for one change of state.
        m_leaving = 0;
        g_pStateMgr->ChangeState(static_cast<uint32_t>(m_nextState));
    }
}

void CHousePlayerDlg::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 2070) {
        OnSongKeyPush(msg);
    } else if (msg.GetID() == 3020) {
        OnFavoriteListAck(msg);
    }
}

// Reads a count and that many four-byte ids into a local vector, so a message that fails to read
// leaves the present favourites untouched.
void CHousePlayerDlg::OnFavoriteListAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    std::vector<int32_t> songs;
    // The count is checked against the entry size before it is used to reserve memory.
    if (r.Ok() && r.Count(count, 4)) {
        songs.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Only the low 24 bits are the song id: 0x01000005 gives 5.
            songs.push_back(static_cast<int32_t>(r.Get<uint32_t>() & 0xFFFFFFu));
        }
    }
    if (!r.Ok()) {
        r.Drop(kPlayerWho);
        return;
    }
    SongTab& tab = m_tabs[kFavourite];
    tab.songs = std::move(songs);
    const int32_t first = tab.first;
    PagesFor(tab);
    tab.first = first;
}

// Reads a result and, when that is 0, a number of key pairs. No song is named among the fields
// read, so the key is applied to m_selected.
void CHousePlayerDlg::OnSongKeyPush(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    uint8_t key[kKeyBlock] = {};
    uint8_t head[kHeadBlock] = {};
    uint8_t pairs = 0;
    if (r.Ok() && result == 0) {
        r >> pairs;
        // The length of all pairs is checked first, 1040 bytes for two, because the loop reads
        // from msg directly and not through the reader.
        if (r.Count(pairs, kKeyBlock + kHeadBlock)) {
            // Each pass overwrites the buffers, so the last pair is the one used.
            for (uint8_t i = 0; i < pairs; ++i) {
                msg.ReadData(key, sizeof key);
                msg.ReadData(head, sizeof head);
            }
        }
    }
    // With no pairs the buffers are still zero and nothing is played.
    if (r.Ok() && result == 0 && pairs > 0) {
        PlaySelected(key, head);
    } else if (!r.Ok()) {
        r.Warn(kPlayerWho, "a song key without its blocks");
    }
    // The message screen is closed whatever the outcome, so a refusal or a short message does not
    // leave it open.
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageScreen();
    }
}
