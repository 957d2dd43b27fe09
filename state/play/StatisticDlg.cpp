/*
 * Runs the results dialog shown after a song. Initialize picks and prepares the layout for the
 * room's mode and sends the result message. SetPlayerRow then fills one table line per player and
 * keeps the local player's own gains in members. Update, run repeatedly, plays these back as a
 * timed sequence of phases and closes the dialog after a time limit. Match prizes take a separate
 * path: OnMatchPrizeAck opens the first prize panel and StepPrizes passes it on to the next. Both
 * the ok button and the time limit end in Closing, which chooses the next state and takes effect
 * once.
 */
#include "state/play/StatisticDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/MsgReader.h"
#include "data/PetExpTable.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/play/PlayControls.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayTimeNotice.h"
#include "state/play/Results.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/Trace.h"
#include "system/UIPicMgr.h"

namespace {


struct MissionText {
    // The player's own level, not the level of the song: the entry for 11 asks for a level 5 song.
    // ShowMissionTexts looks for an exact match, so levels between the entries have no text.
    int32_t level;
    const char* first;
    const char* second; // null: not written
};

constexpr MissionText kMissions[] = {
    {3, "完成一首3级的歌曲，", "并且完成50combo以上既可升级。"},
    {5, "在组队模式下完成一首歌曲，", "并且完成50combo以上既可升级。"},
    {7, "顺利完成一次情侣模式，", "并且成功添加一位好友。"},
    {9, "小屋橱柜中拥有4件物品，即可过关。", nullptr},
    {11, "顺利完成一首5级的歌曲，", "并且完成100combo以上既可过关。"},
    {13, "顺利完成一次PK模式，", "并且获得胜利既可过关。"},
    {15, "顺利完成一局倾斜模式，", "并且命中率达到80％既可过关。"},
    {17, "顺利完成一首6级的歌曲，", "并且完成100Combo以上既可以过关。"},
    {19, "顺利完成一首7级的歌曲，", "并且notes的Miss数不超过20个。"},
    {22, "顺利完成一首3级的反箭模式，", "并且完成50combo以上既可以过关。"},
    {24, "顺利完成一首8级的歌曲，", "并且完成200Combo以上既可以过关。"},
    {29, "顺利完成一首5级歌曲，", "并且使用4倍速既可以完成任务。"},
    {34, "顺利完成一首6级歌曲，", "并且使用4倍速既可以完成任务。"},
    {39, "顺利完成一首7级歌曲，", "并且使用1倍速既可以完成任务。"},
    {41, "顺利完成一首6级歌曲，", "并且Notes的Miss数不超过3个。"},
    {44, "顺利完成一首7级歌曲，", "并且命中率达到98％既可以完成任务。"},
    {49, "顺利完成一首8级歌曲，", "其中Perfect率达到90％既可以完成任务。"},
    {54, "顺利完成一首9级歌曲，", "并且Perfect率达到90％既可以完成任务。"},
    {59, "顺利完成一首10级歌曲，", "并且完成400combo既可以完成任务。"},
    {64, "顺利完成一首11级歌曲，", "并且完成600combo既可以完成任务。"},
    {69, "顺利完成一首11级歌曲，", "并且使用5倍速既可以完成任务。"},
    {74, "顺利完成一首12级歌曲，", "并且使用5倍速既可以完成任务。"},
    {79, "顺利完成一首9级歌曲，使用6倍速，", "并且notes全连。"},
    {84, "顺利完成一首10级歌曲，使用6倍速，", "并且notes全连。"},
    {89, "顺利完成一首11级歌曲，使用6倍速，", "并且notes全连。"},
    {94, "顺利完成一首12级歌曲，使用6倍速，", "并且notes全连。"},
    {98, "顺利完成一首13级歌曲，使用6倍速，", "并且notes全连。"},
};

using ResultsUi = screenui::Controls<driven::kResults>;

// A control of the results layouts as their table lists it (numbered ones with n).
template <class T> T* ResultsControl(ResultsUi::Name<T> name) {
    return ResultsUi::Find<T>(name);
}
template <class T> T* ResultsControl(ResultsUi::Numbered<T> name, int n) {
    return ResultsUi::Find<T>({name, n});
}

// The layouts do not all hold the same controls, so a look-up may return null. This helper and the
// ones below accept that and do nothing, which lets callers pass a look-up straight in.
void DlgSetText(Ctl2D::CCtlLabel* label, const char* text) {
    if (label != nullptr) {
        label->SetText(text);
    }
}
// Runs the number to v as an animation, whereas DlgSetValue puts it there at once. The experience
// totals use both: SetPlayerRow sets them to 0 and Update later counts them up.
void DlgCountTo(Ctl2D::CCtlNumLabel* num, int32_t v) {
    if (num != nullptr) {
        num->SetAnimated(true);
        num->AnimateTo(v);
    }
}
void DlgSetValue(Ctl2D::CCtlNumLabel* num, int32_t v) {
    if (num != nullptr) {
        num->SetValue(v);
    }
}
void DlgShow(Ctl2D::CCtlBase* c, bool shown) {
    if (c != nullptr) {
        c->SetVisible(shown);
    }
}
// Plays a named layout effect from its start. The rewind comes first, so an effect that has
// already run does not resume from where it stood.
void DlgRestartEffect(const char* name) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    if (Ctl2D::IEffect* e = g_pZorUIMgr->FindEffect(name)) {
        e->Rewind();
        e->SetStopped(false);
    }
}
void DlgPlaySound(int index) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(index, true, 0);
    }
}
uint32_t DlgNow() {
    return FrameTime();
}

} // namespace

