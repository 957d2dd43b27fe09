// The chart engine of one playing player: it owns the loaded chart, runs the tick clock
// from the high-resolution timer, walks the chart tick by tick, queues each note into its
// lane shortly before it is due, judges presses, releases and passed notes into grades,
// plays the chart's key sounds and reports to the playing states through six callback
// lists. Main thread only, once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "2DControl/Delegate.h"
#include "note/NoteEffect.h"
#include "note/NoteFile.h"
#include "note/SubMode.h"
#include "system/Rect.h"

class CSoundObj;
class INoteSoundSink;

namespace Ctl2D {
class CUIPiece;
}

// A note waiting in its lane to be pressed or missed.
struct PendingNote {
    uint16_t measure = 0;
    uint16_t track = 0; // the note's own track, also when it was queued to a mirrored lane
    uint16_t tick = 0;  // in its measure
    uint32_t word = 0;
    uint16_t judged = 0; // a drum-roll start already graded by a strike
    uint16_t stepCount = 0;
    uint32_t drumLong = 0; // the step's drum long-start flag

    uint32_t AbsoluteTick() const { return measure * chart::kTicksPerMeasure + tick; }
};

// One long note (or drum roll) on the board.
struct HeldNote {
    enum State : int32_t {
        WAITING = 0,
        RELEASED = 1,
        HOLDING = 2,
        RELEASED_LATE = 3,
        BROKEN = 4,
        MISSED_END = 5,
    };

    int8_t lane = 0;
    int32_t y1 = 0; // drawing positions
    int32_t y2 = 0;
    int32_t y3 = 0;
    uint32_t startWord = 0;
    uint32_t measure = 0;
    uint32_t track = 0;
    uint32_t startTick = 0; // absolute
    uint32_t endTick = 0;   // absolute
    int32_t length = 0;     // pixels (drawing)
    int32_t state = WAITING;
    uint8_t drawByte = 0;
    int32_t rollKind = 0;
    uint32_t hitsWanted = 0;
    uint32_t hitsMade = 0;
    uint32_t rollFlag = 0; // non-zero for a drum roll
};

// The judge list's argument.
struct JudgeReport {
    uint32_t grade;
    uint32_t mark;
};

// Grades. 5 only on the MoveUp measure lane.
enum JudgeGrade : uint32_t {
    GRADE_MISS = 1,
    GRADE_BAD = 2,
    GRADE_COOL = 3,
    GRADE_PERFECT = 4,
    GRADE_MOVEUP_BEST = 5,
};

class CNewNote {
public:
    enum State : uint16_t { STATE_IDLE = 0, STATE_PLAYING = 2, STATE_OVER = 5 };
    // Judge windows: index 1 outer, 2 second, 3 third, 4 inner (ticks).
    enum Window { WINDOW_OUTER = 1, WINDOW_SECOND = 2, WINDOW_THIRD = 3, WINDOW_INNER = 4 };

