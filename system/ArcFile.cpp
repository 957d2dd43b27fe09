/*
 * Keeps the index of one archive in memory and serves name look-ups and reads from its data file.
 * StartArc loads the keys, parses and checks the ".sai" index, then opens the ".sac" file that
 * ReadEntry reads. A look-up runs from FindEntry through FindStoredName to FindKey, which probes a
 * hash table built once per index. The entry pointers it returns point into that table, so they
 * hold only until EndArc or the next successful load replaces the shared index.
 */
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "system/ArcFormat.h"
#include "system/Checksum.h"
#include "system/File.h"
#include "system/LogMgr.h"
#include "system/ZorException.h"

namespace {

// A look-up's whole working set in one cache line: the entry and the head of its name.
// Reads stream file data through the caches between look-ups, so each separate table a
// look-up touched (hash table, entry table, name table) would cost a miss to memory.
struct alignas(64) ArcSlot {
    static constexpr uint32_t kEmpty = 0xFFFFFFFF; // never a hash (below 65521)
    static constexpr std::size_t kHeadSize = 48;
    static constexpr std::size_t kHeadWords = kHeadSize / 8;

    ArcEntry entry{kEmpty, 0, 0, 0};
    char head[kHeadSize] = {}; // the name's first bytes, zero-filled after a name that fits
};
// 16 bytes of entry and 48 of name fill the 64-byte line exactly; a new field has to come out of
// kHeadSize.
static_assert(sizeof(ArcSlot) == 64);
// FindKey reads kHeadSize bytes of the key however short its name is, so the key's zero padding
// must reach that far.
static_assert(ArcSlot::kHeadSize <= ArcKey::kPadding);

// The slots in memory of their own, a large table in huge pages: a look-up then costs no
// page-table walk either (dear under virtualisation).
class SlotTable {
public:
    SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;
    // Starts from the null members and swaps, which leaves the source empty and the memory with
    // one owner.
    SlotTable(SlotTable&& other) noexcept { Swap(other); }
    SlotTable& operator=(SlotTable&& other) noexcept {
        // The temporary takes the other table's memory, and after the swap it frees this table's
        // old slots.
        SlotTable(std::move(other)).Swap(*this);
        return *this;
    }
    ~SlotTable() { std::free(m_slots); }

