/*
 * Turns a state number into a new object of the matching state class, and is the one place where
 * the numbering is tied to classes. The ids are shared by value with other code: CStateRoom asks
 * for 10 as a plain number when a song starts, so renumbering a case here silently changes where
 * such a switch leads. Nothing is cached, so each call with a known id gives a separate object.
 */
#include "state/StateFactory.h"

#include "state/community/StateCommunity.h"
#include "state/play/StateGameplay.h"
#include "state/match/StateGameplayMatch.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/lobby/StateMatchLobby.h"
#include "state/room/StateMatchRoom.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "state/item/StateMyHouse.h"
#include "state/play/StateNote.h"
#include "state/play/StateReplay.h"
#include "state/room/StateRoom.h"
#include "state/item/StateShop.h"
#include "state/play/StateTeaching.h"
#include "state/lobby/StateAvatarView.h"
#include "state/lobby/StateDebugMenu.h"
#include "state/lobby/StateLobbySel.h"
#include "state/lobby/StateLogin.h"
#include "state/lobby/StateLobby.h"
#include "state/lobby/StateSceneView.h"
#include "state/lobby/StateWeb.h"

// Only constructs the object; loading and the later phases are left to IState::Update. The caller
// receives a raw pointer it has to delete, which works through IState because its destructor is
// virtual, and has to expect null.
IState* CreateGameState(uint32_t id) {
    switch (id) {
    case 1:
        return new CStateLogin;
    case 2:
        return new CStateLobbySel;
    case 3:
        return new CStateLobby;
    case 4:
        return new CStateMatchLobby;
    case 6:
        return new CStateRoom;
    case 7:
        return new CStateMatchRoom;
    case 8:
        return new CStateMatchRoom_Stage;
    case 9:
        return new CStateTeaching;
    case 10:
        return new CStateGameplay;
    case 11:
        return new CStateGameplayMatch;
    case 12:
        return new CStateGameplayMatch_Stage;
    case 13:
        return new CStateShop;
    case 14:
        return new CStateMyHouse;
    case 15:
        return new CStateCommunity;
    case 16:
        return new CStateWeb;
    case 17:
        return new CStateReplay;
    case 19:
        return new CStateDebugMenu;
    case 20:
        return new CStateAvatarView;
    case 21:
        return new CStateNote;
    case 22:
        return new CStateSceneView;
    default:
        return nullptr; // 5, 18 and unknown ids create no state
    }
}
