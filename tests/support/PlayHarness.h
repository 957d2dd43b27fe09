// A whole song in process, headless: the real state manager and playing state on an exact
// clock, a fake network whose other end this harness plays as the server (4027 -> 4028,
// each 4014 -> the 4015 of its place, 4016 -> 4018), a room of up to six players, a
// written chart, song list and dance set, and a press script fed through the input mapper.
//
// The server keeps what each place reported (4014) and answers from it alone: a report of
// p perfect and c cool notes adds 100 p + 50 c to the place's score, its counts add to the
// place's, its combo and life are the place's. The team mode's report carries no combo:
// there the place's combo is the longest run its reports can hold, hits running on across
// reports without a bad or miss, and a report with n of them holding a run of at least its
// hits / (n + 1). The other places' clients are scripted dancers (ScriptedDancer): each
// reports the step the local player reported, over the same notes, as it danced them. In
// the team mode, where the local player sits rounds out, each fighter of the round dances
// instead in step with the room's song (whose steps the local client's song ends alike): a
// report at the end of each dance step, over that step's notes of the round's chart
// (RoundStepNotes), from the round's start (4028, then each 4022) until it is out (4020).
// The results rank each player by score, or, in a room with teams, each team by the sum of
// its players' scores; ties share a rank.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NoteFile.h"
#include "note/SongMgr.h"
#include "platform/net/Netvio.h"
#include "state/play/Results.h"
#include "state/play/ScoreReport.h"
#include "system/HiResTimer.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/chartmaker/ChartWriter.h"

class CStateGameplay;

namespace test {

// How the client of another place dances, as a scripted player: place p judges its notes
// in a pattern of some twenty of its own, more of them perfect at lower places and more
// missed at higher ones, so that each place's counts, combo, life and score differ from every
// other's. Its life starts full, grows 2 a hit and loses 50 a miss (never below 0).
class ScriptedDancer {
public:
    // pattern: the grades of its notes in turn instead of its place's ('P' perfect, 'C'
    // cool, 'B' bad, 'M' missed), e.g. "P" for a dancer who hits every note perfect.
    explicit ScriptedDancer(uint8_t place = 0, const char* pattern = nullptr)
        : m_place(place), m_pattern(pattern) {}
    // Its next notes, danced: how many of them it judged perfect, cool, bad and missed.
    play::StepCounts Dance(uint32_t notes);
    uint32_t MaxCombo() const { return m_maxCombo; }
    int32_t Life() const { return m_life; }
    // Its score by the server's rule, over every note it has danced.
    uint32_t Score() const { return m_score; }

private:
    uint8_t m_place = 0;
    const char* m_pattern = nullptr;
    uint32_t m_danced = 0;
    uint32_t m_combo = 0;
    uint32_t m_maxCombo = 0;
    int32_t m_life = 1000;
    uint32_t m_score = 0;
};

// The harness's server of one song: what each place reported, and the answers.
class PlayServer {
public:
    // The room as the server knows it.
    struct Room {
        int players = 0;       // places 0 to players - 1
        uint8_t own = 0;       // the place of the client the server answers
        uint8_t mode = 0;      // 1: two teams fight in rounds, a fighter of each at a time
        uint8_t subMode = 0;   // 3: MoveUp, reports are measures
        ResultsLayout layout;  // the scores' and results' fields
        uint8_t teams[6] = {}; // each place's team byte (0: none)
    };
    // The room of a room model: its first players places.
    static Room RoomOf(const CRoomMgr& room, int players);

    // The answers to what the client sent since the last call (4027, 4014, 4016; 4021 ends
    // a round of the team mode).
    std::vector<CMsg> Answer(const std::vector<CMsg>& sent, uint32_t serverTime, const Room& room);
    // A report (4014) from the client of another place: its 4015.
    CMsg Take(uint8_t place, CMsg report, const Room& room);
    // What the server said beside these answers (a test's own replies for it): a round's
    // start (4022) and a fighter out (4020) pace the team mode's scripted fighters.
    void Heard(const CMsg& said);
    // The results (4018) of what every place reported.
    CMsg Results(const Room& room) const;

    // The length of a dance group of the song, for the scripted dancers' reports (none:
    // 1 s a group).
    std::function<float(uint32_t group)> groupLength;
    // The notes of each dance step of a team round's song, and the steps of the round that
    // the room's song has ended (either missing: the fighters never report).
    std::function<std::vector<uint32_t>(int round)> roundStepNotes;
    std::function<uint32_t(int round)> stepsEnded;
    // The other places' clients, each its place's own; a test may have two dance alike.
    ScriptedDancer dancers[6] = {ScriptedDancer(0), ScriptedDancer(1), ScriptedDancer(2),
                                 ScriptedDancer(3), ScriptedDancer(4), ScriptedDancer(5)};

