#include "character/StageScene.h"

#include <string>

#include "character/SceneObject.h"
#include "character/StageSceneTables.h"
#include "data/RoomMgr.h"
#include "platform/clock/Utilix.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"

namespace {

uint32_t Now() {
    ILocalTime* clock = g_pKernel != nullptr ? g_pKernel->GetLocalTime() : nullptr;
    return clock != nullptr ? clock->GetTime() : 0;
}

bool HasLightProgram(int32_t type) {
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    case 16:
    case 23:
        return false;
    default:
        return type >= 0 && type < CStageScene::kSceneCount;
    }
}

uint32_t LoadTexture(const std::string& name) {
    uint32_t handle = 0;
    if (g_pTextureMgr != nullptr) {
        g_pTextureMgr->LoadTexture(&handle, name.c_str(), 1, true, false);
    }
    return handle;
}

void ReleaseTexture(uint32_t& handle) {
    if (handle != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->ReleaseTexture(handle);
    }
    handle = 0;
}

template <class T> void Drop(T*& resource) {
    if (resource != nullptr) {
        resource->Release();
        resource = nullptr;
    }
}

std::string FileOf(const MapObjectSpec& spec, const char* extension) {
    return spec.name + extension;
}

void StopAllEffects() {
    if (g_pEft3DMgr != nullptr) {
        g_pEft3DMgr->StopAll();
    }
}

} // namespace

CStageScene::CStageScene(int32_t sceneNumber) {
    StopAllEffects();
    Load(sceneNumber);
}

CStageScene::~CStageScene() {
    ReleaseObjects();
    walkMask.Free();
}

void CStageScene::Load(int32_t n) {
    const CRoomMgr* room = g_pRoomMgr;
    if (n == 12 && (room == nullptr || room->stageVariantByte != 1)) {
        n = 13;
    }
    if (n == kRoom && room != nullptr && room->roomStateByte == 1) {
        n = kMerryRoom;
    }
    sceneType = n;
    const std::string archive = SceneArchiveName(n);
    if (!archive.empty()) {
        SetCurrentArc(archive.c_str());
        if (n == kRoom || n == kMerryRoom) {
            const bool stageServer = room != nullptr && room->currentServer == 6;
            walkMask.Load(stageServer ? "mask3.msk" : "mask.msk");
        }
        if (g_pResourceMgr != nullptr) {
            sceneMesh = g_pResourceMgr->GetModel("scene.msh");
            sceneSkeleton = g_pResourceMgr->GetSkeleton("scene.hrc");
        }
        if (CModelNode* node = CModelNode::Create(sceneMesh, sceneSkeleton)) {
            node->GetInstance()->SetLighting(false);
            root = node;
        }
        ClearCurrentArc();
    }
    if (root == nullptr) {
        root = new CSceneNode; // nothing to draw, but owners and objects still hang here
    }
    if (!archive.empty()) {
        LoadMapObjects();
        LoadFrameTextures();
        if (HasLightProgram(n)) {
            stepTime = Now();
        }
    }
    CreateSceneObject();
    if (!archive.empty()) {
        SetCurrentArc(archive.c_str());
    }
    sceneObject->Create(root);
    ClearCurrentArc();
}

void CStageScene::LoadMapObjects() {
    const std::vector<MapObjectSpec>& specs = MapObjectsOf(sceneType);
    const size_t count = specs.size();
    nodes.assign(count, nullptr);
    models.assign(count, nullptr);
    skeletons.assign(count, nullptr);
    motions.assign(count, nullptr);
    m_instances.assign(count, nullptr);
    for (uint32_t k = 0; k < count; ++k) {
        LoadMapObject(k);
    }
    if (sceneType == kRoom && count > 13) {
        const CRoomMgr* room = g_pRoomMgr;
        if (room == nullptr || room->currentServer != 6) {
            root->RemoveChild(nodes[13]); // the stage server's platform only
        }
    }
}

void CStageScene::LoadMapObject(uint32_t k) {
    const MapObjectSpec& spec = MapObjectsOf(sceneType)[k];
    SetCurrentArc(MapObjectArchive(spec).c_str());
    if (g_pResourceMgr != nullptr) {
        models[k] = g_pResourceMgr->GetModel(FileOf(spec, ".msh").c_str());
        skeletons[k] = g_pResourceMgr->GetSkeleton(FileOf(spec, ".hrc").c_str());
        if (spec.motion) {
            motions[k] = g_pResourceMgr->GetMotion(FileOf(spec, ".mot").c_str());
        }
    }
    CModelNode* model = CModelNode::Create(models[k], skeletons[k]);
    CSceneNode* node = model;
    if (model != nullptr) {
        CModelInstance* instance = model->GetInstance();
        m_instances[k] = instance;
        if (sceneType != 16) {
            instance->SetLighting(false);
        }
        if (sceneType == 16 && k == 30) {
            instance->srcBlend = BLEND_SRCALPHA; // the city glows over what is behind it
            instance->dstBlend = BLEND_ONE;
        }
    } else {
        node = new CSceneNode;
    }
    node->SetPosition(spec.position);
    if (spec.scale != 1.0f) {
        node->SetScaleXYZ(spec.scale, spec.scale, spec.scale);
    }
    node->SetDirty();
    if (model != nullptr && motions[k] != nullptr) {
        model->PlayMotion(motions[k], 1, false, 0, 0);
    }
    root->AddChild(node);
    nodes[k] = node;
    ClearCurrentArc();
}

