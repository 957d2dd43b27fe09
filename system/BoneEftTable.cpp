/*
 * Splits one flat list of bone effect rows into two groups and serves them by key. The constructor
 * fills the map and publishes the table through the global pointer; Find hands out pointers into
 * the map, which the table owns.
 */
#include "system/BoneEftTable.h"

CBoneEftTable* g_pBoneEftTable = nullptr;

const std::vector<BoneEftEntry> BoneEftRows = {
    {28, "Bip01_R_UpperArm", {-1, 1, 0}, {0, 0, 45}, {10, 10, 10}},
    {28, "Bip01_L_Hand", {0, 0, 0}, {0, 0, 0}, {5, 5, 5}},
    {28, "Bip01_R_Hand", {0, 0, 0}, {0, 0, 0}, {5, 5, 5}},
    {28, "Bip01_L_Calf", {0, 0, 0}, {0, 0, 0}, {10, 10, 10}},
    {-1, "", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {12, "Bip01_L_Hand", {0, 0, 0}, {0, 0, 0}, {5, 5, 5}},
    {11, "Bip01_R_Hand", {0, 0, 0}, {0, 0, 0}, {5, 5, 5}},
    {10, "Bip01", {0, 0, 0}, {90, 0, 0}, {20, 20, 20}},
    {-1, "", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
};

namespace {

const int32_t kGroupKeys[2] = {CBoneEftTable::kFirstKey, CBoneEftTable::kSecondKey};

} // namespace

CBoneEftTable::CBoneEftTable() {
    g_pBoneEftTable = this;
    try {
        m_map.reserve(100);
        std::vector<BoneEftEntry> group;
        std::size_t key = 0;
        for (const BoneEftEntry& row : BoneEftRows) {
            // A row with id -1 and no bone name closes a group and is not stored itself.
            if (row.id == -1 && row.bone.empty()) {
                m_map[kGroupKeys[key]] = std::move(group);
                group.clear();
                // Stops after the second group, because kGroupKeys has no third key.
                if (++key == 2) {
                    break;
                }
            } else {
                group.push_back(row);
            }
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the global is reset here.
        g_pBoneEftTable = nullptr;
        throw;
    }
}

CBoneEftTable::~CBoneEftTable() {
    m_map.clear();
    if (g_pBoneEftTable == this) {
        g_pBoneEftTable = nullptr;
    }
}

const std::vector<BoneEftEntry>* CBoneEftTable::Find(int32_t key) const {
    auto it = m_map.find(key);
    return it != m_map.end() ? &it->second : nullptr;
}
