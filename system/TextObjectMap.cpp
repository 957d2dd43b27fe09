/*
 * Keeps objects under names in a fixed number of buckets, each a linked chain with one entry per
 * name. The table never grows; more names only lengthen the chains.
 */
#include "system/TextObjectMap.h"

#include <functional>

CTextObjectMap* g_pTextObjectMap = nullptr;

// The trailing parentheses zero the array, so each chain starts out empty.
CTextObjectMap::CTextObjectMap() : m_buckets(new Entry*[kBuckets]()), m_bucketCount(kBuckets) {
    g_pTextObjectMap = this;
}

CTextObjectMap::~CTextObjectMap() {
    for (std::size_t i = 0; i < m_bucketCount; ++i) {
        Entry* entry = m_buckets[i];
        while (entry != nullptr) {
            Entry* next = entry->next;
            // Each object is deleted once per Add, so it may be added only once.
            for (CTextObject* object : entry->objects) {
                delete object;
            }
            delete entry;
            entry = next;
        }
    }
    delete[] m_buckets;
    if (g_pTextObjectMap == this) {
        g_pTextObjectMap = nullptr;
    }
}

std::size_t CTextObjectMap::BucketOf(const std::string& name) const {
    return std::hash<std::string>{}(name) % m_bucketCount;
}

void CTextObjectMap::Add(const std::string& name, CTextObject* object) {
    Entry*& head = m_buckets[BucketOf(name)];
    for (Entry* entry = head; entry != nullptr; entry = entry->next) {
        if (entry->name == name) {
            entry->objects.push_back(object);
            return;
        }
    }
    // Counts names, not objects: adding under "a", "a" and "b" gives 2.
    auto* entry = new Entry{name, {object}, head};
    head = entry;
    ++m_count;
}

const std::vector<CTextObject*>* CTextObjectMap::Find(const std::string& name) const {
    for (Entry* entry = m_buckets[BucketOf(name)]; entry != nullptr; entry = entry->next) {
        if (entry->name == name) {
            // Entries never move, so the list's address stays valid until the map is deleted.
            return &entry->objects;
        }
    }
    return nullptr;
}