    uint32_t Score(int place) const { return m_scores[place]; }

private:
    // The scripted dancers' reports of the step the local player reported.
    void Script(uint32_t step, const play::StepCounts& local, const Room& room,
                std::vector<CMsg>& out);
    // The team round's scripted fighters' reports of the steps that have ended.
    void ScriptRound(const Room& room, std::vector<CMsg>& out);
    void StartRound(int round);
    // The team mode's combo of a report.
    void RunOn(uint8_t place, const play::StepCounts& c);

    std::size_t m_served = 0;
    bool m_started = false;
    Room m_room;
    uint32_t m_scores[6] = {};
    uint32_t m_counts[6][4] = {};
    uint32_t m_maxCombo[6] = {};
    uint32_t m_run[6] = {}; // the team mode's hits since the last bad or miss
    // The team round.
    int m_round = -1;
    bool m_planned = false;
    std::vector<uint32_t> m_plan; // each step's notes
    uint32_t m_stepsReported[6] = {};
    bool m_out[6] = {};
};

// The length of a group of the song's dance set (of the round's in the team mode) as the
// playing state loaded it: what the other clients' reports are worth.
float DanceGroupLength(const CStateGameplay* play, uint32_t group);
// The notes of each dance step of a team round's song as the playing state loaded it: each
// group of the round's dance set in turn holds the chart's notes of its beats.
std::vector<uint32_t> RoundStepNotes(const CStateGameplay* play, int round);
// The dance steps of a team round that the playing state's song has ended (0 before the
// round's dance).
uint32_t RoundStepsEnded(const CStateGameplay* play, int round);

class PlayHarness {
public:
    // The chart: ten measures at 120 beats per minute, one tap a beat from measure 1 to 8,
    // lanes 0-3 in turn; a level length of 20 s; a dance set of six groups of 4 measures
    // (header 4: 500 ms a measure, 2000 ms a step).
    static constexpr int kNotes = 32;

    // Further files of the archive "Datas" (name, bytes), e.g. a pet routine.
    using ArcFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    explicit PlayHarness(int players, uint8_t ownPlace = 0, const ArcFiles& moreFiles = {});
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // The song list's one record: the chart's song, level 3, and its note count as its
    // level value.
    static SongRecord Song();
    // Before the first frame: the song list holds this record instead.
    void UseSong(const SongRecord& record);

    // Before the first frame: the room plays this MoveUp chart (its song record leads it)
    // instead, on seven lanes.
    void UseMoveUpChart(const chartmaker::ChartSource& chart);

    // Notes the script lets pass unpressed: note n is the one on beat n of measure 1 on.
    std::set<int> skipped;

    // One 16.667 ms frame: presses due, the server's answers, the state manager's update.
    void Frame();
    // Frames until done() or limit frames; false at the limit.
    bool RunUntil(const std::function<bool()>& done, int limit = 4000);
    CStateGameplay* Play() const;
    uint32_t CurrentState() const { return states->GetCurrentStateId(); }

    // The song's chart written again: taps a beat from measure 1 to lastMeasure - 2, lanes
    // 0-3 in turn; its header (the room's until the caller sets another).
    static NoteHeader WriteChart(uint32_t lastMeasure, uint32_t levelLength);

    // Every message the client sent, in order.
    std::vector<CMsg> Sent(uint16_t id) const;
    const std::vector<CMsg>& AllSent() const { return net->sent; }
    uint32_t ServerScore(int place) const { return server.Score(place); }

    ScopedTempDir dir;
    ExactClock clock;
    std::unique_ptr<CHiResTimer> timer;
    FakeLocalTime* localTime = nullptr;
    FakeNetHandler* net = nullptr;
    FakeNormalTimer* normalTimer = nullptr;
    std::unique_ptr<CKernel> kernel;
    CRoomMgr room;
    CUserMgr users;
    CSongMgr songs;
    CInputMapper mapper;
    CPlayerInfo players[6];
    NoteHeader header{};
    std::unique_ptr<CStateMgr> states;
    PlayServer server;

private:
    void Serve();
    void PressDue();

    int m_playerCount = 0;
    std::set<uint64_t> m_pressed; // notes pressed, by absolute tick and lane
    int m_releaseLane[7] = {-1, -1, -1, -1, -1, -1, -1};
};

} // namespace test
