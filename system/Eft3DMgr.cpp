/*
 * Runs particle effects from a fixed pool. Load fills the model, texture and template tables and
 * the lists of free particles and instances; before that StartInstance has no slot to give. A
 * start takes an instance and spawns the template's root emitters into the live ring, Update turns
 * elapsed time into steps over that ring, and Render draws the particles of one pass. An instance
 * goes back to the free list once its last particle has died. Handles keep a template number and a
 * transform and reach the manager through g_pEft3DMgr, which knows them by address.
 */
#include "system/Eft3DMgr.h"

#include <algorithm>
#include <iterator>

#include "platform/window/MessageBox.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/LogMgr.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "system/VecHelpers.h"

CEft3DMgr* g_pEft3DMgr = nullptr;

namespace {

// Shared by all managers: LoadEftFile replaces it and StartDefaultEffect reads it.
EftDefaultTransform g_defaultTransform;

// False only when the entry cannot be opened. An empty entry succeeds with an empty buffer, and a
// short read shrinks the buffer to the bytes that arrived, so callers must check the size.
bool ReadWhole(const char* name, std::vector<uint8_t>* out) {
    CArcEntryFile file;
    if (!file.Open(name)) {
        return false;
    }
    out->resize(file.GetSize());
    const uint32_t got =
        out->empty() ? 0 : file.Read(out->data(), static_cast<uint32_t>(out->size()));
    out->resize(got);
    file.Close();
    return true;
}

} // namespace

EftInstance::EftInstance() {
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    // Points into this very object, so a plain copy of an instance would still point at the matrix
    // of the first one.
    worldPointer = &world;
}

void EftInstance::SetTransform(const D3DXVECTOR3& p, const D3DXVECTOR3& r, const D3DXVECTOR3& s) {
    position = p;
    rotation = r;
    scale = s;
    D3DXMATRIX scaling;
    D3DXMATRIX turn;
    D3DXMATRIX move;
    D3DXMatrixScaling(&scaling, s.x, s.y, s.z);
    // The angles are in degrees: y is the yaw, x the pitch and z the roll.
    D3DXMatrixRotationYawPitchRoll(&turn, r.y * kDegToRad, r.x * kDegToRad, r.z * kDegToRad);
    D3DXMatrixTranslation(&move, p.x, p.y, p.z);
    // Scale comes first and the move last, so the position is not scaled: x = 1 with scale 2 and
    // position 10 ends at 12, not 22.
    world = scaling * turn * move;
}

CEft3DMgr::CEft3DMgr() : m_templates(new EftTemplate[kEftTemplates]) {
    // A ring whose sentinel points at itself is empty, so the loops over it end at once even
    // before BuildPool has run.
    m_ring.prev = &m_ring;
    m_ring.next = &m_ring;
    for (int i = 0; i < kInstances; ++i) {
        m_instances[i].index = i;
    }
    g_pEft3DMgr = this;
}

CEft3DMgr::~CEft3DMgr() {
    ReleaseResources();
    // A manager created later may have taken the global over, and its pointer must stay.
    if (g_pEft3DMgr == this) {
        g_pEft3DMgr = nullptr;
    }
}

const EftDefaultTransform& CEft3DMgr::DefaultTransform() {
    return g_defaultTransform;
}

// A row outside the table gives 0, the same as a row whose texture did not load.
uint32_t CEft3DMgr::TextureHandle(int row) const {
    return row >= 0 && row < m_textureCount ? m_textures[row] : 0;
}

void CEft3DMgr::Load() {
    // Selects the archive first, since the lists and effect files below are read as its entries.
    SetCurrentArc("Datas\\3DEft.bin");
    // On a first load, leaving here means no pool and no free instances, so later starts return
    // -1.
    if (LoadResourceLists() != 0) {
        return;
    }
    BuildPool();
    for (int row = 0; row < kEftTemplates; ++row) {
        // An unnamed row keeps its number and its template is left as it was, so template ids
        // match the rows of the name table.
        if (kEft3DTemplateNames[row][0] != '\0') {
            LoadEftFile(kEft3DTemplateNames[row], row);
        }
    }
    // Steps count from the end of loading, so the first Update does not try to catch up from 0.
    m_lastStep = FrameTime();
    ResetFreeInstances();
}

