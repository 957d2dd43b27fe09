// Skeletons (".hrc"): a tree of bones with bind matrices, posed by the animation player
// and turned into world matrices under a model node.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/Resource.h"

class CAnimPlayer;

struct alignas(16) Bone {
    D3DXMATRIXA16 local;
    D3DXMATRIXA16 world;
    D3DXQUATERNION rotation{0, 0, 0, 1};
    D3DXQUATERNION savedRotation{0, 0, 0, 1};
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 savedPosition{0, 0, 0};
    D3DXVECTOR3 scale{1, 1, 1};
    D3DXVECTOR3 savedScale{1, 1, 1};
    // Applied to this bone's world matrix only, not to its children.
    D3DXVECTOR3 displayScale{1, 1, 1};
    uint32_t firstChild = 0; // 0: none
    uint32_t nextSibling = 0;
    char name[28] = {};

    Bone();
};

class CSkeleton : public IResource {
public:
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kBoneRecordSize = 112;

    CSkeleton();
    ~CSkeleton() override;

    // Raises for a short file, a link beyond the table, or links that revisit a bone.
    void Parse(const uint8_t* data, uint32_t size, int flag, float extra) override;
    // Every user after the first gets its own copy (without a player).
    IResource* Share() override { return Clone(); }
    CSkeleton* Clone() const;

    Bone* FindBone(const char* name);
    uint32_t GetBoneCount() const { return static_cast<uint32_t>(m_bones.size()); }
    Bone* GetBone(uint32_t index) { return index < m_bones.size() ? &m_bones[index] : nullptr; }
    const Bone* GetBone(uint32_t index) const {
        return index < m_bones.size() ? &m_bones[index] : nullptr;
    }
    CAnimPlayer* GetAnimPlayer();
    // World matrices of every bone reached from bone 0.
    void UpdateBoneMatrices(const D3DXMATRIX& parent);

    bool IsPosed() const { return m_posed; }
    void SetPosed() { m_posed = true; }

private:
    std::vector<Bone> m_bones;
    // Bone 0 first, then depth first: children before siblings.
    std::vector<uint32_t> m_order;
    std::vector<uint32_t> m_parentOf; // ~0u for bone 0 and bones off the tree
    std::unique_ptr<CAnimPlayer> m_player;
    bool m_posed = false;
};
