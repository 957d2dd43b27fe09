// The room owner's song selection dialog: the song browser (six tabs of lists, pages of 14
// rows, the chosen song's details and its preview), the option pickers (game mode,
// formation, scene, spectator places), the confirmation that writes the choice into the
// room model and tells the server, and the player's own song list.
// Files: MusicSelDlg.cpp (life, Initialize, Update, messages), MusicSelBrowser.cpp (lists,
// pages, details, browser handlers), MusicSelConfirm.cpp (confirmation, own list),
// MusicSelPickers.cpp (pickers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "sound/SoundObj.h"
#include "system/ClientConfig.h"

class CMsg;
struct SongRecord;
namespace Ctl2D {
class CCtlPopMenu;
} // namespace Ctl2D

class CMusicSelDlg : public CDialogBase {
public:
    static constexpr int kRows = 14;
    static constexpr int kTabs = 6;
    static constexpr int kGameModes = 12;
    static constexpr uint32_t kNoPreview = 0xFFFFFFFFu;
    static constexpr uint8_t kSubModeMoveUp = 3;
    static constexpr uint8_t kSubModeDrum = 4;

    CMusicSelDlg();
    ~CMusicSelDlg() override;

    void OnEscape() override { Close(); }
    // 3016, 3018 and 3020; other ids are ignored.
    void OnNetMessage(CMsg& msg);

    // Browser.
    void ShowMusicPage(uint16_t difficulty, int32_t first);
    void ShowMusicInfo(int32_t item);
    void OnMusicClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnMusicRightClick(uintptr_t sender, uintptr_t value);
    void OnMusicWheel(uintptr_t sender, uintptr_t step);
    void OnMusicTypeClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnDifficultyClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnPrevPageClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnNextPageClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    // The same handlers by row or tab number (0-13, 0-5).
    void ClickRow(int row);
    void RightClickRow(int row);
    void Wheel(int step);
    void ClickTab(int tab);

    // Confirmation and own list.
    void OnOkClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnAddClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnDelClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnAddMusicAck(CMsg& msg);
    void OnDelMusicAck(CMsg& msg);
    void OnMusicListAck(CMsg& msg);

    // Pickers (the sender tells previous from next).
    void OnTeamModeClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnDanceModeClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnSceneClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void OnLookerNumClick(uintptr_t code, uintptr_t sender, uintptr_t value);
    void StepTeamMode(bool next);
    void StepDanceMode(bool next);
    void StepScene(bool next);
    void StepLookerNum(bool next);

    // The game-mode index of a room's (mode, sub-mode, ShowTime option), and the picker's
    // step from an index.
    static uint8_t GameModeIndex(uint8_t mode, uint8_t subMode, uint8_t showTime);
    static uint8_t NextGameMode(uint8_t index, bool next);

