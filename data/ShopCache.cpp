// The shop caches of the working folder and the description texts of Datas.bin. All three
// are outside data: counts are checked against the bytes there, texts end at their field.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/ShopCacheFormat.h"
#include "data/ShopData.h"
#include "system/File.h"
#include "system/LogMgr.h"

using namespace shopcache;

namespace {

// An empty file counts as read and gives an empty vector; the parsers refuse it by its size.
// Binary mode keeps line-end translation from changing bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Looks the name up in the current archive, so SetCurrentArc has to come first.
bool ReadDataEntry(const char* name, std::vector<uint8_t>* out) {
    CArcEntryFile file;
    if (!file.Open(name)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    out->assign(size, 0);
    const uint32_t got = size ? file.Read(out->data(), size) : 0;
    // After a short read the vector holds the bytes that came and no zero filling, so the size
    // checks in ParseProductInfo work on real data.
    out->resize(got);
    file.Close();
    return true;
}

// A file whose last byte checks every byte before it.
bool Checked(const std::vector<uint8_t>& file) {
    // The empty test must come first: without a byte, size() - 1 would wrap round and back() would
    // have nothing to return.
    return !file.empty() && CheckByte(file.data(), file.size() - 1) == file.back();
}

// Expects kItemEntry bytes on which Transform has already run.
void DecodeItem(const uint8_t* entry, ShopItemRecord* r) {
    r->key = GetU32(entry + kAtKey);
    r->itemId = GetU32(entry + kAtItemId);
    r->category = GetU32(entry + kAtCategory);
    r->currency = entry[kAtCurrency];
    r->price = GetU32(entry + kAtPrice);
    CopyShopText(r->name, sizeof r->name, reinterpret_cast<const char*>(entry + kAtName),
                 kNameField);
    CopyShopText(r->style, sizeof r->style, reinterpret_cast<const char*>(entry + kAtStyle),
                 kStyleField);
    // The file holds 32 bits for these three numbers and the record keeps the low 16: 0xFFFFFFFF
    // becomes 65535.
    r->levelLimit = static_cast<uint16_t>(GetU32(entry + kAtLevel));
    r->days = static_cast<uint16_t>(GetU32(entry + kAtDays));
    r->count = static_cast<uint16_t>(GetU32(entry + kAtCount));
    // The order of this list is the order of the bytes in the file. EncodeItem has the same list,
    // and the two must change together.
    uint8_t* flags[] = {&r->hot,     &r->tagged,     &r->isNew,      &r->oneYuan,
                        &r->festive, &r->firstBrand, &r->secondBrand};
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        *flags[i] = entry[kAtFlags + i];
    }
    r->sex = entry[kAtSex];
    CopyShopText(r->tag, sizeof r->tag, reinterpret_cast<const char*>(entry + kAtTag), kTagField);
}

void EncodeItem(const ShopItemRecord& r, uint8_t* entry) {
    // Clears what the fields below do not cover, such as the rest of a text field longer than the
    // record's array.
    std::memset(entry, 0, kItemEntry);
    PutU32(entry + kAtKey, r.key);
    PutU32(entry + kAtItemId, r.itemId);
    PutU32(entry + kAtCategory, r.category);
    entry[kAtCurrency] = r.currency;
    PutU32(entry + kAtPrice, r.price);
    // Copies the record's whole array, so it must not be larger than its field in the entry;
    // otherwise it would run over the bytes behind it.
    std::memcpy(entry + kAtName, r.name, sizeof r.name);
    std::memcpy(entry + kAtStyle, r.style, sizeof r.style);
    PutU32(entry + kAtLevel, r.levelLimit);
    // Widened with its sign, so that a value of 65535 goes out as 0xFFFFFFFF, the form DecodeItem
    // cuts back to 65535; 30 stays 30. The count below is treated alike, the level limit is not.
    PutU32(entry + kAtDays,
           static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.days))));
    PutU32(entry + kAtCount,
           static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.count))));
    const uint8_t flags[] = {r.hot,     r.tagged,     r.isNew,      r.oneYuan,
                             r.festive, r.firstBrand, r.secondBrand};
    std::memcpy(entry + kAtFlags, flags, sizeof flags);
    entry[kAtSex] = r.sex;
    std::memcpy(entry + kAtTag, r.tag, sizeof r.tag);
}

} // namespace

