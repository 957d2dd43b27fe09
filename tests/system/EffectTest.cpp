// 3-D effects on the recording device: effect files and lists, particle steps and instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "platform/window/MessageBox.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/ModelNode.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/EftWriter.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MshWriter.h"

namespace {

using scenekit::EftF32;
using scenekit::EftI32;

// Emitter offsets the tests fill.
constexpr uint32_t kFlags = 0x004, kSpawn = 0x030, kLife = 0x038, kDirection = 0x050,
                   kPosition = 0x05C, kScale = 0x080, kTrigger = 0x0D8, kAttach = 0x0DC,
                   kStartAtParent = 0x0E0, kTriggerParam = 0x0EC, kFrameCount = 0x114,
                   kChannels = 0x2AC;

// A channel's key count (an integer) and its keys, min and max (floats).
void AddChannel(scenekit::EftEmitterDesc* e, int channel,
                std::vector<std::pair<double, double>> keys, double min, double max) {
    // A channel takes 76 bytes: a 4-byte key count, then 18 floats. Channel 14, for example,
    // starts 76 * 14 = 1064 bytes after kChannels.
    const uint32_t base = kChannels + 76 * static_cast<uint32_t>(channel);
    e->patches.push_back(EftI32(base, {static_cast<double>(keys.size())}));
    // The 18 floats are eight x, y pairs in slots 0 to 15, then min and max in 16 and 17, so
    // callers must pass at most eight keys. Unused slots stay 0.
    std::vector<double> v(18, 0);
    for (size_t k = 0; k < keys.size(); ++k) {
        v[2 * k] = keys[k].first;
        v[1 + 2 * k] = keys[k].second;
    }
    v[16] = min;
    v[17] = max;
    e->patches.push_back(EftF32(base + 4, v));
}

// An emitter in full-curve mode moving at a constant speed factor of 1, opaque white.
scenekit::EftEmitterDesc Mover(int life, D3DXVECTOR3 dir, int spawn = 1) {
    // Tests change a Mover by adding patches to it. They rely on a later patch at the same offset
    // replacing an earlier one, so the order of the patches matters.
    scenekit::EftEmitterDesc e;
    e.patches = {EftI32(kFlags, {1}), EftI32(kSpawn, {static_cast<double>(spawn)}),
                 EftI32(kLife, {static_cast<double>(life)}),
                 EftF32(kDirection, {dir.x, dir.y, dir.z}), EftF32(kScale, {1, 1, 1})};
    // Curve y runs downwards from 462 (value 0) to 0 (value 1), so 231 is the middle, 0.5, which
    // the factor channels read as a factor of 1. Both keys have the same y, so the value holds
    // over the whole life.
    AddChannel(&e, 0, {{0, 231}, {480, 231}}, 0, 0);
    // Here y is 0, the top of the curve, so each of these four channels stays at its max of 255.
    for (int c = 1; c <= 4; ++c) {
        AddChannel(&e, c, {{0, 0}, {480, 0}}, 0, 255);
    }
    for (int c = 14; c <= 16; ++c) {
        AddChannel(&e, c, {{0, 231}, {480, 231}}, 0, 0);
    }
    return e;
}

// A failed build is reported without ending the test, and the caller then gets whatever bytes were
// produced.
std::vector<uint8_t> Build(const scenekit::EftDesc& desc) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(scenekit::BuildEft(desc, &out, &error)) << error;
    return out;
}

// The render system, noting each world matrix set and how many draws the device had
// recorded then: the matrix a draw was made with is the last one set before it.
class WorldLog : public CRenderSysD3D {
public:
    void SetWorldMatrix(const D3DMATRIX* matrix) override {
        // The matrix is noted before the call is passed on, and it is copied, so an entry doesn't
        // depend on the caller's matrix living on. A null matrix or a device without a record is
        // passed on but not noted.
        const gfx::DeviceRecord* record = gfx::RecordOf(GetDevice());
        if (matrix != nullptr && record != nullptr) {
            sets.push_back({record->frame.draws.size(), D3DXMATRIX(*matrix)});
        }
        CRenderSysD3D::SetWorldMatrix(matrix);
    }
    // Draws are numbered from 0, so a set noted at count n applies to draw n and those after it.
    // With sets noted at counts 0, 0 and 1, draw 0 gets the second and draw 1 the third. The
    // result is null when no set came before the draw, and it points into sets, so it is good
    // until sets grows or is cleared.
    const D3DXMATRIX* AtDraw(size_t draw) const {
        const D3DXMATRIX* world = nullptr;
        for (const Set& s : sets) {
            if (s.draws <= draw) {
                world = &s.world;
            }
        }
        return world;
    }
    struct Set {
        size_t draws;
        D3DXMATRIX world;
    };
    // Entries are in call order, so their counts rise as long as the frame's draw list isn't
    // emptied; AtDraw needs that order. A test that wants the sets of a single pass clears this
    // first.
    std::vector<Set> sets;
};

