// Room settings and commands: scene, teams, ready, speed, hit effect and drum sound, the
// mode and song panels, places (close, open, kick), player and spectator, leaving, the
// dialog buttons, gestures, pets, the item bag, the mail list and the exploration result.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/DialogBase.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/RoomChar.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/MailList.h"
#include "data/MsgReader.h"
#include "data/PetStatus.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/community/MailDlg.h"
#include "state/dialog/MoveUpHelpDlg.h"
#include "state/dialog/OptionDlg.h"
#include "state/dialog/PetInfoDlg.h"
#include "state/dialog/PlayerInformationDlg.h"
#include "state/dialog/RiskResultDlg.h"
#include "state/item/HouseCabinetDlg.h"
#include "state/item/ItemDlg.h"
#include "state/item/ItemMoney.h"
#include "state/room/RoomUi.h"
#include "state/room/StateRoom.h"
#include "system/AnimPlayer.h"
#include "system/ClientConfig.h"
#include "system/LogMgr.h"
#include "system/ZorException.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"

using namespace roomui;
using namespace screenui;

namespace {

constexpr const char* kCommandsWho = "CStateRoom commands";
// Indexed by the room's roomKind, which holds the position in this table and not the speed itself:
// 5 stands for 4.0.
constexpr float kSpeeds[9] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
// The order is the team number used in messages 0 to 3, so moving an entry would send players to
// the wrong team.
const RoomUi::Name<Ctl2D::CCtlButton> kTeamButtons[4] = {"teamFreedom", "teamA", "teamB", "teamC"};

void ShowSpeed(uint8_t index) {
    char text[16];
    // An index beyond the table shows the first speed, 1.0, instead of reading past the end.
    std::snprintf(text, sizeof text, "%.1f", kSpeeds[index < 9 ? index : 0]);
    RoomUi::SetText("songspeed", text);
}

void ShowFrame(RoomUi::Name<Ctl2D::CCtlLabel> name, const std::vector<uint32_t>& frames,
               std::size_t index) {
    auto* label = RoomUi::Find<Ctl2D::CCtlLabel>(name);
    Ctl2D::CEftAnimation* bg = label != nullptr ? label->GetBackground() : nullptr;
    // A label without a background, or an index past the frame list, leaves the present picture as
    // it is.
    if (bg != nullptr && index < frames.size()) {
        bg->SetPicture(frames[index]);
    }
}

} // namespace

// Hides all 26 scene pictures and then shows at most one. The random flag is looked at before the
// range, so with it set the scene number does not matter and gives no warning.
void CStateRoom::SetScene(uint32_t scene, uint8_t random) {
    for (int i = 0; i <= 25; ++i) {
        Show(Named("scene%d", i), false);
    }
    Show("randomscene", random != 0);
    if (random != 0) {
        return;
    }
    if (scene > 25) {
        ZOR_LOG(LOG_WARNING, "CStateRoom::SetScene", "scene %u ignored", scene);
        return;
    }
    Show(Named("scene%d", static_cast<int>(scene)), true);
}

// Presses one button but does not release the others. OnTeamButton and OnTeamAck release them
// before calling it.
void CStateRoom::SetTeam(uint32_t team) {
    if (team > 3) {
        ZOR_LOG(LOG_WARNING, "CStateRoom::SetTeam", "team %u ignored", team);
        return;
    }
    RoomUi::SetPushed(kTeamButtons[team], true);
}

// Shows the chosen team immediately and asks the server for it. OnTeamAck sets the buttons again
// when the answer names the player's own place.
void CStateRoom::OnTeamButton(uintptr_t, uintptr_t sender, uintptr_t) {
    bool all = true;
    for (const RoomUi::Name<Ctl2D::CCtlButton>& b : kTeamButtons) {
        all = all && Find(b.Text()) != nullptr;
    }
    // The buttons are released only when all four exist in the loaded layout.
    if (all) {
        for (const RoomUi::Name<Ctl2D::CCtlButton>& b : kTeamButtons) {
            RoomUi::SetPushed(b, false);
        }
    }
    const std::string name = SenderName(sender);
    // 4 is one past the last team and means that no button name matched. That is raised as an
    // error before anything is sent.
    uint32_t team = 4;
    for (uint32_t t = 0; t < 4; ++t) {
        if (name == kTeamButtons[t].Text()) {
            team = t;
        }
    }
    if (team == 4) {
        ZOR_RAISE("CStateRoom::OnTeamButton", "OnTeamButton Error: wrong team button!");
    }
    CMsg msg;
    msg.ID(4004) << team;
    Send(msg, 1);
    SetTeam(team);
}

