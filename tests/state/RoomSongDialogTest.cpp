// The song selection dialog over the room: the browser (pages, tabs, random rows, MoveUp
// and drum songs, flags, preview, wheel, pop-up menus), the confirmation's messages, the
// own song list and the option pickers.
#include <cstdlib>
#include <fstream>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "platform/text/Gbk.h"
#include "tests/state/RoomDialogFixture.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"

namespace roomtest {
namespace {

// Drives the song dialog through clicks, wheel steps, keys and delivered messages, then checks its
// labels, its getters, the room model and the messages sent. A test sets the room fields first,
// because the dialog takes its opening tab, page, row and options from them; then it enters the
// room with a kind that decides which songs and scenes are offered, and opens the dialog. The room
// model outlives the state, so a test that enters twice resets the state in between and sets again
// the room fields it relies on. The helpers here read control texts, pictures and sent fields
// back.
class SongDlgTest : public DialogWorld {
protected:
    std::string Row(int r) const { return Text(Named("musicSel_%d", r).c_str()); }
    // The picture a window shows (0: none).
    static uint32_t Picture(const char* name) {
        // A missing control and one that is not a static both give null from the cast, so either
        // case reads as 0, the same as a window without a picture.
        auto* c = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl(name));
        Ctl2D::CEftAnimation* bg = c != nullptr ? c->GetBackground() : nullptr;
        return bg != nullptr && !bg->GetFrames().empty() ? bg->GetFrames().front() : 0;
    }
    static std::string Named(const char* format, int n) {
        char name[32];
        std::snprintf(name, sizeof name, format, n);
        return name;
    }
    // The fields of the last message of an id, read back.
    template <class... T> void ReadSent(uint16_t id, T&... fields) {
        // The argument types must match the message's fields in order and size, since they decide
        // how many bytes each read takes. A failed assertion leaves only this helper: the caller
        // goes on with its variables unchanged, which is why callers start them at values they
        // don't expect, such as 9 or 99.
        const CMsg* sent = LastSent(id);
        ASSERT_NE(sent, nullptr) << id;
        // Reading works on a copy, so the recorded message stays whole for later checks such as
        // its body size. The reads come after Clear and rely on it keeping the body.
        CMsg copy = *sent;
        copy.Clear();
        (copy >> ... >> fields);
    }
};

// Lists run backwards at fourteen rows a page: a row shows entry 14 - page start - row. Row 13 of
// the first page is entry 1, Song02, and row 0 of the second is 14 - 14 - 0 = 0, Song01. Titles
// count from 1, entries from 0.
TEST_F(SongDlgTest, FifteenSongsOnTwoPagesFromTheLastEntry) {
    room->songId = 14; // the last entry: page 1, row 0
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Row(0), " Song15");
    EXPECT_EQ(Row(13), " Song02");
    EXPECT_EQ(Text("PageInfo"), "01 / 02");
    EXPECT_EQ(Text("musiclev_0"), "01"); // level of easy: 15 % 5 + 1
    EXPECT_EQ(Text("musictime_0"), "02′05″");
    EXPECT_EQ(dlg->CurMusic(), 14);
    EXPECT_EQ(Text("music_producer"), "Maker");
    EXPECT_EQ(Text("music_time"), "128");
    EXPECT_NE(Picture("disk"), 0u) << "the sample song's icon";
    Click("btright");
    EXPECT_EQ(Row(0), " Song01");
    EXPECT_EQ(Row(1), "");
    EXPECT_FALSE(Enabled("musicSel_1"));
    EXPECT_EQ(Text("PageInfo"), "02 / 02");
    EXPECT_EQ(dlg->CurMusic(), 14) << "a page step leaves the song shown";
    Click("btright");
    EXPECT_EQ(dlg->PageStart(), 14) << "no page beyond the list";
    // The first click returns from page start 14 to 0; the second finds no earlier page and must
    // leave it at 0.
    Click("btleft");
    Click("btleft");
    EXPECT_EQ(dlg->PageStart(), 0);

