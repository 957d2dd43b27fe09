// The file chooser on a temporary tree: what it lists (filter case, "..", GBK names, names
// without a GBK form), entering and leaving folders, typed names with and without the
// default extension, a missing name, Cancel and Esc, and the process folder left alone.
#include "2DControl/FileOpenDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "platform/fs/Folder.h"
#include "platform/text/Gbk.h"
#include "system/File.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace fs = std::filesystem;

namespace {

// Reads a layout from the source tree and turns its UTF-8 into GBK, the form the archive is given.
// The check does not stop the run: a layout that cannot be read is reported with its path and goes
// on as an empty string.
std::string SourceLayout(const char* path) {
    std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts/" + path);
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function. Stream buffer iterators also keep the blanks and line breaks that
    // formatted reading would skip.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << path;
    return plat::Utf8ToGbk(text);
}

class FileChooser : public ::testing::Test {
protected:
    // The archive has to be written before StartArc can open it. The notice layout is packed next
    // to the chooser's because a typed name that is not found brings up a message box. A failed
    // ASSERT here makes googletest skip the test body, while TearDown still runs.
    void SetUp() override {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        writer.AddData("UI\\FileOpenDlg\\FileOpenDlg.xml",
                       SourceLayout("FileOpenDlg/FileOpenDlg.xml"));
        writer.AddData("UI\\logindlg\\NoticeDlg.xml", SourceLayout("logindlg/NoticeDlg.xml"));
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
        // Creates music as well, since parent folders are made on the way.
        fs::create_directories("music/sub");
        fs::create_directories("music/歌曲");
        // Three spellings of the extension test the filter, x.txt and a.gnx must fail it, and the
        // emoji has no GBK form. The last two files show up only after their folder is entered.
        for (const char* name : {"music/b.gn", "music/Song.GN", "music/Upper.Gn", "music/x.txt",
                                 "music/a.gnx", "music/😀.gn", "music/sub/deep.gn",
                                 "music/歌曲/乐.gn"}) {
            std::ofstream(name) << "x";
        }
        cwd = fs::current_path().string();
    }
    // Undoes the process-wide selections that the next test would otherwise inherit. It runs
    // before the fixture's members are destroyed, so the archive is closed while the temporary
    // folder still exists.
    void TearDown() override {
        ClearCurrentArc();
        SetCurrentUIFolder("");
        CArcFile::EndArc();
    }
    // One frame of 10 ms. The world's millisecond value is copied from its clock by hand, so it
    // has to follow Advance and come before the update that may read it.
    void Frame(CDialogBase& dlg) {
        world.Advance(10);
        world.milli.ms = world.clock->time;
        world.ui.Update();
        dlg.Show();
    }
    // Runs frames until the dialog reports itself open, at most 100 of them, which is 1000 ms on
    // the test clock. A failed ASSERT leaves just this helper, not the calling test.
    void Open(CFileOpenDlg& dlg) {
        for (int i = 0; i < 100 && !dlg.IsOpened(); ++i) {
            Frame(dlg);
        }
        ASSERT_TRUE(dlg.IsOpened());
    }
    // Gives up silently after 100 frames, so callers check IsClosed themselves.
    void CloseOut(CFileOpenDlg& dlg) {
        for (int i = 0; i < 100 && !dlg.IsClosed(); ++i) {
            Frame(dlg);
        }
    }
    // Compares whole GBK byte strings, so a folder has to be asked for with its trailing
    // backslash. Gives -1 when no row matches.
    static int RowOf(const CFileOpenDlg& dlg, const std::string& gbk) {
        const auto rows = dlg.GetRowTexts();
        const auto it = std::find(rows.begin(), rows.end(), gbk);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    }
    // Looks the row up afresh on each call, because entering a folder replaces the list and shifts
    // the indices.
    static void DoubleClick(CFileOpenDlg& dlg, const std::string& gbk) {
        const int row = RowOf(dlg, gbk);
        ASSERT_GE(row, 0) << gbk;
        dlg.OnRowDoubleClick(0, static_cast<uintptr_t>(row));
    }
    // Finds the edit through the global manager by its control name, so the dialog under test must
    // already be open. SetText replaces what was there.
    static void Type(const std::string& gbk) {
        auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("FileName"));
        ASSERT_NE(edit, nullptr);
        edit->SetText(gbk.c_str());
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the control world.
    test::ScopedTempDir dir;
    test::ControlWorld world;
    std::string cwd;
};

TEST_F(FileChooser, ListsParentFoldersAndMatchingFilesAsGbk) {
    CFileOpenDlg dlg(cwd + "/music");
    Open(dlg);
    // The parent comes first, then folders with a backslash, then files. The files stand in byte
    // order, with capitals ahead of small letters: S, U, b.
    const std::vector<std::string> want = {"..", "sub\\", plat::Utf8ToGbk("歌曲\\"), "Song.GN",
                                           "Upper.Gn", "b.gn"};
    EXPECT_EQ(dlg.GetRowTexts(), want) << "filter in any case; no GBK form, no row";
    auto* title = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Open Sound File");

    DoubleClick(dlg, "sub\\");
    EXPECT_EQ(dlg.GetFolder(), cwd + "/music/sub");
    EXPECT_EQ(dlg.GetRowTexts(), (std::vector<std::string>{"..", "deep.gn"}));
    DoubleClick(dlg, "..");
    EXPECT_EQ(dlg.GetFolder(), cwd + "/music");

    // A folder that went away after it was listed is not entered.
    fs::remove_all("music/sub");
    // The list still holds the old row, so the lookup succeeds and the refusal has to come from
    // the dialog itself.
    DoubleClick(dlg, "sub\\");
    EXPECT_EQ(dlg.GetFolder(), cwd + "/music");
    EXPECT_FALSE(dlg.IsClosed());

    DoubleClick(dlg, plat::Utf8ToGbk("歌曲\\"));
    DoubleClick(dlg, plat::Utf8ToGbk("乐.gn"));
    EXPECT_EQ(dlg.GetResult(), CFileOpenDlg::kOk);
    EXPECT_EQ(dlg.GetChosenPath(), cwd + "/music/歌曲/乐.gn");
    // The same choice in two forms: above an absolute UTF-8 path with slashes, here a GBK path
    // with backslashes, relative to the process folder.
    EXPECT_EQ(dlg.GetChosenGbkPath(), plat::Utf8ToGbk("music\\歌曲\\乐.gn"))
        << "below the process folder the path stays relative";
    EXPECT_EQ(plat::CurrentFolder(), cwd) << "the process folder never moves";
    CloseOut(dlg);
    EXPECT_TRUE(dlg.IsClosed());
}

TEST_F(FileChooser, TypedNamesTakeTheDefaultExtensionAndMustExist) {
    struct Case {
        const char* typed;
        int result;
        // A null value together with kNone means that a notice is expected; a name together with
        // kNone means that this folder is entered.
        const char* chosen; // below music, or the folder entered
    } cases[] = {
        {"song", CFileOpenDlg::kOk, "Song.GN"},       // default extension, any case
        {"b.gn", CFileOpenDlg::kOk, "b.gn"},
        {"sub\\deep", CFileOpenDlg::kOk, "sub/deep.gn"}, // a path below the folder
        {"missing", CFileOpenDlg::kNone, nullptr},   // a notice, the dialog stays
        {"x", CFileOpenDlg::kNone, nullptr},         // x.gn is not there (x.txt is)
        {"sub", CFileOpenDlg::kNone, "sub"},         // a folder's name enters it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A box left by the previous case would satisfy the not-null check of the next one, or
        // break the null check of a successful one.
        g_pZorUIMgr->CloseMessageBox();
        CFileOpenDlg dlg("music");
        Open(dlg);
        Type(c.typed);
        dlg.OnOkClick(0, 0, 0);
        EXPECT_EQ(dlg.GetResult(), c.result);
        if (c.result == CFileOpenDlg::kOk) {
            // The folder was given as a relative path, yet the result is absolute. It also carries
            // the spelling on disk: "song" gives Song.GN.
            EXPECT_EQ(dlg.GetChosenPath(), cwd + "/music/" + c.chosen);
            EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
        } else if (c.chosen) {
            EXPECT_EQ(dlg.GetFolder(), cwd + "/music/" + c.chosen);
            EXPECT_FALSE(dlg.IsClosed());
        } else {
            ASSERT_NE(g_pZorUIMgr->GetMessageBox(), nullptr);
            EXPECT_NE(g_pZorUIMgr->GetMessageBox()->GetText().find(c.typed), std::string::npos);
            EXPECT_FALSE(dlg.IsClosed());
        }
    }
    g_pZorUIMgr->CloseMessageBox();
}

TEST_F(FileChooser, CancelEscAndAnEmptyNameChooseNothing) {
    // Way 0 presses OK with nothing entered and then Cancel, way 1 uses Esc, and way 2 selects a
    // file before cancelling. All three must end with kCancel and no path.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        CFileOpenDlg dlg("music");
        Open(dlg);
        if (way == 0) {
            dlg.OnOkClick(0, 0, 0); // nothing typed, nothing selected
            EXPECT_FALSE(dlg.IsClosed());
            dlg.OnCancelClick(0, 0, 0);
        } else if (way == 1) {
            // The key is handed to the manager, not to the dialog, so this also covers the route
            // from one to the other.
            g_pZorUIMgr->OnEscapeKey(1, 0, 0);
        } else {
            const int row = RowOf(dlg, "b.gn");
            dlg.OnRowPress(0, static_cast<uintptr_t>(row)); // a press fills the name
            auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl("FileName"));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->GetText(), "b.gn");
            // The name is filled in by now, so this checks that Cancel drops it and leaves the
            // chosen path empty.
            dlg.OnCancelClick(0, 0, 0);
        }
        CloseOut(dlg);
        EXPECT_TRUE(dlg.IsClosed());
        EXPECT_EQ(dlg.GetResult(), CFileOpenDlg::kCancel);
        EXPECT_TRUE(dlg.GetChosenPath().empty());
    }
}

TEST_F(FileChooser, StartsInTheWorkingFolderWithoutItsMusicFolder) {
    {
        // The folder is settled by the constructor, so no frame is needed. The block ends this
        // dialog before the next one is made.
        CFileOpenDlg root("/");
        EXPECT_EQ(root.GetFolder(), "/");
    }
    CFileOpenDlg dlg(cwd + "/nomusic");
    Open(dlg);
    EXPECT_EQ(dlg.GetFolder(), cwd);
    // The row for music shows that the working folder was really listed, not just reported by
    // GetFolder.
    EXPECT_GE(RowOf(dlg, "music\\"), 0);
}

} // namespace
