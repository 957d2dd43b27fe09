// Text-object map: lists of owned text objects by name, in a hash table of chains. The
// system root creates and deletes it; nothing in the client fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CTextObject {
public:
    virtual ~CTextObject() = default;
};

class CTextObjectMap {
public:
    static constexpr std::size_t kBuckets = 100;

    CTextObjectMap();
    // Deletes every text object of every list, the chains and the bucket array.
    ~CTextObjectMap();
    CTextObjectMap(const CTextObjectMap&) = delete;
    CTextObjectMap& operator=(const CTextObjectMap&) = delete;

    // The map owns the object from here on.
    void Add(const std::string& name, CTextObject* object);
    // Null when the name has no list.
    const std::vector<CTextObject*>* Find(const std::string& name) const;
    std::size_t Count() const { return m_count; }
    std::size_t BucketCount() const { return m_bucketCount; }

private:
    struct Entry {
        std::string name;
        std::vector<CTextObject*> objects;
        Entry* next = nullptr;
    };
    std::size_t BucketOf(const std::string& name) const;

    Entry** m_buckets = nullptr;
    std::size_t m_bucketCount = 0;
    std::size_t m_count = 0;
};

extern CTextObjectMap* g_pTextObjectMap;