    // The item rule per tab: the own list from its first entry, the others backwards.
    const struct {
        int tab;
        std::vector<std::string> rows;
    } tabs[] = {
        {2, {" Song06", " Song10"}},
        {3, {" Song04", " Song01"}},
        {4, {" Song02", ""}},
        {5, {" Song03", ""}},
    };
    Msg own(3020);
    // A count comes first, then the song ids. The low 24 bits are the entry, so 0x1000005 is entry
    // 5, shown as Song06.
    own << uint32_t{2} << uint32_t{0x1000005} << uint32_t{0x1000009};
    Deliver(own);
    for (const auto& t : tabs) {
        Click(Named("musictype_%d", t.tab));
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            EXPECT_EQ(Row(static_cast<int>(r)), t.rows[r]) << "tab " << t.tab << " row " << r;
        }
    }
    Click("musictype_3");
    EXPECT_TRUE(Shown("new0"));
    EXPECT_FALSE(Shown("hot0"));
}

// The stored row 9 and page start 28 must be dropped as well, because they don't fit a list of
// three songs. Row 0 then shows the last offered entry, 12, as Song13.
TEST_F(SongDlgTest, ARoomSongTheServerDoesNotOfferOpensPageOneRowZero) {
    room->songId = 3; // kind 2 offers 5, 9 and 12
    room->songDlgRow = 9;
    room->songDlgPageStart = 28;
    EnterAsOwner(2);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->PageStart(), 0);
    EXPECT_EQ(dlg->SelRow(), 0);
    EXPECT_EQ(Row(0), " Song13");
    EXPECT_TRUE(Checked("musicSel_0"));
    EXPECT_EQ(Text("PageInfo"), "01 / 01");
}

// Kind 1 offers no hard level, so its random tab has one row fewer than that of kind 0.
TEST_F(SongDlgTest, ModeOneOpensOnTheRandomTabWithRowsByTheFlags) {
    for (uint16_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        room->mode = 1;
        EnterAsOwner(kind);
        CMusicSelDlg* dlg = OpenSongDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->MusicType(), 1);
        for (int t = 0; t < CMusicSelDlg::kTabs; ++t) {
            EXPECT_EQ(Enabled(Named("musictype_%d", t)), t == 1) << t;
        }
        EXPECT_EQ(Row(0), " 随机难度 Easy");
        EXPECT_EQ(Row(1), " 随机难度 Normal");
        EXPECT_EQ(Row(2), kind == 0 ? " 随机难度 Hard" : "") << "hard allowed only on kind 0";
        EXPECT_EQ(Row(3), "");
        // Enabled flags are applied in the frame step, so one frame has to pass before they are
        // read.
        Frame();
        EXPECT_EQ(Enabled("musicSel_2"), kind == 0);
        EXPECT_EQ(Text("music_producer"), "随机");
        EXPECT_NE(Picture("disk"), 0u) << "Music\\Icons\\random.png";
        EXPECT_NE(Picture("musicname"), 0u);
        // Ends this room state so that the next kind can enter with a fresh one.
        state.reset();
    }
}

// Sub mode 3 fills the browser with the MoveUp songs, entries 16 and 15, and sub mode 4 with the
// drum songs, entries 18 and 17. Both replace the normal lists, and in MoveUp tabs 4 and 5 are
// switched off.
TEST_F(SongDlgTest, MoveUpAndDrumSongs) {
    room->subMode = 3;
    EnterAsOwner(1);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(Enabled("musictype_4"));
    EXPECT_FALSE(Enabled("musictype_5"));
    EXPECT_TRUE(Shown("winmoveup"));
    EXPECT_FALSE(Shown("winnormal"));
    EXPECT_EQ(Row(0), " Song17");
    EXPECT_EQ(Row(1), " Song16");
    EXPECT_FALSE(Enabled("moveupnormal")) << "MoveUp's second level goes with hard";
    state.reset();
    EnterAsOwner(3); // the same songs with hard
    dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    // Choosing the second level changes the difficulty to 1, yet the row keeps the level number of
    // the first.
    Click("moveupnormal");
    EXPECT_EQ(dlg->Difficulty(), 1);
    EXPECT_EQ(Text("musiclev_0"), "03") << "tab 0 shows the first difficulty: 17 % 5 + 1";
    EXPECT_TRUE(Shown("teammode11_hard"));
    EXPECT_TRUE(Shown("new1")) << "song 16 carries the new flag";
    state.reset();

    room->subMode = 4;
    EnterAsOwner(1);
    dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Row(0), " Song19");
    Frame();
    EXPECT_TRUE(Enabled("easy"));
    EXPECT_FALSE(Enabled("normal"));
    EXPECT_FALSE(Enabled("hard"));
    // Drum songs have one difficulty range, so the random tab holds a single row.
    Click("musictype_1");
    EXPECT_EQ(Row(0), " 随机难度 1-5");
    EXPECT_EQ(Row(1), "");
    Click("musictype_3");
    EXPECT_EQ(Row(0), " Song18") << "the drum new list";
}

