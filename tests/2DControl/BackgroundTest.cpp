// Background screens: which requests are taken, what each type builds and tears down, and
// the login background's four effects. The archive holds the sample's UI folders and
// layouts; the effect manager has empty templates, so only the instances are watched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/BGMgr.h"
#include "2DControl/CtlStatic.h"
#include "data/RoomMgr.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

// The first picture of each background's folder.
const char* const kLobbyPic = "BG\\BG_Lobby\\LobbyFloor.an";
const char* const kMatchPic = "BG\\BG_MatchLobby\\MatchFloor.an";
const char* const kTeachingPic = "BG\\BG_Teaching\\TeachingBoard.an";
const char* const kShopPic = "BG\\BG_Shop\\ShopShelf.an";

class Backgrounds : public ::testing::Test {
protected:
    void SetUp() override {
        render.Initialize(); // the pictures' textures
        WriteArchive("");
    }
    void TearDown() override {
        bg.reset();
        CArcFile::EndArc();
        render.Shutdown();
    }
    // The sample's UI without the named folder.
    void WriteArchive(const std::string& leftOut) {
        CArcFile::EndArc();
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        std::vector<makeui::FolderSource> folders = test::SampleUIFolders(false);
        std::erase_if(folders, [&](const makeui::FolderSource& f) { return f.folder == leftOut; });
        test::AddUIFolders(writer, folders);
        test::AddSampleLayouts(writer);
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
    }
    bool Loaded(const char* picture) const {
        uint32_t w = 0, h = 0;
        pictures.GetPictureSize(picture, &w, &h);
        return w != 0;
    }
    CCtlBase* ScreenContent() const { return world.ui.GetScreen(0)->GetFirstChild(); }
    // Requests and carries out a type while connected.
    void Switch(int type) {
        world.kernel.GetNetHandler()->Connect("host", 1);
        bg->SetType(type);
        bg->Update();
    }

    test::ScopedTempDir dir;
    test::ControlWorld world;
    CRenderSysD3D render;
    CUIPicMgr pictures;
    CRoomMgr rooms;
    CEft3DMgr effects;
    std::unique_ptr<CBGMgr> bg = std::make_unique<CBGMgr>();
};

TEST_F(Backgrounds, EachTypeBuildsItsFolderAndLayoutAndTheNextTearsItDown) {
    const struct {
        int type;
        uint16_t server;     // the room model's server type
        const char* picture; // loaded while shown; null: nothing built
        bool screenObject;   // an empty background still has an object
    } cases[] = {
        {3, 0, kLobbyPic, true},     {2, 0, kLobbyPic, true},    {4, 5, kMatchPic, true},
        {4, 6, kLobbyPic, true},     {4, 0, nullptr, true},      {6, 0, nullptr, true},
        {7, 0, nullptr, true},       {9, 0, kTeachingPic, true}, {13, 0, kShopPic, true},
        {5, 0, nullptr, false},      {8, 0, nullptr, false},     {1, 0, kLobbyPic, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Switch(16); // from none
        rooms.currentServer = c.server;
        Switch(c.type);
        EXPECT_EQ(bg->GetType(), c.type);
        EXPECT_EQ(bg->GetScreen() != nullptr, c.screenObject);
        for (const char* pic : {kLobbyPic, kMatchPic, kTeachingPic, kShopPic}) {
            EXPECT_EQ(Loaded(pic), c.picture != nullptr && std::string(pic) == c.picture) << pic;
        }
        EXPECT_EQ(ScreenContent() != nullptr, c.picture != nullptr);
        Switch(16);
        EXPECT_EQ(bg->GetPreviousType(), c.type);
        EXPECT_EQ(ScreenContent(), nullptr);
        if (c.picture != nullptr) {
            EXPECT_FALSE(Loaded(c.picture));
        }
    }
}

TEST_F(Backgrounds, RequestsWhileDisconnectedAreTakenOnlyForLoginAndTheWebFromLogin) {
    const struct {
        int current; // reached while connected
        int request;
        bool taken;
    } cases[] = {
        {1, 3, false}, {1, 16, true}, {3, 16, false}, {3, 1, true}, {3, 2, false}, {9, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.request);
        Switch(c.current);
        world.kernel.GetNetHandler()->Close();
        bg->SetType(c.request);
        bg->Update();
        EXPECT_EQ(bg->GetType(), c.taken ? c.request : c.current);
    }
}

TEST_F(Backgrounds, TheSameTypeAgainChangesNothingAnotherTypeRebuildsTheSameLayout) {
    Switch(3);
    CCtlBase* lobby = ScreenContent();
    ASSERT_NE(lobby, nullptr);
    const float x = lobby->m_x;
    lobby->m_x = 12345; // a rebuilt layout would not keep this
    Switch(3);
    EXPECT_EQ(ScreenContent(), lobby);
    EXPECT_EQ(lobby->m_x, 12345);
    EXPECT_EQ(bg->GetRequestedType(), 3); // stays recorded
    Switch(2);
    ASSERT_NE(ScreenContent(), nullptr);
    EXPECT_EQ(ScreenContent()->m_x, x);
    EXPECT_EQ(bg->GetType(), 2);
    EXPECT_EQ(bg->GetPreviousType(), 3);
    EXPECT_TRUE(Loaded(kLobbyPic));
}

TEST_F(Backgrounds, TheLoginBackgroundStartsItsFourEffects) {
    effects.StopAll(); // instances 0, 1, 2, ... in start order
    bg->ResetToLogin();
    bg->Update();
    ASSERT_EQ(bg->GetType(), 1);
    EXPECT_NE(ScreenContent(), nullptr);
    const struct {
        int templateId;
        D3DXVECTOR3 position;
        float scale;
        int pass;
    } expected[] = {
        {92, {-37.0f, 95.5f, 0}, 10.0f, 0},
        {79, {-5.0f, 95.0f, 0}, 20.0f, 2},
        {79, {42.0f, 96.0f, 0}, 25.0f, 2},
        {79, {20.0f, 102.0f, 0}, 20.0f, 2},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const EftInstance& in = effects.Instance(i);
        ASSERT_NE(in.owner, nullptr);
        EXPECT_EQ(in.owner->GetTemplate(), expected[i].templateId);
        EXPECT_EQ(in.pass, expected[i].pass);
        EXPECT_EQ(in.position, expected[i].position);
        EXPECT_EQ(in.rotation, D3DXVECTOR3(0, 0, 0));
        const float s = expected[i].scale;
        EXPECT_EQ(in.scale, D3DXVECTOR3(s, s, s));
        EXPECT_FALSE(in.hasMatrices);
        EXPECT_TRUE(in.wholeScreen);
    }
    // Stopped with the background: their instances come free at the next step.
    Switch(3);
    effects.Step();
    EXPECT_EQ(effects.FreeInstances().size(), static_cast<size_t>(CEft3DMgr::kInstances));
}

TEST_F(Backgrounds, AMissingFolderRaisesThePictureManagersError) {
    WriteArchive("BG\\BG_Teaching");
    world.kernel.GetNetHandler()->Connect("host", 1);
    bg->SetType(9);
    try {
        bg->Update();
        FAIL() << "no error";
    } catch (const CZorException& e) {
        EXPECT_STREQ(e.what(), "Fail to Load CUIPics BG\\BG_Teaching\\!");
    }
    EXPECT_EQ(bg->GetScreen(), nullptr);
    // The run ends there; shutting down after it is still clean.
    bg->Shutdown();
}

} // namespace