void CEft3DMgr::ResetFreeInstances() {
    // Emptied first: a second load must not list an index twice.
    m_freeInstances.clear();
    m_inUse.clear();
    // Pushed from high to low because StartInstance takes from the back: the first starts get 0,
    // 1, 2 and so on.
    for (int i = kInstances - 1; i >= 0; --i) {
        m_freeInstances.push_back(i);
    }
}

void CEft3DMgr::ClearTables() {
    // Must run while m_modelCount still has the old count, which tells ReleaseResources how many
    // rows to give back.
    ReleaseResources();
    for (int i = 0; i < m_textureCount; ++i) {
        m_textures[i] = 0;
        m_textureNames[i].clear();
    }
    m_modelCount = 0;
    m_textureCount = 0;
}

// Returns 0 on success and kFail when a list cannot be opened. A missing model list leaves the old
// tables alone; a missing texture list leaves the new models loaded and the texture table empty.
uint32_t CEft3DMgr::LoadResourceLists() {
    std::vector<uint8_t> text;
    if (!ReadWhole("xmesh\\list.txt", &text)) {
        return kFail;
    }
    // Loading again starts from empty tables.
    ClearTables();
    bool cut = false;
    std::vector<std::string> rows =
        ParseEftList(reinterpret_cast<const char*>(text.data()), text.size(), &cut);
    if (cut) {
        ZOR_LOG(LOG_WARNING, "CEft3DMgr::LoadResourceLists", "xmesh\\list.txt: rows beyond %d cut",
                kEftTableRows);
    }
    for (const std::string& name : rows) {
        // Counted before the name is looked at, so a blank row still takes its number and the rows
        // after it keep theirs. ParseEftList must not return more than kEftTableRows rows, the
        // length of m_models.
        EftModelRow& row = m_models[m_modelCount++];
        if (name.empty() || g_pResourceMgr == nullptr) {
            continue;
        }
        const std::string path = "Datas\\3DEft\\" + name;
        row.mesh = g_pResourceMgr->GetModel((path + ".msh").c_str());
        row.skeleton = g_pResourceMgr->GetSkeleton((path + ".hrc").c_str());
        row.motion = g_pResourceMgr->GetMotion((path + ".mot").c_str());
        // A node needs both parts. A row with only one of them keeps its reference but has no
        // node.
        if (row.mesh != nullptr && row.skeleton != nullptr) {
            row.node = CModelNode::Create(row.mesh, row.skeleton);
            if (row.node != nullptr && row.node->GetInstance() != nullptr) {
                row.node->GetInstance()->zWrite = false;
                // Each particle that shows the row writes its own world matrix into it.
                row.node->SetExternalMatrix(true);
            }
        }
    }
    if (!ReadWhole("generic\\list.txt", &text)) {
        return kFail;
    }
    rows = ParseEftList(reinterpret_cast<const char*>(text.data()), text.size(), &cut);
    if (cut) {
        ZOR_LOG(LOG_WARNING, "CEft3DMgr::LoadResourceLists",
                "generic\\list.txt: rows beyond %d cut", kEftTableRows);
    }
    static const char* const kExtensions[] = {".dds", ".tga", ".bmp", ".png"};
    for (const std::string& name : rows) {
        const int row = m_textureCount++;
        m_textures[row] = 0;
        m_textureNames[row] = "empty";
        if (name.empty() || g_pTextureMgr == nullptr) {
            continue;
        }
        // The first extension that loads wins, so a .dds is taken before a .tga of the same name.
        for (const char* extension : kExtensions) {
            uint32_t handle = 0;
            g_pTextureMgr->LoadTexture(&handle, (name + extension).c_str(), 1, true, false);
            if (handle != 0) {
                m_textures[row] = handle;
                m_textureNames[row] = name;
                break;
            }
        }
    }
    return 0;
}

// Returns 1 when the template was filled and 0 after showing the error box. The id is checked
// before the file is read, so a bad id never touches the table.
int CEft3DMgr::LoadEftFile(const char* name, int id) {
    std::vector<uint8_t> bytes;
    bool hasDefault = false;
    EftDefaultTransform defaults;
    // A short file fails like a missing one and leaves the template empty.
    if (id < 0 || id >= kEftTemplates || !ReadWhole(name, &bytes) ||
        !ParseEftFile(bytes.data(), bytes.size(), &m_templates[id], &hasDefault, &defaults)) {
        if (id >= 0 && id < kEftTemplates) {
            // The parser may have filled part of the template before it failed.
            m_templates[id] = EftTemplate();
        }
        plat::MessageBoxA(nullptr, "Load Eft File Failed!", "error", 0);
        return 0;
    }
    // Each file that loads replaces the shared default, and one without a default resets it, so
    // after Load the last file that loaded decides.
    g_defaultTransform = hasDefault ? defaults : EftDefaultTransform();
    return 1;
}

