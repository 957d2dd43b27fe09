/*
 * Builds a model from the bytes of a mesh file and lists what instances need from it. Parse reads
 * the records, makes a mesh of the matching kind for each and loads its textures, with special
 * names standing for animated ones. PostLoad must follow, as it collects the transparent parts and
 * the materials and prepares the meshes. Both lists hold plain pointers into the meshes, which the
 * model owns.
 */
#include "system/Model.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "system/MshFile.h"
#include "system/TextureMgr.h"

namespace {

constexpr const char* kAnimPrefix = "_TexAnimEx";

// A whole number from text up to the next '_' or, without one, the next '.'; false when
// neither follows.
bool TakeNumber(const char*& p, long& out) {
    const char* end = std::strchr(p, '_');
    if (end == nullptr) {
        end = std::strchr(p, '.');
    }
    if (end == nullptr) {
        return false;
    }
    out = std::strtol(std::string(p, end).c_str(), nullptr, 10);
    // Moves past the separator only on success: "100_1.dds" gives 100, then 1 from the rest.
    p = end + 1;
    return true;
}

// "_TexAnimEx(clip)period_loop.ext": the frames listed in the clip's ".an" file of the
// model's folder. The material's texture becomes the first frame.
void LoadTexAnim(MeshMaterial& m, const std::string& dir) {
    // For "_TexAnimEx(fire)100_1.dds" the clip is "fire", the period 100 and the loop flag true,
    // with the frames read from "fire.an". A name that does not fit leaves the material without a
    // texture.
    const char* name = m.textureName;
    const char* open = std::strchr(name, '(');
    const char* close = std::strchr(name, ')');
    if (open == nullptr || close == nullptr || close < open) {
        return;
    }
    const std::string clip(open + 1, close);
    const char* p = close + 1;
    long period = 0;
    long loop = 0;
    if (!TakeNumber(p, period) || !TakeNumber(p, loop)) {
        return;
    }
    auto list = std::make_unique<TexAnimList>();
    list->period = static_cast<int32_t>(period);
    list->loop = loop == 1;
    if (g_pTextureMgr != nullptr) {
        uint32_t last = 0;
        g_pTextureMgr->LoadTextureAnim(&last, (dir + clip + ".an").c_str(), &list->frames);
    }
    if (!list->frames.empty() && list->frames[0] != 0) {
        m.texture = list->frames[0];
        // The list and the mesh each release this texture when destroyed, so the material needs a
        // reference of its own.
        g_pTextureMgr->AddRef(m.texture);
    }
    m.anims.push_back(std::move(list));
}

} // namespace

CModel::CModel() = default;
CModel::~CModel() = default;

void CModel::Parse(const uint8_t* data, uint32_t size, int flag, float extra) {
    m_meshes.clear();
    m_parts.clear();
    m_materials.clear();
    std::vector<MshMeshRecord> records;
    ReadMshFile(data, size, &records);
    const std::string dir = CurrentResourceDir();
    for (MshMeshRecord& record : records) {
        // Must come before Build, which uploads the vertices and empties parts of the record.
        if (flag == 1) {
            StretchLongNote(record, extra);
        }
        std::unique_ptr<CMeshBase> mesh;
        switch (record.kind) {
        case CMeshBase::kSkinned:
            mesh = std::make_unique<CSkinnedMesh>();
            break;
        case CMeshBase::kRigid:
            mesh = std::make_unique<CMesh>();
            break;
        case CMeshBase::kCulled:
            mesh = std::make_unique<CCulledMesh>();
            break;
        default:
            // A record of another kind is skipped, so mesh numbers may differ from record numbers.
            continue;
        }
        mesh->Build(record);
        for (uint32_t i = 0; i < mesh->GetMaterialCount(); ++i) {
            MeshMaterial& m = *mesh->GetMaterial(i);
            if (strncasecmp(m.textureName, kAnimPrefix, std::strlen(kAnimPrefix)) == 0) {
                // Other names starting with '_' load nothing, and their texture stays 0.
                LoadTexAnim(m, dir);
            } else if (m.textureName[0] != '_' && m.textureName[0] != '\0' &&
                       g_pTextureMgr != nullptr) {
                g_pTextureMgr->LoadTexture(&m.texture, (dir + m.textureName).c_str(), 1, true);
            }
        }
        m_meshes.push_back(std::move(mesh));
    }
}

void CModel::PostLoad() {
    // Clearing first keeps a second call from listing anything twice.
    m_parts.clear();
    m_materials.clear();
    for (const auto& mesh : m_meshes) {
        for (uint32_t s = 0; s < mesh->GetSubsetCount(); ++s) {
            if (mesh->IsSubsetTransparent(s)) {
                m_parts.push_back(ModelPart{mesh.get(), s});
            }
        }
        for (uint32_t i = 0; i < mesh->GetMaterialCount(); ++i) {
            // Numbers run on across meshes: after a mesh with two materials, number 3 is the
            // second material of the next mesh.
            m_materials.push_back(mesh->GetMaterial(i));
        }
        mesh->Prepare();
    }
}

// Returns the last mesh's result. The mesh kinds all return 1, so 0 means there are no meshes, and
// Collect then queues nothing.
int CModel::PrepareFrame() {
    int result = 0;
    for (const auto& mesh : m_meshes) {
        result = mesh->PrepareFrame();
    }
    return result;
}