// Layout: format, version and count of 4 bytes each, then the transformed entries, then the check
// byte. A refused file leaves the three outputs untouched; otherwise records are added to what the
// vectors already hold.
bool CShopData::ParseItemCache(const std::vector<uint8_t>& file, uint32_t* version,
                               std::vector<std::unique_ptr<ShopItemRecord>>* items,
                               std::vector<std::unique_ptr<ShopSetRecord>>* sets) {
    // The size test comes first because the format word, version and count are read without
    // further checks, and room below would wrap round on a shorter file.
    if (file.size() < kItemHeader + 1 || !Checked(file) || GetU32(file.data()) != kFormat) {
        return false;
    }
    *version = GetU32(file.data() + 4);
    const uint64_t count = GetU32(file.data() + 8);
    // Entries stop at the check byte: a count beyond the file reads what is there and skips
    // the rest, as a short read would.
    const uint64_t room = (file.size() - kItemHeader - 1) / kItemEntry;
    // The division rounds down: with 10 entries announced and bytes for seven and a half, 7 are
    // read.
    const uint64_t n = count < room ? count : room;
    const uint8_t k = TransformConstant();
    uint8_t entry[kItemEntry];
    for (uint64_t i = 0; i < n; ++i) {
        // Transform works in place and the file is const, so each entry is decoded in a local
        // copy.
        std::memcpy(entry, file.data() + kItemHeader + i * kItemEntry, kItemEntry);
        Transform(entry, kItemEntry, k);
        ShopItemRecord read;
        DecodeItem(entry, &read);
        // A set gets its item part here and its rows later, from the set cache through
        // LoadSetInfoCache.
        if (IsSetCategory(read.category)) {
            auto set = std::make_unique<ShopSetRecord>();
            static_cast<ShopItemRecord&>(*set) = read;
            sets->push_back(std::move(set));
        } else {
            items->push_back(std::make_unique<ShopItemRecord>(read));
        }
    }
    return true;
}

// Unlike the item cache, this file has no format word or version: the count comes first. Each
// entry is the set's item id followed by kRows rows of item id, count and name.
bool CShopData::ParseSetCache(const std::vector<uint8_t>& file,
                              std::vector<ShopSetRecord>* entries) {
    if (file.size() < kSetHeader + 1 || !Checked(file)) {
        return false;
    }
    const uint64_t count = GetU32(file.data());
    const uint64_t room = (file.size() - kSetHeader - 1) / kSetEntry;
    const uint64_t n = count < room ? count : room;
    const uint8_t k = TransformConstant();
    uint8_t entry[kSetEntry];
    for (uint64_t i = 0; i < n; ++i) {
        std::memcpy(entry, file.data() + kSetHeader + i * kSetEntry, kSetEntry);
        Transform(entry, kSetEntry, k);
        ShopSetRecord set;
        set.itemId = GetU32(entry);
        for (std::size_t row = 0; row < ShopSetRecord::kRows; ++row) {
            // The 4 skips the set's own id, so row 2 begins at 4 + 2 * kSetRow.
            const uint8_t* at = entry + 4 + row * kSetRow;
            set.rows[row].itemId = GetU32(at);
            set.rows[row].count = static_cast<uint16_t>(GetU32(at + 4));
            CopyShopText(set.rows[row].name, sizeof set.rows[row].name,
                         reinterpret_cast<const char*>(at + 8), kRowNameField);
        }
        entries->push_back(set);
    }
    return true;
}

// The index is a count followed by that many 32-bit ids; the text of id number i begins at i *
// kProductText in data. An id already in the map gets the new text, so of two equal ids the later
// one stays.
bool CShopData::ParseProductInfo(const std::vector<uint8_t>& index,
                                 const std::vector<uint8_t>& data,
                                 std::map<uint32_t, std::string>* texts) {
    if (index.size() < 4) {
        return false;
    }
    const uint64_t count = GetU32(index.data());
    // Here a count that is too large refuses both files, where the cache parsers read as far as
    // the bytes go. It must fit the ids and the texts alike: 100 ids with 99 full text fields
    // fail.
    if (count > (index.size() - 4) / 4 || count > data.size() / kProductText) {
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t id = GetU32(index.data() + 4 + i * 4);
        const char* text = reinterpret_cast<const char*>(data.data() + i * kProductText);
        (*texts)[id] = std::string(text, strnlen(text, kProductText - 1));
    }
    return true;
}

// The counterpart of ParseItemCache: a change to the layout has to be made in both. Sets follow
// the items and give just their item part; their rows go into SetCacheBytes.
std::vector<uint8_t> CShopData::ItemCacheBytes() const {
    // Sized once and written in place.
    const std::size_t count = m_items.size() + m_sets.size();
    // The last byte is kept for the check byte.
    std::vector<uint8_t> out(kItemHeader + kItemEntry * count + 1, 0);
    PutU32(out.data(), kFormat);
    PutU32(out.data() + 4, m_version);
    PutU32(out.data() + 8, static_cast<uint32_t>(count));
    const uint8_t k = TransformConstant();
    uint8_t* at = out.data() + kItemHeader;
    const auto put = [&](const ShopItemRecord& r) {
        // Encoding must come before Transform, which works on the finished entry in place.
        EncodeItem(r, at);
        Transform(at, kItemEntry, k);
        at += kItemEntry;
    };
    for (const auto& r : m_items) {
        put(*r);
    }
    for (const auto& s : m_sets) {
        put(*s);
    }
    // Taken last, over the transformed bytes as they will lie in the file, because Checked tests
    // them before anything is decoded.
    out.back() = CheckByte(out.data(), out.size() - 1);
    return out;
}