// missionDone is stored in m_levelFlag and goes out with the message in Initialize. After that the
// member changes its meaning: the local player's row overwrites it with whether a level was
// gained.
CStatisticDlg::CStatisticDlg(uint8_t layoutKind, uint8_t missionDone, uint8_t petCounter)
    : m_layoutKind(layoutKind), m_levelFlag(missionDone), m_petCounter(petCounter) {}

// The dialog screen is closed only if this dialog was created, so destroying an unused one leaves
// the manager's dialog screen alone.
CStatisticDlg::~CStatisticDlg() {
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
    }
    // Their particles point back at the handles.
    for (CEft3DHandle& firework : m_fireworks) {
        if (firework.GetTemplate() >= 0) {
            firework.Stop();
        }
    }
}

// With n of 0 or more, format is a pattern such as "nick%d", and n = 2 looks up "nick2". With a
// negative n it is taken literally, so a numbered pattern passed without its number is not
// expanded. Names longer than 63 characters are cut. The result is null without a UI manager, so
// callers have to check it or use the Dlg helpers.
Ctl2D::CCtlBase* CStatisticDlg::Find(const char* format, int n) const {
    if (g_pZorUIMgr == nullptr) {
        return nullptr;
    }
    char name[64];
    if (n >= 0) {
        std::snprintf(name, sizeof name, format, n);
    } else {
        std::snprintf(name, sizeof name, "%s", format);
    }
    return g_pZorUIMgr->FindControl(name);
}

