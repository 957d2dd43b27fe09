// The room's song, rename and invite buttons: each opens its dialog in its slot.
#include "data/RoomMgr.h"
#include "sound/SoundMgr.h"
#include "state/room/InviteDlg.h"
#include "state/room/MusicSelDlg.h"
#include "state/room/RoomNameEditDlg.h"
#include "state/room/StateRoom.h"

void CStateRoom::OnSongSelectClick() {
    // The song dialog's pop-up menus replace the room's.
    popMenuReplaced = 1;
    const CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || room->ownPlace != room->masterPlace || Dialog(kMusicSel)) {
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PauseBgm(true);
    }
    auto* dlg = new CMusicSelDlg;
    OpenDialog(kMusicSel, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
}

void CStateRoom::OnChangeRoomNameClick() {
    OpenDialog(kRoomName, new CRoomNameEditDlg);
}

void CStateRoom::OnInviteClick() {
    auto* dlg = new CInviteDlg;
    OpenDialog(kInvite, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
}
