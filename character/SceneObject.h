// The scene object of a stage scene: the stage light and the 3-D effects a scene type adds
// when it is built, and what some types step every frame (swinging or timed effects,
// effects that follow bones, the neon letters of type 1, the lens flare of type 4).
#pragma once

#include <cstdint>
#include <memory>

#include "character/LightToggleSet.h"
#include "platform/d3dx/D3dxMath.h"
#include "system/Eft3DMgr.h"

class CLensFlare;
class CSceneNode;
class CStageScene;
struct Bone;

class CSceneObject {
public:
    CSceneObject() = default;
    virtual ~CSceneObject() = default;
    CSceneObject(const CSceneObject&) = delete;
    CSceneObject& operator=(const CSceneObject&) = delete;

    // Once, after the scene has loaded, with the scene's archive selected.
    virtual void Create(CSceneNode* /*root*/) {}
    // Stops the object's effects or frees its toggle sets early.
    virtual void Release() {}
    // First thing of the scene's update, every frame.
    virtual void Update() {}
    // From the scene's drawing pass.
    virtual void Render() {}

    // The scene object of a scene type; the bare base for types outside 0-29.
    static std::unique_ptr<CSceneObject> ForType(int32_t sceneType, const CStageScene& scene);
};

// A directional light (diffuse 0.7 grey) under the scene root.
void AddStageLight(CSceneNode* root, const D3DXVECTOR3& direction);

// Starts a scene effect (skipped while scene effects are switched off).
void StartSceneEffect(CEft3DHandle& handle, int templateId, const D3DXVECTOR3& position,
                      const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale);

class CStageLightObject : public CSceneObject {
public:
    void Create(CSceneNode* root) override;
};

class CNeonSignObject : public CSceneObject {
public:
    void Create(CSceneNode* root) override;
    void Release() override;
    void Update() override;

    std::unique_ptr<CLightToggleSet> setA; // 8 letters
    std::unique_ptr<CLightToggleSet> setB; // 9 letters
};

class CSwingingEffectsObject : public CSceneObject {
public:
    static constexpr int kGroupSize = 6;
    static constexpr int kFurther = 18;
    CSwingingEffectsObject();
    ~CSwingingEffectsObject() override;
    void Create(CSceneNode* root) override;
    void Update() override;

    static const D3DXVECTOR3& Position(int entry); // 24 entries

    CEft3DHandle first[kGroupSize];
    CEft3DHandle further[kFurther];
    uint32_t groupTime = 0;
    uint32_t swingTime = 0;
    float swingAngle = 0;
    float swingStep = 0.5f;
    int32_t groupCount = 0;
};

class CTimedEffectsObject : public CSceneObject {
public:
    ~CTimedEffectsObject() override;
    void Create(CSceneNode* root) override;
    void Release() override;
    void Update() override;

    CEft3DHandle handles[4];
    bool done = false;
    uint32_t time = 0;
    int32_t count = 0;
};

class CFixedEffectsObject : public CSceneObject {
public:
    explicit CFixedEffectsObject(int32_t sceneType);
    ~CFixedEffectsObject() override;
    void Create(CSceneNode* root) override;

    CEft3DHandle handles[8];
    int32_t used = 0;
    uint32_t time = 0;
};

class CBoneEffectsObject : public CSceneObject {
public:
    explicit CBoneEffectsObject(const CStageScene& scene);
    ~CBoneEffectsObject() override;
    void Create(CSceneNode* root) override;
    void Update() override;

    CEft3DHandle handles[5];
    Bone* bones[4] = {};
    uint32_t time = 0;
};

class CRoomEffectObject : public CSceneObject {
public:
    ~CRoomEffectObject() override;
    void Create(CSceneNode* root) override;

    CEft3DHandle handle;
};

class CLensFlareObject : public CSceneObject {
public:
    ~CLensFlareObject() override;
    void Create(CSceneNode* root) override;
    void Render() override;

    std::unique_ptr<CLensFlare> flare; // outside the scene graph: drawn by Render only
};
