// Cameras and the camera manager on a fake frame clock, with camera files written by
// the scene tool into a test archive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "system/ArcFormat.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/ZorException.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/scenekit/CameraWriter.h"

namespace {

using scenekit::CameraPath;

// Drives cameras and the camera manager with a fake clock and with camera files built in memory. A
// test makes a path, turns it into file bytes, packs those into an archive with Pack and loads
// them by name. At then sets the time and Update moves the camera, whose eye position tells which
// key is shown. EndCounter records the notices sent by cameras and by the manager. Cameras made as
// locals are only lent to the manager, so such tests switch back to the default camera before they
// end.
std::string StringOf(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// A path of n keys whose eye x is the key's number, so the key shown can be read back.
CameraPath NumberedPath(int version, uint32_t duration, uint32_t n) {
    CameraPath path;
    path.version = version;
    path.duration = duration;
    path.singleTarget = true;
    // One target serves the whole path, while eyes and ups get one entry per key.
    path.targets.push_back(D3DXVECTOR3(0, 10, 0));
    for (uint32_t k = 0; k < n; ++k) {
        path.eyes.push_back(D3DXVECTOR3(static_cast<float>(k), 20, -100));
        path.ups.push_back(D3DXVECTOR3(0, 1, 0));
    }
    return path;
}

std::string CameraFile(const CameraPath& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT is used because ASSERT returns without a value, which a function returning a string
    // cannot do.
    EXPECT_TRUE(scenekit::BuildCameraFile(path, bytes, error)) << error;
    return StringOf(bytes);
}

// OnEnd fits a camera's end-of-path event, and OnLeave fits the manager's listeners, which pass
// the index of the camera being left.
struct EndCounter {
    void OnEnd(CCamera* camera) {
        ++ends;
        last = camera;
    }
    void OnLeave(uint32_t index) { left.push_back(index); }
    int ends = 0;
    CCamera* last = nullptr;
    std::vector<uint32_t> left;
};

// Answers key queries from a set of codes, so a test holds keys down by filling it. An empty set
// means that no key is pressed.
class FakeKeys : public CInputMgrDInput {
public:
    bool IsKeyDown(uint32_t code) override { return down.count(code) != 0; }
    std::set<uint32_t> down;
};

class CameraTest : public testing::Test {
protected:
    void SetUp() override {
        m_clock = new test::FakeLocalTime;
        m_clock->time = 1000;
        m_kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, m_clock, new test::FakeNetHandler);
        m_mgr = std::make_unique<CCameraMgr>();
    }
    void TearDown() override {
        m_mgr.reset();
        // Closed so that the next test can open an archive of its own.
        CArcFile::EndArc();
        ClearCurrentArc();
    }

    // Packs the files (names under Camera\) and selects the camera archive.
    void Pack(const std::vector<std::pair<std::string, std::string>>& files) {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        for (const auto& [name, data] : files) {
            // Entries are stored under the Camera folder, while tests load them by the bare name.
            writer.AddData("Camera\\" + name, data);
        }
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
        // Names are looked up in the selected archive, so this has to come before any camera is
        // loaded by name.
        SetCurrentArc(CCameraMgr::kCameraArc);
    }

    // Times in the tests count from the clock's start at 1000, which is when cameras built before
    // the first call to At begin.
    void At(uint32_t ms) { m_clock->time = 1000 + ms; }

    test::ScopedTempDir m_dir;
    test::FakeLocalTime* m_clock = nullptr;
    std::unique_ptr<CKernel> m_kernel;
    std::unique_ptr<CCameraMgr> m_mgr;
};

TEST_F(CameraTest, WithoutACurrentCameraTheDefaultViewIsUsed) {
    m_mgr->Update();
    const D3DXVECTOR3 eye(-3, 46, -181), target(-2, 38, 21), up(0, 1, 0);
    D3DXMATRIX expected;
    D3DXMatrixLookAtLH(&expected, &eye, &target, &up);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(m_mgr->GetViewMatrix().m[r][c], expected.m[r][c]);
        }
    }
    D3DXVECTOR3 dir = target - eye;
    D3DXVec3Normalize(&dir, &dir);
    EXPECT_NEAR(m_mgr->GetViewDirection().z, dir.z, 1e-6);
    // The inverse view holds no translation. A full inverse would have the eye's x, -3, in this
    // place.
    EXPECT_FLOAT_EQ(m_mgr->GetInverseView().m[3][0], 0.0f);
}

