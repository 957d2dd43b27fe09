// What the house, the item dialog and the shop cast of their layouts (see
// state/DrivenControls.h).
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// clang-format off
// The house: its buttons' labels.
inline constexpr std::string_view kMyHouseLayouts[] = {"MyHouse\\MyHouse.xml"};
// The trailing 1 and 2 are part of each full name here. No entry carries a number range, so none
// of these names is a pattern.
inline constexpr Control kMyHouseControls[] = {
    {"LabelExit1", Kind::Label},       // pictures of the hovered buttons
    {"LabelExit2", Kind::Label},
    {"LabelCabinet1", Kind::Label},
    {"LabelCabinet2", Kind::Label},
    {"LabelBookShelf1", Kind::Label},
    {"LabelBookShelf2", Kind::Label},
};
// Ties the layouts to the controls table. ItemDlg.cpp hands its own Screen to screenui::Controls
// as a template argument, so a Screen and the arrays it refers to must stay namespace-scope
// constants.
inline constexpr Screen kMyHouse{kMyHouseLayouts, kMyHouseControls};

// The wardrobe.
inline constexpr std::string_view kHouseCabinetLayouts[] = {"MyHouseDlg\\HouseCabinetDlg.xml"};
// A name with %d stands for a run of controls, and the two numbers after the kind are its first
// and last. "Equip%d" with 1, 11 covers Equip1 to Equip11, while the CabinetWear and CabinetButton
// runs stop at 8.
inline constexpr Control kHouseCabinetControls[] = {
    {"AvatarShow", Kind::AvtShow},
    {"Equip%d", Kind::AvtShow, 1, 11},
    {"CabinetWear%d", Kind::AvtShow, 1, 8},
    {"CabinetButton%d", Kind::Button, 1, 8},
    {"Dress", Kind::Button},
    {"Other", Kind::Button},
    {"WearCurrentPage", Kind::NumLabel},
    {"WearTotalPage", Kind::NumLabel},
    {"Money_G", Kind::Label},
    {"Money_M", Kind::Label},
    {"Money_P", Kind::Label},
};
// The page numbers of this screen are NumLabel controls, not the Number kind that the computer and
// the item dialog use for theirs.
inline constexpr Screen kHouseCabinet{kHouseCabinetLayouts, kHouseCabinetControls};

// The computer: the player's records and song list.
inline constexpr std::string_view kHouseComputerLayouts[] = {"MyHouseDlg\\HouseComputerDlg.xml"};
// The kind has to be the class the control has in this layout, because the code casts to it. Page
// counts are Number here but NumLabel in the wardrobe and the player, so an entry copied from
// another table can carry the wrong kind.
inline constexpr Control kHouseComputerControls[] = {
    {"AvatarShow", Kind::AvtShow},
    {"MusicList", Kind::ReportList},
    {"UserInfoButton", Kind::Button},
    {"StatisticButton", Kind::Button},
    {"MusicListButton", Kind::Button},
    {"ModeBlanket", Kind::Button},
    {"ModeKeyboard", Kind::Button},
    {"LevelEasy", Kind::Button},
    {"LevelNormal", Kind::Button},
    {"LevelHard", Kind::Button},
    {"OpenDetail", Kind::Button},
    {"ReceiveBill", Kind::Button},
    {"ReceiveInvite", Kind::Button},
    {"ExpProgress", Kind::ProgressBar},
    {"pro_winrate", Kind::ProgressBar},
    {"pro_hitrate", Kind::ProgressBar},
    {"pro_perfectrate", Kind::ProgressBar},
    {"pro_goodrate", Kind::ProgressBar},
    {"pro_badrate", Kind::ProgressBar},
    {"pro_missrate", Kind::ProgressBar},
    {"MusicPage", Kind::Number},
    {"AllMusicPage", Kind::Number},
    {"TotalSong", Kind::Number},
    {"AgeEdit", Kind::Edit},
    {"CityEdit", Kind::Edit},
    {"QqEdit", Kind::Edit},
    {"ConstellationEdit", Kind::Edit},
    {"Level", Kind::Label},
    {"Exp", Kind::Label},
    {"NickName", Kind::Label},
    {"Family", Kind::Label},
    {"FamilyOffer", Kind::Label},
    {"MoneyG", Kind::Label},
    {"MoneyM", Kind::Label},
    {"Performance", Kind::Label},
    {"Privity", Kind::Label},
    {"Rank", Kind::Label},
    {"SongRate", Kind::Label},
    {"WinRate1", Kind::Label},
    {"WinRate2", Kind::Label},
    {"HitRate", Kind::Label},
    {"CoolRate", Kind::Label},
    {"BadRate", Kind::Label},
    {"MissRate", Kind::Label},
    {"PerfectRate", Kind::Label},
};
inline constexpr Screen kHouseComputer{kHouseComputerLayouts, kHouseComputerControls};

