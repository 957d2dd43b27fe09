// A stage on the recording null device: a temporary working folder whose loose files stand
// in for the scene archives, a fake frame clock, the resource cache and the room model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "character/LightProgram.h"
#include "character/StageScene.h"
#include "character/StageSceneTables.h"
#include "data/RoomMgr.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/ClientConfig.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/TextureMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"
#include "tools/scenekit/MshWriter.h"
#include "tools/scenekit/TextureWriter.h"

namespace test {

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The loose-file folder of an archive path ("Datas\Scene\scn0003.bin" -> Datas/Scene/scn0003/).
inline std::string FolderOf(const std::string& archive) {
    std::string folder = archive.substr(0, archive.rfind('.'));
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    // One folder on disk for "Datas\Scene\" and "Datas\scene\", as in the archive.
    if (folder.rfind("Datas/scene/", 0) == 0) {
        folder.replace(6, 5, "Scene");
    }
    return folder + "/";
}

// A model of one box a material, the materials naming the given textures; transparent
// (blended) materials are parts of their own.
inline std::vector<uint8_t> BoxModel(const std::vector<std::string>& textures, uint32_t flags,
                                     const std::vector<scenekit::HrcBone>& bones) {
    scenekit::MshMeshDesc mesh;
    mesh.kind = 1;
    for (uint32_t i = 0; i < textures.size(); ++i) {
        mesh.materials.push_back(scenekit::MshMaterialDesc{textures[i], flags, {1, 1, 1, 1}});
        mesh.pieces.push_back(scenekit::Box(i, 0, D3DXVECTOR3(static_cast<float>(i) * 3, 0, 0),
                                            D3DXVECTOR3(1, 1, 1), 1));
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(scenekit::BuildMsh({mesh}, bones, &out, &error)) << error;
    return out;
}

inline std::vector<scenekit::HrcBone> Bones(const std::vector<std::string>& names) {
    std::vector<scenekit::HrcBone> bones(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        bones[i].name = names[i];
        bones[i].parent = i == 0 ? -1 : 0;
        D3DXMatrixTranslation(&bones[i].local, 0, static_cast<float>(i) * 10, 0);
    }
    return bones;
}

// A picture file of the given name (its bytes say what it is, whatever the extension).
inline void WritePicture(const std::string& path, uint32_t argb = 0xFF808080u) {
    const std::filesystem::path p(path);
    std::filesystem::create_directories(p.parent_path());
    EXPECT_TRUE(scenekit::WritePng(path, 4, 4, std::vector<uint32_t>(16, argb)));
}

class StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearCurrentArc();
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        ASSERT_NE(gfx::RecordOf(render->GetDevice()), nullptr);
        clock = new FakeLocalTime;
        kernel = std::make_unique<CKernel>(new FakeNormalTimer, clock, new FakeNetHandler);
        cache = std::make_unique<CResourceMgr>();
        queue = std::make_unique<CRenderQueue>();
        config = std::make_unique<CClientConfig>();
        effects = std::make_unique<CEft3DMgr>(); // no templates: instances without particles
        room = std::make_unique<CRoomMgr>();
        ResetLightProgramsForTest();
    }
    void TearDown() override {
        room.reset();
        effects.reset();
        config.reset();
        queue.reset();
        cache.reset();
        kernel.reset();
        render->Shutdown();
        render.reset();
        ClearCurrentArc();
    }

    // The scene mesh of a scene number, its materials naming the textures.
    void WriteScene(int32_t number, const std::vector<std::string>& textures = {"floor.png"},
                    uint32_t flags = 0) {
        const std::string folder = FolderOf(SceneArchiveName(number));
        const auto bones = Bones({"Scene_Root"});
        WriteBytes(folder + "scene.hrc", scenekit::BuildHrc(bones));
        WriteBytes(folder + "scene.msh", BoxModel(textures, flags, bones));
    }

    // Every map object of a type, with a motion where the type plays one; skip lists the
    // objects left out (they fail to load).
    void WriteObjects(int32_t type, const std::vector<uint32_t>& skip = {},
                      const std::vector<std::string>& boneNames = {"root"}) {
        const auto& specs = MapObjectsOf(type);
        const auto bones = Bones(boneNames);
        for (uint32_t k = 0; k < specs.size(); ++k) {
            if (std::find(skip.begin(), skip.end(), k) != skip.end()) {
                continue;
            }
            const std::string folder = FolderOf(MapObjectArchive(specs[k]));
            WriteBytes(folder + specs[k].name + ".hrc", scenekit::BuildHrc(bones));
            WriteBytes(folder + specs[k].name + ".msh", BoxModel({"a.png", "b.png"}, 0, bones));
            if (specs[k].motion) {
                scenekit::MotTrack track;
                track.bone = 0;
                D3DXQUATERNION q(0, 0, 0, 1);
                track.rotations = {{0.0f, q}, {30.0f, q}};
                WriteBytes(folder + specs[k].name + ".mot", scenekit::BuildMot({track}, 30.0f));
            }
        }
    }

    // Every frame texture of a type, and type 3's and 6's light textures.
    void WriteFrames(int32_t type) {
        const auto& specs = MapObjectsOf(type);
        for (const FrameArraySpec& array : FrameArraysOf(type)) {
            const std::string folder = FolderOf(MapObjectArchive(specs[array.object]));
            for (const std::string& name : array.names) {
                WritePicture(folder + name);
            }
        }
        const std::string first = specs.empty() ? "" : FolderOf(MapObjectArchive(specs[0]));
        if (type == 3) {
            for (int i = 0; i < 6; ++i) {
                WritePicture(first + "box_" + std::to_string(i) + ".dds");
            }
        }
        if (type == 6) {
            WritePicture(first + "1.dds");
            WritePicture(first + "2_.dds");
        }
    }

    void WriteType(int32_t type) {
        WriteScene(type);
        WriteObjects(type);
        WriteFrames(type);
    }

    // The texture material 0 of object k shows now (its swap, or its own texture).
    static uint32_t Shown(const CStageScene& scene, uint32_t k, uint32_t material = 0) {
        CModelInstance* instance = scene.ObjectInstance(k);
        if (instance == nullptr) {
            return ~0u;
        }
        MeshMaterial* m = instance->GetModel()->GetMaterial(material);
        instance->ApplyControllers();
        const uint32_t shown = m->texture;
        instance->RestoreControllers();
        return shown;
    }

    // Frames of the fake clock, step ms each, the scene stepped in every one.
    void Run(CStageScene& scene, uint32_t ms, uint32_t step = 10) {
        for (uint32_t t = 0; t < ms; t += step) {
            clock->step = step;
            clock->Update();
            scene.Update();
        }
    }

    static size_t ChildCount(const CSceneNode* node) {
        size_t n = 0;
        for (const CSceneNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            ++n;
        }
        return n;
    }

    ScopedTempDir dir;
    std::unique_ptr<CRenderSysD3D> render;
    FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<CEft3DMgr> effects;
    std::unique_ptr<CRoomMgr> room;
};

} // namespace test
