// A stage scene: the 3-D place avatars dance or stand in (a song's stage, a room, the
// community square), built from a scene number 0-29. It loads the scene mesh from the
// number's archive, the map objects of its type, the frame textures its light program
// cycles and, for the rooms, the walk mask; it owns the scene object of its type.
//
// Owners create it on the main thread, link root under the render queue's root, call
// Update once a frame and delete it when they leave.
#pragma once

#include <cstdint>
#include <vector>

#include "character/WalkMask.h"
#include "platform/d3dx/D3dxMath.h"

class CAvatar;
class CBillboardSet;
class CModel;
class CModelInstance;
class CMotion;
class CSceneNode;
class CSceneObject;
class CSkeleton;

class CStageScene {
public:
    static constexpr int32_t kSceneCount = 30;
    static constexpr int32_t kCommunity = 26;
    static constexpr int32_t kRoom = 27;
    static constexpr int32_t kMerryRoom = 28;
    // highlightFlags of the community square.
    enum Highlight { kHome = 0, kBoard = 1, kLamps = 2, kExit = 3, kPlayZone = 4 };

    // Stops every running 3-D effect, then loads.
    explicit CStageScene(int32_t sceneNumber);
    ~CStageScene();
    CStageScene(const CStageScene&) = delete;
    CStageScene& operator=(const CStageScene&) = delete;

    // The whole load. A number outside 0-29 after the remaps loads no archive: the scene
    // is an empty root with the bare scene object.
    void Load(int32_t sceneNumber);
    // Once a frame: the scene object's step, then the light program of the type.
    void Update();
    // The scene object's own drawing (the lens flare of type 4).
    void Render();
    void ReleaseObjects();

    // Material 0 (or every material) of map object k shows the texture. An object without
    // a model instance (one that failed to load) is left alone.
    void SetNodeTexture(uint32_t object, uint32_t texture);
    void SetNodeAllTextures(uint32_t object, uint32_t texture);
    // Texture-coordinate offset of material m of object k's model (shared by every
    // instance of that model).
    void ScrollMaterial(uint32_t object, uint32_t material, float u, float v);
    // Map object k's model instance; null for an object that did not load or beyond the
    // type's objects.
    CModelInstance* ObjectInstance(uint32_t object) const;

    // Background dancers of types 17 and 18 (kinds 0-4; 5 and above make none), children of
    // the render queue's root. positions and rotations (yaw, pitch, roll) may be null.
    void CreateExtras(CAvatar** avatars, uint32_t count, const uint8_t* kinds,
                      const D3DXVECTOR3* positions, const D3DXVECTOR3* rotations);
    // Every 1000 ms (the first call at once): the dancers wave, wave + 3, ... of kinds 0-3
    // start their dance; then the next wave.
    void StartExtrasWave(CAvatar** avatars, uint32_t count, const uint8_t* kinds);
    uint32_t GetObjectCount() const { return static_cast<uint32_t>(nodes.size()); }
    // A frame texture of the type's frame array (0 out of range).
    uint32_t Frame(uint32_t array, uint32_t index) const;
    uint32_t FrameCount(uint32_t array) const;

    CSceneNode* root = nullptr; // the scene mesh's node (an empty node when it is missing)
    CWalkMask walkMask;
    CModel* sceneMesh = nullptr;
    CSkeleton* sceneSkeleton = nullptr;
    CSceneObject* sceneObject = nullptr;
    // One entry per map object: its node (owned; a plain node when the object failed to
    // load), its mesh, skeleton and motion (one reference each, or null).
    std::vector<CSceneNode*> nodes;
    std::vector<CModel*> models;
    std::vector<CSkeleton*> skeletons;
    std::vector<CMotion*> motions;
    int32_t sceneType = -1;
    uint32_t glowTexture = 0;
    uint32_t lightTextures[6] = {};
    // The light program's frame textures, one array per animated object (released with
    // the scene).
    std::vector<std::vector<uint32_t>> frames;
    uint32_t stepTime = 0;
    uint32_t glowFrame = 0; // the texture type 22's glow billboards show now
    int32_t highlightFlags[5] = {};
    uint8_t extrasWave = 0;
    uint32_t extrasTime = 0;
    bool extrasStarted = false; // the first wave passes at once
    CAvatar* extras17[10] = {};
    CAvatar* extras18[9] = {};
    // The glow billboard sets (types 1, 5, 22 and 24), children of root.
    std::vector<CBillboardSet*> glowSets;

private:
    void LoadMapObjects();
    void LoadMapObject(uint32_t k);
    void LoadFrameTextures();
    void LoadLightTextures(uint32_t object, const char* const* names, uint32_t count);
    void CreateSceneObject();
    void CreateGlowBillboards();
    void DeleteExtras();
    // The light programs of types 17 and 18 start the dancers while the wave is below 3.
    void ExtrasStep();
    void ReleaseTextures();

    std::vector<CModelInstance*> m_instances; // per map object, null for an empty node
    std::vector<CMotion*> m_extraMotions;     // the dancers' clips, one reference each

    // The light programs (LightProgram.cpp).
    void StepFloor();
    void StepLamps();
    void StepProgram4();
    void StepProgram5();
    void StepProgram10();
    void StepProgram11();
    void StepProgram12();
    void StepProgram14();
    void StepProgram15();
    void StepProgram17();
    void StepProgram18();
    void StepProgram19();
    void StepProgram20();
    void StepProgram21();
    void StepProgram22();
    void StepProgram24();
    void StepProgram25();
    void StepProgram26();
    void StepProgram27();
    void StepProgram29();
};