// The music player.
inline constexpr std::string_view kHousePlayerLayouts[] = {"MyHouseDlg\\HousePlayerDlg.xml"};
// The seven numbered labels share one number per song row: row 2 is musicname2, musiclevel2,
// artist2, maker2, notenum2, speed2 and musicpic2. Another row in the layout means raising the
// last number in all seven entries together.
inline constexpr Control kHousePlayerControls[] = {
    {"AllMusic", Kind::Button},
    {"RecentMusic", Kind::Button},
    {"FavoriteMusic", Kind::Button},
    {"HotMusic", Kind::Button},
    {"RecommendMusic", Kind::Button},
    {"CurrentPage", Kind::NumLabel},
    {"TotalPage", Kind::NumLabel},
    {"musicname%d", Kind::Label, 1, 4},
    {"musiclevel%d", Kind::Label, 1, 4},
    {"artist%d", Kind::Label, 1, 4},
    {"maker%d", Kind::Label, 1, 4},
    {"notenum%d", Kind::Label, 1, 4},
    {"speed%d", Kind::Label, 1, 4},
    {"musicpic%d", Kind::Label, 1, 4}, // a song's icon
};
inline constexpr Screen kHousePlayer{kHousePlayerLayouts, kHousePlayerControls};

// The television: replays and screenshots.
inline constexpr std::string_view kHouseTvLayouts[] = {"MyHouseDlg\\HouseTvDlg.xml"};
// The rows live inside the single TvList control, so this table needs no numbered entries for
// them, unlike the wardrobe and the player.
inline constexpr Control kHouseTvControls[] = {
    {"TvList", Kind::ReportList},
    {"Movie", Kind::Button},
    {"Photo", Kind::Button},
    {"CurrentPage", Kind::NumLabel},
    {"TotalPage", Kind::NumLabel},
    {"LabelPhoto", Kind::Label},       // the screenshot
};
inline constexpr Screen kHouseTv{kHouseTvLayouts, kHouseTvControls};

// The item dialog.
inline constexpr std::string_view kItemLayouts[] = {"ItemDlg\\ItemDlg.xml"};
// The runs of 1 to 8 are walked by CItemDlg in loops up to kRows, so the two limits must agree.
// ItemEquippedButton%d and EquipFlagBack%d are not listed, because that dialog reaches them by
// plain name through screenui and never casts them.
inline constexpr Control kItemControls[] = {
    {"CabinetButton%d", Kind::Button, 1, 8},
    {"CabinetItem%d", Kind::AvtShow, 1, 8},
    {"ItemEquipped%d", Kind::AvtShow, 1, 8},
    {"ItemEquippedCate%d", Kind::Label, 1, 8},
    {"ItemSel", Kind::AvtShow},
    {"CharBackEquipped", Kind::Label}, // pictures
    {"ListBackEquipped", Kind::Label},
    {"ItemCurrentPage", Kind::Number},
    {"ItemTotalPage", Kind::Number},
    {"ItemEquippedCurrentPage", Kind::Number},
    {"ItemEquippedTotalPage", Kind::Number},
    {"ItemName", Kind::Label},
    {"ItemAmount", Kind::Label},
    {"ItemDesc", Kind::Label},
    {"LimitLevel", Kind::Label},
    {"LimitTime", Kind::Label},
    {"NickName", Kind::Label},
    {"Money_G", Kind::Label},
    {"Money_M", Kind::Label},
    {"Money_P", Kind::Label},
    {"InviteFriendList", Kind::ReportList},
    {"BannerObjList", Kind::ReportList},
    {"InviteAll", Kind::Button},
    {"BannerObj", Kind::Button},
    {"InvitationReceiver", Kind::Label},
    {"InvitationNumRest", Kind::Label},
    {"BannerCaption", Kind::Label},
    {"InvitationTitle", Kind::Edit},
    {"InvitationText", Kind::Edit},
    {"BannerReceiver", Kind::Edit},
    {"BannerText", Kind::Edit},
    {"RadarObj", Kind::Edit},
};
// ItemDlg.cpp instantiates its typed lookups (Find, SetText, ShowNumber, SetPushed) from this
// constant, so a control that is to be reached through them belongs in the table above with its
// right kind.
inline constexpr Screen kItem{kItemLayouts, kItemControls};

