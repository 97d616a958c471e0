/*
 * Tests one array type through both of its interfaces, the CFArray functions and the NSArray and
 * NSMutableArray methods. The CF tests mostly store pointers into the slots of CountingCallBacks,
 * so equality by callback, equality by address and the number of retains can be told apart. The
 * object tests store NSNumbers and strings and look at retain counts, element order and the names
 * of raised exceptions. The counters are globals shared by the tests, so a test that reads them
 * has to reset them first.
 */
#include "Platform/CoreFoundation/NSArray.h"

#include "CollectionTestSupport.h"
#include "CountingCallBacks.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>
#include <vector>

using CollectionTestSupport::intsIn;
using CollectionTestSupport::num;
using CollectionTestSupport::raisedName;
using CountingCallBacks::slot;

namespace {

// Reads the numbers behind the stored slot pointers. Slots 3 and 13 both read as 3, so a check
// that cares which of the two is stored must compare addresses instead.
std::vector<int> numbersIn(CFArrayRef array)
{
    std::vector<int> numbers;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        numbers.push_back(CountingCallBacks::numberAt(CFArrayGetValueAtIndex(array, i)));
    return numbers;
}

}   // namespace

// Takes one counted array through a chain of edits. The counts are running totals: a value that
// enters costs one retain, a value that leaves one release. A step added in the middle shifts the
// expectations after it.
TEST(NSArrayTest, CallbacksAreCalledOncePerStoredValue)
{
    CountingCallBacks::reset();
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &CountingCallBacks::kArray);
    CFArrayAppendValue(array, slot(1));
    CFArrayAppendValue(array, slot(2));
    // Inserting at 0 pushes the others back: the array is now 3, 1, 2.
    CFArrayInsertValueAtIndex(array, 0, slot(3));
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 3);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 0);

    // The new value is retained (3 to 4) and the one it displaces released (0 to 1).
    CFArraySetValueAtIndex(array, 1, slot(4));   // replaces 1
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 4);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 1);
    // The count is 3, so index 3 is one past the last value. Nothing is displaced and releases
    // stay at 1.
    CFArraySetValueAtIndex(array, 3, slot(5));   // at the end: appends
    EXPECT_EQ(numbersIn(array), (std::vector<int>{3, 4, 2, 5}));
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 5);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 1);

    CFArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 2);
    const void* replacements[] = {slot(6), slot(7), slot(8)};
    // Two values leave and three enter, so releases go from 2 to 4 and retains from 5 to 8. The 5
    // behind them only moves and is not counted.
    CFArrayReplaceValues(array, CFRangeMake(0, 2), replacements, 3);   // 4, 2 -> 6, 7, 8
    EXPECT_EQ(numbersIn(array), (std::vector<int>{6, 7, 8, 5}));
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 8);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 4);

    // 6, 7, 8, 5 becomes 5, 7, 8, 6.
    CFArrayExchangeValuesAtIndices(array, 0, 3);   // no ownership change
    // Source and target are the same array, so its first two values must be read correctly while
    // it grows. 5 and 7 are stored a second time, which takes retains from 8 to 10.
    CFArrayAppendArray(array, array, CFRangeMake(0, 2));
    EXPECT_EQ(numbersIn(array), (std::vector<int>{5, 7, 8, 6, 5, 7}));
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 10);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 4);

    CFArrayRef copy = CFArrayCreateCopy(nullptr, array);   // a mutable array's copy is new: retains again
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 16);
    // This was the copy's only reference, so its six values are released: 4 + 6 = 10.
    CFRelease(copy);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 10);

    // Six values leave again, 10 + 6 = 16, and the array stays usable for the append below.
    CFArrayRemoveAllValues(array);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 16);
    CFArrayAppendValue(array, slot(9));
    CFRelease(array);   // releases what is left
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 17);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 17);
}

