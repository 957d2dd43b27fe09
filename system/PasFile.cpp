/*
 * Reads a dance routine from an archive entry or a memory block into groups of steps, then ties
 * step names to motion indices. Load fetches the bytes and passes them to LoadFromMemory, which
 * walks them with a Reader whose first failed read makes all later ones fail, so one check can
 * cover many reads. Groups are built in a local list and moved into the object only when
 * everything has been read. Binding is a separate call after loading, because it needs the motion
 * library.
 */
#include "system/PasFile.h"

#include <cstring>

#include "system/File.h"
#include "system/MotionLibrary.h"

namespace {

// Reads fields in order; any read past the end fails the whole reader.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    std::size_t Left() const { return m_size - m_at; }

    // Copies nothing when fewer than n bytes are left. m_at never passes m_size, so the
    // subtraction in Left cannot wrap.
    bool Bytes(void* out, std::size_t n) {
        if (!m_ok || n > Left()) {
            m_ok = false;
            return false;
        }
        std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    // Built byte by byte, so the result doesn't depend on the machine's byte order: 04 01 00 00
    // gives 260. After a failed read the zeroed bytes give 0, which callers can't tell from a
    // stored 0 without asking Ok.
    uint32_t U32() {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    float Float() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    D3DXVECTOR3 Vector() {
        D3DXVECTOR3 v;
        v.x = Float();
        v.y = Float();
        v.z = Float();
        return v;
    }
    // A name block: the text up to its first zero, never beyond the block.
    std::string Name() {
        char block[pas::kNameSize];
        if (!Bytes(block, sizeof(block))) {
            return {};
        }
        // A block without a zero is cut to 259 characters.
        return std::string(block, strnlen(block, sizeof(block) - 1));
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// Bytes one step takes on disk: 272 for version 0, then 292, 304 and 305. It must match the reads
// in LoadFromMemory's step loop, or the step count check there goes wrong.
std::size_t StepSize(int version) {
    std::size_t size = pas::kNameSize + 12;
    if (version >= 1) {
        size += 12 + 4 + 4;
    }
    if (version >= 2) {
        size += 12;
    }
    if (version >= 3) {
        size += 1;
    }
    return size;
}

} // namespace

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0.
float PasStep::Length() const {
    float f;
    std::memcpy(&f, &c, 4);
    return f;
}

void CPasFile::Clear() {
    m_groups.clear();
    m_header = 0;
}

bool CPasFile::Load(const char* path) {
    Clear();
    CArcEntryFile file;
    if (path == nullptr || !file.Open(path)) {
        return false;
    }
    std::vector<uint8_t> bytes(file.GetSize());
    // Shrinks the buffer to what was really read, so a short read is parsed as a shorter file.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    file.Close();
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool CPasFile::LoadFromMemory(const uint8_t* data, std::size_t size) {
    Clear();
    Reader in(data, size);
    char magic[pas::kMagicSize];
    if (!in.Bytes(magic, sizeof(magic)) ||
        std::memcmp(magic, pas::kMagicPrefix, pas::kMagicSize - 1) != 0) {
        return false;
    }
    // Characters below '0' give a negative number, so both ends of the range are tested.
    const int version = magic[pas::kMagicSize - 1] - '0';
    if (version < 0 || version > pas::kMaxVersion) {
        return false;
    }
    const uint32_t header = version >= 1 ? in.U32() : 0;
    // Read only to move past the block.
    in.Name();
    const uint32_t groupCount = in.U32();
    std::vector<PasGroup> groups;
    const std::size_t stepSize = StepSize(version);
    // The group count itself isn't checked against the size; testing Ok each round stops a huge
    // count once the data runs out.
    for (uint32_t g = 0; g < groupCount && in.Ok(); ++g) {
        PasGroup group;
        group.first = in.U32();
        group.second = in.U32();
        const uint32_t stepCount = in.U32();
        // The count is checked against the bytes left before anything is sized by it.
        if (!in.Ok() || stepCount > in.Left() / stepSize) {
            return false;
        }
        group.steps.resize(stepCount);
        for (PasStep& step : group.steps) {
            step.name = in.Name();
            step.a = in.U32();
            step.b = in.U32();
            step.c = in.U32();
            if (version >= 1) {
                step.first = in.Vector();
                step.d = in.U32();
                // Skipped, but its 4 bytes are part of StepSize.
                in.U32();
            }
            if (version >= 2) {
                step.second = in.Vector();
            }
            if (version >= 3) {
                in.Bytes(&step.e, 1);
            }
        }
        groups.push_back(std::move(group));
    }
    if (!in.Ok()) {
        return false;
    }
    // Reached only after a complete read; a failure before this leaves the object as Clear left
    // it.
    m_header = header;
    m_groups = std::move(groups);
    return true;
}

PasGroup* CPasFile::GetGroup(uint32_t index) {
    return index < m_groups.size() ? &m_groups[index] : nullptr;
}

uint32_t CPasFile::GetGroupValue(uint32_t index) const {
    return index < m_groups.size() ? m_groups[index].second : 0;
}

float CPasFile::GetGroupLength(uint32_t index) const {
    if (index >= m_groups.size()) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const PasStep& step : m_groups[index].steps) {
        sum += step.Length();
    }
    return sum;
}

bool CPasFile::BindMotions() {
    if (g_pMotionLibrary == nullptr) {
        return false;
    }
    for (PasGroup& group : m_groups) {
        for (PasStep& step : group.steps) {
            // Overwrites any index from an earlier binding; both binding methods share this field,
            // so the last one called wins.
            step.motionIndex = g_pMotionLibrary->AddMotionPair(step.name.c_str());
        }
    }
    return true;
}

void CPasFile::BindPetMotions() {
    if (g_pMotionLibrary == nullptr) {
        return;
    }
    for (PasGroup& group : m_groups) {
        for (PasStep& step : group.steps) {
            step.motionIndex = g_pMotionLibrary->LoadPetMotions(step.name.c_str());
        }
    }
}
