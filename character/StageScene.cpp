/*
 * Loads a stage scene and owns its parts: root mesh, map objects, textures, glow billboards,
 * background dancers, walk mask and the scene object with the type's effects. Load settles the
 * final type first, since the later steps read sceneType to choose tables and archives, and it
 * creates the scene object last because that may look up loaded skeletons. Files are read from
 * whichever archive is currently selected, so loading steps select one and clear it afterwards.
 * Afterwards the texture and scroll helpers change single map objects by index, ExtrasStep brings
 * the dancers in by waves, and ReleaseObjects takes everything but the walk mask down.
 */
#include "character/StageScene.h"

#include <string>

#include "character/Avatar.h"
#include "character/SceneObject.h"
#include "character/StageSceneTables.h"
#include "data/RoomMgr.h"
#include "platform/clock/Utilix.h"
#include "system/AnimPlayer.h"
#include "system/BillboardSet.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/RenderQueue.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"

namespace {

// False for the listed types and for numbers outside the scene range. Load uses it to decide
// whether the step timer has to start at the load time.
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

// Reads from the archive selected at the moment, so the caller must select one first. Without a
// texture manager the result is 0, which the rest of the class treats as no picture.
uint32_t LoadTexture(const std::string& name) {
    uint32_t handle = 0;
    if (g_pTextureMgr != nullptr) {
        g_pTextureMgr->LoadTexture(&handle, name.c_str(), 1, true, false);
    }
    return handle;
}

// Zeroes the handle in any case, so releasing the same one twice does no harm.
void ReleaseTexture(uint32_t& handle) {
    if (handle != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->ReleaseTexture(handle);
    }
    handle = 0;
}

// Gives back one reference and clears the pointer, so a repeated call on the same pointer does
// nothing.
template <class T> void Drop(T*& resource) {
    if (resource != nullptr) {
        resource->Release();
        resource = nullptr;
    }
}

std::string FileOf(const MapObjectEntry& entry, const char* extension) {
    return entry.name + extension;
}

void StopAllEffects() {
    if (g_pEft3DMgr != nullptr) {
        g_pEft3DMgr->StopAll();
    }
}

// Background dancers: kinds, places and turns (yaw, pitch, roll in radians; scene content).
const uint8_t kExtraKinds17[10] = {0, 2, 1, 3, 0, 1, 2, 1, 3, 4};
const uint8_t kExtraKinds18[9] = {2, 1, 1, 0, 0, 3, 1, 0, 1};
const D3DXVECTOR3 kExtraPlaces17[10] = {
    {-220, 0, 260}, {-170, 0, 280}, {-120, 0, 300}, {120, 0, 300}, {170, 0, 280},
    {220, 0, 260},  {-260, 0, 180}, {260, 0, 180},  {-60, 0, 330}, {0, 20, 360}};
const D3DXVECTOR3 kExtraTurns17[10] = {{0.4f, 0, 0},  {0.3f, 0, 0},  {0.15f, 0, 0}, {-0.15f, 0, 0},
                                       {-0.3f, 0, 0}, {-0.4f, 0, 0}, {0.8f, 0, 0},  {-0.8f, 0, 0},
                                       {0.05f, 0, 0}, {0, 0, 0}};
const D3DXVECTOR3 kExtraPlaces18[9] = {{-240, 10, 240}, {-180, 10, 270}, {-120, 10, 290},
                                       {-60, 10, 300},  {0, 10, 305},    {60, 10, 300},
                                       {120, 10, 290},  {180, 10, 270},  {240, 10, 240}};
const D3DXVECTOR3 kExtraTurns18[9] = {{0.5f, 0, 0},  {0.35f, 0, 0},  {0.2f, 0, 0},
                                      {0.1f, 0, 0},  {0, 0, 0},      {-0.1f, 0, 0},
                                      {-0.2f, 0, 0}, {-0.35f, 0, 0}, {-0.5f, 0, 0}};

struct ExtraKind {
    const char* skeleton;
    const char* mesh;
    const char* motion;
};
// Indexed by the kind numbers above. Kind 4 begins its motion as soon as it is created, while
// kinds 0-3 wait for their wave in StartExtrasWave.
const ExtraKind kExtraKindTable[5] = {
    {"mdance0001_changjing.hrc", "changjingnan1.msh", "mdance0002_changjing.mot"},
    {"mdance0001_changjing.hrc", "changjingnan2.msh", "mdance0002_changjing.mot"},
    {"wdance0001_changjing.hrc", "changjingnv1.msh", "wdance0001_changjing.mot"},
    {"wdance0001_changjing.hrc", "changjingnv2.msh", "wdance0001_changjing.mot"},
    {"mdance0001_changjing.hrc", "changjingdj.msh", "mdance0001_changjing.mot"},
};

struct GlowSpec {
    int32_t type;
    const char* texture;
    D3DXVECTOR3 position;
    float size;
};
// Rows of one type must name the same picture: the scene keeps a single glow texture, loaded for
// the first matching row and used for the others.
const GlowSpec kGlows[] = {
    {1, "guangxiao_.tga", {77, 147.475f, 336.24f}, 100},
    {1, "guangxiao_.tga", {-626.482f, 147.475f, 336.349f}, 100},
    {5, "guangxiao_.tga", {-97.7f, 115, 222.4f}, 100},
    {22, "03_.tga", {-163.43f, 40, 135.51f}, 100},
    {22, "03_.tga", {-11.6f, 30, 200.11f}, 100},
    {22, "03_.tga", {182.96f, 28, 21.6f}, 100},
    {24, "guang_.tga", {432.109f, 210.371f, -3.208f}, 200},
    {24, "guang_.tga", {-498.497f, 212.36f, 192.66f}, 200},
    {24, "guang_.tga", {75.41f, 213.7f, 314.22f}, 200},
};

} // namespace