// Has to run before any row is filled, because it opens the layout, blanks the row controls and
// sets the mode members that SetPlayerRow reads. The message part at the end does not depend on
// the UI manager and is sent without one too.
void CStatisticDlg::Initialize() {
    const CRoomMgr* room = g_pRoomMgr;
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr != nullptr) {
        const bool match = room != nullptr && room->currentServer == 5;
        const char* layout = "Statis\\ZorStatistic.xml";
        // The order of these tests decides when several apply. On a match server kind 5 comes
        // before ShowTime; elsewhere ShowTime comes first, then kind 5, the level test and the pet
        // layout.
        if (match) {
            layout = m_layoutKind == 5     ? "MatchStatis\\ZorItemStatistic.xml"
                     : room->showTime != 0 ? "MatchStatis\\ZorShowTimeStatistic.xml"
                                           : "MatchStatis\\ZorStatistic.xml";
        } else if (room != nullptr && room->showTime != 0) {
            layout = "Statis\\ZorShowTimeStatistic.xml";
        } else if (m_layoutKind == 5) {
            layout = "Statis\\ZorItemStatistic.xml";
        } else if (room != nullptr && room->subMode == 3) {
            layout = "Statis\\ZorMoveUpStatistic.xml";
        } else if (m_layoutKind == 6) {
            layout = "Statis\\ZorPetStatistic.xml";
            // Set only when the pet layout was really opened. Kind 6 in a ShowTime room gets the
            // ShowTime layout and keeps this false, so the rows show player names, although the
            // message below still carries the pet counter.
            m_petLayout = true;
        }
        g_pZorUIMgr->OpenDialogScreen(layout, true);
        g_pZorUIMgr->ShowDialogShade(false);
        if (match) {
            // The prize panels stay hidden until OnMatchPrizeAck or StepPrizes opens one.
            for (const char* panel : {"GetItem", "GetItemPiece", "GetLibao"}) {
                DlgShow(Find(panel), false);
            }
        }
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->GetPicture(match ? driven::kMatchGradePicture.name
                                          : driven::kGradePicture.name,
                                    &m_gradePictures);
        }
        if (Ctl2D::CCtlBase* ok = Find("ok")) {
            ok->List(2).Append(MakeMemberDelegate(this, &CStatisticDlg::OnOkClick));
            // The button waits for results: outside a match the first row enables it, and in a
            // match StepPrizes does so when the gift panel closes.
            ok->SetEnabled(false);
        }
        // Nothing follows a song here: the button only stands in the layout.
        if (Ctl2D::CCtlBase* next = Find("continute")) {
            next->SetEnabled(false);
        }
        DlgShow(Find("statis_heart"), room != nullptr && room->mode == 2);
        if (Ctl2D::CCtlBase* save = Find("saverecord")) {
            save->List(2).Append(MakeMemberDelegate(this, &CStatisticDlg::OnSaveRecordClick));
            DlgShow(save, !m_spectator);
            // Spectators get the button neither visible nor enabled. m_spectator is read here, so
            // it must be set before Initialize.
            save->SetEnabled(!m_spectator);
        }
        ShowSongLabels();
        // Kept as a copy because the room's own flag is cleared at the end of this method, while
        // the rows that depend on it are filled later.
        m_showTime = room != nullptr && room->showTime != 0;
        // The pet layout's panel.
        DlgShow(ResultsControl<Ctl2D::CCtlNumLabel>("CookyNum"), false);
        DlgShow(ResultsControl<Ctl2D::CCtlNumLabel>("PetMood"), false);
        if (auto* bar = ResultsControl<Ctl2D::CCtlProgressBar>("pro_exp")) {
            // The range of 0 to 100 fits the percentages that RevealPetExperience puts into the
            // bar.
            bar->m_min = 0;
            bar->m_max = 100;
            bar->SetPos(0);
        }
        if (auto* label = ResultsControl<Ctl2D::CCtlLabel>("petexp_num")) {
            label->m_outlineStyle = 3;
            label->m_outlineColour = 0xFFFFFFFFu;
        }
        if (m_showTime) {
            for (int i = 1; i <= 5; ++i) {
                for (int k = 1; k <= 3; ++k) {
                    char name[32];
                    std::snprintf(name, sizeof name, "ExplodePoint%d_%d", i, k);
                    DlgShow(Find(name), false);
                }
            }
            if (match) {
                for (int k = 0; k < 3; ++k) {
                    // These labels count from 0, unlike the row controls, which count from 1.
                    if (auto* label = ResultsControl<Ctl2D::CCtlLabel>("Explo%d", k)) {
                        label->m_outlineStyle = 2;
                        label->m_outlineColour = 0xFF252525u;
                        label->SetText("");
                    }
                }
            }
        }
        DlgShow(Find("YouWin"), false);
        DlgShow(Find("YouLose"), false);
        for (const char* name : {"exp", "expadd", "expall", "MissionDlg"}) {
            DlgShow(Find(name), false);
        }
        m_moveUp = room != nullptr && room->subMode == 3;
        for (int i = 1; i <= kRows; ++i) {
            DlgShow(Find("magic%d", i), false);
            // Each mode has its own extra column: the bonus in ShowTime, the lucky value for kind
            // 5, otherwise magic. It starts hidden, and SetPlayerRow shows the bonus or lucky
            // control again for the rows it fills.
            DlgShow(Find(m_showTime ? "bonus%d" : m_layoutKind == 5 ? "lucky%d" : "magic%d", i),
                    false);
            DlgShow(Find("Rank%d", i), false);
            if (match) {
                DlgShow(Find("Star%d", i), false);
            }
            DlgShow(Find("levelup%d", i), false);
            DlgShow(Find("pad%d", i), false);
            ResultsUi::SetText({"nick%d", i}, "");
            ResultsUi::SetText({"level%d", i}, "");
        }
    }
    // The result message of the song: 0, the level flag and, in the pet layout, the counter.
    CMsg msg;
    // Sent before any row arrives, so m_levelFlag still holds the constructor's value here. Moving
    // this after the rows would send the level-gained flag in its place.
    msg.ID(4016) << uint8_t{0} << m_levelFlag;
    if (m_layoutKind == 6) {
        msg << m_petCounter;
    }
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->SendMsg(msg, 1, 0);
    }
    // Set even when there was no net handler to send through, so it records that this step was
    // passed, not that the message went out.
    m_sent = true;
    if (g_pRoomMgr != nullptr) {
        // Cleared only after the layout choice and the copy in m_showTime have used it; clearing
        // it earlier would open the wrong layout.
        g_pRoomMgr->showTime = 0;
    }
}

// Call it after Initialize, whose ShowSongLabels blanks this same label.
void CStatisticDlg::SetBestScore(int score) {
    ResultsUi::ShowNumber("bestscore", score);
}

// Call it after the last row. SetPlayerRow only ever clears m_noneRanked and m_allFirst, so an
// answer taken earlier could still change. Nothing is marked when no row has a rank or when all of
// them are first.
void CStatisticDlg::MarkFirstRow() {
    if (!m_noneRanked && !m_allFirst) {
        // No rank of six players: the rank pictures draw it as the winners' crown.
        ResultsUi::ShowNumber({"rank%d", 1}, 7);
    }
}

// Like MarkFirstRow, this relies on m_allFirst and so belongs after the last row. It also has to
// come before Update reaches phase 4, which reads m_noBanner to decide whether to show a banner.
void CStatisticDlg::HideResultBanners() {
    if (m_allFirst) {
        DlgShow(Find("YouWin"), false);
        DlgShow(Find("YouLose"), false);
        m_noBanner = true; // a tie names no winner, the reveal's banner included
    }
}

// Fills the song's name, level and speed from the room's choice. Without a song manager or a room
// the labels are filled from an untouched SongRecord, so nothing here needs to return early.
void CStatisticDlg::ShowSongLabels() {
    const CRoomMgr* room = g_pRoomMgr;
    SongRecord record;
    if (g_pSongMgr != nullptr && room != nullptr) {
        g_pSongMgr->CopySong(static_cast<int32_t>(room->songId), &record, room->deviceList);
    }
    const std::string name(record.GetSongName());
    DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("songname"), name.c_str());
    // Difficulties above 2 read as 0.
    const int difficulty = room != nullptr && room->songLevel <= 2 ? room->songLevel : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(record.GetLevel(difficulty)));
    DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("songlevel"), text);
    // A speed index past the table reads as the first factor.
    const uint32_t speed = room != nullptr ? room->roomKind : 0;
    std::snprintf(text, sizeof text, "%.1f",
                  static_cast<double>(CNewNote::kSpeeds[speed < CNewNote::kSpeedCount ? speed : 0]));
    DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("songspeed"), text);
    ResultsUi::SetText("bestscore", "");
}

