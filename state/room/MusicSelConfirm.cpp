// The song dialog's confirmation (the room model written, 3025, 4002, 4006, 3027 and 4000
// sent) and the player's own song list (3015 to 3020).
#include <algorithm>

#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "platform/net/Netvio.h"
#include "state/ScreenUi.h"
#include "state/room/MusicSelDlg.h"
#include "system/LogMgr.h"

using namespace screenui;

namespace {

constexpr const char* kMusicSelWho = "CMusicSelDlg";
// Bit 24 lies just above the 24 bits kept by the 0xFFFFFF masks below, so setting it never
// disturbs a song index: song 5 is sent as 0x1000005.
constexpr uint32_t kSongTag = 0x1000000u;

// Linear search. OnMusicListAck runs it three times for each id it receives.
bool ListHolds(const std::vector<uint32_t>& list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

void CMusicSelDlg::SendU32(uint16_t id, uint32_t value, int flag) {
    CMsg msg;
    msg.ID(id) << value;
    Send(msg, flag);
}

void CMusicSelDlg::OnOkClick(uintptr_t, uintptr_t, uintptr_t) {
    CRoomMgr* room = g_pRoomMgr;
    // The low bit carries the random flag and the bits above it the formation: formation 2 drawn
    // at random sends 5, formation 1 picked by hand sends 2.
    SendU32(3025, m_formation * 2 + m_randomFormation, 1);
    // The constructor reads these fields back, so the next dialog opens on this choice. Without a
    // room model the messages still go out.
    if (room != nullptr) {
        room->sceneId = m_scene;
        room->sceneByte = m_randomScene;
        room->mode = m_mode;
        room->subMode = m_subMode;
        room->showTime = m_showTime;
        room->gameModeIndex = m_teamModeIndex;
        room->songDlgTab = static_cast<uint8_t>(m_musicType);
    }
    // Both paths below share this lambda, so a random pick and a chosen song send the same
    // settings in the same order.
    auto sendSettings = [this] {
        CMsg scene;
        scene.ID(4002) << m_scene << m_randomScene;
        Send(scene, 1);
        CMsg mode;
        mode.ID(4006) << m_mode << m_subMode << uint8_t{0} << m_showTime;
        Send(mode, 1);
        SendU32(3027, static_cast<uint32_t>(m_lookerNum), 0);
    };
    // On the random tab the selected row is a level filter, not a song. The room model is asked
    // for the song after the settings are sent, and the early return skips the 4000 message below.
    if (m_musicType == 1) {
        if (room != nullptr) {
            room->levelFilter = static_cast<uint8_t>(m_selRow);
        }
        sendSettings();
        if (room != nullptr) {
            room->RequestRandomSong(m_mode, m_subMode, m_showTime);
        }
        Close();
        return;
    }
    // Stays -1 when no song can be named; every later use tests for that.
    int32_t song = -1;
    // On tab 0 m_curMusic is a position in the server's list; on the tabs handled further down it
    // is the song index itself. With the list {10, 11, 12}, position 2 gives song 12.
    if (m_musicType == 0) {
        const std::vector<uint32_t>& list = ServerList();
        if (m_curMusic >= 0 && static_cast<std::size_t>(m_curMusic) < list.size()) {
            song = static_cast<int32_t>(list[static_cast<std::size_t>(m_curMusic)] & 0xFFFFFFu);
        } else {
            ZOR_LOG(LOG_WARNING, kMusicSelWho, "position %d outside the song list of %zu: no song",
                    m_curMusic, list.size());
        }
    } else if (m_noMusic == 0) {
        song = m_curMusic;
    } else {
        // An empty list shows no song: none is sent.
        ZOR_LOG(LOG_WARNING, kMusicSelWho, "tab %d shows no song: no song", m_musicType);
    }
    // The browser position is kept even without a song, but songId and songLevel change only with
    // a valid one, so a failed lookup leaves the room's previous song in place.
    if (room != nullptr) {
        room->songDlgPageStart = m_pageStart;
        room->songDlgRow = m_selRow;
        if (song >= 0) {
            room->songId = static_cast<uint32_t>(song);
            room->songLevel = m_difficulty;
            if (room->speedChangedLocally == 0) {
                room->roomKind = m_speed;
            }
        }
    }
    sendSettings();
    if (song >= 0) {
        CMsg pick;
        pick.ID(4000) << (static_cast<uint32_t>(song) | kSongTag) << m_difficulty << m_speed
                      << uint32_t{255};
        Send(pick, 1);
    }
    Close();
}

void CMusicSelDlg::OnAddClick(uintptr_t, uintptr_t, uintptr_t) {
    int32_t song = -1;
    // From tab 3 up m_curMusic is already a song index, and m_noMusic marks an empty list. The
    // lower tabs go through the server's list, with its bounds check.
    if (m_musicType >= 3) {
        song = m_noMusic == 0 ? m_curMusic : -1;
    } else {
        const std::vector<uint32_t>& list = ServerList();
        if (m_curMusic >= 0 && static_cast<std::size_t>(m_curMusic) < list.size()) {
            song = static_cast<int32_t>(list[static_cast<std::size_t>(m_curMusic)] & 0xFFFFFFu);
        } else {
            ZOR_LOG(LOG_WARNING, kMusicSelWho, "position %d outside the song list of %zu: no song",
                    m_curMusic, list.size());
        }
    }
    if (song >= 0) {
        SendU32(3015, static_cast<uint32_t>(song) | kSongTag, 1);
    }
    screenui::Show("Pop_Add", false);
}

void CMusicSelDlg::OnDelClick(uintptr_t, uintptr_t, uintptr_t) {
    const std::vector<int32_t>& own = OwnListOfSubMode();
    // The absolute position is page start plus row: page start 14 and row 3 give item 17. The sum
    // is made in 64 bits so that it cannot overflow, and a row past the end of the list sends
    // nothing.
    const int64_t at = int64_t{m_pageStart} + m_selRow;
    if (at >= 0 && at < static_cast<int64_t>(own.size())) {
        // The own list is not touched here. It changes once 3018 reports success, 3019 asks again
        // and the 3020 answer rebuilds it.
        SendU32(3017, static_cast<uint32_t>(own[static_cast<std::size_t>(at)]) | kSongTag, 1);
    }
    screenui::Show("Pop_Del", false);
}

void CMusicSelDlg::OnAddMusicAck(CMsg& msg) {
    int32_t result = 0;
    // An unreadable or non-zero result ends the exchange here, and the lists held stay as they
    // are.
    if (screenui::ReadResult(msg, kMusicSelWho, &result) && result == 0) {
        CMsg ask;
        ask.ID(3019);
        Send(ask, 1);
    }
}

void CMusicSelDlg::OnDelMusicAck(CMsg& msg) {
    int32_t result = 0;
    if (screenui::ReadResult(msg, kMusicSelWho, &result) && result == 0) {
        CMsg ask;
        ask.ID(3019);
        Send(ask, 1);
        // This redraw still uses the lists held now; the 3020 answer redraws again with the new
        // ones.
        ShowMusicPage(m_difficulty, m_pageStart);
    }
}

void CMusicSelDlg::OnMusicListAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    std::vector<uint32_t> ids;
    if (r.Count(count, 4)) {
        ids.reserve(count); // bounded by the bytes left
        for (uint32_t i = 0; i < count && r.Ok(); ++i) {
            ids.push_back(r.Get<uint32_t>());
        }
    }
    if (!r.Ok()) {
        r.Drop(kMusicSelWho);
        return;
    }
    // The old lists are dropped only after the whole message has been read, so a truncated one
    // leaves them intact.
    m_ownMusic.clear();
    m_ownMoveUp.clear();
    m_ownDrum.clear();
    for (uint32_t id : ids) {
        // The mask removes the tag, turning 0x1000005 into 5. The three tests are independent, so
        // one id may enter several lists, or none.
        const uint32_t index = id & 0xFFFFFFu;
        // Songs the server does not offer are dropped.
        if (ListHolds(m_lists.a, index)) {
            m_ownMusic.push_back(static_cast<int32_t>(index));
        }
        if (ListHolds(m_lists.e, index)) {
            m_ownMoveUp.push_back(static_cast<int32_t>(index));
        }
        if (ListHolds(m_lists.g, index)) {
            m_ownDrum.push_back(static_cast<int32_t>(index));
        }
    }
    // Drum songs restart at difficulty 0 on the first page; the other sub-modes keep their
    // difficulty and page.
    if (m_subMode == kSubModeDrum) {
        m_difficulty = 0;
        ClickTab(m_musicType);
        ShowMusicPage(0, 0);
    } else {
        ShowMusicPage(m_difficulty, m_pageStart);
    }
    RefreshPageLabels();
}