    static constexpr int kLaneCount = 7;
    static constexpr int kSpeedCount = 9;
    static constexpr float kSpeeds[kSpeedCount] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f,
                                                   4.0f, 5.0f, 6.0f, 8.0f};

    // Reads the room's sub-mode; loads nothing but the score voices.
    CNewNote();
    ~CNewNote();
    CNewNote(const CNewNote&) = delete;
    CNewNote& operator=(const CNewNote&) = delete;

    void Reset();
    // Playing loader: checks and prepares the chart of songPath against the server's header
    // (descrambled in place). Set the speed and difficulty first.
    bool LoadNote(const char* songPath, NoteHeader* header);
    // Tutorial loader: the header stands at the head of the chart file.
    bool LoadNote(const char* songPath);
    void Unload();

    void SetSpeed(uint32_t index);
    float GetSpeed() const { return m_speed; }
    int GetSpeedIndex() const;
    // One step up or down the speed table: the new index, or -1 at either end.
    int ChangeSpeed(bool up);
    void SetDifficulty(uint32_t difficulty) { m_difficulty = difficulty < 3 ? difficulty : 0; }
    uint32_t GetDifficulty() const { return m_difficulty; }

    void Start(uint32_t startTick);
    void Update();
    uint16_t GetState() const { return m_state; }
    // The playing states end play early with STATE_OVER.
    void SetState(uint16_t state) { m_state = state; }
    uint32_t GetNoteCount() const { return m_chart.IsLoaded() ? m_chart.GetNoteCount() : 0; }
    uint32_t GetLastMeasure() const { return m_chart.IsLoaded() ? m_chart.GetLastMeasure() : 0; }
    uint32_t GetLevelLength() const { return m_chart.IsLoaded() ? m_chart.GetLevelLength() : 0; }

    void SetAutoFlags(uint32_t flags) { m_autoFlags = flags; }
    bool IsAutoPlay() const { return (m_autoFlags & 1) != 0; }

    // Judging.
    void JudgeKeyDown(int lane, bool withSound);
    void JudgeKeyUp(int lane);
    void CheckMissed(int32_t tick, uint32_t track);
    void ReportJudge(int lane, uint32_t grade, uint32_t mark);
    void WidenJudge();
    void ResetJudge();
    void ApplyItemEffect(int kind);
    void ClearItemEffect(int kind);
    uint8_t TakeGridItem(uint32_t row, uint32_t column);
    uint8_t TakeRoundItem(uint32_t row, uint32_t column, uint32_t round);
    uint8_t UseItem(uint32_t slot);
    void SetItemSlotOpen(uint32_t slot, uint8_t open);

    // Key sounds: the word's sound to the sound manager, and the ready and marker signals.
    int PlayNoteSound(uint32_t word, int lane);
    int PlayNoteSoundAt(int measure, int track, int tick);

    // Skins and effects.
    bool LoadSkin(const char* dgnName);
    bool LoadEffectList(const char* dgeName);
    int ShowStartEffect(int frame, uint8_t showReady);
    int ShowRoundStartEffect(int frame);
    int ShowStageEvent(int kind);
    void BeginShowTime();
    void EndShowTime();
    void ShowTimeEnding();

    // Stage events and item-battle disturbances.
    void OnStageEventDone(int kind);
    int PickRandomSpeed();
    void MaskUpcomingNotes();

    // The board: background, receptors, notes and the effect layer, once a frame while
    // playing. The note walk also keeps the held list: long notes coming into view join
    // it, finished ones leave it.
    void Render(bool drawEffects);
    void DrawBoard(uint8_t subMode);
    void DrawReceptors();
    void DrawMoveUpKeys();
    void DrawItemPanel();
    void DrawNotes(bool drawEffects);
    void DrawMoveUpNotes(bool drawEffects);
    // One picture of the notes with the sub-mode's geometry, fades and item transforms.
    // startCapY: an end cap's start-cap y, else -10000.
    void DrawNotePicture(float x, float y, uint32_t picture, const RECT* source, bool body,
                         bool startCap, bool endCap, int32_t startCapY, bool active,
                         uint32_t colour);
    // {0, 0, width, height} of a note picture (index -1: the lane's first); false for a lane
    // outside 0-6 or no such picture.
    bool GetPictureRect(int lane, bool flag, RECT* out, int pictureIndex) const;
    // How long the long note starting at (measure, track, tick in measure) lasts, in ticks:
    // up to the next word of its track, 0 unless that word ends it.
    uint32_t GetLongExtent(uint32_t measure, uint32_t track, uint32_t tick) const;
    void StartPassedDrumRoll(int32_t tick, uint32_t track);

    // Stops the song channel (the controller, once play is over).
    void StopSong();

    // Where sounds go (tests listen here); null restores the sound manager.
    void SetSoundSink(INoteSoundSink* sink);
    // The record whose shown pet may help; until the user manager keeps the local
    // record, the playing state hands it in.

    const CNoteChart& Chart() const { return m_chart; }
    CNoteChart& Chart() { return m_chart; }
    CNoteEffect* Effects() const { return m_effects.get(); }
    float GetPosition() const { return m_position; }
    float GetScroll() const { return m_scroll; }
    int32_t GetSpeedX2() const { return m_speed2; }
    int32_t GetSpeedX384() const { return m_speed384; }
    int32_t GetSpeedX96() const { return m_speed96; }
    float GetTempo() const { return m_tempo; }
    float GetTicksPerSecond() const { return m_ticksPerSecond; }
    uint32_t GetEndTick() const { return m_endTick; }
    int GetJudgeWindow(int index) const { return m_judgeWindows[index]; }
    const std::vector<PendingNote>& Pending(int lane) const { return m_pending[lane]; }
    std::vector<HeldNote>& HeldList() { return m_held; }
    uint8_t GetSubMode() const { return m_subMode; }
    bool IsPadCentred() const { return m_centredPad != 0; }

    // Callback lists; the playing states append to them.
    CDelegateList m_onJudge;          // (JudgeReport*)
    CDelegateList m_onMarkMode5;      // (int32_t* mark - 1)
    CDelegateList m_onMarkMode6;      // (int32_t* mark - 1)
    CDelegateList m_onReady;          // (0, CNewNote*), once
    CDelegateList m_onKeySoundMarker; // (0), every marker word
    CDelegateList m_onMeasure;        // (measure, grade), MoveUp measure lane

    // State the playing states, the controller and the board read and set.
    uint32_t m_combo = 0;
    uint32_t m_perfectStreak = 0;
    uint32_t m_hitRun = 0;
    uint32_t m_currentMeasure = 0;
    uint32_t m_stopped = 0;
    uint32_t m_showTime = 0;
    uint32_t m_blink = 0;
    uint32_t m_showTimeStart = 0;
    uint8_t m_heldKeys[kLaneCount] = {};
    // A lane's key is down, as the controller reads the keys (judged or not): what the
    // boards draw pressed.
    uint32_t m_pressedKeys[kLaneCount] = {};
    uint16_t m_lastGrade[kLaneCount] = {};
    uint32_t m_laneWord[kLaneCount] = {};
    int32_t m_laneFlashTime[kLaneCount] = {};
    int32_t m_missFlashTime = -1;
    uint32_t m_moveUpJudgeTime = 0;
    uint8_t m_releaseMark[kLaneCount] = {};
    int32_t m_petHelpChance = -1;
    uint8_t m_petHelpEnabled = 1;
    uint32_t m_inputLock = 0;
    uint8_t m_widened = 0;
    uint8_t m_itemEffect = 0;
    uint32_t m_itemEffectStart = 0;
    uint8_t m_itemIds[3] = {};
    uint32_t m_itemTimes[3] = {};
    uint8_t m_itemSlotOpen[3] = {};
    uint32_t m_readyArmed = 0;
    uint8_t m_notesHidden = 0;

    // Item-battle disturbances (stage events).
    float m_savedSpeed = 0.0f;
    uint32_t m_randomSpeedActive = 0;
    uint32_t m_randomSpeedRequested = 0;
    uint32_t m_randomSpeedStamp = 0;
    uint32_t m_flashNotes = 0;
    uint32_t m_flashSteps = 0;
    int32_t m_flashColour = 0;
    uint32_t m_flashStamp = 0;
    uint32_t m_fogShown = 0;
    uint32_t m_fogRequested = 0;
    uint32_t m_fogStamp = 0;
    uint32_t m_maskTime = 0;

    // Picture sets: receptors, notes, press animation.
    std::vector<uint32_t> m_normalPictures[3];
    std::vector<uint32_t> m_showTimePictures[3];
    std::vector<uint32_t> m_showTimeEndPictures[3];
    std::vector<uint32_t> m_pictures[3];
    struct Anchor {
        float x = 0.0f;
        float y = 0.0f;
    };
    // Receptor column centres: four, or six in MoveUp.
    Anchor m_receptorAnchor[6];
    Anchor m_normalAnchor[6];
    Anchor m_showTimeAnchor[6];
    struct LaneOrigin {
        int32_t x = 0;
        int32_t y = 0;
    };
    LaneOrigin m_laneOrigin[kLaneCount];
    int32_t m_boardX = 0;

    // Board pictures (Datas\NoteImage.bin), 0 when missing.
    struct BoardPictures {
        uint32_t board1 = 0, board2 = 0, board3 = 0, plain = 0, board4 = 0, board5 = 0;
        uint32_t moveUpBoard = 0, miss = 0, click[4] = {}, drum = 0, drumWide = 0;
        uint32_t items[16] = {}, itemBack = 0;
        uint32_t moveUpKeys[6][2] = {}, moveUpDecor[3] = {}, moveUpLevels[3][2] = {};
        uint32_t moveUpKeyDown[2] = {}, moveUpJudgeLine = 0;
    };
    BoardPictures m_board;
    // Board animation.
    int32_t m_receptorPhase = 0;
    uint32_t m_receptorStamp = 0;
    uint32_t m_pressAnim[kLaneCount] = {};
    int32_t m_pressFrame[kLaneCount] = {};
    uint32_t m_pressStamp[kLaneCount] = {};
    uint32_t m_laneWasHeld[kLaneCount] = {};
    int32_t m_scroll2 = 600;
    int32_t m_scroll3 = 600;
    uint32_t m_scrollStamp = 0;
    // Notes.
    int32_t m_noteFrame = 0;
    uint32_t m_noteFrameStamp = 0;
    int32_t m_specialFrame = 0;
    uint32_t m_specialStamp = 0;
    uint32_t m_shownMeasure = 0;
    int32_t m_measureLineY = 0;
    // MoveUp.
    uint32_t m_moveUpPage = 0;
    uint32_t m_moveUpLineShown = 0;
    int32_t m_moveUpLineY = 0;
    uint8_t m_moveUpLevel = 0;
    int32_t m_moveUpPhase = 0;