void CEft3DMgr::ReleaseResources() {
    for (int i = 0; i < m_modelCount; ++i) {
        // Rows without a node still hold their references (a mesh without a skeleton).
        EftModelRow& row = m_models[i];
        // The node was created from the mesh and skeleton, so it goes before their references are
        // given back.
        delete row.node;
        if (row.skeleton != nullptr) {
            row.skeleton->Release();
        }
        if (row.mesh != nullptr) {
            row.mesh->Release();
        }
        if (row.motion != nullptr) {
            row.motion->Release();
        }
        // Null pointers make a second call harmless, as when ClearTables runs and the destructor
        // follows.
        row = EftModelRow();
    }
}

// Puts all particles on the free list, which is chained through prev: 0 leads to 1, 1 to 2, and
// 2047 ends it with null. Live particles are dropped without being freed one by one, so the ring,
// the active count and the counts per instance are reset with it.
void CEft3DMgr::BuildPool() {
    // A second load uses the same array again, so the records stay at their addresses.
    if (m_pool == nullptr) {
        m_pool.reset(new EftEmitter[kParticles]);
    }
    for (int i = 0; i < kParticles; ++i) {
        m_pool[i].ring.clear();
        m_pool[i].prev = i + 1 < kParticles ? &m_pool[i + 1] : nullptr;
    }
    m_freeHead = &m_pool[0];
    m_ring.prev = &m_ring;
    m_ring.next = &m_ring;
    m_activeCount = 0;
    std::fill(std::begin(m_instanceLive), std::end(m_instanceLive), 0);
}

// Turns the sentinel into null, so callers can walk the live particles without knowing about the
// ring.
const EftEmitter* CEft3DMgr::FirstParticle() const {
    return m_ring.next == &m_ring ? nullptr : m_ring.next;
}

const EftEmitter* CEft3DMgr::NextParticle(const EftEmitter* p) const {
    return p->next == &m_ring ? nullptr : p->next;
}

// Takes p out of the live ring and puts it at the head of the free list. p must be live, and a
// caller walking the ring must read p->next beforehand, because it is null afterwards.
void CEft3DMgr::FreeParticle(EftEmitter* p) {
    --m_activeCount;
    if (p->instance >= 0 && p->instance < kInstances) {
        --m_instanceLive[p->instance];
    }
    // Swapping with an empty vector gives the memory back; clear would keep the capacity in the
    // idle pool.
    std::vector<EftVertex>().swap(p->ring);
    // Both neighbours are joined before prev is overwritten, since prev then becomes the free-list
    // link.
    p->prev->next = p->next;
    p->next->prev = p->prev;
    p->next = nullptr;
    p->prev = m_freeHead;
    m_freeHead = p;
}

// Starts spawnCount particles from one template emitter. parent is null for the roots of a
// template; otherwise the new particle is placed from the parent's position or world matrix.
void CEft3DMgr::SpawnEmitter(int instance, const EftEmitter* e, int32_t delay, EftEmitter* parent) {
    if (e == nullptr || m_pool == nullptr) {
        return;
    }
    // Any other blend mode never spawns; nor does anything once the pool is used up.
    if (e->blend < 0 || e->blend > 2) {
        return;
    }
    // Stops early when the pool runs out: with 3 records left, a spawnCount of 5 gives 3
    // particles.
    for (int32_t n = 0; n < e->spawnCount; ++n) {
        if (m_activeCount >= kParticles || m_freeHead == nullptr) {
            return;
        }
        EftEmitter* p = m_freeHead;
        // The free-list link must be read before prev is used for the ring.
        m_freeHead = p->prev;
        ++m_activeCount;
        // Added at the tail, so the ring stays in spawn order and a running Step still reaches the
        // new particle.
        p->prev = m_ring.prev;
        p->next = &m_ring;
        m_ring.prev->next = p;
        m_ring.prev = p;
        EftInitParticle(p, e);
        p->owner = this;
        p->serial = ++m_spawnSerial;
        p->instance = instance;
        if (instance >= 0 && instance < kInstances) {
            ++m_instanceLive[instance];
        }
        p->treeDelay = delay;
        if (parent != nullptr) {
            p->parent = parent;
            // Records are used again, so the pointer alone cannot show that the parent is still
            // the same particle; the serial next to it can.
            p->parentSerial = parent->serial;
            D3DXVECTOR3 base = parent->position;
            int32_t flags = p->startAtParent;
            // Starts from the translation row of the parent's world matrix instead of its
            // position, and forces the start-at-parent flag to 1.
            if (e->startAtParentWorld != 0) {
                base = D3DXVECTOR3(parent->world.m[3][0], parent->world.m[3][1],
                                   parent->world.m[3][2]);
                flags = 1;
            }
            EftPlaceFromParent(p, flags, base, parent->direction, parent->world);
        }
    }
}

