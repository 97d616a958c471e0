/*
 * Keeps a set of indexes as a sorted map of half-open ranges, first index to one past the last.
 * Ranges passed in are clipped by bounds, and addRange and removeRange keep the stored ones from
 * touching or overlapping, so a given set has just one possible map; equality and the containment
 * tests rely on that. Lookups use upper_bound to find the first range starting after an index,
 * then step back to the one range that could hold it.
 */
#include "Platform/Foundation/NSIndexSet.h"

#include "Platform/CoreFoundation/NSString.h"

#include <vector>

NS_DEFINE_CLASS(NSIndexSet, NSObject)
NS_DEFINE_CLASS(NSMutableIndexSet, NSIndexSet)

namespace {

// A range clipped below NSNotFound; empty when it starts there.
std::pair<NSUInteger, NSUInteger> bounds(NSRange range)
{
    if (range.location >= NSNotFound || range.length == 0)
        return {0, 0};
    // Compared by subtraction because location + length could wrap. Location 5 with length
    // NSNotFound ends at NSNotFound, so the largest index held is NSNotFound - 1.
    const NSUInteger end = range.length > NSNotFound - range.location ? NSNotFound : range.location + range.length;
    return {range.location, end};
}

// Merges the new range with those it overlaps or touches: adding [5, 8) to [2, 5) and [8, 10)
// erases both and leaves the single range [2, 10).
void addRange(std::map<NSUInteger, NSUInteger>& ranges, NSUInteger begin, NSUInteger end)
{
    if (begin >= end)
        return;
    auto it = ranges.upper_bound(begin);
    if (it != ranges.begin()) {
        auto before = std::prev(it);
        if (before->second >= begin) {
            begin = before->first;
            end = std::max(end, before->second);
            it = ranges.erase(before);
        }
    }
    while (it != ranges.end() && it->first <= end) {
        end = std::max(end, it->second);
        it = ranges.erase(it);
    }
    ranges.emplace(begin, end);
}

void removeRange(std::map<NSUInteger, NSUInteger>& ranges, NSUInteger begin, NSUInteger end)
{
    if (begin >= end)
        return;
    // Surviving pieces go back in after the loop, since a left piece has the same key as its old
    // range and emplace would ignore it while that is there. Taking [4, 6) out of [2, 10) keeps
    // [2, 4) and [6, 10).
    std::vector<std::pair<NSUInteger, NSUInteger>> kept;
    for (auto it = ranges.begin(); it != ranges.end();) {
        if (it->second <= begin || it->first >= end) {
            ++it;
            continue;
        }
        if (it->first < begin)
            kept.emplace_back(it->first, begin);
        if (it->second > end)
            kept.emplace_back(end, it->second);
        it = ranges.erase(it);
    }
    for (const auto& [first, last] : kept)
        ranges.emplace(first, last);
}

}   // namespace

NSIndexSet::NSIndexSet(NSUInteger index) : NSIndexSet(NSMakeRange(index, 1)) {}

NSIndexSet::NSIndexSet(NSRange range)
{
    const auto [begin, end] = bounds(range);
    addRange(m_ranges, begin, end);
}

NSIndexSet::NSIndexSet(const NSIndexSet* other)
{
    if (other)
        m_ranges = other->m_ranges;
}

NSIndexSet* NSIndexSet::indexSet()
{
    return NSAutorelease(new NSIndexSet);
}

NSIndexSet* NSIndexSet::indexSetWithIndex(NSUInteger index)
{
    return NSAutorelease(new NSIndexSet(index));
}

NSIndexSet* NSIndexSet::indexSetWithIndexesInRange(NSRange range)
{
    return NSAutorelease(new NSIndexSet(range));
}

NSUInteger NSIndexSet::count() const
{
    NSUInteger total = 0;
    for (const auto& [first, end] : m_ranges)
        total += end - first;
    return total;
}

