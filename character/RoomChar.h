// A player's character in a room before a song: the avatar walking on the room floor
// inside the walk grid, idling, playing gestures and chat actions with voices, followed
// by the player's pet (walk, idle, commands, mood expressions), a couple effect, a name tag
// and chat bubble that follow the head, a mouse rectangle with three click lists, and for
// the local player a camera that follows. Typed chat of the local player goes out as 3011.
//
// The walk grid is 748 x 525 cells: (x, z) is cell (trunc(x + 444.4), trunc(262.3 - z)).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/Delegate.h"
#include "platform/d3dx/D3dxMath.h"
#include "system/Eft3DMgr.h"
#include "system/Roster.h"

class CAvatar;
class CBillboardSet;
class CMotion;
class CPlayerInfo;
class CSoundObj;
struct CPetEntry;
class CWalkMask;
struct InputEvent;
namespace Ctl2D {
class CCtlBase;
class CCtlChatBubble;
} // namespace Ctl2D

// The grid the room state hands in: bit v x 748 + u of cell (u, v).
using WalkGrid = std::vector<bool>;

class CRoomChar {
public:
    static constexpr int kGridWidth = 748;
    static constexpr int kGridHeight = 525;
    static constexpr float kGridOriginX = 444.4f;
    static constexpr float kGridOriginZ = 262.3f;
    static constexpr int kExpressionSteps = 8;

    // Owns the avatar (which may be null); the record and the grid stay the caller's.
    CRoomChar(CPlayerInfo* record, CAvatar* avatar, const WalkGrid* grid);
    // Walks on the scene's loaded mask itself; the mask stays the caller's.
    CRoomChar(CPlayerInfo* record, CAvatar* avatar, const CWalkMask& mask);
    ~CRoomChar();
    CRoomChar(const CRoomChar&) = delete;
    CRoomChar& operator=(const CRoomChar&) = delete;

    CAvatar* GetAvatar() const { return m_avatar; }
    CPlayerInfo* GetRecord() const { return m_record; }
    CAvatar* GetPetAvatar() const { return m_petAvatar; }
    void DeletePetAvatar();
    void CreatePet();
    void AttachPet(CPetEntry* entry);

    void Walk(int32_t direction);
    void CheckWalkTarget(const D3DXVECTOR3& target);
    void UpdateWalk();
    void SetFacing(int32_t direction);
    uint8_t IsWalkable(const D3DXVECTOR3& position) const;
    static bool IsWalkableOn(const WalkGrid* grid, float x, float z);
    static bool IsWalkableOn(const CWalkMask& mask, float x, float z);

    void UpdateIdle();
    void PlayGesture(uint8_t index, uint8_t male);
    void PlayChatAction(const char* text);
    void PlayVoice(uint8_t action, uint8_t male);
    void PetCommand(const char* text);

    void StartCoupleEffect(int32_t index, int32_t spin);
    void UpdateCoupleEffect();

    void UpdatePetExpression();
    void ClearPetExpression();

    void HandleMouse();
    // Handles this frame's events (the input manager's, by HandleMouse).
    void HandleEvents(const std::vector<InputEvent>& events);
    void GetNameTagPos(float* x, float* y);
    // Puts the character at (x, y, z), the anchor of its name tag and bubble 20 units
    // nearer (z - 20), marks the position changed, and places the pet as AttachPet does.
    void SetRoomPosition(float x, float y, float z);

    // Binding another control (or null) leaves the old one's send list. The binding is
    // weak both ways: a bubble destroyed first is simply gone, and a character destroyed
    // first leaves the bubble's list.
    void BindChatControl(Ctl2D::CCtlChatBubble* control);
    void ShowBubble(const char* text);
    void OnChatText(int32_t value, const char* text);

    void Update();
    // The pet walks toward target (one step of following).
    void PetFollow(const D3DXVECTOR3& target);

    // Every room character alive.
    static CRoster<CRoomChar>& Roster();

    // The record's chat action of a text for a sex, or -1 (tests and the chat panel).
    static int ChatAction(const char* text, bool male);
    static int PetWord(const char* text);
    static const char* VoiceFile(uint8_t action, bool male);

    const D3DXVECTOR3& GetPetPosition() const { return m_petPosition; }
    void SetPetPosition(const D3DXVECTOR3& p) { m_petPosition = p; }
    float GetPetAngle() const { return m_petAngle; }
    const char* GetLastVoice() const;
    int32_t GetExpressionStep() const { return m_exprStep; }
    uint32_t GetExpressionChoiceCount() const {
        return static_cast<uint32_t>(m_exprChoices.size());
    }
    // The picture each expression board shows (0: the empty picture).
    uint32_t GetBoardPicture(int board) const;
    CBillboardSet* GetBoard(int board) const;
    const RECT& GetMouseRect() const { return m_mouseRect; }
    Ctl2D::CCtlChatBubble* GetChatControl() const;
    const CEft3DHandle& GetCoupleHandle() const { return m_couple; }
    bool IsCoupleRunning() const { return m_coupleRunning != 0; }

