// 3-D effects on the recording device: effect files and lists, particle steps and instances.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "platform/window/MessageBox.h"
#include "system/ClientConfig.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/EftWriter.h"

namespace {

using scenekit::EftF32;
using scenekit::EftI32;

// Emitter offsets the tests fill.
constexpr uint32_t kFlags = 0x004, kSpawn = 0x030, kLife = 0x038, kDirection = 0x050,
                   kPosition = 0x05C, kSize = 0x074, kScale = 0x080, kTrigger = 0x0D8,
                   kAttach = 0x0DC, kStartAtParent = 0x0E0, kTriggerParam = 0x0EC,
                   kFrameCount = 0x114, kCurrentFrame = 0x118, kChannels = 0x2AC;

std::vector<double> Channel(std::vector<std::pair<double, double>> keys, double min, double max) {
    std::vector<double> v(19, 0);
    v[0] = static_cast<double>(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        v[1 + 2 * k] = keys[k].first;
        v[2 + 2 * k] = keys[k].second;
    }
    v[17] = min;
    v[18] = max;
    return v;
}

// An emitter in full-curve mode moving at a constant speed factor of 1.
scenekit::EftEmitterDesc Mover(int life, D3DXVECTOR3 dir, int spawn = 1) {
    scenekit::EftEmitterDesc e;
    e.patches = {EftI32(kFlags, {1}),
                 EftI32(kSpawn, {static_cast<double>(spawn)}),
                 EftI32(kLife, {static_cast<double>(life)}),
                 EftF32(kDirection, {dir.x, dir.y, dir.z}),
                 EftF32(kScale, {1, 1, 1}),
                 // speed factor: flat at v = 0.5, i.e. 1
                 EftF32(kChannels, Channel({{0, 231}, {480, 231}}, 0, 0)),
                 EftF32(kChannels + 76, Channel({{0, 0}, {480, 0}}, 0, 255))};
    e.patches[5].isFloat = true;
    return e;
}

std::vector<uint8_t> Build(const scenekit::EftDesc& desc) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(scenekit::BuildEft(desc, &out, &error)) << error;
    return out;
}

class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        // Loose files stand in for the archive's entries.
        SetCurrentArc("Datas\\3DEft.bin");
        plat::SetMessageBoxSink([this](const std::string& text, const std::string& caption, uint32_t) {
            boxes.push_back(plat::GbkToUtf8(caption) + ": " + plat::GbkToUtf8(text));
            return plat::IDOK;
        });
        render = new CRenderSysD3D;
        render->Initialize();
        clock = new test::FakeLocalTime;
        kernel = new CKernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cache = new CResourceMgr;
        GameRandom() = NewGameRandom();
        std::srand(1);
    }
    void TearDown() override {
        delete mgr;
        ClearCurrentArc();
        delete cache;
        delete kernel;
        render->Shutdown();
        delete render;
        plat::SetMessageBoxSink(nullptr);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::path path("Datas/3DEft/" + name);
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path());
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) {
        Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void WriteLists() {
        WriteText("xmesh/list.txt", "");
        WriteText("generic/list.txt", "");
    }
    // A manager with the lists and one template loaded through LoadEftFile.
    void LoadOne(const scenekit::EftDesc& desc, int id = 15) {
        WriteLists();
        delete mgr;
        mgr = new CEft3DMgr;
        mgr->Load();
        boxes.clear();
        Write("one.eft", Build(desc));
        ASSERT_EQ(mgr->LoadEftFile("one.eft", id), 1);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            mgr->Step();
        }
    }
    int Live() const { return mgr->ActiveCount(); }

    test::ScopedTempDir dir;
    std::vector<std::string> boxes;
    CRenderSysD3D* render = nullptr;
    test::FakeLocalTime* clock = nullptr;
    CKernel* kernel = nullptr;
    CResourceMgr* cache = nullptr;
    CEft3DMgr* mgr = nullptr;
};

TEST_F(Effects, MissingFilesShowABoxEachAndLoadingGoesOn) {
    WriteLists();
    scenekit::EftDesc snow;
    snow.emitters = {Mover(10, {0, 1, 0})};
    snow.roots = {{0, 0}};
    Write("snow.eft", Build(snow));
    mgr = new CEft3DMgr;
    mgr->Load();
    ASSERT_EQ(boxes.size(), 92u);
    EXPECT_EQ(boxes[0], "error: Load Eft File Failed!");
    EXPECT_TRUE(mgr->PoolBuilt());
    EXPECT_EQ(mgr->Template(15).tree.rootCount, 1u);
    EXPECT_EQ(mgr->FreeInstances().size(), 256u);
    mgr->Load(); // a second load lists every instance once
    EXPECT_EQ(mgr->FreeInstances().size(), 256u);
}

