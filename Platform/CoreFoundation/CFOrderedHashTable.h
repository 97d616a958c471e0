// Storage of CFDictionary and CFSet: entries in insertion order with an
// open-addressing index over them, so lookups are O(1) on average and key
// lists come out in a stable order. Removal leaves a hole that later
// compaction closes; the order of the remaining entries never changes.
// Knows nothing of retain and release: the containers do that.
#pragma once

#include "Platform/CoreFoundation/MacTypes.h"

#include <cstddef>
#include <vector>

namespace CFCollectionDetail {

class OrderedHashTable {
public:
    using HashFunction = CFHashCode (*)(const void* key);   // nullptr = the address
    using EqualFunction = Boolean (*)(const void* a, const void* b);   // nullptr = same address

    struct Entry {
        const void* key;
        const void* value;
        CFHashCode hash;
        bool live;
    };

    OrderedHashTable(HashFunction hash, EqualFunction equal) : m_hash(hash), m_equal(equal) {}

    size_t count() const { return m_live; }
    // Position of the key's entry, or -1.
    ptrdiff_t find(const void* key) const;
    // Appends a new entry; the key must be absent. Answers its position.
    ptrdiff_t append(const void* key, const void* value);
    void erase(ptrdiff_t position);
    void clear();
    void reserve(size_t count);

    // Entries by position; skip those that are not live.
    const std::vector<Entry>& entries() const { return m_entries; }
    Entry& entry(ptrdiff_t position) { return m_entries[static_cast<size_t>(position)]; }
    const Entry& entry(ptrdiff_t position) const { return m_entries[static_cast<size_t>(position)]; }
    // The first live position at or after `position`, or entries().size().
    size_t nextLive(size_t position) const;

    HashFunction hashFunction() const { return m_hash; }
    EqualFunction equalFunction() const { return m_equal; }

private:
    CFHashCode hashOf(const void* key) const;
    bool same(const Entry& entry, const void* key, CFHashCode hash) const;
    void rebuild(size_t bucketCount);   // compacts the entries and re-indexes them

    HashFunction m_hash;
    EqualFunction m_equal;
    std::vector<Entry> m_entries;
    std::vector<ptrdiff_t> m_buckets;   // entry position, kEmpty or kRemoved
    size_t m_live = 0;
    size_t m_used = 0;   // buckets not empty (live or removed)
};

}   // namespace CFCollectionDetail