void CStateRoom::OnTeamAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t p = r.Get<uint8_t>();
    const uint8_t team = r.Get<uint8_t>();
    CRoomMgr* room = g_pRoomMgr;
    // The place comes from the message and indexes arrays below, so it is checked together with
    // the read.
    if (!r.Ok() || p >= kPlaces || room == nullptr) {
        return;
    }
    if (p == room->ownPlace) {
        for (const RoomUi::Name<Ctl2D::CCtlButton>& b : kTeamButtons) {
            RoomUi::SetPushed(b, false);
        }
        SetTeam(team);
    }
    // Only the six player places have "AvatarName" labels; a team beyond the list shows
    // nothing new.
    if (p < kPlayerPlaces) {
        ShowFrame({"AvatarName%d", p}, teamFrames, team);
        // The colour lookup is limited to the four known teams, while ShowFrame above does its own
        // range check.
        if (team < 4) {
            for (Ctl2D::CCtlLabel* label : {nameLabels[p], levelLabels[p]}) {
                if (label != nullptr) {
                    label->m_textColour = kTeamColours[team];
                    label->m_outlineStyle = 3;
                }
            }
        }
    }
}

void CStateRoom::OnReadyClick() {
    CMsg msg;
    msg.ID(4008);
    Send(msg, 1);
}

// Moves the speed one step through the nine entries of kSpeeds, wrapping at both ends: next after
// 8 is 0, and previous before 0 is 8. What follows depends on speedSync: with 1 the master changes
// it for the room, with 0 each player changes only their own.
void CStateRoom::OnSpeedArrowClick(uintptr_t, uintptr_t sender, uintptr_t) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    const bool up = SenderName(sender) == "songnext";
    const uint8_t index = room->roomKind < 9 ? room->roomKind : 0;
    const uint8_t next = up ? static_cast<uint8_t>((index + 1) % 9)
                            : static_cast<uint8_t>(index == 0 ? 8 : index - 1);
    if (room->speedSync == 1) {
        // In a synchronised room the arrows do nothing for anyone but the master.
        if (room->ownPlace != room->masterPlace) {
            return;
        }
        room->roomKind = next;
        CMsg msg;
        // The message carries the song and its level next to the speed, so the current ones are
        // repeated. The bit set above the low 24 is not part of the song number, which
        // RefreshSongPanel masks out with 0xFFFFFF.
        msg.ID(4000) << (room->songId | 0x01000000u) << room->songLevel << next;
        Send(msg, 1);
    } else if (room->speedSync == 0) {
        room->roomKind = next;
        ShowSpeed(next);
        // Nothing is sent in this case; the flag records that the speed was changed on this side
        // alone.
        room->speedChangedLocally = 1;
    }
}

// The same pair of arrows serves two settings: the drum kit in sub mode 4 and the note skin
// elsewhere. In sub mode 3 they do nothing, which fits ShowHitEffect showing a fixed effect there.
void CStateRoom::OnEffectArrowClick(uintptr_t, uintptr_t sender, uintptr_t) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || room->subMode == 3) {
        return;
    }
    const int step = SenderName(sender) == "eftnext" ? 1 : -1;
    if (room->subMode == 4) {
        const int32_t kit = room->drumKit >= 0 && room->drumKit <= 2 ? room->drumKit : 0;
        // Adding 3 keeps the sum from going negative: from kit 0 one step back gives (0 - 1 + 3) %
        // 3 = 2.
        room->drumKit = (kit + step + 3) % 3;
        ShowDrumSound(room->drumKit);
        return;
    }
    // Skin 11 is on offer only in sub modes 0 and 2 outside mode 5. Everywhere else the choice
    // ends at 10.
    const int range = (room->subMode != 0 && room->subMode != 2) || room->mode == 5 ? 11 : 12;
    int32_t index = room->noteSkin + step;
    // Stepping back from skin 0 goes to the last one, 11 with a range of 12. The double modulo
    // below then brings a stored skin beyond the range back into it.
    if (index < 0) {
        index = range - 1;
    }
    room->noteSkin = ((index % range) + range) % range;
    ShowHitEffect(room->noteSkin);
}

void CStateRoom::ShowHitEffect(int32_t index) {
    for (int i = 1; i <= 12; ++i) {
        Show(Named("hiteft%d", i), false);
    }
    // The index counts from 0 and the controls from 1, so skin 0 shows "hiteft1". Sub mode 3 shows
    // "hiteft4" whatever skin is stored, and the stored value is not changed.
    const int shown = g_pRoomMgr != nullptr && g_pRoomMgr->subMode == 3 ? 4 : index + 1;
    if (shown >= 1 && shown <= 12) {
        Show(Named("hiteft%d", shown), true);
    }
}

void CStateRoom::ShowDrumSound(int32_t index) {
    for (int i = 1; i <= 3; ++i) {
        Show(Named("drumsound%d", i), false);
    }
    if (index >= 0 && index <= 2) {
        Show(Named("drumsound%d", index + 1), true);
        // Each kit has its own sample, two numbers apart: 138, 140 and 142. It plays on every
        // valid call, so ShowRoomMode also sounds it when it shows sub mode 4.
        PlaySound(138 + 2 * index);
    }
}