TEST_F(Effects, MissingListsGiveNoBoxAndNoEffect) {
    mgr = new CEft3DMgr;
    mgr->Load();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(mgr->PoolBuilt());
    CEft3DHandle handle;
    handle.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    mgr->Step();
    EXPECT_TRUE(handle.IsFinished());
}

TEST_F(Effects, VersionTwoResetsTheDefaultTransform) {
    scenekit::EftDesc v3;
    v3.version = 3;
    v3.names = 2;
    const float d[9] = {1, 2, 3, 10, 20, 30, 2, 2, 2};
    std::copy(d, d + 9, v3.defaults);
    LoadOne(v3);
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().position.y, 2);
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().scale.z, 2);
    LoadOne(scenekit::EftDesc{});
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().position.y, 0);
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().scale.z, 1);
}

TEST_F(Effects, DamagedFilesFailOrReadAsEmpty) {
    WriteLists();
    mgr = new CEft3DMgr;
    mgr->Load();
    boxes.clear();
    scenekit::EftDesc good;
    good.version = 3;
    good.names = 1;
    good.emitters = {Mover(10, {0, 1, 0})};
    good.roots = {{0, 0}};
    std::vector<uint8_t> bytes = Build(good);
    // Short by one byte: fails like a missing file, the template stays as it was.
    Write("short.eft", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(mgr->LoadEftFile("short.eft", 20), 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(mgr->Template(20).tree.rootCount, 0u);
    // A name count that runs past the end.
    std::vector<uint8_t> names = bytes;
    names[kEftFixedBytes - 1] = 0x7F;
    Write("names.eft", names);
    EXPECT_EQ(mgr->LoadEftFile("names.eft", 20), 0);
    EXPECT_EQ(mgr->LoadEftFile("nothere.eft", 20), 0);
    EXPECT_EQ(mgr->LoadEftFile("short.eft", 99), 0);

    struct Case {
        const char* what;
        scenekit::EftDesc desc;
        int live;
    };
    scenekit::EftDesc roots33 = good;
    roots33.rootCountOverride = 33;
    scenekit::EftDesc badIndex = good;
    badIndex.roots = {{40, 0}, {0, 0}};
    badIndex.links = {{0, 50}, {-1, 0}};
    scenekit::EftDesc frames = good;
    frames.emitters[0].patches.push_back(EftI32(kFrameCount, {17, 99}));
    scenekit::EftDesc keys = good;
    keys.emitters[0].patches.push_back(EftI32(kChannels, {9}));
    const Case cases[] = {{"root count 33", roots33, 0},
                          {"emitter index 40 and links out of range", badIndex, 1},
                          {"frame count 17, current frame 99", frames, 1},
                          {"key count 9", keys, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("case.eft", Build(c.desc));
        ASSERT_EQ(mgr->LoadEftFile("case.eft", 21), 1);
        mgr->StopAll();
        CEft3DHandle handle;
        handle.Start(21, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        EXPECT_EQ(Live(), c.live);
        Steps(3);
        mgr->Render(0);
        mgr->StopAll();
    }
}

TEST_F(Effects, ListsTakeARowPerLineWithAWord) {
    bool cut = false;
    const std::string text = "0 a x\n\n   \n1\n2 b\r\n";
    const std::vector<std::string> rows = ParseEftList(text.data(), text.size(), &cut);
    EXPECT_EQ(rows, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_FALSE(cut);
    std::string many;
    for (int i = 0; i < 300; ++i) {
        many += std::to_string(i) + " n" + std::to_string(i) + "\n";
    }
    many += "9 " + std::string(5000, 'w') + "\n";
    EXPECT_EQ(ParseEftList(many.data(), many.size(), &cut).size(), 256u);
    EXPECT_TRUE(cut);

    WriteText("xmesh/list.txt", "0 nomodel\n1\n");
    WriteText("generic/list.txt", "0 spark\n1 missing\n2\n");
    Write("spark.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 255, 255, 255, 255});
    mgr = new CEft3DMgr;
    ASSERT_EQ(mgr->LoadResourceLists(), 0u);
    EXPECT_EQ(mgr->ModelRowCount(), 2);
    EXPECT_EQ(mgr->ModelRow(0).node, nullptr);
    ASSERT_EQ(mgr->TextureRowCount(), 3);
    EXPECT_EQ(mgr->TextureName(0), "spark");
    EXPECT_NE(mgr->TextureHandle(0), 0u);
    EXPECT_EQ(mgr->TextureName(1), "empty");
    EXPECT_EQ(mgr->TextureHandle(1), 0u);
    EXPECT_EQ(mgr->TextureName(2), "empty");
    EXPECT_EQ(mgr->TextureHandle(300), 0u);
}

} // namespace