TEST_F(SongDlgTest, FlagsAreAppliedEveryFrame) {
    EnterAsOwner(1); // no hard
    OpenSongDialog();
    Frame();
    EXPECT_FALSE(Enabled("hard"));
    // Switches the button on behind the dialog's back; the next frame must switch it off again,
    // which setting the flag once at opening would not do.
    g_pZorUIMgr->FindControl("hard")->SetEnabled(true);
    Frame();
    EXPECT_FALSE(Enabled("hard"));
    EXPECT_TRUE(Enabled("normal"));
}

// The start counter is what matters here, so the preview files need only exist; their content is a
// single letter. A new choice starts the wait, and it replaces the wait for the song shown at
// opening: only p14 is ever started.
TEST_F(SongDlgTest, PreviewStartsOneSecondAfterAChoice) {
    std::filesystem::create_directories("music/exper");
    for (const char* name : {"music/exper/p15.ogg", "music/exper/p14.ogg"}) {
        std::ofstream(name) << "x";
    }
    room->songId = 14;
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    Click("musicSel_1"); // Song14
    // 600 ms is still short of the one-second wait; the second step brings it to 1200 ms and over
    // the limit.
    Frame(600);
    EXPECT_EQ(dlg->PreviewStarts(), 0);
    Frame(600);
    EXPECT_EQ(dlg->PreviewStarts(), 1);
    EXPECT_EQ(dlg->PreviewPath(), "music\\exper\\p14.ogg");
    // Clicking the chosen row again clears the wait, so the 1200 ms that follow start nothing.
    Click("musicSel_1");
    EXPECT_EQ(dlg->SelectTime(), CMusicSelDlg::kNoPreview) << "the same row shows nothing new";
    Frame(1200);
    EXPECT_EQ(dlg->PreviewStarts(), 1);
    Click("musicSel_2"); // Song13: no file, silent
    Frame(1200);
    EXPECT_EQ(dlg->PreviewStarts(), 1);
    Click("musictype_1");
    Frame(1200);
    EXPECT_EQ(dlg->PreviewStarts(), 1) << "never on the random tab";
}

TEST_F(SongDlgTest, WheelMovesRowsNeverPages) {
    room->songId = 14;
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    test::Wheel(*ui, -1);
    EXPECT_EQ(dlg->SelRow(), 1);
    EXPECT_TRUE(Checked("musicSel_1"));
    test::Wheel(*ui, 1);
    // The second upward step meets row 0 and must stop there instead of turning the page.
    test::Wheel(*ui, 1);
    EXPECT_EQ(dlg->SelRow(), 0);
    EXPECT_EQ(dlg->PageStart(), 0);
    Click("btright");
    Click("musicSel_0");
    test::Wheel(*ui, -1); // row 1 is disabled: back to row 0, which is chosen
    EXPECT_EQ(dlg->SelRow(), 0);
    EXPECT_EQ(dlg->PageStart(), 14);
}

// The menu depends on the tab: list tabs offer adding, the own list offers deleting and the random
// tab has neither. The own list is given one song so that its first row can be pressed.
TEST_F(SongDlgTest, RightPressOpensTheMenuOfTheTab) {
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog({0x1000005});
    ASSERT_NE(dlg, nullptr);
    const struct {
        int tab;
        bool add, del;
    } cases[] = {{0, true, false}, {2, false, true}, {1, false, false}, {3, true, false}};
    for (const auto& c : cases) {
        // Both menus are hidden before each case; otherwise one left open by the case before could
        // make the check pass or fail wrongly.
        g_pZorUIMgr->FindControl("Pop_Add")->SetVisible(false);
        g_pZorUIMgr->FindControl("Pop_Del")->SetVisible(false);
        Click(Named("musictype_%d", c.tab));
        ASSERT_TRUE(test::Press(*ui, "musicSel_0", 4));
        EXPECT_EQ(Shown("Pop_Add"), c.add) << c.tab;
        EXPECT_EQ(Shown("Pop_Del"), c.del) << c.tab;
    }
}

