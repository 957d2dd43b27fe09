// What the dialogs of state/dialog cast of their layouts (see state/DrivenControls.h).
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// clang-format off
inline constexpr std::string_view kAddFriendLayouts[] = {"lobbydlg\\AddFriendDlg\\AddFriendDlg.xml"};
// Each row gives a control's name and the kind it is used as. Dialog-AddFriend and Dialog-Cancel
// are left out because the dialog only binds them by name, while the nickname is read through
// EditText.
inline constexpr Control kAddFriendControls[] = {
    {"Dialog-PlayerName", Kind::Edit},
};
// Ties a control list to its layout; the dialog's source names this constant in
// screenui::Controls. The layouts are an array, though each one in this header holds a single
// path. Being inline constexpr, the constant can sit in a header that several sources include.
inline constexpr Screen kAddFriend{kAddFriendLayouts, kAddFriendControls};

// The same path stands in CFriendNoticeDlg::kLayout, which is what opens the screen, so a moved
// layout has to be changed in both places.
inline constexpr std::string_view kFriendNoticeLayouts[] = {"lobbydlg\\FriendNoticeDlg.xml"};
// Only the text is written through its type. AddFriend, Next and Confirm are bound, enabled and
// hidden by name alone and need no row.
inline constexpr Control kFriendNoticeControls[] = {
    {"Text", Kind::Label},
};
inline constexpr Screen kFriendNotice{kFriendNoticeLayouts, kFriendNoticeControls};

inline constexpr std::string_view kMoveUpHelpLayouts[] = {"MoveUpHelp\\MoveUpHelp.xml"};
// The tick box is a Button because its pushed state is set and read; ButtonOK only has a click
// bound and is not listed.
inline constexpr Control kMoveUpHelpControls[] = {
    {"CheckMoveUpHelp", Kind::Button},
};
inline constexpr Screen kMoveUpHelp{kMoveUpHelpLayouts, kMoveUpHelpControls};

// A new player's look.
inline constexpr std::string_view kNewPlayerLayouts[] = {"NewPlayerDlg\\NewPlayerDlg.xml"};
// A name with %d stands for a range that includes both ends: 0, 5 gives Label0 to Label5, one for
// each of the six rows that WriteRows fills. The arrows left%d and right%d are found and bound by
// name, so they have no row.
inline constexpr Control kNewPlayerControls[] = {
    {"Avtar", Kind::AvtShow},
    {"nick", Kind::Label},
    {"Label%d", Kind::Label, 0, 5},
};
// The kinds go with the classes the dialog asks for: Avtar is fetched as CCtlAvtShow, nick and the
// row labels as CCtlLabel.
inline constexpr Screen kNewPlayer{kNewPlayerLayouts, kNewPlayerControls};

// Joining a room by mode.
inline constexpr std::string_view kQuickIntoLayouts[] = {"lobbydlg\\QuickIntoDlg\\QuickIntoDlg.xml"};
// The upper bound counts too, so this is nine buttons, check_0 to check_8.
inline constexpr Control kQuickIntoControls[] = {
    {"check_%d", Kind::Button, 0, 8},  // also a mode's picture
    {"checkscroll", Kind::ScrollBar},
};
inline constexpr Screen kQuickInto{kQuickIntoLayouts, kQuickIntoControls};

// A pet's exploration reward.
inline constexpr std::string_view kRiskResultLayouts[] = {"lobbydlg\\RiskResultDlg.xml"};
// ItemEquipped1 is a complete name, not a pattern: it has no %d and no range follows it.
inline constexpr Control kRiskResultControls[] = {
    {"ItemEquipped1", Kind::Static},   // the item's picture
    {"ItemName", Kind::Label},
};
inline constexpr Screen kRiskResult{kRiskResultLayouts, kRiskResultControls};

// Creating a room, and a room's password.
inline constexpr std::string_view kRoomCreateLayouts[] = {"lobbydlg\\RoomCreateDlg\\RoomCreateDlg.xml"};
// The password edit is called password here but Dialog-Password in the password dialog below, so
// code cannot be moved between the two without changing the name.
inline constexpr Control kRoomCreateControls[] = {
    {"roomname", Kind::Edit},
    {"password", Kind::Edit},
};
inline constexpr Screen kRoomCreate{kRoomCreateLayouts, kRoomCreateControls};