    // Expects an empty table, since an earlier m_slots is not freed here. The count must not be 0,
    // because BuildSlots and FindKey rely on at least one empty slot.
    void Allocate(std::size_t count) {
        constexpr std::size_t kHugePage = std::size_t{1} << 21;
        const std::size_t used = count * sizeof(ArcSlot);
        // Small tables stay in a cache anyway.
        const std::size_t align = used >= kHugePage / 2 ? kHugePage : alignof(ArcSlot);
        // aligned_alloc wants a size that is a multiple of the alignment. 16384 slots use 1 MiB,
        // which reaches the huge-page limit and is rounded up to 2 MiB.
        const std::size_t bytes = (used + align - 1) / align * align;
        void* memory = std::aligned_alloc(align, bytes);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        if (align == kHugePage) {
            ::madvise(memory, bytes, MADV_HUGEPAGE); // a hint: the table works without it
        }
        m_slots = static_cast<ArcSlot*>(memory);
        // Runs the member initialisers, which mark each slot kEmpty; probing raw memory would find
        // random hashes.
        std::uninitialized_default_construct_n(m_slots, count);
        m_count = count;
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    ArcSlot& operator[](std::size_t i) { return m_slots[i]; }
    const ArcSlot& operator[](std::size_t i) const { return m_slots[i]; }

private:
    void Swap(SlotTable& other) noexcept {
        std::swap(m_slots, other.m_slots);
        std::swap(m_count, other.m_count);
    }
    ArcSlot* m_slots = nullptr;
    std::size_t m_count = 0;
};

// Read-only between StartArc and EndArc, so any thread may look up and read.
struct ArcIndex {
    uint8_t header[kArcHeaderSize] = {};
    std::vector<ArcEntry> entries; // as stored: sorted by hash
    std::vector<char> names;
    // Open addressing on the hash, linear probing; entries with one hash follow each other.
    SlotTable slots;
    // The value 32 goes with an empty index. Shifting a 32-bit value by 32 is undefined, so
    // look-ups must test for no entries before they call HomeSlot.
    uint32_t slotShift = 32;
};

// The product wraps at 32 bits and its top 32 - shift bits become the slot number. With shift 29,
// hash 1 lands in slot 4 and hash 2 in slot 1, so neighbouring hashes spread out.
uint32_t HomeSlot(uint32_t hash, uint32_t shift) {
    return static_cast<uint32_t>((hash * 0x9E3779B1u) >> shift);
}

void BuildSlots(ArcIndex& index) {
    const std::size_t count = index.entries.size();
    if (count == 0) {
        return;
    }
    uint32_t bits = 1;
    // Finds the smallest power of two that is at least twice the count, so half the slots or more
    // stay empty and each probe ends. 5 entries give 16 slots and a shift of 28.
    while ((std::size_t{1} << bits) < 2 * count) {
        ++bits;
    }
    index.slotShift = 32 - bits;
    index.slots.Allocate(std::size_t{1} << bits);
    const uint32_t mask = (1u << bits) - 1;
    for (const ArcEntry& e : index.entries) {
        uint32_t i = HomeSlot(e.hash, index.slotShift);
        // Entries go in as stored, so of two with the same name the earlier one is found first.
        while (index.slots[i].entry.hash != ArcSlot::kEmpty) {
            i = (i + 1) & mask;
        }
        ArcSlot& slot = index.slots[i];
        slot.entry = e;
        const char* name = index.names.data() + e.nameOffset;
        // A name of 47 characters still fits with its zero byte; from 48 on the head holds no
        // terminator, and FindKey compares the rest in the name table.
        std::memcpy(slot.head, name, std::min(std::strlen(name) + 1, ArcSlot::kHeadSize));
    }
}

ArcIndex g_index;
// The data file is shared by every thread: entries are read with positional reads only.
CDiskFile g_dataFile;
ArcKeys g_keys;
bool g_keysRead = false;

void LoadKeys(const char* function) {
    std::string error;
    ArcKeys keys;
    // Read into a local first, so a failure leaves the keys in use unchanged.
    if (!ReadArcKeys(keys, error)) {
        RaiseError(__FILE__, __LINE__, function, "%s", error.c_str());
    }
    g_keys = keys;
    g_keysRead = true;
    SetScrambleMultiplier(keys.multiplier);
}

// Builds the whole index in a local and replaces g_index only at the end, so input that fails a
// check leaves the current index in place. g_keys must be loaded before the call.
void ParseIndex(const uint8_t* data, std::size_t size, const char* fileName) {
    constexpr const char* kFunction = "CArcFile::LoadIndexFromMemory";
    if (size < kArcHeaderSize) {
        RaiseError(__FILE__, __LINE__, kFunction,
                   "Arc index file [%s] is truncated: %zu bytes, shorter than its header", fileName,
                   size);
    }
    ArcIndex index;
    std::memcpy(index.header, data, kArcHeaderSize);
    const uint32_t count = ArcLoadU32(data + 4);
    const uint32_t nameSize = ArcLoadU32(data + 8);
    // Summed in 64 bits: a huge count in the header could wrap a 32-bit sum to a small number and
    // pass the test. Extra bytes after the names are accepted.
    const uint64_t needed = kArcHeaderSize + uint64_t{count} * kArcEntrySize + nameSize;
    if (needed > size) {
        RaiseError(__FILE__, __LINE__, kFunction,
                   "Arc index file [%s] is truncated: %u entries and %u name bytes need %llu "
                   "bytes, the file has %zu",
                   fileName, count, nameSize, static_cast<unsigned long long>(needed), size);
    }

    // Unscrambling works in place and the input is const, hence the copies of both blocks.
    std::vector<uint8_t> table(data + kArcHeaderSize,
                               data + kArcHeaderSize + std::size_t{count} * kArcEntrySize);
    UnscrambleBytes(g_keys.seed, table.data(), table.data() + table.size(), g_keys.multiplier);
    const uint8_t* nameData = data + kArcHeaderSize + table.size();
    index.names.assign(nameData, nameData + nameSize);
    auto* names = reinterpret_cast<uint8_t*>(index.names.data());
    UnscrambleBytes(g_keys.seed, names, names + nameSize, g_keys.multiplier);

    // A name starting at or before the last zero byte ends inside the table.
    const auto lastZero =
        static_cast<int64_t>(std::string_view(index.names.data(), nameSize).find_last_of('\0'));
    index.entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = table.data() + std::size_t{i} * kArcEntrySize;
        ArcEntry& e = index.entries[i];
        e = {ArcLoadU32(p), ArcLoadU32(p + 4), ArcLoadU32(p + 8), ArcLoadU32(p + 12)};
        if (e.nameOffset >= nameSize) {
            RaiseError(__FILE__, __LINE__, kFunction,
                       "Arc index file [%s] is corrupt: entry %u names offset %u outside its "
                       "name table of %u bytes",
                       fileName, i, e.nameOffset, nameSize);
        }
        // With the names "AB\0CD", lastZero is 2: offset 1 passes and offset 3 fails. A table
        // without a zero byte gives -1, which rejects every entry.
        if (static_cast<int64_t>(e.nameOffset) > lastZero) {
            RaiseError(__FILE__, __LINE__, kFunction,
                       "Arc index file [%s] is corrupt: the name of entry %u is not terminated",
                       fileName, i);
        }
        // Equal hashes pass, since different names may share one.
        if (i > 0 && e.hash < index.entries[i - 1].hash) {
            RaiseError(__FILE__, __LINE__, kFunction,
                       "Arc index file [%s] is corrupt: entry %u is out of hash order", fileName,
                       i);
        }
        // Comes after the termination check because hashing reads up to the zero byte. It also
        // keeps a stored hash of kEmpty out of the slots, where it would look like a free one.
        if (e.hash != ArcHashName(index.names.data() + e.nameOffset)) {
            RaiseError(__FILE__, __LINE__, kFunction,
                       "Arc index file [%s] is corrupt: entry %u does not match its name (written "
                       "with another archive seed?)",
                       fileName, i);
        }
    }
    BuildSlots(index);
    // Moving keeps the slot memory at its address but frees the old index, so entry pointers from
    // before are no longer valid.
    g_index = std::move(index);
}

} // namespace

