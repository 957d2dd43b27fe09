/*
 * Runs the gameplay state on a fake clock and network, with a scripted server answering it. The
 * constructor writes the archive, song list and chart, fills the room and starts the state; each
 * Frame then presses due notes, advances time, delivers messages and updates the state. What the
 * client sends collects in net->sent, where PlayServer reads it, keeps the totals and lets a
 * ScriptedDancer play for each other player. Its replies wait in net->incoming until the next
 * frame.
 */
#include "tests/support/PlayHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/clock/Clock.h"
#include "state/play/Results.h"
#include "state/play/ScoreFollow.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "system/ArcFormat.h"
#include "system/File.h"
#include "system/PasFile.h"
#include "tests/support/WaitFor.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/scenekit/PasWriter.h"

namespace test {

namespace {

// The raw key of each lane, in lane order: ordinary charts use the first four, subMode 3 all
// seven. The constructor binds each code to itself.
constexpr uint32_t kHarnessLaneKeys[7] = {31, 32, 33, 57, 36, 37, 38};
constexpr uint64_t kFrameCounts = ExactClock::kCountsPerSecond / 60;
constexpr int kGroups = 6;

} // namespace

// The last measure and the length repeat the 10 and 20 the constructor gives WriteChart, and the
// file names share their stem with the chart and the dance set written there, so these change
// together.
SongRecord PlayHarness::Song() {
    SongRecord r;
    r.SetFileName("vktm0001.vkm");
    r.SetDanceFileName("vktm0001.dps");
    r.SetSongName("Sample");
    r.SetSongId(1);
    r.SetDevice(1);
    r.SetTempo(120.0f);
    r.SetLevel(0, 3);
    r.SetNoteCount(0, kNotes); // the level value, below the first threshold row's 200
    r.SetLastMeasure(0, 10);
    r.SetSongLength(0, 20);
    return r;
}

// The record goes through the list writer and the loader rather than straight into the manager, so
// a test's song is read like one from a list file.
void PlayHarness::UseSong(const SongRecord& record) {
    const std::vector<uint8_t> list = chartmaker::BuildSongList({record});
    songs.LoadSongListFromMemory(list.data(), list.size());
}

PlayHarness::PlayHarness(int playerCount, uint8_t ownPlace, const ArcFiles& moreFiles)
    : m_playerCount(playerCount) {
    // Comes before the timer and the local time are made, so that their first readings can already
    // come from the fake clock.
    plat::SetClockSource(&clock);
    timer = std::make_unique<CHiResTimer>();
    localTime = new FakeLocalTime;
    localTime->time = clock.TickCount();
    net = new FakeNetHandler;
    net->connected = true;
    normalTimer = new FakeNormalTimer;
    // The harness hands its three fakes to the kernel and does not delete them itself.
    kernel = std::make_unique<CKernel>(normalTimer, localTime, net);
    for (uint32_t key : kHarnessLaneKeys) {
        mapper.Bind(key, key);
    }

    // The dance set in the archive, the song list and the chart on disk.
    scenekit::PasSource dance;
    dance.header = 4;
    for (int g = 0; g < kGroups; ++g) {
        scenekit::PasGroupSource group;
        group.first = static_cast<uint32_t>(g);
        group.second = 4;
        // The last field runs from 1.0 to 6.0, so the groups can be told apart by it.
        group.steps.push_back({"dance_a", 0, 0, 1.0f + static_cast<float>(g)});
        dance.groups.push_back(group);
    }
    ArcKeys keys;
    std::string error;
    EXPECT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    const std::vector<uint8_t> dps = scenekit::BuildPasFile(dance);
    writer.AddData("Dance\\vktm0001.dps", std::string(dps.begin(), dps.end()));
    for (const auto& [name, bytes] : moreFiles) {
        writer.AddData(name, std::string(bytes.begin(), bytes.end()));
    }
    EXPECT_TRUE(writer.Write("Datas", error)) << error;
    // The archive must be written in full before it is opened here, so the files a test adds have
    // to come in through moreFiles.
    CArcFile::StartArc("Datas");

    UseSong(Song());

    header = WriteChart(10, 20);

    // The room: players on places 0 to playerCount - 1, the local one at ownPlace.
    room.songId = 0;
    room.deviceList = 1;
    room.ownPlace = ownPlace;
    room.masterPlace = 0;
    room.mode = 0;
    for (int p = 0; p < playerCount && p < 6; ++p) {
        std::snprintf(players[p].name, sizeof players[p].name, "Dancer%d", p);
        players[p].sex = static_cast<uint8_t>(p % 2);
        room.places[p] = &players[p];
        room.placeStates[p] = CRoomMgr::kPlaceTaken;
        room.placeNames[p] = players[p].name;
        room.placeBytesA[p] = 0;
        room.placeBytesB[p] = 1;
    }
    for (int p = playerCount; p < 6; ++p) {
        // Marks a place without a player; RoomOf turns any value above 3 into team 0.
        room.placeBytesA[p] = 255;
    }
    // The room is given the address of the member, so UseMoveUpChart can replace the header and
    // pass the same address again.
    room.SetNoteHeader(0, &header);
    // The local user is a copy of the player at ownPlace. With ownPlace at 6 or more nobody in the
    // room is local, and the user becomes an onlooker of a name of its own.
    CPlayerInfo me = ownPlace < 6 ? players[ownPlace] : CPlayerInfo{};
    std::snprintf(me.name, sizeof me.name, "%s", ownPlace < 6 ? players[ownPlace].name : "Looker");
    users.AddUser(&me, true, true);

    states = std::make_unique<CStateMgr>();
    states->Start();
    states->ChangeState(CStateGameplay::kStateId);
    // The server asks through these callbacks, which look the state up at each call, because the
    // current state can change under it. They capture this, so the harness must stay where it was
    // built.
    server.groupLength = [this](uint32_t group) { return DanceGroupLength(Play(), group); };
    server.roundStepNotes = [this](int round) { return RoundStepNotes(Play(), round); };
    server.stepsEnded = [this](int round) { return RoundStepsEnded(Play(), round); };
}

// Measure 0 holds only the ready record. From measure 1 to lastMeasure - 2 each of four lanes has
// one tap, on the beat of its own number, so the notes climb one lane a beat: a last measure of 10
// gives 8 * 4 = 32 notes.
NoteHeader PlayHarness::WriteChart(uint32_t lastMeasure, uint32_t levelLength) {
    chartmaker::ChartSource chart;
    chart.tempo = 120.0f;
    chart.difficulties[0].lastMeasure = lastMeasure;
    chart.difficulties[0].levelLength = levelLength;
    chart.difficulties[0].records.push_back(
        {0, 9, {chartmaker::Word(chart::kValueReady) | 1u << 26}});
    // Written as a sum so that a last measure of 0 or 1 gives no notes instead of wrapping below
    // zero.
    for (uint32_t m = 1; m + 2 <= lastMeasure; ++m) {
        for (uint16_t lane = 0; lane < 4; ++lane) {
            std::vector<uint32_t> words(4, 0);
            words[lane] = chartmaker::Word(1, chart::kKindTap);
            chart.difficulties[0].records.push_back({m, static_cast<uint16_t>(lane + 2), words});
        }
    }
    const chartmaker::ChartImage image = chartmaker::BuildChart(chart);
    std::filesystem::create_directories("Music");
    // The loader turns "Music\vktm0001.vkm" into the chart's own name.
    EXPECT_TRUE(chartmaker::WriteBinaryFile("Music/vktm0001.vgn", image.file));
    return image.header;
}

PlayHarness::~PlayHarness() {
    // The states go first, while the archive, the kernel and the timer they may use still stand.
    // The clock source is given back last, since it points at a member of this object.
    states.reset();
    CArcFile::EndArc();
    ClearCurrentArc();
    kernel.reset();
    timer.reset();
    plat::SetClockSource(nullptr);
}

// Null whenever the current state is not the gameplay state, so callers have to check it on each
// use.
CStateGameplay* PlayHarness::Play() const {
    return dynamic_cast<CStateGameplay*>(states->GetCurrentState());
}

std::vector<CMsg> PlayHarness::Sent(uint16_t id) const {
    std::vector<CMsg> out;
    for (const CMsg& msg : net->sent) {
        if (msg.GetID() == id) {
            out.push_back(msg);
        }
    }
    return out;
}

// Turns the room to subMode 3 and replaces the chart's header, the first MoveUp record and the
// file on disk together; the three have to describe the same chart.
void PlayHarness::UseMoveUpChart(const chartmaker::ChartSource& chart) {
    const chartmaker::ChartImage image = chartmaker::BuildChart(chart);
    header = image.header;
    room.SetNoteHeader(0, &header);
    room.subMode = 3;
    songs.MoveUpRecords().at(0) = chart.song;
    // The loader turns "Music\MoveUp\<record's name>" into the chart's own name.
    std::string name(chart.song.GetFileName());
    // The last two letters give way to the new ending: "vktm0001.vkm" becomes "vktm0001.vnewGn". A
    // name shorter than two letters is dropped whole.
    name = name.substr(0, name.size() >= 2 ? name.size() - 2 : 0) + "newGn";
    std::filesystem::create_directories("Music/MoveUp");
    EXPECT_TRUE(chartmaker::WriteBinaryFile("Music/MoveUp/" + name, image.file));
}

// Plays the local player's part: keys pressed in the last frame are released first, then the
// foremost pending note of each lane is pressed once it is due. A press thus lasts one frame and
// the lane is free for its next note.
void PlayHarness::PressDue() {
    for (int& lane : m_releaseLane) {
        if (lane >= 0) {
            mapper.OnRawEvent({INPUT_KEY_UP, kHarnessLaneKeys[lane], 0});
            lane = -1;
        }
    }
    CStateGameplay* play = Play();
    CNewNote* note = play != nullptr && play->noteController != nullptr
                         ? play->noteController->GetNote()
                         : nullptr;
    if (note == nullptr || note->GetState() != CNewNote::STATE_PLAYING) {
        return;
    }
    const float position = note->GetPosition();
    const int lanes = room.subMode == 3 ? 7 : 4;
    for (int lane = 0; lane < lanes; ++lane) {
        const auto& pending = note->Pending(lane);
        if (pending.empty()) {
            continue;
        }
        const uint32_t tick = pending.front().AbsoluteTick();
        // Tick 192 gives index 0 and tick 240 gives index 1; this is the number by which a test
        // names a note in skipped.
        const int index = static_cast<int>((tick / 48) - 4); // one note a beat from measure 1
        // Tick and lane together name one note. The key is remembered because a pressed note can
        // still be pending in the next frame and must not be pressed twice.
        const uint64_t key = uint64_t{tick} << 8 | static_cast<uint64_t>(lane);
        // One frame is 3.2 ticks: a press sent now lands next frame, about on time.
        if (static_cast<float>(tick) - position <= 3.2f && m_pressed.count(key) == 0 &&
            skipped.count(index) == 0) {
            m_pressed.insert(key);
            mapper.OnRawEvent({INPUT_KEY_DOWN, kHarnessLaneKeys[lane], 0});
            m_releaseLane[lane] = lane;
        }
    }
}

// The whole list of sent messages is passed each time and the server remembers how far it has
// read, so net->sent may only grow: clearing it would make the server pass over new messages.
void PlayHarness::Serve() {
    for (CMsg& reply : server.Answer(net->sent, normalTimer->GetTime(),
                                     PlayServer::RoomOf(room, m_playerCount))) {
        net->incoming.push_back(reply);
    }
}

namespace {

// Each place's twenty-odd notes, judged in turn: P perfect, C cool, B bad, M missed.
constexpr const char* kDancerPatterns[6] = {
    "PPPPPCPPBPPCPPPPPPPPPPPPPP", "PPPCPMPCPPCPPPPMPPPPBPPPPP", "PBMPPMMPCMBPPPPPPCPPCPPP",
    "MPBCPPPPPCPPCCPPMMBCM",      "CBPMPMCPMPPBMCMPBC",         "MCCBMPPBMPMBMMCM"};

// The server's score of a report's counts.
uint32_t ScoreOf(const play::StepCounts& c) {
    // 5 perfect and 2 cool make 600; bad and missed notes add nothing.
    return 100 * c.perfect + 50 * c.cool;
}

// A report's fields, whatever its form (the seventh field is the team mode's score).
struct Report {
    uint32_t step = 0;
    float value = 0;
    play::StepCounts counts;
    uint32_t seventh = 0;
    int32_t life = 0;
    uint8_t grade = 0;
};

// Takes the message by value, so reading it leaves the caller's copy to be read again. In subMode
// 3 the second field is an integer and value stays 0; a life of -150 there marks a report that
// ends without a grade.
Report ReadReport(CMsg msg, const PlayServer::Room& room) {
    msg.Clear();
    Report r;
    uint32_t hit = 0;
    msg >> r.step;
    if (room.subMode == 3) {
        msg >> hit; // a measure's hit mark, not a length
    } else {
        play::ReadF32(msg, &r.value);
    }
    msg >> r.counts.perfect >> r.counts.cool >> r.counts.bad >> r.counts.miss >> r.seventh >>
        r.life;
    if (room.subMode == 3 && r.life != -150) {
        msg >> r.grade;
    }
    return r;
}

// The step value a client reports for its rate over a group of length L.
float StepValue(const play::StepCounts& c, float length) {
    const uint32_t judged = c.perfect + c.cool + c.bad + c.miss;
    const float rate =
        judged == 0 ? 1.0f : static_cast<float>(c.perfect + c.cool) / static_cast<float>(judged);
    // With a length of 4, 20 hits of 20 give 4, 19 of 20 give 3.6 and 17 of 20 give 0. A group
    // without notes counts as danced in full.
    return rate == 1.0f ? length : rate >= 0.9f ? length * 0.9f : 0.0f;
}

} // namespace

// Grades the next notes from the pattern, which runs on from call to call and repeats; the place
// shifts its start, so place 1 begins at the second letter. A hit adds 2 life up to 1000, a miss
// takes 50 down to 0, and a bad note only ends the combo: from 1000, a miss and two hits leave
// 954.
play::StepCounts ScriptedDancer::Dance(uint32_t notes) {
    const std::string pattern =
        m_pattern != nullptr && *m_pattern != '\0' ? m_pattern : kDancerPatterns[m_place % 6];
    play::StepCounts c;
    for (uint32_t n = 0; n < notes; ++n, ++m_danced) {
        const char grade = pattern[(m_danced + m_place) % pattern.size()];
        if (grade == 'P' || grade == 'C') {
            ++(grade == 'P' ? c.perfect : c.cool);
            m_maxCombo = std::max(m_maxCombo, ++m_combo);
            m_life = std::min(m_life + 2, 1000);
        } else {
            ++(grade == 'B' ? c.bad : c.miss);
            m_combo = 0;
            m_life = grade == 'M' ? std::max(m_life - 50, 0) : m_life;
        }
    }
    m_score += ScoreOf(c);
    return c;
}

// Counts the chart's notes that fall within each group of the round's dance set. The result is
// empty while the round, its chart or its dance is not there, and otherwise holds one count for
// each group, 0 included.
std::vector<uint32_t> RoundStepNotes(const CStateGameplay* play, int round) {
    std::vector<uint32_t> steps;
    const auto r = static_cast<std::size_t>(round);
    if (play == nullptr || round < 0 || r >= play->roundNotes.size() ||
        r >= play->roundDances.size() || play->roundNotes[r] == nullptr ||
        play->roundNotes[r]->GetNote() == nullptr || play->roundDances[r] == nullptr) {
        return steps;
    }
    const CNewNote& note = *play->roundNotes[r]->GetNote();
    const CPasFile& dance = *play->roundDances[r];
    const CNoteChart& chart = note.Chart();
    const uint32_t header = dance.GetHeaderValue();
    // The header is the divisor below.
    if (header == 0) {
        return steps;
    }
    // The chart's lane notes by their absolute tick.
    std::vector<uint32_t> ticks;
    for (uint32_t m = 0; m < chart.MeasureCount(); ++m) {
        for (uint32_t t = chart::kFirstLaneTrack; t < chart::kFirstLaneTrack + chart::kLaneCount;
             ++t) {
            const NoteRecord* record = chart.Record(m, static_cast<uint16_t>(t));
            for (std::size_t i = 0; record != nullptr && i < record->words.size(); ++i) {
                if (record->words[i] != 0) {
                    ticks.push_back(m * chart::kTicksPerMeasure +
                                    record->TickOfStep(static_cast<uint32_t>(i)));
                }
            }
        }
    }
    uint64_t beats = 0; // the units of the dance set passed, of header a measure
    for (uint32_t g = 0; g < dance.GetGroupCount(); ++g) {
        // The units are summed first and converted afterwards, so rounding does not build up from
        // group to group. Each span leaves out its end tick, which belongs to the next group: with
        // a header of 4, a group of 4 units covers exactly one measure.
        const uint64_t from = beats * chart::kTicksPerMeasure / header;
        beats += dance.GetGroupValue(g);
        const uint64_t to = beats * chart::kTicksPerMeasure / header;
        steps.push_back(static_cast<uint32_t>(std::count_if(
            ticks.begin(), ticks.end(), [&](uint32_t t) { return t >= from && t < to; })));
    }
    return steps;
}

uint32_t RoundStepsEnded(const CStateGameplay* play, int round) {
    // A state still in another round, or not yet in phase 5, reports no step ended, so a step
    // index left from before is not taken for progress.
    return play != nullptr && play->round == round && play->playPhase >= 5 ? play->stepIndex : 0;
}

// Looks in the current dance set first, then in that of the round, and falls back to 1.0 where
// neither exists; a negative round is read as round 0.
float DanceGroupLength(const CStateGameplay* play, uint32_t group) {
    if (play == nullptr) {
        return 1.0f;
    }
    if (play->danceSet != nullptr) {
        return play->danceSet->GetGroupLength(group);
    }
    const auto round = static_cast<std::size_t>(std::max(play->round, 0));
    return round < play->roundDances.size() && play->roundDances[round] != nullptr
               ? play->roundDances[round]->GetGroupLength(group)
               : 1.0f;
}

PlayServer::Room PlayServer::RoomOf(const CRoomMgr& room, int players) {
    Room r;
    // Capped at 6, the size of the arrays the server indexes by player.
    r.players = std::min(players, 6);
    r.own = room.ownPlace;
    r.mode = room.mode;
    r.subMode = room.subMode;
    r.layout.petDance = room.mode == 6;
    r.layout.showTime = room.showTime != 0;
    r.layout.itemBattle = room.mode == 5;
    r.layout.moveUp = room.subMode == 3;
    for (int p = 0; p < 6; ++p) {
        r.teams[p] = room.placeBytesA[p] <= 3 ? room.placeBytesA[p] : 0;
    }
    return r;
}

// Adds one report to the place's running totals and builds the score message that tells the room
// of it. The score sent is the total so far, while the counts are those of this report alone. A
// place of 6 or more has no totals and gets a blank message.
CMsg PlayServer::Take(uint8_t place, CMsg report, const Room& room) {
    const Report r = ReadReport(report, room);
    if (place >= 6) {
        return CMsg{};
    }
    m_scores[place] += ScoreOf(r.counts);
    m_counts[place][0] += r.counts.perfect;
    m_counts[place][1] += r.counts.cool;
    m_counts[place][2] += r.counts.bad;
    m_counts[place][3] += r.counts.miss;
    // In mode 1 the seventh field holds a score, so the longest combo has to be worked out from
    // the counts; elsewhere the field is the combo itself.
    if (room.mode == 1) {
        RunOn(place, r.counts);
    } else {
        m_maxCombo[place] = std::max(m_maxCombo[place], r.seventh);
    }
    play::PlaceScore s;
    s.place = place;
    s.group = r.step;
    s.length = r.value;
    s.score = m_scores[place];
    // A MoveUp report's eighth field is the gauge: the place keeps its life.
    s.life = room.subMode == 3 && r.life != -150 ? 1000 : r.life;
    s.counts[0] = r.counts.perfect;
    s.counts[1] = r.counts.cool;
    s.counts[2] = r.counts.bad;
    s.misses = r.counts.miss;
    s.grade = r.grade;
    return play::PlaceScoreMsg(s, room.layout.showTime, room.subMode);
}

// Follows a combo from counts alone, which do not tell the order of the notes. A report without a
// break lengthens the run; any break ends it.
void PlayServer::RunOn(uint8_t place, const play::StepCounts& c) {
    const uint32_t hits = c.perfect + c.cool;
    const uint32_t breaks = c.bad + c.miss;
    if (breaks == 0) {
        m_run[place] += hits;
        m_maxCombo[place] = std::max(m_maxCombo[place], m_run[place]);
        return;
    }
    // The shortest the longest run can be if the breaks are spread evenly: 8 hits and 2 breaks
    // leave three stretches, and (8 + 2) / 3 = 3, for 3, 3 and 2.
    m_maxCombo[place] = std::max(m_maxCombo[place], (hits + breaks) / (breaks + 1));
    m_run[place] = 0;
}

// Lets every other player dance as many notes as the local report judged, so all places move on
// step by step with the local one. Each made-up report goes through Take like a real one and
// counts in the totals.
void PlayServer::Script(uint32_t step, const play::StepCounts& local, const Room& room,
                        std::vector<CMsg>& out) {
    const uint32_t notes = local.perfect + local.cool + local.bad + local.miss;
    for (int p = 0; p < room.players; ++p) {
        if (p == room.own) {
            continue;
        }
        ScriptedDancer& d = dancers[p];
        const play::StepCounts c = d.Dance(notes);
        CMsg report;
        if (room.subMode == 3) {
            const uint32_t judged = c.perfect + c.cool + c.bad + c.miss;
            // A measure of every note hit is graded 4, any other 2.
            const bool all = c.perfect + c.cool == judged;
            // At least four fifths hit, in whole numbers: 4 of 5 passes with 20 >= 20, 3 of 5
            // fails with 15.
            const bool most = 5 * (c.perfect + c.cool) >= 4 * judged;
            report = play::MeasureReport(step, most, c, d.MaxCombo(), 0, all ? 4 : 2);
        } else {
            // The group two ahead is the one danced to the report's value.
            const float length = groupLength ? groupLength(step + 2) : 1.0f;
            report = play::StepReport(step, StepValue(c, length), c,
                                      room.mode == 1 ? d.Score() : d.MaxCombo(), d.Life());
        }
        out.push_back(Take(static_cast<uint8_t>(p), report, room));
    }
}

// Answers each sent message once, in order, with m_served as the place reached. The room is fixed
// at the first 4027, and later messages are judged by that snapshot.
std::vector<CMsg> PlayServer::Answer(const std::vector<CMsg>& sent, uint32_t serverTime,
                                     const Room& now) {
    std::vector<CMsg> out;
    for (; m_served < sent.size(); ++m_served) {
        const CMsg& msg = sent[m_served];
        // The room as the song started (the results dialog clears the ShowTime flag).
        if (msg.GetID() == 4027 && !m_started) {
            m_started = true;
            m_room = now;
        }
        const Room& room = m_started ? m_room : now;
        switch (msg.GetID()) {
        case 4027: {
            CMsg start;
            start.ID(4028) << serverTime;
            out.push_back(start);
            // Only a first start opens round 0; a repeated 4027 gets its reply but does not throw
            // the round back.
            if (room.mode == 1 && m_round < 0) {
                StartRound(0);
            }
            break;
        }
        case 4014: {
            const Report r = ReadReport(msg, room);
            out.push_back(Take(room.own, msg, room));
            // In mode 1 the others do not follow the local reports, as the local player may not be
            // dancing; ScriptRound moves them. A life of -150 brings no reports from the others
            // either.
            if (r.life != -150 && room.mode != 1) {
                Script(r.step, r.counts, room, out);
            }
            break;
        }
        case 4016:
            out.push_back(Results(room));
            break;
        default:
            break;
        }
    }
    // Runs on every call, with or without new messages, since the dancers of a round follow the
    // state's steps.
    if (m_started && m_room.mode == 1) {
        ScriptRound(m_room, out);
    }
    return out;
}

// Listens to what is on its way to the client, so that messages a test puts in itself move the
// server along too: 4022 opens the next round, 4020 names a place that is out. It reads a copy and
// leaves the client's message untouched.
void PlayServer::Heard(const CMsg& said) {
    CMsg msg = said;
    msg.Clear();
    if (msg.GetID() == 4022) {
        StartRound(m_round + 1);
    } else if (msg.GetID() == 4020) {
        uint8_t place = 255;
        msg >> place;
        if (place < 6) {
            m_out[place] = true;
        }
    }
}

// Clears what belongs to one round, the plan and the steps reported. Scores, counts and the places
// that are out carry over.
void PlayServer::StartRound(int round) {
    m_round = round;
    m_planned = false;
    m_plan.clear();
    std::fill(std::begin(m_stepsReported), std::end(m_stepsReported), 0u);
}

// Reports for the round's dancers each step that has ended since the last call; several steps
// ended at once are caught up in one go.
void PlayServer::ScriptRound(const Room& room, std::vector<CMsg>& out) {
    if (m_round < 0 || !stepsEnded || !roundStepNotes) {
        return;
    }
    if (!m_planned) {
        m_planned = true;
        m_plan = roundStepNotes(m_round);
    }
    const uint32_t groups = static_cast<uint32_t>(m_plan.size());
    const uint32_t ended = std::min(stepsEnded(m_round), groups);
    const int half = room.players / 2;
    // One dancer from each half of the room: with 6 players, round 1 has places 1 and 4. The local
    // player reports for itself and is passed over.
    for (int p : {m_round, half + m_round}) {
        if (p == room.own || p < 0 || p >= room.players || m_out[p]) {
            continue;
        }
        ScriptedDancer& d = dancers[p];
        while (m_stepsReported[p] < ended) {
            const uint32_t step = m_stepsReported[p]++;
            const play::StepCounts c = d.Dance(m_plan[step]);
            // The client's last two steps report the group count and no motion.
            const bool moving = groups >= 2 && step < groups - 2;
            const float length = moving && groupLength ? groupLength(step + 2) : 0.0f;
            const CMsg report =
                play::StepReport(moving ? step : groups, moving ? StepValue(c, length) : 0.0f, c,
                                 d.Score(), d.Life());
            out.push_back(Take(static_cast<uint8_t>(p), report, room));
        }
    }
}

CMsg PlayServer::Results(const Room& room) const {
    // Ranked by score, or by the sum of its team's scores where a player has a team; a
    // player without a team stands alone.
    uint64_t totals[6] = {};
    // Teams become sides 11 to 13 and single players keep 0 to 5, so the two never meet.
    const auto sideOf = [&](int p) { return room.teams[p] != 0 ? 10 + room.teams[p] : p; };
    for (int p = 0; p < room.players; ++p) {
        for (int q = 0; q < room.players; ++q) {
            totals[p] += sideOf(q) == sideOf(p) ? m_scores[q] : 0;
        }
    }
    std::vector<ResultRow> rows;
    for (int p = 0; p < room.players; ++p) {
        ResultRow row;
        row.place = static_cast<uint8_t>(p);
        for (int k = 0; k < 4; ++k) {
            row.counts[k] = m_counts[p][k];
        }
        row.maxCombo = m_maxCombo[p];
        row.resultScore = m_scores[p];
        std::set<int> ahead; // the sides with more
        for (int q = 0; q < room.players; ++q) {
            if (totals[q] > totals[p]) {
                ahead.insert(sideOf(q));
            }
        }
        // Sides ahead are counted, not players: behind a team of three the whole other team ranks
        // 2, not 4, and equal totals share a rank.
        row.rank = static_cast<uint8_t>(1 + ahead.size());
        row.experience = 10;
        rows.push_back(row);
    }
    return ResultsMsg(rows, room.layout);
}

// The order matters: keys go in before the update that reads them and are cleared after it, so an
// event lives for one frame. The server answers last, when this frame's messages have been sent,
// and its replies reach the client a frame later.
void PlayHarness::Frame() {
    PressDue();
    clock.counter += kFrameCounts;
    localTime->time = clock.TickCount();
    localTime->elapsed = 16;
    // Heard before Poll works through the queue, so that the server knows of a new round or a lost
    // place before it answers in this frame.
    for (const CMsg& said : net->incoming) {
        server.Heard(said);
    }
    net->Poll();
    states->Update();
    mapper.ClearEvents();
    Serve();
    // The loaders run in real time: give them the processor while the state waits.
    const CStateGameplay* play = Play();
    if (play != nullptr && play->playPhase == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Tests the condition before each frame and once more after the last, so a limit of 0 still tests
// it once.
bool PlayHarness::RunUntil(const std::function<bool()>& done, int limit) {
    // Frames spent waiting for the loaders do not count: they end in real time.
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    for (int i = 0; i < limit; ++i) {
        if (done()) {
            return true;
        }
        const CStateGameplay* play = Play();
        // State 6 is left out of the waiting: frames spent there use up the limit, though there is
        // no gameplay state then.
        if ((play == nullptr || play->playPhase == 0) && CurrentState() != 6) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            // Undoes the loop's own step, so a waiting frame costs none of the limit; the deadline
            // in real time ends the wait instead.
            --i;
        }
        Frame();
    }
    return done();
}

} // namespace test
