// The core's songs on fakes: the coupon question and 3804, the 3805 answers, the playlist
// with random and repeat play, the chart checks and the dance's bars and steps on the
// fake clock against the sample chart and dance set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "note/NoteFile.h"
#include "system/PasFile.h"
#include "tests/companion/CoreFixture.h"
#include "tests/companion/SampleSong.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/scenekit/PasWriter.h"

namespace {

using comptest::CoreTest;
using comptest::Gbk;
using comptest::PlayAnswer;
using comptest::ReadSource;
using comptest::SampleChart;
using comptest::SampleDance;

class SongTest : public CoreTest {
protected:
    std::vector<CMsg> Requests() const {
        std::vector<CMsg> out;
        for (const CMsg& m : net->sent) {
            if (m.GetID() == 3804) {
                out.push_back(m);
            }
        }
        return out;
    }
    static uint32_t SongOf(CMsg msg) {
        msg.Clear();
        uint32_t v = 0;
        msg >> v;
        return v;
    }
    uint8_t SavedAskByte() const {
        std::ifstream in(CDancerCore::kConfigFileName, std::ios::binary);
        char bytes[6] = {};
        in.read(bytes, 6);
        return static_cast<uint8_t>(bytes[1]);
    }
    void Playlist(std::initializer_list<int32_t> ids) {
        for (int32_t id : ids) {
            core->AddToPlaylist(id);
        }
    }
};

TEST_F(SongTest, TheCouponQuestionDecidesWhetherTheRequestGoesOut) {
    struct Case {
        int answer;
        bool sent;
        uint8_t askAfter;
    } cases[] = {{0, true, 0}, {1, true, 1}, {2, false, 1}, {3, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        net->sent.clear();
        frame.boxes.clear();
        frame.styles.clear();
        frame.owners.clear();
        std::remove(CDancerCore::kConfigFileName);
        core->LoadConfig(); // a new file: ask before spending
        frame.answer = c.answer;
        core->RequestPlaySong(7, 1);
        ASSERT_EQ(frame.boxes.size(), 1u);
        EXPECT_EQ(frame.boxes[0], Gbk("每次播放都将消耗一张欢乐券，剩余欢乐券0张。"));
        EXPECT_EQ(frame.styles[0], 3u);
        EXPECT_EQ(frame.owners[0], BoxOwner::Jukebox);
        ASSERT_EQ(Requests().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(SongOf(Requests()[0]), 7u | 0x1000000u);
        }
        EXPECT_EQ(SavedAskByte(), c.askAfter);
    }
    // Byte 1 off (the first case cleared it): at once, without a box.
    std::remove(CDancerCore::kConfigFileName);
    core->LoadConfig();
    frame.answer = 0;
    core->RequestPlaySong(3, 1);
    frame.boxes.clear();
    net->sent.clear();
    core->RequestPlaySong(4, 1);
    EXPECT_TRUE(frame.boxes.empty());
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(SongOf(Requests()[0]), 4u | 0x1000000u);
    // The playlist's own requests never ask.
    std::remove(CDancerCore::kConfigFileName);
    core->LoadConfig();
    core->RequestPlaySong(5, 0);
    EXPECT_TRUE(frame.boxes.empty());
    EXPECT_EQ(SongOf(Requests().back()), 5u | 0x1000000u);
}

TEST_F(SongTest, TheAnswersTakeACouponOrShowTheirBoxes) {
    Road();
    frame.boxes.clear(); // the login's
    const uint32_t coupons = core->GetCoupons();
    ASSERT_GT(coupons, 0u);
    Playlist({3, 4});
    NoteHeader header;
    // Cut short: nothing changes.
    Push(PlayAnswer(0, 3, &header, 1));
    Tick();
    EXPECT_EQ(core->GetCoupons(), coupons);
    EXPECT_EQ(core->GetCurrentSongId(), -1);
    for (int32_t result : {1, 2}) {
        Push(PlayAnswer(result, 0, nullptr));
        Tick();
    }
    ASSERT_EQ(frame.boxes.size(), 2u);
    EXPECT_EQ(frame.boxes[0], Gbk("欢乐券不足，无法播放"));
    EXPECT_EQ(frame.boxes[1], Gbk("歌曲错误，无法播放"));
    EXPECT_EQ(core->GetPlaylistCount(), 2);
    EXPECT_EQ(core->GetCoupons(), coupons);
    // Granted: the low 24 bits name the song, one coupon less.
    Push(PlayAnswer(0, 4 | 0x1000000u, &header));
    Tick();
    EXPECT_EQ(core->GetCoupons(), coupons - 1);
    EXPECT_EQ(core->GetCurrentSongId(), 4);
    EXPECT_EQ(core->GetNextSongId(), -1);
}

TEST_F(SongTest, ThePlaylistChainsSongs) {
    EXPECT_TRUE(core->AddToPlaylist(1));
    EXPECT_FALSE(core->AddToPlaylist(1));
    EXPECT_EQ(core->GetPlaylistCount(), 1);
    Playlist({2, 3});
    EXPECT_EQ(core->GetPlaylistEntry(3), -1);
    // The next song removed: the one after it plays next.
    core->StartSong(1);
    EXPECT_EQ(core->GetNextSongId(), 2);
    EXPECT_TRUE(core->RemoveFromPlaylist(2));
    EXPECT_FALSE(core->RemoveFromPlaylist(2));
    EXPECT_EQ(core->GetNextSongId(), 3);
    // The end: nothing with repeat off, the first with repeat on.
    core->StartSong(3);
    core->PlayNextInPlaylist();
    EXPECT_TRUE(Requests().empty());
    core->SetRepeatPlay(1);
    core->PlayNextInPlaylist();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(SongOf(Requests()[0]), 1u | 0x1000000u);
    // The current song removed: its next song plays; none and repeat on: the first.
    Playlist({2, 4});
    core->StartSong(2); // list 1 3 2 4: next 4
    core->RemoveFromPlaylist(2);
    core->PlayNextInPlaylist();
    EXPECT_EQ(SongOf(Requests().back()), 4u | 0x1000000u);
    core->StartSong(7); // not listed: next -1
    core->PlayNextInPlaylist();
    EXPECT_EQ(SongOf(Requests().back()), 1u | 0x1000000u);
    core->SetRepeatPlay(0);
    const std::size_t before = Requests().size();
    core->PlayNextInPlaylist();
    EXPECT_EQ(Requests().size(), before);
    EXPECT_TRUE(core->ClearPlaylist());
    EXPECT_EQ(core->GetPlaylistCount(), 0);
    EXPECT_EQ(core->GetNextSongId(), -1);
}

TEST_F(SongTest, RandomPlayDrawsEveryEntryOnceBeforeRefilling) {
    Playlist({10, 11, 12, 13});
    core->SetRandomPlay(1);
    std::srand(1234);
    for (int round = 0; round < 2; ++round) {
        std::multiset<uint32_t> drawn;
        for (int i = 0; i < 4; ++i) {
            core->PlayNextInPlaylist();
            const uint32_t id = SongOf(Requests().back()) & 0xFFFFFFu;
            drawn.insert(id);
            core->StartSong(static_cast<int32_t>(id)); // as the granted answer does
        }
        EXPECT_EQ(drawn, (std::multiset<uint32_t>{10, 11, 12, 13})) << "round " << round;
        EXPECT_EQ(core->GetShufflePool().size(), 4u) << "refilled when emptied";
    }
}

TEST_F(SongTest, TheChartBlockIsTakenOnlyWhenEveryCheckPasses) {
    const chartmaker::ChartImage chart = SampleChart();
    const std::vector<uint8_t> plain = chartmaker::BuildPayload([] {
        chartmaker::ChartSource s;
        std::string error;
        chartmaker::ParseChartSource(ReadSource("sample/music/vktm0001.txt"), s, error);
        return s;
    }());
    Road();
    struct Case {
        const char* name;
        int headerByte; // flipped in the header, -1 none
        int fileByte;   // flipped in the file, -1 none
        bool cut;       // the file one byte short
        bool pass;
        bool blockAfter; // the block holds the chart's first 300 bytes
    } cases[] = {{"size", -1, -1, true, false, false},     {"magic", 0, -1, false, false, false},
                 {"version", 4, -1, false, false, false},  {"header crc", 40, -1, false, false, false},
                 {"body crc", -1, 10, false, false, false}, {"whole", -1, -1, false, true, true},
                 {"kept after a failure", 40, -1, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteHeader header = chart.header;
        std::vector<uint8_t> file = chart.file;
        if (c.headerByte >= 0) {
            header.bytes[c.headerByte] ^= 0x01;
        }
        if (c.fileByte >= 0) {
            file[static_cast<std::size_t>(c.fileByte)] ^= 0x01;
        }
        if (c.cut) {
            file.pop_back();
        }
        ASSERT_TRUE(chartmaker::WriteBinaryFile("chart.gn", file));
        Push(PlayAnswer(0, 9999, &header)); // keeps the header (song 9999 has no chart)
        Tick();
        EXPECT_EQ(core->LoadDanceChart("chart.gn"), c.pass);
        const bool taken = std::memcmp(core->GetChartInfo(), plain.data(), 300) == 0;
        EXPECT_EQ(taken, c.blockAfter);
    }
}

class DanceTest : public SongTest {
protected:
    void StartSample(float speed) {
        Road();
        const chartmaker::ChartImage chart = SampleChart();
        ASSERT_TRUE(chartmaker::WriteBinaryFile("chart.gn", chart.file));
        Push(PlayAnswer(0, 9999, &chart.header));
        Tick();
        ASSERT_TRUE(core->LoadDanceChart("chart.gn"));
        core->SetSpeed(speed);
        core->SetDanceFile(SampleDance());
        ASSERT_TRUE(core->StartDance());
    }
};

TEST_F(DanceTest, BarsFollowTheTempoAndTheSpeed) {
    struct Case {
        float speed;
        uint32_t barMs;
    } cases[] = {{0.5f, 4000}, {1.0f, 2000}, {2.0f, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        TearDown();
        SetUp();
        StartSample(c.speed);
        EXPECT_EQ(core->GetMsPerBeat(), 500);
        EXPECT_EQ(core->GetDanceMode(), 0);
        EXPECT_EQ(core->GetBarIndex(), 0);
        EXPECT_EQ(core->GetBarLength(), c.barMs);
        // The first step was played: 0.5 s of the bar's 2 s of steps gone.
        EXPECT_EQ(core->GetStepIndex(), 1);
        EXPECT_FLOAT_EQ(core->GetRemainingBar(), 1.5f);
        Tick(c.barMs - 1);
        EXPECT_EQ(core->GetBarIndex(), 0);
        Tick(1);
        EXPECT_EQ(core->GetBarIndex(), 1);
        EXPECT_EQ(core->GetStepIndex(), 1);
    }
}

TEST_F(DanceTest, StepsTakeTheBarsRemainingLength) {
    StartSample(1.0f);
    for (int i = 1; i < 4; ++i) {
        core->NextDanceStep();
    }
    EXPECT_EQ(core->GetStepIndex(), 4);
    EXPECT_FLOAT_EQ(core->GetRemainingBar(), 0.0f);
    core->NextDanceStep(); // nothing left in the list
    EXPECT_EQ(core->GetStepIndex(), 4);
    // 1 s into bar 0: the second step ends exactly there, so the third plays.
    core->SyncDanceToMusic(1000);
    EXPECT_EQ(core->GetBarIndex(), 0);
    EXPECT_EQ(core->GetStepIndex(), 3);
    EXPECT_FLOAT_EQ(core->GetRemainingBar(), 0.5f);
    EXPECT_EQ(core->GetBarLength(), 1000u);
}

TEST_F(DanceTest, PauseAndResumeInsideBarThreeAndPastTheLastBar) {
    StartSample(1.0f);
    core->TogglePause();
    EXPECT_EQ(core->GetDanceMode(), 2);
    EXPECT_EQ(core->IsPaused(), 1);
    Tick(5000);
    EXPECT_EQ(core->GetBarIndex(), 0) << "no bars while paused";
    core->TogglePause(); // no music here: its position is 0
    EXPECT_EQ(core->GetDanceMode(), 0);
    EXPECT_EQ(core->IsPaused(), 0);
    // 6.5 s is inside bar 3 (6000-8000 ms); the seek takes whole seconds.
    core->SyncDanceToMusic(6500);
    EXPECT_EQ(core->GetBarIndex(), 3);
    EXPECT_EQ(core->GetBarLength(), 1500u);
    EXPECT_EQ(core->GetStepIndex(), 1);
    // Past the last bar (12 bars, 24 s): the walk stops at the last bar.
    core->SyncDanceToMusic(60000);
    EXPECT_EQ(core->GetBarIndex(), 11);
    EXPECT_EQ(core->GetBarLength(), 0u);
}

TEST_F(DanceTest, TheLastBarStopsAndAsksForTheNextSong) {
    StartSample(2.0f); // song 9999 is current
    Playlist({9999, 5});
    net->sent.clear();
    for (int bar = 1; bar < 12; ++bar) {
        Tick(1000);
        ASSERT_EQ(core->GetBarIndex(), bar);
    }
    EXPECT_TRUE(Requests().empty());
    Tick(1000);
    EXPECT_EQ(core->GetDanceMode(), 1);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(SongOf(Requests()[0]), 5u | 0x1000000u);
}

TEST_F(DanceTest, ATempoThatCannotTimeTheDanceLeavesTheDancerIdle) {
    StartSample(1.0f);
    core->StopSong();
    std::vector<scenekit::PasSource> sources;
    std::string error;
    ASSERT_TRUE(scenekit::ParsePasSource(ReadSource("sample/Dance/vktm0001.txt"), sources, error));
    sources[0].header = 0; // a divisor of the tempo
    const std::vector<uint8_t> bytes = scenekit::BuildPasFile(sources[0]);
    auto flat = std::make_unique<CPasFile>();
    ASSERT_TRUE(flat->LoadFromMemory(bytes.data(), bytes.size()));
    core->SetDanceFile(std::move(flat));
    EXPECT_FALSE(core->StartDance());
    EXPECT_EQ(core->GetDanceMode(), 1);
}

TEST_F(SongTest, MusicComesFromTheChartsName) {
    struct Case {
        const char* chart;
        const char* music;
    } cases[] = {{"music\\vktm0001K.gn", "music\\vktm0001.ogg"},
                 {"music\\vktm0002T.gn", "music\\vktm0002.ogg"},
                 {"music\\vktm0003K.gnT.gn", "music\\vktm0003.ogg"},
                 {"music\\vktm0004.vkm", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CDancerCore::MusicPathOf(c.chart), c.music) << c.chart;
    }
}

} // namespace