NSUInteger NSIndexSet::firstIndex() const
{
    return m_ranges.empty() ? NSNotFound : m_ranges.begin()->first;
}

NSUInteger NSIndexSet::lastIndex() const
{
    return m_ranges.empty() ? NSNotFound : std::prev(m_ranges.end())->second - 1;
}

NSUInteger NSIndexSet::indexGreaterThanOrEqualToIndex(NSUInteger index) const
{
    // With [2, 5) and [8, 10) stored, 4 gives 4, 5 gives 8 and 10 gives NSNotFound.
    auto it = m_ranges.upper_bound(index);
    if (it != m_ranges.begin()) {
        auto before = std::prev(it);
        if (before->second > index)
            return index;
    }
    return it == m_ranges.end() ? NSNotFound : it->first;
}

NSUInteger NSIndexSet::indexGreaterThanIndex(NSUInteger index) const
{
    // No index above this can be stored, and the test also keeps index + 1 from wrapping to 0 for
    // the largest NSUInteger.
    if (index >= NSNotFound - 1)
        return NSNotFound;
    return indexGreaterThanOrEqualToIndex(index + 1);
}

NSUInteger NSIndexSet::indexLessThanIndex(NSUInteger index) const
{
    if (index == 0)
        return NSNotFound;
    auto it = m_ranges.upper_bound(index - 1);
    if (it == m_ranges.begin())
        return NSNotFound;
    auto before = std::prev(it);
    // The range found may reach past the index, hence the minimum. With [2, 5) and [8, 10) stored,
    // 9 gives min(9, 8) = 8 and 7 gives min(4, 6) = 4.
    return std::min(before->second - 1, index - 1);
}

BOOL NSIndexSet::containsIndex(NSUInteger index) const
{
    auto it = m_ranges.upper_bound(index);
    if (it == m_ranges.begin())
        return NO;
    return std::prev(it)->second > index;
}

BOOL NSIndexSet::containsIndexesInRange(NSRange range) const
{
    const auto [begin, end] = bounds(range);
    if (begin >= end)
        return NO;
    auto it = m_ranges.upper_bound(begin);
    if (it == m_ranges.begin())
        return NO;
    // One range must cover it all: stored ranges never touch, so a span over two of them has a
    // gap. An empty range was already answered NO.
    return std::prev(it)->second >= end;
}

BOOL NSIndexSet::containsIndexes(const NSIndexSet* other) const
{
    if (!other)
        return YES;
    for (const auto& [first, end] : other->m_ranges)
        if (!containsIndexesInRange(NSMakeRange(first, end - first)))
            return NO;
    return YES;
}

NSUInteger NSIndexSet::countOfIndexesInRange(NSRange range) const
{
    const auto [begin, end] = bounds(range);
    NSUInteger total = 0;
    for (const auto& [first, last] : m_ranges) {
        const NSUInteger from = std::max(first, begin), to = std::min(last, end);
        // Without overlap `from` is not below `to`, and the unsigned difference could wrap. For
        // [3, 9) against [2, 5) and [8, 10) the parts are 2 and 1, giving 3.
        if (from < to)
            total += to - from;
    }
    return total;
}

BOOL NSIndexSet::intersectsIndexesInRange(NSRange range) const
{
    return countOfIndexesInRange(range) > 0;
}

BOOL NSIndexSet::isEqualToIndexSet(const NSIndexSet* other) const
{
    return other && other->m_ranges == m_ranges;
}

void NSIndexSet::enumerateIndexesUsingBlock(const std::function<void(NSUInteger, BOOL*)>& block) const
{
    // A copy, so the block may change a mutable receiver.
    const auto ranges = m_ranges;
    BOOL stop = NO;
    for (const auto& [first, end] : ranges)
        for (NSUInteger index = first; index < end; ++index) {
            block(index, &stop);
            if (stop)
                return;
        }
}

BOOL NSIndexSet::isEqual(const NSObject* other) const
{
    return other && other->isKindOfClass(NSIndexSet::classObject()) &&
        isEqualToIndexSet(static_cast<const NSIndexSet*>(other));
}

