/*
 * Checks index sets by listing their contents after each change and comparing them with plain
 * vectors. Ranges are added, joined, cut and shifted, and the queries for neighbours, counts and
 * overlaps are asked of the results. NSNotFound serves throughout as the answer for "no such
 * index", which is why it cannot itself be a member.
 */
#include "Platform/Foundation/NSIndexSet.h"

#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Leaves the stop flag untouched, so the walk covers the whole set. The order is kept as
// enumerated, so comparisons also require ascending order.
std::vector<NSUInteger> indexesOf(const NSIndexSet* set)
{
    std::vector<NSUInteger> out;
    set->enumerateIndexesUsingBlock([&](NSUInteger index, BOOL*) { out.push_back(index); });
    return out;
}

}   // namespace

TEST(NSIndexSetTest, RangesMergeAndSplit)
{
    auto* set = NSMutableIndexSet::indexSet();
    set->addIndexesInRange(NSMakeRange(2, 3));   // 2 3 4
    set->addIndex(6);
    set->addIndex(5);   // joins the two ranges
    set->addIndexesInRange(NSMakeRange(10, 2));
    EXPECT_EQ(indexesOf(set), (std::vector<NSUInteger>{2, 3, 4, 5, 6, 10, 11}));
    EXPECT_EQ(set->count(), 7u);
    EXPECT_EQ(set->firstIndex(), 2u);
    EXPECT_EQ(set->lastIndex(), 11u);
    // Cuts 4, 5 and 6 from the end of the first range and 10 from the start of the second, leaving
    // 2-3 and 11.
    set->removeIndexesInRange(NSMakeRange(4, 7));   // 4..10
    EXPECT_EQ(indexesOf(set), (std::vector<NSUInteger>{2, 3, 11}));
    EXPECT_TRUE(set->containsIndexesInRange(NSMakeRange(2, 2)));
    EXPECT_FALSE(set->containsIndexesInRange(NSMakeRange(2, 3)));
    // Covers 5 to 14, where 11 is the only member; one shared index is enough.
    EXPECT_TRUE(set->intersectsIndexesInRange(NSMakeRange(5, 10)));
    EXPECT_EQ(set->countOfIndexesInRange(NSMakeRange(0, 4)), 2u);
    EXPECT_STREQ(set->description()->UTF8String(), "[number of indexes: 3 (in 2 ranges), indexes: (2-3 11)]");
}

TEST(NSIndexSetTest, AMutableSetTakesAndDropsThoseOfAPlainOne)
{
    auto* set = NSMutableIndexSet::indexSet();
    set->addIndexes(NSIndexSet::indexSetWithIndexesInRange(NSMakeRange(1, 4)));   // 1 2 3 4
    set->addIndexes(NSIndexSet::indexSetWithIndex(8));
    set->removeIndexes(NSIndexSet::indexSetWithIndexesInRange(NSMakeRange(2, 2)));
    EXPECT_EQ(indexesOf(set), (std::vector<NSUInteger>{1, 4, 8}));
}

TEST(NSIndexSetTest, NeighboursAndEmptySets)
{
    auto* set = NSMutableIndexSet::indexSet();
    EXPECT_EQ(set->firstIndex(), NSNotFound);
    EXPECT_EQ(set->lastIndex(), NSNotFound);
    EXPECT_EQ(set->indexGreaterThanIndex(0), NSNotFound);
    set->addIndex(3);
    set->addIndex(8);
    EXPECT_EQ(set->indexGreaterThanIndex(3), 8u);
    EXPECT_EQ(set->indexGreaterThanOrEqualToIndex(3), 3u);
    EXPECT_EQ(set->indexLessThanIndex(8), 3u);
    EXPECT_EQ(set->indexLessThanIndex(3), NSNotFound);
    EXPECT_EQ(set->indexGreaterThanIndex(8), NSNotFound);
    set->addIndex(NSNotFound);   // refused
    EXPECT_EQ(set->count(), 2u);
    EXPECT_TRUE(set->isEqual(NSIndexSet::indexSetWithIndex(3)) == NO);
    auto* same = NSMutableIndexSet::indexSet();
    same->addIndex(8);
    same->addIndex(3);
    // Equality depends on the members, not on the order in which they were added.
    EXPECT_TRUE(set->isEqual(same));
}

TEST(NSIndexSetTest, ShiftingMovesRowsAsInsertsAndRemovalsDo)
{
    struct Case {
        const char* name;
        NSUInteger at;
        NSInteger delta;
        std::vector<NSUInteger> expected;
    };
    const Case cases[] = {
        {"insert two rows at 4", 4, 2, {1, 3, 6, 7, 9}},
        {"insert before everything", 0, 1, {2, 4, 5, 6, 8}},
        {"remove rows 3 and 4 (shift from 5 by -2)", 5, -2, {1, 3, 5}},
        {"shift below zero drops what falls off", 2, -5, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* set = NSMutableIndexSet::indexSet();
        for (NSUInteger index : {1, 3, 4, 5, 7})
            set->addIndex(index);
        // A negative shift also deletes the indexes just below the start. From 5 by -2, rows 3 and
        // 4 go, then 5 becomes 3 and 7 becomes 5. From 2 by -5, index 1 is deleted, 3 and 4 would
        // fall below zero and are dropped, and 5 and 7 become 0 and 2.
        set->shiftIndexesStartingAtIndex(c.at, c.delta);
        EXPECT_EQ(indexesOf(set), c.expected);
    }
}
