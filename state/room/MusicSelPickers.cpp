// The song dialog's option pickers: game mode (which also switches the song lists for
// mode 1 and MoveUp songs, keeping the browser position in the room model), formation,
// scene and spectator places.
#include <cstdio>
#include <cstdlib>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/room/MusicSelDlg.h"
#include "state/room/RoomControls.h"
#include "system/File.h"

using namespace screenui;

namespace {

using MusicSelUi = screenui::Controls<driven::kMusicSel>;

struct GameModeRow {
    uint8_t mode, subMode, showTime;
};
// The position in the table is the game-mode index: row 7 is mode 0, sub-mode 1, showTime 1.
// GameModeIndex maps the other way, and the controls "teammode1" to "teammode12" follow the same
// order shifted by one, so a new row has to be added in all three.
constexpr GameModeRow kGameModeRows[CMusicSelDlg::kGameModes] = {
    {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1},
    {2, 1, 0}, {0, 1, 1}, {5, 0, 0}, {6, 0, 0}, {0, 3, 0}, {0, 4, 0},
};

// Indexed by scene number from 0, so the order matters and the repeated name at 12 and 13 has to
// stay. The strings go through plat::Gbk before they reach a label.
constexpr const char* kSceneNames[] = {
    "步行街", "新天地", "车库",     "舞台",     "海滩",   "圣诞夜",   "游乐场",
    "极地花园", "埃及古墓", "黑白舞会", "花车",     "舞林大会", "足球场", "足球场",
    "海底",   "魔法屋", "繁华街道", "都市地铁", "豪华邮轮", "舞斗竞技场", "地铁驿站",
    "激舞酒吧", "墓地",   "教室",     "雪景",     "春天",   "随机",
};
constexpr uint32_t kSceneNameCount = sizeof kSceneNames / sizeof kSceneNames[0];

void ShowScenePicture(const char* name) {
    auto* control = MusicSelUi::Find<Ctl2D::CCtlStatic>("scenebigpic");
    // A missing control or one without a background leaves the picture unchanged.
    if (Ctl2D::CEftAnimation* bg = control != nullptr ? control->GetBackground() : nullptr) {
        bg->SetAnimation(name);
    }
}

} // namespace

// Hides every mode picture before showing one, so it is correct whatever was visible before. The
// hard picture is used only for MoveUp songs above difficulty 0 and only if the layout has it;
// otherwise index 10 shows "teammode11".
void CMusicSelDlg::ShowGameModePicture() {
    for (int i = 1; i <= kGameModes; ++i) {
        screenui::Show(Named("teammode%d", i), false);
    }
    screenui::Show("teammode11_hard", false);
    if (m_subMode == kSubModeMoveUp && m_difficulty != 0 && Find("teammode11_hard") != nullptr) {
        screenui::Show("teammode11_hard", true);
    } else {
        screenui::Show(Named("teammode%d", m_teamModeIndex + 1), true);
    }
}

void CMusicSelDlg::SaveBrowserPosition() {
    if (CRoomMgr* room = g_pRoomMgr) {
        // The row is stored as an absolute position: page start 28 and row 5 give 33. StepTeamMode
        // subtracts the page start again to get row 5 back.
        room->songDlgAbsoluteRow = m_pageStart + m_selRow;
        room->songDlgSavedTab = static_cast<uint8_t>(m_musicType);
        room->songDlgPageStart = m_pageStart;
        room->songDlgDifficulty = m_difficulty;
    }
}

void CMusicSelDlg::OnTeamModeClick(uintptr_t, uintptr_t sender, uintptr_t) {
    // Every sender other than the previous button counts as next; the other pickers do the same.
    StepTeamMode(SenderName(sender) != "teammodepre");
}