// Picks the label for the mode and sets up the controls that depend on it: the speed arrows, the
// help button, and the hit effect or drum sound. It may also change the room's noteSkin, so it is
// more than a display call.
void CStateRoom::ShowRoomMode(uint8_t mode, uint8_t subMode, uint8_t showTime) {
    CRoomMgr* room = g_pRoomMgr;
    for (int i = 1; i <= 12; ++i) {
        Show(Named("mode%d", i), false);
    }
    // Counts from 0, while the controls start at "mode1". Mode 0 with sub mode 1 and showTime 0
    // gives 3, which shows "mode4".
    int label = 0;
    switch (mode) {
    case 0:
        switch (subMode) {
        case 0:
            label = showTime == 1 ? 5 : 0;
            break;
        case 1:
            label = showTime == 1 ? 7 : (showTime == 0 ? 3 : 0);
            break;
        case 2:
            label = 4;
            break;
        case 3:
            label = 10;
            break;
        case 4:
            label = 11;
            break;
        default:
            break;
        }
        break;
    case 2:
        label = subMode == 1 ? 6 : 2;
        break;
    case 5:
        label = 8;
        break;
    case 6:
        label = 9;
        if (room != nullptr) {
            // Mode 6 always uses skin 10, and this replaces whatever the player had chosen.
            // ShowHitEffect at the end then displays it.
            room->noteSkin = 10;
        }
        break;
    default:
        label = mode;
        break;
    }
    const std::string modeLabel = Named("mode%d", label + 1);
    // In sub mode 3 a song level other than 0 shows the hard label in place of the mode label, so
    // the two are not seen together.
    if (subMode == 3) {
        Show("mode11_hard", false);
        if (room != nullptr && room->songLevel != 0) {
            Show("mode11_hard", true);
        } else {
            Show(modeLabel, true);
        }
        // The effect starts only while the help button is still hidden. Without this test each
        // further mode message would play it again.
        if (!IsShown("ButtonMoveUpHelp")) {
            StopEffect("tranhelp1");
            StartEffect("tranhelp1");
        }
        Show("ButtonMoveUpHelp", true);
        // The speed is fixed in this sub mode, and RefreshSongPanel writes that in the speed
        // label.
        Enable("songpre", false);
        Enable("songnext", false);
    } else if (subMode == 4) {
        for (int i = 1; i <= 12; ++i) {
            Show(Named("hiteft%d", i), false);
        }
        ShowDrumSound(room != nullptr ? room->drumKit : 0);
        Show(modeLabel, true);
        // Returns early because the drum sound takes the place of the hit effect; the
        // ShowHitEffect call at the end would bring one of the hidden pictures back.
        return;
    } else {
        Show("mode11_hard", false);
        Show(modeLabel, true);
        StopEffect("tranhelp2");
        StartEffect("tranhelp2");
        Enable("songpre", true);
        Enable("songnext", true);
    }
    if (room != nullptr) {
        // Skin 11 lies outside the 0 to 10 that OnEffectArrowClick allows in mode 5, so skin 1
        // replaces it before it is shown.
        if (room->noteSkin == 11 && mode == 5 && subMode != 0 && subMode != 2) {
            room->noteSkin = 1;
        }
        ShowHitEffect(room->noteSkin);
    }
}

// Ignores the message and reads the room model, which must therefore have taken in the new mode
// before this runs.
void CStateRoom::OnRoomModeAck(CMsg&) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    // The model stores a mode 4 as mode 0 with the ShowTime flag.
    const bool teams = !(room->showTime == 1 || room->mode == 5);
    for (const RoomUi::Name<Ctl2D::CCtlButton>& b : kTeamButtons) {
        Enable(b.Text(), teams);
    }
    ShowRoomMode(room->mode, room->subMode, room->showTime);
}

// Fills the song panel in layers: first the data of the chosen song, then the fixed speed text for
// sub mode 3, then the random-song text. Each later layer overwrites labels set by the earlier
// ones, so their order matters.
void CStateRoom::RefreshSongPanel() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    ShowSpeed(room->roomKind);
    SongRecord rec;
    // The low 24 bits are the song number; bits above them must not reach the song lookup.
    const int32_t song = static_cast<int32_t>(room->songId & 0xFFFFFF);
    char text[64];
    // Levels 0 to 2 are used as they are, and anything higher falls back to 0.
    std::size_t difficulty = room->songLevel < 3 ? room->songLevel : 0;
    if (room->subMode == 3) {
        if (g_pSongMgr != nullptr) {
            g_pSongMgr->CopyMoveUpSong(song, &rec);
        }
        // Songs of sub mode 3 come from their own lookup and are shown with level 0, whatever
        // songLevel says.
        difficulty = 0;
    } else if (g_pSongMgr != nullptr) {
        g_pSongMgr->CopySong(song, &rec, room->deviceList);
    }
    RoomUi::SetText("songname", std::string(rec.GetText(SongRecord::kSongName)).c_str());
    std::snprintf(text, sizeof text, "%u", unsigned{rec.GetLevel(static_cast<int>(difficulty))});
    RoomUi::SetText("songid", text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(rec.GetTempo()));
    RoomUi::SetText("songbpm", text);
    ShowFrame("songlevel", difficultyFrames, difficulty);
    if (room->subMode == 3) {
        RoomUi::SetText("songspeed", plat::Gbk("固定"));
    }
    // 255 means that a definite song is chosen. Other values are a kind of random choice: the
    // level picture is hidden, the name is replaced and the number and tempo are blanked, so the
    // song held in the model is not given away.
    Show("songlevel", room->levelFilter == 255);
    if (room->levelFilter != 255) {
        static const char* const kModeOne[6] = {"随机难度 Easy", "随机难度 Normal", "随机难度 Hard",
                                                "随机难度 全部", "随机难度 5级以上", "随机难度 9级以上"};
        static const char* const kOther[6] = {"随机难度 1-5", "随机难度 1-9", "随机难度 5-9",
                                              "随机难度 全部", "随机难度 5级以上", "随机难度 9级以上"};
        const uint8_t kind = room->levelFilter;
        RoomUi::SetText("songname",
                        kind < 6 ? plat::Gbk((room->mode == 1 ? kModeOne : kOther)[kind]) : "");
        RoomUi::SetText("songid", "");
        RoomUi::SetText("songbpm", "");
    }
}

