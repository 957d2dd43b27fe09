/*
 * Gathers named items, then turns them into one data file and the index that locates each piece in
 * it. AddFolder adds one item per file on disk, while AddData items carry their bytes with them.
 * Write normalises and sorts the names, refuses clashes, streams the bytes out while noting hash,
 * size and offsets, and hands the entries to BuildArcIndex, which lays out and scrambles the
 * index. Disk files are opened only during Write, so they must still exist then.
 */
#include "tools/arcpack/ArcWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/text/Gbk.h"
#include "system/Checksum.h"

namespace fs = std::filesystem;

namespace {

// A look-up cuts the path, "DATAS\" included, to this many bytes.
constexpr std::size_t kMaxStoredName = kArcPathSize - 1 - (sizeof kArcRootPrefix - 1);

// Appends the file to out through the caller's buffer and counts its bytes in size. A short last
// read ends the loop, but its bytes are written first: with a 1 MiB buffer a 2.5 MiB file goes in
// reads of 1, 1 and 0.5 MiB, and an empty file gives size 0.
bool CopyFileInto(const std::string& path, std::ofstream& out, std::vector<char>& buffer,
                  uint64_t& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    size = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = in.gcount();
        out.write(buffer.data(), n);
        size += static_cast<uint64_t>(n);
    }
    // Without the eof test a read error midway would pass as a shorter file.
    return in.eof() && out.good();
}

} // namespace

void CArcWriter::AddData(const std::string& gbkName, std::string data) {
    m_items.push_back({gbkName, std::move(data), {}});
}

void CArcWriter::AddFile(const std::string& gbkName, const std::string& diskPath) {
    m_items.push_back({gbkName, {}, diskPath});
}

bool CArcWriter::Write(const std::string& base, std::string& error) const {
    struct Stored {
        std::string name;
        const Item* item;
    };
    std::vector<Stored> stored;
    for (const Item& item : m_items) {
        if (item.name.empty() || item.name.size() > kMaxStoredName) {
            error = "cannot store the name [" + plat::GbkToUtf8(item.name) +
                    "]: empty or longer than " + std::to_string(kMaxStoredName) + " bytes";
            return false;
        }
        char name[kArcPathSize];
        ArcStoredName(item.name.c_str(), name);
        stored.push_back({name, &item});
    }
    // Sorting puts equal stored names side by side, so comparing neighbours finds each duplicate:
    // "a/b.txt" and "A\B.TXT" are both stored as "A\B.TXT". The data is written in this order too,
    // whatever order the items were added in.
    std::sort(stored.begin(), stored.end(),
              [](const Stored& a, const Stored& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < stored.size(); ++i) {
        if (stored[i].name == stored[i - 1].name) {
            error = "two files have the name [" + plat::GbkToUtf8(stored[i].name) +
                    "] (names ignore case)";
            return false;
        }
    }

    // The names are all checked before either file is opened, so a refused name leaves an existing
    // archive as it was.
    const std::string dataPath = base + ".sac";
    const std::string indexPath = base + ".sai";
    std::vector<ArcEntry> entries;
    std::string names;
    uint64_t offset = 0;
    std::vector<char> buffer(1 << 20);
    {
        std::ofstream data(dataPath, std::ios::binary | std::ios::trunc);
        if (!data) {
            error = "cannot create " + dataPath;
            return false;
        }
        for (const Stored& s : stored) {
            uint64_t size = s.item->data.size();
            if (s.item->diskPath.empty()) {
                data.write(s.item->data.data(), static_cast<std::streamsize>(size));
            } else if (!CopyFileInto(s.item->diskPath, data, buffer, size)) {
                error = "cannot read " + s.item->diskPath;
                return false;
            }
            // Index sizes and offsets are 32-bit, so the sum is taken in 64 bits and tested before
            // the casts below.
            if (offset + size > UINT32_MAX) {
                error = "the data passes 4 GiB at " + plat::GbkToUtf8(s.name);
                return false;
            }
            // Both offsets are the totals before this item: stored names "A" and "BC" with 10 and
            // 20 bytes of data get data offsets 0 and 10, and name offsets 0 and 2 because of the
            // zero byte after "A".
            entries.push_back({ArcHashName(s.name.c_str()), static_cast<uint32_t>(size),
                               static_cast<uint32_t>(offset), static_cast<uint32_t>(names.size())});
            names.append(s.name);
            names.push_back('\0');
            offset += size;
        }
        // Closing flushes what is still buffered, so a full disk may show only now.
        data.close();
        if (!data) {
            error = "cannot write " + dataPath;
            return false;
        }
    }
    // Names are unique, so within one hash the order is the name's: reproducible output.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ArcEntry& a, const ArcEntry& b) { return a.hash < b.hash; });
    const std::string index = BuildArcIndex(entries, names, static_cast<uint32_t>(offset), m_keys);
    std::ofstream out(indexPath, std::ios::binary | std::ios::trunc);
    out.write(index.data(), static_cast<std::streamsize>(index.size()));
    out.close();
    if (!out) {
        error = "cannot write " + indexPath;
        return false;
    }
    return true;
}

bool AddFolder(CArcWriter& writer, const std::string& folder, std::string& error) {
    std::error_code ec;
    const fs::path root = fs::path(folder).lexically_normal();
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) {
        error = "cannot read the folder " + folder + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "cannot read under " + folder + ": " + ec.message();
            return false;
        }
        if (!it->is_regular_file()) {
            continue;
        }
        const std::string relative = it->path().lexically_relative(root).generic_string();
        const std::string gbk = plat::Utf8ToGbk(relative);
        // The round trip exposes characters that GBK cannot hold, which would otherwise be stored
        // under a changed name.
        if (plat::GbkToUtf8(gbk) != relative) {
            error = "the file name [" + relative + "] has no GBK form";
            return false;
        }
        writer.AddFile(gbk, it->path().string());
    }
    // A failed increment makes the iterator equal to end, so the loop stops and the error is
    // picked up here.
    if (ec) {
        error = "cannot read under " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

// The header stays unscrambled; entries and names follow it without a gap. Entries keep the order
// given, so sorting by hash is left to the caller.
std::string BuildArcIndex(const std::vector<ArcEntry>& entries, const std::string& nameTable,
                          uint32_t dataSize, const ArcKeys& keys) {
    std::string index(kArcHeaderSize + entries.size() * kArcEntrySize + nameTable.size(), '\0');
    auto* p = reinterpret_cast<uint8_t*>(index.data());
    ArcStoreU32(p, kArcMagic);
    ArcStoreU32(p + 4, static_cast<uint32_t>(entries.size()));
    ArcStoreU32(p + 8, static_cast<uint32_t>(nameTable.size()));
    ArcStoreU32(p + 12, dataSize);
    uint8_t* table = p + kArcHeaderSize;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = table + i * kArcEntrySize;
        ArcStoreU32(e, entries[i].hash);
        ArcStoreU32(e + 4, entries[i].size);
        ArcStoreU32(e + 8, entries[i].offset);
        ArcStoreU32(e + 12, entries[i].nameOffset);
    }
    uint8_t* names = table + entries.size() * kArcEntrySize;
    if (!nameTable.empty()) {
        std::memcpy(names, nameTable.data(), nameTable.size());
    }
    // Two separate runs, as the reader undoes them.
    ScrambleBytes(keys.seed, table, names, keys.multiplier);
    ScrambleBytes(keys.seed, names, names + nameTable.size(), keys.multiplier);
    return index;
}
