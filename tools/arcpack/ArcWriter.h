// Writes archives in the layout the client reads: a hashed, sorted, scrambled index
// (<base>.sai) and the data (<base>.sac).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/ArcFormat.h"
#include "system/File.h"

class CArcWriter {
public:
    explicit CArcWriter(const ArcKeys& keys) : m_keys(keys) {}

    // Names are GBK, relative to the packed folder (which stands for "Datas"), with '\' or
    // '/' and in any case: they are stored upper-cased with '\'.
    void AddData(const std::string& gbkName, std::string data);
    void AddFile(const std::string& gbkName, const std::string& diskPath);

    // Writes <base>.sai and <base>.sac (UTF-8 disk path). False, with the reason in error,
    // for a name that cannot be stored, two files with one name, or an I/O failure.
    bool Write(const std::string& base, std::string& error) const;

    std::size_t Count() const { return m_items.size(); }

private:
    struct Item {
        std::string name;
        std::string data;
        std::string diskPath; // empty: the data above
    };
    ArcKeys m_keys;
    std::vector<Item> m_items;
};

// Adds every regular file under folder (UTF-8 names on disk become GBK names in the
// index). False, with the reason in error, for a name without a GBK form.
bool AddFolder(CArcWriter& writer, const std::string& folder, std::string& error);

// The index bytes for the given entries (in the order given) and name table, scrambled
// with the keys. The writer uses it; tests build damaged indexes with it.
std::string BuildArcIndex(const std::vector<ArcEntry>& entries, const std::string& nameTable,
                          uint32_t dataSize, const ArcKeys& keys);