void CStateRoom::OnAvatarPanelPlace(uintptr_t sender, uintptr_t) {
    const std::string name = SenderName(sender);
    for (int i = 1; i <= kPlayerPlaces; ++i) {
        if (name == Named("AvatarCtl%d", i)) {
            CMsg msg;
            // Panels are numbered from 1 and places from 0, so "AvatarCtl3" sends place 2.
            msg.ID(3008) << static_cast<uint8_t>(i - 1);
            Send(msg, 1);
            return;
        }
    }
}

void CStateRoom::OnAvatarPanelInfo(uintptr_t sender, uintptr_t) {
    const std::string name = SenderName(sender);
    CRoomMgr* room = g_pRoomMgr;
    for (int i = 1; i <= kPlayerPlaces && room != nullptr; ++i) {
        if (name == Named("AvatarCtl%d", i) && room->places[i - 1] != nullptr) {
            auto* dlg = new CPlayerInformationDlg(room->places[i - 1]->name);
            // The handler keeps a plain pointer to the dialog and may be called only while the
            // dialog exists. The other dialogs opened with a message handler follow the same rule.
            OpenDialog(kPlayerInfo, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
            return;
        }
    }
}

// Only queues the place. One click can hit several overlapping characters, and ProcessCharClicks
// later chooses among all of them.
void CStateRoom::OnCharDoubleClick(uintptr_t a, uintptr_t, uintptr_t) {
    const int p = PlaceOfChar(a);
    if (p >= 0) {
        clickedForKick.push_back(static_cast<uint8_t>(p));
    }
}

void CStateRoom::OnCharRightClick(uintptr_t a, uintptr_t, uintptr_t) {
    const int p = PlaceOfChar(a);
    if (p >= 0) {
        clickedForInfo.push_back(static_cast<uint8_t>(p));
    }
}

// Settles the queued clicks in one go: for each queue the character nearest to the viewer is
// taken, and at most one kick and one profile result from it.
void CStateRoom::ProcessCharClicks() {
    CRoomMgr* room = g_pRoomMgr;
    auto nearest = [&](const std::vector<uint8_t>& queue) {
        int best = -1;
        for (uint8_t p : queue) {
            // The smaller screenDepth wins, and on a tie the character queued first stays. Places
            // whose character has gone since the click are passed over.
            if (p < kPlaces && roomChars[p] != nullptr &&
                (best < 0 || roomChars[p]->screenDepth < roomChars[best]->screenDepth)) {
                best = p;
            }
        }
        return best;
    };
    const int kick = nearest(clickedForKick);
    // Only the master can kick, and not themselves. A double click by anyone else is simply
    // forgotten.
    if (kick >= 0 && room != nullptr && room->ownPlace == room->masterPlace &&
        kick != room->masterPlace) {
        CMsg msg;
        msg.ID(3008) << static_cast<uint32_t>(kick);
        Send(msg, 1);
    }
    // The queue is emptied even when nothing was sent, so that an old click cannot take effect
    // later, for example after the player has become master.
    clickedForKick.clear();
    const int info = nearest(clickedForInfo);
    if (info >= 0 && room != nullptr && room->places[info] != nullptr && OpensProfileOf(info)) {
        auto* dlg = new CPlayerInformationDlg(room->places[info]->name);
        OpenDialog(kPlayerInfo, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
    }
    clickedForInfo.clear();
}

void CStateRoom::ShowPlaceClosed(int place, bool closed) {
    if (place < 0 || place >= kPlayerPlaces) {
        return;
    }
    // The closed mark follows the argument, but the name label follows the room model: it is shown
    // only while someone holds the place.
    Show(Named("close%d", place), closed);
    Show(Named("AvatarName%d", place),
         g_pRoomMgr != nullptr && g_pRoomMgr->places[place] != nullptr);
}

void CStateRoom::OnLookPlayClick() {
    CMsg msg;
    msg.ID(3021);
    Send(msg, 0);
}

void CStateRoom::OnLeaveRoomClick() {
    CRoomMgr* room = g_pRoomMgr;
    const CPlayerInfo* me = Local();
    // A player who is ready has to cancel that before leaving. The master is exempt from this
    // rule.
    if (room != nullptr && me != nullptr && me->ready != 0 && room->ownPlace != room->masterPlace) {
        return;
    }
    CMsg msg;
    msg.ID(3005);
    Send(msg, 1);
    // This box stays up while the answer is awaited. OnLeaveRoomAck closes it if the server
    // refuses.
    Box(0, "退回大厅……");
}

// Common way out to state 3, for a granted leave and for being kicked. It starts the closing
// effects and the sound and fades the interface out.
void CStateRoom::SendLeaveAndFade(bool fromLeaveAnswer) {
    nextStateId = 3;
    switchBackground = 1;
    const bool all = Effect("tranwin12") && Effect("tranwin22") && Effect("tranwin32");
    // A granted leave starts whichever effects it can, while a kick starts them only if all three
    // exist.
    if (fromLeaveAnswer || all) {
        for (const char* e : {"tranwin12", "tranwin22", "tranwin32"}) {
            StartEffect(e);
        }
    }
    PlaySound(3);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    // Set when one of the effects is missing, or when the leave was granted with "uidisplay"
    // showing, the button that brings hidden panels back.
    if (!all || (fromLeaveAnswer && IsShown("uidisplay"))) {
        leavePending = 1;
    }
}

void CStateRoom::OnLeaveRoomAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kCommandsWho);
        return;
    }
    if (result != 0) {
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->CloseMessageBox();
        }
        return;
    }
    if (g_pRoomMgr != nullptr) {
        // Puts the song dialog back to its first page, so the next room does not open it where
        // this one left off.
        g_pRoomMgr->songDlgPage = 0;
    }
    SendLeaveAndFade(true);
}

