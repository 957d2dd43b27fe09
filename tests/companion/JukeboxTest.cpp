// The jukebox: paging, choosing, adding, playing from either view, the counters and the
// progress bar.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "companion/SongListDlg.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "platform/text/Gbk.h"
#include "sound/SoundHandle.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/companion/DialogFixture.h"
#include "tests/support/WaitFor.h"
#include "tools/makesong/Song.h"

namespace {

using comptest::DialogTest;

// Drives the jukebox dialog with clicks and commands, then checks its choices, its paging and the
// song requests it causes. Songs makes runs of consecutive ids, Open turns such a run into a
// library behind a shown dialog known to the core, and Requests reads back what went out through
// the fixture's net. The later fixture adds sound on a loopback output: a test pushes a grant,
// ticks the core to take it, mixes some seconds of audio and ticks again so that the core can
// notice the song's end.
std::vector<int32_t> Songs(int count, int32_t first = 0) {
    std::vector<int32_t> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

class JukeboxTest : public DialogTest {
protected:
    // Library ids start at 100, so row r of the first page holds song 100 + r and an id can't be
    // mistaken for a row index. A failed Create leaves only this helper, not the calling test.
    void Open(int librarySize) {
        dlg.UseLibrary(Songs(librarySize, 100));
        ASSERT_TRUE(dlg.Create());
        core->SetJukebox(&dlg);
        dlg.Show();
    }
    // The lists' rows begin at 87 plus the top margin in dialog coordinates; the extra 3 puts the
    // click inside the row instead of on its border. The same place serves the library and the
    // playlist, so the click reaches whichever view is showing.
    int RowY(int row) const {
        return 87 + COwnerDrawList::kTopMargin + row * COwnerDrawList::kRowHeight + 3;
    }
    void ClickRow(int row, bool ctrl = false) { Click(dlg, 100, RowY(row), ctrl); }
    std::vector<uint32_t> Requests() const {
        std::vector<uint32_t> out;
        // Taken by value, because Clear and the read below work on the message itself while the
        // sent list must stay readable for the next call.
        for (CMsg m : net->sent) {
            if (m.GetID() == 3804) {
                m.Clear();
                uint32_t v = 0;
                m >> v;
                // The song id is the low 24 bits of the value; the top byte is masked off before
                // comparing.
                out.push_back(v & 0xFFFFFFu);
            }
        }
        return out;
    }
    CSongListDlg dlg;
};

// A page turn moves the start by 11 but keeps it within 0 and 25 - 11 = 14. So the second step
// lands on 14 instead of 22, going back from there gives 3 and not 11, and the next step back
// stops at 0.
TEST_F(JukeboxTest, TwentyFiveSongsPageInElevens) {
    Open(25);
    EXPECT_EQ(dlg.LibraryPages(), 3);
    struct Step {
        int command;
        int32_t start;
        int32_t page;
    } steps[] = {{CSongListDlg::IDC_LIBRARY_NEXT, 11, 2},  {CSongListDlg::IDC_LIBRARY_NEXT, 14, 3},
                 {CSongListDlg::IDC_LIBRARY_NEXT, 14, 3},  {CSongListDlg::IDC_LIBRARY_PREV, 3, 2},
                 {CSongListDlg::IDC_LIBRARY_PREV, 0, 1},   {CSongListDlg::IDC_LIBRARY_PREV, 0, 1}};
    EXPECT_EQ(dlg.LibraryStart(), 0);
    for (const Step& s : steps) {
        dlg.OnCommand(s.command);
        EXPECT_EQ(dlg.LibraryStart(), s.start);
        EXPECT_EQ(dlg.LibraryPage(), s.page);
    }
    // The steps above ended at start 0, so two turns reach 14 again. Row numbers count from one,
    // hence "015" in the top row.
    dlg.OnCommand(CSongListDlg::IDC_LIBRARY_NEXT);
    dlg.OnCommand(CSongListDlg::IDC_LIBRARY_NEXT);
    EXPECT_EQ(dlg.LibraryList().GetItemText(0, 0), "015") << "the last page shows 15 to 25";
    EXPECT_EQ(dlg.LibraryList().GetItemText(10, 0), "025");
}

// An empty library reports page 0 of 0, while an empty playlist still counts one page.
TEST_F(JukeboxTest, SmallAndEmptyLibraries) {
    Open(0);
    EXPECT_EQ(dlg.LibraryPage(), 0);
    EXPECT_EQ(dlg.LibraryPages(), 0);
    EXPECT_EQ(dlg.PlaylistPages(), 1);
    // No song: the progress bar runs 0 .. 0.
    dlg.OnTimer(CSongListDlg::kTimerId);
    EXPECT_EQ(dlg.Progress().GetRangeMax(), 0);
    EXPECT_EQ(dlg.Progress().GetPos(), 0);
    CSongListDlg small;
    small.UseLibrary(Songs(7));
    ASSERT_TRUE(small.Create());
    // Seven songs fit on one page, so there is nowhere to turn to and the start stays at 0.
    small.OnCommand(CSongListDlg::IDC_LIBRARY_NEXT);
    EXPECT_EQ(small.LibraryStart(), 0);
    EXPECT_EQ(small.LibraryPage(), 1);
}

TEST_F(JukeboxTest, ClicksCtrlClicksAndSelectAllChooseSongs) {
    Open(3);
    ClickRow(1);
    EXPECT_EQ(dlg.ChosenLibrary(), (std::vector<int32_t>{101}));
    ClickRow(0);
    EXPECT_EQ(dlg.ChosenLibrary(), (std::vector<int32_t>{100}));
    ClickRow(2, true);
    EXPECT_EQ(dlg.Button(CSongListDlg::IDC_ALL_LIBRARY).GetCheck(), 0);
    ClickRow(1, true);
    // Choices keep the order of the clicks, not that of the rows: 100, then 102, then 101.
    EXPECT_EQ(dlg.ChosenLibrary(), (std::vector<int32_t>{100, 102, 101}));
    EXPECT_EQ(dlg.Button(CSongListDlg::IDC_ALL_LIBRARY).GetCheck(), 1) << "every song chosen";
    // The box off: nothing chosen, no row selected; on: all, in library order.
    ClickControl(dlg, CSongListDlg::IDC_ALL_LIBRARY);
    EXPECT_TRUE(dlg.ChosenLibrary().empty());
    EXPECT_EQ(dlg.LibraryList().GetItemState(0) & COwnerDrawList::LVIS_SELECTED, 0u);
    ClickControl(dlg, CSongListDlg::IDC_ALL_LIBRARY);
    EXPECT_EQ(dlg.ChosenLibrary(), (std::vector<int32_t>{100, 101, 102}));
}

TEST_F(JukeboxTest, AddingFifteenShowsTheFirstElevenOfTwoPages) {
    Open(20);
    ClickControl(dlg, CSongListDlg::IDC_ALL_LIBRARY); // ticked: every song chosen
    ASSERT_EQ(dlg.ChosenLibrary().size(), 20u);
    // Queued beforehand to show that adding appends: 1 + 20 makes 21 entries.
    core->AddToPlaylist(7);
    dlg.OnCommand(CSongListDlg::IDC_ADD);
    EXPECT_EQ(core->GetPlaylistCount(), 21);
    EXPECT_EQ(dlg.PlaylistPage(), 1);
    EXPECT_EQ(dlg.PlaylistPages(), 2);
    EXPECT_EQ(dlg.PlaylistList().GetItemText(0, 0), "001");
    EXPECT_EQ(dlg.PlaylistList().GetItemText(10, 0), "011");
    dlg.OnCommand(CSongListDlg::IDC_PLAYLIST_NEXT);
    // The playlist is held to a full last page too: 21 - 11 = 10, so entry 011 shows on both
    // pages.
    EXPECT_EQ(dlg.PlaylistStart(), 10);
    EXPECT_EQ(dlg.PlaylistList().GetItemText(0, 0), "011");
    EXPECT_EQ(dlg.PlaylistList().GetItemCount(), 11);
}

TEST_F(JukeboxTest, PlayingFromTheLibraryReplacesThePlaylist) {
    Open(5);
    frame.answer = 1; // the coupon box confirmed
    core->AddToPlaylist(200);
    // Row 3 is clicked before row 1, so 103 is the first choice although 101 stands higher in the
    // list. Playing drops the queued 200 and keeps 103 alone.
    ClickRow(3);
    ClickRow(1, true);
    dlg.OnCommand(CSongListDlg::IDC_PLAY);
    EXPECT_EQ(core->GetPlaylistCount(), 1);
    EXPECT_EQ(core->GetPlaylistEntry(0), 103);
    EXPECT_EQ(Requests(), (std::vector<uint32_t>{103}));
    EXPECT_FALSE(dlg.IsWindowVisible()) << "hidden once asked";
    // The playlist view plays its first chosen song; nothing chosen, nothing played.
    dlg.Show();
    dlg.OnCommand(CSongListDlg::IDC_PLAYLIST_TAB);
    EXPECT_EQ(dlg.GetView(), 1u);
    EXPECT_FALSE(dlg.LibraryList().IsVisible());
    EXPECT_TRUE(dlg.Progress().IsVisible());
    dlg.OnCommand(CSongListDlg::IDC_PLAY);
    EXPECT_EQ(Requests().size(), 1u);
    ClickRow(0);
    dlg.OnCommand(CSongListDlg::IDC_PLAY);
    EXPECT_EQ(Requests(), (std::vector<uint32_t>{103, 103}));
    // The playing song is highlighted on its page.
    core->StartSong(103);
    EXPECT_EQ(dlg.PlaylistList().GetHighlightItem(), 0);
}

// Every length shows whole in its 45-pixel column, measured at the font it is drawn with.
TEST_F(JukeboxTest, LengthsFitTheirColumn) {
    CSongMgr songs;
    // Seconds: 599 is 9 * 60 + 59 and 3599 is 59 * 60 + 59, the widest minutes and seconds
    // expected below.
    const uint32_t lengths[] = {24, 0, 599, 3599};
    songs.KeyboardRecords().resize(4);
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        SongRecord& record = songs.KeyboardRecords()[i];
        record.SetFileName("vktm0001.vkm");
        record.SetSongName(plat::Gbk("节拍练习节拍练习节拍练习节拍练习节拍练习"));
        std::memcpy(record.bytes + SongRecord::kSongLengthOffset, &lengths[i], 4);
    }
    dlg.UseLibrary({0, 1, 2, 3});
    ASSERT_TRUE(dlg.Create());
    dlg.Show();
    plat::canvas::RecordingCanvas canvas(CSongListDlg::kWidth, CSongListDlg::kHeight);
    dlg.Render(canvas);
    const int left = 10 + 42 + 149; // the column's place in the dialog
    std::vector<std::string> shown;
    // Keeps only text drawn at or below the list's top that starts inside the length column, x
    // from 201 up to 246.
    for (const auto& op : canvas.ops) {
        if (op.kind != plat::canvas::RecordingCanvas::Op::Text || op.rect.y < 87 ||
            op.rect.x < left || op.rect.x >= left + 45) {
            continue;
        }
        shown.push_back(op.text);
        EXPECT_LE(op.rect.x + op.rect.w, left + 45) << op.text;
        // The rectangle fitting the column is not enough; the text must also fit the rectangle, or
        // its end would be lost.
        EXPECT_LE(plat::canvas::TextWidth(op.text, op.style), op.rect.w) << op.text;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{plat::Gbk("00′24″"), plat::Gbk("00′00″"),
                                               plat::Gbk("09′59″"), plat::Gbk("59′59″")}));
}

