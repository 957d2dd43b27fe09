// What the community state and its dialogs cast of their layouts (see state/DrivenControls.h).
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// clang-format off
// The family dialog.
inline constexpr std::string_view kFamilyLayouts[] = {"FamilyDlg\\FamilyDlg.xml"};
// Each row pairs a control's name in the layout with the kind the dialog's code uses it as, so a
// name or kind changed on one side has to change on the other; keep odd spellings such as
// SerchFamilyName. A name with %d stands for a numbered group and carries a pair of numbers for
// it. The labels FamilyName to Rank appear a second time with the suffix 1; these are separate
// controls, and a text set on one does not reach its twin.
inline constexpr Control kFamilyControls[] = {
    {"FamilyCount", Kind::NumLabel},
    {"PlayerCount", Kind::NumLabel},
    {"NewList", Kind::ReportList},
    {"HotList", Kind::ReportList},
    {"FamilyList", Kind::ReportList},
    {"RankList", Kind::ReportList},
    {"MemList", Kind::ReportList},
    {"PrepMemList", Kind::ReportList},
    {"Button%d", Kind::Button, 0, 4},        // the pages' tabs
    {"MemNum%d", Kind::Button, 0, 7},        // the pagers' buttons, labelled with pages
    {"Num%d", Kind::Button, 0, 7},
    {"RankNum%d", Kind::Button, 0, 7},
    {"HonourRank", Kind::Button},
    {"HotRank", Kind::Button},
    {"familyinfo", Kind::Button},
    {"familyMem", Kind::Button},
    {"familyAffice", Kind::Button},
    {"afficeChange", Kind::Button},
    {"Mem", Kind::Button},
    {"PrepMem", Kind::Button},
    {"Select%d", Kind::Button, 0, 8},
    {"SelectAll", Kind::Button},
    {"emblemcheck%d", Kind::Button, 0, 7},
    {"emblem%d", Kind::Static, 0, 7},        // emblem pictures
    {"FamilyEmblem", Kind::Static},
    {"FamilyEmblem1", Kind::Static},
    {"checkscroll", Kind::ScrollBar},
    {"EditFamilyName", Kind::Edit},
    {"EditSlogan", Kind::Edit},
    {"EditIntro", Kind::Edit},
    {"SerchFamilyName", Kind::Edit},
    {"AfficeTitle", Kind::Edit},
    {"AfficeText", Kind::Edit},
    {"ApplicationType", Kind::Label},
    {"ApplicationTime", Kind::Label},
    {"ApplicationFamilyName", Kind::Label},
    {"AfficePeople", Kind::Label},
    {"AfficeTime", Kind::Label},
    {"FamilyName", Kind::Label},
    {"Shaikh", Kind::Label},
    {"Slogan", Kind::Label},
    {"Introduce", Kind::Label},
    {"Member", Kind::Label},
    {"Honour", Kind::Label},
    {"Rank", Kind::Label},
    {"FamilyName1", Kind::Label},
    {"Shaikh1", Kind::Label},
    {"Slogan1", Kind::Label},
    {"Introduce1", Kind::Label},
    {"Member1", Kind::Label},
    {"Honour1", Kind::Label},
    {"Rank1", Kind::Label},
};
// Ties the layout to its control table. Only these two values are given, so the remaining members
// of Screen keep their defaults, as in the mail and wedding screens.
inline constexpr Screen kFamily{kFamilyLayouts, kFamilyControls};

// The card machine.
inline constexpr std::string_view kGamingLayouts[] = {"GamingDlg\\GamingDlg.xml"};
// roll%d-%d has two placeholders and therefore two pairs of numbers, in the order of the
// placeholders. The first pair, 0 and 2, agrees with the first and last reel index in CardTables.
inline constexpr Control kGamingControls[] = {
    {"bonus", Kind::NumLabel},                 // the coupons
    {"roll%d-%d", Kind::Static, 0, 2, 0, 3},   // a reel's cards
    {"StaffDown", Kind::Static},               // pictures run again from their start
    {"StaffUp", Kind::Static},
    {"BG", Kind::Static},
    {"BinGo-Left", Kind::Static},
    {"BinGo-Right", Kind::Static},
    {"FireWorks%d", Kind::Static, 1, 5},
};
// A card's picture by its number (1 to 8), lit or dimmed.
inline constexpr Picture kCardsPicture{"GamingDlg\\Cards.an", 8};
// Lit and dimmed pictures both have the count 8, matching the card numbers 1 to 8 on the reel
// strips. A new card number would need a picture in both.
inline constexpr Picture kDimCardsPicture{"GamingDlg\\ShadyCards.an", 8};
// Holds pointers, so the two pictures remain usable by their own names; their addresses can be
// constants because both are namespace-scope variables.
inline constexpr const Picture* kGamingPictures[] = {&kCardsPicture, &kDimCardsPicture};
// The values go by position: false and {} fill the two places before the pictures and have to stay
// for the list to land in the fifth.
inline constexpr Screen kGaming{kGamingLayouts, kGamingControls, false, {}, kGamingPictures};

// The mail dialog.
inline constexpr std::string_view kMailLayouts[] = {"MailDlg\\MailDlg.xml"};
// FriendList and EditMailAddress have the kinds that commui::PickFriend works on, a report list
// and an edit, so changing either kind would rule that helper out.
inline constexpr Control kMailControls[] = {
    {"MailShowList", Kind::ReportList},
    {"FriendList", Kind::ReportList},
    {"Friend", Kind::Button},
    {"AttachRcv", Kind::AvtShow},
    {"MailSenderLabel", Kind::Label},
    {"MailTitleLabel", Kind::Label},
    {"MailTextLabel", Kind::Label},
    {"AttachRcvName", Kind::Label},
    {"AttachRcvLevel", Kind::Label},
    {"EditMailAddress", Kind::Edit},
    {"EditMailTitle", Kind::Edit},
    {"EditMailText", Kind::Edit},
    {"Petname", Kind::Edit},
};
inline constexpr Screen kMail{kMailLayouts, kMailControls};

// The wedding hall.
inline constexpr std::string_view kMerryLayouts[] = {"MerryDlg\\MerryDlg.xml"};
// EditMailAddress and EditMailText also occur in the mail table. Names need to be distinct only
// within one dialog, which is why each screen has its own table. The friend list is spelled
// Friend_List here but FriendList there, so the names cannot be swapped between the two.
inline constexpr Control kMerryControls[] = {
    {"Friend_List", Kind::ReportList},
    {"Ring_List", Kind::ReportList},
    {"Ring_List1", Kind::ReportList},
    {"AvatarFox", Kind::AvtShow},
    {"EditMailAddress", Kind::Edit},
    {"EditMailText", Kind::Edit},
    {"EditNick", Kind::Edit},
    {"EditText", Kind::Edit},
    {"EditChangeRingText", Kind::Edit},
    {"ApplicationType1", Kind::Label},
    {"ApplicationType2", Kind::Label},
    {"ApplicationTime1", Kind::Label},
    {"ApplicationTime2", Kind::Label},
    {"Name1", Kind::Label},
    {"Name2", Kind::Label},
    {"RingName", Kind::Label},
    {"RingNameChange", Kind::Label},
    {"RingNameNow", Kind::Label},
};
inline constexpr Screen kMerry{kMerryLayouts, kMerryControls};
// clang-format on

} // namespace driven
