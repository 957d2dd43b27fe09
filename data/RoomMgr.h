// Room model: the room the local player is in, its places and players, the chart headers of
// the game start and the per-room values that the note engine and the playing states read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/WordFilter.h"

class CMsg;
class CMsgReader;
class CPlayerInfo;
struct NoteHeader;
struct RoomHeader;
struct RoomPlayerBlock;
struct ServerModeLists;

// The text colour of a player's name by team (0: none, 1 to 3).
inline constexpr uint32_t kTeamColours[4] = {0xFFFFFFFFu, 0xFFFFA500u, 0xFF4FE400u, 0xFF53C8FFu};

class CRoomMgr {
public:
    static constexpr int kPlaceCount = 16;
    static constexpr int kPlayerPlaces = 6;
    static constexpr int kNoteHeaderCount = 5;
    static constexpr int kStageCount = 5;
    static constexpr uint8_t kNoPlace = 255;
    // Place states.
    static constexpr int32_t kPlaceOpen = 0;
    static constexpr int32_t kPlaceTaken = 1;
    static constexpr int32_t kPlaceClosed = 2;
    static constexpr int32_t kPlaceKicked = 3;
    // Room modes and server kinds the note engine tells apart.
    static constexpr uint8_t kModeItemBattle = 5;
    static constexpr uint16_t kStageServer = 6;
    // A song id drawn at random carries this tag in its top byte.
    static constexpr uint32_t kRandomSongTag = 1u << 24;

    CRoomMgr();
    ~CRoomMgr();
    CRoomMgr(const CRoomMgr&) = delete;
    CRoomMgr& operator=(const CRoomMgr&) = delete;

    // Updates the model from room messages and tells whether the message may reach the
    // current state: room messages pass (and change the model) only while roomMessagesOn
    // is set; 3037 always changes the model; 4018 marks the game started. A message that
    // does not read clean changes nothing and is kept from the state too.
    bool OnNetMessage(CMsg& msg);

    void ResetRoom();
    int GetPlayerCount() const;
    // Different teams 0-3 among the players of places 0-5.
    int GetTeamCount() const;
    // Draws a random song for the room from the server configuration's lists and sends it
    // as 4000 (C library rand).
    void RequestRandomSong(int roomType, int option, int kind);
    // The same draw from given lists (normal a, preferred b, MoveUp e, preferred MoveUp f,
    // drum g).
    void RequestRandomSong(const ServerModeLists& lists, int roomType, int option, int kind);
    // Empties every place that points at player (a record about to be freed).
    void ForgetPlayer(const CPlayerInfo* player);

    // Stores an owned copy of a chart header (index 0-4); null removes it.
    void SetNoteHeader(int index, const NoteHeader* header);

    // The item-battle grid: rows of itemGridWidth cells (row x width + column); a cell byte
    // holds the item slot in bits 6-7 and the item id in bits 0-5. Reads outside give 0.
    void SetItemGrid(uint8_t width, const std::vector<uint8_t>& cells);
    uint8_t GetItemGridCell(uint32_t row, uint32_t column) const;
    // The grid of a match round (same layout).
    void SetRoundGrid(uint32_t round, uint8_t width, const std::vector<uint8_t>& cells);
    uint8_t GetRoundGridCell(uint32_t round, uint32_t row, uint32_t column) const;

