// The chart tester (state 21) on the sample archive: play before any choice, a chart
// chosen in the chooser and played, a damaged one refused with a box, Cancel, and a layout
// without its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "2DControl/FileOpenDlg.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/fs/Folder.h"
#include "state/play/StateNote.h"
#include "system/ZorException.h"
#include "tests/state/EntryClient.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/chartmaker/ChartWriter.h"

namespace fs = std::filesystem;

namespace {

using entrytest::EntryClient;

// A tutorial chart of four notes at 120 beats a minute.
std::vector<uint8_t> SmallChart() {
    // Parses a text source and builds the chart's bytes from it. Each of the four record lines
    // marks one different column, which gives the four notes the tests count. EXPECT is used
    // because a fatal assertion cannot return from a function with a result.
    chartmaker::ChartSource source;
    std::string error;
    EXPECT_TRUE(chartmaker::ParseChartSource("kind tutorial\ntempo 120\ndifficulty 0\nlast 2\n"
                                             "length 4\nrecord 1 2 1 - - -\n"
                                             "record 1 3 - 1 - -\nrecord 1 4 - - 1 -\n"
                                             "record 1 5 - - - 1\n",
                                             source, error))
        << error;
    return chartmaker::BuildChart(source).file;
}

class ChartTester : public EntryClient {
protected:
    // All paths are relative to the working folder. The sample archive is linked rather than
    // copied, and two charts are written beside it: a good one in music and a damaged one a folder
    // deeper.
    void WriteArchive() override {
        const fs::path sample = fs::path(ZOR_BINARY_DIR) / "sample";
        ASSERT_TRUE(fs::exists(sample / "Datas.sai")) << "build the sample first";
        for (const char* name : {"Datas.sai", "Datas.sac"}) {
            fs::create_symlink(sample / name, name);
        }
        fs::create_directories("music/sub");
        ASSERT_TRUE(chartmaker::WriteBinaryFile("music/t.gn", SmallChart()));
        std::vector<uint8_t> damaged = SmallChart();
        // XOR with a nonzero value is sure to change the byte, while the file keeps its length.
        damaged[damaged.size() / 2] ^= 0x5A; // the payload's checksum no longer holds
        ASSERT_TRUE(chartmaker::WriteBinaryFile("music/sub/bad.gn", damaged));
    }
    void SetUp() override {
        // The base class sets up first, then state 1 must run and the connection must stand before
        // the change to state 21. A fatal failure at any step keeps the test body from running.
        EntryClient::SetUp();
        ASSERT_TRUE(RunningState(1));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(FrameUntil([this] { return net->IsConnected(); }));
        g_pStateMgr->ChangeState(21);
        ASSERT_TRUE(RunningState(21));
        // Fetched only once state 21 runs, since before that the current state is another one. The
        // cast gives null for any other class.
        tester = dynamic_cast<CStateNote*>(g_pStateMgr->GetCurrentState());
        ASSERT_NE(tester, nullptr);
        ASSERT_NE(tester->GetController(), nullptr);
        // Remembered so the tests can check that browsing and loading leave the process in the
        // same folder.
        cwd = plat::CurrentFolder();
    }
    CNewNote* Note() { return tester->GetController()->GetNote(); }
    // Opens the chooser and waits until it takes input.
    CFileOpenDlg* OpenChooser() {
        Click("LoadButton");
        CFileOpenDlg* dlg = tester->GetFileDialog();
        EXPECT_NE(dlg, nullptr);
        EXPECT_TRUE(FrameUntil([dlg] { return dlg->IsOpened(); }));
        return dlg;
    }
    // Finds the row by its exact text and passes its zero-based index, so the third row is sent as
    // 2. The rows are read anew on each call, which lets a second call see the list of a folder
    // just opened.
    void DoubleClick(CFileOpenDlg* dlg, const std::string& text) {
        const auto rows = dlg->GetRowTexts();
        const auto it = std::find(rows.begin(), rows.end(), text);
        ASSERT_NE(it, rows.end()) << text;
        dlg->OnRowDoubleClick(0, static_cast<uintptr_t>(it - rows.begin()));
    }
    // Runs frames until the tester has let go of the dialog. A pointer from OpenChooser must not
    // be used after this.
    bool ChooserGone() {
        return FrameUntil([this] { return tester->GetFileDialog() == nullptr; });
    }

