// The resource cache: sharing by exact path, copies of skeletons, failed loads, the log
// text of a bad file, and two loader threads reading from two folders at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "system/File.h"
#include "system/LogMgr.h"
#include "system/Model.h"
#include "system/Motion.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"
#include "tools/scenekit/MshWriter.h"
#include "tools/scenekit/TextureWriter.h"

namespace {

// Missing parent folders are created first, because opening an output stream does not create them.
void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p(name);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a test loads it.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Skeleton() {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return scenekit::BuildHrc({{"Root", -1, identity}});
}

// Builds a model of one box with one material. Tests that need no texture pass an empty name. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> TexturedModel(const std::string& texture) {
    scenekit::MshMeshDesc mesh;
    mesh.kind = 1;
    mesh.materials = {scenekit::MshMaterialDesc{texture, 0, {1, 1, 1, 1}}};
    mesh.pieces = {scenekit::Box(0, 0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1)};
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(scenekit::BuildMsh({mesh}, {}, &out, &error)) << error;
    return out;
}

class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        ClearCurrentArc(); // loose files of the working folder
        render = new CRenderSysD3D;
        render->Initialize();
        cache = new CResourceMgr;
    }
    // The cache goes before the renderer, the reverse of SetUp. Its destructor must also clear the
    // global g_pResourceMgr, which is checked while the renderer is still up.
    void TearDown() override {
        delete cache;
        EXPECT_EQ(g_pResourceMgr, nullptr);
        render->Shutdown();
        delete render;
    }

    // A fixture member is built before SetUp and destroyed after TearDown, so the folder outlives
    // the cache and the renderer.
    test::ScopedTempDir dir;
    CRenderSysD3D* render = nullptr;
    CResourceMgr* cache = nullptr;
};

TEST_F(Cache, ModelsAndMotionsAreSharedSkeletonsCopied) {
    WriteFile("Avatar/a.msh", TexturedModel(""));
    WriteFile("Avatar/a.hrc", Skeleton());
    WriteFile("Avatar/a.mot", scenekit::BuildMot({}, 10.0f));
    CModel* first = cache->GetModel("Avatar\\a.msh");
    ASSERT_NE(first, nullptr);
    CModel* second = cache->GetModel("Avatar\\a.msh");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2);
    // Another spelling of the same file is another entry.
    CModel* other = cache->GetModel("avatar\\a.msh");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    // Count is the number of entries, not of references: the first path has two references but one
    // entry, and the second spelling adds another. The file lookup accepts the changed case, while
    // the cache key does not.
    EXPECT_EQ(cache->Count(), 2u);
    other->Release();
    first->Release();
    EXPECT_EQ(cache->Count(), 1u);
    // The last of the two references goes here, and the entry goes with it.
    second->Release();
    EXPECT_EQ(cache->Count(), 0u);

    CSkeleton* s1 = cache->GetSkeleton("Avatar\\a.hrc");
    CSkeleton* s2 = cache->GetSkeleton("Avatar\\a.hrc");
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_NE(s1, s2);
    s2->Release(); // a copy is not in the cache: it just goes
    EXPECT_EQ(cache->Count(), 1u);

    // The motion is handed out twice and s1 is still held, so ReleaseAll has to empty the cache
    // with references outstanding. The pointers are not used after it.
    CMotion* m = cache->GetMotion("Avatar\\a.mot");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cache->GetMotion("Avatar\\a.mot"), m);
    cache->ReleaseAll(); // whatever the counts
    EXPECT_EQ(cache->Count(), 0u);
}

TEST_F(Cache, AFailedLoadIsTriedAgainAndABadFileIsLoggedWithItsPath) {
    // If the failure were remembered as an entry, the second request would also give null although
    // the file exists by then.
    EXPECT_EQ(cache->GetModel("Avatar\\late.msh"), nullptr);
    WriteFile("Avatar/late.msh", TexturedModel(""));
    CModel* late = cache->GetModel("Avatar\\late.msh");
    ASSERT_NE(late, nullptr);
    late->Release();

    WriteFile("Avatar/bad.mot", scenekit::BuildMot({}, 0.0f));
    {
        // The logger lives in its own block so that it is destroyed before the file is read back.
        CLogMgr log;
        EXPECT_EQ(cache->GetMotion("Avatar\\bad.mot"), nullptr);
        EXPECT_EQ(cache->GetMotion("Avatar\\missing.mot"), nullptr);
    }
    const std::string text = dir.Read(CLogMgr::kFileName);
    // The message carries the path as the caller spelled it, with a backslash, not the form used
    // to write the file.
    EXPECT_NE(text.find("Motion length 0 is not positive: Avatar\\bad.mot"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("missing"), std::string::npos) << "a missing file is not logged";
    EXPECT_EQ(cache->Count(), 0u);
}

// Both folders hold a texture of the same bare name, skin.png, but of different size. A model that
// looked in the other thread's folder would show up by its texture width.
TEST_F(Cache, TwoLoaderThreadsFindTexturesInTheirOwnFolders) {
    constexpr int kModels = 12;
    for (const char* folder : {"Left", "Right"}) {
        const uint32_t size = folder[0] == 'L' ? 4 : 8;
        scenekit::WritePng(std::string(folder) + "/skin.png", size, size,
                           scenekit::MakePicture(size, size, "flat", 0xFF808080u, 0, 1));
        for (int i = 0; i < kModels; ++i) {
            WriteFile(std::string(folder) + "/m" + std::to_string(i) + ".msh",
                      TexturedModel("skin.png"));
        }
    }
    std::vector<CModel*> loaded[2];
    // Runs on both threads. Each one appends to its own vector, so the vectors need no lock. Null
    // results are stored too and checked later on the main thread.
    auto load = [&](int side) {
        const std::string folder = side == 0 ? "Left\\" : "Right\\";
        for (int i = 0; i < kModels; ++i) {
            loaded[side].push_back(
                cache->GetModel((folder + "m" + std::to_string(i) + ".msh").c_str()));
        }
    };
    std::thread left(load, 0), right(load, 1);
    // Both threads must be joined before the vectors are read, and before the locals that the
    // lambda captures by reference go away.
    left.join();
    right.join();
    for (int side = 0; side < 2; ++side) {
        for (CModel* m : loaded[side]) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(g_pTextureMgr->GetWidth(m->GetMaterial(0)->texture), side == 0 ? 4u : 8u);
            m->Release();
        }
    }
    // The 24 models have different paths and were requested once apiece, so one Release for each
    // must leave no entry.
    EXPECT_EQ(cache->Count(), 0u);
}

} // namespace
