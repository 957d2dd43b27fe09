// Dance routines (".dps"): groups of steps, each naming a motion clip with its timing
// values and two vectors. Little-endian; a name is a 260-byte block holding a
// zero-terminated text.
//   magic "PAS00000" .. "PAS00003" (version 0 to 3), 8 bytes;
//   versions 1-3: u32 header value;
//   name block (unread);
//   u32 group count, then per group: u32 first value, u32 second value, u32 step count,
//   then per step: name block, u32 a, u32 b, 4-byte c (a float);
//     versions 1-3: 3 floats first vector, u32 d, u32 unread;
//     versions 2-3: 3 floats second vector;
//     version 3: u8 e.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

namespace pas {

constexpr std::size_t kMagicSize = 8;
constexpr const char* kMagicPrefix = "PAS0000"; // then the version digit
constexpr int kMaxVersion = 3;
constexpr std::size_t kNameSize = 260;

} // namespace pas

struct PasStep {
    std::string name;
    uint32_t motionIndex = 0; // set by binding
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0; // the length query reads it as a float
    D3DXVECTOR3 first{0, 0, 0};
    uint32_t d = 0;
    D3DXVECTOR3 second{0, 0, 0};
    uint8_t e = 0;

    float Length() const;
};

struct PasGroup {
    uint32_t first = 0;
    uint32_t second = 0;
    std::vector<PasStep> steps;
};

class CPasFile {
public:
    // False (and empty) when the file is missing, its magic unknown or it is cut short.
    bool Load(const char* path);
    bool LoadFromMemory(const uint8_t* data, std::size_t size);
    void Clear();

    uint32_t GetHeaderValue() const { return m_header; }
    uint32_t GetGroupCount() const { return static_cast<uint32_t>(m_groups.size()); }
    PasGroup* GetGroup(uint32_t index);
    uint32_t GetGroupValue(uint32_t index) const;
    float GetGroupLength(uint32_t index) const;

    // Each step's name as a male and female pair of the motion library; its index kept.
    bool BindMotions();
    // Each step's name as a pet motion of the library; its index kept.
    void BindPetMotions();

private:
    uint32_t m_header = 0;
    std::vector<PasGroup> m_groups;
};
