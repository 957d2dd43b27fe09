// 3-D effects: templates loaded from .eft files, instances started through handles, and
// particles stepped every 10 ms of the frame clock and drawn in three passes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/EftFile.h"
#include "system/Rect.h"

class CModelNode;
class CModel;
class CSkeleton;
class CMotion;
class CEft3DHandle;
class IDirect3DDevice9;

// One slot for a running effect. The manager holds a fixed array of these and uses them again, so
// a start must set whatever an earlier effect may have changed.
struct EftInstance {
    D3DXMATRIX* worldPointer = nullptr;
    D3DXMATRIX world;
    // Position, rotation in degrees and scale are kept as given; world is built from them by
    // SetTransform, so changing one directly leaves the matrix stale.
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 rotation{0, 0, 0};
    D3DXVECTOR3 scale{1, 1, 1};
    int32_t index = 0;
    uint8_t pass = 0;
    // May be null. The manager compares this address to decide who may move or remove the effect.
    CEft3DHandle* owner = nullptr;
    // view and projection are filled in by StartInstance only when this is true.
    bool hasMatrices = false;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    // While true, rect does not count.
    bool wholeScreen = true;
    RECT rect{0, 0, 0, 0};

    EftInstance();
    void SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                      const D3DXVECTOR3& scale);
};

// The row owns its node and holds one reference each to mesh, skeleton and motion, which
// ReleaseResources gives back. Any of them may be null, and node is null whenever mesh or skeleton
// is.
struct EftModelRow {
    CModelNode* node = nullptr;
    CModel* mesh = nullptr;
    CSkeleton* skeleton = nullptr;
    CMotion* motion = nullptr;
};

// Once the pool is built, a particle record is either in the live ring or on the free list. Both
// use the same link fields, so a record must leave one before it joins the other. The ring's ends
// point at m_ring inside the object, which is why it cannot be copied.
class CEft3DMgr {
public:
    static constexpr int kInstances = 256;
    // Shared by all instances, so one large effect can leave others without particles.
    static constexpr int kParticles = 2048;
    // Update divides the elapsed milliseconds by this, so a change alters the speed of all
    // effects.
    static constexpr uint32_t kStepMs = 10;
    static constexpr uint32_t kFail = 0x80004005;

    CEft3DMgr();
    ~CEft3DMgr();
    CEft3DMgr(const CEft3DMgr&) = delete;
    CEft3DMgr& operator=(const CEft3DMgr&) = delete;

    void Load();
    uint32_t LoadResourceLists();
    int LoadEftFile(const char* name, int id);
    void ReleaseResources();

    void Update();
    void Step();
    void Render(int pass);

    int StartInstance(int templateId, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                      const D3DXVECTOR3& scale, CEft3DHandle* owner, int pass, bool hasMatrices,
                      const D3DXMATRIX* view, const D3DXMATRIX* projection);
    void StopAll();
    void StartDefaultEffect();
    void SetTextureAddress(uint32_t sampler, int32_t mode);
    void RemoveParticlesOf(const CEft3DHandle* handle);
    int HasNoParticles(const CEft3DHandle* handle) const;
    int SetInstanceTransform(int index, const CEft3DHandle* handle, const D3DXVECTOR3& position,
                             const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale);
    int SetInstanceRect(int index, const CEft3DHandle* handle, const RECT& rect);

    void SpawnEmitter(int instance, const EftEmitter* emitter, int32_t delay, EftEmitter* parent);

    // Read access for drawing particles and for tests.
    EftInstance& Instance(int index) { return m_instances[index]; }
    // No range check here, nor in ModelRow and TextureName; TextureHandle does check its row.
    EftTemplate& Template(int id) { return m_templates[id]; }
    const EftModelRow& ModelRow(int row) const { return m_models[row]; }
    int ModelRowCount() const { return m_modelCount; }
    uint32_t TextureHandle(int row) const;
    const std::string& TextureName(int row) const { return m_textureNames[row]; }
    int TextureRowCount() const { return m_textureCount; }
    int ActiveCount() const { return m_activeCount; }
    bool PoolBuilt() const { return m_pool != nullptr; }
    const EftEmitter* FirstParticle() const;
    // p must still be in the live ring, and null marks the end.
    const EftEmitter* NextParticle(const EftEmitter* p) const;
    const std::vector<int>& FreeInstances() const { return m_freeInstances; }
    static const EftDefaultTransform& DefaultTransform();

private:
    void BuildPool();
    void FreeParticle(EftEmitter* p);
    void InstantiateTemplate(int id, int instance);
    bool InstanceHasParticles(int instance) const;
    void ResetFreeInstances();
    void ClearTables();

