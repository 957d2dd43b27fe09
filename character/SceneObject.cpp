/*
 * Adds to a stage scene what its type needs beyond the loaded meshes: a directional light, 3-D
 * effects, neon letter toggles or a lens flare. ForType maps the type number to an object; its
 * owner then calls Create once with the scene root, Update per frame and Render while drawing.
 * Some objects start effects in their constructor and only hang the light in Create, others start
 * them in Create. Effects run through CEft3DHandle members, which keep the transform so that
 * Update can turn or move a running effect, and the objects holding them stop them on destruction.
 */
#include "character/SceneObject.h"

#include "character/StageScene.h"
#include "system/FrameClock.h"
#include "system/LensFlare.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/Skeleton.h"

namespace {

constexpr int kScenePass = 1; // drawn with the scene, between its blended buckets
constexpr int kSceneEffects = 1;

D3DXVECTOR3 Same(float s) {
    return D3DXVECTOR3(s, s, s);
}

const D3DXVECTOR3 kOrigin(0, 0, 0);
const D3DXVECTOR3 kDownRight(-1, -1, 1);

// Null when the node is not a CModelNode, which happens when the scene had no usable mesh and its
// root is a bare CSceneNode.
CModelInstance* InstanceOf(CSceneNode* node) {
    auto* model = dynamic_cast<CModelNode*>(node);
    return model != nullptr ? model->GetInstance() : nullptr;
}

// Type 1's neon letters: pairs of the scene mesh's texture and the paired texture.
const char* const kNeonA[] = {"l_.dds", "l.dds", "aa_.dds", "aa.dds", "m_.dds", "m.dds",
                              "a_.dds", "a.dds", "i_.dds",  "i.dds",  "s_.dds", "s.dds",
                              "o_.dds", "o.dds", "n_.dds",  "n.dds"};
// Each letter takes two strings, so the count handed to CLightToggleSet is twice the number of
// letters: 18 here for 9 letters, 16 above for 8.
const char* const kNeonB[] = {"s1_.dds", "s1.dds", "n1_.dds", "n1.dds", "bt1_.dds", "bt1.dds",
                              "w1_.dds", "w1.dds", "f1_.dds", "f1.dds", "l1_.dds",  "l1.dds",
                              "a1_.dds", "a1.dds", "k1_.dds", "k1.dds", "e1_.dds",  "e1.dds"};

struct FixedEffect {
    int32_t type;
    int templateId;
    D3DXVECTOR3 position;
    D3DXVECTOR3 rotation;
    D3DXVECTOR3 scale;
};

// CFixedEffectsObject starts the rows of its own type in table order and has room for eight. Type
// 11 already uses all eight, so a ninth row for it would be ignored unless the handle array and
// its limit grow too.
const FixedEffect kFixedEffects[] = {
    {7, 24, {-380, 200, 380}, {0, 90, 30}, {500, 500, 500}},
    {7, 25, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}},
    {8, 31, {0, 0, 0}, {0, 180, 0}, {40, 40, 40}},
    {10, 43, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}},
    {10, 44, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}},
    {10, 45, {0, 50, 0}, {0, 0, 0}, {10, 10, 10}},
    {10, 54, {-174, 160, 191}, {0, 0, 0}, {44, 30, 50}},
    {11, 46, {90, 0, 350}, {0, 0, -80}, {30, 30, 30}},
    {11, 46, {-82, 0, 350}, {0, 0, 60}, {30, 30, 30}},
    {11, 47, {-250, 0, 167}, {0, 0, 0}, {80, 80, 80}},
    {11, 48, {250, 0, 167}, {0, 0, 0}, {80, 80, 80}},
    {11, 49, {112, 197, 63}, {0, 0, 0}, {15, 15, 15}},
    {11, 49, {0, 197, 180}, {0, 0, 0}, {15, 15, 15}},
    {11, 49, {-120, 197, 65}, {0, 0, 0}, {15, 15, 15}},
    {11, 49, {0, 197, -58}, {0, 0, 0}, {15, 15, 15}},
    {14, 50, {90, 300, 150}, {0, 0, 0}, {800, 800, 800}},
    {14, 61, {171, -58, 205}, {0, 0, 0}, {40, 40, 40}},
    {14, 61, {-171, -124, 498}, {0, 0, 0}, {40, 40, 40}},
    {14, 61, {-555, -90, 200}, {0, 0, 0}, {40, 40, 40}},
    {14, 61, {54, -41, 1548}, {0, 0, 0}, {40, 40, 40}},
};

} // namespace

