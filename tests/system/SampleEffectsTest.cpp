// The sample pack's effects (build/sample): every template loads without a box, and the
// ones with content play as they are meant to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "platform/window/MessageBox.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/LensFlare.h"
#include "system/LogMgr.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/TextureMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/EftWriter.h"

namespace {

class SampleEffects : public ::testing::Test {
protected:
    // The order matters: the box sink comes first to catch messages from the later steps, and the
    // archive and the log must be open before the effect manager loads its templates.
    void SetUp() override {
        plat::SetMessageBoxSink(
            [this](const std::string& text, const std::string& caption, uint32_t) {
                // Box texts arrive in GBK and are converted to UTF-8, so that a failed check
                // prints them readably. Answering IDOK at once keeps the test from waiting for a
                // user.
                boxes.push_back(plat::GbkToUtf8(caption) + ": " + plat::GbkToUtf8(text));
                return plat::IDOK;
            });
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        // The clock is handed to the kernel and not deleted here; the fixture keeps just a plain
        // pointer to it.
        clock = new test::FakeLocalTime;
        kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cache = std::make_unique<CResourceMgr>();
        cameras = std::make_unique<CCameraMgr>();
        cameras->Update();
        // Both random sources are reset for each test, so numbers drawn by one test do not shift
        // those of the next.
        GameRandom() = NewGameRandom();
        std::srand(1);
        // ZOR_BINARY_DIR has to be set, because a null result of getenv cannot be turned into a
        // string.
        CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
        log = std::make_unique<CLogMgr>();
        mgr = std::make_unique<CEft3DMgr>();
        mgr->Load();
    }
    void TearDown() override {
        mgr.reset();
        log.reset();
        CArcFile::EndArc();
        ClearCurrentArc();
        cameras.reset();
        cache.reset();
        kernel.reset();
        render->Shutdown();
        render.reset();
        // The sink captures this fixture, so it is removed before the fixture is destroyed; doing
        // it last still catches boxes raised during the shutdown.
        plat::SetMessageBoxSink(nullptr);
    }
    // Starts a template alone and runs n steps.
    void Run(int id, int steps) {
        mgr->StopAll();
        while (mgr->ActiveCount() > 0) {
            mgr->Step();
        }
        handle = std::make_unique<CEft3DHandle>();
        handle->Start(id, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        for (int i = 0; i < steps; ++i) {
            mgr->Step();
        }
    }
    // The draws of pass 0 now.
    std::vector<gfx::RecordedDraw> Draw() {
        const gfx::DeviceRecord* record = gfx::RecordOf(render->GetDevice());
        EXPECT_TRUE(render->BeginScene());
        // The count is taken after BeginScene, so whatever that call does to the record is already
        // included. The tail is returned as a copy and stays valid when later frames are recorded.
        const size_t before = record->frame.draws.size();
        mgr->Render(0);
        render->EndScene();
        return {record->frame.draws.begin() + static_cast<std::ptrdiff_t>(before),
                record->frame.draws.end()};
    }

    test::ScopedTempDir dir;
    std::vector<std::string> boxes;
    std::unique_ptr<CRenderSysD3D> render;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CLogMgr> log;
    std::unique_ptr<CEft3DMgr> mgr;
    std::unique_ptr<CEft3DHandle> handle;
};

TEST_F(SampleEffects, EveryTemplateLoadsWithoutABox) {
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(mgr->PoolBuilt());
    // The templates that must have at least one root emitter. The loop compares both ways, so an
    // id outside this set must load empty, and adding content to a template means adding its id
    // here.
    const std::set<int> content = {0,  3,  10, 11, 12, 15, 19, 28, 29, 58, 59,
                                   66, 67, 72, 79, 83, 84, 85, 86, 87, 92, 95};
    for (int id = 0; id < kEftTemplates; ++id) {
        const bool named = kEft3DTemplateNames[id][0] != '\0';
        // Three ids, 9, 13 and 14, have no name; the others must have one.
        EXPECT_EQ(named, id != 9 && id != 13 && id != 14) << id;
        EXPECT_EQ(mgr->Template(id).tree.rootCount > 0, content.count(id) == 1) << id;
    }
    // The last file, in version 3, set the default placement.
    EXPECT_EQ(CEft3DMgr::DefaultTransform().position, D3DXVECTOR3(0, 10, 0));
    EXPECT_EQ(CEft3DMgr::DefaultTransform().scale, D3DXVECTOR3(1, 1, 1));
    // Every listed sprite and the cube are there.
    ASSERT_EQ(mgr->TextureRowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        EXPECT_NE(mgr->TextureHandle(row), 0u) << mgr->TextureName(row);
    }
    ASSERT_EQ(mgr->ModelRowCount(), 1);
    EXPECT_NE(mgr->ModelRow(0).node, nullptr);
    // Nor an error in the log.
    log.reset();
    const std::string text = dir.Read(CLogMgr::kFileName);
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
}

TEST_F(SampleEffects, SnowKeepsAboutTwoThousandFlakesAlive) {
    Run(15, 420); // past one flake's life: steady
    EXPECT_GE(mgr->ActiveCount(), 1900);
    EXPECT_LE(mgr->ActiveCount(), 2048);
    const std::vector<gfx::RecordedDraw> draws = Draw();
    EXPECT_GE(draws.size(), 1900u); // one fan per flake; the spawner is hidden
    // The hidden spawner is counted as active but draws nothing, so with 1950 active there can be
    // at most 1949 draws.
    EXPECT_LE(draws.size(), static_cast<size_t>(mgr->ActiveCount() - 1));
}

TEST_F(SampleEffects, TheContentTemplatesDrawTheirKinds) {
    // Each row gives a template, the number of steps after which its content should be visible,
    // and the vertex format that at least one of its draws must use. Other draws may use other
    // formats.
    const struct {
        int id;
        int steps;
        uint32_t fvf; // what at least one draw uses
    } cases[] = {
        {0, 5, 0x1C2},   // ring segments
        {92, 50, 0x1C2}, // beams
        {79, 60, 0x1C2}, // stars
        {19, 20, 0x1C2}, // burst
        {29, 150, 0x1C2}, {3, 30, 0x1C2}, {95, 5, 0x1C2}, {28, 30, 0x1C2},
    };
    for (const auto& c : cases) {
        Run(c.id, c.steps);
        EXPECT_GT(mgr->ActiveCount(), 0) << c.id;
        const std::vector<gfx::RecordedDraw> draws = Draw();
        bool found = false;
        for (const gfx::RecordedDraw& d : draws) {
            found = found || d.fvf == c.fvf;
        }
        EXPECT_TRUE(found) << c.id;
    }
    // The cube is a model: it draws, and never as a quad.
    Run(72, 5);
    const std::vector<gfx::RecordedDraw> cube = Draw();
    // Without this check the loop below would also pass when the cube draws nothing at all.
    EXPECT_FALSE(cube.empty());
    for (const gfx::RecordedDraw& d : cube) {
        EXPECT_NE(d.fvf, 0x1C2u);
    }
}

TEST_F(SampleEffects, TheBurstsChildrenFollowTheirFourTriggers) {
    // Emitters: 0 flash (life 30), 1 sparks (trigger 0), 2 ring (1), 3 flash (2 at 15),
    // 4 streamers (3 every 5).
    auto count = [this](int emitterFlags, int blend) {
        int n = 0;
        for (const EftEmitter* p = mgr->FirstParticle(); p != nullptr; p = mgr->NextParticle(p)) {
            n += (static_cast<int>(p->flags & 0xFFFF) == emitterFlags && p->blend == blend) ? 1 : 0;
        }
        return n;
    };
    Run(19, 2);
    EXPECT_EQ(count(0x9, 0), 0); // no ring before the flash dies
    EXPECT_GE(count(0x4, 0), 2); // streamers from the first step
    // The flash lives 30 steps, so step 31 is just past its death, when the one ring has to exist.
    Run(19, 31);
    EXPECT_EQ(count(0x9, 0), 1); // the ring at its death
}

TEST_F(SampleEffects, TheLensFlareAtlasIsInTheArchive) {
    // The archive is selected before the flare is constructed, as its texture is expected to be
    // there right after construction.
    SetCurrentArc("Datas.bin");
    CLensFlare flare;
    EXPECT_NE(flare.GetTexture(), 0u);
    // The atlas is a column eight times as high as it is wide, for example 64 by 512.
    EXPECT_EQ(g_pTextureMgr->GetHeight(flare.GetTexture()),
              8 * g_pTextureMgr->GetWidth(flare.GetTexture()));
}

// Source text is parsed, written as a binary file and one record read back, so a field put at a
// wrong offset shows up as a wrong value. No renderer is needed, hence no fixture.
TEST(EffectSources, NamedFieldsAndChannelsLandAtTheirOffsets) {
    scenekit::EftDesc desc;
    std::string error;
    ASSERT_TRUE(scenekit::ParseEftSource("emitter 1\nflags 0x40001 # hidden\nlife -100\n"
                                         "direction 0 -0.5 0\nchannel 2 0 255 0 0 480 462\n",
                                         &desc, &error))
        << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(scenekit::BuildEft(desc, &bytes, &error)) << error;
    EftEmitter e;
    // The source defines emitter 1, so the offset passes the fixed 4 + 32768 bytes at the front
    // and then the whole record of emitter 0.
    ParseEftEmitter(bytes.data() + 4 + 32768 + kEftEmitterBytes, &e);
    EXPECT_EQ(e.flags, 0x40001u);
    EXPECT_EQ(e.life, -100);
    EXPECT_EQ(e.direction.y, -0.5f);
    // After the channel index and the two range values, the numbers are read in pairs: (0, 0) and
    // (480, 462) make two keys, the second with y 462.
    EXPECT_EQ(e.channels[2].keyCount, 2u);
    EXPECT_EQ(e.channels[2].keyY[1], 462.0f);
    EXPECT_EQ(e.channels[2].max, 255.0f);
    // In turn: a field before any emitter, a number with invalid digits, one value too many,
    // channel number 17, and a key with no second value. Each text gets a fresh description, so
    // nothing carries over.
    const char* bad[] = {"flags 1\n", "emitter 0\nflags 0xZZ\n", "emitter 0\nlife 1 2\n",
                         "emitter 0\nchannel 17 0 1\n", "emitter 0\nchannel 1 0 1 5\n"};
    for (const char* text : bad) {
        scenekit::EftDesc d;
        EXPECT_FALSE(scenekit::ParseEftSource(text, &d, &error)) << text;
    }
}

} // namespace
