// What the room states and their dialogs cast of their layouts (see state/DrivenControls.h);
// the chat's pop menu is in state/lobby/LobbyControls.h.
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// clang-format off
// The rooms: the normal and stage rooms' screen and the match room's.
inline constexpr std::string_view kRoomLayouts[] = {"Room\\ZorRoom.xml", "Room\\ZorMatchRoom.xml"};
inline constexpr Control kRoomControls[] = {
    {"AllChatList", Kind::TextList},
    {"ChatList", Kind::TextList},
    {"FriendChatList", Kind::TextList},
    {"FamilyChatList", Kind::TextList},
    {"ChatEdit", Kind::Edit},
    {"win4", Kind::Static},                  // takes the mouse wheel for the chat lists
    {"servername", Kind::Label},
    {"channelnum", Kind::Label},
    {"roomid", Kind::Label},
    {"roomname", Kind::Label},
    {"songname", Kind::Label},
    {"songid", Kind::Label},
    {"songbpm", Kind::Label},
    {"songspeed", Kind::Label},
    {"songlevel", Kind::Label},              // the difficulty's picture
    {"master%d", Kind::Label, 0, 5},         // the owner's mark
    {"AvatarName%d", Kind::Label, 0, 5},     // also a team's picture
    {"charready%d", Kind::Label, 0, 5},      // the ready mark's picture
    {"AvatarView%d", Kind::Label, 1, 6},     // a place's avatar preview
    {"AvatarDatoutie%d", Kind::Label, 1, 6}, // a place's sticker
    {"Lean", Kind::Button},
    {"Normal", Kind::Button},
    {"start", Kind::Button},
    {"teamA", Kind::Button},
    {"teamB", Kind::Button},
    {"teamC", Kind::Button},
    {"teamFreedom", Kind::Button},
    {"time_minute", Kind::NumLabel},
    {"time_second", Kind::NumLabel},
};
// The pictures the rooms pick frames of: a place's name plate, ready mark and owner mark by
// its team (0 none, 1 to 3), the song's difficulty (0 to 2), and a name tag's family emblem
// (the last one for none).
inline constexpr Picture kTeamPicture{"Room\\Team.an", 4};
inline constexpr Picture kReadyPicture{"Room\\Room66.an", 4};
inline constexpr Picture kOwnerPicture{"Room\\master.an", 4};
inline constexpr Picture kDifficultyPicture{"Room\\Difficult.an", 3};
inline constexpr Picture kEmblemPicture{"Emblem\\Emblem_Small.an", 2};
inline constexpr const Picture* kRoomPictures[] = {&kTeamPicture, &kReadyPicture, &kOwnerPicture,
                                                   &kDifficultyPicture, &kEmblemPicture};
inline constexpr Screen kRoom{kRoomLayouts, kRoomControls, false, {}, kRoomPictures};

// The song selection dialog and its pop menus.
inline constexpr std::string_view kMusicSelLayouts[] = {"RoomDlg\\MusicSelDlg.xml"};
inline constexpr Control kMusicSelControls[] = {
    {"musicSel_%d", Kind::Button, 0, 13},
    {"musiclev_%d", Kind::Label, 0, 13},
    {"musictime_%d", Kind::Label, 0, 13},
    {"musictype_%d", Kind::Button, 0, 5},
    {"easy", Kind::Button},
    {"normal", Kind::Button},
    {"hard", Kind::Button},
    {"moveupeasy", Kind::Button},
    {"moveupnormal", Kind::Button},
    {"musicscroll", Kind::ScrollBar},
    {"MusicCurrentPage", Kind::NumLabel},
    {"MusicTotalPage", Kind::NumLabel},
    {"PageInfo", Kind::Label},
    {"music_producer", Kind::Label},
    {"music_note", Kind::Label},
    {"music_time", Kind::Label},
    {"scenename", Kind::Label},
    {"lookernum", Kind::Label},
    {"scenebigpic", Kind::Static},           // pictures
    {"disk", Kind::Static},
    {"musicname", Kind::Static},
};
inline constexpr Screen kMusicSel{kMusicSelLayouts, kMusicSelControls};

inline constexpr std::string_view kMusicPopLayouts[] = {"RoomDlg\\MusicPop.xml"};
inline constexpr Control kMusicPopControls[] = {
    {"Pop_Del", Kind::PopMenu},
    {"Pop_Add", Kind::PopMenu},
};
inline constexpr Screen kMusicPop{kMusicPopLayouts, kMusicPopControls};

// The invitation dialog.
inline constexpr std::string_view kInviteLayouts[] = {"InviteDlg\\InviteDlg.xml"};
inline constexpr Control kInviteControls[] = {
    {"ListTab", Kind::Tab},
    {"AllUserList", Kind::ReportList},
    {"FriendList", Kind::ReportList},
    {"FamilyList", Kind::ReportList},
};
inline constexpr Screen kInvite{kInviteLayouts, kInviteControls};

// The room name dialog.
inline constexpr std::string_view kRoomNameEditLayouts[] = {"RoomDlg\\RoomNameEditDlg.xml"};
inline constexpr Control kRoomNameEditControls[] = {
    {"RoomName", Kind::Edit},
};
inline constexpr Screen kRoomNameEdit{kRoomNameEditLayouts, kRoomNameEditControls};
// clang-format on

} // namespace driven
