/*
 * Builds the playing object, puts it back to its starting state, loads charts into it and sets the
 * scroll speed. The constructor reads the room's sub-mode, creates the sounds, pictures and
 * effects, and ends with Reset, which picks lane positions and judge windows from that sub-mode,
 * the room and the input device. Reset also drops the chart, so a song has to be loaded after it.
 * Both LoadNote forms pass their result to AfterLoad, which gives each lane its first sound.
 */
#include "note/NewNote.h"

#include <cmath>
#include <cstring>

#include "2DControl/UINode.h"
#include "data/RoomMgr.h"
#include "note/NewNoteSound.h"
#include "sound/SoundObj.h"
#include "system/ClientConfig.h"

namespace {

// Hit chooses the index: a combo of 500 plays the first entry and 100 the last.
const char* const kScoreVoiceFiles[5] = {
    "SE\\VOICE_0004.wav", "SE\\VOICE_0005.wav", "SE\\VOICE_0006.wav",
    "SE\\VOICE_0007.wav", "SE\\VOICE_0008.wav",
};

} // namespace

CNewNote::CNewNote() {
    m_subMode = g_pRoomMgr ? g_pRoomMgr->subMode : 0;
    m_highestLaneTrack = chart::HighestLaneTrackFor(m_subMode);
    m_petHelpEnabled = 1;
    // With -1 PetCheck always fails, until InitPetHelp sets a real chance.
    m_petHelpChance = -1;
    m_sounds = &DefaultNoteSoundSink();
    for (int i = 0; i < 5; ++i) {
        m_scoreVoices[i] = std::make_unique<CSoundObj>();
        m_scoreVoices[i]->Open(kScoreVoiceFiles[i], 0, true, true);
    }
    m_node = std::make_unique<Ctl2D::CUIPiece>();
    LoadBoardPictures();
    m_effects = std::make_unique<CNoteEffect>();
    m_effects->m_onEventDone.Append(MakeMemberDelegate(this, &CNewNote::OnStageEventDone));
    Reset();
}

// The pictures are released by hand; the members held by unique_ptr free themselves afterwards.
CNewNote::~CNewNote() {
    ReleasePictures();
    ReleaseBoardPictures();
}

// Null selects the default sink, so m_sounds can be used without a test. A sink passed in is not
// owned and must outlive its use here.
void CNewNote::SetSoundSink(INoteSoundSink* sink) {
    m_sounds = sink ? sink : &DefaultNoteSoundSink();
}

void CNewNote::StopSong() {
    m_sounds->StopSong();
}

// Without a room the player counts as using a keyboard.
bool CNewNote::IsKeyboard() const {
    return !g_pRoomMgr || g_pRoomMgr->deviceList != 0;
}