// index counts from 0 and the controls from 1. The method works in two halves: first the flags and
// the local player's result, which are taken from any row, then the visible line, which needs an
// index below kRows. The row is also written to, as its hitRate is computed here.
void CStatisticDlg::SetPlayerRow(ResultRow& row, int index) {
    // The first row starts both the reveal sequence in Update and the time limit for closing.
    // Later rows do not restart either.
    if (!m_firstRow) {
        m_firstRow = true;
        m_firstRowTime = DlgNow();
    }
    const CRoomMgr* room = g_pRoomMgr;
    const bool match = room != nullptr && room->currentServer >= 5;
    if (!match) {
        if (Ctl2D::CCtlBase* ok = Find("ok")) {
            ok->SetEnabled(true);
        }
    }
    if (match && row.rank == 1 && index >= 0 && index < kRows) {
        DlgShow(Find("Star%d", index + 1), true);
    }
    // One row that is not first is enough to rule out a tie. The flag is never set back, so the
    // order of the rows does not matter.
    if (row.rank != 1) {
        m_allFirst = false;
    }
    // Rank 255 stands for a player without a rank; further down it is drawn as 0.
    if (row.rank != 255) {
        m_noneRanked = false;
    }
    // The hit rate goes back into the row whether the row is shown or not.
    const float judged =
        static_cast<float>(row.counts[0] + row.counts[1] + row.counts[2] + row.counts[3]);
    // The first two counts are hits, the last two are not. With counts 6, 1, 1 and 0, judged is 8
    // and the rate 7 / 8 * 100 = 87.5. A row with nothing judged gets 0, which avoids a division
    // by zero and keeps it from passing for a full combo.
    row.hitRate =
        judged == 0.0f ? 0.0f : static_cast<float>(row.counts[0] + row.counts[1]) / judged * 100.0f;
    const int n = index + 1;
    const bool shown = index >= 0 && index < kRows;
    // Only the local player's row feeds the later reveal. Its values are copied into members
    // because Update shows them after this call has returned.
    if (room != nullptr && row.place == room->ownPlace) {
        uint32_t players = 0;
        for (int p = 0; p < CRoomMgr::kPlayerPlaces; ++p) {
            players += room->places[p] != nullptr ? 1 : 0;
        }
        // A couple mode's rows rank couples, as a team room's rank teams: judged by the
        // number of players, the last couple of three would win.
        const bool byTeams = m_layoutKind == 1 || m_layoutKind == 2 || room->teamLayout != 0;
        m_won =
            play::RowWon(row.rank, players, static_cast<uint32_t>(room->GetTeamCount()), byTeams);
        // Nine fireworks in three columns: i / 3 is a whole-number division, so i = 0 to 2 stand
        // at x = -50, 3 to 5 at 0 and 6 to 8 at 50. Within a column i % 3 picks effects 33, 34 and
        // 35 with scales 2.5, 3.0 and 2.0. They are started as always on, so the destructor has to
        // stop them.
        if (match && m_won) {
            static constexpr float kScales[3] = {2.5f, 3.0f, 2.0f};
            for (int i = 0; i < 9; ++i) {
                m_fireworks[i].Start(33 + i % 3,
                                     D3DXVECTOR3{static_cast<float>(i / 3 * 50 - 50), 80, 0},
                                     D3DXVECTOR3{0, 0, 0},
                                     D3DXVECTOR3{kScales[i % 3], kScales[i % 3], kScales[i % 3]},
                                     CEft3DHandle::kAlwaysOn, 0);
            }
        }
        m_expGained = row.experience;
        m_expBonus = row.tailValue;
        m_petExpGained = row.petValue;
        m_petLevelUp = row.petByte;
        m_petLevel = row.resultByte;
        // The pet's experience without this song's gain, which RevealPetExperience adds later. A
        // row without a pet counts as 0.
        m_petExp = row.record.shownPet != nullptr ? row.record.shownPet->petExp : 0;
        // From here on the flag tells whether the player gained a level, and a gained level keeps
        // the mission box from opening in phase 6.
        m_levelFlag = row.levelGained != 0 ? 1 : 0;
        // resultByte has two readings: in the pet layout it is the pet's level, taken above, and
        // otherwise it says that a mission is pending. Kind 6 therefore forces 0, or a pet level
        // would open the mission box.
        m_missionPending = m_layoutKind == 6 ? 0 : row.resultByte;
        // The level selects the mission text. The local player's data is preferred, and the row's
        // record serves when there is none.
        m_ownLevel = g_pUserMgr != nullptr && g_pUserMgr->GetLocalPlayer() != nullptr
                         ? g_pUserMgr->GetLocalPlayer()->level
                         : row.record.level;
    }
    // A row beyond the table has done its part by now: its flags and own result are stored. It has
    // no controls to fill, and the money values and the play-time notice below are left out for it
    // as well.
    if (!shown) {
        return;
    }
    DlgShow(Find("Rank%d", n), true);
    ResultsUi::ShowNumber({"rank%d", n}, row.rank == 255 ? 0 : row.rank);
    // The match server shows no level-up in the rows.
    const bool levelUp =
        !match && (room != nullptr && room->mode == 6 ? row.petByte : row.levelGained) != 0;
    DlgShow(Find("rank%d", n), !levelUp);
    if (!match) {
        DlgShow(Find("levelup%d", n), levelUp);
    }
    if (levelUp) {
        DlgPlaySound(36);
    }
    // Reset so that the count in phase 3 of the reveal runs up from 0. The controls themselves
    // stay hidden until Update shows them.
    DlgSetValue(ResultsControl<Ctl2D::CCtlNumLabel>("exp"), 0);
    DlgSetValue(ResultsControl<Ctl2D::CCtlNumLabel>("expadd"), 0);
    DlgSetValue(ResultsControl<Ctl2D::CCtlNumLabel>("expall"), 0);
    // The dance-mat mark: the record's input device 0.
    DlgShow(Find("pad%d", n), row.record.isListed == 0);
    if (auto* nick = ResultsControl<Ctl2D::CCtlLabel>("nick%d", n)) {
        // The pet layout names the pet (the results put its name in the second name).
        nick->SetText(m_petLayout ? row.record.partnerName : row.record.name);
        // The mask keeps the index within 0 to 3 whatever the record holds; a team of 5 would take
        // colour 1.
        nick->m_textColour = kTeamColours[row.record.team & 3];
    }
    ResultsUi::ShowNumber({"perfect%d", n}, static_cast<int32_t>(row.counts[0]));
    ResultsUi::ShowNumber({"cool%d", n}, static_cast<int32_t>(row.counts[1]));
    ResultsUi::ShowNumber({"bad%d", n}, static_cast<int32_t>(row.counts[2]));
    ResultsUi::ShowNumber({"miss%d", n}, static_cast<int32_t>(row.counts[3]));
    ResultsUi::ShowNumber({"combo%d", n}, static_cast<int32_t>(row.maxCombo));
    ResultsUi::ShowNumber({"score%d", n}, static_cast<int32_t>(row.resultScore));
    if (m_moveUp) {
        ResultsUi::ShowNumber({"good%d", n}, static_cast<int32_t>(row.moveUpCounts[0]));
    }
    Ctl2D::CCtlBase* lucky = nullptr;
    if (m_showTime) {
        if (Ctl2D::CCtlBase* bonus = Find("bonus%d", n)) {
            DlgShow(bonus, true);
            ResultsUi::ShowNumber({"bonus%d", n}, static_cast<int32_t>(row.showTimeBonus));
        }
    } else if (m_layoutKind == 5) {
        lucky = Find("lucky%d", n);
        if (lucky != nullptr) {
            DlgShow(lucky, true);
            ResultsUi::ShowNumber({"lucky%d", n}, row.itemValue);
        }
    }
    if (m_moveUp) {
        // The level test: the last two further counts, and no grade picture.
        ResultsUi::ShowNumber({"hit%d", n},
                              static_cast<int32_t>(row.moveUpCounts[3] + row.moveUpCounts[4]));
        DlgShow(Find("level%d", n), false);
        // A clean row has a rank and none of the four kinds of fault counted here. It shows the
        // full-combo mark in place of the hit number, never both.
        const bool clean = row.counts[2] == 0 && row.counts[3] == 0 && row.moveUpCounts[3] == 0 &&
                           row.moveUpCounts[4] == 0 && row.rank != 255;
        DlgShow(Find("hit%d", n), !clean);
        DlgShow(Find("AllCombo%d", n), clean);
    } else {
        // An exact comparison works here: with no bad and no miss the division is x / x, which is
        // exactly 1, and times 100 gives exactly 100.
        const bool all = row.hitRate == 100.0f;
        if (lucky != nullptr) {
            for (const char* part : {"AllCombo%d", "hitint%d", "hitdeci%d", "percent%d", "dot%d"}) {
                DlgShow(Find(part, n), false);
            }
        }
        DlgShow(Find("AllCombo%d", n), all);
        for (const char* part : {"hitint%d", "hitdeci%d", "percent%d", "dot%d"}) {
            DlgShow(Find(part, n), !all);
        }
        if (!all) {
            // The rate is shown as two separate numbers around a dot control. 87.5 gives 87 here,
            // and 8750 % 100 = 50 for the decimals. Both are cut off rather than rounded, so a
            // rate just under 100 does not read as 100.
            ResultsUi::ShowNumber({"hitint%d", n}, static_cast<int32_t>(row.hitRate));
            // Two decimals: 31.03 must not read 31.3.
            ResultsUi::ShowNumber({"hitdeci%d", n},
                                  static_cast<int32_t>(row.hitRate * 100.0f) % 100, 2);
        }
        const int grade = play::GradePicture(row.hitRate);
        // The picture list stays empty when there was no picture manager, and the bound then
        // leaves the layout's own picture in place.
        if (grade < static_cast<int>(m_gradePictures.size())) {
            if (auto* level = ResultsControl<Ctl2D::CCtlStatic>("level%d", n)) {
                level->SetAniFrames({m_gradePictures[grade]});
            }
        }
    }
    // Second part for the local player, kept apart from the first because it writes to controls
    // and is reached only by rows inside the table.
    if (room != nullptr && row.place == room->ownPlace) {
        if (room->mode == 6) {
            auto* cookies = ResultsControl<Ctl2D::CCtlNumLabel>("CookyNum");
            auto* mood = ResultsControl<Ctl2D::CCtlNumLabel>("PetMood");
            DlgShow(cookies, true);
            DlgSetValue(cookies, static_cast<int32_t>(row.petValues[0]));
            DlgShow(mood, true);
            DlgSetValue(mood, static_cast<int32_t>(row.petValues[1]));
        }
        // The money values: the value after the experience, then the one kept in the record.
        const uint32_t g1 = row.shownValue;
        const auto g2 = static_cast<uint32_t>(row.record.privity);
        ResultsUi::ShowNumber("G1", static_cast<int32_t>(g1));
        ResultsUi::ShowNumber("G2", static_cast<int32_t>(g2));
        // The total of the two values above: 120 and 30 are shown as 150.
        ResultsUi::ShowNumber("G", static_cast<int32_t>(g1 + g2));
        if (m_showTime) {
            for (int i = 0; i < 5; ++i) {
                const uint8_t r = row.showTimeResults[i];
                // 255 marks an entry without a result, and its controls are left as they are.
                if (r == 255) {
                    continue;
                }
                char name[32];
                if (match && i < 3) {
                    // The match layout marks ShowTime 1's points and names each result.
                    std::snprintf(name, sizeof name, "ExplodePoint1_%d", i + 1);
                    DlgShow(Find(name), false);
                    char text[16];
                    std::snprintf(text, sizeof text, "X%d", r);
                    ResultsUi::SetText({"Explo%d", i}, text);
                } else if (!match) {
                    std::snprintf(name, sizeof name, "ExplodePoint%d_%d", i + 1, r + 1);
                    DlgShow(Find(name), false);
                }
            }
        }
    }
    play::ShowPlayTimeNotice(row.record.name, row.onlineTimeMode, row.onlineMinutes);
}