// Common ground for the tests: a recording render system, a clock the test can move, captured
// message boxes and files written to disk. SetUp makes no manager, because the files have to be
// there before Load reads them.
class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        // Loose files stand in for the archive's entries.
        SetCurrentArc("Datas\\3DEft.bin");
        // Answering IDOK at once keeps a box from waiting for a user, and the converted text can
        // be compared with plain literals. The sink holds this fixture's pointer, so it has to be
        // taken out again in TearDown.
        plat::SetMessageBoxSink(
            [this](const std::string& text, const std::string& caption, uint32_t) {
                boxes.push_back(plat::GbkToUtf8(caption) + ": " + plat::GbkToUtf8(text));
                return plat::IDOK;
            });
        // Both pointers name one object: render for general use, worlds for reading the log. It is
        // deleted once, through render.
        render = worlds = new WorldLog;
        render->Initialize();
        clock = new test::FakeLocalTime;
        // The clock goes to the kernel, and the pointer is kept so that a test can move the time
        // by hand.
        kernel = new CKernel(new test::FakeNormalTimer, clock, new test::FakeNetHandler);
        cache = new CResourceMgr;
        // Both random generators start from a known state, so a test's result doesn't depend on
        // the tests run before it.
        GameRandom() = NewGameRandom();
        std::srand(1);
    }
    void TearDown() override {
        // The manager goes first, while the cache, kernel and render system it worked with are
        // still there. It is null in a test that made none, and deleting null does nothing.
        delete mgr;
        ClearCurrentArc();
        delete cache;
        delete kernel;
        render->Shutdown();
        delete render;
        plat::SetMessageBoxSink(nullptr);
    }
    // Writing a name again replaces the file, which lets loops reuse names such as case.eft.
    // Subfolders in the name, such as xmesh/, are created first because ofstream doesn't create
    // directories.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::path path("Datas/3DEft/" + name);
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path());
        }
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a loader opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) {
        Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Two empty lists give no rows, but they are enough for Load to go on to the effect files and
    // build the pool. Without them it does neither, as MissingListsGiveNoBoxAndNoEffect checks.
    void WriteLists() {
        WriteText("xmesh/list.txt", "");
        WriteText("generic/list.txt", "");
    }
    // A manager with the lists and one template loaded through LoadEftFile.
    void LoadOne(const scenekit::EftDesc& desc, int id = 15) {
        // Each call replaces the manager, so particle pointers from an earlier one must not be
        // used afterwards. Tests that call this in a loop declare their handle inside the loop, so
        // it is gone before the next manager comes.
        WriteLists();
        delete mgr;
        mgr = new CEft3DMgr;
        mgr->Load();
        // Load shows a box for each effect file it doesn't find. They are dropped here so that
        // boxes holds just what comes later.
        boxes.clear();
        Write("one.eft", Build(desc));
        // A failed ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_EQ(mgr->LoadEftFile("one.eft", id), 1);
    }
    // Calls Step directly instead of going through Update, so exactly n steps are made whatever
    // the clock says.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            mgr->Step();
        }
    }
    // Counts live particles, not instances or handles: one effect with three particles gives 3.
    int Live() const { return mgr->ActiveCount(); }
    // Model row 0, a unit cube on its one-bone skeleton, and row 1, the same mesh without a
    // skeleton; then a manager loaded from them.
    void LoadCubeRows() {
        // A single bone with an identity transform adds no movement of its own, so a cube is
        // placed by its particle alone.
        std::vector<scenekit::HrcBone> bones(1);
        bones[0].name = "root";
        D3DXMatrixIdentity(&bones[0].local);
        scenekit::MshMeshDesc mesh;
        mesh.kind = 1;
        mesh.materials.push_back(scenekit::MshMaterialDesc{"", 0, {1, 1, 1, 1}});
        mesh.pieces.push_back(scenekit::Box(0, 0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1));
        std::vector<uint8_t> msh;
        std::string error;
        ASSERT_TRUE(scenekit::BuildMsh({mesh}, bones, &msh, &error)) << error;
        Write("cube.msh", msh);
        Write("cube.hrc", scenekit::BuildHrc(bones));
        // The same mesh bytes, but no bare.hrc beside them: that is the one difference between the
        // two rows.
        Write("bare.msh", msh);
        WriteText("xmesh/list.txt", "0 cube\n1 bare\n");
        WriteText("generic/list.txt", "");
        // The manager is made after the files are written, because Load reads the lists and the
        // models they name.
        delete mgr;
        mgr = new CEft3DMgr;
        mgr->Load();
        boxes.clear();
    }

    test::ScopedTempDir dir;
    // One "caption: text" entry for each box shown, in order.
    std::vector<std::string> boxes;
    CRenderSysD3D* render = nullptr;
    WorldLog* worlds = nullptr; // the same object
    test::FakeLocalTime* clock = nullptr;
    CKernel* kernel = nullptr;
    CResourceMgr* cache = nullptr;
    // Null until the test, LoadOne or LoadCubeRows makes one. TearDown deletes the last.
    CEft3DMgr* mgr = nullptr;
};

// Files that can't be loaded must not stop the ones that can. Only snow.eft is there, and it has
// to end up in template 15 while the others each show a box.
TEST_F(Effects, MissingFilesShowABoxEachAndLoadingGoesOn) {
    WriteLists();
    scenekit::EftDesc snow;
    snow.emitters = {Mover(10, {0, 1, 0})};
    snow.roots = {{0, 0}};
    Write("snow.eft", Build(snow));
    mgr = new CEft3DMgr;
    mgr->Load();
    // snow.eft was written above and adds no box, so the 92 come from the other effect files.
    ASSERT_EQ(boxes.size(), 92u);
    EXPECT_EQ(boxes[0], "error: Load Eft File Failed!");
    EXPECT_TRUE(mgr->PoolBuilt());
    EXPECT_EQ(mgr->Template(15).tree.rootCount, 1u);
    EXPECT_EQ(mgr->FreeInstances().size(), 256u);
    // If a second load pushed the instances again without clearing the list, 512 would be listed
    // and one instance could be given out twice.
    mgr->Load(); // a second load lists every instance once
    EXPECT_EQ(mgr->FreeInstances().size(), 256u);
}

// With no lists the pool isn't built. Starting a handle and stepping must still be harmless, and
// the handle must count as finished so that a caller waiting for it doesn't wait for ever.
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

// The default transform is reached through the class and outlives a manager, so values from one
// file would carry over into the next unless loading resets them.
TEST_F(Effects, VersionTwoResetsTheDefaultTransform) {
    scenekit::EftDesc v3;
    v3.version = 3;
    v3.names = 2;
    // Position, rotation and scale, three floats each. The checks read position y (2) and scale z
    // (2), which differ from the reset values 0 and 1.
    const float d[9] = {1, 2, 3, 10, 20, 30, 2, 2, 2};
    std::copy(d, d + 9, v3.defaults);
    LoadOne(v3);
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().position.y, 2);
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().scale.z, 2);
    // This load uses a new manager, yet the earlier values of 2 would still be there if the loader
    // left them alone. Position has to return to 0 and scale to 1.
    LoadOne(scenekit::EftDesc{});
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().position.y, 0);
    EXPECT_FLOAT_EQ(CEft3DMgr::DefaultTransform().scale.z, 1);
}