NSUInteger NSIndexSet::hash() const
{
    // Equal sets have equal counts, as isEqual needs; different sets may share a hash, and
    // changing a mutable set can change its hash.
    return count();
}

NSString* NSIndexSet::copyDescription() const
{
    QString text =
        QStringLiteral("[number of indexes: %1 (in %2 ranges), indexes: (").arg(count()).arg(m_ranges.size());
    bool firstRange = true;
    for (const auto& [first, end] : m_ranges) {
        if (!firstRange)
            text += QLatin1Char(' ');
        firstRange = false;
        text += end - first == 1 ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(end - 1);
    }
    text += QStringLiteral(")]");
    return new NSString(text);
}

NSMutableIndexSet* NSMutableIndexSet::indexSet()
{
    return NSAutorelease(new NSMutableIndexSet);
}

void NSMutableIndexSet::addIndex(NSUInteger index)
{
    addIndexesInRange(NSMakeRange(index, 1));
}

void NSMutableIndexSet::addIndexesInRange(NSRange range)
{
    const auto [begin, end] = bounds(range);
    addRange(m_ranges, begin, end);
}

void NSMutableIndexSet::addIndexes(const NSIndexSet* other)
{
    // Adding a set to itself changes nothing, and addRange would erase entries of the very map
    // being iterated.
    if (!other || other == this)
        return;
    for (const auto& [first, end] : rangesOf(other))
        addRange(m_ranges, first, end);
}

void NSMutableIndexSet::removeIndex(NSUInteger index)
{
    removeIndexesInRange(NSMakeRange(index, 1));
}

void NSMutableIndexSet::removeIndexesInRange(NSRange range)
{
    const auto [begin, end] = bounds(range);
    removeRange(m_ranges, begin, end);
}

void NSMutableIndexSet::removeIndexes(const NSIndexSet* other)
{
    if (!other)
        return;
    if (other == this) {
        m_ranges.clear();
        return;
    }
    for (const auto& [first, end] : rangesOf(other))
        removeRange(m_ranges, first, end);
}

void NSMutableIndexSet::removeAllIndexes()
{
    m_ranges.clear();
}

void NSMutableIndexSet::shiftIndexesStartingAtIndex(NSUInteger index, NSInteger delta)
{
    if (delta == 0)
        return;
    // Moving down drops the indexes in the gap the moved ones close.
    const NSUInteger down = delta < 0 ? NSUInteger(-delta) : 0;
    // Indexes below keepBelow stay put. With [2, 5) and [8, 10), index 8 and delta -4, it is 4: 2
    // and 3 stay, 4 is dropped, 8 and 9 become 4 and 5, and the result is [2, 6).
    const NSUInteger keepBelow = delta < 0 ? (index >= down ? index - down : 0) : index;
    std::map<NSUInteger, NSUInteger> shifted;
    for (const auto& [first, end] : m_ranges) {
        if (first < keepBelow)
            addRange(shifted, first, std::min(end, keepBelow));
        if (end <= index)
            continue;
        // A range that straddles `index` is split: moving [2, 10) up by 3 from index 5 gives [2,
        // 5) and [8, 13).
        const NSUInteger from = std::max(first, index);
        if (delta > 0) {
            const NSUInteger up = NSUInteger(delta);
            // Indexes that would reach NSNotFound or beyond are dropped; subtracting avoids an
            // overflowing sum.
            if (from < NSNotFound - up)
                addRange(shifted, from + up, end > NSNotFound - up ? NSNotFound : end + up);
        } else {
            // Clamping drops what would fall below 0: [2, 10) moved by -5 from index 2 becomes [0,
            // 5). A range wholly below 0 becomes [0, 0), which addRange ignores.
            addRange(shifted, from >= down ? from - down : 0, end >= down ? end - down : 0);
        }
    }
    m_ranges = shifted;
}