void CStateRoom::OnKickedToLobby() {
    SendLeaveAndFade(false);
}

void CStateRoom::OnPanelsHideClick() {
    // 1 marks the panels as sliding out and 2, set by OnPanelsShowClick, as sliding back in.
    uiSlideState = 1;
    Show("uihide", false);
    for (const char* e : {"ui_tranwin12", "ui_tranwin22", "ui_tranwin32"}) {
        StartEffect(e);
    }
}

void CStateRoom::OnPanelsShowClick() {
    uiSlideState = 2;
    Show("uidisplay", false);
    // The effects that moved the panels out are stopped first, so that they do not work against
    // the ones that bring them back.
    for (const char* e : {"ui_tranwin12", "ui_tranwin22", "ui_tranwin32"}) {
        StopEffect(e);
    }
    for (const char* e : {"ui_tranwin11", "ui_tranwin21", "ui_tranwin31"}) {
        StopEffect(e);
        StartEffect(e);
    }
}

void CStateRoom::OnMoveUpHelpClick() {
    // The help stays closed while one of these dialogs is open. OnHelpShownEffectFinished relies
    // on the same test when it opens the help by itself.
    if (AnyDialogOpen({kMusicSel, kRoomName, kPlayerInfo, kInvite, kMoveUpHelp, kPetInfo,
                       kExplorationResult, kOptions, kItem})) {
        return;
    }
    OpenDialog(kMoveUpHelp, new CMoveUpHelpDlg);
}

void CStateRoom::OnHelpShownEffectFinished() {
    if (g_pClientConfig != nullptr && g_pClientConfig->levelUpHelp != 0) {
        OnMoveUpHelpClick();
    }
}

void CStateRoom::OnHelpHiddenEffectFinished() {
    Show("ButtonMoveUpHelp", false);
}

void CStateRoom::OnViewButton(uintptr_t, uintptr_t sender, uintptr_t) {
    // The two buttons act as a pair, and any sender other than "Lean" selects the normal view.
    const bool lean = SenderName(sender) == "Lean";
    RoomUi::SetPushed("Lean", lean);
    RoomUi::SetPushed("Normal", !lean);
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->SetLeanView(lean);
    }
}

void CStateRoom::OnSettingClick() {
    OpenDialog(kOptions, new COptionDlg);
}