TEST_F(CameraTest, APathOfNKeysOverDShowsKeyKAtKTimesDOverN) {
    Pack({{"ten.cv", CameraFile(NumberedPath(3, 1000, 10))}});
    // Ten keys over 1000 ms give each key 100 ms, counted from this moment.
    CCamera camera("ten.cv");
    EndCounter counter;
    camera.endOfPath.Append(MakeMemberDelegate(&counter, &EndCounter::OnEnd));
    m_mgr->ChangeCamera(&camera);
    struct Case {
        uint32_t ms;
        float eyeX;
        int ends;
    } cases[] = {
        {0, 0, 0},    {99, 0, 0},   {100, 1, 0},  {250, 2, 0}, // half a key is dropped
        {300, 2, 0},  {350, 3, 0},  {850, 8, 0},  {950, 9, 0}, // the last key is shown,
        {1000, 9, 0}, {1050, 9, 1}, {5000, 9, 2},              // its time over ends the path
    };
    for (const Case& c : cases) {
        // Time is counted from the last step, not from the start. At 250 the camera reaches key 2
        // and the spare 50 ms are lost, so 300 still shows key 2 and 350 shows key 3.
        At(c.ms);
        m_mgr->Update();
        EXPECT_FLOAT_EQ(camera.GetEye().x, c.eyeX) << c.ms << " ms";
        EXPECT_EQ(counter.ends, c.ends) << c.ms << " ms";
    }
    EXPECT_EQ(counter.last, &camera);
    // The camera is a local, so the manager must stop using it before it is destroyed.
    m_mgr->UseDefaultCamera();
}

TEST_F(CameraTest, VersionsTwoToFourReadTheSameKeys) {
    CameraPath v2 = NumberedPath(2, 400, 4);
    CameraPath v3 = v2;
    v3.version = 3;
    CameraPath v4 = v2;
    v4.version = 4;
    CameraPath shot;
    shot.version = 4;
    shot.duration = 300;
    shot.keyCount = 1;
    // With a single eye and a single target nothing can move, which makes this file a static shot.
    shot.singleEye = shot.singleTarget = true;
    shot.eyes = {D3DXVECTOR3(5, 6, 7)};
    shot.ups = {D3DXVECTOR3(0, 1, 0)};
    shot.targets = {D3DXVECTOR3(1, 2, 3)};
    Pack({{"v2.cv", CameraFile(v2)},
          {"v3.cv", CameraFile(v3)},
          {"v4.cv", CameraFile(v4)},
          {"shot.cv", CameraFile(shot)}});
    for (const char* name : {"v2.cv", "v3.cv", "v4.cv"}) {
        CCamera camera(name);
        EXPECT_EQ(camera.keyCount, 4u) << name;
        EXPECT_TRUE(camera.singleTarget) << name;
        EXPECT_FALSE(camera.staticShot) << name;
        // Speed is keys per millisecond: 4 keys over 400 ms.
        EXPECT_FLOAT_EQ(camera.speed, 0.01f) << name;
        ASSERT_EQ(camera.eyeKeys.size(), 4u) << name;
        EXPECT_FLOAT_EQ(camera.eyeKeys[3].x, 3.0f) << name;
        EXPECT_FLOAT_EQ(camera.GetTarget().y, 10.0f) << name;
    }
    // A static shot never moves and ends once its duration has passed.
    CCamera camera("shot.cv");
    EndCounter counter;
    camera.endOfPath.Append(MakeMemberDelegate(&counter, &EndCounter::OnEnd));
    EXPECT_TRUE(camera.staticShot);
    // The shot was loaded at offset 0 and lasts 300 ms, so 299 is the last moment before its end
    // and 300 already counts as over.
    At(299);
    camera.Update();
    EXPECT_EQ(counter.ends, 0);
    At(300);
    camera.Update();
    EXPECT_EQ(counter.ends, 1);
    EXPECT_FLOAT_EQ(camera.GetEye().z, 7.0f);
    EXPECT_FLOAT_EQ(camera.GetUp().y, 1.0f);
}

TEST_F(CameraTest, UnusableCameraFilesTakeTheErrorPath) {
    const std::string good = CameraFile(NumberedPath(3, 1000, 2));
    std::string badMagic = good;
    // Byte 11 is the last one before the duration, which starts at byte 12.
    badMagic[11] = '5';
    std::string noKeys = good;
    // The key count takes the four bytes from 18.
    std::memset(&noKeys[18], 0, 4);
    std::string noTime = good;
    std::memset(&noTime[12], 0, 4);
    std::string manyKeys = good;
    // Claims 0xFFFFFFFF keys, far more than the file holds, which has to be refused as well.
    std::memset(&manyKeys[18], 0xFF, 4);
    Pack({{"magic.cv", badMagic},
          {"nokeys.cv", noKeys},
          {"notime.cv", noTime},
          {"cut.cv", good.substr(0, good.size() - 1)},
          {"many.cv", manyKeys},
          {"header.cv", good.substr(0, 20)}});
    for (const char* name :
         {"magic.cv", "nokeys.cv", "notime.cv", "cut.cv", "many.cv", "header.cv", "missing.cv"}) {
        // The exception is caught by hand because its text is checked too: it has to name the file
        // that failed.
        try {
            CCamera camera(name);
            // Reached only if the constructor accepted the file.
            ADD_FAILURE() << name << " made a camera";
        } catch (const CZorException& e) {
            EXPECT_NE(std::string(e.what()).find("Camera create fail!"), std::string::npos) << name;
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << name;
        }
    }
}