    uint16_t currentServer = 0; // below 5 ordinary, 5 match, 6 stage
    uint16_t currentChannel = 0;
    uint8_t matchPicture = 0; // 0-3: the match lobby's and rooms' picture (1005 of a match)
    int32_t roomNumber = 0;
    uint8_t ownPlace = 0;
    uint8_t ownTeam = 0;
    char roomName[26] = {};
    uint32_t songId = 0;
    uint32_t sceneId = 0;
    uint8_t sceneByte = 0;
    uint32_t optionWord = 0;
    int32_t noteSkin = 0;       // 0 none chosen, 1-10 skins, 11 the 3-D board
    int32_t randomSkinMark = 0; // the note controller drew the skin
    uint8_t songLevel = 0;      // difficulty 0-2
    uint8_t deviceList = 1;     // 1 keyboard lists, else dance mat
    uint8_t roomKind = 0;
    uint8_t headerByte = 0;
    uint8_t masterPlace = 0;
    uint8_t roomStateByte = 0;
    uint8_t pushByte = 0;
    int32_t drumKit = 0; // 0-2
    uint8_t mode = 0;    // 0 normal, 1 male/female, 2 couple, 5 item battle, 6 pet
    uint8_t subMode = 0; // 2 mirror, 3 MoveUp, 4 drum
    uint8_t showTime = 0;
    int32_t teamLayout = 0;
    NoteHeader* noteHeaders[kNoteHeaderCount] = {};
    uint8_t levelFilter = 255;
    uint8_t gameStarted = 0;
    // The body of 2067, kept by the login and server-selection states: 1 keeps stage
    // scene 12, anything else makes it 13.
    uint8_t stageVariantByte = 0;
    uint32_t savedSongId = 1u << 24;
    uint8_t savedLevel = 0;
    uint8_t savedFilter = 255;
    uint8_t savedFilterMode1 = 0;
    CPlayerInfo* places[kPlaceCount] = {};
    int32_t placeStates[kPlaceCount] = {};
    std::string placeNames[kPlayerPlaces];
    uint8_t placeBytesA[kPlayerPlaces] = {};
    uint8_t placeBytesB[kPlayerPlaces] = {};
    uint8_t itemGridWidth = 0;
    std::vector<uint8_t> roundGridWidths;
    uint8_t markWindowCount = 0; // room mode 5: windows of eight measures
    std::vector<uint8_t> itemGrid;
    std::vector<std::vector<uint8_t>> roundGrids;
    int32_t petMarkCount = 0; // room mode 6: random marks
    std::string roomChatText;
    uint32_t roomValues3037[3] = {};
    uint8_t roomKindLocked = 0;
    uint8_t optionBit = 0;
    uint8_t roomMessagesOn = 1;

    // What the room states keep here and the playing states read.
    std::string serverName;
    std::string channelName;
    uint8_t MatchMode = 0; // 0-3
    int32_t StageTargetScores[kStageCount] = {};
    uint32_t StagePrizeItemsMale[kStageCount] = {};
    uint32_t StagePrizeItemsFemale[kStageCount] = {};
    // The prize of each stage as the match lobby last heard it (4059); kept over resets.
    std::string stagePrizeTexts[kStageCount];
    uint8_t gameModeIndex = 0;
    uint8_t leaderPlace = kNoPlace;
    uint8_t speedSync = 0;
    uint8_t speedChangedLocally = 0; // the speed arrows changed it without synchronisation
    uint32_t songWords[kNoteHeaderCount] = {};
    uint32_t petGameValue = 0;
    uint8_t petGameByte = 0;
    uint8_t sexSplit = 0;      // 4013
    uint8_t gameStartByte = 0; // 4011
    // The song dialog's saved position.
    uint8_t songDlgDifficulty = 0;
    uint8_t songDlgTab = 0;
    int32_t songDlgPageStart = 0;
    int32_t songDlgRow = 0;
    uint8_t songDlgSavedTab = 0;
    int32_t songDlgAbsoluteRow = 0;
    int32_t songDlgPage = 0;

private:
    bool HandleRoomMessage(CMsg& msg);
    bool OnCreateRoom(CMsg& msg);   // 2005
    bool OnRoomName(CMsg& msg);     // 3001
    bool OnRoomList(CMsg& msg);     // 3003, 3014
    bool OnPlayerIn(CMsg& msg);     // 3004
    bool OnPlaceMessage(CMsg& msg); // 3006, 3007, 3009, 3010, 4005, 4009
    bool OnMove(CMsg& msg);         // 3022
    bool OnPetChange(CMsg& msg);    // 3032
    bool OnSettings(CMsg& msg);     // 3026, 4001, 4003, 4007, 7522
    // Header values; false when one was out of range and ignored.
    bool ApplyHeader(const RoomHeader& h);
    bool ApplyMode(uint8_t value);
    bool ApplyScene(uint32_t value);
    bool ApplyTeam(CPlayerInfo& player, uint8_t value);
    void SaveSongChoice();
    // Writes a place's player into its user record; false when a value was ignored.
    bool ApplyPlayer(const RoomPlayerBlock& b, CPlayerInfo& player, bool own, bool newUser);

    CWordFilter m_wordFilter;     // room names of 3001
    std::string m_roomNameText; // 3001's text as it came, its storage reused
};

extern CRoomMgr* g_pRoomMgr;
