// Handles of shared objects (textures, fonts): a slot index in the low 16 bits and a
// generation in the high 16 bits, so a handle whose object is gone, or whose slot serves
// another object now, is recognised and treated as no object. Handle 0 is no object.
#pragma once

#include <cstdint>
#include <vector>

// One generation counter per kind of object (Tag), for the whole process: a manager made
// again later never hands out a handle an earlier one gave.
template <class T, class Tag = T> class CHandleTable {
public:
    static constexpr uint32_t kMaxSlots = 65536;

    // 0 when the table is full.
    uint32_t Allocate(T* object) {
        uint32_t index = 0;
        if (!m_free.empty()) {
            index = m_free.back(); // last freed, first reused
            m_free.pop_back();
        } else {
            if (m_slots.size() >= kMaxSlots) {
                return 0;
            }
            index = static_cast<uint32_t>(m_slots.size());
            m_slots.push_back(nullptr);
            m_generations.push_back(0);
        }
        s_generation = s_generation >= 0xFFFF ? 1 : s_generation + 1;
        m_slots[index] = object;
        m_generations[index] = s_generation;
        return (s_generation << 16) | index;
    }

    void Free(uint32_t handle) {
        if (!IsValid(handle)) {
            return;
        }
        const uint32_t index = handle & 0xFFFF;
        m_slots[index] = nullptr;
        m_generations[index] = 0;
        m_free.push_back(index);
    }

    bool IsValid(uint32_t handle) const {
        const uint32_t index = handle & 0xFFFF;
        return handle != 0 && index < m_slots.size() && m_generations[index] == (handle >> 16) &&
               m_slots[index] != nullptr;
    }

    // Null for an invalid handle.
    T* Get(uint32_t handle) const { return IsValid(handle) ? m_slots[handle & 0xFFFF] : nullptr; }

    uint32_t SlotCount() const { return static_cast<uint32_t>(m_slots.size()); }

private:
    static inline uint32_t s_generation = 0;
    std::vector<T*> m_slots;
    std::vector<uint32_t> m_generations; // 0: free
    std::vector<uint32_t> m_free;
};