    // What the dialog holds (read by tests and the owner).
    int32_t CurMusic() const { return m_curMusic; }
    uint8_t Difficulty() const { return m_difficulty; }
    int32_t MusicType() const { return m_musicType; }
    int32_t SelRow() const { return m_selRow; }
    int32_t PageStart() const { return m_pageStart; }
    uint8_t NoMusic() const { return m_noMusic; }
    uint8_t Speed() const { return m_speed; }
    uint32_t Scene() const { return m_scene; }
    uint8_t RandomScene() const { return m_randomScene; }
    int32_t ScenePos() const { return m_scenePos; }
    int32_t LookerNum() const { return m_lookerNum; }
    uint32_t Formation() const { return m_formation; }
    uint8_t RandomFormation() const { return m_randomFormation; }
    int32_t FormationPos() const { return m_formationPos; }
    uint8_t TeamModeIndex() const { return m_teamModeIndex; }
    uint8_t Mode() const { return m_mode; }
    uint8_t SubMode() const { return m_subMode; }
    uint8_t ShowTime() const { return m_showTime; }
    uint32_t SelectTime() const { return m_selectTime; }
    const std::vector<int32_t>& OwnList() const { return m_ownMusic; }
    const std::vector<int32_t>& OwnMoveUpList() const { return m_ownMoveUp; }
    const std::vector<int32_t>& OwnDrumList() const { return m_ownDrum; }
    // The preview files opened so far (a missing file opens nothing).
    int32_t PreviewStarts() const { return m_previewStarts; }
    const std::string& PreviewPath() const { return m_previewPath; }

protected:
    void Initialize() override;
    void Update() override;

private:
    // The tab-0 list of the sub-mode: the server's songs, MoveUp songs or drum songs.
    const std::vector<uint32_t>& ServerList() const;
    // The own list of the sub-mode.
    const std::vector<int32_t>& OwnListOfSubMode() const;
    // The new, hot or recommended list (song numbers) of tab 3, 4 or 5 and the sub-mode.
    const std::vector<int32_t>* FilteredList(int tab) const;
    // Items of the list shown on a tab (3 on the random tab).
    int32_t TabCount(int tab) const;
    // The item of a row of the page starting at first (-1 when outside the list).
    int32_t RowItem(int row, int32_t first) const;
    // The song index behind an item of the current tab (-1 when outside).
    int32_t SongOfItem(int32_t item) const;
    bool CopyRecord(int32_t songIndex, SongRecord& out) const;
    void BuildFilteredLists();
    void RefreshPageLabels();
    void ShowRandomRows();
    void ShowDifficultyMarks(uint16_t difficulty);
    void ShowGameModePicture();
    void ShowScene();
    void CheckOnlyRow(int row);
    void CheckOnlyTab(int tab);
    void ResetDisk();
    void StopPreview();
    void ShowDetailsPictures(uint32_t icon, uint32_t label);
    void ReleaseSongPictures();
    void SetScrollPos(int row);
    void OpenPopMenu(Ctl2D::CCtlPopMenu* menu);
    // Saves the browser position in the room model (entering mode 1 or MoveUp songs).
    void SaveBrowserPosition();
    void SendU32(uint16_t id, uint32_t value, int flag);

    std::string m_previewPath;
    uint32_t m_selectTime = kNoPreview;
    CSoundObj m_preview;
    int32_t m_curMusic = 0;
    uint8_t m_difficulty = 0;
    uint8_t m_speed = 3;
    int32_t m_musicCount = 0;
    int32_t m_allMusicCount = 0;
    int32_t m_musicType = 0;
    int32_t m_selRow = 0;
    uint8_t m_noMusic = 0;
    int32_t m_pageStart = 0;
    uint32_t m_scene = 0;
    uint8_t m_randomScene = 0;
    uint16_t m_sceneCount = 0;
    int32_t m_scenePos = 0;
    int32_t m_lookerNum = 10;
    uint32_t m_formation = 0;
    uint8_t m_randomFormation = 0;
    int32_t m_formationPos = 0;
    uint8_t m_teamModeIndex = 0;
    uint8_t m_mode = 0;
    uint8_t m_subMode = 0;
    uint8_t m_showTime = 0;
    uint16_t m_serverKind = 0;
    uint32_t m_labelPicture = 0;
    uint32_t m_iconPicture = 0;
    uint8_t m_deviceList = 0;
    // The server's lists of the room's server kind, copied at construction.
    ServerModeLists m_lists;
    std::vector<int32_t> m_ownMusic;
    std::vector<int32_t> m_newMusic, m_hotMusic, m_recommendMusic;
    std::vector<int32_t> m_ownMoveUp;
    std::vector<int32_t> m_moveUpNew;
    std::vector<int32_t> m_ownDrum;
    std::vector<int32_t> m_drumNew, m_drumHot, m_drumRecommend;
    int32_t m_moveUpCount = 0;
    int32_t m_drumCount = 0;
    // The song whose details are shown (-1 none): a row click on it changes nothing.
    int32_t m_shownSong = -1;
    int32_t m_previewStarts = 0;
    // Set while a page step redraws: the details keep the song shown.
    bool m_keepDetails = false;
};
