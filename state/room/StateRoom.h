// The room of a normal server (state 6): six player places and ten spectator places with
// their characters on the room scene, avatar previews, the room's settings and commands,
// chat, walking, and the start of a song, which hands over to the playing state (10).
// The room model (CRoomMgr) reads every room message first; this state re-reads only what
// it shows, through CMsgReader, and a message that does not read clean changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "data/WordFilter.h"
#include "platform/d3dx/D3dxMath.h"
#include "state/StateBase.h"

class CCamera;
class CDialogBase;
class CExprPicker;
class CMotion;
class CMsg;
class CMsgReader;
class CPlayerInfo;
class CRoomChar;
class CRoomMgr;
class CStageScene;
class IDirect3DSurface9;
namespace Ctl2D {
class CCtlBase;
class CCtlChatBubble;
class CCtlLabel;
class CCtlStatic;
} // namespace Ctl2D

// An open dialog of the room and the handler that is offered every network message.
struct RoomDialogSlot {
    std::unique_ptr<CDialogBase> dialog;
    std::function<void(CMsg&)> onMessage; // empty: the dialog takes no messages

    explicit operator bool() const { return dialog != nullptr; }
    CDialogBase* get() const { return dialog.get(); }
    void reset() {
        dialog.reset();
        onMessage = nullptr;
    }
};

class CStateRoom : public IState {
public:
    static constexpr int kPlaces = 16;
    static constexpr int kPlayerPlaces = 6;
    static constexpr uint8_t kNoPlace = 255;

    // The dialog slots, in the order Esc offers itself to them.
    enum Slot {
        kMusicSel,
        kRoomName,
        kPlayerInfo,
        kMail,
        kPetInfo,
        kExplorationResult,
        kOptions,
        kItem,
        kInvite,
        kMoveUpHelp,
        kCabinet,
        kSlotCount
    };

    CStateRoom();
    ~CStateRoom() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    // Places, players and avatars.
    virtual void BuildRoomCharacters();
    virtual void RefreshControls();
    virtual void RefreshStickers();
    virtual void RefreshPlaceNames();
    void UpdateCharacters();
    void RefreshPlaceMarks();
    void DrawPreviews();
    void OnPlayerEntered(CMsg& msg);
    void OnPlayerLeft(CMsg& msg);
    void OnPlaceStateAck(CMsg& msg);
    virtual void OnPlaceMoved(CMsg& msg);
    void OnPlayerLooksChanged(CMsg& msg);
    virtual void OnRoomRefreshAck(CMsg& msg);
    // Puts a spectator on the seat of its place; outfitTest: outfits 1, 2 and 4 take the
    // outfit seats and turns.
    virtual void SeatSpectator(int place, bool outfitTest);
    // A spectator's idle motion when the characters are built or when it enters (3004).
    virtual const CMotion* SpectatorIdleMotion(const CPlayerInfo& rec, int place,
                                               bool entering) const;
    // The loop value of that motion when the characters are built.
    virtual uint32_t SpectatorIdleLoop(const CPlayerInfo&) const { return 1; }
    // Where the own spectator's view starts.
    virtual void PlaceOwnSpectator(int place);
    // The name and level labels of a place by the player's team.
    virtual void StyleNameTag(int place, uint8_t team);

    // Start.
    virtual void OnStartButtonClick();
    virtual void OnStartGameAck(CMsg& msg);
    void OnStartBattleAck(CMsg& msg);
    void OnStartCoupleGameAck(CMsg& msg);
    void ShowStartRefusal(int32_t result);