// Without a callback table the array neither retains its values nor looks behind their addresses.
TEST(NSArrayTest, NullCallbacksMeanRawPointers)
{
    CountingCallBacks::reset();
    const void* values[] = {slot(3), slot(4)};
    auto array = CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, values, 2, nullptr));
    // slot(13) holds 3 too, but without an equal callback only the address counts.
    EXPECT_FALSE(CFArrayContainsValue(array, CFRangeMake(0, 2), slot(13)));
    EXPECT_TRUE(CFArrayContainsValue(array, CFRangeMake(0, 2), slot(3)));
    // The mutable copy carries on without callbacks like its source, so the append and the removal
    // below leave both counters at zero.
    auto mutableCopy = CFRef<CFMutableArrayRef>::adopt(CFArrayCreateMutableCopy(nullptr, 0, array));
    CFArrayAppendValue(mutableCopy, slot(5));
    CFArrayRemoveValueAtIndex(mutableCopy, 0);
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 0);
    EXPECT_EQ(CountingCallBacks::g_keys.releases, 0);

    // The equal callback finds an equal value at another address.
    auto counted = CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, values, 2, &CountingCallBacks::kArray));
    EXPECT_TRUE(CFArrayContainsValue(counted, CFRangeMake(0, 2), slot(13)));
}

// Follows one object's retain count through CF and NS arrays. The test holds one reference from
// `new` throughout, so the count is 1 whenever no array holds the object.
TEST(NSArrayTest, TypeCallbacksOwnTheirObjects)
{
    NSNumber* object = new NSNumber(7);
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFArrayAppendValue(array, object);
    CFArrayAppendValue(array, object);
    // One reference from `new` and one for each of the two places in the array: the same pointer
    // stored twice is retained twice.
    EXPECT_EQ(object->retainCount(), 3u);
    CFArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(object->retainCount(), 2u);
    // Freeing the array gives back the reference for the element still in it.
    CFRelease(array);
    EXPECT_EQ(object->retainCount(), 1u);

    // NS-made arrays use the type callbacks.
    NSArray* made = new NSArray({object});
    EXPECT_EQ(object->retainCount(), 2u);
    NSArray* copy = made->copy();   // immutable: itself, retained
    EXPECT_EQ(copy, made);
    // `copy` and `made` are one array with two references, so the object inside is still retained
    // only once by it.
    EXPECT_EQ(made->retainCount(), 2u);
    NSMutableArray* mutableCopy = made->mutableCopy();
    // The mutable copy is a container of its own and holds its own reference: the test, `made` and
    // `mutableCopy` make 3.
    EXPECT_EQ(object->retainCount(), 3u);
    mutableCopy->removeAllObjects();
    EXPECT_EQ(object->retainCount(), 2u);
    NSRelease(mutableCopy);
    // This and the next release are both needed to free the one array behind the two names. Only
    // then does the object drop back to 1.
    NSRelease(copy);
    NSRelease(made);
    EXPECT_EQ(object->retainCount(), 1u);
    object->release();
}

// Searches whole, partial and empty ranges. The results are indexes in the array, not offsets into
// the range.
TEST(NSArrayTest, IndexQueriesOverRanges)
{
    // 1 2 3 2 1 at slots 1..3 and their equals at 11..13.
    const void* values[] = {slot(1), slot(2), slot(3), slot(12), slot(11)};
    auto array = CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, values, 5, &CountingCallBacks::kArray));
    CFRange all = CFRangeMake(0, 5);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, all, slot(2)), 1);
    // The value at index 3 is slot(12), found for slot(2) because the equal callback compares the
    // numbers.
    EXPECT_EQ(CFArrayGetLastIndexOfValue(array, all, slot(2)), 3);
    EXPECT_EQ(CFArrayGetCountOfValue(array, all, slot(1)), 2);
    // The range covers indexes 2 to 4 and the match at index 3 is reported as 3, not as 1.
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, CFRangeMake(2, 3), slot(2)), 3);
    // The range ends before the second 1 at index 4, so the last match is the one at index 0.
    EXPECT_EQ(CFArrayGetLastIndexOfValue(array, CFRangeMake(0, 3), slot(1)), 0);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, all, slot(9)), kCFNotFound);
    // Index 1 does hold a 2, but a range of length 0 covers nothing.
    EXPECT_EQ(CFArrayGetLastIndexOfValue(array, CFRangeMake(1, 0), slot(2)), kCFNotFound);

    const void* middle[2] = {};
    // Copies out the stored pointers themselves, so the second is slot(12) and not the equal
    // slot(2).
    CFArrayGetValues(array, CFRangeMake(2, 2), middle);
    EXPECT_EQ(middle[0], slot(3));
    EXPECT_EQ(middle[1], slot(12));
}