// Moves the reveal on by at most one step per call. The phases run 1 rows, 2 experience, 3 and 4
// pauses before the win or lose banner, 5 and 6 pauses before the mission box, 7 finished. Once
// the dialog is closed nothing here runs any more.
void CStatisticDlg::Update() {
    if (m_closed) {
        return;
    }
    // Stands before the test for a first row because prizes arrive in their own message and do not
    // depend on the rows.
    StepPrizes();
    ILocalTime* clock = FrameClock();
    // The waits of all phases share m_revealTimer, so only one may be pending at a time. Without a
    // frame clock no wait ever ends; the time limit below does not use this clock pointer and
    // still closes the dialog.
    const auto after = [&](uint32_t ms) {
        return clock != nullptr && clock->IsTimeUp(&m_revealTimer, ms, 1);
    };
    if (m_firstRow) {
        switch (m_phase) {
        case 1:
            // One row every 300 ms. Rows past kRows still take their turn but have neither effect
            // nor sound. With no rows at all the second branch goes straight on to phase 2.
            if (m_revealed < m_rowCount && after(300)) {
                if (m_revealed < kRows) {
                    char name[32];
                    std::snprintf(name, sizeof name, "tranwinRank%d", m_revealed + 1);
                    DlgRestartEffect(name);
                    DlgPlaySound(20);
                }
                if (++m_revealed >= m_rowCount) {
                    m_phase = 2;
                }
            } else if (m_revealed >= m_rowCount) {
                m_phase = 2;
            }
            break;
        case 2:
            if (after(1500)) {
                const bool pet = g_pRoomMgr != nullptr && g_pRoomMgr->mode == 6 && !m_spectator;
                if (pet) {
                    // This sets the next phase itself, 3 or 4, so the break must skip the player's
                    // experience below.
                    RevealPetExperience();
                    break;
                }
                for (const char* name : {"exp", "expadd", "expall"}) {
                    DlgShow(Find(name), true);
                }
                // Without a gain there is nothing to count: the totals stay at the 0 set by
                // SetPlayerRow, and the pause of phase 3 is skipped.
                if (m_expGained == 0) {
                    m_phase = 4;
                } else {
                    // Only the gain is capped, not the sum. A gain of 120000 with a bonus of 500
                    // counts to 99999, 500 and 100499.
                    const int32_t gained =
                        static_cast<int32_t>(std::min<uint32_t>(m_expGained, 99999));
                    DlgCountTo(ResultsControl<Ctl2D::CCtlNumLabel>("exp"), gained);
                    DlgCountTo(ResultsControl<Ctl2D::CCtlNumLabel>("expadd"),
                               static_cast<int32_t>(m_expBonus));
                    DlgCountTo(ResultsControl<Ctl2D::CCtlNumLabel>("expall"),
                               gained + static_cast<int32_t>(m_expBonus));
                    DlgPlaySound(21);
                    m_phase = 3;
                }
            }
            break;
        case 3:
            if (after(500)) {
                m_phase = 4;
            }
            break;
        case 4:
            if (after(500)) {
                // Spectators and a tie get no banner, yet the sound and the step to phase 5 still
                // follow, so the sequence does not stall.
                if (!m_spectator && !m_noBanner) {
                    DlgShow(Find(m_won ? "YouWin" : "YouLose"), true);
                    DlgRestartEffect(m_won ? "scalewin" : "scalelose");
                }
                DlgPlaySound(22);
                m_phase = 5;
            }
            break;
        case 5:
            if (after(300)) {
                m_phase = 6;
            }
            break;
        case 6:
            if (after(500)) {
                const bool match = g_pRoomMgr != nullptr && g_pRoomMgr->currentServer == 5;
                // The mission box needs a pending mission and no level gained by this song, and it
                // stays away from the pet layout and from matches.
                if (m_layoutKind != 6 && m_levelFlag == 0 && m_missionPending != 0 && !match) {
                    ShowMissionTexts();
                    DlgShow(Find("MissionDlg"), true);
                }
                m_phase = 7;
                TraceLine("results shown");
            }
            break;
        default:
            break;
        }
        // The timed close; a clock that went back counts as no time.
        const uint32_t now = DlgNow();
        // Both times are unsigned, so subtracting a later time from an earlier one would wrap to a
        // huge value and close the dialog at once.
        const uint32_t waited = now >= m_firstRowTime ? now - m_firstRowTime : 0;
        if (waited >= kCloseAfterMs) {
            Closing(false);
        }
    }
}