inline constexpr std::string_view kPasswordLayouts[] = {"lobbydlg\\PasswordDlg.xml"};
inline constexpr Control kPasswordControls[] = {
    {"Dialog-Password", Kind::Edit},
};
inline constexpr Screen kPassword{kPasswordLayouts, kPasswordControls};

// The options.
inline constexpr std::string_view kOptionLayouts[] = {"OptionDlg\\OptionDlg.xml"};
// The key slots are written out one by one: k4-1 to k4-4 and k42-1 to k42-4 are eight buttons, and
// Label4-1 to Label42-4 are the eight pictures with the same endings. Controls are found by their
// text, so names such as notespadpos_centert and effect_sence cannot be respelled here alone.
inline constexpr Control kOptionControls[] = {
    {"OptionTab", Kind::Tab},
    {"BGVolume", Kind::ScrollBar},
    {"SEVolume", Kind::ScrollBar},
    {"GameMusicVolume", Kind::ScrollBar},
    {"Transparence", Kind::ScrollBar},
    {"fullscreen", Kind::Button},
    {"window", Kind::Button},
    {"screenlight_open", Kind::Button},
    {"screenlight_close", Kind::Button},
    {"notespadpos_left", Kind::Button},
    {"notespadpos_centert", Kind::Button},
    {"view_fixation", Kind::Button},
    {"view_default", Kind::Button},
    {"effect_player", Kind::Button},
    {"effect_sence", Kind::Button},
    {"test4", Kind::Button},
    {"k4-1", Kind::Button},            // the key slots, and their pictures
    {"k4-2", Kind::Button},
    {"k4-3", Kind::Button},
    {"k4-4", Kind::Button},
    {"k42-1", Kind::Button},
    {"k42-2", Kind::Button},
    {"k42-3", Kind::Button},
    {"k42-4", Kind::Button},
    {"Label4-1", Kind::Static},
    {"Label4-2", Kind::Static},
    {"Label4-3", Kind::Static},
    {"Label4-4", Kind::Static},
    {"Label42-1", Kind::Static},
    {"Label42-2", Kind::Static},
    {"Label42-3", Kind::Static},
    {"Label42-4", Kind::Static},
};
inline constexpr Screen kOption{kOptionLayouts, kOptionControls};

// A room's card and its pop menu.
inline constexpr std::string_view kRoomInfoLayouts[] = {"RoomInFormationDlg\\RoomInFormationDlg.xml"};
// The player list is the only ReportList; the other six rows are plain labels.
inline constexpr Control kRoomInfoControls[] = {
    {"RoomPlayerList", Kind::ReportList},
    {"roomname", Kind::Label},
    {"gamemode", Kind::Label},
    {"gamestate", Kind::Label},
    {"playersnum", Kind::Label},
    {"audinum", Kind::Label},
    {"musicname", Kind::Label},
};
inline constexpr Screen kRoomInfo{kRoomInfoLayouts, kRoomInfoControls};

// The menu has a layout of its own, so it gets its own control list and Screen instead of more
// rows in kRoomInfoControls.
inline constexpr std::string_view kRoomInfoMenuLayouts[] = {
    "RoomInFormationDlg\\RoomInFormationPop.xml"};
// Five entries, Pop_Button0 to Pop_Button4. They are labels in spite of their name, so take the
// kind from this list and not from the wording.
inline constexpr Control kRoomInfoMenuControls[] = {
    {"Pop_Menu", Kind::PopMenu},
    {"Pop_Button%d", Kind::Label, 0, 4},
};
inline constexpr Screen kRoomInfoMenu{kRoomInfoMenuLayouts, kRoomInfoMenuControls};

// A player's card and its pages.
inline constexpr std::string_view kPlayerInfoLayouts[] = {
    "PlayerInformationDlg\\PlayerInformationDlg.xml"};