// Sorts with equal numbers at different addresses, then searches a sorted array for values that
// are present, repeated or absent.
TEST(NSArrayTest, SortIsStableAndSearchFindsTheInsertionPoint)
{
    // Equal numbers sit at different addresses: a stable sort keeps their order.
    const void* values[] = {slot(13), slot(1), slot(3), slot(12), slot(2), slot(11)};
    auto array = CFRef<CFMutableArrayRef>::adopt(CFArrayCreateMutable(nullptr, 0, nullptr));
    for (const void* value : values)
        CFArrayAppendValue(array, value);
    // The comparison is an argument of its own, so an array without callbacks can still be sorted
    // by number.
    CFArraySortValues(array, CFRangeMake(0, 6), CountingCallBacks::compare, nullptr);
    // 1s were second and sixth, 2s fourth and fifth, 3s first and third.
    const void* stable[] = {slot(1), slot(11), slot(12), slot(2), slot(13), slot(3)};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CFArrayGetValueAtIndex(array, i), stable[i]);
    }

    const void* sortedValues[] = {slot(1), slot(2), slot(12), slot(3)};
    auto sorted = CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, sortedValues, 4, nullptr));
    struct Case {
        int value;
        CFIndex index;
    };
    // A value that is present gives the index of its first equal: 2 sits at 1 and 2 and gives 1.
    // An absent one gives the place where it would go: 0 before everything, 4 one past the end.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CFArrayBSearchValues(sorted, CFRangeMake(0, 4), slot(c.value), CountingCallBacks::compare, nullptr),
                  c.index);
    }
    // 0 is smaller than everything in the range, so its place is the start of the range, index 2,
    // not the start of the array.
    EXPECT_EQ(CFArrayBSearchValues(sorted, CFRangeMake(2, 2), slot(0), CountingCallBacks::compare, nullptr), 2);
}

TEST(NSArrayTest, ApplyFunctionVisitsTheRangeInOrder)
{
    const void* values[] = {slot(1), slot(2), slot(3), slot(4)};
    auto array = CFRef<CFArrayRef>::adopt(CFArrayCreate(nullptr, values, 4, nullptr));
    std::vector<int> seen;
    // The callback is a plain function pointer, so the lambda cannot capture. The vector reaches
    // it through the context argument.
    CFArrayApplyFunction(
        array, CFRangeMake(1, 3),
        [](const void* value, void* context) {
            static_cast<std::vector<int>*>(context)->push_back(CountingCallBacks::numberAt(value));
        },
        &seen);
    // The range starts at index 1, so the 1 at index 0 is not visited.
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(CFGetTypeID(array), CFArrayGetTypeID());
}