CStageScene::CStageScene(int32_t sceneNumber) {
    // Has to come before Load, which starts the new scene's effects; afterwards it would stop
    // those as well.
    StopAllEffects();
    Load(sceneNumber);
}

CStageScene::~CStageScene() {
    ReleaseObjects();
    // Freed here because ReleaseObjects leaves the mask alone.
    walkMask.Free();
}

void CStageScene::Load(int32_t n) {
    const CRoomMgr* room = g_pRoomMgr;
    // Type 12 is kept only when the room manager exists and its variant byte is 1; otherwise the
    // scene loads as 13.
    if (n == 12 && (room == nullptr || room->stageVariantByte != 1)) {
        n = 13;
    }
    if (n == kRoom && room != nullptr && room->roomStateByte == 1) {
        n = kMerryRoom;
    }
    // Stored after both replacements, so tables, archives and the scene object all follow the type
    // really loaded.
    sceneType = n;
    // An empty name means a scene without files: loading is skipped, but the scene still gets a
    // root and a scene object.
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
        // Must precede CreateSceneObject, since the object of type 15 searches the skeletons
        // loaded here.
        LoadMapObjects();
        if (n == 17) {
            CreateExtras(extras17, 10, kExtraKinds17, kExtraPlaces17, kExtraTurns17);
        } else if (n == 18) {
            CreateExtras(extras18, 9, kExtraKinds18, kExtraPlaces18, kExtraTurns18);
        }
        CreateGlowBillboards();
        LoadFrameTextures();
        if (HasLightProgram(n)) {
            // Starts the timer at the load time, so that the first step is not measured from zero.
            stepTime = FrameTime();
        }
    }
    CreateSceneObject();
    if (!archive.empty()) {
        // The steps above cleared the selection, so the scene's own archive is selected again for
        // whatever Create loads by name.
        SetCurrentArc(archive.c_str());
    }
    sceneObject->Create(root);
    ClearCurrentArc();
}

