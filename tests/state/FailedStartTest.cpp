// A state that cannot load its pictures ends the run with that error. Leaving the state
// afterwards unloads what it never loaded: that second error must neither end the process
// nor take the first one's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "state/StateFactory.h"
#include "system/ArcFormat.h"
#include "system/GameMgr.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The common folders start-up loads, the backgrounds and the layouts: every state's own
// folders are missing. Packed once; written into each run's folder.
const std::vector<makeui::PackedFile>& StartupFiles() {
    static const std::vector<makeui::PackedFile> files = [] {
        std::vector<makeui::FolderSource> common;
        for (makeui::FolderSource& folder : test::SampleUIFolders(true)) {
            const std::string name = LowerCase(folder.folder) + "\\";
            if (name.rfind("bg\\", 0) == 0 ||
                std::any_of(std::begin(CUIPicMgr::kCommonFolders),
                            std::end(CUIPicMgr::kCommonFolders),
                            [&](const char* c) { return LowerCase(c) == name; })) {
                common.push_back(std::move(folder));
            }
        }
        std::vector<makeui::PackedFile> out;
        for (const makeui::FolderSource& folder : common) {
            for (makeui::PackedFile& file : makeui::PackFolder(folder)) {
                out.push_back(std::move(file));
            }
        }
        std::string error;
        EXPECT_TRUE(
            makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts", out, error))
            << error;
        return out;
    }();
    return files;
}

void WriteStartupArchive() {
    ArcKeys keys;
    std::string error;
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    for (const makeui::PackedFile& file : StartupFiles()) {
        writer.AddData("UI\\" + file.path, file.data);
    }
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
}

struct FailedStartRow {
    uint32_t state;
    const char* folder; // the first folder its PreLoad loads
};

uint32_t g_failedStartState = 1;

// The run's first state is the row's; the others are the game's own.
IState* MakeRowState(uint32_t id) {
    return CreateGameState(id == 1 ? g_failedStartState : id);
}

// The system root started once; each row runs a game manager of its own on it and deletes
// it after the error, as the entry does.
class FailedStart : public ::testing::TestWithParam<FailedStartRow> {
protected:
    static void SetUpTestSuite() {
        s_dir = new test::ScopedTempDir;
        setenv("XDG_CONFIG_HOME", s_dir->Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", s_dir->Path().c_str(), 1);
        WriteStartupArchive();
        test::WriteWindowedConfig();
        plat::UseNullWindowBackend();
        s_root = new CSysRoot;
        s_root->CreateSingletons();
        CGameMgr startup;
        s_root->Startup1();
        s_root->Startup2();
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void TearDown() override { CStateMgr::SetDefaultFactory(nullptr); }

    static inline test::ScopedTempDir* s_dir = nullptr;
    static inline CSysRoot* s_root = nullptr;
};

TEST_P(FailedStart, TheFirstErrorEndsTheRunAndLeavingRaisesNoOther) {
    g_failedStartState = GetParam().state;
    CStateMgr::SetDefaultFactory(&MakeRowState);
    std::string error;
    {
        CGameMgr game;
        game.Init();
        try {
            for (int frame = 0; frame < 3; ++frame) {
                game.Frame();
            }
        } catch (const CZorException& e) {
            error = e.what();
        }
    } // left and deleted here, after the error
    EXPECT_EQ(error, std::string("Fail to Load CUIPics ") + GetParam().folder + "\\!");
    EXPECT_EQ(g_pStateMgr, nullptr);
}

// Every state that loads picture folders before its loader starts.
INSTANTIATE_TEST_SUITE_P(
    States, FailedStart,
    ::testing::Values(FailedStartRow{1, "login"}, FailedStartRow{2, "TeachingDlg"},
                      FailedStartRow{3, "lobby"}, FailedStartRow{4, "matchlobby"},
                      FailedStartRow{6, "room"}, FailedStartRow{7, "room"},
                      FailedStartRow{8, "room"}, FailedStartRow{9, "Teaching"},
                      FailedStartRow{10, "gameplay"}, FailedStartRow{11, "gameplay"},
                      FailedStartRow{12, "gameplay"}, FailedStartRow{13, "shop"},
                      FailedStartRow{14, "myhouse"}, FailedStartRow{15, "StateCommunity"},
                      FailedStartRow{16, "StateWeb"}, FailedStartRow{17, "replay"}),
    [](const ::testing::TestParamInfo<FailedStartRow>& info) {
        return "State" + std::to_string(info.param.state);
    });

} // namespace
