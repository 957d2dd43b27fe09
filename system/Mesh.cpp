/*
 * Turns mesh records read from a file into device buffers, subsets and materials, and draws them
 * subset by subset. Build comes first and takes lists out of the record; drawing then binds the
 * buffers, sets the matrices, applies a material, draws the range and undoes the material. Opaque
 * subsets go out together, while transparent ones are left to single DrawSubset calls. Culled
 * meshes also need Prepare once, and then PrepareFrame before drawing, which rewrites the index
 * buffer and the subset ranges with the triangles in view. Device state set for one subset is put
 * back before the next, since the subsets share one device.
 */
#include "system/Mesh.h"

#include <cstring>

#include "platform/gfx/D3d9.h"
#include "system/HwBufferMgrD3D.h"
#include "system/MshFile.h"
#include "system/RenderSysD3D.h"
#include "system/SceneView.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t kNoBone = 0xFFFFFFFFu;

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Buffers of meshes that blend more matrices than the hardware holds are processed in
// software on hardware-T&L adapters (the capacity is 0, so any influences at all).
bool SoftwareBlending(uint32_t influences) {
    if (g_pRenderSysD3D == nullptr) {
        return false;
    }
    const RenderCaps& caps = g_pRenderSysD3D->GetCaps();
    return caps.hardwareTnL && influences > caps.blendMatrixCapacity;
}

} // namespace

// The references dropped here are the list's own. A material showing the first frame holds a
// separate one, taken in LoadTexAnim and dropped by the mesh.
TexAnimList::~TexAnimList() {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    for (uint32_t frame : frames) {
        if (frame != 0) {
            g_pTextureMgr->ReleaseTexture(frame);
        }
    }
}

// The materials themselves, with their animation lists, are destroyed after this body, when the
// members go.
CMeshBase::~CMeshBase() {
    delete m_vertices;
    delete m_indexes;
    if (g_pTextureMgr != nullptr) {
        for (const auto& m : m_materials) {
            if (m->texture != 0) {
                g_pTextureMgr->ReleaseTexture(m->texture);
            }
        }
    }
}

void CMeshBase::Build(MshMeshRecord& record) {
    m_fvf = record.fvf;
    m_stride = record.stride;
    m_vertexCount = record.VertexCount();
    m_indexCount = record.IndexCount();
    m_indexSize = record.IndexSize();
    m_influences = record.influences;
    m_paletteSize = record.paletteSize;
    m_bounds[0] = record.bounds[0];
    m_bounds[1] = record.bounds[1];
    // Moved, not copied: the record's subsets and centres must not be used after this.
    m_subsets = std::move(record.subsets);
    m_centres = std::move(record.centres);
    m_boneMapCount = record.boneMapCount;
    // Materials are filled in by the model (their textures need the model's folder).
    m_materials.clear();
    for (size_t i = 0; i < record.materials.size(); ++i) {
        // Each material has its own allocation, so pointers to it stay valid while the vector
        // grows; the model and its instances keep such pointers.
        auto m = std::make_unique<MeshMaterial>();
        m->material = record.materials[i].material;
        m->flags = record.materials[i].flags;
        std::memcpy(m->textureName, record.materials[i].textureName.c_str(),
                    record.materials[i].textureName.size() + 1);
        m_materials.push_back(std::move(m));
    }
    // Subsets and materials are already filled at this point. The buffers stay null, which the
    // draw methods test before they touch the device.
    if (g_pHwBufferMgr == nullptr || m_vertexCount == 0 || m_indexCount == 0) {
        return; // nothing to draw with (tools and tests read models without a device)
    }
    const bool software = SoftwareBlending(m_influences);
    m_vertices = g_pHwBufferMgr->CreateVertexBuffer(m_stride, m_vertexCount, HWBUFFER_WRITEONLY,
                                                    HWPOOL_MANAGED, software);
    if (void* p = m_vertices->LockRange(0, m_vertexCount)) {
        std::memcpy(p, record.vertexData.data(), record.vertexData.size());
        m_vertices->Unlock();
    }
    // A culled mesh has its indexes rewritten by PrepareFrame, so its buffer is dynamic and locked
    // with discard; the other kinds are filled only here.
    const uint32_t flags = HWBUFFER_WRITEONLY | (m_kind == kCulled ? HWBUFFER_DYNAMIC : 0u);
    m_indexes = g_pHwBufferMgr->CreateIndexBuffer(m_indexSize, m_indexCount, flags, HWPOOL_MANAGED,
                                                  software);
    const int lock = m_kind == kCulled ? HWLOCK_DISCARD : HWLOCK_PLAIN;
    if (void* p = m_indexes->Lock(0, static_cast<uint32_t>(record.indexData.size()), lock)) {
        std::memcpy(p, record.indexData.data(), record.indexData.size());
        m_indexes->Unlock();
    }
}