private:
    // The MoveUp measure lane and its miss sound; the lane sparks' frame period (ms); the
    // measure's ticks, signed.
    static constexpr int kMeasureLane = 6;
    static constexpr int kSoundMoveUpMiss = 132;
    static constexpr int kSparkPeriod = 30;
    static constexpr int32_t kTicks = static_cast<int32_t>(chart::kTicksPerMeasure);

    // Clock.
    float TickClock();
    // The timer time (seconds) at which the clock passed the tick being walked; the
    // timer's present time outside the walk.
    double WalkTime() const;
    void Advance();
    void ProcessTicks();
    void ProcessTrack(int32_t tick, uint32_t track);
    void Queue(int32_t tick, uint32_t track);
    // The lane of the note at a measure, tick and track (-1 when none or outside the lanes),
    // with its record and step.
    int NoteLaneAt(uint32_t measure, uint32_t s, uint32_t track, const NoteRecord*& record,
                   int& step) const;

    // Judging helpers.
    void Hit();
    void Break();
    void Popup(int list);
    void LaneSpark(int lane);
    void MoveUpSparks();
    void PlayEffect(int index);
    bool PetCheck();
    void PlayPetSound();
    void PlayDrumSound(int pad, bool second);
    void Miss();
    void JudgePerfect(int lane, uint32_t mark);
    void LockMiss();
    void DrumRollStep(int pad);
    int32_t Distance(uint32_t noteTick) const;
    HeldNote* FindHeld(int lane, uint32_t measure, uint32_t startTick, bool roll);
    void SetLaneCopyGrade(uint32_t measure, uint32_t track, uint32_t tick, int lane);
    uint32_t PopupPeriod() const;
    uint32_t KitFirstSound() const;

    bool IsKeyboard() const;
    void InitPetHelp();
    bool LoadPictureSet(const char* dgnName, std::vector<uint32_t> (&set)[3]);
    void SetAnchors(Anchor (&anchors)[6], const std::vector<uint32_t> (&set)[3], uint8_t rule);
    void ReleasePictures();
    void AfterLoad(bool loaded);
    void LoadBoardPictures();
    void ReleaseBoardPictures();
    // Board drawing helpers.
    uint32_t BoardColour() const;
    void DrawItemSlot(int slot, float x, float y, bool clearDirectly);
    void DrawReceptorPicture(float x, float y, uint32_t picture);
    void DrawScrollLayer(uint32_t picture, int32_t scroll, uint32_t colour, int32_t widthBound);
    // A note picture of vector 1 by index, with its piece flags.
    void DrawNoteIndex(float x, float y, uint32_t index, const RECT* source, int32_t startCapY,
                       bool active, uint32_t colour);
    void DrawLongNote(float x, int lane, int32_t y1, int32_t y2, int32_t y3, int32_t m,
                      bool active, uint32_t drumValue);
    // Item-battle timers, run once per walked tick.
    void RunDisturbances();
    // One piece of a note picture, moved by the running item effect.
    void DrawTransformedPiece(float x, float y, uint32_t picture, const RECT& source, bool body,
                              bool startCap, bool endCap, int32_t startCapY, uint32_t top,
                              uint32_t bottom, uint32_t bodyHeight);
    uint32_t NotePicture(uint32_t index) const;
    // The serial of the first note two measures past the scroll window; -1 when none.
    int32_t FindUpcomingSerial() const;

    CNoteChart m_chart;
    std::unique_ptr<CNoteEffect> m_effects;
    INoteSoundSink* m_sounds = nullptr;
    std::unique_ptr<CSoundObj> m_scoreVoices[5];
    int32_t m_petId = 0;

    // Clock: the timer is never reset (the stage shares it), so its base stays in double;
    // what follows from it is rounded to float as the rest of the game computes.
    double m_clockBase = 0.0;
    double m_lastTime = 0.0;
    double m_now = 0.0;
    float m_ticksPerSecond = 0.0f;
    float m_position = 0.0f;
    float m_scroll = 0.0f;
    float m_startPosition = 0.0f;
    float m_lastPosition = 0.0f;
    float m_elapsed = 0.0f;
    float m_previousStep = 0.0f;
    float m_step = 0.0f;
    float m_tempo = 0.0f;
    float m_measureFraction = 0.0f;

    float m_speed = 1.0f;
    int32_t m_speed2 = 2;
    int32_t m_speed384 = 384;
    int32_t m_speed96 = 96;
    int32_t m_judgeWindows[5] = {0, 20, 16, 10, 5};
    int32_t m_moveUpWindows[6] = {};
    int32_t m_lastEffectTimes[8] = {};
    uint32_t m_difficulty = 0;
    uint32_t m_autoFlags = 0;
    uint16_t m_state = STATE_IDLE;
    uint32_t m_endTick = 0;
    uint8_t m_subMode = 0;
    uint8_t m_highestLaneTrack = 5;
    uint8_t m_centredPad = 0;
    uint32_t m_readyFired = 0;
    uint8_t m_mirrorDue = 0;

    int32_t m_walkTick = 0;
    bool m_walking = false;

    std::vector<PendingNote> m_pending[kLaneCount];
    std::vector<HeldNote> m_held;

    // The last short measure the clock skipped: a look back across it, and the distance
    // of its notes, leave the skipped ticks out. -1 when none.
    int32_t m_skippedMeasure = -1;
    int32_t m_skippedFrom = 0;  // first skipped tick in that measure
    int32_t m_skippedTicks = 0; // how far the clock jumped
    // The last look-ahead tick queued per track: a tick the walk passes twice after a
    // skip queues nothing again.
    int32_t m_queuedUpTo[chart::kTrackCount] = {};
    // One entry per picture reference the skins took.
    std::vector<uint32_t> m_skinPictures;
    std::vector<uint32_t> m_boardRefs;
    std::unique_ptr<Ctl2D::CUIPiece> m_node;
};