void CNewNote::Reset() {
    m_clockBase = m_lastTime = m_now = 0.0;
    m_ticksPerSecond = m_position = m_scroll = m_startPosition = m_lastPosition = 0.0f;
    m_elapsed = m_previousStep = m_step = m_tempo = m_measureFraction = 0.0f;
    m_chart.Unload();
    m_state = STATE_IDLE;
    m_endTick = 0;
    m_combo = m_perfectStreak = m_hitRun = m_currentMeasure = 0;
    m_inputLock = 0;
    m_readyArmed = m_readyFired = 0;
    m_mirrorDue = 0;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        m_pending[lane].clear();
        m_laneWord[lane] = 0;
        m_heldKeys[lane] = 0;
        m_pressedKeys[lane] = 0;
        m_lastGrade[lane] = 0;
        // -1 stands for no flash, since flash times are otherwise taken from the effect clock.
        m_laneFlashTime[lane] = -1;
        m_releaseMark[lane] = 0;
    }
    m_held.clear();
    m_missFlashTime = -1;
    for (int32_t& t : m_lastEffectTimes) {
        t = -1;
    }
    std::memset(m_itemIds, 0, sizeof(m_itemIds));
    std::memset(m_itemTimes, 0, sizeof(m_itemTimes));
    std::memset(m_itemSlotOpen, 0, sizeof(m_itemSlotOpen));
    for (int lane = 0; lane < kLaneCount; ++lane) {
        m_pressAnim[lane] = 0;
        m_pressFrame[lane] = 0;
        m_laneWasHeld[lane] = 0;
    }
    m_receptorPhase = 0;
    // -1 switches off the short-measure corrections in Distance and CheckMissed.
    m_skippedMeasure = -1;
    if (m_effects) {
        m_effects->ClearAll();
    }

    // Lane x by layout: the centred pad is not used where the board must stay left.
    const CRoomMgr* room = g_pRoomMgr;
    const bool padCentred = g_pClientConfig && g_pClientConfig->GetNotesPadPos() == 1;
    m_centredPad =
        padCentred && !(room && (room->showTime == 1 || room->mode == CRoomMgr::kModeItemBattle ||
                                 room->currentServer == CRoomMgr::kStageServer));
    for (int lane = 0; lane < kLaneCount; ++lane) {
        // Lane 2 lies at 137 on the left board and at 380 on the centred one; in the move-up mode
        // lane 6 lies at 455.
        int32_t x = -1 + 69 * lane;
        if (m_subMode == kSubModeMoveUp) {
            x = 245 + 35 * lane;
        } else if ((m_subMode == 0 || m_subMode == kSubModeMirror) && m_centredPad) {
            x = 242 + 69 * lane;
        }
        m_laneOrigin[lane] = {x, 0};
    }
    // The board starts one pixel right of lane 0 in both layouts: 243 against 242, and 0 against
    // -1.
    m_boardX = (m_subMode == 0 || m_subMode == kSubModeMirror) && m_centredPad ? 243 : 0;

    // Windows by device: the keyboard's are tighter.
    static const int32_t kKeyboard[5] = {0, 20, 16, 10, 5};
    static const int32_t kMat[5] = {0, 25, 20, 15, 6};
    std::memcpy(m_judgeWindows, IsKeyboard() ? kKeyboard : kMat, sizeof(m_judgeWindows));
    m_widened = 0;
    if (m_subMode == kSubModeMoveUp) {
        // The sixth value, 1, is the extra innermost step that gives the best measure-lane grade.
        static const int32_t kMoveUp[6] = {0, 20, 16, 10, 5, 1};
        std::memcpy(m_moveUpWindows, kMoveUp, sizeof(m_moveUpWindows));
    }
}

// A failed load clears the lane words, so no key keeps a sound from the previous chart.
void CNewNote::AfterLoad(bool loaded) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
        m_laneWord[lane] = loaded ? m_chart.laneFirstWord[lane] : 0;
    }
}

bool CNewNote::LoadNote(const char* songPath, NoteHeader* header) {
    const bool loaded =
        m_chart.LoadPlaying(songPath, header, ChartLoadParams::FromRoom(m_difficulty));
    AfterLoad(loaded);
    return loaded;
}

bool CNewNote::LoadNote(const char* songPath) {
    const bool loaded = m_chart.LoadTutorial(songPath, ChartLoadParams::FromRoom(m_difficulty));
    AfterLoad(loaded);
    return loaded;
}

void CNewNote::Unload() {
    m_chart.Unload();
    for (auto& lane : m_pending) {
        lane.clear();
    }
    // The effects object is gone after this, and Reset does not create it again, so other methods
    // must go on testing m_effects.
    m_effects.reset();
}

// An index outside the table keeps the current speed, but the derived values are still computed
// again. At speed 1.5 they are 3, 576 and 144; fractions are cut off.
void CNewNote::SetSpeed(uint32_t index) {
    if (index < kSpeedCount) {
        m_speed = kSpeeds[index];
    }
    m_speed2 = static_cast<int32_t>(m_speed * 2.0f);
    m_speed384 = static_cast<int32_t>(m_speed * 384.0f);
    m_speed96 = static_cast<int32_t>(m_speed * 96.0f);
}

int CNewNote::GetSpeedIndex() const {
    // Compares rounded tenths, so tiny float differences cannot hide a match. A speed not in the
    // table gives kSpeedCount.
    const long tenths = std::lround(m_speed * 10.0f);
    for (int i = 0; i < kSpeedCount; ++i) {
        if (std::lround(kSpeeds[i] * 10.0f) == tenths) {
            return i;
        }
    }
    return kSpeedCount;
}

// Returns the new index, or -1 with the speed unchanged at either end of the table. From a speed
// not in the table, going down selects the last entry and going up fails.
int CNewNote::ChangeSpeed(bool up) {
    const int next = GetSpeedIndex() + (up ? 1 : -1);
    if (next < 0 || next >= kSpeedCount) {
        return -1;
    }
    SetSpeed(static_cast<uint32_t>(next));
    return next;
}