// Rebuilds the child lists from the tree, then spawns only the roots. With links 0 to 1 and 0 to 2
// and root 0, emitter 0 gets two children and is the only one spawned here.
void CEft3DMgr::InstantiateTemplate(int id, int instance) {
    EftTemplate& t = m_templates[id];
    for (EftEmitter& e : t.emitters) {
        // The lists live in the shared template, so without this each new start would add the same
        // children again.
        e.childCount = 0;
    }
    const EftTree& tree = t.tree;
    for (uint32_t i = 0; i < tree.linkCount; ++i) {
        const int32_t parent = tree.linkParent[i];
        const int32_t child = tree.linkChild[i];
        // Indices come from the effect file; a link outside the emitter table is skipped, as is
        // such a root below.
        if (parent >= 0 && parent < kEftEmitters && child >= 0 && child < kEftEmitters) {
            t.emitters[parent].AddChild(&t.emitters[child]);
        }
    }
    for (uint32_t i = 0; i < tree.rootCount; ++i) {
        const int32_t root = tree.root[i];
        if (root >= 0 && root < kEftEmitters) {
            SpawnEmitter(instance, &t.emitters[root], tree.rootDelay[i], nullptr);
        }
    }
}

// Returns the instance index, or -1 when all slots are taken or the template id is out of range.
// If nothing spawns, the slot is still handed out and the next Step takes it back.
int CEft3DMgr::StartInstance(int templateId, const D3DXVECTOR3& position,
                             const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale,
                             CEft3DHandle* owner, int pass, bool hasMatrices,
                             const D3DXMATRIX* view, const D3DXMATRIX* projection) {
    if (m_freeInstances.empty() || templateId < 0 || templateId >= kEftTemplates) {
        return -1;
    }
    const int index = m_freeInstances.back();
    m_freeInstances.pop_back();
    m_inUse.push_back(index);
    EftInstance& in = m_instances[index];
    in.index = index;
    // Kept in 8 bits and later compared with Render's int, so a pass must lie within 0 to 255.
    in.pass = static_cast<uint8_t>(pass);
    in.owner = owner;
    in.hasMatrices = hasMatrices;
    if (hasMatrices) {
        if (view != nullptr) {
            in.view = *view;
        }
        if (projection != nullptr) {
            in.projection = *projection;
        }
    }
    // The slot may still hold the rectangle of an earlier effect; this keeps it out of use until
    // SetInstanceRect is called.
    in.wholeScreen = true;
    InstantiateTemplate(templateId, index);
    in.SetTransform(position, rotation, scale);
    return index;
}

void CEft3DMgr::Update() {
    // The signed difference below also survives the counter's wrap: from 0xFFFFFFFB to 5 is 10 ms
    // forward, not a step back.
    const uint32_t now = FrameTime();
    // The clock went back (filming had run it ahead): no step, and count from here.
    if (static_cast<int32_t>(now - m_lastStep) < 0) {
        m_lastStep = now;
        return;
    }
    const uint32_t steps = (now - m_lastStep) / kStepMs;
    // m_lastStep is left alone here so that short frames add up: with calls 6 ms apart, the second
    // sees 12 ms and runs one step.
    if (steps == 0) {
        return;
    }
    for (uint32_t i = 0; i < steps; ++i) {
        Step();
    }
    m_lastStep = now;
}