void CStageScene::LoadLightTextures(uint32_t object, const char* const* names, uint32_t count) {
    const std::vector<MapObjectSpec>& specs = MapObjectsOf(sceneType);
    if (object >= specs.size()) {
        return;
    }
    SetCurrentArc(MapObjectArchive(specs[object]).c_str());
    for (uint32_t i = 0; i < count && i < 6; ++i) {
        lightTextures[i] = LoadTexture(names[i]);
    }
    ClearCurrentArc();
}

void CStageScene::LoadFrameTextures() {
    if (sceneType == 3) {
        static const char* const kBoxes[6] = {"box_0.dds", "box_1.dds", "box_2.dds",
                                              "box_3.dds", "box_4.dds", "box_5.dds"};
        LoadLightTextures(0, kBoxes, 6);
    } else if (sceneType == 6) {
        static const char* const kLamps[2] = {"1.dds", "2_.dds"};
        LoadLightTextures(0, kLamps, 2);
    }
    const std::vector<MapObjectSpec>& specs = MapObjectsOf(sceneType);
    const std::vector<FrameArraySpec>& arrays = FrameArraysOf(sceneType);
    frames.assign(arrays.size(), {});
    for (size_t a = 0; a < arrays.size(); ++a) {
        frames[a].assign(arrays[a].names.size(), 0);
        if (arrays[a].object >= specs.size()) {
            continue;
        }
        SetCurrentArc(MapObjectArchive(specs[arrays[a].object]).c_str());
        for (size_t i = 0; i < arrays[a].names.size(); ++i) {
            frames[a][i] = LoadTexture(arrays[a].names[i]);
        }
        ClearCurrentArc();
    }
}

void CStageScene::CreateSceneObject() {
    sceneObject = CSceneObject::ForType(sceneType, *this).release();
}

void CStageScene::ReleaseTextures() {
    for (std::vector<uint32_t>& array : frames) {
        for (uint32_t& handle : array) {
            ReleaseTexture(handle);
        }
    }
    frames.clear();
    for (uint32_t& handle : lightTextures) {
        ReleaseTexture(handle);
    }
    ReleaseTexture(glowTexture);
}

void CStageScene::ReleaseObjects() {
    for (size_t k = 0; k < nodes.size(); ++k) {
        Drop(models[k]);
        Drop(skeletons[k]);
        Drop(motions[k]);
        delete nodes[k];
    }
    nodes.clear();
    models.clear();
    skeletons.clear();
    motions.clear();
    m_instances.clear();
    ReleaseTextures();
    delete sceneObject;
    sceneObject = nullptr;
    delete root;
    root = nullptr;
    Drop(sceneMesh);
    Drop(sceneSkeleton);
    StopAllEffects();
}

void CStageScene::Render() {
    if (sceneObject != nullptr) {
        sceneObject->Render();
    }
}

CModelInstance* CStageScene::ObjectInstance(uint32_t object) const {
    return object < m_instances.size() ? m_instances[object] : nullptr;
}

void CStageScene::SetNodeTexture(uint32_t object, uint32_t texture) {
    if (CModelInstance* instance = ObjectInstance(object)) {
        instance->SwapFirstMaterial(texture);
    }
}

void CStageScene::SetNodeAllTextures(uint32_t object, uint32_t texture) {
    CModelInstance* instance = ObjectInstance(object);
    if (instance == nullptr) {
        return;
    }
    for (uint32_t m = 0; m < instance->GetModel()->GetMaterialCount(); ++m) {
        instance->AddMaterialSwap(m, texture);
    }
}

void CStageScene::ScrollMaterial(uint32_t object, uint32_t material, float u, float v) {
    CModel* model = object < models.size() ? models[object] : nullptr;
    MeshMaterial* m = model != nullptr ? model->GetMaterial(material) : nullptr;
    if (m == nullptr || ObjectInstance(object) == nullptr) {
        return;
    }
    m->flags |= MATERIAL_TEXOFFSET;
    m->offsetU = u;
    m->offsetV = v;
}

uint32_t CStageScene::Frame(uint32_t array, uint32_t index) const {
    if (array >= frames.size() || index >= frames[array].size()) {
        return 0;
    }
    return frames[array][index];
}

uint32_t CStageScene::FrameCount(uint32_t array) const {
    return array < frames.size() ? static_cast<uint32_t>(frames[array].size()) : 0;
}