// Song 9's chart name gives it the music "music\vktm0009.ogg", one second long, on the
// loopback output; no chart lies beside it.
class SongWithoutDanceTest : public JukeboxTest {
protected:
    // The sound system is initialised before the channels are created on it, and the records are
    // resized to 11 so that indices 9 and 10 exist.
    void SetUp() override {
        JukeboxTest::SetUp();
        plat::audio::InitOptions options;
        options.output = plat::audio::Output::Loopback;
        music.Init(options);
        sound.CreateChannels();
        makesong::SongParams params;
        params.seconds = 1.0;
        std::filesystem::create_directory("music");
        ASSERT_TRUE(makesong::WriteSong("music/vktm0009.ogg", params));
        songs.KeyboardRecords().resize(11);
        songs.KeyboardRecords()[9].SetFileName("vktm0009K.gn");
        songs.KeyboardRecords()[10].SetFileName("vktm0010.vkm"); // no music
    }
    // 3805 granting a song with a chart header that passes no check.
    static CMsg Granted(uint32_t song = 9) {
        CMsg msg;
        msg.ID(3805) << int32_t{0} << song;
        const std::vector<uint8_t> blocks(84 + 8 + 512, 0);
        msg.WriteData(blocks.data(), blocks.size());
        return msg;
    }
    bool Playing() const { return sound.songHandle->IsPlaying(); }
    bool Paused() const {
        // Starts false, so a query that leaves it untouched reads as not paused.
        bool paused = false;
        sound.songHandle->channel.GetPaused(&paused);
        return paused;
    }
    // Pulls stereo blocks of 1024 frames and throws the samples away. The time is rounded up to
    // whole blocks: 0.5 s is 22050 frames, so 22 blocks or 22528 frames are mixed.
    void Mix(double seconds) {
        std::vector<float> block(2 * 1024);
        for (int frames = static_cast<int>(seconds * 44100); frames > 0; frames -= 1024) {
            music.GetSystem()->RenderLoopback(block.data(), 1024);
        }
    }
    // Members are destroyed in reverse order, so the sound manager goes before the music it was
    // set up on, and both go before the inherited dialog.
    CSysMusic music;
    CSoundMgr sound;
    CSongMgr songs;
};