    // Settings and commands.
    virtual void SetScene(uint32_t scene, uint8_t random);
    virtual void SetTeam(uint32_t team);
    virtual void OnTeamButton(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnTeamAck(CMsg& msg);
    void OnReadyClick();
    void OnSpeedArrowClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    virtual void OnEffectArrowClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    virtual void ShowHitEffect(int32_t index);
    void ShowDrumSound(int32_t index);
    void ShowRoomMode(uint8_t mode, uint8_t subMode, uint8_t showTime);
    void OnRoomModeAck(CMsg& msg);
    virtual void RefreshSongPanel();
    void OnAvatarPanelPlace(uintptr_t sender, uintptr_t value);
    void OnAvatarPanelInfo(uintptr_t sender, uintptr_t value);
    void OnCharDoubleClick(uintptr_t a, uintptr_t b, uintptr_t c);
    void OnCharRightClick(uintptr_t a, uintptr_t b, uintptr_t c);
    void ProcessCharClicks();
    void ShowPlaceClosed(int place, bool closed);
    void OnLookPlayClick();
    virtual void OnLeaveRoomClick();
    virtual void OnLeaveRoomAck(CMsg& msg);
    virtual void OnKickedToLobby();
    void OnLeaveEffectFinished();
    void OnPanelsHideClick();
    void OnPanelsShowClick();
    void OnMoveUpHelpClick();
    void OnHelpShownEffectFinished();
    void OnHelpHiddenEffectFinished();
    virtual void OnViewButton(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnHelpButtonClick();
    void OnSettingClick();
    void OnToolsClick();
    void OnRoomPetClick();
    void OnNotesButtonClick();
    void OnClosetButtonClick();
    void OnSongSelectClick();
    void OnChangeRoomNameClick();
    void OnInviteClick();
    void OnPlaceGesture(CMsg& msg);
    void OnGestureAck(CMsg& msg);
    void OnPlacePetAck(CMsg& msg);
    void ShowPlacePet(int place, bool show);
    void OnPetMood(CMsg& msg);
    void OnPetStateAck(CMsg& msg);
    void OnPetItemListAck(CMsg& msg);
    virtual void PlayIdleMotions();
    void OnPetExploreResult(CMsg& msg);
    virtual void OnItemBagAck();
    void OnMailListAck(CMsg& msg);
    void OnNewMailAnswer(uintptr_t answer);
    void OnTipAck(CMsg& msg);
    void OnRoomNameAck();

    // Chat.
    void OnChatEditEnter();
    void SendChat(const std::string& line);
    void OnChatLineClick(uintptr_t a, uintptr_t b, uintptr_t c);
    // A left press in the chat window "win4" (the control pressed).
    void OnChatWindowPress(uintptr_t control, uintptr_t, uintptr_t);
    void OnChatSendButton();
    void OnChatModeMenu(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnExpressionButton();
    void OnExpressionPicked(uintptr_t index);
    void OnChatAck(CMsg& msg);
    void OnWhisperAck(CMsg& msg);
    void OnFriendListAck(CMsg& msg);
    void OnHornAck(CMsg& msg, bool big);
    void OnRoomChatAck(CMsg& msg);
    void OnFamilyChatAck(CMsg& msg);
    void RecallSentLine(bool up);

    // Walking.
    void OnShortcutKeyDown(uintptr_t key, uintptr_t b, uintptr_t c);
    void OnShortcutKeyUp(uintptr_t key, uintptr_t b, uintptr_t c);
    void StartWalk(int32_t direction);
    void StopWalk();
    void UpdateOwnWalk();
    void OnPlaceWalkAck(CMsg& msg);
    void ApplyPlaceWalk(int place);
    void MoveSpectatorCamera();
    void UpdateSpectatorCamera();
    virtual void ClampSpectatorPosition(D3DXVECTOR3& position) const;
    void SortPlaceLayers();

    // Dialogs: the slot, whether any of a set is open, the per-frame step.
    RoomDialogSlot& Dialog(Slot slot) { return m_dialogs[slot]; }
    bool AnyDialogOpen(std::initializer_list<Slot> slots) const;
    virtual void StepDialogs();
    void DeleteDialogs(bool keepMoveUpHelp);

    // The sent-line history and the friend names, shared by every room state of the run.
    struct SentLines {
        std::vector<std::string> lines;
        int32_t index = 0;
        bool fresh = false;
    };
    static SentLines& RoomHistory();
    static std::vector<std::string>& RoomFriendNames();
    // The kept history of this kind of room (the match rooms keep their own).
    virtual SentLines& History() { return RoomHistory(); }
    virtual std::vector<std::string>& FriendNames() { return RoomFriendNames(); }

    // Fields (the room state owns the characters, dialogs, camera and scene).
    int32_t uiSlideState = 0;
    CRoomChar* roomChars[kPlaces] = {};
    CRoomChar* ownRoomChar = nullptr;
    Ctl2D::CCtlChatBubble* placeBubbles[kPlayerPlaces] = {};
    Ctl2D::CCtlChatBubble* maleBubbles[kPlayerPlaces] = {};
    Ctl2D::CCtlChatBubble* femaleBubbles[kPlayerPlaces] = {};
    Ctl2D::CCtlStatic* nameTagWindows[kPlaces] = {};
    Ctl2D::CCtlLabel* nameLabels[kPlaces] = {};
    Ctl2D::CCtlLabel* levelLabels[kPlaces] = {};
    Ctl2D::CCtlLabel* emblemPictures[kPlaces] = {};
    Ctl2D::CCtlLabel* arrowPictures[kPlaces] = {};
    int layerOrder[kPlaces] = {};
    std::vector<uint32_t> difficultyFrames;
    std::vector<uint32_t> teamFrames;
    std::vector<uint32_t> readyFrames;
    std::vector<uint32_t> masterFrames;
    std::vector<uint32_t> emblemFrames;
    uint8_t previewsDirty = 0;
    uint8_t leavePending = 0;
    std::unique_ptr<CCamera> roomCamera;
    int32_t nextStateId = -1;
    uint8_t openingStarted = 0;
    uint8_t switchBackground = 0;
    uint8_t unreadMail = 0;
    uint8_t newMail = 0;
    uint8_t bagRequestPending = 0;
    uint32_t mailCheckTime = 0;
    uint8_t ownerPlaceSeen = 0;
    uint8_t ownHasPet = 0;
    uint8_t popMenuReplaced = 0;
    // Pet exploration result: count (-1 none) and five ids; waiting for the dialogs.
    int32_t explorationCount = -1;
    uint32_t explorationItems[5] = {};
    uint8_t explorationWaiting = 0;
    std::vector<uint8_t> clickedForInfo;
    std::vector<uint8_t> clickedForKick;
    std::vector<struct BagItemRecord> petItems;
    uint32_t greetingTime = 0;
    CWordFilter wordFilter;
    std::unique_ptr<CExprPicker> exprPicker;
    std::unique_ptr<CStageScene> roomScene;
    IDirect3DSurface9* savedBackBuffer = nullptr;
    uint32_t previewTextures[kPlayerPlaces] = {};
    IDirect3DSurface9* previewSurfaces[kPlayerPlaces] = {};
    std::vector<Ctl2D::CCtlBase*> createdControls; // under the UI layers, deleted with us
    // What differs between the room kinds without a step of its own.
    const char* screenLayout = "Room\\ZorRoom.xml";
    const char* mainChatList = "AllChatList";
    uint32_t playStateId = 10;          // coming back from it restores the chat lists
    uint32_t nameTagOutline = 0xff2b2b2b;

    // Chat.
    uint8_t chatKind = 0;
    uint8_t friendChat = 0;
    uint32_t chatMode = 0;
    std::string replyTarget;
    uint32_t bubbleTyping = 0;
    uint32_t bubbleArmed = 0;

    // Walking.
    int32_t heldDirection = -1;
    uint8_t directionChanged = 0;
    uint32_t spectatorMoving = 0;
    uint32_t spectatorDirection = 0;
    uint32_t spectatorClock = 0;
    D3DXVECTOR3 spectatorPosition{0, 0, 0};
    D3DXVECTOR3 previousSpectatorPosition{0, 0, 0};

protected:
    // Steps of Initialize and MainStep that the room kinds do differently.
    virtual bool EnterChecks();
    virtual void BindControls();
    // What every room kind's BindControls binds alike: the shortcut keys, the chat modes, the
    // chat edit, lists and send button; the speed and effect arrows, expressions, options,
    // pet, tools and the avatar panels; leaving, ready, start and the song choice.
    void BindChatControls();
    void BindPanelButtons();
    void BindGameButtons();
    // The server, channel and room number labels outlined in placeOutline, the room name in
    // its style and colour.
    void ShowRoomLabels(uint32_t placeOutline, int32_t nameStyle, uint32_t nameOutline);
    // The view buttons by the room's sub-mode: the flat modes (2 to 4) take the lean view
    // away, saving the flat one when saveFlatView.
    void ShowViewButtons(bool saveFlatView);
    // After a room refresh: the characters and controls again, or the lobby when the player
    // is no longer in a room.
    void RebuildOrLeave(const CRoomMgr& room);
    // A place whose player is seated in this room.
    static bool PlaceShown(const CRoomMgr& room, int p);
    // The state screen enabled while a player or a spectator is in the room; true then.
    bool EnableScreenWhileOccupied(int players);
    virtual void InitPanelLabels();
    virtual void InitSongAndScene();
    virtual void InitTips();
    virtual void InitPlaceButtons();
    virtual void StartRoomSound();
    virtual void SendEntryRequests();
    virtual void StepMusic();
    virtual void StepViewButtons();
    virtual void StepAfterCharacters() {}
    virtual void StepIdle();
    // Runs just before Initialize builds the characters.
    virtual void BeforeCharactersBuilt() {}
    // One player place's character in the frame step.
    virtual void StepPlayerChar(int place, CRoomChar& ch);
    // Whether a right click on the character of a place opens its profile.
    virtual bool OpensProfileOf(int) const { return true; }
    // What the server-run rooms leave out: the couple effect of pose 254, pets that obey
    // their owner's chat words, the text of a refused kick.
    virtual bool HasCoupleEffect() const { return true; }
    virtual bool PetsHearChat() const { return true; }
    virtual bool TellsRefusedKick() const { return true; }
    // A player's avatar and sticker after a new look (3024).
    virtual void ShowNewLooks(int place, const CPlayerInfo* rec);
    // The sticker pictures of the player places from first on.
    void RefreshStickersFrom(int first);
    void OfferToDialogs(CMsg& msg);
    void BuildNameTags();
    void CreateBubbles();
    void CreatePreviewTargets();
    void ReleasePreviewSurfaces();
    void LabelPlace(int place);
    void DeleteCharacter(int place);
    void ClearPlaceBubbles(int place);
    void PickRandomScene();
    void SendLeaveAndFade(bool fromLeaveAnswer);
    void OpenDialog(Slot slot, CDialogBase* dialog, std::function<void(CMsg&)> onMessage = {});
    // What follows each frame of an open dialog: the place refresh and the cleared pet
    // expressions (the match rooms only refresh).
    virtual void RefreshAfterDialog();
    // An open dialog's frame and the refresh after it; nothing while the slot is empty.
    void StepAndRefresh(Slot slot);
    // Shows an open dialog for the frame; true when it closed on it.
    bool StepDialog(Slot slot);
    // The song dialog's frame: once it closed, the music plays on and its slot is freed.
    void StepSongDialog();
    void RebuildPopMenu(bool bindMenuEntries);
    void SetHornTip(int32_t horn, int32_t count);
    // The horn's tip for the own equipped horn and its count.
    void InitHornTip();
    // A start answer's result, read after the lean view is kept: false when no game starts
    // (the refusal shown, or a short answer dropped).
    bool StartAccepted(CMsgReader& r);
    // The bag list's counters, equipped slots and horn tip (false: no own record or bag);
    // then the notes buttons and the new-mail question.
    bool ApplyItemBag();
    void ShowNewMail();
    int PlaceOfChar(uintptr_t sender) const;

private:
    RoomDialogSlot m_dialogs[kSlotCount];
};