std::vector<uint8_t> CShopData::SetCacheBytes() const {
    // The zeros given here stay in the parts of a name field that the row names do not reach.
    std::vector<uint8_t> out(kSetHeader + kSetEntry * m_sets.size() + 1, 0);
    PutU32(out.data(), static_cast<uint32_t>(m_sets.size()));
    const uint8_t k = TransformConstant();
    uint8_t* entry = out.data() + kSetHeader;
    for (const auto& s : m_sets) {
        PutU32(entry, s->itemId);
        for (std::size_t row = 0; row < ShopSetRecord::kRows; ++row) {
            uint8_t* at = entry + 4 + row * kSetRow;
            PutU32(at, s->rows[row].itemId);
            // The row count is widened with its sign, as days and count are in EncodeItem.
            PutU32(at + 4, static_cast<uint32_t>(
                               static_cast<int32_t>(static_cast<int16_t>(s->rows[row].count))));
            std::memcpy(at + 8, s->rows[row].name, sizeof s->rows[row].name);
        }
        // Runs once over the id and the rows together, as ParseSetCache undoes it, so the rows
        // must be complete by now.
        Transform(entry, kSetEntry, k);
        entry += kSetEntry;
    }
    out.back() = CheckByte(out.data(), out.size() - 1);
    return out;
}

std::string CShopData::CachePath(const char* name) const {
    // Nothing is put between the two, so m_folder must end with its own separator.
    return m_folder + name;
}

bool CShopData::WriteCache(const char* name, const std::vector<uint8_t>& bytes) {
    // Written beside the cache and renamed over it: a crash or a full disk midway leaves
    // the old file whole.
    const std::string path = CachePath(name);
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because buffered bytes may be written just now, and a full disk
        // may show no earlier. The file must also be closed for the rename to work on Windows.
        out.close();
        if (!out) {
            std::error_code ignored;
            // The overload with an error code does not throw; the failed write is what gets
            // reported.
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::filesystem::remove(temp, error);
        return false;
    }
    return true;
}

void CShopData::SaveItemInfoCache() {
    m_cacheFormat = kFormat;
    if (!WriteCache(kItemCacheName, ItemCacheBytes())) {
        ZOR_LOG(LOG_WARNING, "CShopData::SaveItemInfoCache", "cannot write %s", kItemCacheName);
    }
}

void CShopData::SaveSetInfoCache() {
    if (!WriteCache(kSetCacheName, SetCacheBytes())) {
        ZOR_LOG(LOG_WARNING, "CShopData::SaveSetInfoCache", "cannot write %s", kSetCacheName);
    }
}

// Needs m_sets filled beforehand, since rows are matched to sets by item id. Entries without a set
// are passed over, and sets sharing an id all get the rows. True means that the file was readable,
// even if no set matched.
bool CShopData::LoadSetInfoCache() {
    std::vector<uint8_t> file;
    std::vector<ShopSetRecord> entries;
    if (!ReadWholeFile(CachePath(kSetCacheName), &file) || !ParseSetCache(file, &entries)) {
        return false;
    }
    for (const ShopSetRecord& entry : entries) {
        for (auto& set : m_sets) {
            if (set->itemId == entry.itemId) {
                set->CopyRows(entry);
            }
        }
    }
    return true;
}

// Parses into locals, so an unusable file adds nothing to the members. Records are appended, so a
// second call would double them.
void CShopData::LoadItemInfoCache() {
    std::vector<uint8_t> file;
    uint32_t version = 0;
    std::vector<std::unique_ptr<ShopItemRecord>> items;
    std::vector<std::unique_ptr<ShopSetRecord>> sets;
    const bool used = ReadWholeFile(CachePath(kItemCacheName), &file) &&
                      ParseItemCache(file, &version, &items, &sets);
    if (used) {
        m_version = version;
        m_cacheFormat = kFormat;
        for (auto& r : items) {
            m_items.push_back(std::move(r));
        }
        for (auto& s : sets) {
            m_sets.push_back(std::move(s));
        }
        // Comes after the sets have been moved in, because it looks for them in m_sets. If the
        // rows cannot be had from the file, 5010 is sent.
        if (!LoadSetInfoCache()) {
            Send(5010, 0);
        }
    }
    // Sent in either case: with the version of the loaded cache, or with 0 when none was used.
    Send(5012, used ? m_version : 0);
}

void CShopData::LoadProductInfo() {
    // Must come before ReadDataEntry, which opens its entries by bare name.
    SetCurrentArc("Datas.bin");
    std::vector<uint8_t> index;
    std::vector<uint8_t> data;
    if (!ReadDataEntry("proifo.idx", &index) || !ReadDataEntry("proifo.dat", &data)) {
        return;
    }
    // Works on a copy holding the earlier texts, so new ones are laid over them and a refused pair
    // of files leaves m_productTexts as it was.
    std::map<uint32_t, std::string> texts = m_productTexts;
    if (!ParseProductInfo(index, data, &texts)) {
        ZOR_LOG(LOG_WARNING, "CShopData::LoadProductInfo", "description count beyond its files");
        return;
    }
    m_productTexts = std::move(texts);
}