// Two kinds of damage are told apart. A file whose bytes run out fails with 0 and a box; a
// complete file with values out of range loads with 1, and the bad parts are left out or limited
// when it plays.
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
    // Short by one byte: fails like a missing file and leaves the template empty.
    Write("good.eft", bytes);
    // Template 20 is filled first, so that the failed load below has something to clear.
    ASSERT_EQ(mgr->LoadEftFile("good.eft", 20), 1);
    EXPECT_EQ(mgr->Template(20).tree.rootCount, 1u);
    // The load must empty the template too: keeping the old tree would let an effect go on playing
    // from a file that no longer loads.
    Write("short.eft", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(mgr->LoadEftFile("short.eft", 20), 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(mgr->Template(20).tree.rootCount, 0u);
    // A name count that runs past the end.
    std::vector<uint8_t> names = bytes;
    // The last byte of the fixed part belongs to the name count. Setting it to 0x7F asks for far
    // more names than the file has bytes, and the loader must fail instead of reading on.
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
    // One root is present but 33 are claimed. The file still loads, and the template gives no
    // particles at all.
    scenekit::EftDesc roots33 = good;
    roots33.rootCountOverride = 33;
    scenekit::EftDesc badIndex = good;
    // The first root names an emitter that doesn't exist and the second names emitter 0, so one
    // particle is expected. The links have a child index of 50 and a parent index of -1, and both
    // must be passed over.
    badIndex.roots = {{40, 0}, {0, 0}};
    badIndex.links = {{0, 50}, {-1, 0}};
    scenekit::EftDesc frames = good;
    // frame count 17 and current frame 99 (the next field)
    frames.emitters[0].patches.push_back(EftI32(kFrameCount, {17, 99}));
    scenekit::EftDesc keys = good;
    // The key arrays hold eight pairs, so nine is the first count that would read past them.
    keys.emitters[0].patches.push_back(EftI32(kChannels, {9}));
    scenekit::EftDesc extremes = good;
    extremes.emitters.push_back(Mover(0, {0, 1, 0}));
    extremes.emitters.push_back(Mover(10, {0, 1, 0}));
    // A negative life means looping, and the lowest 32-bit integer has no positive counterpart, so
    // simply changing its sign would overflow.
    extremes.emitters[0].patches.push_back(EftI32(kLife, {-2147483648.0}));
    extremes.emitters[0].patches.push_back(EftI32(0x7B8, {-5})); // life spread
    extremes.emitters[1].patches.push_back(EftI32(0x7B8, {7}));  // on a life of 0
    extremes.emitters[2].patches.push_back(EftI32(0x008, {3}));  // blend 3 never spawns
    extremes.emitters[2].patches.push_back(EftI32(kSpawn, {2147483647.0}));
    // All three emitters are roots. The first two give one particle each, and the third, with its
    // huge spawn count, gives none because of its blend value: 2 live.
    extremes.roots = {{0, 0}, {1, 0}, {2, 0}};
    const Case cases[] = {{"root count 33", roots33, 0},
                          {"lives, spreads and spawn counts at the integer limits", extremes, 2},
                          {"emitter index 40 and links out of range", badIndex, 1},
                          {"frame count 17, current frame 99", frames, 1},
                          {"key count 9", keys, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("case.eft", Build(c.desc));
        ASSERT_EQ(mgr->LoadEftFile("case.eft", 21), 1);
        // The manager is shared by all the cases, so whatever still plays is cleared before
        // particles are counted.
        mgr->StopAll();
        CEft3DHandle handle;
        handle.Start(21, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        EXPECT_EQ(Live(), c.live);
        // Nothing is compared after this point: getting through the steps and the draw with such
        // values is the check.
        Steps(3);
        mgr->Render(0);
        mgr->StopAll();
    }
}

TEST_F(Effects, ListsTakeARowPerLineWithAWord) {
    bool cut = false;
    // The first word of a line is skipped, the second is the name and the rest is ignored. "0 a x"
    // gives "a", the empty and the blank line give no row, "1" gives a row with an empty name, and
    // the carriage return after "b" is dropped.
    const std::string text = "0 a x\n\n   \n1\n2 b\r\n";
    const std::vector<std::string> rows = ParseEftList(text.data(), text.size(), &cut);
    EXPECT_EQ(rows, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_FALSE(cut);
    // 300 short lines and one very long one, against a limit of 256 rows. The rows beyond the
    // limit are dropped, and cut reports it.
    std::string many;
    for (int i = 0; i < 300; ++i) {
        many += std::to_string(i) + " n" + std::to_string(i) + "\n";
    }
    many += "9 " + std::string(5000, 'w') + "\n";
    EXPECT_EQ(ParseEftList(many.data(), many.size(), &cut).size(), 256u);
    EXPECT_TRUE(cut);
    // The text ends at its first NUL: nothing after it is an entry.
    using namespace std::string_literals;
    // The literals are split after \0 where a digit follows, since "\02" would be read as one
    // octal escape. The s suffix keeps the characters after the NUL in the string, so the parser
    // does receive them. Stopping there is a normal end, so cut stays false.
    const struct {
        std::string text;
        std::vector<std::string> rows;
    } ends[] = {
        {"0 a\n1 b\n\0" "2 c\n3 d\n"s, {"a", "b"}},
        {"0 a\n1 b\0c 2 x\n"s, {"a", "b"}},
        {"\0" "0 a\n"s, {}},
    };
    for (const auto& e : ends) {
        EXPECT_EQ(ParseEftList(e.text.data(), e.text.size(), &cut), e.rows);
        EXPECT_FALSE(cut);
    }

    WriteText("xmesh/list.txt", "0 nomodel\n1\n");
    WriteText("generic/list.txt", "0 spark\n1 missing\n2\n");
    // The one texture that exists. Row 1 names a file that isn't there and row 2 has no name,
    // which gives all three outcomes.
    Write("spark.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 255, 255, 255, 255});
    mgr = new CEft3DMgr;
    ASSERT_EQ(mgr->LoadResourceLists(), 0u);
    // Rows that can't be loaded still count, so the row numbers used in effect files keep their
    // meaning.
    EXPECT_EQ(mgr->ModelRowCount(), 2);
    EXPECT_EQ(mgr->ModelRow(0).node, nullptr);
    ASSERT_EQ(mgr->TextureRowCount(), 3);
    EXPECT_EQ(mgr->TextureName(0), "spark");
    EXPECT_NE(mgr->TextureHandle(0), 0u);
    // A texture that isn't found and a row without a name end up alike: the name becomes "empty"
    // and the handle 0. An index past the table gives 0 as well.
    EXPECT_EQ(mgr->TextureName(1), "empty");
    EXPECT_EQ(mgr->TextureHandle(1), 0u);
    EXPECT_EQ(mgr->TextureName(2), "empty");
    EXPECT_EQ(mgr->TextureHandle(300), 0u);
}

// A one-emitter template (or a parent with a child) started once through a handle.
struct ParticleCase {
    const char* what;
    std::vector<scenekit::EftEmitterDesc> emitters;
    // Pairs of emitter indices, parent first, then child.
    std::vector<std::pair<int32_t, int32_t>> links;
    int steps;
    // Particles alive after the steps, parents and children together.
    int live;
    float y;    // the first particle's position y, when it lives
    float size; // its size x
};

TEST_F(Effects, ParticleSteps) {
    // Sets channel 14, which drives size x, over a range of 0 to 4. The cases expect a factor of 2
    // at the top of the curve, 1 in the middle and 0.5 at the bottom.
    auto sized = [](double y) {
        scenekit::EftEmitterDesc e = Mover(10, {0, 0, 0});
        AddChannel(&e, 14, {{0, y}, {480, y}}, 0, 4);
        return e;
    };
    scenekit::EftEmitterDesc parent50 = Mover(50, {0, 1, 0});
    // Spawned by its parent every 10 steps. After 50 steps the parent, with a life of 50, is gone,
    // so the five expected particles are all children.
    scenekit::EftEmitterDesc periodic = Mover(1000, {0, 0, 0});
    periodic.patches.push_back(EftI32(kTrigger, {3}));
    periodic.patches.push_back(EftF32(kTriggerParam, {10}));
    scenekit::EftEmitterDesc parent5 = Mover(5, {0, 1, 0});
    // Parent for the two attachment cases. It dies at step 5 while its child has a life of 100, so
    // what is left then depends on the attachment alone.
    scenekit::EftEmitterDesc attached = Mover(100, {0, 0, 0});
    attached.patches.push_back(EftI32(kAttach, {1}));
    attached.patches.push_back(EftI32(kTrigger, {0}));
    scenekit::EftEmitterDesc loose = attached;
    loose.patches.push_back(EftI32(kAttach, {0}));
    // In simple mode each step lowers the particle by 0.5 plus 0.1 times its age: 0.6, 0.7 and 0.8
    // over three steps, 2.1 in all. Three steps up at speed 1 then leave it at 0.9.
    scenekit::EftEmitterDesc simple = Mover(10, {0, 1, 0});
    simple.patches.push_back(EftI32(kFlags, {4}));
    simple.patches.push_back(EftF32(0x86C, {0.5, 0.1}));
    // Linked to the same child that does spawn under parent5. Here one particle is expected, the
    // parent alone.
    scenekit::EftEmitterDesc simpleParent = Mover(10, {0, 0, 0});
    simpleParent.patches.push_back(EftI32(kFlags, {4}));
    // The child has no motion of its own, so it stays where it was spawned. Its parent climbs 2 a
    // step and stands at 6 after three steps, while the child is still at 2, the parent's position
    // after the first step.
    scenekit::EftEmitterDesc starter = Mover(100, {0, 0, 0});
    starter.patches.push_back(EftI32(kStartAtParent, {1}));

    const ParticleCase cases[] = {
        {"three steps up", {Mover(10, {0, 1, 0})}, {}, 3, 1, 3, 1},
        {"simple mode: gravity base 0.5 and growth 0.1 a step of age",
         {simple},
         {},
         3,
         1,
         3 - (0.1f * 6 + 0.5f * 3),
         1},
        {"simple mode spawns no children", {simpleParent, loose}, {{0, 1}}, 3, 1, 0, 1},
        {"dies after its life", {Mover(10, {0, 1, 0})}, {}, 10, 0, 0, 0},
        {"looping life -100 at its restart", {Mover(-100, {0, 1, 0})}, {}, 100, 1, 100, 1},
        {"looping life -100 lives on", {Mover(-100, {0, 1, 0})}, {}, 250, 1, 0, 1},
        {"factor channel at v = 1", {sized(0)}, {}, 1, 1, 0, 2},
        {"factor channel at v = 0.5", {sized(231)}, {}, 1, 1, 0, 1},
        {"factor channel at v = 0", {sized(462)}, {}, 1, 1, 0, 0.5f},
        {"trigger 3 every 10 steps on a life of 50", {parent50, periodic}, {{0, 1}}, 50, 5, 0, 1},
        {"an attached child dies with its parent", {parent5, attached}, {{0, 1}}, 5, 0, 0, 0},
        {"a child without attachment lives on", {parent5, loose}, {{0, 1}}, 5, 1, 0, 1},
        {"a child starts at its parent's position",
         {Mover(5, {0, 2, 0}), starter},
         {{0, 1}},
         3,
         2,
         6,
         1},
    };
    for (const ParticleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The generators are reset for each case, so adding or moving a case doesn't change the
        // others.
        GameRandom() = NewGameRandom();
        std::srand(1);
        scenekit::EftDesc desc;
        desc.emitters = c.emitters;
        desc.roots = {{0, 0}};
        desc.links = c.links;
        LoadOne(desc);
        CEft3DHandle handle;
        handle.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        Steps(c.steps);
        // This has to stop the test on a mismatch, because the lines below follow the particle
        // pointers without a null check.
        ASSERT_EQ(Live(), c.live);
        if (c.live > 0) {
            const EftEmitter* p = mgr->FirstParticle();
            // A y of 0 in the table means the height isn't checked.
            if (c.y != 0) {
                EXPECT_NEAR(p->position.y, c.y, 1e-3);
            }
            EXPECT_NEAR(p->size.x, c.size, 1e-5);
            if (c.live == 2) {
                // the child, placed at the parent's position when it was spawned
                EXPECT_NEAR(mgr->NextParticle(p)->position.y, 2, 1e-3);
            }
        }
    }
}

// The particle climbs 1 a step, so its height counts the steps made by Update. A 5 ms frame is too
// short for a step and two of them are enough. Five frames of 16 ms make 5 steps, not 8 for their
// 80 ms, so time left over isn't made up with extra steps.
TEST_F(Effects, StepsFollowTheFrameClock) {
    scenekit::EftDesc desc;
    desc.emitters = {Mover(1000, {0, 1, 0})};
    desc.roots = {{0, 0}};
    struct Case {
        uint32_t frameMs;
        int frames;
        float steps;
    };
    for (const Case& c : {Case{16, 5, 5}, Case{5, 1, 0}, Case{5, 10, 5}, Case{10, 3, 3}}) {
        SCOPED_TRACE(c.frameMs);
        // The time is set back before LoadOne makes the manager, so each case starts counting from
        // the same moment.
        clock->time = 1000;
        LoadOne(desc);
        CEft3DHandle handle;
        handle.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        for (int i = 0; i < c.frames; ++i) {
            clock->time += c.frameMs;
            mgr->Update();
        }
        ASSERT_EQ(Live(), 1);
        EXPECT_NEAR(mgr->FirstParticle()->position.y, c.steps, 1e-4);
    }
}

// Follows a handle through its states, then checks the order in which instances are given out, who
// may change them and what happens when there are none left.
TEST_F(Effects, HandlesAndInstances) {
    scenekit::EftDesc desc;
    desc.emitters = {Mover(20, {0, 1, 0})};
    desc.roots = {{0, 0}};
    LoadOne(desc);
    CEft3DHandle a;
    EXPECT_TRUE(a.IsFinished());
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    EXPECT_EQ(a.GetInstance(), 0);
    EXPECT_FALSE(a.IsFinished());
    Steps(20);
    EXPECT_TRUE(a.IsFinished()) << "played out";
    // A played-out handle still holds its template number, so starting the same one again is taken
    // as already done. Stop clears that, and the start after it works.
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    EXPECT_EQ(Live(), 0) << "the same template again does nothing";
    a.Stop();
    EXPECT_FALSE(a.IsFinished()) << "stopped, not finished";
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    EXPECT_EQ(Live(), 1);
    a.Stop();
    EXPECT_EQ(Live(), 0);

    // Instances come from the stack top; StopAll refills 255 down to 0.
    CEft3DHandle b[3];
    // The step and StopAll bring the free stack into its known order: 0 is pushed last and so is
    // taken first, which gives the instances 0, 1 and 2 below.
    Steps(1);
    mgr->StopAll();
    for (int i = 0; i < 3; ++i) {
        b[i].Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        EXPECT_EQ(b[i].GetInstance(), i);
    }
    // A reused instance refuses its former owner.
    mgr->StopAll();
    CEft3DHandle c;
    c.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    EXPECT_EQ(c.GetInstance(), 0);
    // b[0] had instance 0 until StopAll, and c has it now. The address of the handle tells the
    // owner, so the old one gets 0 and changes nothing, while c gets 1 and moves the effect to x =
    // 1.
    EXPECT_EQ(mgr->SetInstanceTransform(0, &b[0], {1, 1, 1}, {0, 0, 0}, {1, 1, 1}), 0);
    EXPECT_EQ(mgr->SetInstanceTransform(0, &c, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}), 1);
    EXPECT_FLOAT_EQ(mgr->Instance(0).world.m[3][0], 1);

    // 256 instances, then none.
    mgr->StopAll();
    // The vector gets its full size at once: the manager knows handles by address, so growing it
    // after a start would move them.
    std::vector<CEft3DHandle> many(257);
    for (CEft3DHandle& h : many) {
        h.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    }
    EXPECT_EQ(many[255].GetInstance(), 255);
    // The last handle gets no instance but still holds template 15, so by the rule above it won't
    // try again until it is stopped.
    EXPECT_EQ(many[256].GetInstance(), -1);
    EXPECT_EQ(many[256].GetTemplate(), 15);
    mgr->StopAll();
}

// One emitter asks for 3000 particles and gets as many as the pool holds. They share a life of 20
// steps, so after 20 steps the pool must be empty again.
TEST_F(Effects, PoolStopsAt2048) {
    scenekit::EftDesc desc;
    desc.emitters = {Mover(20, {0, 1, 0}, 3000)};
    desc.roots = {{0, 0}};
    LoadOne(desc);
    CEft3DHandle a;
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    EXPECT_EQ(Live(), 2048);
    Steps(20);
    EXPECT_EQ(Live(), 0);
}

// The argument after the scale is the option class. Class 0 follows the player effect option and
// class 1 doesn't; most other tests pass 2.
TEST_F(Effects, OptionClassesFollowTheClientOptions) {
    scenekit::EftDesc desc;
    desc.emitters = {Mover(20, {0, 1, 0})};
    desc.roots = {{0, 0}};
    LoadOne(desc);
    CClientConfig config;
    config.SetPlayerEffect(false);
    CEft3DHandle a;
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, 0);
    // A start refused by the options leaves the handle without a template, unlike a start that
    // finds no free instance. The same handle can therefore be started right away below.
    EXPECT_EQ(a.GetTemplate(), -1);
    EXPECT_EQ(Live(), 0);
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1, 0);
    EXPECT_EQ(a.GetTemplate(), 15) << "scene effects stay on";
    EXPECT_EQ(Live(), 1);
}

TEST_F(Effects, DrawingOnTheRecordingDevice) {
    scenekit::EftDesc desc;
    scenekit::EftEmitterDesc board = Mover(50, {0, 0, 0});
    // Adds the billboard flag to full-curve mode. The value replaces the whole flags field, so the
    // mode bit 1 has to be given again.
    board.patches.push_back(EftI32(kFlags, {1 | 0x10000}));
    // size factors 2, 5 and 1: a billboard stays square, 2 by 2
    AddChannel(&board, 14, {{0, 0}, {480, 0}}, 0, 4);
    AddChannel(&board, 15, {{0, 0}, {480, 0}}, 0, 16);
    scenekit::EftEmitterDesc hidden = Mover(50, {0, 0, 0});
    // This particle lives and steps like the other but isn't drawn, so the draw count below must
    // rise by one, not two.
    hidden.patches.push_back(EftI32(kFlags, {1 | 0x40000}));
    desc.emitters = {board, hidden};
    desc.roots = {{0, 0}, {1, 0}};
    LoadOne(desc);
    CCameraMgr cameras;
    CEft3DHandle a;
    // The last argument is the pass the effect belongs to: Render(1) draws it and Render(0) leaves
    // it out.
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 1);
    IDirect3DDevice9* device = render->GetDevice();
    const gfx::DeviceRecord* record = gfx::RecordOf(device);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(render->BeginScene());
    mgr->Render(1);
    render->EndScene();
    EXPECT_TRUE(record->frame.draws.empty()) << "nothing before the first step";
    mgr->Step();
    const EftEmitter* p = mgr->FirstParticle();
    // The particle keeps its own y size of 5. Only the quad's matrix ignores it, as the lengths
    // below show.
    EXPECT_NEAR(p->size.y, 5, 1e-4);
    const D3DXMATRIX world = EftQuadWorld(p, mgr->Instance(a.GetInstance()));
    // Row 0 of the world matrix is the quad's x axis and row 1 its y axis, so their lengths are
    // the drawn width and height whatever way the billboard faces.
    const D3DXVECTOR3 right(world.m[0][0], world.m[0][1], world.m[0][2]);
    const D3DXVECTOR3 up(world.m[1][0], world.m[1][1], world.m[1][2]);
    EXPECT_NEAR(std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z), 2, 1e-4);
    EXPECT_NEAR(std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z), 2, 1e-4);

    D3DVIEWPORT9 before{};
    // Read before the effect gets its own screen rectangle, to be compared after the pass: that
    // rectangle must not stay set for whatever is drawn next.
    device->GetViewport(&before);
    a.SetScreenRect(RECT{10, 20, 110, 220});
    const size_t drawsBefore = record->frame.draws.size();
    ASSERT_TRUE(render->BeginScene());
    mgr->Render(0);
    EXPECT_EQ(record->frame.draws.size(), drawsBefore) << "another pass";
    mgr->Render(1);
    render->EndScene();
    ASSERT_EQ(record->frame.draws.size(), drawsBefore + 1) << "the hidden particle draws nothing";
    const gfx::RecordedDraw& draw = record->frame.draws.back();
    EXPECT_EQ(draw.type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draw.primitives, 2u);
    // The format has a position, two colours and one pair of texture coordinates: 12 + 4 + 4 + 8 =
    // 28 bytes, the stride checked next.
    EXPECT_EQ(draw.fvf, 0x1C2u);
    EXPECT_EQ(draw.stride, 28u);
    EXPECT_TRUE(draw.blending);
    EXPECT_FALSE(draw.lighting);
    D3DVIEWPORT9 after{};
    device->GetViewport(&after);
    EXPECT_EQ(after.X, before.X);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
}