// A null root gets no light. Otherwise the light belongs to the root from AddChild on and is
// deleted together with it, so callers keep no pointer to it.
void AddStageLight(CSceneNode* root, const D3DXVECTOR3& direction) {
    if (root == nullptr) {
        return;
    }
    auto* light = new CLightNode;
    light->kind = 1;
    light->direction = direction;
    light->directionChanged = 1;
    light->diffuse = D3DCOLORVALUE{0.7f, 0.7f, 0.7f, 1.0f};
    light->specular = D3DCOLORVALUE{0, 0, 0, 0};
    light->visible = true;
    root->AddChild(light);
}

void StartSceneEffect(CEft3DHandle& handle, int templateId, const D3DXVECTOR3& position,
                      const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale) {
    // The handle keeps the transform, so that a later turn or move starts from it.
    handle.SetTransform(position, rotation, scale);
    handle.StartAtTransform(templateId, kSceneEffects, kScenePass);
}

// The scene is read only for type 15, whose constructor looks up bones in scene.skeletons. The map
// objects must therefore be loaded before this is called, or that object finds no bones.
std::unique_ptr<CSceneObject> CSceneObject::ForType(int32_t type, const CStageScene& scene) {
    switch (type) {
    case 1:
        return std::make_unique<CNeonSignObject>();
    case 3:
        return std::make_unique<CSwingingEffectsObject>();
    case 4:
        return std::make_unique<CLensFlareObject>();
    case 5:
    case 24:
        return std::make_unique<CTimedEffectsObject>();
    case 7:
    case 8:
    case 10:
    case 11:
    case 14:
        return std::make_unique<CFixedEffectsObject>(type);
    case 15:
        return std::make_unique<CBoneEffectsObject>(scene);
    case 27:
    case 28:
        return std::make_unique<CRoomEffectObject>();
    default:
        break;
    }
    // Reached by valid types without a case of their own, such as 0 or 2: they get the light and
    // nothing else.
    if (type >= 0 && type < CStageScene::kSceneCount) {
        return std::make_unique<CStageLightObject>();
    }
    return std::make_unique<CSceneObject>();
}

// --- the stage light alone ---

void CStageLightObject::Create(CSceneNode* root) {
    AddStageLight(root, kDownRight);
}

// --- type 1: neon letters ---

void CNeonSignObject::Create(CSceneNode* root) {
    AddStageLight(root, D3DXVECTOR3(1, -1, 1));
    CModelInstance* instance = InstanceOf(root);
    // Both sets work on the instance of the root's mesh, so they are made here, where the root is
    // known, and not in a constructor.
    setA = std::make_unique<CLightToggleSet>(instance, kNeonA, 16);
    setB = std::make_unique<CLightToggleSet>(instance, kNeonB, 18);
}

void CNeonSignObject::Release() {
    setA.reset();
    setB.reset();
}

// The sets are null before Create and after Release, and Update then does nothing.
void CNeonSignObject::Update() {
    if (setA) {
        setA->Update();
    }
    if (setB) {
        setB->Update();
    }
}

// --- type 3: rows of effects that start in groups and swing ---