bool CEft3DMgr::InstanceHasParticles(int instance) const {
    return instance >= 0 && instance < kInstances && m_instanceLive[instance] > 0;
}

// Updates the particles in spawn order, frees the dead ones, then takes back instances with
// nothing left alive.
void CEft3DMgr::Step() {
    EftEmitter* p = m_ring.next;
    while (p != &m_ring) {
        EftEmitter* next = nullptr;
        EftUpdateParticle(p, this);
        if (p->life == 0) {
            p->dead = true;
        }
        next = p->next; // read after the update: children were appended behind
        if (p->dead) {
            FreeParticle(p);
        }
        p = next;
    }
    // Runs after the whole ring, so children spawned in this step keep their instance. After an
    // erase i stays put, because the next entry has moved into its place.
    for (size_t i = 0; i < m_inUse.size();) {
        if (!InstanceHasParticles(m_inUse[i])) {
            m_freeInstances.push_back(m_inUse[i]);
            m_inUse.erase(m_inUse.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void CEft3DMgr::Render(int pass) {
    if (g_pRenderSysD3D == nullptr) {
        return;
    }
    // Set once for the pass, from the values SetTextureAddress stored.
    g_pRenderSysD3D->SetTextureAddress(m_addressSampler,
                                       static_cast<TextureAddress>(m_addressMode));
    g_pRenderSysD3D->SetDepthState(true, true);
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    // From the oldest particle to the newest, so later spawns are drawn over earlier ones where
    // the order matters.
    for (EftEmitter* p = m_ring.next; p != &m_ring; p = p->next) {
        if (p->instance < 0 || m_instances[p->instance].pass != pass) {
            continue;
        }
        try {
            EftDrawParticle(p, this, device);
        } catch (...) {
            // One particle's failure must not stop the others.
        }
    }
    // Puts the default render states back for whatever is drawn next.
    if (g_pRenderStateBatchMgr != nullptr && g_pRenderStateBatchMgr->GetDefaultBlock() != nullptr) {
        g_pRenderStateBatchMgr->GetDefaultBlock()->Apply();
    }
}

// Frees all instances at once instead of waiting for Step. Handles are not told: one that still
// holds template 5 must be stopped before it can start 5 again.
void CEft3DMgr::StopAll() {
    while (m_ring.next != &m_ring) {
        FreeParticle(m_ring.next);
    }
    ResetFreeInstances();
}

void CEft3DMgr::StartDefaultEffect() {
    const EftDefaultTransform& d = g_defaultTransform;
    // No owner is given, so no handle can move or stop this effect.
    StartInstance(3, d.position, d.rotation, d.scale, nullptr, 0, false, nullptr, nullptr);
}

void CEft3DMgr::SetTextureAddress(uint32_t sampler, int32_t mode) {
    m_addressSampler = sampler;
    m_addressMode = mode;
}

// Matches by owner, so it covers all instances the handle started, not just the newest. The slots
// themselves come back in the next Step.
void CEft3DMgr::RemoveParticlesOf(const CEft3DHandle* handle) {
    EftEmitter* p = m_ring.next;
    while (p != &m_ring) {
        // Read first, because FreeParticle clears it.
        EftEmitter* next = p->next;
        if (p->instance >= 0 && m_instances[p->instance].owner == handle) {
            FreeParticle(p);
        }
        p = next;
    }
}

int CEft3DMgr::HasNoParticles(const CEft3DHandle* handle) const {
    for (const EftEmitter* p = m_ring.next; p != &m_ring; p = p->next) {
        if (p->instance >= 0 && m_instances[p->instance].owner == handle) {
            return 0;
        }
    }
    return 1;
}

int CEft3DMgr::SetInstanceTransform(int index, const CEft3DHandle* handle,
                                    const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                                    const D3DXVECTOR3& scale) {
    // The owner test keeps a handle with an old index from moving an effect that now belongs to
    // another handle.
    if (index < 0 || index >= kInstances || m_instances[index].owner != handle) {
        return 0;
    }
    m_instances[index].SetTransform(position, rotation, scale);
    return 1;
}

int CEft3DMgr::SetInstanceRect(int index, const CEft3DHandle* handle, const RECT& rect) {
    if (index < 0 || index >= kInstances || m_instances[index].owner != handle) {
        return 0;
    }
    m_instances[index].rect = rect;
    // From here on the rectangle counts instead of the whole screen.
    m_instances[index].wholeScreen = false;
    return 1;
}

// --- handle ---

CEft3DHandle::CEft3DHandle() = default;

void CEft3DHandle::Start(int templateId, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                         const D3DXVECTOR3& scale, int optionClass, int pass, bool hasMatrices,
                         const D3DXMATRIX* view, const D3DXMATRIX* projection) {
    // Makes repeated calls with the same template harmless. The number stays after the effect has
    // run out, so playing it again needs Stop first.
    if (templateId == m_template) {
        return;
    }
    if (g_pClientConfig != nullptr) {
        // Class 0 follows the player effect option and class 1 the scene effect option; other
        // values skip both tests. An effect that is switched off leaves the handle as it was.
        if (optionClass == 0 && !g_pClientConfig->IsPlayerEffectOn()) {
            return;
        }
        if (optionClass == 1 && !g_pClientConfig->IsSceneEffectOn()) {
            return;
        }
    }
    if (templateId >= 0 && templateId < kEftTemplates) {
        m_template = templateId;
        if (g_pEft3DMgr != nullptr) {
            // -1 when no slot was free. m_instance follows the newest start only; particles of an
            // earlier one run on and still belong to this handle.
            m_instance = g_pEft3DMgr->StartInstance(templateId, position, rotation, scale, this,
                                                    pass, hasMatrices, view, projection);
        }
    }
    m_stopped = false;
}

// Uses the transform last given to SetTransform or SetRotation, since the one passed to Start is
// not kept. After Stop that is the origin, no rotation and scale 1.
void CEft3DHandle::StartAtTransform(int templateId, int optionClass, int pass, bool hasMatrices,
                                    const D3DXMATRIX* view, const D3DXMATRIX* projection) {
    Start(templateId, m_position, m_rotation, m_scale, optionClass, pass, hasMatrices, view,
          projection);
}

void CEft3DHandle::Stop() {
    if (g_pEft3DMgr != nullptr) {
        g_pEft3DMgr->RemoveParticlesOf(this);
    }
    m_position = D3DXVECTOR3(0, 0, 0);
    m_rotation = D3DXVECTOR3(0, 0, 0);
    m_scale = D3DXVECTOR3(1, 1, 1);
    // Lets the same template be started again.
    m_template = -1;
    m_stopped = true;
}

void CEft3DHandle::Apply() {
    if (g_pEft3DMgr != nullptr) {
        g_pEft3DMgr->SetInstanceTransform(m_instance, this, m_position, m_rotation, m_scale);
    }
}

// With auto spin on, the rotation argument is ignored and the spin is added once per call, so the
// speed depends on how often this is called.
void CEft3DHandle::SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                                const D3DXVECTOR3& scale) {
    m_position = position;
    m_scale = scale;
    if (m_autoSpin) {
        float* r[3] = {&m_rotation.x, &m_rotation.y, &m_rotation.z};
        const float s[3] = {m_spin.x, m_spin.y, m_spin.z};
        for (int i = 0; i < 3; ++i) {
            *r[i] += s[i];
            // Starts over from 0 and drops the excess: 355 plus a spin of 10 is 365 and becomes 0,
            // not 5.
            if (*r[i] > 360.0f) {
                *r[i] = 0;
            }
        }
    } else {
        m_rotation = rotation;
    }
    Apply();
}

void CEft3DHandle::SetRotation(const D3DXVECTOR3& rotation) {
    m_rotation = rotation;
    Apply();
}

// Takes effect at the next SetTransform and stays on through Stop.
void CEft3DHandle::SetAutoSpin(float x, float y, float z) {
    m_spin = D3DXVECTOR3(x, y, z);
    m_autoSpin = true;
}

// Acts on the current instance, so it must follow Start; a new Start goes back to the whole
// screen.
void CEft3DHandle::SetScreenRect(const RECT& rect) {
    if (g_pEft3DMgr != nullptr) {
        g_pEft3DMgr->SetInstanceRect(m_instance, this, rect);
    }
}

bool CEft3DHandle::IsFinished() const {
    // A handle that never started, or got no slot, counts as finished.
    if (m_instance < 0) {
        return true;
    }
    if (m_stopped) {
        return false;
    }
    return g_pEft3DMgr == nullptr || g_pEft3DMgr->HasNoParticles(this) != 0;
}