TEST_F(SongWithoutDanceTest, ItsMusicPausesStopsAndEndsIntoTheNextSong) {
    Road();
    Open(2);
    core->AddToPlaylist(9);
    core->AddToPlaylist(10);
    Push(Granted());
    Tick();
    ASSERT_EQ(core->GetCurrentSongId(), 9);
    EXPECT_EQ(core->GetDanceMode(), 1) << "no dance";
    ASSERT_TRUE(Playing());
    // The menu's pause and play.
    core->TogglePause();
    EXPECT_TRUE(Paused());
    core->TogglePause();
    EXPECT_FALSE(Paused());
    // The jukebox's stop.
    dlg.OnCommand(CSongListDlg::IDC_PLAYLIST_TAB);
    ClickControl(dlg, CSongListDlg::IDC_STOP);
    EXPECT_FALSE(Playing());
    // Longer than the one-second song, so a song that had not really stopped would reach its end
    // here and ask for the next.
    Mix(1.5);
    Tick();
    EXPECT_TRUE(Requests().empty()) << "a stopped song asks for no other";
    // Granted again and heard to its end: the next entry, once.
    Push(Granted());
    Tick();
    ASSERT_TRUE(Playing());
    // Only half the song is heard, so no request may go out yet; the further second below carries
    // it past the end.
    Mix(0.5);
    Tick();
    EXPECT_TRUE(Requests().empty());
    Mix(1.0);
    EXPECT_TRUE(test::WaitFor([&] {
        Tick();
        return !Requests().empty();
    }));
    // One more tick after the request shows that the end is acted on once.
    Tick();
    EXPECT_EQ(Requests(), (std::vector<uint32_t>{10}));
    // Song 10 has neither a dance nor music: the song error, and the playlist waits.
    frame.boxes.clear();
    Push(Granted(10));
    Tick();
    // The second tick would bring up a repeated error box or a further request, if there were one.
    Tick();
    EXPECT_EQ(frame.boxes, (std::vector<std::string>{comptest::Gbk("歌曲错误，无法播放")}));
    EXPECT_EQ(Requests().size(), 1u);
}

} // namespace