void CStageScene::LoadMapObjects() {
    const std::vector<MapObjectEntry>& specs = MapObjectsOf(sceneType);
    const size_t count = specs.size();
    // These lists run in parallel, one slot per table entry. They are sized before loading so that
    // an object whose files are missing keeps null in its slot and the indices of the others do
    // not shift.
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
            // Only taken out of the tree: the node stays in nodes[13], and ReleaseObjects deletes
            // it from there.
            root->RemoveChild(nodes[13]); // the stage server's platform only
        }
    }
}

void CStageScene::LoadMapObject(uint32_t k) {
    const MapObjectEntry& entry = MapObjectsOf(sceneType)[k];
    SetCurrentArc(MapObjectArchive(entry).c_str());
    if (g_pResourceMgr != nullptr) {
        models[k] = g_pResourceMgr->GetModel(FileOf(entry, ".msh").c_str());
        skeletons[k] = g_pResourceMgr->GetSkeleton(FileOf(entry, ".hrc").c_str());
        if (entry.motion) {
            motions[k] = g_pResourceMgr->GetMotion(FileOf(entry, ".mot").c_str());
        }
    }
    // Without a model node a plain node takes the place, so nodes[k] is set for each entry, while
    // m_instances[k] stays null and the texture helpers skip the object.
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
    node->SetPosition(entry.position);
    if (entry.scale != 1.0f) {
        node->SetScaleXYZ(entry.scale, entry.scale, entry.scale);
    }
    node->SetDirty();
    if (model != nullptr && motions[k] != nullptr) {
        model->PlayMotion(motions[k], 1, false, 0, 0);
        // Covers objects 0-20 of type 16, which play at half speed. The speed sits on the
        // skeleton's player, hence the extra null test.
        if (sceneType == 16 && k <= 20 && skeletons[k] != nullptr) {
            skeletons[k]->GetAnimPlayer()->SetSpeed(CAnimPlayer::kSpeed / 2); // the slow di
        }
    }
    root->AddChild(node);
    nodes[k] = node;
    ClearCurrentArc();
}

void CStageScene::LoadLightTextures(uint32_t object, const char* const* names, uint32_t count) {
    const std::vector<MapObjectEntry>& specs = MapObjectsOf(sceneType);
    if (object >= specs.size()) {
        return;
    }
    SetCurrentArc(MapObjectArchive(specs[object]).c_str());
    // The bound of 6 protects lightTextures whatever count is passed.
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
    const std::vector<MapObjectEntry>& specs = MapObjectsOf(sceneType);
    const std::vector<FrameArraySpec>& arrays = FrameArraysOf(sceneType);
    // Arrays and their pictures keep the table's positions. A picture that fails to load, or an
    // array whose object is out of range, leaves zeros instead of shortening the list.
    frames.assign(arrays.size(), {});
    for (size_t a = 0; a < arrays.size(); ++a) {
        frames[a].assign(arrays[a].names.size(), 0);
        if (arrays[a].object >= specs.size()) {
            continue;
        }
        SetCurrentArc(MapObjectArchive(specs[arrays[a].object]).c_str());
        for (size_t i = 0; i < arrays[a].names.size(); ++i) {
            frames[a][i] = LoadTexture(arrays[a].names[i]);
            if (frames[a][i] == 0) {
                ZOR_LOG(LOG_WARNING, "CStageScene::LoadFrameTextures", "scene %d has no picture %s",
                        sceneType, arrays[a].names[i].c_str());
            }
        }
        ClearCurrentArc();
    }
}

