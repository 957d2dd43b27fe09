/*
 * Reads a bone table, checks that its links form a tree and stores an order in which parents
 * precede their children. UpdateBoneMatrices relies on that order to compute world matrices in a
 * single loop without recursion. Parse fills locals and moves them into the members at the end, so
 * a file that raises leaves the skeleton without bones.
 */
#include "system/Skeleton.h"

#include <cstring>

#include "system/AnimPlayer.h"
#include "system/ByteReader.h"

Bone::Bone() {
    D3DXMatrixIdentity(&local);
    D3DXMatrixIdentity(&world);
}

CSkeleton::CSkeleton() = default;
CSkeleton::~CSkeleton() = default;

void CSkeleton::Parse(const uint8_t* data, uint32_t size, int, float) {
    static const char* kFunction = "CSkeleton::Parse";
    m_bones.clear();
    m_order.clear();
    m_parentOf.clear();
    CByteReader in(data, size, kFunction);
    in.Skip(kHeaderSize, "the header");
    const uint32_t count = in.U32("the bone count");
    in.Need(count, kBoneRecordSize, "the bones");
    std::vector<Bone> bones(count);
    for (Bone& bone : bones) {
        // The fields read here add up to the record size: 64 + 4 + 4 + 12 + 28 = 112 bytes.
        in.Copy(&bone.local.m[0][0], 64, "a bone");
        bone.firstChild = in.U32("a bone");
        bone.nextSibling = in.U32("a bone");
        in.Skip(12, "a bone");
        in.Copy(bone.name, sizeof(bone.name), "a bone");
        // FindBone compares with strcmp, which needs the terminator even if the file fills all 28
        // bytes.
        bone.name[sizeof(bone.name) - 1] = '\0';
        if (bone.firstChild >= count || bone.nextSibling >= count) {
            ZOR_RAISE(kFunction, "Bone link beyond the %u bones: ", count);
        }
    }
    // Walk the tree from bone 0 once; a bone reached twice (a cycle or a shared child)
    // would make the matrix update endless.
    std::vector<uint32_t> order;
    std::vector<uint32_t> parentOf(count, ~0u);
    std::vector<uint8_t> seen(count, 0);
    if (count > 0) {
        std::vector<std::pair<uint32_t, uint32_t>> stack{{0u, ~0u}}; // bone, parent
        while (!stack.empty()) {
            const auto [bone, parent] = stack.back();
            stack.pop_back();
            if (seen[bone] != 0) {
                ZOR_RAISE(kFunction, "Bone links form a cycle at bone %u: ", bone);
            }
            seen[bone] = 1;
            parentOf[bone] = parent;
            order.push_back(bone);
            // The sibling continues under the same parent after this bone's subtree.
            if (bone != 0 && bones[bone].nextSibling != 0) {
                stack.emplace_back(bones[bone].nextSibling, parent);
            }
            if (bones[bone].firstChild != 0) {
                stack.emplace_back(bones[bone].firstChild, bone);
            }
        }
    }
    m_bones = std::move(bones);
    m_order = std::move(order);
    m_parentOf = std::move(parentOf);
}

// The player is left out because it is bound to the skeleton it was made for; the copy makes its
// own on demand. The caller owns the result.
CSkeleton* CSkeleton::Clone() const {
    auto* copy = new CSkeleton;
    copy->m_bones = m_bones;
    copy->m_order = m_order;
    copy->m_parentOf = m_parentOf;
    copy->m_posed = m_posed;
    return copy;
}

// With duplicate names the first in the table wins. The pointer holds until the next Parse
// replaces the bones.
Bone* CSkeleton::FindBone(const char* name) {
    for (Bone& bone : m_bones) {
        if (std::strcmp(bone.name, name) == 0) {
            return &bone;
        }
    }
    return nullptr;
}

CAnimPlayer* CSkeleton::GetAnimPlayer() {
    if (!m_player) {
        m_player = std::make_unique<CAnimPlayer>(this);
    }
    return m_player.get();
}

void CSkeleton::UpdateBoneMatrices(const D3DXMATRIX& parent) {
    // Parents come before their children in the order, so each parent's world matrix is
    // ready (and still without its display scale) when a child needs it.
    for (uint32_t index : m_order) {
        Bone& bone = m_bones[index];
        const uint32_t p = m_parentOf[index];
        // Within the order only bone 0 has no parent, so it alone takes the matrix passed in.
        const D3DXMATRIX& above = p == ~0u ? parent : m_bones[p].world;
        D3DXMatrixMultiply(&bone.world, &bone.local, &above);
    }
    // Display scales wait for a second pass, since scaling a world matrix earlier would pass the
    // scale on to the children. The scaling stands on the left, so it acts along the bone's own
    // axes.
    for (uint32_t index : m_order) {
        Bone& bone = m_bones[index];
        const D3DXVECTOR3& s = bone.displayScale;
        if (s.x != 1.0f || s.y != 1.0f || s.z != 1.0f) {
            D3DXMATRIX scaling;
            D3DXMatrixScaling(&scaling, s.x, s.y, s.z);
            D3DXMATRIX scaled;
            D3DXMatrixMultiply(&scaled, &scaling, &bone.world);
            bone.world = scaled;
        }
    }
}
