/*
 * Gathers the screens' control tables into one compile-time list and the pictures that belong to
 * no layout into another, then hands both out as read-only spans. The screen list is checked while
 * compiling, so a bad table stops the build instead of reaching a caller. Both spans view
 * constants with static storage, so they can be kept for the whole run.
 */
#include "state/DrivenScreens.h"

#include <array>
#include <cstddef>

#include "2DControl/FrameworkControls.h"
#include "data/BannerPictures.h"
#include "data/PetExprPictures.h"
#include "state/community/CommunityControls.h"
#include "state/dialog/DialogControls.h"
#include "state/item/ItemControls.h"
#include "state/lobby/LobbyControls.h"
#include "state/match/MatchControls.h"
#include "state/play/PlayControls.h"
#include "state/room/RoomControls.h"

namespace driven {

namespace {

// clang-format off
constexpr const Screen* kScreens[] = {
    // state/play
    &kPlayScreens, &kPlay, &kResults, &kTeaching, &kLessons,
    // state/match
    &kMatch, &kStageResults,
    // state/lobby
    &kLobbyPanels, &kChatPanel, &kChatPopMenus, &kLobby, &kMatchLobby, &kLobbySel, &kLogin,
    &kAvatarView, &kDebugMenu,
    // state/room
    &kRoom, &kMusicSel, &kMusicPop, &kInvite, &kRoomNameEdit,
    // state/community
    &kFamily, &kGaming, &kMail, &kMerry,
    // state/dialog
    &kAddFriend, &kFriendNotice, &kMoveUpHelp, &kNewPlayer, &kQuickInto, &kRiskResult,
    &kRoomCreate, &kPassword, &kOption, &kRoomInfo, &kRoomInfoMenu, &kPlayerInfo, &kPetInfo,
    // state/item
    &kMyHouse, &kHouseCabinet, &kHouseComputer, &kHousePlayer, &kHouseTv, &kItem, &kShop,
    &kShopDlg,
    // 2DControl
    &kNoticeBox, &kFileOpen,
};
// clang-format on

constexpr bool AllSound() {
    // Stops at the first table that fails, so the build error does not tell which one it was.
    for (const Screen* screen : kScreens) {
        if (!Sound(screen->controls)) {
            return false;
        }
    }
    return true;
}
static_assert(AllSound(), "a table lists a name twice, or its numbers do not match its marks");

// Both lengths are deduced from the arguments, so a picture added to either table needs no change
// here. The entries of a come first, then those of b: with A = 2, b[0] lands in all[2].
template <std::size_t A, std::size_t B>
constexpr std::array<const Picture*, A + B> Join(const Picture* const (&a)[A],
                                                 const Picture* const (&b)[B]) {
    std::array<const Picture*, A + B> all{};
    for (std::size_t i = 0; i < A; ++i) {
        all[i] = a[i];
    }
    for (std::size_t i = 0; i < B; ++i) {
        all[A + i] = b[i];
    }
    return all;
}

constexpr auto kWithoutLayout = Join(kBannerPictures, kPetExprPictures);

} // namespace

std::span<const Screen* const> Screens() {
    return kScreens;
}

std::span<const Picture* const> PicturesWithoutLayout() {
    return kWithoutLayout;
}

} // namespace driven
