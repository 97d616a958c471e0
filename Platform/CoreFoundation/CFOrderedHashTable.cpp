/*
 * Finds entries through a bucket array that holds positions into the entry vector, probing
 * linearly from the mixed hash. Erasing marks the bucket removed and leaves a dead entry, and a
 * rebuild drops both kinds of leftover. Append and erase can each trigger a rebuild that renumbers
 * entries, so a position kept from before such a call may no longer fit.
 */
#include "Platform/CoreFoundation/CFOrderedHashTable.h"

#include <bit>

namespace CFCollectionDetail {

namespace {

constexpr ptrdiff_t kEmpty = -1;
constexpr ptrdiff_t kRemoved = -2;
constexpr size_t kMinimumBuckets = 8;

// Object hashes (a count, a string's sum) are often weak in the low bits;
// spread them before masking (the 64-bit finalizer of MurmurHash3).
size_t spread(CFHashCode hash)
{
    uint64_t h = hash;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

// Buckets for `count` entries at a load of at most one half.
size_t bucketsFor(size_t count)
{
    // The power of two lets the callers wrap with a mask: 5 entries ask for 10 and get 16.
    return std::bit_ceil(std::max(kMinimumBuckets, count * 2));
}

}   // namespace

CFHashCode OrderedHashTable::hashOf(const void* key) const
{
    return m_hash ? m_hash(key) : static_cast<CFHashCode>(reinterpret_cast<uintptr_t>(key));
}

bool OrderedHashTable::same(const Entry& entry, const void* key, CFHashCode hash) const
{
    if (entry.key == key)
        return true;
    return entry.hash == hash && m_equal && m_equal(entry.key, key);
}

ptrdiff_t OrderedHashTable::find(const void* key) const
{
    // A cleared table has no buckets, so this test must precede the mask, which would underflow.
    if (m_live == 0)
        return -1;
    CFHashCode hash = hashOf(key);
    size_t mask = m_buckets.size() - 1;
    for (size_t i = spread(hash) & mask;; i = (i + 1) & mask) {
        ptrdiff_t slot = m_buckets[i];
        if (slot == kEmpty)
            return -1;
        // A removed bucket is stepped over, not taken as the end, because the key may have been
        // placed beyond it.
        if (slot >= 0 && same(m_entries[static_cast<size_t>(slot)], key, hash))
            return slot;
    }
}

ptrdiff_t OrderedHashTable::append(const void* key, const void* value)
{
    // Keep at least a quarter of the buckets empty so every probe ends.
    if ((m_used + 1) * 4 > m_buckets.size() * 3)
        rebuild(bucketsFor(m_live + 1));
    CFHashCode hash = hashOf(key);
    size_t mask = m_buckets.size() - 1;
    size_t i = spread(hash) & mask;
    while (m_buckets[i] >= 0)
        i = (i + 1) & mask;
    // A reused removed bucket is already counted in m_used.
    if (m_buckets[i] == kEmpty)
        ++m_used;
    auto position = static_cast<ptrdiff_t>(m_entries.size());
    m_buckets[i] = position;
    m_entries.push_back(Entry{key, value, hash, true});
    ++m_live;
    return position;
}

void OrderedHashTable::erase(ptrdiff_t position)
{
    Entry& entry = m_entries[static_cast<size_t>(position)];
    size_t mask = m_buckets.size() - 1;
    size_t i = spread(entry.hash) & mask;
    // The position must be live, since this loop ends only at the bucket that holds it.
    while (m_buckets[i] != position)
        i = (i + 1) & mask;
    m_buckets[i] = kRemoved;
    entry.live = false;
    entry.key = nullptr;
    entry.value = nullptr;
    --m_live;
    if (m_live == 0) {
        clear();
        return;
    }
    // Close the holes once they outnumber the live entries.
    size_t dead = m_entries.size() - m_live;
    // Of 20 entries, the eleventh erase leaves 11 dead against 9 live and rebuilds to 32 buckets.
    if (dead > m_live && dead >= kMinimumBuckets)
        rebuild(bucketsFor(m_live));
}

void OrderedHashTable::clear()
{
    m_entries.clear();
    m_buckets.clear();
    m_live = 0;
    m_used = 0;
}

void OrderedHashTable::reserve(size_t count)
{
    size_t wanted = bucketsFor(count);
    if (wanted > m_buckets.size())
        rebuild(wanted);
    m_entries.reserve(count);
}

size_t OrderedHashTable::nextLive(size_t position) const
{
    while (position < m_entries.size() && !m_entries[position].live)
        ++position;
    return position;
}

void OrderedHashTable::rebuild(size_t bucketCount)
{
    if (m_entries.size() != m_live) {
        std::vector<Entry> kept;
        kept.reserve(m_live);
        for (const Entry& entry : m_entries)
            if (entry.live)
                kept.push_back(entry);
        m_entries.swap(kept);
    }
    // bucketCount must be a power of two above the live count, or the probe below finds no empty
    // bucket.
    m_buckets.assign(bucketCount, kEmpty);
    size_t mask = bucketCount - 1;
    for (size_t position = 0; position < m_entries.size(); ++position) {
        size_t i = spread(m_entries[position].hash) & mask;
        while (m_buckets[i] != kEmpty)
            i = (i + 1) & mask;
        m_buckets[i] = static_cast<ptrdiff_t>(position);
    }
    m_used = m_entries.size();
}

}   // namespace CFCollectionDetail