// Converting a float that doesn't fit to an integer is undefined in C++, so EftToInt settles each
// case: NaN and the infinities give 0, other values too big are held at the integer limits, and
// the rest are cut towards zero, so -2.7 gives -2.
TEST_F(Effects, OutsideNumbersStayDefined) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        int32_t out;
    };
    for (const Case& c : {Case{nan, 0}, Case{inf, 0}, Case{-inf, 0}, Case{1e30f, INT32_MAX},
                          Case{-1e30f, INT32_MIN}, Case{-2.7f, -2}, Case{255.9f, 255}}) {
        EXPECT_EQ(EftToInt(c.in), c.out) << c.in;
    }
    // The same numbers in a file: trigger parameters, colour ranges and a ring too big.
    scenekit::EftDesc desc;
    scenekit::EftEmitterDesc parent = Mover(30, {0, 1, 0});
    AddChannel(&parent, 2, {{0, 0}, {480, 0}}, 0, 1e30);
    scenekit::EftEmitterDesc child = Mover(5, {0, 0, 0});
    child.patches.push_back(EftI32(kTrigger, {3}));
    // As a spawn interval this is far longer than the parent lives, so after the first spawn no
    // other comes.
    child.patches.push_back(EftF32(kTriggerParam, {1e30}));
    scenekit::EftEmitterDesc ring = Mover(5, {0, 0, 0});
    ring.patches.push_back(EftI32(kFlags, {1 | 8}));
    // Asks for a ring of 100000 segments. Drawing it must end normally.
    ring.patches.push_back(EftI32(0x87C, {100000}));
    desc.emitters = {parent, child, ring};
    desc.roots = {{0, 0}, {2, 0}};
    desc.links = {{0, 1}};
    LoadOne(desc);
    CEft3DHandle a;
    a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    Steps(3);
    mgr->Render(0);
    // The parent, the ring and one child. A child on each of the three steps would have made it 5.
    EXPECT_EQ(Live(), 3) << "the child came on the first step only";
}

