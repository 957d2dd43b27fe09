#include "tests/support/PlayHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
#include "tests/support/WaitFor.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/scenekit/PasWriter.h"

namespace test {

namespace {

constexpr uint32_t kHarnessLaneKeys[7] = {31, 32, 33, 57, 36, 37, 38};
constexpr uint64_t kFrameCounts = ExactClock::kCountsPerSecond / 60;
constexpr int kGroups = 6;

} // namespace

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

void PlayHarness::UseSong(const SongRecord& record) {
    const std::vector<uint8_t> list = chartmaker::BuildSongList({record});
    songs.LoadSongListFromMemory(list.data(), list.size());
}

PlayHarness::PlayHarness(int playerCount, uint8_t ownPlace, const ArcFiles& moreFiles)
    : m_playerCount(playerCount) {
    plat::SetClockSource(&clock);
    timer = std::make_unique<CHiResTimer>();
    localTime = new FakeLocalTime;
    localTime->time = clock.TickCount();
    net = new FakeNetHandler;
    net->connected = true;
    normalTimer = new FakeNormalTimer;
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
        room.placeBytesA[p] = 255;
    }
    room.SetNoteHeader(0, &header);
    CPlayerInfo me = ownPlace < 6 ? players[ownPlace] : CPlayerInfo{};
    std::snprintf(me.name, sizeof me.name, "%s", ownPlace < 6 ? players[ownPlace].name : "Looker");
    users.AddUser(&me, true, true);

    states = std::make_unique<CStateMgr>();
    states->Start();
    states->ChangeState(CStateGameplay::kStateId);
}

NoteHeader PlayHarness::WriteChart(uint32_t lastMeasure, uint32_t levelLength) {
    chartmaker::ChartSource chart;
    chart.tempo = 120.0f;
    chart.difficulties[0].lastMeasure = lastMeasure;
    chart.difficulties[0].levelLength = levelLength;
    chart.difficulties[0].records.push_back(
        {0, 9, {chartmaker::Word(chart::kValueReady) | 1u << 26}});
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
    states.reset();
    CArcFile::EndArc();
    ClearCurrentArc();
    kernel.reset();
    timer.reset();
    plat::SetClockSource(nullptr);
}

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

void PlayHarness::UseMoveUpChart(const chartmaker::ChartSource& chart) {
    const chartmaker::ChartImage image = chartmaker::BuildChart(chart);
    header = image.header;
    room.SetNoteHeader(0, &header);
    room.subMode = 3;
    songs.MoveUpRecords().at(0) = chart.song;
    // The loader turns "Music\MoveUp\<record's name>" into the chart's own name.
    std::string name(chart.song.GetFileName());
    name = name.substr(0, name.size() >= 2 ? name.size() - 2 : 0) + "newGn";
    std::filesystem::create_directories("Music/MoveUp");
    EXPECT_TRUE(chartmaker::WriteBinaryFile("Music/MoveUp/" + name, image.file));
}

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
        const int index = static_cast<int>((tick / 48) - 4); // one note a beat from measure 1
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

void PlayHarness::Serve() {
    ServePlay(*net, &m_served, m_totals, m_playerCount, room.ownPlace, normalTimer->GetTime(),
              room.subMode);
}

void ServePlay(FakeNetHandler& net, std::size_t* served, ServedTotals& totals, int playerCount,
               uint8_t own, uint32_t serverTime, uint8_t subMode, const ResultsLayout& room) {
    const std::size_t end = net.sent.size();
    for (; *served < end; ++*served) {
        CMsg msg = net.sent[*served];
        msg.Clear();
        switch (msg.GetID()) {
        case 4027: {
            CMsg start;
            start.ID(4028) << serverTime;
            net.incoming.push_back(start);
            break;
        }
        case 4014: {
            // A step report, or in MoveUp a measure report with the measure's grade.
            uint32_t step = 0, hit = 0, combo = 0, gauge = 0;
            float value = 0;
            uint8_t grade = 0;
            play::StepCounts c;
            msg >> step;
            if (subMode == 3) {
                msg >> hit;
            } else {
                play::ReadF32(msg, &value);
            }
            msg >> c.perfect >> c.cool >> c.bad >> c.miss >> combo >> gauge;
            if (subMode == 3) {
                msg >> grade;
            }
            for (int p = 0; p < playerCount; ++p) {
                play::PlaceScore s;
                s.place = static_cast<uint8_t>(p);
                s.group = step;
                if (p == own) {
                    s.length = value;
                    s.counts[0] = c.perfect;
                    s.counts[1] = c.cool;
                    s.counts[2] = c.bad;
                    s.misses = c.miss;
                    s.life = 1000;
                    s.grade = grade;
                    totals.maxCombo[p] = std::max(totals.maxCombo[p], combo);
                } else {
                    s.length = 1.0f;
                    s.counts[0] = 8;
                    s.counts[1] = 1;
                    s.counts[2] = 2 + static_cast<uint32_t>(p);
                    s.misses = 10 + static_cast<uint32_t>(p);
                    s.life = 900;
                    s.grade = (step + static_cast<uint32_t>(p)) % 3 == 0 ? 2 : 4;
                    totals.maxCombo[p] = 9;
                }
                totals.scores[p] += 100 * s.counts[0] + 50 * s.counts[1];
                for (int k = 0; k < 3; ++k) {
                    totals.counts[p][k] += s.counts[k];
                }
                totals.counts[p][3] += s.misses;
                s.score = totals.scores[p];
                net.incoming.push_back(play::PlaceScoreMsg(s, room.showTime, subMode));
            }
            break;
        }
        case 4016: {
            std::vector<ResultRow> rows;
            for (int p = 0; p < playerCount; ++p) {
                ResultRow row;
                row.place = static_cast<uint8_t>(p);
                for (int k = 0; k < 4; ++k) {
                    row.counts[k] = totals.counts[p][k];
                }
                row.maxCombo = totals.maxCombo[p];
                row.resultScore = totals.scores[p];
                row.rank = 1;
                for (int q = 0; q < playerCount; ++q) {
                    row.rank = static_cast<uint8_t>(row.rank +
                                                    (totals.scores[q] > totals.scores[p] ? 1 : 0));
                }
                row.experience = 10;
                rows.push_back(row);
            }
            ResultsLayout layout = room;
            layout.moveUp = subMode == 3;
            net.incoming.push_back(ResultsMsg(rows, layout));
            break;
        }
        default:
            break;
        }
    }
}

void PlayHarness::Frame() {
    PressDue();
    clock.counter += kFrameCounts;
    localTime->time = clock.TickCount();
    localTime->elapsed = 16;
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

bool PlayHarness::RunUntil(const std::function<bool()>& done, int limit) {
    // Frames spent waiting for the loaders do not count: they end in real time.
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    for (int i = 0; i < limit; ++i) {
        if (done()) {
            return true;
        }
        const CStateGameplay* play = Play();
        if ((play == nullptr || play->playPhase == 0) && CurrentState() != 6) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            --i;
        }
        Frame();
    }
    return done();
}

} // namespace test
