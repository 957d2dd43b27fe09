// The compiled-in table of effects placed on skeleton bones: two keys, each with a list of
// effect template ids, bone names and (offset, rotation in degrees, scale), in the order
// the effect start operations take them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

struct BoneEftEntry {
    int32_t id = -1; // effect template; -1 ends a group
    std::string bone;
    D3DXVECTOR3 offset{0, 0, 0};
    D3DXVECTOR3 rotation{0, 0, 0}; // degrees
    D3DXVECTOR3 scale{1, 1, 1};
};

class CBoneEftTable {
public:
    static constexpr int32_t kFirstKey = 300000;
    static constexpr int32_t kSecondKey = 300001;

    CBoneEftTable();
    ~CBoneEftTable();
    CBoneEftTable(const CBoneEftTable&) = delete;
    CBoneEftTable& operator=(const CBoneEftTable&) = delete;

    // Null for a key the table does not hold.
    const std::vector<BoneEftEntry>* Find(int32_t key) const;
    std::size_t KeyCount() const { return m_map.size(); }

private:
    std::unordered_map<int32_t, std::vector<BoneEftEntry>> m_map;
};

// The compiled-in rows, groups ended by an id of -1 with an empty bone name.
extern const std::vector<BoneEftEntry> BoneEftRows;

extern CBoneEftTable* g_pBoneEftTable;