const D3DXVECTOR3& CSwingingEffectsObject::Position(int entry) {
    // Row 0 runs along the front of the floor; rows 1-3 hang above the back, higher
    // towards the middle (scene content).
    static const auto table = [] {
        // Built once, on the first call. Entries 0-5 are row 0, and each later row takes the next
        // six, so entry 6 * row + column holds for the whole table.
        struct Table {
            D3DXVECTOR3 v[24];
        } t;
        const D3DXVECTOR3 a(-187.47f, 23.06f, 101.28f);
        const D3DXVECTOR3 b(213.25f, 23.06f, 93.0f);
        const float rowZ[3] = {341.68f, 335.23f, 329.1f};
        const float heights[6] = {112, 156, 224, 224, 156, 112};
        for (int i = 0; i < kGroupSize; ++i) {
            // Runs from 0 to 1 in steps of 0.2, so the first and last effects of row 0 sit exactly
            // on a and b.
            const float f = static_cast<float>(i) / (kGroupSize - 1);
            t.v[i] = a + (b - a) * f;
            for (int row = 0; row < 3; ++row) {
                // Column i = 2 with row = 1 fills entry 14: x = -200 + 160 + 20 = -20, y = 224 -
                // 10 = 214, z = 335.23.
                t.v[6 + 6 * row + i] = D3DXVECTOR3(-200.0f + 80.0f * i + 20.0f * row,
                                                   heights[i] - 10.0f * row, rowZ[row]);
            }
        }
        return t;
    }();
    // An entry out of range falls back to entry 0 instead of reading past the table.
    return table.v[entry >= 0 && entry < 24 ? entry : 0];
}

CSwingingEffectsObject::CSwingingEffectsObject() {
    for (int i = 0; i < kGroupSize; ++i) {
        StartSceneEffect(first[i], 4, Position(i), kOrigin, Same(2));
    }
    // Counts the wait for the first group from construction, so the small starting effects are
    // seen before Update replaces them.
    groupTime = FrameTime();
}

CSwingingEffectsObject::~CSwingingEffectsObject() {
    for (CEft3DHandle& h : first) {
        h.Stop();
    }
    for (CEft3DHandle& h : further) {
        h.Stop();
    }
}

void CSwingingEffectsObject::Create(CSceneNode* root) {
    AddStageLight(root, kDownRight);
}

void CSwingingEffectsObject::Update() {
    // The count is tested first, so the group timer is no longer consulted once all four groups
    // have started.
    if (groupCount < 4 && FrameTimeUp(&groupTime, 2000)) {
        const int n = groupCount;
        for (int i = 0; i < kGroupSize; ++i) {
            // Group 0 restarts the front row in its own handles; groups 1-3 fill further[] in
            // order. With n = 2 and i = 4 this is further[10], placed at Position(16), so
            // further[k] always sits at entry 6 + k.
            CEft3DHandle& h = n == 0 ? first[i] : further[kGroupSize * (n - 1) + i];
            const int templateId = (n == 0 || i < 3) ? 7 : 6;
            StartSceneEffect(h, templateId, Position(kGroupSize * n + i), kOrigin, Same(15));
        }
        ++groupCount;
    }
    // The limit is checked before the step, so 10.5 may be applied until the next update sets it
    // back to 10 and reverses the step. Setting it back matters: left at 10.5, the angle would
    // reverse the step again on every update until the timer moved it.
    if (swingAngle > 10.0f) {
        swingAngle = 10.0f;
        swingStep = -swingStep;
    }
    if (swingAngle < -10.0f) {
        swingAngle = -10.0f;
        swingStep = -swingStep;
    }
    if (FrameTimeUp(&swingTime, 50)) {
        swingAngle += swingStep;
    }
    // The front row does not swing, so group 0 adds nothing: a count of 1 gives 0 handles, a count
    // of 4 gives all 18.
    const int started = groupCount > 0 ? kGroupSize * (groupCount - 1) : 0;
    for (int i = 0; i < started; ++i) {
        further[i].SetRotation(D3DXVECTOR3(0, 0, swingAngle));
    }
}

// --- types 5 and 24: effects on a timer ---

CTimedEffectsObject::~CTimedEffectsObject() {
    Release();
}

// Handle 0 holds the effect that stays; handles 1-3 belong to the timed ones started by Update.
void CTimedEffectsObject::Create(CSceneNode* root) {
    StartSceneEffect(handles[0], 15, kOrigin, kOrigin, Same(30));
    AddStageLight(root, kDownRight);
}

void CTimedEffectsObject::Release() {
    for (CEft3DHandle& h : handles) {
        h.Stop();
    }
}

