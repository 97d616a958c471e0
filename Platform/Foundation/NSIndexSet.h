// NSIndexSet and NSMutableIndexSet: sorted sets of unsigned indexes, kept
// as ranges. Indexes at or above NSNotFound are refused.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"
#include "Platform/CoreFoundation/NSObject.h"

#include <functional>
#include <map>

class NSIndexSet : public NSObject {
    NS_DECLARE_CLASS(NSIndexSet, NSObject)
public:
    NSIndexSet() = default;
    explicit NSIndexSet(NSUInteger index);   // initWithIndex:
    explicit NSIndexSet(NSRange range);   // initWithIndexesInRange:
    explicit NSIndexSet(const NSIndexSet* other);   // initWithIndexSet:
    // Autoreleased.
    static NSIndexSet* indexSet();
    static NSIndexSet* indexSetWithIndex(NSUInteger index);
    static NSIndexSet* indexSetWithIndexesInRange(NSRange range);

    NSUInteger count() const;
    // NSNotFound for an empty set.
    NSUInteger firstIndex() const;
    NSUInteger lastIndex() const;
    // The next index above or below the given one; NSNotFound when none.
    NSUInteger indexGreaterThanIndex(NSUInteger index) const;
    NSUInteger indexLessThanIndex(NSUInteger index) const;
    NSUInteger indexGreaterThanOrEqualToIndex(NSUInteger index) const;
    BOOL containsIndex(NSUInteger index) const;
    BOOL containsIndexes(const NSIndexSet* other) const;
    BOOL containsIndexesInRange(NSRange range) const;
    BOOL intersectsIndexesInRange(NSRange range) const;
    NSUInteger countOfIndexesInRange(NSRange range) const;
    BOOL isEqualToIndexSet(const NSIndexSet* other) const;
    // Each index in ascending order; the block may set *stop.
    void enumerateIndexesUsingBlock(const std::function<void(NSUInteger index, BOOL* stop)>& block) const;

    BOOL isEqual(const NSObject* other) const override;
    NSUInteger hash() const override;
    NSString* copyDescription() const override;

protected:
    // First index -> one past the last, of ranges that neither touch nor overlap.
    std::map<NSUInteger, NSUInteger> m_ranges;
    // Another set's ranges, for the mutable set's methods (which may not
    // reach a protected member through a base pointer).
    static const std::map<NSUInteger, NSUInteger>& rangesOf(const NSIndexSet* set) { return set->m_ranges; }
};

class NSMutableIndexSet : public NSIndexSet {
    NS_DECLARE_CLASS(NSMutableIndexSet, NSIndexSet)
public:
    using NSIndexSet::NSIndexSet;
    static NSMutableIndexSet* indexSet();   // autoreleased

    void addIndex(NSUInteger index);
    void addIndexesInRange(NSRange range);
    void addIndexes(const NSIndexSet* other);
    void removeIndex(NSUInteger index);
    void removeIndexesInRange(NSRange range);
    void removeIndexes(const NSIndexSet* other);
    void removeAllIndexes();
    // Moves the indexes at or above `index` by `delta` (down: the ones
    // moved over are dropped), as rows inserted or removed move.
    void shiftIndexesStartingAtIndex(NSUInteger index, NSInteger delta);
};