void CStateRoom::OnToolsClick() {
    auto* dlg = new CItemDlg;
    OpenDialog(kItem, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
}

void CStateRoom::OnRoomPetClick() {
    // The record keeps all its pet entries, used or not: the count says how many are pets.
    const CPlayerInfo* me = Local();
    if (me == nullptr || me->petCount == 0) {
        Box(1, "您还没有宠物，快去商店抱一只回来吧！");
        return;
    }
    auto* dlg = new CPetInfoDlg;
    OpenDialog(kPetInfo, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
}

void CStateRoom::OnNotesButtonClick() {
    auto* dlg = new CMailDlg;
    OpenDialog(kMail, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
}

void CStateRoom::OnClosetButtonClick() {
    auto* dlg = new CHouseCabinetDlg;
    OpenDialog(kCabinet, dlg, [dlg](CMsg& m) { dlg->OnNetMessage(m); });
}

void CStateRoom::OnPlaceGesture(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t p = r.Get<uint8_t>();
    const uint8_t gesture = r.Get<uint8_t>();
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || p >= kPlaces || room == nullptr || roomChars[p] == nullptr ||
        room->places[p] == nullptr) {
        return;
    }
    roomChars[p]->PlayGesture(gesture, room->places[p]->sex);
}

void CStateRoom::OnGestureAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    // The remaining fields are read only for a granted gesture. A refusal ends here and plays
    // nothing.
    if (!r.Ok() || result != 0) {
        return;
    }
    // Read only to step over the value; the remaining count and the gesture come after it.
    r.Get<int16_t>();
    const int32_t remaining = r.Get<int32_t>();
    const uint8_t gesture = r.Get<uint8_t>();
    CPlayerInfo* me = Local();
    if (!r.Ok()) {
        r.Drop(kCommandsWho);
        return;
    }
    if (ownRoomChar != nullptr && me != nullptr) {
        ownRoomChar->PlayGesture(gesture, me->sex);
        // Starts the waiting time that SendChat checks before it asks for another gesture.
        ownRoomChar->actionWordStamp = ServerNow();
    }
    // petWordCounts is indexed by gesture here, and the value from the message is accepted only
    // for the two word gestures.
    if (me != nullptr && gesture <= 1) {
        me->petWordCounts[gesture] = remaining;
    }
}

void CStateRoom::ShowPlacePet(int place, bool show) {
    if (place < 0 || place >= kPlaces || roomChars[place] == nullptr || g_pRoomMgr == nullptr) {
        return;
    }
    CRoomChar* ch = roomChars[place];
    CPlayerInfo* rec = g_pRoomMgr->places[place];
    // The old pet goes first in every case. With show false this is the whole job, and with show
    // true it prevents a second pet beside the new one.
    ch->DeletePetAvatar();
    if (show && rec != nullptr && rec->shownPet != nullptr) {
        ch->AttachPet(rec->shownPet);
        ch->CreatePet();
        // CreatePet may leave no avatar, so the result is tested before it is added to the render
        // tree.
        if (g_pRenderQueue != nullptr && ch->GetPetAvatar() != nullptr) {
            g_pRenderQueue->GetRoot()->AddChild(ch->GetPetAvatar());
        }
    }
}

void CStateRoom::OnPlacePetAck(CMsg& msg) {
    // The model has stored the pet; the place is ignored beyond the sixteen.
    CMsgReader r(msg);
    const uint8_t p = r.Get<uint8_t>();
    if (!r.Ok() || p >= kPlaces || g_pRoomMgr == nullptr || g_pRoomMgr->places[p] == nullptr) {
        return;
    }
    const CPlayerInfo* rec = g_pRoomMgr->places[p];
    // A pet is shown only if the player carries one, its record is present, and that record is
    // itself marked as carried. Otherwise the call removes the pet on display.
    ShowPlacePet(p, rec->carriedPetId != -1 && rec->shownPet != nullptr &&
                        rec->shownPet->carried == 1);
}

void CStateRoom::OnPetMood(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t p = r.Get<uint8_t>();
    const int16_t a = r.Get<int16_t>();
    const int16_t b = r.Get<int16_t>();
    if (!r.Ok() || p >= kPlaces || roomChars[p] == nullptr) {
        return;
    }
    roomChars[p]->moodA = a;
    roomChars[p]->moodB = b;
    // The new moods are stored before the trigger is set, so whoever acts on it finds both in
    // place.
    roomChars[p]->expressionTrigger = 1;
}

void CStateRoom::OnPetStateAck(CMsg& msg) {
    PetStatus status;
    if (!ReadPetStatus(msg, status, kCommandsWho)) {
        return;
    }
    // Satiety goes to moodB and mood to moodA, the same pair that OnPetMood fills for the other
    // places.
    const int16_t moodB = status.satiety;
    const int16_t moodA = status.mood;
    CPlayerInfo* me = Local();
    if (me != nullptr && me->shownPet != nullptr) {
        ApplyPetStatus(status, *me->shownPet);
    }
    if (ownRoomChar != nullptr) {
        ownRoomChar->moodA = moodA;
        ownRoomChar->moodB = moodB;
        ownRoomChar->expressionTrigger = 1;
    }
}

void CStateRoom::OnPetItemListAck(CMsg& msg) {
    CMsgReader r(msg);
    std::vector<BagItemRecord> items;
    if (!ReadBagItems(r, items)) {
        r.Drop(kCommandsWho);
        return;
    }
    // The list is kept even when the player has no pet on show. A list that could not be read
    // returns earlier and leaves the old one in place.
    petItems = std::move(items);
    CPlayerInfo* me = Local();
    if (me != nullptr && me->shownPet != nullptr) {
        WearPetItems(*me->shownPet, petItems);
    }
    // The avatar is built again after WearPetItems has changed the pet's record; without this the
    // old clothing would stay visible.
    if (ownRoomChar != nullptr && me != nullptr && me->shownPet != nullptr) {
        ownRoomChar->DeletePetAvatar();
        ownRoomChar->AttachPet(me->shownPet);
        ownRoomChar->CreatePet();
        if (g_pRenderQueue != nullptr && ownRoomChar->GetPetAvatar() != nullptr) {
            g_pRenderQueue->GetRoot()->AddChild(ownRoomChar->GetPetAvatar());
        }
    }
}

void CStateRoom::PlayIdleMotions() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    // Indexed by pose 0 to 4: poses 0 and 3 use category 2, and poses 1, 2 and 4 use 17. A higher
    // pose uses category 0.
    static constexpr uint32_t kOutfitCategory[5] = {2, 17, 17, 2, 17};
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        CAvatar* avatar = roomChars[p] != nullptr ? roomChars[p]->GetAvatar() : nullptr;
        if (rec == nullptr || avatar == nullptr || room->placeStates[p] != CRoomMgr::kPlaceTaken) {
            continue;
        }
        CAnimPlayer* player = avatar->GetAnimPlayer();
        // An avatar whose player has the lowest flag bit set is left alone, so its current motion
        // is not replaced.
        if (player != nullptr && (player->GetFlags() & 1u) != 0) {
            continue;
        }
        const uint32_t category = rec->pose <= 4 ? kOutfitCategory[rec->pose] : 0;
        // A category without a clip plays nothing.
        if (const CMotion* clip = g_pMotionLibrary->GetRandomMotion(category, rec->sex != 0)) {
            avatar->PlayMotion(clip, 0, true, 0, 0);
        }
    }
}