// Confirming sends the options first and the song last. Word 3025 is twice the formation plus the
// random flag: formation 2 with the flag gives 2 * 2 + 1 = 5. In kind 2, entry 12 stands at
// position 2 of the list 5, 9, 12, and the message has to carry 12.
TEST_F(SongDlgTest, ConfirmationSendsTheChoiceInOrder) {
    const struct {
        const char* what;
        uint16_t kind;
        int tab;
        uint8_t speedLocal;
        uint32_t formation;
        uint8_t randomFormation;
        uint32_t song; // 0: no 4000 from the dialog
        uint32_t word3025;
    } cases[] = {
        {"tab 0 sends the entry, not the position", 2, 0, 0, 1, 0, 0x100000C, 2},
        {"speed changed locally: the room keeps it", 2, 0, 1, 2, 1, 0x100000C, 5},
        {"a kind without lists sends no song", 6, 0, 0, 0, 0, 0, 0},
        {"an empty new-song tab sends no song", 2, 3, 0, 0, 0, 0, 0},
        {"the random tab draws through the room model", 2, 1, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        room->optionWord = c.formation;
        room->optionBit = c.randomFormation;
        room->roomKind = 7;
        room->speedChangedLocally = c.speedLocal;
        room->songDlgTab = static_cast<uint8_t>(c.tab);
        room->songId = 12;
        room->sceneId = 3;
        room->sceneByte = 0;
        EnterAsOwner(c.kind);
        CMusicSelDlg* dlg = OpenSongDialog();
        ASSERT_NE(dlg, nullptr);
        // Drops what entering and opening sent, so the list checked below holds only what the
        // click on ok causes.
        ClearSent();
        // The random tab draws its song on confirmation; the seed makes that draw repeatable.
        std::srand(5);
        Click("ok");
        const std::vector<uint16_t> want =
            c.song != 0 || c.tab == 1 ? std::vector<uint16_t>{3025, 4002, 4006, 3027, 4000}
                                      : std::vector<uint16_t>{3025, 4002, 4006, 3027};
        EXPECT_EQ(SentIds(), want);
        uint32_t word = 99;
        ReadSent(3025, word);
        EXPECT_EQ(word, c.word3025);
        uint32_t places = 99;
        ReadSent(3027, places);
        EXPECT_EQ(places, 10u);
        uint8_t mode = 9, sub = 9, zero = 9, show = 9;
        ReadSent(4006, mode, sub, zero, show);
        EXPECT_EQ(zero, 0);
        if (c.song != 0) {
            uint32_t id = 0, tail = 0;
            uint8_t difficulty = 9, speed = 9;
            ReadSent(4000, id, difficulty, speed, tail);
            // Four bytes of song id, one each of difficulty and speed, and a four-byte tail make
            // 10. The random pick's form below has 7, which tells the two apart.
            EXPECT_EQ(LastSent(4000)->Body().size(), 10u);
            EXPECT_EQ(id, c.song);
            EXPECT_EQ(difficulty, 0);
            EXPECT_EQ(speed, 3);
            EXPECT_EQ(tail, 255u);
            // The room keeps the plain entry without the high byte: 0x100000C becomes 12.
            EXPECT_EQ(room->songId, c.song & 0xFFFFFFu);
            // The room kind started at 7. It takes the confirmed speed, 3, unless the speed was
            // changed locally; the message carries 3 either way.
            EXPECT_EQ(room->roomKind, c.speedLocal != 0 ? 7 : 3);
        }
        if (c.tab == 1) {
            ASSERT_NE(LastSent(4000), nullptr);
            EXPECT_EQ(LastSent(4000)->Body().size(), 7u) << "the random pick's form";
            EXPECT_EQ(room->levelFilter, dlg->SelRow());
        }
        EXPECT_EQ(room->songDlgTab, c.tab);
        EXPECT_EQ(room->sceneId, 3u);
        // The dialog is deleted once its closing frames have run, so dlg must not be used after
        // this call.
        CloseFrames();
        EXPECT_EQ(SongDialog(), nullptr) << "closed and deleted";
        state.reset();
    }
}

// The level the room plays wins over the last one chosen in the dialog, and picking another row
// must not reset it to easy.
TEST_F(SongDlgTest, AHardRoomOpensOnHardAndASongPickKeepsIt) {
    room->songId = 14;
    room->songLevel = 2;        // what the room plays
    room->songDlgDifficulty = 0; // the last choice made in the dialog
    EnterAsOwner(0);
    ASSERT_NE(OpenSongDialog(), nullptr);
    EXPECT_TRUE(Checked("hard"));
    EXPECT_FALSE(Checked("easy"));
    EXPECT_EQ(Text("musiclev_0"), "07") << "the level of hard: 15 % 5 + 1 + 6";
    Click("musicSel_1");
    ClearSent();
    Click("ok");
    uint32_t id = 0, tail = 0;
    uint8_t difficulty = 9, speed = 9;
    ReadSent(4000, id, difficulty, speed, tail);
    EXPECT_EQ(difficulty, 2);
}

// Entry 3 is left out because kind 1 does not offer it. The rest keep the order of the message,
// and a MoveUp or drum song is also entered in the list of its own kind.
TEST_F(SongDlgTest, OwnListKeepsOfferedSongsInEveryListThatHoldsThem) {
    EnterAsOwner(1);
    CMusicSelDlg* dlg = OpenSongDialog({0x100000F, 0x1000011, 0x1000003});
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->OwnList(), (std::vector<int32_t>{15, 17}));
    EXPECT_EQ(dlg->OwnMoveUpList(), (std::vector<int32_t>{15}));
    EXPECT_EQ(dlg->OwnDrumList(), (std::vector<int32_t>{17}));

    ClearSent();
    const struct {
        uint16_t id;
        // Result 0 is the only success here: after it the dialog asks for the own list again with
        // 3019. Both 1 and -1 count as failures and send nothing.
        int32_t result;
        bool asks;
    } acks[] = {{3016, 0, true}, {3016, 1, false}, {3018, 0, true}, {3018, -1, false}};
    for (const auto& a : acks) {
        Msg m(a.id);
        m << a.result;
        Deliver(m);
        EXPECT_EQ(LastSent(3019) != nullptr, a.asks) << a.id << " " << a.result;
        ClearSent();
    }

    Click("musictype_2");
    EXPECT_FALSE(Enabled("musicSel_5")) << "beyond the own list of two";
    ASSERT_TRUE(test::Press(*ui, "musicSel_1", 4)); // the menu of the own list
    Click("Pop_DelButton");
    uint32_t id = 0;
    // The own list runs forwards, so row 1 is its second entry, 17. The message puts the high byte
    // back: 0x1000011.
    ReadSent(3017, id);
    EXPECT_EQ(id, 0x1000011u);
}