const MeshMaterial* CMeshBase::SubsetMaterial(uint32_t subset) const {
    if (subset >= m_subsets.size() || m_subsets[subset].material >= m_materials.size()) {
        return nullptr;
    }
    return m_materials[m_subsets[subset].material].get();
}

// Any one of the low six flag bits is enough: 0x10 alone makes a subset transparent, while 0x10000
// alone does not.
bool CMeshBase::IsSubsetTransparent(uint32_t subset) const {
    const MeshMaterial* m = SubsetMaterial(subset);
    return m != nullptr && (m->flags & MATERIAL_TRANSPARENT) != 0;
}

D3DXMATRIX CMeshBase::BoneWorld(const CSkeleton* skeleton, uint32_t bone) {
    const Bone* b = skeleton != nullptr ? skeleton->GetBone(bone) : nullptr;
    return b != nullptr ? D3DXMATRIX(b->world) : Identity();
}

// The first palette entry is the bone that carries the subset; an empty palette gives the
// identity. The subset index must be in range, as it is not tested here.
D3DXMATRIX CMeshBase::SubsetWorld(const CSkeleton* skeleton, uint32_t subset) const {
    const MeshSubset& s = m_subsets[subset];
    return BoneWorld(skeleton, s.palette.empty() ? kNoBone : s.palette[0]);
}

// On false, out is left untouched, so the caller can preset a fallback position.
bool CMeshBase::GetSubsetCentre(D3DXVECTOR3* out, const CSkeleton* skeleton, uint32_t subset) {
    if (subset >= m_subsets.size() || subset >= m_centres.size()) {
        return false;
    }
    const D3DXMATRIX world = SubsetWorld(skeleton, subset);
    D3DXVec3TransformCoord(out, &m_centres[subset], &world);
    return true;
}

void CMeshBase::Bind() {
    g_pRenderSysD3D->SetVertexBuffer(0, m_vertices);
    g_pRenderSysD3D->SetIndexBuffer(m_indexes);
    g_pRenderSysD3D->GetDevice()->SetFVF(m_fvf);
}

void CMeshBase::DrawRange(const MeshSubset& subset) {
    // Culled subsets with nothing in view have a count of zero, and Direct3D 9 rejects a draw of
    // no primitives.
    if (subset.triangleCount == 0) {
        return;
    }
    // Direct3D wants a start index, not a triangle number: first triangle 10 starts at index 30.
    // The vertex range must cover every index used in the draw.
    g_pRenderSysD3D->GetDevice()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, subset.firstVertex,
                                                       subset.vertexCount, subset.firstTriangle * 3,
                                                       subset.triangleCount);
}