    // next is the oldest live particle and prev the newest.
    EftEmitter m_ring; // sentinel of the live ring
    // Chained through prev; null when the pool is used up.
    EftEmitter* m_freeHead = nullptr;
    EftInstance m_instances[kInstances];
    int m_activeCount = 0;
    EftModelRow m_models[kEftTableRows];
    // Rows in use; the ones past it are empty.
    int m_modelCount = 0;
    uint32_t m_textures[kEftTableRows] = {};
    // Runs parallel to m_textures; "empty" marks a row without a loaded texture.
    std::string m_textureNames[kEftTableRows];
    int m_textureCount = 0;
    std::unique_ptr<EftTemplate[]> m_templates;
    // Allocated once and never resized, because the ring, the free list and the parent pointers
    // all point into it.
    std::unique_ptr<EftEmitter[]> m_pool;
    uint32_t m_lastStep = 0;
    // Used as a stack. After Load an index is in either this list or m_inUse, never in both.
    std::vector<int> m_freeInstances;
    std::vector<int> m_inUse;
    int m_instanceLive[kInstances] = {}; // live particles per instance
    // Raised before use, so the first particle gets 1.
    uint32_t m_spawnSerial = 0;
    uint32_t m_addressSampler = 0;
    int32_t m_addressMode = 0;
};

extern CEft3DMgr* g_pEft3DMgr;

// Controls one effect from outside the manager. The manager knows it by its address, so a copy
// does not own the running effect, and moving the object loses it.
class CEft3DHandle {
public:
    // The option class of effects that start whatever the graphics options say.
    static constexpr int kAlwaysOn = 2;

    CEft3DHandle();

    // view and projection are read only when hasMatrices is true. Nothing is returned; GetInstance
    // gives -1 if no slot was free.
    void Start(int templateId, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
               const D3DXVECTOR3& scale, int optionClass, int pass, bool hasMatrices = false,
               const D3DXMATRIX* view = nullptr, const D3DXMATRIX* projection = nullptr);
    void StartAtTransform(int templateId, int optionClass, int pass, bool hasMatrices = false,
                          const D3DXMATRIX* view = nullptr, const D3DXMATRIX* projection = nullptr);
    void Stop();
    void SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                      const D3DXVECTOR3& scale);
    void SetRotation(const D3DXVECTOR3& rotation);
    void SetAutoSpin(float x, float y, float z);
    void SetScreenRect(const RECT& rect);
    bool IsFinished() const;

    int GetInstance() const { return m_instance; }
    int GetTemplate() const { return m_template; }

private:
    void Apply();

    int m_instance = -1;
    // -1 when nothing is started; otherwise Start ignores this same template.
    int m_template = -1;
    D3DXVECTOR3 m_position{0, 0, 0};
    D3DXVECTOR3 m_rotation{0, 0, 0};
    D3DXVECTOR3 m_scale{1, 1, 1};
    // Degrees added to each axis per SetTransform call, not per second.
    D3DXVECTOR3 m_spin{0, 0, 0};
    bool m_autoSpin = false;
    bool m_stopped = false;
};

// One particle's life: built from its template record, placed by its parent, stepped and
// drawn.
void EftInitParticle(EftEmitter* p, const EftEmitter* e);
// base is the parent's position, or the translation of its world matrix when the emitter starts at
// the parent's world position.
void EftPlaceFromParent(EftEmitter* p, int32_t startAtParent, const D3DXVECTOR3& base,
                        const D3DXVECTOR3& parentDirection, const D3DXMATRIX& parentWorld);
// Step ignores the result; a particle ends when its life is 0 or its dead flag is set.
bool EftUpdateParticle(EftEmitter* p, CEft3DMgr* mgr);
// A curve channel at normalised age t (0 outside every pair of keys).
float EftEvalCurve(const EftChannel& channel, float t);
// The world matrix a quad particle draws with (billboards face the camera).
D3DXMATRIX EftQuadWorld(const EftEmitter* p, const EftInstance& in);
// Render ignores the result and catches what this throws, so a failure costs only the one
// particle.
bool EftDrawParticle(EftEmitter* p, CEft3DMgr* mgr, IDirect3DDevice9* device);
// A float that becomes an integer: NaN and infinity give 0, the rest is clamped.
int32_t EftToInt(float v);