// With no song to choose, ok is disabled, so an empty choice can't be confirmed.
TEST_F(SongDlgTest, EmptyOwnListShowsNothingAndDisablesOk) {
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    Click("musictype_2");
    EXPECT_EQ(dlg->NoMusic(), 1);
    EXPECT_FALSE(Enabled("ok"));
    EXPECT_EQ(Text("music_producer"), "");
    EXPECT_NE(Picture("disk"), 0u) << "Music\\Icons\\none.png";
}

// Stepping never lands on 3, 6, 7 or 11: going forward, 2 leads to 4, 5 to 8 and 10 to 0, and
// going back skips the same ones. A room can still start on such an index, so each needs a way out
// in both directions, as 6 goes to 8 or 5.
TEST(SongDialogModes, GameModeCycleFromEveryIndex) {
    const struct {
        uint8_t index, next, previous;
    } cases[] = {{0, 1, 10}, {1, 2, 0},  {2, 4, 1},  {3, 4, 2},  {4, 5, 2},  {5, 8, 4},
                 {6, 8, 5},  {7, 8, 5},  {8, 9, 5},  {9, 10, 8}, {10, 0, 9}, {11, 0, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(CMusicSelDlg::NextGameMode(c.index, true), c.next) << int{c.index};
        EXPECT_EQ(CMusicSelDlg::NextGameMode(c.index, false), c.previous) << int{c.index};
    }
    EXPECT_EQ(CMusicSelDlg::GameModeIndex(0, 1, 1), 7);
    EXPECT_EQ(CMusicSelDlg::GameModeIndex(2, 1, 0), 6);
    EXPECT_EQ(CMusicSelDlg::GameModeIndex(6, 0, 0), 9);
    EXPECT_EQ(CMusicSelDlg::GameModeIndex(0, 4, 0), 11);
}

// Mode 1 forces the random tab, so the place in the normal list is parked in the room and put back
// on leaving. Entry 10 of fifteen stands at 14 - 10 = 4, and the parked row is page start 0 plus
// 4.
TEST_F(SongDlgTest, ModeOneAndMoveUpParkAndRestoreTheBrowser) {
    room->songId = 10; // position 10: q = 4, page 1, row 4
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->SelRow(), 4);
    Click("teammodenext"); // 0 -> 1
    EXPECT_EQ(dlg->Mode(), 1);
    EXPECT_EQ(dlg->MusicType(), 1);
    EXPECT_FALSE(Enabled("musictype_0"));
    EXPECT_EQ(Row(0), " 随机难度 Easy");
    EXPECT_EQ(room->songDlgAbsoluteRow, 4);
    Click("teammodenext"); // 1 -> 2
    EXPECT_EQ(dlg->Mode(), 2);
    EXPECT_EQ(dlg->MusicType(), 0);
    EXPECT_EQ(dlg->PageStart(), 0);
    EXPECT_EQ(dlg->SelRow(), 4);
    EXPECT_TRUE(Enabled("musictype_3"));
    EXPECT_EQ(Row(4), " Song11");
    state.reset();

    room->mode = 6; // index 9
    room->songId = 0; // page 2, row 0
    EnterAsOwner(0);
    dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->TeamModeIndex(), 9);
    Click("teammodenext"); // 9 -> 10
    EXPECT_EQ(dlg->SubMode(), 3);
    EXPECT_FALSE(Enabled("musictype_4"));
    EXPECT_FALSE(Enabled("musictype_5"));
    EXPECT_TRUE(Shown("winmoveup"));
    Click("teammodenext"); // 10 -> 0
    EXPECT_EQ(dlg->SubMode(), 0);
    // Coming back from MoveUp, the browser stands on the first row of the first page, Song15, not
    // on the page of song 0 that it opened with.
    EXPECT_EQ(dlg->PageStart(), 0);
    EXPECT_EQ(dlg->SelRow(), 0);
    EXPECT_EQ(Row(0), " Song15");
    EXPECT_TRUE(Enabled("musictype_5"));
    EXPECT_TRUE(Shown("teammode1"));
}