// Row 0 can be drawn, row 1 has a mesh but no node, and row 7 is outside the table. Particles of
// the last two must live on without being drawn and without falling back to a quad.
TEST_F(Effects, ModelRowsAndModelParticles) {
    LoadCubeRows();
    ASSERT_EQ(mgr->ModelRowCount(), 2);
    EXPECT_NE(mgr->ModelRow(0).node, nullptr);
    EXPECT_FALSE(mgr->ModelRow(0).node->GetInstance()->zWrite);
    EXPECT_NE(mgr->ModelRow(1).mesh, nullptr) << "the mesh is kept";
    EXPECT_EQ(mgr->ModelRow(1).node, nullptr) << "no skeleton, no node";

    // Model particles of both rows and of a row beyond the table: only row 0 draws.
    scenekit::EftDesc desc;
    for (int row : {0, 1, 7}) {
        scenekit::EftEmitterDesc e = Mover(30, {0, 0, 0});
        e.patches.push_back(EftI32(kFlags, {1 | 0x20000}));
        e.patches.push_back(EftI32(0x018, {static_cast<double>(row)}));
        desc.emitters.push_back(e);
        desc.roots.emplace_back(static_cast<int32_t>(desc.emitters.size() - 1), 0);
    }
    // Loaded into the manager LoadCubeRows made. LoadOne would write empty lists and start a new
    // manager, and the model rows would be gone.
    Write("models.eft", Build(desc));
    ASSERT_EQ(mgr->LoadEftFile("models.eft", 16), 1);
    CEft3DHandle a;
    a.Start(16, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    mgr->Step();
    const gfx::DeviceRecord* record = gfx::RecordOf(render->GetDevice());
    ASSERT_TRUE(render->BeginScene());
    const size_t before = record->frame.draws.size();
    mgr->Render(0);
    render->EndScene();
    EXPECT_GT(record->frame.draws.size(), before);
    // 0x1C2 is the vertex format of the particle quads, so any draw that has it came from the quad
    // path.
    for (size_t i = before; i < record->frame.draws.size(); ++i) {
        EXPECT_NE(record->frame.draws[i].fvf, 0x1C2u) << "no quad for a model particle";
    }
    EXPECT_EQ(Live(), 3);
}

// A model particle is drawn where its particle stands and at its size: with the effect
// started away from the origin and scaled, and the particle moved and scaled in its file,
// the cube is drawn with the particle's world matrix.
TEST_F(Effects, ModelParticlesDrawWithTheirParticlesWorldMatrix) {
    LoadCubeRows();
    const struct {
        D3DXVECTOR3 start;
        float startScale;
        D3DXVECTOR3 position; // the particle's, in the effect's space
        float scale;          // the particle's
    } cases[] = {
        {{10, 20, 30}, 2, {1, 0, 0}, 3},
        {{-40, 5, 0}, 1, {0, 0, 2}, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start.x << ',' << c.start.y << ',' << c.start.z << " scale "
                     << c.startScale << " particle " << c.scale);
        scenekit::EftDesc desc;
        scenekit::EftEmitterDesc e = Mover(30, {0, 0, 0});
        e.patches.push_back(EftI32(kFlags, {1 | 0x20000}));
        e.patches.push_back(EftF32(kPosition, {c.position.x, c.position.y, c.position.z}));
        e.patches.push_back(EftF32(kScale, {c.scale, c.scale, c.scale}));
        desc.emitters = {e};
        desc.roots = {{0, 0}};
        Write("model.eft", Build(desc));
        ASSERT_EQ(mgr->LoadEftFile("model.eft", 17), 1);
        CEft3DHandle a;
        a.Start(17, c.start, {0, 0, 0}, {c.startScale, c.startScale, c.startScale}, 2, 0);
        mgr->Step();
        const gfx::DeviceRecord* record = gfx::RecordOf(render->GetDevice());
        ASSERT_TRUE(render->BeginScene());
        const size_t before = record->frame.draws.size();
        // Sets from the case before would also satisfy AtDraw. With the log cleared, the matrix
        // found has to come from this pass.
        worlds->sets.clear();
        mgr->Render(0);
        render->EndScene();
        ASSERT_EQ(record->frame.draws.size(), before + 1);
        const D3DXMATRIX* world = worlds->AtDraw(before);
        ASSERT_NE(world, nullptr);
        // The scales multiply, and the effect's scale also stretches the particle's offset. In the
        // first case the size is 2 * 3 = 6 and the place is (10, 20, 30) + (1, 0, 0) * 2 = (12,
        // 20, 30).
        const float size = c.startScale * c.scale;
        const D3DXVECTOR3 at = c.start + c.position * c.startScale;
        // Nothing is rotated, so the scale can be read straight from the diagonal and the place
        // from row 3.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(world->m[i][i], size, 1e-4f) << "axis " << i;
        }
        EXPECT_NEAR(world->m[3][0], at.x, 1e-3f);
        EXPECT_NEAR(world->m[3][1], at.y, 1e-3f);
        EXPECT_NEAR(world->m[3][2], at.z, 1e-3f);
        // This loop keeps its manager, so the old particle has to go or the next case would draw
        // two cubes.
        a.Stop();
        mgr->Step();
    }
}