// Shows an item's picture in a prize control. The picture name comes from the dress table. A
// preview control loads it by itself through the current UI folder; any other control has its
// background picture replaced.
void CStatisticDlg::ShowPrizePicture(ResultsUi::Name<Ctl2D::CCtlAvtShow> control, int32_t item) {
    auto* c = ResultsUi::Find<Ctl2D::CCtlStatic>(control);
    if (c == nullptr) {
        return;
    }
    // The prize folder only for this picture: later look-ups keep their own folder.
    const std::string before = GetCurrentUIFolder();
    SetCurrentUIFolder("MatchItems\\");
    const std::string& name = GetDressTable().Get(item).modelName;
    if (auto* preview = ResultsUi::Find<Ctl2D::CCtlAvtShow>(control)) {
        preview->ShowPicture(name.c_str());
    } else {
        if (Ctl2D::CEftAnimation* bg = c->GetBackground(); bg != nullptr && g_pUIPicMgr) {
            bg->SetPicture(g_pUIPicMgr->GetPicture(("MatchItems\\" + name).c_str()));
        }
    }
    // Every way out after the folder was changed has to pass here, so an early return added above
    // would leave later look-ups in the prize folder.
    SetCurrentUIFolder(before);
}

// Takes in the prizes of a match. Medal, piece and gift can come together: the pictures of all are
// prepared now, but only the first panel in that order is opened, and StepPrizes shows the others
// later.
void CStatisticDlg::OnMatchPrizeAck(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    CMsgReader r(*msg);
    const int32_t result = r.Get<int32_t>();
    uint8_t medal = 0, group = 0, piece = 0;
    uint32_t gift = 0;
    // The prize fields are read only for result 0. With any other result they keep their zeros and
    // no panel opens.
    if (result == 0) {
        r >> medal >> group >> piece >> gift;
    }
    // Checked before anything is shown, so a message that is too short changes neither the flags
    // nor the panels.
    if (!r.Ok()) {
        r.Drop("CStatisticDlg::OnMatchPrizeAck");
        return;
    }
    if (result == 0) {
        if (medal >= 1 && medal <= 14) {
            ShowPrizePicture("matchitem", 1000000 + medal);
            m_medal = true;
            DlgShow(Find("GetItem"), true);
            DlgPlaySound(23);
        }
        // Groups 0 to 6 have six pieces each and group 7 has twelve. Group 2, piece 3 gives item
        // 1000100 + 12 + 3 = 1000115. Groups 0 to 6 end at 1000141 and group 7 runs from 1000142
        // to 1000153, so the numbers never overlap.
        if ((group <= 6 && piece <= 5) || (group == 7 && piece <= 11)) {
            m_piece = true;
            if (!m_medal) {
                DlgShow(Find("GetItemPiece"), true);
            }
            ShowPrizePicture("itempiece",
                             1000100 + 6 * group + piece);
        }
        // Both 0 and 2147483647 mean that there is no gift.
        if (gift != 0 && gift != 2147483647u) {
            m_gift = true;
            if (!m_medal && !m_piece) {
                DlgShow(Find("GetLibao"), true);
            }
            ShowPrizePicture("libao", 100400);
        }
    }
    // Restarted here so that the panel just opened gets its full four seconds before StepPrizes
    // replaces it.
    m_prizeTimer = DlgNow();
}