// Both pickers are rings. The formation has positions 0 to 2 and a random entry at 3, which draws
// a real formation below 3 and sets the flag. The spectator count runs from 0 to 10, so 10 is
// followed by 0 and 0 is preceded by 10.
TEST_F(SongDlgTest, FormationAndSpectatorPlaces) {
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    std::srand(3);
    Click("dancemodepre"); // 0 -> random
    EXPECT_EQ(dlg->FormationPos(), 3);
    EXPECT_EQ(dlg->RandomFormation(), 1);
    EXPECT_LT(dlg->Formation(), 3u);
    EXPECT_TRUE(Shown("formation4"));
    Click("dancemodenext"); // -> 0
    EXPECT_EQ(dlg->Formation(), 0u);
    EXPECT_EQ(dlg->RandomFormation(), 0);

    EXPECT_EQ(dlg->LookerNum(), 10);
    Click("lookernumnext");
    EXPECT_EQ(dlg->LookerNum(), 0);
    Click("lookernumnext");
    EXPECT_EQ(dlg->LookerNum(), 1);
    Click("lookernumpre");
    Click("lookernumpre");
    EXPECT_EQ(dlg->LookerNum(), 10);
    Click("lookernumpre");
    EXPECT_EQ(dlg->LookerNum(), 9);
    EXPECT_EQ(Text("lookernum"), "9");
}