// Covers the ways to make an immutable array, to read and search it, and to derive new arrays from
// it, with the exceptions for bad indexes and null elements.
TEST(NSArrayTest, FactoriesAndAccess)
{
    // The variadic form takes the null as its end mark and does not store it. In the braced form
    // below a null counts as an element and raises.
    NSArray* varargs = NSArray::arrayWithObjects(num(1), num(2), num(3), nullptr);
    NSArray* list = NSArray::arrayWithObjects({num(1), num(2), num(3)});
    EXPECT_EQ(intsIn(varargs), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(varargs->isEqualToArray(list));
    EXPECT_EQ(NSArray::arrayWithObject(num(4))->count(), 1u);
    EXPECT_EQ(NSArray::array()->count(), 0u);
    EXPECT_EQ(NSArray::arrayWithArray(nullptr)->count(), 0u);
    EXPECT_TRUE(NSArray::arrayWithArray(list)->isEqual(varargs));

    EXPECT_EQ(static_cast<NSNumber*>(list->firstObject())->intValue(), 1);
    EXPECT_EQ(static_cast<NSNumber*>(list->lastObject())->intValue(), 3);
    // An empty array answers null for its first and last object, whereas objectAtIndex(0) raises.
    EXPECT_EQ(NSArray::array()->firstObject(), nullptr);
    EXPECT_EQ(NSArray::array()->lastObject(), nullptr);
    // The count is 3, so index 3 is the first invalid one.
    EXPECT_EQ(raisedName([&] { list->objectAtIndex(3); }), NSRangeException);
    EXPECT_EQ(raisedName([&] { NSArray::array()->objectAtIndex(0); }), NSRangeException);
    EXPECT_EQ(raisedName([] { NSArray::arrayWithObjects({num(1), nullptr}); }), NSInvalidArgumentException);

    // Equality, not identity, for containsObject and indexOfObject; across number kinds.
    NSNumber* two = NSNumber::numberWithDouble(2.0);
    EXPECT_TRUE(list->containsObject(two));
    EXPECT_EQ(list->indexOfObject(two), 1u);
    // `two` equals the element at index 1 but is another object, so the search by identity misses
    // it.
    EXPECT_EQ(list->indexOfObjectIdenticalTo(two), NSNotFound);
    EXPECT_EQ(list->indexOfObjectIdenticalTo(list->objectAtIndex(2)), 2u);
    EXPECT_EQ(list->indexOfObject(num(9)), NSNotFound);

    EXPECT_EQ(intsIn(list->arrayByAddingObject(num(4))), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(intsIn(list->arrayByAddingObjectsFromArray(list)), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(intsIn(list->subarrayWithRange(NSMakeRange(1, 2))), (std::vector<int>{2, 3}));
    // The range would cover indexes 2 and 3, one more than the array has.
    EXPECT_EQ(raisedName([&] { list->subarrayWithRange(NSMakeRange(2, 2)); }), NSRangeException);
    // The calls above returned new arrays and left the receiver at three elements.
    EXPECT_EQ(list->count(), 3u);

    EXPECT_FALSE(list->isEqualToArray(list->arrayByAddingObject(num(4))));
    EXPECT_FALSE(list->isEqual(num(1)));
    // Equal arrays must have equal hashes, however they were built.
    EXPECT_EQ(list->hash(), varargs->hash());
    EXPECT_EQ(CFGetTypeID(list), CFArrayGetTypeID());
}

// Applies a series of edits to one array, each starting from the result of the one before. It then
// checks the errors on the emptied array and that copies are independent.
TEST(NSArrayTest, MutableArrayEdits)
{
    NSMutableArray* array = NSMutableArray::arrayWithObjects({num(1), num(2), num(3)});
    array->addObject(num(2));
    array->insertObject(num(0), 0);
    EXPECT_EQ(intsIn(array), (std::vector<int>{0, 1, 2, 3, 2}));
    array->removeObject(NSNumber::numberWithDouble(2.0));   // every equal element
    EXPECT_EQ(intsIn(array), (std::vector<int>{0, 1, 3}));
    array->replaceObjectAtIndex(1, num(5));
    // After the replacement the array is 0, 5, 3. Swapping its ends gives 3, 5, 0.
    array->exchangeObjectAtIndex(0, 2);
    EXPECT_EQ(intsIn(array), (std::vector<int>{3, 5, 0}));
    array->removeObjectAtIndex(1);
    // Removing index 1 left 3, 0, so this takes the 0.
    array->removeLastObject();
    EXPECT_EQ(intsIn(array), (std::vector<int>{3}));

    NSNumber* kept = num(8);
    array->addObject(kept);
    array->addObject(num(8));
    // Goes by identity: the other 8 is equal but a different object, and stays.
    array->removeObjectIdenticalTo(kept);
    EXPECT_EQ(intsIn(array), (std::vector<int>{3, 8}));

    // The array is its own source, so it must add only the two elements it had at the start.
    array->addObjectsFromArray(array);
    EXPECT_EQ(intsIn(array), (std::vector<int>{3, 8, 3, 8}));
    array->setArray(NSArray::arrayWithObjects({num(4), num(5)}));
    EXPECT_EQ(intsIn(array), (std::vector<int>{4, 5}));
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);

    EXPECT_EQ(raisedName([&] { array->removeLastObject(); }), NSRangeException);
    EXPECT_EQ(raisedName([&] { array->removeObjectAtIndex(0); }), NSRangeException);
    // In an empty array 0 is the one valid index to insert at, so 1 is already out of range.
    EXPECT_EQ(raisedName([&] { array->insertObject(num(1), 1); }), NSRangeException);
    EXPECT_EQ(raisedName([&] { array->addObject(nullptr); }), NSInvalidArgumentException);
    EXPECT_EQ(raisedName([&] { array->replaceObjectAtIndex(0, num(1)); }), NSRangeException);

    // A mutable array's copy is a new immutable array; mutableCopy is independent.
    array->addObject(num(1));
    NSArray* frozen = array->copy();
    NSMutableArray* other = array->mutableCopy();
    // Both originals are edited after copying, so shared contents would show: `frozen` must keep
    // its single 1 and `array` must not be emptied along with `other`.
    array->addObject(num(2));
    other->removeAllObjects();
    EXPECT_NE(frozen, array);
    EXPECT_FALSE(frozen->isKindOfClass(NSMutableArray::classObject()));
    EXPECT_EQ(intsIn(frozen), (std::vector<int>{1}));
    EXPECT_EQ(intsIn(array), (std::vector<int>{1, 2}));
    NSRelease(frozen);
    NSRelease(other);
}

TEST(NSArrayTest, RemovingTheLastReferenceHolderIsSafe)
{
    // The array may hold the only reference to the object it is asked to remove.
    NSMutableArray* array = NSMutableArray::array();
    NSNumber* only = new NSNumber(5);
    array->addObject(only);
    only->release();
    // The argument is a borrowed pointer to the object being removed. It must stay alive until the
    // search for equal elements is over, although the array gives up the last reference on the
    // way.
    array->removeObject(array->objectAtIndex(0));
    EXPECT_EQ(array->count(), 0u);
    NSNumber* again = new NSNumber(6);
    array->addObject(again);
    again->release();
    // Old and new are the same object, held only by the array. Releasing the old one before
    // retaining the new one would free it.
    array->replaceObjectAtIndex(0, array->objectAtIndex(0));   // replacing an object by itself
    EXPECT_EQ(static_cast<NSNumber*>(array->objectAtIndex(0))->intValue(), 6);
}

TEST(NSArrayTest, SortingIsStable)
{
    // Sort by value only; 2 and 2.0 (and 1.0 and 1) keep their relative order.
    NSNumber* intTwo = num(2);
    NSNumber* doubleTwo = NSNumber::numberWithDouble(2.0);
    NSNumber* doubleOne = NSNumber::numberWithDouble(1.0);
    NSNumber* intOne = num(1);
    NSMutableArray* array = NSMutableArray::arrayWithObjects({intTwo, doubleOne, num(0), doubleTwo, intOne});

    // This sort calls a method looked up by name on the elements, the next one a plain function.
    // Both must give 0, 1.0, 1, 2, 2.0.
    NSArray* bySelector = array->sortedArrayUsingSelector(sel_registerName("compare:"));
    NSArray* byFunction = array->sortedArrayUsingFunction(
        [](id a, id b, void*) -> NSInteger { return static_cast<NSNumber*>(a)->compare(static_cast<NSNumber*>(b)); },
        nullptr);
    for (NSArray* sorted : {bySelector, byFunction}) {
        ASSERT_EQ(sorted->count(), 5u);
        EXPECT_EQ(sorted->objectAtIndex(1), doubleOne);
        EXPECT_EQ(sorted->objectAtIndex(2), intOne);
        EXPECT_EQ(sorted->objectAtIndex(3), intTwo);
        EXPECT_EQ(sorted->objectAtIndex(4), doubleTwo);
    }
    EXPECT_EQ(array->objectAtIndex(0), intTwo);   // the receiver is untouched
    // The same selector works on strings. Joining the result checks the whole order in one
    // comparison.
    NSArray* words = NSArray::arrayWithObjects({"pear"_ns, "apple"_ns, "fig"_ns});
    EXPECT_STREQ(
        words->sortedArrayUsingSelector(sel_registerName("compare:"))->componentsJoinedByString(" "_ns)->UTF8String(),
        "apple fig pear");

    array->sortUsingSelector(sel_registerName("compare:"));
    EXPECT_TRUE(array->isEqualToArray(bySelector));
    EXPECT_EQ(array->objectAtIndex(3), intTwo);

    // Descending by a function with a context.
    int direction = -1;
    // The context points to -1, which turns the sign of each comparison around. Equal numbers
    // still compare as 0, so ties keep the order they had.
    array->sortUsingFunction(
        [](id a, id b, void* context) -> NSInteger {
            return *static_cast<int*>(context) * static_cast<NSNumber*>(a)->compare(static_cast<NSNumber*>(b));
        },
        &direction);
    EXPECT_EQ(intsIn(array), (std::vector<int>{2, 2, 1, 1, 0}));
    EXPECT_EQ(array->objectAtIndex(0), intTwo);   // still stable

    // A selector the elements do not answer raises, and leaves the array as it was.
    EXPECT_EQ(raisedName([&] { array->sortUsingSelector(sel_registerName("noSuchComparison:")); }),
              NSInvalidArgumentException);
    EXPECT_EQ(intsIn(array), (std::vector<int>{2, 2, 1, 1, 0}));
}

// The elements are mutable arrays themselves, so the effect of the selector sent to them can be
// read from their contents.
TEST(NSArrayTest, MakeObjectsPerformSelector)
{
    NSMutableArray* first = NSMutableArray::arrayWithObjects({num(1)});
    NSMutableArray* second = NSMutableArray::arrayWithObjects({num(2), num(3)});
    NSArray* arrays = NSArray::arrayWithObjects({first, second});
    arrays->makeObjectsPerformSelector(sel_registerName("removeAllObjects"));
    EXPECT_EQ(first->count(), 0u);
    EXPECT_EQ(second->count(), 0u);
    // The extra argument is handed to each element in turn, so both arrays end up with the 9.
    arrays->makeObjectsPerformSelector(sel_registerName("addObject:"), num(9));
    EXPECT_EQ(intsIn(first), (std::vector<int>{9}));
    EXPECT_EQ(intsIn(second), (std::vector<int>{9}));
}

TEST(NSArrayTest, JoinedAndDescribed)
{
    NSArray* array = NSArray::arrayWithObjects({"a"_ns, num(1), "b c"_ns});
    // Joining uses the bare text of the elements: "b c" gets no quotes here, unlike in a
    // description.
    EXPECT_STREQ(array->componentsJoinedByString(", "_ns)->UTF8String(), "a, 1, b c");
    EXPECT_STREQ(NSArray::array()->componentsJoinedByString("-"_ns)->UTF8String(), "");

    // Each element has its own line, indented by four spaces, with a comma after all but the last.
    // Simple words stay unquoted.
    EXPECT_STREQ(NSArray::arrayWithObjects({"a"_ns, "b"_ns})->description()->UTF8String(), "(\n    a,\n    b\n)");
    EXPECT_STREQ(NSArray::array()->description()->UTF8String(), "(\n)");
    NSArray* nested =
        NSArray::arrayWithObjects({"b c"_ns, NSArray::arrayWithObjects({num(1), "say \"hi\""_ns}), ""_ns});
    // The inner array is indented one level further. Strings with a space and the empty string are
    // quoted, and quotes inside a string are escaped.
    EXPECT_STREQ(nested->description()->UTF8String(),
                 "(\n    \"b c\",\n    (\n        1,\n        \"say \\\"hi\\\"\"\n    ),\n    \"\"\n)");
}