// Replaces the open archive. A CZorException on the way is logged and passed on after EndArc, so a
// failed start leaves no archive half open.
void CArcFile::StartArc(const char* name) {
    try {
        // The keys are read afresh on each start and must precede ParseIndex, which unscrambles
        // with them.
        LoadKeys("CArcFile::StartArc");
        EndArc();
        const std::string indexName = std::string(name) + ".sai";
        const std::string dataName = std::string(name) + ".sac";

        CDiskFile indexFile;
        if (!indexFile.OpenRead(indexName.c_str())) {
            ZOR_RAISE("CArcFile::StartArc", "Can't open arc index file [%s]", indexName.c_str());
        }
        std::vector<uint8_t> bytes(indexFile.GetSize());
        if (indexFile.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
            ZOR_RAISE("CArcFile::StartArc", "Can't read arc index file [%s]", indexName.c_str());
        }
        ParseIndex(bytes.data(), bytes.size(), indexName.c_str());

        if (!g_dataFile.OpenRead(dataName.c_str())) {
            ZOR_RAISE("CArcFile::StartArc", "Can't open arc file [%s]", dataName.c_str());
        }
        const uint64_t dataSize = g_dataFile.GetSize();
        for (std::size_t i = 0; i < g_index.entries.size(); ++i) {
            const ArcEntry& e = g_index.entries[i];
            // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
            // pass. ReadEntry relies on this check and tests only against the entry's size.
            if (uint64_t{e.offset} + e.size > dataSize) {
                ZOR_RAISE("CArcFile::StartArc",
                          "Arc index file [%s] is corrupt: entry %zu (%s) lies outside [%s]",
                          indexName.c_str(), i, EntryName(&e), dataName.c_str());
            }
        }
    } catch (const CZorException& e) {
        if (g_pLogMgr) {
            g_pLogMgr->Log(LOG_ERROR, __FILE__, __LINE__, "CArcFile::StartArc", e.what());
        }
        EndArc();
        throw;
    }
}