    // Fields the room states read and write.
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 offset{0, 0, 0};
    D3DXVECTOR3 restOffset{0, 0, 0};
    float blendFactor = 0;
    float blendRate = 0.002f;
    D3DXVECTOR3 blendStart{0, 0, 0};
    D3DXVECTOR3 blendEnd{0, 0, 0};
    uint8_t sex = 0; // 1 male
    float facing = 0;
    uint32_t createdAt = 0;
    int32_t walking = 0;
    uint8_t petCommandPlaying = 0;
    int32_t walkDirection = 0;
    float walkSpeed = 3.0f;
    uint32_t lastWalkTime = 0;
    D3DXVECTOR3 stopPosition{0, 0, 0};
    uint8_t stopMarked = 0;
    uint8_t gesturePlaying = 0;
    uint8_t walkByte = 0;
    uint8_t gestureByte = 0;
    int32_t moodA = 0; // the pet's first mood, set by the room state
    int32_t moodB = 0;
    uint8_t expressionTrigger = 0;
    uint8_t idlePending = 0;
    int32_t idleStamp = -1;
    CDelegateList doubleClickList; // mouse event 8
    CDelegateList secondButtonList;
    CDelegateList firstButtonList;
    uint8_t cameraFollow = 0; // the local player's own character
    uint8_t hoverFirst = 0;
    uint8_t hoverSecond = 0;
    char name[31] = {};
    uint8_t petJustAttached = 1;
    uint8_t petMayMove = 0;
    uint8_t petShouldIdle = 1;
    uint8_t petBlocked = 0;
    int32_t petSpot = 0;
    D3DXVECTOR3 cameraEye{0, 65, -240};
    Ctl2D::CCtlRef label;         // read as null once the label is destroyed
    uint32_t actionWordStamp = 0; // never renewed
    float screenDepth = 0;
    float anchorX = 0, anchorY = 0;
    D3DXVECTOR3 tagAnchor{0, 0, 0};
    uint32_t positionChanged = 0;

private:
    // The pet 20 behind the character (z - 20), or on it where that is not walkable,
    // shown there on the next update.
    void PlacePet();
    void PlayRandomIdle(bool loop);
    void PlayPetAction(uint32_t action, bool loop);
    uint32_t IdleCategory() const;
    uint32_t WalkCategory() const;
    uint32_t GestureCategory(uint32_t plain) const;
    void LoadBoardFrames(int board, const char* name);
    void ShowBoard(int board, uint32_t picture);
    void PlaceBoards();

    CAvatar* m_avatar = nullptr;
    CAvatar* m_petAvatar = nullptr;
    CPlayerInfo* m_record = nullptr;
    const WalkGrid* m_grid = nullptr;
    const CWalkMask* m_mask = nullptr;
    const D3DXMATRIX* m_pelvis = nullptr;
    const D3DXMATRIX* m_bip01 = nullptr;
    CEft3DHandle m_couple;
    int32_t m_coupleRunning = 0;
    int32_t m_coupleSpin = 1;
    D3DXVECTOR3 m_petPosition{0, 0, 0};
    float m_petAngle = 0;
    // The two expression boards: their frame lists and the picture each shows.
    std::vector<uint32_t> m_boardFrames[2];
    uint32_t m_boardPicture[2] = {};
    D3DXVECTOR3 m_boardPosition[2];
    CBillboardSet* m_boards[2] = {};
    uint32_t m_emptyPicture = 0;
    int32_t m_exprStep = 1;
    uint32_t m_exprStamp = 0;
    uint32_t m_exprFrame = 0;
    std::vector<uint32_t> m_exprChoices;
    std::unique_ptr<CSoundObj> m_voice;
    std::string m_lastVoice;
    RECT m_mouseRect{0, 0, 0, 0};
    Ctl2D::CCtlRef m_chat; // a CCtlChatBubble
    D3DXVECTOR3 m_lastPosition{0, 0, 0};
    bool m_hasLastPosition = false;
    uint8_t m_petAttachChecked = 0;
    // The idle clip and its time at the last idle step: a loop shows as time going back.
    const CMotion* m_idleClip = nullptr;
    float m_idleTime = 0;
};