TEST_F(Effects, CurvesAndRings) {
    EftChannel ch;
    ch.keyCount = 3;
    // x covers the life from 0 to 480, and y runs from 462 (value 0) up to 0 (value 1). At t =
    // 0.25 x is 120, halfway between the first two keys, so y is 231 and the value 0.5. At t =
    // 0.75 y is 115.5 and the value 0.75.
    const float xs[3] = {0, 240, 480};
    const float ys[3] = {462, 0, 231};
    std::copy(xs, xs + 3, ch.keyX);
    std::copy(ys, ys + 3, ch.keyY);
    struct Case {
        float t;
        float v;
    };
    // The value is 0 below t = 0 and also at t = 1 itself, although the curve comes close to 0.5
    // just before it.
    for (const Case& c : {Case{0, 0}, Case{0.25f, 0.5f}, Case{0.5f, 1}, Case{0.75f, 0.75f},
                          Case{0.999f, 0.501f}, Case{1, 0}, Case{-0.1f, 0}}) {
        EXPECT_NEAR(EftEvalCurve(ch, c.t), c.v, 2e-3) << c.t;
    }
    ch.keyCount = 1;
    EXPECT_EQ(EftEvalCurve(ch, 0.1f), 0) << "one key";

    // A ring of 5 segments draws one fan a segment; fewer than 3 count as 3.
    for (const auto& [asked, drawn] : {std::pair{5, 5}, std::pair{1, 3}, std::pair{-7, 3}}) {
        scenekit::EftDesc desc;
        scenekit::EftEmitterDesc ring = Mover(30, {0, 0, 0});
        ring.patches.push_back(EftI32(kFlags, {1 | 8}));
        ring.patches.push_back(EftI32(0x87C, {static_cast<double>(asked)}));
        ring.patches.push_back(EftF32(0x880, {1, 2, 0, 1}));
        desc.emitters = {ring};
        desc.roots = {{0, 0}};
        LoadOne(desc);
        CEft3DHandle a;
        a.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        mgr->Step();
        const gfx::DeviceRecord* record = gfx::RecordOf(render->GetDevice());
        ASSERT_TRUE(render->BeginScene());
        const size_t before = record->frame.draws.size();
        mgr->Render(0);
        render->EndScene();
        EXPECT_EQ(record->frame.draws.size() - before, static_cast<size_t>(drawn)) << asked;
    }
}