void CStateRoom::OnPetExploreResult(CMsg& msg) {
    // The last result is wiped before anything is read, so a failed or different answer cannot
    // leave old items behind.
    explorationCount = -1;
    std::fill(std::begin(explorationItems), std::end(explorationItems), 0u);
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (r.Ok() && result == 0) {
        const int32_t kind = r.Get<int32_t>();
        if (kind == 0) {
            const int32_t event = r.Get<int32_t>();
            static const char* const kEvents[8] = {
                "宠物终于摆脱了火星人,安全返回! ", "宠物与别人打架了，经验值增加 ",
                "宠物在外面结交了新朋友，心情增加了 ", "宠物在外遇到了坏人，心情变坏了 ",
                "宠物被火星人抓走了！！回来时容光焕发、酒足饭饱!", "宠物被火星人抓走，然后勇敢的挣脱了! ",
                "宠物在网吧玩了会【Korvalin】，心情大好 ", "宠物在外打工，经验值增加了"};
            if (r.Ok() && event >= 0 && event < 8) {
                Box(1, kEvents[event]);
            }
        } else if (kind == 1) {
            const int32_t count = r.Get<int32_t>();
            uint32_t ids[5] = {};
            int32_t kept = 0;
            if (count < 0 || !r.Count(static_cast<uint64_t>(count), 4)) {
                r.Fail("bad count");
            }
            // Every id is read even after five have been kept, because the money amount follows
            // the list and would otherwise be read from the wrong place.
            for (int32_t i = 0; r.Ok() && i < count; ++i) {
                const uint32_t id = r.Get<uint32_t>();
                if (kept < 5) {
                    ids[kept++] = id; // at most five ids are kept
                }
            }
            const int32_t money = r.Get<int32_t>();
            if (r.Ok()) {
                CPlayerInfo* me = Local();
                if (me != nullptr) {
                    // The money is credited here regardless of whether it also gets an item
                    // picture below.
                    me->gCoins = AddClamped(me->gCoins, money);
                }
                // The money item only in a free slot of the five.
                if (money > 0 && kept < 5) {
                    // The amount picks one of three pictures: 100 gives 1090900, 150 gives 1090901
                    // and 201 gives 1090902.
                    ids[kept++] = money <= 100 ? 1090900u : money <= 200 ? 1090901u : 1090902u;
                }
                if (kept == 0 && money <= 0) {
                    Box(1, "很遗憾,您的宠物一无所获,下次努力吧!  ");
                } else {
                    explorationCount = kept;
                    std::copy(std::begin(ids), std::end(ids), explorationItems);
                    if (AnyDialogOpen({kMusicSel, kRoomName, kPlayerInfo, kInvite, kMoveUpHelp,
                                       kMail, kPetInfo, kExplorationResult, kOptions, kItem})) {
                        // The result stays in the explorationCount and explorationItems fields,
                        // and this flag notes that it has not been shown yet because another
                        // dialog is open.
                        explorationWaiting = 1;
                    } else {
                        OpenDialog(kExplorationResult,
                                   new CRiskResultDlg(explorationCount, explorationItems));
                    }
                }
            }
        }
        if (!r.Ok()) {
            r.Drop(kCommandsWho);
        }
    }
    // Asked for after every answer, whatever the result and even if the message could not be read
    // in full.
    CMsg info;
    info.ID(2000);
    Send(info, 1);
}

// Has four outcomes: a count for the small horn, a count for the big horn, a fixed text ending in
// 0 for an equipped horn with none left, and "no horn" for any other id.
void CStateRoom::SetHornTip(int32_t horn, int32_t count) {
    char text[64];
    if (horn == 100000 && count > 0) {
        std::snprintf(text, sizeof text, plat::Gbk("剩余小喇叭个数: %d"), count);
    } else if (horn == 100140 && count > 0) {
        std::snprintf(text, sizeof text, plat::Gbk("剩余大喇叭个数: %d"), count);
    } else if (horn == 100000 || horn == 100140) {
        std::snprintf(text, sizeof text, "%s",
                      plat::Gbk(horn == 100000 ? "剩余小喇叭个数: 0" : "剩余大喇叭个数: 0"));
    } else {
        std::snprintf(text, sizeof text, "%s", plat::Gbk("没有喇叭"));
    }
    SetTip("ChatSendButton", text);
}