// Each state changed here under a flag needs UndoMaterial afterwards with the same flags, or it
// leaks into the next draw. The frame copy comes first so that the texture holds the current
// picture before it is set for the draw.
void CMeshBase::ApplyMaterial(MeshMaterial& m) {
    CRenderSysD3D* render = g_pRenderSysD3D;
    IDirect3DDevice9* device = render->GetDevice();
    if ((m.flags & MATERIAL_FRAMECOPY) != 0) {
        render->CopyFrmBufToTexture(m.texture);
    }
    if ((m.flags & MATERIAL_TEXOFFSET) != 0) {
        D3DXMATRIX t = Identity();
        // Two-component texture coordinates enter the fixed-function transform as (u, v, 1), so
        // the offset belongs in the third row, not in the fourth as for positions.
        t.m[2][0] = m.offsetU;
        t.m[2][1] = m.offsetV;
        device->SetTransform(D3DTS_TEXTURE0, &t);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
    if ((m.flags & MATERIAL_FACTORALPHA) != 0) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, m.factorAlpha);
    }
    if ((m.flags & MATERIAL_FACTORCOLOUR) != 0) {
        // Smooth add gives a + b - a * b, which brightens without passing 1: 0.5 and 0.5 give
        // 0.75. The device has one texture factor, so with both factor flags set this later value
        // is the one both stages read.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, m.factorColour);
    }
    device->SetMaterial(&m.material);
    render->SetTexture(0, m.texture);
}