TEST_F(CameraTest, EntriesNameTheFileAndTheOffsetFlag) {
    const struct {
        const char* entry;
        const char* file;
        bool follows;
    } cases[] = {
        {"a.cv:x:0", "a.cv", false},
        {"a.cv:x:1", "a.cv", true},
        {"a.cv:x:7", "a.cv", true},
        {"a.cv:0", "a.cv", false},
        {"Couple\\TakePhoto.cv", "Couple\\TakePhoto.cv", false},
    };
    for (const auto& c : cases) {
        std::string file;
        // Starts as true, so a false result proves that SplitEntry wrote the flag.
        bool follows = true;
        // The file name ends at the first colon. A third field other than 0 sets the flag, 7 as
        // well as 1, and an entry without a third field leaves it false.
        CCamera::SplitEntry(c.entry, file, follows);
        EXPECT_EQ(file, c.file) << c.entry;
        EXPECT_EQ(follows, c.follows) << c.entry;
    }
}

TEST_F(CameraTest, TheMainListWrapsAndListenersGetTheIndexLeft) {
    const std::string path = CameraFile(NumberedPath(3, 100, 2));
    // Row 0's list claims four entries but holds three: the three present load.
    std::vector<uint8_t> list = scenekit::BuildCameraList({"p.cv:0:1", "p.cv:0:1", "p.cv:0:1"});
    // Raises the stored count from 3 to 4 without adding an entry.
    list[0] = 4;
    Pack({{"p.cv", path}, {"6.cdt", StringOf(list)}});
    m_mgr->LoadSceneCameras(0);
    ASSERT_EQ(m_mgr->GetMainCount(), 3u);
    EndCounter counter;
    m_mgr->listeners.Append(MakeMemberDelegate(&counter, &EndCounter::OnLeave));
    m_mgr->StartMainList();
    const std::vector<CCamera*>& cams = m_mgr->GetMainCameras();
    EXPECT_EQ(m_mgr->GetCamera(), cams[0]);
    // Each camera ends at its last key (100 ms) and the list moves on.
    for (uint32_t step = 1; step <= 4; ++step) {
        At(step * 100);
        m_mgr->Update();
        // The index wraps at three: steps 1 to 4 show cameras 1, 2, 0 and 1, so the indexes left
        // are 0, 1, 2 and 0.
        EXPECT_EQ(m_mgr->GetCamera(), cams[step % 3]) << step;
    }
    EXPECT_EQ(counter.left, (std::vector<uint32_t>{0, 1, 2, 0}));
    // Switching off the automatic change restarts the camera shown (index 1) from its start.
    At(450);
    m_mgr->Update();
    // Camera 1 took over at 400. Its two keys last 50 ms each, so at 450 it shows the second.
    EXPECT_EQ(cams[1]->keyIndex, 1u);
    m_mgr->SetAutoSwitch(false);
    EXPECT_EQ(m_mgr->GetCamera(), cams[1]);
    EXPECT_EQ(cams[1]->keyIndex, 0u);
    // Restarting sends no notice. Leaving camera 1 would have added a 1 to the list.
    EXPECT_EQ(counter.left.back(), 0u);
    // The lists' cameras go, and with them the current one.
    m_mgr->ClearCameraLists();
    // Updating after the clear must not touch the deleted camera. The default one, with its eye at
    // x = -3, takes over.
    m_mgr->Update();
    EXPECT_FLOAT_EQ(m_mgr->GetCamera()->GetEye().x, -3.0f);
}

