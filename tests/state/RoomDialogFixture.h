// The room dialogs' tests: the room world with a song manager of its own (15 normal songs,
// two MoveUp and two drum songs) and a server configuration built from its text form with
// the configuration tool's library: kind 0 offers the 15 songs and scenes 0, 3, 7 (special
// 20); kind 1 the MoveUp and drum songs, no hard and no scenes; kind 2 songs 5, 9 and 12
// and scene 1 without special scenes; kind 3 the MoveUp and drum songs with hard; kinds 4,
// 5 and from 6 on have no lists.
#pragma once

#include <memory>
#include <string>

#include "note/SongMgr.h"
#include "state/room/InviteDlg.h"
#include "state/room/MusicSelDlg.h"
#include "state/room/RoomNameEditDlg.h"
#include "tests/state/RoomFixture.h"

namespace roomtest {

// Fills the song manager with the dialogs' songs and loads their server configuration.
void LoadDialogSongs(CSongMgr& songs, CClientConfig& config);

class DialogWorld : public RoomWorld {
protected:
    static constexpr int kNormalSongs = 15;

    DialogWorld();
    ~DialogWorld() override;

    // Seats the owner (place 0) and enters the room on server kind.
    void EnterAsOwner(uint16_t kind);
    // Opens the song dialog as the room's button does, runs its first frame and answers
    // its 3019 with an own list of the song ids given.
    CMusicSelDlg* OpenSongDialog(std::initializer_list<uint32_t> own = {});
    // The first frame of a dialog and its opening effects.
    void OpenFrames();
    // Frames of 50 ms while closing effects run.
    void CloseFrames(int frames = 30);
    CMusicSelDlg* SongDialog() const;
    CInviteDlg* InviteDialog() const;
    CRoomNameEditDlg* RenameDialog() const;
    // The text of a label of the open screens, UTF-8.
    std::string Text(const char* name) const;
    bool Shown(const std::string& name) const;
    bool Enabled(const std::string& name) const;
    bool Checked(const std::string& name) const;

    std::unique_ptr<CSongMgr> songs;
};

} // namespace roomtest