// Writes fixed defaults rather than saved values, so code that wants other values in these states
// must set them again after a draw.
void CMeshBase::UndoMaterial(const MeshMaterial& m) {
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    if ((m.flags & MATERIAL_TEXOFFSET) != 0) {
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    if ((m.flags & MATERIAL_FACTORALPHA) != 0) {
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    if ((m.flags & MATERIAL_FACTORCOLOUR) != 0) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
}

void CMeshBase::DrawSubset(const CSkeleton* skeleton, uint32_t subset) {
    if (m_vertices == nullptr || subset >= m_subsets.size()) {
        return;
    }
    Bind();
    const D3DXMATRIX world = SubsetWorld(skeleton, subset);
    g_pRenderSysD3D->SetWorldMatrix(&world);
    MeshMaterial& m = *m_materials[m_subsets[subset].material];
    ApplyMaterial(m);
    DrawRange(m_subsets[subset]);
    UndoMaterial(m);
}

void CMeshBase::DrawOpaqueSubsets(const CSkeleton* skeleton) {
    if (m_vertices == nullptr || m_subsets.empty()) {
        return;
    }
    Bind();
    const D3DXMATRIX world = SubsetWorld(skeleton, 0);
    g_pRenderSysD3D->SetWorldMatrix(&world);
    for (uint32_t i = 0; i < m_subsets.size(); ++i) {
        // Transparent subsets are in the model's part list and are drawn one by one from there, in
        // sorted order.
        if (IsSubsetTransparent(i)) {
            continue;
        }
        MeshMaterial& m = *m_materials[m_subsets[i].material];
        ApplyMaterial(m);
        DrawRange(m_subsets[i]);
        UndoMaterial(m);
    }
}

// --- skinned ---

void CSkinnedMesh::Build(MshMeshRecord& record) {
    m_boneMap = std::move(record.boneMap);
    m_offsets = std::move(record.offsets);
    CMeshBase::Build(record);
}

void CSkinnedMesh::PaletteMatrices(const CSkeleton* skeleton, uint32_t subset,
                                   std::vector<D3DXMATRIXA16>* out) const {
    const MeshSubset& s = m_subsets[subset];
    // Starts every entry as the identity, so the entries skipped below still hold a usable matrix.
    out->assign(s.palette.size(), D3DXMATRIXA16(Identity()));
    for (size_t i = 0; i < s.palette.size(); ++i) {
        const uint32_t bone = s.palette[i];
        if (bone == kNoBone) {
            continue;
        }
        const Bone* b = skeleton != nullptr ? skeleton->GetBone(bone) : nullptr;
        if (b == nullptr || bone >= m_boneMap.size() || m_boneMap[bone] >= m_offsets.size()) {
            continue; // a palette made for another skeleton
        }
        // The bone number selects the world matrix directly but the offset through the map: for
        // bone 5 with m_boneMap[5] = 2, the result is m_offsets[2] times the world matrix of bone
        // 5. The offset stands on the left because D3DX uses row vectors, so it acts first.
        D3DXMatrixMultiply(&(*out)[i], &m_offsets[m_boneMap[bone]], &b->world);
    }
}

// Sets the state shared by all subsets of the mesh, so one Begin and End pair can enclose many
// DrawSkinned calls.
void CSkinnedMesh::Begin() {
    Bind();
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    if (SoftwareBlending(m_influences)) {
        device->SetSoftwareVertexProcessing(true);
    }
    // Influences 0 and 1 blend nothing by weight; never a vertex blend of -1.
    device->SetRenderState(D3DRS_VERTEXBLEND,
                           m_influences > 1 ? m_influences - 1 : uint32_t{D3DVBF_DISABLE});
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, m_influences != 0 ? 1 : 0);
}

void CSkinnedMesh::End() {
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    if (SoftwareBlending(m_influences)) {
        device->SetSoftwareVertexProcessing(false);
    }
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

// Must run between Begin and End, with a subset index already checked by the caller.
void CSkinnedMesh::DrawSkinned(const CSkeleton* skeleton, uint32_t subset) {
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    MeshMaterial& m = *m_materials[m_subsets[subset].material];
    ApplyMaterial(m);
    PaletteMatrices(skeleton, subset, &m_palette);
    const std::vector<uint32_t>& bones = m_subsets[subset].palette;
    // Matrices beyond the device's slots are not sent. Empty entries are passed over too, so their
    // slots keep whatever matrix was set before.
    for (uint32_t i = 0; i < m_palette.size() && i < kWorldMatrixCount; ++i) {
        if (bones[i] != kNoBone) {
            device->SetTransform(D3DTS_WORLDMATRIX(i), &m_palette[i]);
        }
    }
    DrawRange(m_subsets[subset]);
    UndoMaterial(m);
}

void CSkinnedMesh::DrawSubset(const CSkeleton* skeleton, uint32_t subset) {
    if (m_vertices == nullptr || subset >= m_subsets.size()) {
        return;
    }
    Begin();
    DrawSkinned(skeleton, subset);
    End();
}

void CSkinnedMesh::DrawOpaqueSubsets(const CSkeleton* skeleton) {
    if (m_vertices == nullptr) {
        return;
    }
    // Begin waits for the first opaque subset, so a mesh with only transparent ones changes no
    // device state.
    bool begun = false;
    for (uint32_t i = 0; i < m_subsets.size(); ++i) {
        if (IsSubsetTransparent(i)) {
            continue;
        }
        if (!begun) {
            Begin();
            begun = true;
        }
        DrawSkinned(skeleton, i);
    }
    if (begun) {
        End();
    }
}

// --- culled ---

void CCulledMesh::Build(MshMeshRecord& record) {
    m_leafTriangles = std::move(record.leafTriangles);
    m_nodes = std::move(record.nodes);
    // Copied, not moved, because the base Build still has to upload these indexes from the record.
    m_indexData = record.indexData;
    CMeshBase::Build(record);
}

// Unpacks the file's indexes into triangles marked with their subset. This must happen while the
// subset ranges are as read, since PrepareFrame replaces them with ranges of gathered triangles.
void CCulledMesh::Prepare() {
    if (m_prepared) {
        return; // the file's indexes are gone after the first
    }
    // A triangle is three 16-bit indexes, or 6 bytes, so 120 bytes give 20 triangles.
    const uint32_t triangles = static_cast<uint32_t>(m_indexData.size() / 6);
    // Subset 0xFFFF marks a triangle that no subset claims, which PrepareFrame passes over. Frame
    // 0 means not gathered yet, as the counter is raised to 1 before its first use.
    m_triangles.assign(triangles, Triangle{0, 0, 0, 0xFFFF, 0});
    for (uint32_t t = 0; t < triangles; ++t) {
        uint16_t i[3];
        std::memcpy(i, m_indexData.data() + static_cast<size_t>(t) * 6, 6);
        m_triangles[t].i0 = i[0];
        m_triangles[t].i1 = i[1];
        m_triangles[t].i2 = i[2];
    }
    for (uint32_t s = 0; s < m_subsets.size(); ++s) {
        const MeshSubset& subset = m_subsets[s];
        for (uint32_t t = subset.firstTriangle; t < subset.firstTriangle + subset.triangleCount;
             ++t) {
            m_triangles[t].subset = static_cast<uint16_t>(s);
        }
    }
    m_gathers.resize(m_subsets.size());
    for (uint32_t s = 0; s < m_subsets.size(); ++s) {
        // A subset gathers each of its triangles at most once per pass, so this room is enough and
        // later passes need no allocation.
        m_gathers[s].indexes.reserve(static_cast<size_t>(m_subsets[s].triangleCount) * 3);
    }
    m_indexData.clear();
    m_indexData.shrink_to_fit();
    m_prepared = true;
}

// Walks the octree with a stack of its own, gathers the visible triangles per subset and packs
// them into the index buffer. The mesh keeps only the latest result, for the view current at the
// call.
int CCulledMesh::PrepareFrame() {
    if (!m_prepared) {
        return 1; // nothing to gather from yet: the subsets stay as read
    }
    ++m_frame;
    for (Gather& g : m_gathers) {
        g.indexes.clear();
        // An inverted range, so that the first index gathered replaces both ends.
        g.first = 0xFFFF;
        g.last = 0;
    }
    const SceneView& view = CurrentSceneView();
    m_stack.clear();
    if (!m_nodes.empty()) {
        m_stack.push_back(0);
    }
    // The file reader made sure this is a tree with every link in range.
    while (!m_stack.empty()) {
        const MeshOctreeNode& node = m_nodes[m_stack.back()];
        m_stack.pop_back();
        const D3DXVECTOR3 lo(node.minimum[0], node.minimum[1], node.minimum[2]);
        const D3DXVECTOR3 hi(node.maximum[0], node.maximum[1], node.maximum[2]);
        // A box out of view drops the whole branch below it.
        if (!view.IsBoxVisible(lo, hi)) {
            continue;
        }
        if (node.count == 0) {
            for (uint32_t child : node.children) {
                // Node 0 is the root and never a child, which leaves 0 free to mean no child.
                if (child != 0) {
                    m_stack.push_back(child);
                }
            }
            continue;
        }
        for (uint32_t k = 0; k < node.count; ++k) {
            Triangle& t = m_triangles[m_leafTriangles[node.first + k]];
            // A triangle may be listed in several leaves; the frame stamp lets only the first
            // visit add it.
            if (t.subset >= m_gathers.size() || t.frame == m_frame) {
                continue;
            }
            t.frame = m_frame;
            Gather& g = m_gathers[t.subset];
            for (uint16_t i : {t.i0, t.i1, t.i2}) {
                g.indexes.push_back(i);
                g.first = std::min<uint32_t>(g.first, i);
                g.last = std::max<uint32_t>(g.last, i);
            }
        }
    }
    // Lays the subsets end to end: counts of 10, 0 and 4 triangles get first triangles 0, 10 and
    // 10. The copy below must follow the same subset order.
    uint32_t first = 0;
    for (uint32_t s = 0; s < m_subsets.size(); ++s) {
        MeshSubset& subset = m_subsets[s];
        const Gather& g = m_gathers[s];
        const bool any = !g.indexes.empty();
        subset.firstVertex = any ? g.first : 0;
        // Both ends count: indexes 12, 7 and 9 give first vertex 7 and a count of 6.
        subset.vertexCount = any ? g.last - g.first + 1 : 0;
        subset.firstTriangle = first;
        subset.triangleCount = static_cast<uint32_t>(g.indexes.size() / 3);
        first += subset.triangleCount;
    }
    if (first > 0 && m_indexes != nullptr) {
        // The size is in bytes, three indexes of two bytes each: 14 triangles lock 84 bytes.
        // Discard fits because all the visible indexes are written anew.
        auto* out = static_cast<uint16_t*>(m_indexes->Lock(0, first * 3 * 2, HWLOCK_DISCARD));
        if (out != nullptr) {
            for (const Gather& g : m_gathers) {
                if (!g.indexes.empty()) {
                    std::memcpy(out, g.indexes.data(), g.indexes.size() * 2);
                    out += g.indexes.size();
                }
            }
            m_indexes->Unlock();
        }
    }
    return 1;
}