// Passes the prize panels on in the order medal, piece, gift, leaving out those not won. With all
// three, GetItem gives way to GetItemPiece, that to GetLibao, and the last step hides GetLibao and
// enables the ok button.
void CStatisticDlg::StepPrizes() {
    ILocalTime* clock = FrameClock();
    if (clock == nullptr || !clock->IsTimeUp(&m_prizeTimer, 4000, 1)) {
        return;
    }
    const auto shown = [this](const char* name) {
        Ctl2D::CCtlBase* c = Find(name);
        return c != nullptr && c->IsVisible();
    };
    const auto giveWay = [this](const char* from, const char* to) {
        DlgShow(Find(from), false);
        DlgShow(Find(to), true);
    };
    // Tested before the other panels on purpose. Placed after them, it would find the gift panel
    // they had just opened and hide it again in the same call.
    if (m_gift && shown("GetLibao")) {
        DlgShow(Find("GetLibao"), false);
        if (Ctl2D::CCtlBase* ok = Find("ok")) {
            ok->SetEnabled(true);
        }
    }
    // The gift panel comes last, and only for a gift: no empty panel is left standing.
    if (m_medal && shown("GetItem")) {
        if (m_piece) {
            giveWay("GetItem", "GetItemPiece");
        } else if (m_gift) {
            giveWay("GetItem", "GetLibao");
        }
    } else if (m_piece && m_gift && shown("GetItemPiece")) {
        giveWay("GetItemPiece", "GetLibao");
    }
}