void CArcFile::EndArc() {
    // Frees the tables that entries and names point into, without a lock, so no other thread may
    // be looking up or reading at this time.
    g_index = ArcIndex{};
    g_dataFile.Close();
}

// Replaces only the index; the data file stays as it was. The keys are read just once for this
// path, and fileName serves the error messages alone.
void CArcFile::LoadIndexFromMemory(const uint8_t* data, std::size_t size, const char* fileName) {
    if (!g_keysRead) {
        LoadKeys("CArcFile::LoadIndexFromMemory");
    }
    ParseIndex(data, size, fileName ? fileName : "");
}

uint32_t CArcFile::HashName(const char* text) {
    return ArcHashName(text);
}

const ArcEntry* CArcFile::FindEntry(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    char stored[kArcPathSize];
    ArcStoredName(path, stored);
    return FindStoredName(stored);
}

// Expects a name already in stored form. A leading root prefix is dropped once, so a name gives
// the same key with or without it.
const ArcEntry* CArcFile::FindStoredName(const char* storedPath) {
    if (storedPath == nullptr) {
        return nullptr;
    }
    constexpr std::size_t kRootLength = sizeof kArcRootPrefix - 1;
    ArcKey key;
    key.Set(std::strncmp(storedPath, kArcRootPrefix, kRootLength) == 0 ? storedPath + kRootLength
                                                                       : storedPath);
    return FindKey(key);
}

const ArcEntry* CArcFile::FindKey(const ArcKey& key) {
    const auto& index = g_index;
    if (index.entries.empty()) {
        return nullptr;
    }
    const uint32_t mask = static_cast<uint32_t>(index.slots.size() - 1);
    // Has no end condition of its own: a probe stops at an empty slot, which BuildSlots
    // guarantees. The slot count is a power of two, so the mask wraps the index to 0.
    for (uint32_t i = HomeSlot(key.hash, index.slotShift);; i = (i + 1) & mask) {
        const ArcSlot& slot = index.slots[i];
        if (slot.entry.hash == ArcSlot::kEmpty) {
            return nullptr;
        }
        if (slot.entry.hash != key.hash) {
            continue;
        }
        // Both heads are zero-filled after the name: all their words compare.
        uint64_t difference = 0;
        for (std::size_t w = 0; w < ArcSlot::kHeadWords; ++w) {
            uint64_t a, b;
            std::memcpy(&a, slot.head + 8 * w, 8);
            std::memcpy(&b, key.text + 8 * w, 8);
            difference |= a ^ b;
        }
        // Below 48 characters the heads include the terminator and settle the match. For longer
        // keys equal heads prove that the entry's name also has at least 48 characters, so reading
        // on from byte 48 stays inside it.
        if (difference == 0 && (key.length < ArcSlot::kHeadSize ||
                                std::strcmp(EntryName(&slot.entry) + ArcSlot::kHeadSize,
                                            key.text + ArcSlot::kHeadSize) == 0)) {
            return &slot.entry;
        }
    }
}

// The entry must belong to the current index, and the returned text lives as long as that index.
const char* CArcFile::EntryName(const ArcEntry* entry) {
    return g_index.names.data() + entry->nameOffset;
}

uint32_t CArcFile::ReadEntry(const ArcEntry* entry, uint32_t position, void* buffer,
                             uint32_t length) {
    // Testing the position first keeps the subtraction below from wrapping. With size 100,
    // position 90 and length 20, 10 bytes are asked for; at position 100 the result is 0.
    if (entry == nullptr || position >= entry->size) {
        return 0;
    }
    const uint32_t n = std::min(length, entry->size - position);
    return g_dataFile.ReadAt(uint64_t{entry->offset} + position, buffer, n);
}