// Replaces mode, sub-mode and showTime together from the table. The song lists are touched only on
// entering mode 1 or MoveUp songs and on stepping out of them; between other modes only the
// options and the picture change.
void CMusicSelDlg::StepTeamMode(bool next) {
    // Taken before m_subMode is overwritten, because the way back depends on the sub-mode being
    // left.
    const uint8_t oldSubMode = m_subMode;
    screenui::Show(Named("teammode%d", m_teamModeIndex + 1), false);
    // An index outside the table counts as 0, so the table lookups below stay in range.
    const uint8_t index = NextGameMode(m_teamModeIndex < kGameModes ? m_teamModeIndex : 0, next);
    m_teamModeIndex = index;
    m_mode = kGameModeRows[index].mode;
    m_subMode = kGameModeRows[index].subMode;
    m_showTime = kGameModeRows[index].showTime;
    screenui::Show("winnormal", true);
    screenui::Show("winmoveup", false);
    const CRoomMgr* room = g_pRoomMgr;

    // Back to the server song list from its first page, row 0.
    auto firstPage = [this] {
        // m_musicType can be -1 while a tab is being forced, so anything out of range becomes tab
        // 0.
        const int tab = m_musicType >= 0 && m_musicType < kTabs ? m_musicType : 0;
        ClickTab(tab);
        m_musicCount = static_cast<int32_t>(m_lists.a.size());
        m_pageStart = 0;
        // A click on the song already shown changes nothing, so the shown song is forgotten first;
        // otherwise ClickRow(0) could leave old details on screen.
        m_shownSong = -1;
        ClickRow(0);
        m_selRow = 0;
        ShowMusicPage(m_difficulty, 0);
    };

    if (m_mode == 1) {
        for (int t = 0; t < kTabs; ++t) {
            Enable(Named("musictype_%d", t), false);
        }
        Enable("musictype_1", true);
        CheckOnlyTab(1);
        // Saved before ClickTab(1), so that the tab being left is recorded and not the random one.
        SaveBrowserPosition();
        ClickTab(1);
    } else if (m_subMode == kSubModeMoveUp) {
        // Must precede the reset of m_difficulty below, which it stores along with the position.
        SaveBrowserPosition();
        Enable("musictype_4", false);
        Enable("musictype_5", false);
        Enable("musictype_0", true);
        CheckOnlyTab(0);
        m_difficulty = 0;
        MusicSelUi::SetPushed("easy", true);
        MusicSelUi::SetPushed("normal", false);
        MusicSelUi::SetPushed("hard", false);
        screenui::Show("winnormal", false);
        screenui::Show("winmoveup", true);
        MusicSelUi::SetPushed("moveupeasy", true);
        MusicSelUi::SetPushed("moveupnormal", false);
        // Hot and recommended songs are not offered with MoveUp songs.
        const int tab = m_musicType == 4 || m_musicType == 5 ? 0 : m_musicType;
        m_musicType = -1; // the lists changed: the tab is taken in full
        ClickTab(tab);
        // These are the neighbours of index 1 (mode 1) and index 10 (MoveUp songs) in the ring:
        // back from 1 gives 0 and on from 1 gives 2, back from 10 gives 9 and on from 10 gives 0.
        // Going on from drum index 11 also arrives at 0.
        ShowMusicPage(m_difficulty, 0);
    } else if ((!next && (index == 0 || index == 9)) || (next && (index == 2 || index == 0))) {
        const bool leftMoveUp = oldSubMode == kSubModeMoveUp;
        for (int t = 0; t < kTabs; ++t) {
            Enable(Named("musictype_%d", t), true);
        }
        for (int t = 0; t <= 3; ++t) {
            MusicSelUi::SetPushed({"musictype_%d", t}, false);
        }
        // Without a room model the value is kTabs, which fails the next test; inside that branch
        // room is therefore never null.
        const int saved = room != nullptr ? room->songDlgSavedTab : kTabs;
        if (saved < kTabs) {
            // The position was saved for other lists than the MoveUp ones now on screen, so
            // leaving them starts again at the first page instead of restoring it.
            if (leftMoveUp) {
                firstPage();
            } else {
                m_musicType = -1;
                ClickTab(saved);
                m_pageStart = room->songDlgPageStart >= 0 ? room->songDlgPageStart : 0;
                // With an absolute row of 33 and a page start of 28 this is row 5. A result
                // outside 0 to 13 becomes row 0, as does the step from index 11 on to 0.
                m_selRow = room->songDlgAbsoluteRow - m_pageStart;
                if ((!next && index == 9) || (next && index == 0) || m_selRow < 0 ||
                    m_selRow >= kRows) {
                    m_selRow = 0;
                }
            }
            RefreshPageLabels();
            if (!leftMoveUp) {
                // Forgetting the shown song makes the redraw take its details as new.
                m_shownSong = -1;
                ShowMusicPage(m_difficulty, m_pageStart);
            }
        } else if (leftMoveUp) {
            firstPage();
            RefreshPageLabels();
        }
    }
    // Comes last because the choice of picture reads m_difficulty, which the MoveUp branch may
    // just have reset.
    ShowGameModePicture();
}

void CMusicSelDlg::OnDanceModeClick(uintptr_t, uintptr_t sender, uintptr_t) {
    StepDanceMode(SenderName(sender) != "dancemodepre");
}

