// A whole song in process, headless: the real state manager and playing state on an exact
// clock, a fake network whose other end this harness plays as the server (4027 -> 4028,
// each 4014 -> the 4015 of every player, 4016 -> 4018), a room of up to six players, a
// written chart, song list and dance set, and a press script fed through the input mapper.
//
// The server's score rule: a player's score grows by 100 per perfect and 50 per cool of each
// report. The other players report every step as 8 perfect, 1 cool, 2 + p bad notes and
// 10 + p misses (p their place), their best combo the step's 9 hits in a row. In MoveUp rooms
// (sub-mode 3) the reports are measures: the local player's carries its measure grade, place
// p's grade 2 when measure + p is a multiple of 3, else grade 4. The results carry what each
// place's reports added up to.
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

// What the harness's server has added up of each place's reports: the running score, the
// perfect, cool, bad and miss notes, and the best combo.
struct ServedTotals {
    uint32_t scores[6] = {};
    uint32_t counts[6][4] = {};
    uint32_t maxCombo[6] = {};
};

// The harness's server: answers each message the client sent since *served (4027, 4014,
// 4016) by the rule above, with places 0 to playerCount - 1 and the local one at own; the
// scores and results in the room's layout (MoveUp by the sub-mode).
void ServePlay(FakeNetHandler& net, std::size_t* served, ServedTotals& totals, int playerCount,
               uint8_t own, uint32_t serverTime, uint8_t subMode = 0,
               const ResultsLayout& room = {});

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
    uint32_t ServerScore(int place) const { return m_totals.scores[place]; }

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

private:
    void Serve();
    void PressDue();

    std::size_t m_served = 0;
    ServedTotals m_totals;
    int m_playerCount = 0;
    std::set<uint64_t> m_pressed; // notes pressed, by absolute tick and lane
    int m_releaseLane[7] = {-1, -1, -1, -1, -1, -1, -1};
};

} // namespace test