// Guards against telling whether a parent lives from its record alone: the record is in use again,
// but by another particle.
TEST_F(Effects, AnAttachedChildDiesWhenItsParentsRecordIsTakenAgain) {
    // A dies at step 5 and B's child D takes A's freed record in the same step, before C,
    // attached to A, is stepped.
    scenekit::EftEmitterDesc a = Mover(5, {0, 1, 0});
    scenekit::EftEmitterDesc c = Mover(100, {0, 0, 0});
    c.patches.push_back(EftI32(kAttach, {1}));
    c.patches.push_back(EftI32(kTrigger, {0}));
    scenekit::EftEmitterDesc b = Mover(100, {0, 0, 0});
    scenekit::EftEmitterDesc d = Mover(100, {0, 0, 0});
    // This trigger, with a parameter of 5, brings D in the same step in which A's life of 5 ends.
    // The case depends on those two numbers being equal.
    d.patches.push_back(EftI32(kTrigger, {2}));
    d.patches.push_back(EftF32(kTriggerParam, {5}));
    scenekit::EftDesc desc;
    desc.emitters = {a, c, b, d};
    // A comes before B, so A's record is already free when B is stepped and spawns D.
    desc.roots = {{0, 0}, {2, 0}};
    desc.links = {{0, 1}, {2, 3}};
    LoadOne(desc);
    CEft3DHandle h;
    h.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
    Steps(4);
    // A, its child C and B. D hasn't come yet.
    EXPECT_EQ(Live(), 3);
    // If C took D for its parent, it would live on and the count would be 3.
    mgr->Step();
    EXPECT_EQ(Live(), 2) << "B and D live on; C died with A";
}

// Two runs from the same generator state must place the particles alike. std::srand isn't called
// again between them, so a spread taken from std::rand would be likely to make them differ.
TEST_F(Effects, RandomSpreadsComeFromTheSharedGameGenerator) {
    scenekit::EftEmitterDesc e = Mover(50, {0, 0, 1}, 3);
    e.patches.push_back(EftI32(0x044, {40, 30}));          // spread angles a, b
    e.patches.push_back(EftF32(0x7D0, {0.5}));             // speed spread
    e.patches.push_back(EftF32(0x7BC, {90, 90, 0, 1, 2})); // cone, distance 1 to 2
    scenekit::EftDesc desc;
    desc.emitters = {e};
    desc.roots = {{0, 0}};
    auto run = [&] {
        GameRandom() = NewGameRandom();
        LoadOne(desc);
        CEft3DHandle h;
        h.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        Steps(10);
        std::vector<D3DXVECTOR3> positions;
        // NextParticle gives null after the last one, which ends the walk.
        for (const EftEmitter* p = mgr->FirstParticle(); p != nullptr; p = mgr->NextParticle(p)) {
            positions.push_back(p->position);
        }
        return positions;
    };
    const std::vector<D3DXVECTOR3> first = run();
    const std::vector<D3DXVECTOR3> second = run();
    // The loop and the comparison below index three entries in both lists, so the test has to stop
    // here if one is missing.
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(first[i].x, second[i].x);
        EXPECT_FLOAT_EQ(first[i].y, second[i].y);
        EXPECT_FLOAT_EQ(first[i].z, second[i].z);
    }
    EXPECT_NE(first[0].x, first[1].x) << "each particle draws its own spread";
    // Every particle starts 1 to 2 from the origin and then moves 10 steps of at most 1.5.
    for (const D3DXVECTOR3& p : first) {
        // The speed is 1 with a spread of 0.5, so at most 1.5 a step: 15 in ten steps, and 2 more
        // for the farthest start.
        const float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        EXPECT_LT(d, 2 + 15 + 1e-3f);
    }
}

// An instance may be drawn with its own view and projection. The pass has to put the earlier ones
// back, or everything drawn after it would use the effect's matrices.
TEST_F(Effects, AnInstanceWithItsOwnMatricesPutsTheCamerasBack) {
    scenekit::EftDesc desc;
    desc.emitters = {Mover(30, {0, 1, 0})};
    desc.roots = {{0, 0}};
    LoadOne(desc);
    IDirect3DDevice9* device = render->GetDevice();
    D3DXMATRIX view;
    D3DXMATRIX projection;
    // The values are chosen so that a matrix left behind shows: the view's translation would read
    // 9 instead of 1 and 3, and the projection's first entry 1 instead of 2.
    D3DXMatrixTranslation(&view, 1, 2, 3);
    D3DXMatrixScaling(&projection, 2, 2, 1);
    D3DXMATRIX ownView;
    D3DXMatrixTranslation(&ownView, 9, 9, 9);
    render->SetViewMatrix(&view);
    render->SetProjectionMatrix(&projection);
    CEft3DHandle h;
    h.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0, true, &ownView, &ownView);
    mgr->Step();
    const gfx::DeviceRecord* record = gfx::RecordOf(device);
    ASSERT_TRUE(render->BeginScene());
    const size_t before = record->frame.draws.size();
    mgr->Render(0);
    render->EndScene();
    // Makes sure the instance was really drawn; without a draw the matrices would be unchanged for
    // the wrong reason.
    EXPECT_EQ(record->frame.draws.size(), before + 1);
    D3DMATRIX afterView;
    D3DMATRIX afterProjection;
    device->GetTransform(D3DTS_VIEW, &afterView);
    device->GetTransform(D3DTS_PROJECTION, &afterProjection);
    EXPECT_FLOAT_EQ(afterView.m[3][0], 1);
    EXPECT_FLOAT_EQ(afterView.m[3][2], 3);
    EXPECT_FLOAT_EQ(afterProjection.m[0][0], 2);
}

} // namespace

namespace {

// The angle in degrees between two vectors.
double AngleBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const double dot = D3DXVec3Dot(&a, &b) / (D3DXVec3Length(&a) * D3DXVec3Length(&b));
    // For parallel vectors rounding can bring the quotient slightly above 1, where acos gives NaN,
    // so it is clamped first. Neither vector may have zero length.
    return std::acos(std::clamp(dot, -1.0, 1.0)) * 180.0 / M_PI;
}

// The first particle that is not the first in the ring: the child of a one-link template.
const EftEmitter* Child(const CEft3DMgr* mgr) {
    // The parent has to be alive and first in the ring. The result is null when there is no
    // particle or no second one.
    const EftEmitter* p = mgr->FirstParticle();
    return p != nullptr ? mgr->NextParticle(p) : nullptr;
}

