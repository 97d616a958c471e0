/*
 * Checks the set type through both of its faces, the CFSet functions and the NSSet methods. The
 * first tests store marker pointers and read global counters to see when the callbacks retain and
 * release; the later ones store number objects and compare members as plain ints. Insertion order
 * runs through many of the expectations, so a change to how members are stored or replaced will
 * show up here.
 */
#include "Platform/CoreFoundation/NSSet.h"

#include "CollectionTestSupport.h"
#include "CountingCallBacks.h"
#include "Platform/CoreFoundation/CFSet.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>
#include <vector>

using CollectionTestSupport::intsIn;
using CollectionTestSupport::num;
using CountingCallBacks::slot;

TEST(NSSetTest, CallbacksAreCalledOncePerStoredValue)
{
    // The counters are global and would otherwise still hold what an earlier test added. With
    // these callbacks slot(1) and slot(11) are different pointers that count as equal, as are
    // slot(2) and slot(12).
    CountingCallBacks::reset();
    CFMutableSetRef set = CFSetCreateMutable(nullptr, 0, &CountingCallBacks::kSet);
    CFSetAddValue(set, slot(1));
    CFSetAddValue(set, slot(11));   // equal: nothing
    CFSetAddValue(set, slot(2));
    EXPECT_EQ(CFSetGetCount(set), 2);
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 2);

    EXPECT_EQ(CFSetGetValue(set, slot(11)), slot(1));   // the stored member
    // The new pointer is retained and the old one released, so retains go from 2 to 3 and releases
    // from 0 to 1, while the count of members stays at 2.
    CFSetSetValue(set, slot(11));   // replaces the equal member in its place
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 3);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 1);
    EXPECT_EQ(CFSetGetValue(set, slot(1)), slot(11));
    CFSetReplaceValue(set, slot(3));   // absent: nothing
    CFSetSetValue(set, slot(3));   // absent: adds
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 4);

    const void* values[3] = {};
    // The replaced member keeps its first position: slot(11) stands where slot(1) was, and slot(3)
    // comes last.
    CFSetGetValues(set, values);
    EXPECT_EQ(values[0], slot(11));
    EXPECT_EQ(values[1], slot(2));
    EXPECT_EQ(values[2], slot(3));

    CFSetRemoveValue(set, slot(12));
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 2);
    EXPECT_FALSE(CFSetContainsValue(set, slot(2)));
    CFSetRemoveValue(set, slot(2));   // absent: nothing
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 2);

    // The set now holds slot(11) and slot(3), so the copy adds two retains, 4 to 6. Releasing the
    // copy gives 4 releases, emptying the set 6, and the final release of slot(4) brings both
    // counters to 7.
    CFSetRef copy = CFSetCreateCopy(nullptr, set);
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 6);
    CFRelease(copy);
    CFSetRemoveAllValues(set);
    CFSetAddValue(set, slot(4));
    CFRelease(set);
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 7);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 7);
}

TEST(NSSetTest, NullCallbacksMeanRawPointers)
{
    CountingCallBacks::reset();
    const void* values[] = {slot(1), slot(11), slot(1)};
    // Without callbacks members are compared by address, so slot(1) and slot(11) stay separate
    // here and nothing is retained.
    auto set = CFRef<CFSetRef>::adopt(CFSetCreate(nullptr, values, 3, nullptr));
    EXPECT_EQ(CFSetGetCount(set), 2);   // only the repeated address collapses
    EXPECT_EQ(CFSetGetCountOfValue(set, slot(11)), 1);
    EXPECT_FALSE(CFSetContainsValue(set, slot(3)));
    const void* found = nullptr;
    EXPECT_TRUE(CFSetGetValueIfPresent(set, slot(11), &found));
    EXPECT_EQ(found, slot(11));
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 0);
    EXPECT_EQ(CFGetTypeID(set), CFSetGetTypeID());
}