void CMusicSelDlg::StepDanceMode(bool next) {
    if (next) {
        // The mask wraps the four positions, so 3 is followed by 0.
        m_formationPos = (m_formationPos + 1) & 3;
    } else {
        m_formationPos = m_formationPos == 0 ? 3 : m_formationPos - 1;
    }
    for (int i = 1; i <= 4; ++i) {
        screenui::Show(Named("formation%d", i), false);
    }
    if (m_formationPos == 3) {
        screenui::Show("formation4", true);
        m_randomFormation = 1;
        // The formation is drawn as soon as the random position is reached, and again on each
        // return to it. Only the random picture is shown; OnOkClick sends the drawn value with the
        // flag, so formation 2 goes out as 5.
        m_formation = static_cast<uint32_t>(std::rand() % 3);
    } else {
        m_formation = static_cast<uint32_t>(m_formationPos);
        m_randomFormation = 0;
        screenui::Show(Named("formation%d", m_formationPos + 1), true);
    }
}

void CMusicSelDlg::ShowScene() {
    const std::string folder = GetCurrentUIFolder();
    SetCurrentArc("Datas\\UI.bin");
    SetCurrentUIFolder("RoomDlg\\");
    // Depends on the position and not on m_randomScene, so with an empty scene list position 0
    // already shows the random picture.
    if (m_scenePos >= m_sceneCount) {
        ShowScenePicture("randomscene.an");
        MusicSelUi::SetText("scenename", plat::Gbk("随机场景"));
    } else {
        char name[32];
        // Picture files count from 1 and scene numbers from 0: scene 0 uses "scene1.an".
        std::snprintf(name, sizeof name, "scene%u.an", m_scene + 1);
        ShowScenePicture(name);
        // A scene number beyond the table gives an empty name instead of reading past its end.
        MusicSelUi::SetText("scenename",
                            m_scene < kSceneNameCount ? plat::Gbk(kSceneNames[m_scene]) : "");
    }
    SetCurrentUIFolder(folder);
}

void CMusicSelDlg::OnSceneClick(uintptr_t, uintptr_t sender, uintptr_t) {
    StepScene(SenderName(sender) != "scenepre");
}

void CMusicSelDlg::StepScene(bool next) {
    if (next) {
        // There is one position more than there are scenes, the last being random. With three
        // scenes the order is 0, 1, 2, random, 0. The extra one also keeps the divisor above zero
        // when the list is empty.
        m_scenePos = (m_scenePos + 1) % (m_sceneCount + 1);
    } else {
        m_scenePos = m_scenePos <= 0 ? m_sceneCount : m_scenePos - 1;
    }
    if (m_scenePos < m_sceneCount) {
        m_scene = m_lists.c[static_cast<std::size_t>(m_scenePos)];
        m_randomScene = 0;
        ShowScene();
        return;
    }
    // The random picture is shown before the draw, and the scene drawn below is not displayed; it
    // only reaches m_scene for OnOkClick to send.
    m_randomScene = 1;
    ShowScene();
    const CRoomMgr* room = g_pRoomMgr;
    // The chance of a scene from the second list grows with the room's current state, not with the
    // options picked in this dialog. Six players, mode 2 and showTime 2 give 12 + 5 + 10 = 27,
    // which the test below meets for 28 of 100 values.
    int chance = room != nullptr ? 2 * room->GetPlayerCount() : 0;
    if (room != nullptr) {
        chance += room->mode == 1 || room->mode == 2 ? 5 : 0;
        chance += room->subMode == 1 ? 5 : 0;
        chance += room->showTime == 1 ? 5 : room->showTime == 2 ? 10 : 0;
    }
    const bool special = std::rand() % 100 <= chance && !m_lists.d.empty();
    const std::vector<uint32_t>& from = special ? m_lists.d : m_lists.c;
    // An empty scene list draws nothing: the room's scene goes with the random flag.
    if (!from.empty()) {
        m_scene = from[static_cast<std::size_t>(std::rand()) % from.size()];
    }
}

void CMusicSelDlg::OnLookerNumClick(uintptr_t, uintptr_t sender, uintptr_t) {
    StepLookerNum(SenderName(sender) != "lookernumpre");
}

// Cycles through the eleven values 0 to 10, wrapping at both ends. Only the member and its label
// change here; OnOkClick sends the number in 3027.
void CMusicSelDlg::StepLookerNum(bool next) {
    if (next) {
        m_lookerNum = (m_lookerNum + 1) % 11;
    } else {
        m_lookerNum = m_lookerNum <= 0 ? 10 : m_lookerNum - 1;
    }
    MusicSelUi::SetText("lookernum", std::to_string(m_lookerNum).c_str());
}
