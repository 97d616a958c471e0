/*
 * Exercises the array helpers, and one dictionary lookup, on short arrays of one-letter strings.
 * Letters turns a word into an array and Joined turns the result back into a word, so each
 * expectation reads as a string that shows content and order together. The comparator passed to
 * counting and duplicate removal ignores case, which makes "a" and "A" the same value there.
 */
#include "Units/Cocoa/NSArrayUtilities.h"

#include "Units/Cocoa/NSDictionaryUtilities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

NSMutableArray* Letters(const char* letters)
{
    NSMutableArray* array = NSMutableArray::array();
    // One string per char, so letters must be plain ASCII; a multi-byte character would be split
    // into invalid pieces.
    for (const char* c = letters; *c; ++c)
        array->addObject(NSString::stringWithUTF8String(std::string(1, *c).c_str()));
    return array;
}

std::string Joined(const NSArray* array)
{
    // The marker keeps a nil array apart from an empty one, which joins to "".
    return array ? array->componentsJoinedByString(""_ns)->UTF8String() : "(nil)";
}

NSInteger compareCaseless(id a, id b, void*)
{
    return static_cast<NSString*>(a)->caseInsensitiveCompare(static_cast<NSString*>(b));
}

}   // namespace

TEST(NSArrayUtilitiesTest, MoveObjectCountsTheDropPositionBeforeTheMove)
{
    struct Case {
        UInt32 from;
        UInt32 to;
        const char* expected;
    };
    // The target index refers to the array as it was before the removal. For {0, 2}, "a" is to
    // land in front of "c"; once it is taken out, that place is index 1, giving "bacd". So {1, 2}
    // moves nothing, and {0, 4} means the end.
    const Case cases[] = {
        {0, 2, "bacd"}, {3, 1, "adbc"}, {1, 1, "abcd"}, {1, 2, "abcd"}, {0, 4, "bcda"}, {3, 0, "dabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        NSMutableArray* array = Letters("abcd");
        id moved = array->objectAtIndex(c.from);
        // The array may hold the only reference, so the move has to keep the object alive between
        // removal and insertion and leave the count as it was.
        const NSUInteger references = moved->retainCount();
        NSMutableArrayUtilities::moveObjectAtIndex(array, c.from, c.to);
        EXPECT_EQ(Joined(array), c.expected);
        EXPECT_EQ(moved->retainCount(), references);
    }
    NSMutableArray* array = Letters("abc");
    // The source must be below the count of 3, while the target may equal it, so 4 is the first
    // target refused.
    EXPECT_THROW(NSMutableArrayUtilities::moveObjectAtIndex(array, 3, 0), NSException);
    EXPECT_THROW(NSMutableArrayUtilities::moveObjectAtIndex(array, 0, 4), NSException);
    EXPECT_EQ(Joined(array), "abc") << "nothing changes before the check";
}

TEST(NSArrayUtilitiesTest, ElementsDifferencesAndCounts)
{
    NSMutableArray* letters = Letters("abca");
    EXPECT_STREQ(static_cast<NSString*>(NSArrayUtilities::firstObject(letters))->UTF8String(), "a");
    EXPECT_THROW(NSArrayUtilities::firstObject(NSArray::array()), NSException);

    // No difference gives nil, not an empty array.
    EXPECT_EQ(NSArrayUtilities::arrayWithDifferencesFromArray(letters, letters), nullptr);
    // Each occurrence is kept or dropped by value: "b" goes, both "a" entries stay, and the order
    // holds.
    EXPECT_EQ(Joined(NSArrayUtilities::arrayWithDifferencesFromArray(letters, Letters("b"))), "aca");
    EXPECT_EQ(Joined(NSArrayUtilities::arrayWithDifferencesFromArray(letters, nullptr)), "abca");

    EXPECT_EQ(NSArrayUtilities::countOfObject(letters, "A"_ns, compareCaseless, nullptr), 2);
    EXPECT_EQ(NSArrayUtilities::countOfObject(letters, "z"_ns, compareCaseless, nullptr), 0);
}

TEST(NSArrayUtilitiesTest, MutableHelpers)
{
    // "A" comes before "a" and the two compare equal, so "a" is dropped along with the second "b".
    NSMutableArray* array = Letters("bAab");
    NSMutableArrayUtilities::removeDuplicateObjectsWithComparator(array, compareCaseless, nullptr);
    EXPECT_EQ(Joined(array), "bA") << "the first of each value stays, where it stood";

    NSMutableArrayUtilities::addUniqueObject(array, "b"_ns);
    NSMutableArrayUtilities::addUniqueObject(array, "c"_ns);
    EXPECT_EQ(Joined(array), "bAc");

    NSMutableArrayUtilities::sortUsingLocalizedCaseInsensitiveCompare(array);
    EXPECT_EQ(Joined(array), "Abc");
    NSMutableArrayUtilities::removeFirstObject(array);
    EXPECT_EQ(Joined(array), "bc");
    NSMutableArrayUtilities::addType(array, "d"_cf);
    EXPECT_EQ(Joined(array), "bcd");

    NSMutableArray* empty = NSMutableArray::array();
    NSMutableArrayUtilities::sortUsingLocalizedCaseInsensitiveCompare(empty);
    EXPECT_THROW(NSMutableArrayUtilities::removeFirstObject(empty), NSException);

    NSDictionary* dictionary = NSDictionary::dictionary({{"key"_ns, ""_ns}});
    EXPECT_TRUE(NSDictionaryUtilities::containsKey(dictionary, "key"_ns));
    EXPECT_FALSE(NSDictionaryUtilities::containsKey(dictionary, "other"_ns));
}