// The shop: its catalogue, sub-types, cells and try-on.
inline constexpr std::string_view kShopLayouts[] = {"Shop\\Shop.xml"};
// Check where each run starts: Shop_%d runs from 0 to 5 (six names) and the two sub-type runs from
// 0 to 7 (eight), but the cells count from 1. An ordinary cell shares one number over five
// controls, so cell 4 is avtnormal_4, namenormal_4, pricenormal_4, priceold_4 and lvnormal_4. A
// suit cell has four, with no old price, and there are three suit cells against nine ordinary
// ones.
inline constexpr Control kShopControls[] = {
    {"yiyuan", Kind::Button},          // the categories
    {"hot", Kind::Button},
    {"discount", Kind::Button},
    {"package", Kind::Button},
    {"merry", Kind::Button},
    {"festival", Kind::Button},
    {"suit", Kind::Button},
    {"upper", Kind::Button},
    {"under", Kind::Button},
    {"shoe", Kind::Button},
    {"hand", Kind::Button},
    {"glasses", Kind::Button},
    {"mask", Kind::Button},
    {"hair", Kind::Button},
    {"expr", Kind::Button},
    {"starface", Kind::Button},
    {"lingdang", Kind::Button},
    {"funcprop", Kind::Button},
    {"pill", Kind::Button},
    {"garnish", Kind::Button},
    {"effectplayer", Kind::Button},
    {"RecentSet", Kind::Button},
    {"RecentCloth", Kind::Button},
    {"RecentHead", Kind::Button},
    {"RecentOther", Kind::Button},
    {"Petavt", Kind::Button},
    {"Petclo", Kind::Button},
    {"Pethead", Kind::Button},
    {"Petface", Kind::Button},
    {"Petpro", Kind::Button},
    {"Shop_%d", Kind::Button, 0, 5},
    {"SubItemType%d", Kind::Button, 0, 7},
    {"SubSetItemType%d", Kind::Button, 0, 7},
    {"G", Kind::Button},
    {"M", Kind::Button},
    {"P", Kind::Button},
    {"male", Kind::Button},
    {"female", Kind::Button},
    {"shop_scroll", Kind::ScrollBar},
    {"SearchEdit", Kind::Edit},
    {"AvtMan", Kind::AvtShow},
    {"AvtWoman", Kind::AvtShow},
    {"AvtPet", Kind::AvtShow},
    {"avtnormal_%d", Kind::AvtShow, 1, 9},
    {"avtsuit_%d", Kind::AvtShow, 1, 3},
    {"namenormal_%d", Kind::Label, 1, 9},
    {"pricenormal_%d", Kind::Label, 1, 9},
    {"priceold_%d", Kind::Label, 1, 9},
    {"lvnormal_%d", Kind::Label, 1, 9},
    {"namesuit_%d", Kind::Label, 1, 3},
    {"pricesuit_%d", Kind::Label, 1, 3},
    {"lvsuit_%d", Kind::Label, 1, 3},
    {"Gmine", Kind::Label},
    {"Mmine", Kind::Label},
    {"Pmine", Kind::Label},
    {"labeltext", Kind::Label},        // the pet's bubble
    {"expre", Kind::Static},
};
inline constexpr Screen kShop{kShopLayouts, kShopControls};

// The shop's buy and gift dialogs, one layout by kind.
inline constexpr std::string_view kShopDlgLayouts[] = {
    "ShopDlg\\ShopDlg.xml",     "ShopDlg\\ShopPetDlg.xml",      "ShopDlg\\ShopGiftDlg.xml",
    "ShopDlg\\ShopPackDlg.xml", "ShopDlg\\ShopPackGiftDlg.xml", "ShopDlg\\ShopOnsaleDlg.xml",
    "ShopDlg\\ShopBuyAllDlg.xml"};
// One table serves all seven layouts, so a name listed here need not exist in the layout that is
// open, and a lookup has to allow for null. Single and numbered forms of a name are separate
// entries: AvatarItem is one control, AvatarItem%d is AvatarItem1 to AvatarItem6. The runs of 1 to
// 3 go together by number, as in select2, price_list2, ItemName2 and CurPrice2.
inline constexpr Control kShopDlgControls[] = {
    {"AvatarItem", Kind::AvtShow},
    {"AvatarItem%d", Kind::AvtShow, 1, 6},
    {"price_list", Kind::ReportList},
    {"price_list%d", Kind::ReportList, 1, 3},
    {"payment_list", Kind::ReportList},
    {"Friend_List", Kind::ReportList},
    {"payment", Kind::Button},
    {"select%d", Kind::Button, 1, 3},
    {"ItemScroll", Kind::ScrollBar},
    {"PlayerName", Kind::Edit},
    {"PaiderName", Kind::Edit},
    {"Petname", Kind::Edit},
    {"Title", Kind::Edit},
    {"Content", Kind::Edit},
    {"ItemName", Kind::Label},
    {"ItemName%d", Kind::Label, 1, 3},
    {"CurPrice", Kind::Label},
    {"CurPrice%d", Kind::Label, 1, 3},
    {"NormalPrice", Kind::Label},
    {"curpayment", Kind::Label},
    {"function", Kind::Label},
    {"num_%d", Kind::Label, 1, 6},
    {"G_count", Kind::Label},
    {"M_count", Kind::Label},
    {"G_Total", Kind::Label},
    {"M_Total", Kind::Label},
};
// The one Screen in these tables with more than one layout: all seven share the controls above, so
// a control added for one kind of dialog goes into the common table.
inline constexpr Screen kShopDlg{kShopDlgLayouts, kShopDlgControls};
// clang-format on

} // namespace driven