// One round starts three effects, one per elapsed interval. The update after the third only resets
// the count and returns before asking the timer, and the next round begins with the following
// interval.
void CTimedEffectsObject::Update() {
    if (done) {
        done = false;
        count = 0;
        return;
    }
    if (!FrameTimeUp(&time, 2000)) {
        return;
    }
    static const D3DXVECTOR3 kPlaces[3] = {{-255, 230, 780}, {-140, 190, 829}, {200, 237, 850}};
    // A count of 0, 1 or 2 selects handle 1, 2 or 3, template 16, 17 or 18 and the place with the
    // same index.
    CEft3DHandle& h = handles[count + 1];
    // A handle keeps its template after the effect has died away; only a finished one is
    // started again in the next round.
    if (h.GetTemplate() == 16 + count && h.IsFinished()) {
        h.Stop();
    }
    StartSceneEffect(h, 16 + count, kPlaces[count], kOrigin, Same(8));
    ++count;
    if (count == 3) {
        done = true;
    }
}

// --- types 7, 8, 10, 11 and 14: effects that stay ---

CFixedEffectsObject::CFixedEffectsObject(int32_t sceneType) {
    for (const FixedEffect& e : kFixedEffects) {
        if (e.type == sceneType && used < 8) {
            StartSceneEffect(handles[used], e.templateId, e.position, e.rotation, e.scale);
            ++used;
        }
    }
}

CFixedEffectsObject::~CFixedEffectsObject() {
    for (CEft3DHandle& h : handles) {
        h.Stop();
    }
}

void CFixedEffectsObject::Create(CSceneNode* root) {
    AddStageLight(root, kDownRight);
}

// --- type 15: effects that follow four bones ---

CBoneEffectsObject::CBoneEffectsObject(const CStageScene& scene) {
    // The one effect of this type that follows no bone; Update leaves handle 0 alone.
    StartSceneEffect(handles[0], 53, D3DXVECTOR3(55.15f, 339.825f, 1237.664f), kOrigin, Same(100));
    static const char* const kBones[4] = {"Plane29", "Plane66", "Plane33", "Plane31"};
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t object = 2 + i;
        CSkeleton* skeleton = object < scene.skeletons.size() ? scene.skeletons[object] : nullptr;
        // A missing skeleton or bone leaves null here. Its effect is started all the same and
        // stays at the origin, because Update skips it.
        bones[i] = skeleton != nullptr ? skeleton->FindBone(kBones[i]) : nullptr;
        StartSceneEffect(handles[1 + i], 52, kOrigin, kOrigin, Same(20));
    }
}

CBoneEffectsObject::~CBoneEffectsObject() {
    for (CEft3DHandle& h : handles) {
        h.Stop();
    }
}

void CBoneEffectsObject::Create(CSceneNode* root) {
    AddStageLight(root, kDownRight);
}

void CBoneEffectsObject::Update() {
    for (int i = 0; i < 4; ++i) {
        if (bones[i] == nullptr) {
            continue;
        }
        // Row 3 of a D3DX world matrix is the translation. The effect takes only the bone's place,
        // 5 units lower, and not its rotation or scale.
        const D3DXMATRIX& m = bones[i]->world;
        handles[1 + i].SetTransform(D3DXVECTOR3(m.m[3][0], m.m[3][1] - 5.0f, m.m[3][2]), kOrigin,
                                    Same(20));
    }
}

// --- types 27 and 28: the room's one effect, no light ---

CRoomEffectObject::~CRoomEffectObject() {
    handle.Stop();
}

void CRoomEffectObject::Create(CSceneNode*) {
    StartSceneEffect(handle, 79, D3DXVECTOR3(126.691f, 36.557f, -60.946f), kOrigin, Same(25));
}

// --- type 4: the sun's lens flare ---

CLensFlareObject::~CLensFlareObject() = default;

void CLensFlareObject::Create(CSceneNode* root) {
    AddStageLight(root, kDownRight);
    // The flare exists only from here on, which is why Render tests for it.
    flare = std::make_unique<CLensFlare>();
    flare->SetPositionXYZ(33, 175, -3);
}

void CLensFlareObject::Render() {
    if (flare) {
        flare->Render();
    }
}