TEST_F(CameraTest, ItemListsFollowTheOpeningAndRowsPastTheTablesLoadLittle) {
    const std::string path = CameraFile(NumberedPath(3, 100, 2));
    Pack({{"p.cv", path},
          {"ItemOP.cdt", StringOf(scenekit::BuildCameraList({"p.cv:0:1", "p.cv:0:1"}))},
          {"3.cdt", StringOf(scenekit::BuildCameraList({"p.cv:0:1", "p.cv:0:1", "p.cv:0:1"}))},
          {"zhu_6.cdt", StringOf(scenekit::BuildCameraList({"p.cv:0:1"}))}});
    m_mgr->LoadItemCameras(1); // the opening's two, then the list's last two
    EXPECT_EQ(m_mgr->GetMainCount(), 4u);
    EXPECT_EQ(m_mgr->GetMainCameras().size(), 4u);
    m_mgr->ClearCameraLists();
    m_mgr->LoadItemCameras(50);
    // Row 50 adds no list of its own, so only the opening's two cameras are there.
    EXPECT_EQ(m_mgr->GetMainCount(), 2u);
    m_mgr->ClearCameraLists();
    m_mgr->LoadSceneCameras(53);
    EXPECT_EQ(m_mgr->GetMainCount(), 1u);
    m_mgr->LoadSceneCameras(54);
    // The lists are not cleared before row 54 is loaded, and the size stays at 1.
    EXPECT_EQ(m_mgr->GetMainCameras().size(), 1u);
}

TEST_F(CameraTest, ABoxIsInvisibleOnlyWhollyBehindOnePlane) {
    m_mgr->Update(); // the default camera looks along +z from z = -181
    const struct {
        // The smallest x, y and z, followed by the largest.
        float box[6];
        int visible;
    } cases[] = {
        {{-10, 30, 0, 10, 50, 40}, 1},                // around the target
        {{-10, 30, -400, 10, 50, -300}, 0},           // behind the eye
        {{-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f}, 1}, // holds the whole view
        {{-1e5f, 30, -1000, -9e4f, 50, 1e5f}, 0},     // far left, across near and far
        {{-10, 30, 80000, 10, 50, 90000}, 0},         // past the far plane
    };
    for (const auto& c : cases) {
        // The box must lie wholly beyond one plane to be hidden. The huge box has no corner inside
        // the view, yet no single plane excludes it, so it counts as visible.
        EXPECT_EQ(m_mgr->IsBoxVisible(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]),
                  c.visible)
            << c.box[0] << "," << c.box[2];
    }
}

TEST_F(CameraTest, TheFreeCameraMovesItsEyeAndKeepsItsTarget) {
    FakeKeys keys;
    CFreeCamera camera;
    const D3DXVECTOR3 start = camera.GetEye();
    // The free camera looks at the origin at first, so the direction from its eye to there is the
    // expected forward.
    D3DXVECTOR3 forward = D3DXVECTOR3(0, 0, 0) - start;
    D3DXVec3Normalize(&forward, &forward);

    keys.down = {0x11}; // W
    camera.Update();
    D3DXVECTOR3 moved = camera.GetEye() - start;
    // One update with the key down moves the eye by one unit along forward.
    EXPECT_NEAR(moved.x, forward.x, 1e-5);
    EXPECT_NEAR(moved.y, forward.y, 1e-5);
    EXPECT_NEAR(moved.z, forward.z, 1e-5);

    keys.down = {0x20}; // D: along right, level with the ground
    const D3DXVECTOR3 before = camera.GetEye();
    camera.Update();
    moved = camera.GetEye() - before;
    EXPECT_NEAR(D3DXVec3Length(&moved), 1.0f, 1e-5);
    EXPECT_NEAR(moved.y, 0.0f, 1e-5);
    // The sideways step is at right angles to the view direction.
    EXPECT_NEAR(D3DXVec3Dot(&moved, &forward), 0.0f, 1e-5);

    keys.down = {0x26, 0x17}; // L and I turn; the eye stays, the target stays
    const D3DXVECTOR3 still = camera.GetEye();
    camera.Update();
    EXPECT_EQ(camera.GetEye(), still);
    EXPECT_EQ(camera.GetTarget(), D3DXVECTOR3(0, 0, 0));
    EXPECT_NE(camera.forward, forward);

    m_mgr->ChangeCamera(&camera);
    m_mgr->Update();
    const D3DXVECTOR3 target(0, 0, 0);
    D3DXMATRIX expected;
    // Built from the unchanged eye and the fixed target, not from the turned forward vector,
    // because the view has to follow the target.
    D3DXMatrixLookAtLH(&expected, &still, &target, &camera.upKeys[0]);
    EXPECT_NEAR(m_mgr->GetViewMatrix().m[3][2], expected.m[3][2], 1e-4);
    m_mgr->UseDefaultCamera();
}

TEST_F(CameraTest, ChangeCameraToNoneRaises) {
    // A null camera is refused. UseDefaultCamera is the call that goes back to the default view.
    EXPECT_THROW(m_mgr->ChangeCamera(nullptr), CZorException);
}

} // namespace