TEST(NSSetTest, MembersKeepInsertionOrder)
{
    NSMutableSet* set = NSMutableSet::setWithArray(NSArray::arrayWithObjects({num(3), num(1), num(3), num(2)}));
    EXPECT_EQ(intsIn(set), (std::vector<int>{3, 1, 2}));
    // Removing a member gives up its place. Adding 1 again puts it at the end, turning 3, 1, 2
    // into 3, 2, 1.
    set->removeObject(num(1));
    set->addObject(num(1));
    set->addObject(NSNumber::numberWithDouble(3.0));   // equal to a member: nothing
    EXPECT_EQ(intsIn(set), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(set->count(), 3u);
    EXPECT_EQ(static_cast<NSNumber*>(set->anyObject())->intValue(), 3);

    NSArray* all = set->allObjects();
    EXPECT_EQ(all->count(), 3u);
    EXPECT_TRUE(all->objectAtIndex(2)->isEqual(num(1)));
    std::vector<int> applied;
    // A lambda passed as a C callback cannot capture anything, so the result vector travels
    // through the context pointer.
    CFSetApplyFunction(
        set,
        [](const void* value, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(static_cast<CFNumberRef>(value)->intValue());
        },
        &applied);
    EXPECT_EQ(applied, intsIn(set));
}

TEST(NSSetTest, MembershipAndEquality)
{
    NSNumber* three = num(3);
    NSSet* set = NSSet::setWithObjects(three, num(4), nullptr);
    EXPECT_TRUE(set->containsObject(NSNumber::numberWithDouble(3.0)));
    EXPECT_EQ(set->member(NSNumber::numberWithDouble(3.0)), three);   // the stored member
    EXPECT_EQ(set->member(num(5)), nullptr);
    EXPECT_FALSE(set->containsObject(nullptr));

    NSSet* reversed = NSSet::setWithObjects({num(4), num(3)});
    EXPECT_TRUE(set->isEqualToSet(reversed));
    EXPECT_TRUE(CFEqual(set, reversed));
    // Equal objects need equal hashes, and these two sets hold their members in different orders,
    // so the hash must not depend on order.
    EXPECT_EQ(CFHash(set), CFHash(reversed));
    EXPECT_FALSE(set->isEqual(NSSet::setWithObjects({num(4)})));
    EXPECT_FALSE(set->isEqual(NSSet::setWithObjects({num(4), num(5)})));
    EXPECT_TRUE(NSSet::setWithObjects({num(4)})->isSubsetOfSet(set));
    EXPECT_TRUE(set->intersectsSet(NSSet::setWithObjects({num(9), num(4)})));
    EXPECT_FALSE(set->intersectsSet(NSSet::set()));
    EXPECT_TRUE(NSSet::setWithSet(set)->isEqual(set));

    // Copying an immutable set returns the same object with one more reference, which the release
    // below gives back.
    NSSet* copy = set->copy();
    EXPECT_EQ(copy, set);
    NSRelease(copy);
}

TEST(NSSetTest, MutableSetOperations)
{
    NSMutableSet* set = NSMutableSet::setWithArray(NSArray::arrayWithObjects({num(1), num(2), num(3)}));
    set->unionSet(NSSet::setWithObjects({num(3), num(4)}));
    EXPECT_EQ(intsIn(set), (std::vector<int>{1, 2, 3, 4}));
    set->minusSet(NSSet::setWithObjects({num(1), num(9)}));
    EXPECT_EQ(intsIn(set), (std::vector<int>{2, 3, 4}));
    // The receiver's order decides, not the argument's: 2, 3, 4 intersected with {4, 2} leaves 2,
    // 4.
    set->intersectSet(NSSet::setWithObjects({num(4), num(2)}));
    EXPECT_EQ(intsIn(set), (std::vector<int>{2, 4}));
    set->setSet(NSSet::setWithObjects({num(7)}));
    EXPECT_EQ(intsIn(set), (std::vector<int>{7}));

    // Copying a mutable set has to make a separate, immutable one, so the 8 added next must not
    // appear in it.
    NSSet* frozen = set->copy();
    set->addObjectsFromArray(NSArray::arrayWithObjects({num(8)}));
    EXPECT_EQ(intsIn(frozen), (std::vector<int>{7}));
    EXPECT_FALSE(frozen->isKindOfClass(NSMutableSet::classObject()));
    NSRelease(frozen);

    EXPECT_THROW(set->addObject(nullptr), NSException);
    set->removeAllObjects();
    EXPECT_EQ(set->count(), 0u);
}

TEST(NSSetTest, Description)
{
    // Only the member containing a space is quoted; the plain "b" is printed bare.
    EXPECT_STREQ(NSSet::setWithObjects({"b"_ns, "a c"_ns})->description()->UTF8String(), "{(\n    b,\n    \"a c\"\n)}");
}