    CStateNote* tester = nullptr;
    std::string cwd;
};

TEST_F(ChartTester, PlayBeforeAnyChoiceStartsTheEmptyEngine) {
    EXPECT_EQ(Note()->GetNoteCount(), 0u);
    Click("PlayButton");
    // Only leaving the idle state is required here; the frames that follow check that an engine
    // with no notes does not drop the tester out of state 21.
    EXPECT_NE(Note()->GetState(), CNewNote::STATE_IDLE);
    Frames(10);
    EXPECT_TRUE(Running(21));
}

TEST_F(ChartTester, AChosenChartLoadsAndPlaysADamagedOneShowsItsBox) {
    CFileOpenDlg* dlg = OpenChooser();
    ASSERT_NE(dlg, nullptr);
    // The chooser starts in the music folder, while the tester's note folder is the working folder
    // itself.
    EXPECT_EQ(dlg->GetFolder(), cwd + "/music");
    EXPECT_EQ(tester->GetNoteFolder(), cwd);
    DoubleClick(dlg, "t.gn");
    ASSERT_TRUE(ChooserGone());
    EXPECT_EQ(Note()->GetNoteCount(), 4u);
    // The folder is kept relative to the working folder with a closing backslash: cwd/music/t.gn
    // gives "music\".
    EXPECT_EQ(tester->GetChartFolder(), "music\\");
    EXPECT_EQ(BoxType(), -1);
    Click("PlayButton");
    EXPECT_EQ(Note()->GetState(), CNewNote::STATE_PLAYING);
    Frames(5);

    dlg = OpenChooser();
    ASSERT_NE(dlg, nullptr);
    // A folder row ends in a backslash; opening it keeps the chooser up, so the same dialog takes
    // the next double click.
    DoubleClick(dlg, "sub\\");
    DoubleClick(dlg, "bad.gn");
    ASSERT_TRUE(ChooserGone());
    EXPECT_EQ(tester->GetChartFolder(), "music\\sub\\") << "the chosen file's folder";
    EXPECT_EQ(BoxType(), 1);
    EXPECT_NE(BoxText().find("bad.gn"), std::string::npos) << BoxText();
    EXPECT_EQ(Note()->GetNoteCount(), 0u) << "a refused chart leaves the engine empty";
    EXPECT_EQ(plat::CurrentFolder(), cwd);
    // The box must go before the cancel case, which expects no box at all.
    Dismiss();

    dlg = OpenChooser();
    ASSERT_NE(dlg, nullptr);
    dlg->OnCancelClick(0, 0, 0);
    ASSERT_TRUE(ChooserGone());
    EXPECT_EQ(tester->GetChartFolder(), "music\\sub\\") << "a cancel changes nothing";
    EXPECT_EQ(BoxType(), -1);
    Frames(3);
    EXPECT_TRUE(Running(21));
}

// The sample's layouts with a tester screen that lacks "PlayButton".
class ChartTesterWithoutButton : public EntryClient {
protected:
    // Builds an archive from the sample's parts instead of linking the finished one, so that a
    // single layout can be swapped. A fatal failure leaves the archive unwritten.
    void WriteArchive() override {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        test::AddUIFolders(writer, test::SampleUIFolders(true));
        test::AddShopBodies(writer);
        std::vector<makeui::PackedFile> files;
        // Built in place: g++ 12 warns falsely on the concatenation at -O3.
        std::string layouts = ZOR_SOURCE_DIR;
        layouts += "/sample/UI/layouts";
        ASSERT_TRUE(makeui::PackLayouts(layouts, files, error)) << error;
        for (makeui::PackedFile& file : files) {
            // The original tester layout is left out, so the path is added just once, with the
            // replacement below that holds only "LoadButton".
            if (file.path != "ZorGamePlay.xml") {
                writer.AddData("UI\\" + file.path, std::move(file.data));
            }
        }
        writer.AddData("UI\\ZorGamePlay.xml",
                       "<Screen><Button name=\"LoadButton\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" "
                       "bgnormal=\"logindlg\\DlgBtn.an\"/></Screen>");
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
    }
};

TEST_F(ChartTesterWithoutButton, RaisesAtInitialization) {
    ASSERT_TRUE(RunningState(1));
    // The state is made and initialized directly, not through the state manager, so the exception
    // arrives in this try block.
    CStateNote state;
    try {
        state.Initialize();
        // FAIL records the failure and returns; it throws nothing the catch below could take for
        // the expected error.
        FAIL() << "no error raised";
    } catch (const CZorException& e) {
        EXPECT_STREQ(e.what(), "");
    }
    // A failed initialization must leave no controller behind.
    EXPECT_EQ(state.GetController(), nullptr);
}

} // namespace