// The ranges do not start at the same number: Complete%d and All%d run from 0 to 7, CoupleBack%d
// from 1 to 3 and AvtXunzhang%d from 1 to 14. Plain CoupleBack has its own row because the pattern
// covers only numbered names. PinTu%d_%d takes two ranges, 0 to 7 and then 0 to 11, which makes 8
// * 12 = 96 names from PinTu0_0 to PinTu7_11.
inline constexpr Control kPlayerInfoControls[] = {
    {"AvatarShow", Kind::AvtShow},
    {"PetShow", Kind::AvtShow},
    {"CouplePetShow", Kind::AvtShow},
    {"name", Kind::Label},
    {"level", Kind::Label},
    {"couplename", Kind::Label},
    {"couplelevel", Kind::Label},
    {"familyname", Kind::Label},
    {"offer", Kind::Label},
    {"performance", Kind::Label},
    {"rank", Kind::Label},
    {"weeklyscore", Kind::Label},
    {"duanweitip", Kind::Label},
    {"checkme", Kind::Button},
    {"checkcouple", Kind::Button},
    {"Dialog", Kind::Button},
    {"OpenBill", Kind::Button},
    {"OpenInvite", Kind::Button},
    {"OpenInfo", Kind::Button},
    {"xunzhang0", Kind::Button},
    {"xunzhang1", Kind::Button},
    {"age_edit", Kind::Edit},
    {"city_edit", Kind::Edit},
    {"QQ_edit", Kind::Edit},
    {"constellation_edit", Kind::Edit},
    {"PinTuTab", Kind::Tab},
    {"pro_exp", Kind::ProgressBar},
    {"pro_winrate", Kind::ProgressBar},
    {"pro_hitrate", Kind::ProgressBar},
    {"pro_perfectrate", Kind::ProgressBar},
    {"pro_goodrate", Kind::ProgressBar},
    {"pro_badrate", Kind::ProgressBar},
    {"pro_missrate", Kind::ProgressBar},
    {"pro_duanwei", Kind::ProgressBar},
    {"Complete%d", Kind::NumLabel, 0, 7},
    {"All%d", Kind::NumLabel, 0, 7},
    {"mvp", Kind::Static},                   // pictures
    {"CharBack", Kind::Static},
    {"CoupleBack", Kind::Static},
    {"CoupleFore", Kind::Static},
    {"CoupleBack%d", Kind::Static, 1, 3},
    {"AvtXunzhang%d", Kind::Static, 1, 14},
    {"PinTu%d_%d", Kind::Static, 0, 7, 0, 11}, // a puzzle's pieces
};
inline constexpr Screen kPlayerInfo{kPlayerInfoLayouts, kPlayerInfoControls};

// The pet dialog.
inline constexpr std::string_view kPetInfoLayouts[] = {"PetInfoDlg\\PetInfoDlg.xml"};
// The cabinet rows and PetShow%d all count from 1 to 8, so a loop that starts at 0 must add one to
// reach them. Equip%d gives three names and lev%d ten, also from 1. pro_hunger2 and pro_happy2 are
// separate bars with fixed names, not members of a range.
inline constexpr Control kPetInfoControls[] = {
    {"head", Kind::Button},
    {"face", Kind::Button},
    {"cloth", Kind::Button},
    {"item", Kind::Button},
    {"CabinetButton%d", Kind::Button, 1, 8},
    {"CabinetItem%d", Kind::AvtShow, 1, 8},
    {"CabinetLabel%d", Kind::Label, 1, 8},
    {"PetShow%d", Kind::AvtShow, 1, 8},
    {"Equip%d", Kind::AvtShow, 1, 3},
    {"pet_scroll", Kind::ScrollBar},
    {"pro_hunger", Kind::ProgressBar},
    {"pro_hunger2", Kind::ProgressBar},
    {"pro_happy", Kind::ProgressBar},
    {"pro_happy2", Kind::ProgressBar},
    {"pro_pow", Kind::ProgressBar},
    {"pro_exp", Kind::ProgressBar},
    {"petname", Kind::Label},
    {"labab", Kind::Label},
    {"notice", Kind::Label},
    {"labeltext", Kind::Label},
    {"expre", Kind::Static},                 // pictures
    {"time1", Kind::Static},
    {"time2", Kind::Static},
    {"lev%d", Kind::Static, 1, 10},
};
inline constexpr Screen kPetInfo{kPetInfoLayouts, kPetInfoControls};
// clang-format on

} // namespace driven