// The expected scene is worked out by repeating the dialog's draws in the same order: first a roll
// below 100, then a pick. Rolls 0 to 17 take the special list, the others the plain one. A pick of
// 5 from the plain list gives 5 % 3 = 2, which is scene 7.
TEST_F(SongDlgTest, RandomSceneDrawsBySixPlayersInACoupleRoom) {
    for (int p = 1; p < 6; ++p) {
        Seat(p, {Named("p%d", p).c_str()});
    }
    room->mode = 2;
    EnterAsOwner(0);
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(room->GetPlayerCount(), 6);
    const std::vector<uint32_t> scenes = {0, 3, 7}, special = {20};
    int fromSpecial = 0, fromPlain = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        std::srand(seed);
        const int roll = std::rand() % 100;
        const auto pick = static_cast<std::size_t>(std::rand());
        const uint32_t want = roll <= 17 ? special[pick % 1] : scenes[pick % 3];
        (roll <= 17 ? fromSpecial : fromPlain)++;
        std::srand(seed);
        // Returns to the first entry, since a step back reaches the random entry only from there.
        while (dlg->ScenePos() != 0) {
            Click("scenenext");
        }
        // Seeded again right before the click, because the steps above may pass the random entry
        // and use up numbers.
        std::srand(seed);
        Click("scenepre"); // 0 -> the random entry
        EXPECT_EQ(dlg->RandomScene(), 1);
        EXPECT_EQ(dlg->Scene(), want) << seed;
    }
    // Makes sure the 120 seeds reached both lists; with one left out, half of the rule would go
    // untested.
    EXPECT_GT(fromSpecial, 0);
    EXPECT_GT(fromPlain, 0);
    EXPECT_EQ(Text("scenename"), "随机场景");
    Click("scenenext"); // -> scene 0
    EXPECT_EQ(dlg->Scene(), 0u);
    EXPECT_EQ(Text("scenename"), "步行街");
}

// With no special scenes, a roll that would pick one must fall back to the plain list, here just
// scene 1.
TEST_F(SongDlgTest, SceneListsEmptyOrWithoutSpecialScenes) {
    room->sceneId = 4;
    EnterAsOwner(2); // scene 1, no special scenes
    CMusicSelDlg* dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::srand(seed);
        // The clicks alternate between scene and random entry, so the draw is checked only while
        // the random flag is set.
        Click("scenenext");
        if (dlg->RandomScene() != 0) {
            EXPECT_EQ(dlg->Scene(), 1u);
        }
    }
    state.reset();

    room->sceneId = 4;
    room->sceneByte = 0;
    EnterAsOwner(1); // no scenes at all
    dlg = OpenSongDialog();
    ASSERT_NE(dlg, nullptr);
    Click("scenenext");
    // The random entry is then the sole one, at position 0, and stepping stays on it. The message
    // still needs a valid scene, so the room's own scene 4 goes out together with the random flag.
    EXPECT_EQ(dlg->ScenePos(), 0);
    EXPECT_EQ(dlg->RandomScene(), 1);
    EXPECT_EQ(dlg->Scene(), 4u) << "nothing to draw: the room's scene";
    ClearSent();
    Click("ok");
    uint32_t scene = 0;
    uint8_t random = 0;
    ReadSent(4002, scene, random);
    EXPECT_EQ(scene, 4u);
    EXPECT_EQ(random, 1);
}

// The local player first sits on place 1 while place 0 is master, so the song button can't be
// reached.
TEST_F(SongDlgTest, OnlyTheOwnerOpensItAndTheMusicPausesMeanwhile) {
    Seat(1, {"other"});
    room->currentServer = 0;
    room->ownPlace = 1;
    room->masterPlace = 0;
    Enter();
    EXPECT_FALSE(test::Reachable(*ui, "songselect")) << "another player's button";
    EXPECT_EQ(SongDialog(), nullptr);
    state.reset();
    EnterAsOwner(0);
    OpenSongDialog();
    ASSERT_NE(SongDialog(), nullptr);
    EXPECT_EQ(state->popMenuReplaced, 1);
    // Escape must close the dialog just as the buttons do; it is gone only after the closing
    // frames.
    test::PressKey(*ui, test::Key::Escape);
    CloseFrames();
    EXPECT_EQ(SongDialog(), nullptr);
}

} // namespace
} // namespace roomtest
