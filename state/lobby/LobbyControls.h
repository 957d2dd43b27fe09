// What the lobby states, their shared panels and the chat panel (the play screens' too) cast
// of their layouts (see state/DrivenControls.h).
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// clang-format off
// The chat panel: in the lobbies and on the play screens.
inline constexpr std::string_view kChatPanelLayouts[] = {
    "Lobby\\ZorLobby.xml", "MatchLobby\\ZorLobby.xml", "MatchLobbyStage\\ZorLobby.xml",
    "GamePlay\\ZorGamePlay.xml", "GamePlay\\ZorGamePlayMatch.xml",
    "GamePlay\\ZorGamePlayMatchStage.xml"};
inline constexpr Control kChatPanelControls[] = {
    {"AllChatList", Kind::TextList},
    {"FriendChatList", Kind::TextList},
    {"FamilyChatList", Kind::TextList},
    {"ChatList", Kind::TextList},
    {"ChatEdit", Kind::Edit},
    {"AllUserList", Kind::ReportList},
    {"FriendList", Kind::ReportList},
    {"FamilyList", Kind::ReportList},
    {"BlackList", Kind::ReportList},
    {"AllUserButton", Kind::CheckBox},
    {"FriendButton", Kind::CheckBox},
    {"FamilyButton", Kind::CheckBox},
    {"BlacklistButton", Kind::CheckBox},
};
inline constexpr Screen kChatPanel{kChatPanelLayouts, kChatPanelControls};

// The panels the lobby and the match lobbies share: the own player, the pet, and the chat
// panel's user lists.
inline constexpr std::string_view kLobbyPanelsLayouts[] = {
    "Lobby\\ZorLobby.xml", "MatchLobby\\ZorLobby.xml", "MatchLobbyStage\\ZorLobby.xml"};
inline constexpr Control kLobbyPanelsControls[] = {
    {"charname", Kind::Label},
    {"charlevel", Kind::Label},
    {"charscore", Kind::Label},
    {"charM", Kind::Label},
    {"charG", Kind::Label},
    {"charP", Kind::Label},
    {"charY", Kind::Label},
    {"charrank", Kind::Label},
    {"charwinrate", Kind::Label},
    {"charduanwei", Kind::Label},
    {"charexprate", Kind::Label},
    {"charperformance", Kind::Label},
    {"exp_progress", Kind::ProgressBar},
    {"AvatarShow", Kind::AvtShow},
    {"Bubble", Kind::Static},          // the pet's speech bubble
    {"labeltext", Kind::Label},
    {"expre", Kind::Static},
    {"PetAvatarShow", Kind::AvtShow},
};
inline constexpr const Screen* kUseChatPanel[] = {&kChatPanel};
inline constexpr Screen kLobbyPanels{kLobbyPanelsLayouts, kLobbyPanelsControls, false,
                                     kUseChatPanel};

// The chat's pop menus (the expression picker among them) of the lobbies, the room and the
// play screens.
inline constexpr std::string_view kChatPopMenusLayouts[] = {
    "Lobby\\LobbyPopMenu.xml", "MatchLobby\\MatchLobbyPopMenu.xml",
    "MatchLobbyStage\\MatchLobbyPopMenu.xml", "Room\\RoomPopMenu.xml",
    "GamePlay\\RoomPopMenu.xml"};
inline constexpr Control kChatPopMenusControls[] = {
    {"expression", Kind::PopMenu},
    {"TotalPage", Kind::Label},
    {"CurrentPage", Kind::Label},
};
inline constexpr Screen kChatPopMenus{kChatPopMenusLayouts, kChatPopMenusControls};

// The lobby: its room list and views.
inline constexpr std::string_view kLobbyLayouts[] = {"Lobby\\ZorLobby.xml"};
inline constexpr Control kLobbyControls[] = {
    {"server", Kind::Label},
    {"channel", Kind::Label},
    {"showwaitroom", Kind::CheckBox},
    {"showallroom", Kind::CheckBox},
    {"roomscroll", Kind::ScrollBar},
    {"win1", Kind::CheckBox},
    {"win3", Kind::CheckBox},
    {"win4", Kind::CheckBox},
    {"roomchk%d", Kind::CheckBox, 0, 5},       // a row of the room list
    {"roomname%d", Kind::Label, 0, 5},
    {"roommusic%d", Kind::Label, 0, 5},
    {"roomuser%d", Kind::NumLabel, 0, 5},
    {"roommaxuser%d", Kind::NumLabel, 0, 5},
    {"roomnum%d", Kind::NumLabel, 0, 5},
    {"roomnum0_%d", Kind::NumLabel, 0, 5},
    {"roommusiclevel%d", Kind::Static, 0, 5},  // the song level's picture
    {"roomplayer%d_%d", Kind::Static, 0, 5, 0, 5}, // a seat's icon
};
inline constexpr Screen kLobby{kLobbyLayouts, kLobbyControls};

// The match lobbies (the match server's and the stage server's).
inline constexpr std::string_view kMatchLobbyLayouts[] = {"MatchLobby\\ZorLobby.xml",
                                                          "MatchLobbyStage\\ZorLobby.xml"};
inline constexpr Control kMatchLobbyControls[] = {
    {"bonus", Kind::NumLabel},
    {"time_minute", Kind::NumLabel},
    {"time_second", Kind::NumLabel},
    {"win1", Kind::CheckBox},
    {"win3", Kind::CheckBox},
};
inline constexpr Screen kMatchLobby{kMatchLobbyLayouts, kMatchLobbyControls};
// Choosing the server and channel.
inline constexpr std::string_view kLobbySelLayouts[] = {"LobbySel\\ZorLobbySel.xml"};
inline constexpr Control kLobbySelControls[] = {
    {"Server%d", Kind::CheckBox, 0, 8},
    {"Channel%d", Kind::CheckBox, 0, 14},
    {"ChannelState%d", Kind::Static, 0, 14}, // a busy channel's marker
    {"exp_progress%d", Kind::ProgressBar, 0, 14},
    {"keyboardmode", Kind::CheckBox},
    {"blanketmode", Kind::CheckBox},
    {"curpage", Kind::Label},
    {"maxpage", Kind::Label},
    {"curServerpage", Kind::Label},
    {"maxServerpage", Kind::Label},
};
inline constexpr Screen kLobbySel{kLobbySelLayouts, kLobbySelControls};
// The login screen.
inline constexpr std::string_view kLoginLayouts[] = {"Login\\ZorLogin.xml"};
inline constexpr Control kLoginControls[] = {
    {"UserName", Kind::Edit},
    {"Password", Kind::Edit},
    {"SaveID", Kind::CheckBox},
    {"ver", Kind::Label},
};
inline constexpr Screen kLogin{kLoginLayouts, kLoginControls};

// The avatar viewer.
inline constexpr std::string_view kAvatarViewLayouts[] = {"avatar.xml"};
inline constexpr Control kAvatarViewControls[] = {
    {"AvatarShow", Kind::AvtShow},
    {"Gender", Kind::ComboBox},
    {"PartType", Kind::ComboBox},
    {"PartModel", Kind::ReportList},
};
inline constexpr Screen kAvatarView{kAvatarViewLayouts, kAvatarViewControls};

// The debug menu.
inline constexpr std::string_view kDebugMenuLayouts[] = {"dbgmenu.xml"};
inline constexpr Control kDebugMenuControls[] = {
    {"ver", Kind::Label},
};
inline constexpr Screen kDebugMenu{kDebugMenuLayouts, kDebugMenuControls};
// clang-format on

} // namespace driven