// The pet's version of the experience step, called from phase 2 of Update. Each path moves the
// phase on, so it runs once; a second run would add the gain to m_petExp again.
void CStatisticDlg::RevealPetExperience() {
    auto* bar = ResultsControl<Ctl2D::CCtlProgressBar>("pro_exp");
    char text[32];
    if (m_petExpGained == 0) {
        if (bar != nullptr) {
            bar->SetPos(PetExpPercent(static_cast<uint32_t>(m_petExp),
                                      static_cast<int32_t>(m_petLevel)));
        }
        std::snprintf(text, sizeof text, "+%d EXP", 0);
        DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("petexp_num"), text);
        m_phase = 4;
        return;
    }
    // After a level-up the bar is emptied, and the gain is neither added nor written to the label.
    if (m_petLevelUp != 0) {
        if (bar != nullptr) {
            bar->SetPos(0);
        }
        m_phase = 3;
        return;
    }
    // The gain is added first, so the bar shows the percentage after the song, not before it.
    m_petExp += static_cast<int32_t>(m_petExpGained);
    if (bar != nullptr) {
        bar->SetPos(
            PetExpPercent(static_cast<uint32_t>(m_petExp), static_cast<int32_t>(m_petLevel)));
    }
    std::snprintf(text, sizeof text, "+%d EXP", static_cast<int32_t>(m_petExpGained));
    DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("petexp_num"), text);
    DlgPlaySound(21);
    m_phase = 3;
}

// The notice is the same for everyone, while the two mission lines depend on m_ownLevel. Levels 0
// and 1 clear them; a level that is not in kMissions leaves them as they were.
void CStatisticDlg::ShowMissionTexts() {
    DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("Notice0"), plat::Gbk("注意：在任务没有完成之前进行的"));
    DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("Notice1"), plat::Gbk("游戏将不再获得经验值。"));
    if (m_ownLevel == 0 || m_ownLevel == 1) {
        DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("Mission0"), "");
        DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("Mission1"), "");
        return;
    }
    for (const MissionText& m : kMissions) {
        if (m.level == m_ownLevel) {
            DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("Mission0"), plat::Gbk(m.first));
            // A mission written in one line, such as that of level 9, leaves the second label
            // untouched.
            if (m.second != nullptr) {
                DlgSetText(ResultsControl<Ctl2D::CCtlLabel>("Mission1"), plat::Gbk(m.second));
            }
        }
    }
}

void CStatisticDlg::OnOkClick(uintptr_t, uintptr_t, uintptr_t) {
    Closing(true);
}

// The single way out, for the ok button (byOk) and for the time limit. m_closed makes a second
// call do nothing, so the choice of state, the message and the fade happen once.
void CStatisticDlg::Closing(bool byOk) {
    if (m_closed) {
        return;
    }
    const CRoomMgr* room = g_pRoomMgr;
    // A player who was kicked goes to state 3, others to 6. ownPlace is compared with kPlaceCount
    // first because it is used as an index right after.
    nextState = room != nullptr && room->ownPlace < CRoomMgr::kPlaceCount &&
                        room->placeStates[room->ownPlace] == CRoomMgr::kPlaceKicked
                    ? 3
                    : 6;
    // On a match server this replaces the choice made above, a kicked player's included, and
    // message 1009 is sent.
    if (room != nullptr && room->currentServer >= 5) {
        nextState = 16;
        if (g_pClientConfig != nullptr) {
            g_pClientConfig->webPageCode = 10; // the ranking page
        }
        CMsg msg;
        msg.ID(1009);
        if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
            g_pKernel->GetNetHandler()->SendMsg(msg, 1, 0);
        }
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->currentCamera = nullptr;
    }
    if (g_pZorUIMgr != nullptr) {
        // The ok button always starts the fade; the time limit does so only if none is running, so
        // that it does not begin a second one.
        if (byOk || !g_pZorUIMgr->IsFading()) {
            g_pZorUIMgr->FadeOut(1000);
        }
        g_pZorUIMgr->EnableStateScreen(false);
        if (byOk) {
            g_pZorUIMgr->EnableDialogScreen(false);
        }
    }
    m_closed = true;
}