void CStateRoom::OnItemBagAck() {
    if (!ApplyItemBag()) {
        return;
    }
    ShowNewMail();
}

// Rebuilds the worn items and the item counters from the bag. The order matters: clear everything,
// set the default parts, let bag items overwrite them, then fill what is left. Returns false, with
// nothing changed, if the player record or the bag is missing.
bool CStateRoom::ApplyItemBag() {
    CPlayerInfo* me = Local();
    if (me == nullptr || g_pItemBag == nullptr) {
        return false;
    }
    // The loop below adds to the counters, so a second bag message would double them if they were
    // not cleared first.
    ClearOwnItemCounters(*me);
    for (int32_t& item : me->equippedItems) {
        item = kNoItem;
    }
    static constexpr int32_t kDefaults[4][2] = {{2016, 2013}, {2017, 2014}, {2018, kNoItem}, {2019, 2015}};
    for (int i = 0; i < 4; ++i) {
        const int slot = PlayerValues::kBasicPartSlots[i];
        // -2 marks a slot that wears its default part. Column 0 is for sex 1 and column 1 for the
        // rest, so the third row gives 2018 or nothing.
        if (me->equippedBagSlots[slot] == -2) {
            me->equippedItems[slot] = kDefaults[i][me->sex == 1 ? 0 : 1];
        }
    }
    for (const BagItemRecord& item : g_pItemBag->Items()) {
        if (int32_t* counter = OwnItemCounter(*me, item.itemId)) {
            *counter += item.count;
        }
        for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
            // Slots refer to a position in the bag, not to an item. A matching bag entry supplies
            // the item id, and a slot without a match keeps what was set above.
            if (me->equippedBagSlots[slot] == static_cast<int16_t>(item.bagSlot)) {
                me->equippedItems[slot] = static_cast<int32_t>(item.itemId);
            }
        }
    }
    me->FillDefaultParts();
    // Read after the counting loop, so the tip shows the new number of horns.
    const int32_t horn = me->functionItems[3].itemId;
    SetHornTip(horn, horn == 100140 ? me->itemCounts[0] : me->smallSpeakerCount);
    return true;
}

void CStateRoom::ShowNewMail() {
    // With the mail or item dialog open the buttons and the flag stay as they are, and no question
    // is put to the player.
    if (AnyDialogOpen({kMail, kItem})) {
        return;
    }
    if (newMail) {
        Show("NotesButtonFlash", true);
        Enable("NotesButtonFlash", true);
        Show("NotesButton", false);
        Enable("NotesButton", false);
        // The mail dialog was ruled out above, so the cabinet decides here: with it open the
        // button still flashes, but no box appears on top of it.
        if (!AnyDialogOpen({kMail, kCabinet}) && g_pZorUIMgr != nullptr) {
            CNoticeBoxDlg* box = g_pZorUIMgr->MessageBox(4, false);
            g_pZorUIMgr->SetMessageText(plat::Gbk("尊敬的玩家，您的信箱中有新邮件，需要现在查看吗？"));
            if (box != nullptr) {
                box->m_results.Append(MakeMemberDelegate(this, &CStateRoom::OnNewMailAnswer));
            }
        }
    } else {
        Show("NotesButtonFlash", false);
        Enable("NotesButtonFlash", false);
        Show("NotesButton", true);
        Enable("NotesButton", true);
    }
}

void CStateRoom::OnNewMailAnswer(uintptr_t answer) {
    // Any answer but 3 just leaves the flashing button in place as a reminder.
    if (answer == 3) {
        OnNotesButtonClick();
    }
}

void CStateRoom::OnMailListAck(CMsg& msg) {
    bool unread = false;
    // The flag is set when unread mail is found but is not cleared here, so a list without unread
    // mail does not undo an earlier notice.
    if (g_pMailBox != nullptr && ReadMailList(msg, *g_pMailBox, &unread) && unread) {
        newMail = 1;
    }
    // The bag is requested only after the mail list has been dealt with, because OnItemBagAck ends
    // in ShowNewMail, which needs newMail to be up to date. It is sent once, even if the mail list
    // could not be read.
    if (bagRequestPending) {
        CMsg bag;
        bag.ID(7000);
        Send(bag, 1);
        bagRequestPending = 0;
    }
}

void CStateRoom::RefreshPlaceNames() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        RoomUi::SetText({"AvatarName%d", p}, rec != nullptr ? rec->name : "");
        // All master marks are hidden here and none is shown again, so the caller has to show the
        // right one afterwards.
        Show(Named("master%d", p), false);
        // An empty place gets an empty name but keeps its last team picture, since there is no
        // team to show.
        if (rec != nullptr) {
            ShowFrame({"AvatarName%d", p}, teamFrames, rec->team);
        }
    }
}