// Takes the state before a step, works out by hand what each homing mode should make of it, and
// compares. The last case has a start age the child doesn't reach, so homing must stay off.
TEST_F(Effects, HomingTurnsOrPullsTowardsTheParent) {
    constexpr uint32_t kHoming = 0x83C, kHomingBoost = 0x84C, kHomingStart = 0x888;
    const struct {
        int mode;
        int startAge;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from age " << c.startAge);
        scenekit::EftEmitterDesc child = Mover(100, {0, 1, 0});
        child.patches.push_back(EftI32(kTrigger, {0}));
        // The child stands to the side of the parent and moves across the line to it, so any turn
        // or pull shows in both position and direction.
        child.patches.push_back(EftF32(kPosition, {10, 0, 0}));
        child.patches.push_back(EftI32(kHoming, {static_cast<double>(c.mode), 0, 0}));
        child.patches.push_back(EftF32(kHomingBoost, {1}));
        child.patches.push_back(EftI32(kHomingStart, {static_cast<double>(c.startAge)}));
        scenekit::EftDesc desc;
        desc.emitters = {Mover(1000, {0, 0, 0}), child};
        desc.roots = {{0, 0}};
        desc.links = {{0, 1}};
        LoadOne(desc);
        CEft3DHandle handle;
        handle.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        Steps(3);
        const EftEmitter* p = Child(mgr);
        ASSERT_NE(p, nullptr);
        // Copies, because the step changes the particle in place.
        const D3DXVECTOR3 position = p->position, direction = p->direction;
        mgr->Step();
        // The motion comes first, then the turn towards the parent at the origin.
        const D3DXVECTOR3 moved = position + direction;
        D3DXVECTOR3 to = -moved;
        D3DXVec3Normalize(&to, &to);
        const float speed = D3DXVec3Length(&direction);
        D3DXVECTOR3 wantDirection = direction, wantPosition = moved;
        if (c.startAge > 0) {
            // too young: nothing changes
        } else if (c.mode == 1) {
            // Mode 1 turns at once: the direction points straight at the parent and keeps its
            // speed.
            wantDirection = to * speed;
        } else if (c.mode == 2) {
            // Mode 2 leaves the direction alone and moves the particle itself. The factor of 2
            // goes with the boost of 1 set above.
            wantPosition = moved + to * speed * 2.0f;
        } else {
            // Mode 3 turns more as the life runs out: with 90 of 100 steps left, nine tenths of
            // the old direction are mixed with one tenth towards the parent. The life is read
            // after the step, and the mix is brought back to the old speed.
            const float k = static_cast<float>(p->life) / static_cast<float>(p->lifeStart);
            wantDirection = direction * k + to * (1 - k);
            D3DXVec3Normalize(&wantDirection, &wantDirection);
            wantDirection *= speed;
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR((&p->direction.x)[i], (&wantDirection.x)[i], 1e-4) << i;
            EXPECT_NEAR((&p->position.x)[i], (&wantPosition.x)[i], 1e-4) << i;
        }
    }
}

// The smallest and largest angles are set to the same value, so the turn isn't random and can be
// checked exactly. A limit of 0 means no limit, while a limit of 10 holds a turn of 50 degrees to
// 10.
TEST_F(Effects, TurbulenceTurnsTheDirectionWithinItsLimits) {
    constexpr uint32_t kTurbulence = 0x7EC, kTurbMin = 0x7F8, kTurbMax = 0x804, kTurbLimit = 0x810;
    const struct {
        const char* what;
        int mode, mask;
        double angle, limit;
        double firstTurn, secondTurn; // degrees turned by steps 1 and 2
    } cases[] = {
        {"once", 1, 0xFFFF, 30, 0, 30, 0},
        {"repeating", 2, 0xFFFF, 30, 0, 30, 30},
        {"held within the limit", 2, 0xFFFF, 50, 10, 10, 10},
        {"off", -1, 0xFFFF, 30, 0, 0, 0},
        {"no mask", 2, 0, 30, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenekit::EftEmitterDesc e = Mover(100, {0, 1, 0});
        e.patches.push_back(
            EftI32(kTurbulence, {100, static_cast<double>(c.mode), static_cast<double>(c.mask)}));
        e.patches.push_back(EftF32(kTurbMin, {c.angle, 0, 0}));
        e.patches.push_back(EftF32(kTurbMax, {c.angle, 0, 0}));
        e.patches.push_back(EftF32(kTurbLimit, {c.limit, 0, 0}));
        scenekit::EftDesc desc;
        desc.emitters = {e};
        desc.roots = {{0, 0}};
        LoadOne(desc);
        CEft3DHandle handle;
        handle.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        const EftEmitter* p = mgr->FirstParticle();
        ASSERT_NE(p, nullptr);
        // p points to the living particle, so the direction is copied before the step changes it.
        D3DXVECTOR3 before = p->direction;
        mgr->Step();
        EXPECT_NEAR(AngleBetween(before, p->direction), c.firstTurn, 1e-2);
        // Turbulence may turn the direction but must not change the speed.
        EXPECT_NEAR(D3DXVec3Length(&p->direction), 1.0f, 1e-4);
        before = p->direction;
        mgr->Step();
        EXPECT_NEAR(AngleBetween(before, p->direction), c.secondTurn, 1e-2);
        if (c.mode == 1) {
            // A single turn switches itself off by setting its mode to -1, which is why the second
            // step turns nothing.
            EXPECT_EQ(p->turbulenceMode, -1);
        }
    }
}

// The first step puts the particle on frame 2, and each later one adds rate / 60. At rate 30 step
// 3 gives 2 + 2 * 0.5 = 3, and step 7 reaches the last frame, 5. At rate 0, taken as 15, step 6
// gives 2 + 5 * 0.25 = 3.25.
TEST_F(Effects, ModelFramesRunFromFirstToLast) {
    constexpr uint32_t kModelFrames = 0x01C;
    const struct {
        int rate, loops, steps;
        float frame;
    } cases[] = {
        {30, 1, 1, 2.0f},                    // below the first frame: the first
        {30, 1, 3, 3.0f},                    // half a frame a step
        {30, 1, 7, 2.0f},                    // at the last, looping: the first again
        {30, 0, 7, 5.0f},                    // not looping: stays on the last
        {30, 0, 20, 5.0f}, {0, 1, 6, 3.25f}, // rate 0 is 15: a quarter frame a step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rate " << c.rate << " loops " << c.loops << " after " << c.steps);
        scenekit::EftEmitterDesc e = Mover(100, {0, 0, 0});
        e.patches.push_back(EftI32(kFlags, {1 | 0x20000}));
        e.patches.push_back(EftI32(
            kModelFrames, {2, 5, static_cast<double>(c.rate), static_cast<double>(c.loops)}));
        scenekit::EftDesc desc;
        desc.emitters = {e};
        desc.roots = {{0, 0}};
        LoadOne(desc);
        CEft3DHandle handle;
        handle.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        Steps(c.steps);
        ASSERT_NE(mgr->FirstParticle(), nullptr);
        EXPECT_NEAR(mgr->FirstParticle()->modelFrame, c.frame, 1e-5);
    }
}

// Blends 0 and 1 draw blended and unlit, blend 2 the reverse. Blend 3 isn't in the table because
// it gives no particle to draw.
TEST_F(Effects, BlendModesSetTheirStates) {
    // The pass puts the device's states back afterwards: the draws' own record tells.
    const struct {
        int blend;
        bool blending, lighting;
    } cases[] = {{0, true, false}, {1, true, false}, {2, false, true}};
    CCameraMgr cameras;
    // Fetched once for all cases: LoadOne replaces the manager, while the render system and its
    // device stay.
    const gfx::DeviceRecord* record = gfx::RecordOf(render->GetDevice());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blend);
        scenekit::EftEmitterDesc e = Mover(50, {0, 0, 0});
        e.patches.push_back(EftI32(0x008, {static_cast<double>(c.blend)}));
        scenekit::EftDesc desc;
        desc.emitters = {e};
        desc.roots = {{0, 0}};
        LoadOne(desc);
        CEft3DHandle handle;
        handle.Start(15, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2, 0);
        mgr->Step();
        ASSERT_TRUE(render->BeginScene());
        const size_t before = record->frame.draws.size();
        mgr->Render(0);
        render->EndScene();
        // Stops the test unless exactly one draw was added, so that back() below is this case's
        // draw and not one from the case before.
        ASSERT_EQ(record->frame.draws.size(), before + 1);
        const gfx::RecordedDraw& d = record->frame.draws.back();
        EXPECT_EQ(d.blending, c.blending);
        EXPECT_EQ(d.lighting, c.lighting);
    }
}

} // namespace