void CStageScene::CreateSceneObject() {
    // The raw member takes over ownership from the unique_ptr; ReleaseObjects deletes it.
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

// The scene object and the map nodes go before the root, which takes the light and the billboard
// sets with it. The lists are emptied and the pointers nulled, so a second call only stops the
// effects again.
void CStageScene::ReleaseObjects() {
    DeleteExtras();
    for (size_t k = 0; k < nodes.size(); ++k) {
        Drop(models[k]);
        Drop(skeletons[k]);
        Drop(motions[k]);
        // Also reaches a node that was taken out of the tree, such as the platform in nodes[13].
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
    delete root; // with it the light and the billboard sets
    root = nullptr;
    // Holds borrowed pointers only; the sets themselves went with the root.
    glowSets.clear();
    Drop(sceneMesh);
    Drop(sceneSkeleton);
    StopAllEffects();
}

void CStageScene::Render() {
    if (sceneObject != nullptr) {
        sceneObject->Render();
    }
}

// Null for an index out of range and for an object that became a plain node.
CModelInstance* CStageScene::ObjectInstance(uint32_t object) const {
    return object < m_instances.size() ? m_instances[object] : nullptr;
}

void CStageScene::SetNodeTexture(uint32_t object, uint32_t texture) {
    // A picture the scene could not load leaves the object's own: an empty one would draw
    // it as a bare white surface.
    if (texture == 0) {
        return;
    }
    if (CModelInstance* instance = ObjectInstance(object)) {
        instance->SwapFirstMaterial(texture);
    }
}

void CStageScene::SetNodeAllTextures(uint32_t object, uint32_t texture) {
    CModelInstance* instance = ObjectInstance(object);
    if (instance == nullptr) {
        return;
    }
    // Unlike SetNodeTexture, which swaps only the first material, this registers a swap for each
    // material of the model.
    for (uint32_t m = 0; m < instance->GetModel()->GetMaterialCount(); ++m) {
        instance->AddMaterialSwap(m, texture);
    }
}

// Sets the offset outright and does not add to it, so the caller keeps the running value. It is
// written to the model's material, not to the instance, so whatever draws from the same model
// shares it.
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

// Returns 0 for indices out of range as well as for pictures that did not load. SetNodeTexture
// ignores 0, so the result can be passed on unchecked.
uint32_t CStageScene::Frame(uint32_t array, uint32_t index) const {
    if (array >= frames.size() || index >= frames[array].size()) {
        return 0;
    }
    return frames[array][index];
}

uint32_t CStageScene::FrameCount(uint32_t array) const {
    return array < frames.size() ? static_cast<uint32_t>(frames[array].size()) : 0;
}

void CStageScene::CreateGlowBillboards() {
    for (const GlowSpec& g : kGlows) {
        if (g.type != sceneType) {
            continue;
        }
        // Loaded by the first matching row only; later rows find the handle set. If loading
        // failed, the next row tries again.
        if (glowTexture == 0) {
            SetCurrentArc(SceneArchiveName(sceneType).c_str());
            glowTexture = LoadTexture(g.texture);
            ClearCurrentArc();
        }
        CBillboardSet* set = CBillboardSet::CreateInstance();
        set->SetPosition(g.position);
        set->texture = glowTexture;
        // The set carries the world position, so its single billboard sits at the set's own
        // origin.
        set->CreateBillboard(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(g.size, g.size));
        // Additive blending: the picture, weighted by its alpha, brightens what is behind it.
        set->srcBlend = BLEND_SRCALPHA;
        set->dstBlend = BLEND_ONE;
        set->bucket = 2;
        root->AddChild(set);
        glowSets.push_back(set);
    }
}

void CStageScene::CreateExtras(CAvatar** avatars, uint32_t count, const uint8_t* kinds,
                               const D3DXVECTOR3* positions, const D3DXVECTOR3* rotations) {
    for (uint32_t i = 0; i < count; ++i) {
        // Cleared first, so a dancer that is skipped reads as null and the wave and delete steps
        // can rely on it.
        avatars[i] = nullptr;
        if (kinds[i] > 4 || g_pResourceMgr == nullptr) {
            continue;
        }
        const ExtraKind& kind = kExtraKindTable[kinds[i]];
        SetCurrentArc("Datas\\Avatar.bin");
        CSkeleton* skeleton = g_pResourceMgr->GetSkeleton(kind.skeleton);
        CAvatar* avatar = CAvatar::Create(skeleton);
        if (avatar != nullptr) {
            CModel* mesh = g_pResourceMgr->GetModel(kind.mesh);
            avatar->SetPart(0, mesh, 0);
            Drop(mesh);
            if (kinds[i] == 4) {
                // Motions come from a different archive than the skeleton and mesh, so the
                // selection changes in the middle of the loop and is cleared at its end.
                SetCurrentArc("Datas\\motion.bin");
                if (CMotion* motion = g_pResourceMgr->GetMotion(kind.motion)) {
                    avatar->PlayMotion(motion, 1, true, 0, 0);
                    // Kept so that DeleteExtras can release the reference once the avatars are
                    // gone.
                    m_extraMotions.push_back(motion);
                }
            }
            if (g_pRenderQueue != nullptr) {
                // The dancers hang under the render queue's root, not the scene's, so deleting the
                // scene root does not remove them; DeleteExtras has to.
                g_pRenderQueue->GetRoot()->AddChild(avatar);
            }
            if (positions != nullptr) {
                avatar->SetPositionXYZ(positions[i].x, positions[i].y, positions[i].z);
            }
            if (rotations != nullptr) {
                avatar->SetRotationYawPitchRoll(rotations[i].y, rotations[i].x, rotations[i].z);
            }
        }
        // Runs whether or not the avatar was created, so the skeleton reference is given back on
        // both paths.
        Drop(skeleton);
        ClearCurrentArc();
        avatars[i] = avatar;
    }
}

// The first call starts wave 0 at once; each later one needs another 1000 on the clock. Without a
// clock only the first wave starts.
void CStageScene::StartExtrasWave(CAvatar** avatars, uint32_t count, const uint8_t* kinds) {
    ILocalTime* clock = g_pKernel != nullptr ? g_pKernel->GetLocalTime() : nullptr;
    if (extrasStarted) {
        if (clock == nullptr || !clock->IsTimeUp(&extrasTime, 1000, 1)) {
            return;
        }
    } else {
        extrasStarted = true;
        extrasTime = clock != nullptr ? clock->GetTime() : 0;
    }
    SetCurrentArc("Datas\\motion.bin");
    // Wave w takes slots w, w + 3, w + 6 and so on. Ten dancers give 0, 3, 6, 9, then 1, 4, 7,
    // then 2, 5, 8. Slot 9 of scene 17 is kind 4 and is skipped, as it has been moving since its
    // creation.
    for (uint32_t i = extrasWave; i < count; i += 3) {
        if (avatars[i] == nullptr || kinds[i] > 3 || g_pResourceMgr == nullptr) {
            continue;
        }
        if (CMotion* motion = g_pResourceMgr->GetMotion(kExtraKindTable[kinds[i]].motion)) {
            avatars[i]->PlayMotion(motion, 1, true, 0, 0);
            m_extraMotions.push_back(motion);
        }
    }
    ClearCurrentArc();
    ++extrasWave;
}

// Avatars are deleted before the motions they play are released.
void CStageScene::DeleteExtras() {
    for (CAvatar*& avatar : extras17) {
        delete avatar; // leaves the render queue's root
        avatar = nullptr;
    }
    for (CAvatar*& avatar : extras18) {
        delete avatar;
        avatar = nullptr;
    }
    for (CMotion*& motion : m_extraMotions) {
        Drop(motion);
    }
    m_extraMotions.clear();
}

void CStageScene::ExtrasStep() {
    // Three waves with a stride of three cover each slot once, so nothing is left to start after
    // them.
    if (extrasWave >= 3) {
        return;
    }
    if (sceneType == 17) {
        StartExtrasWave(extras17, 10, kExtraKinds17);
    } else if (sceneType == 18) {
        StartExtrasWave(extras18, 9, kExtraKinds18);
    }
}
