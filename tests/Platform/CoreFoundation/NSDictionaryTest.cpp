/*
 * Exercises dictionaries through the NS classes and the CF functions, often both on the same
 * object. The tests follow three concerns: what is retained, copied or released as entries change,
 * which keys count as equal, and the insertion order that iteration, key lists and copies must
 * share. Ownership is observed through global counters in custom callbacks or through retain
 * counts, so those tests depend on the exact order of their steps. Bad arguments are checked by
 * the name of the exception they raise.
 */
#include "Platform/CoreFoundation/NSDictionary.h"

#include "CollectionTestSupport.h"
#include "CountingCallBacks.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using CollectionTestSupport::num;
using CollectionTestSupport::raisedName;
using CountingCallBacks::slot;

namespace {

// Iterating a dictionary yields its keys. The cast is unchecked, so this suits only dictionaries
// whose keys are strings. The text is copied out, so a result stays valid after the dictionary
// changes.
std::vector<std::string> keysOf(const NSDictionary* dictionary)
{
    std::vector<std::string> keys;
    for (id key : *dictionary)
        keys.push_back(static_cast<NSString*>(key)->UTF8String());
    return keys;
}

}   // namespace

TEST(NSDictionaryTest, CallbacksAreCalledOncePerStoredKeyAndValue)
{
    // The counters are global and outlive a test, so they must be cleared before the first entry
    // goes in.
    CountingCallBacks::reset();
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &CountingCallBacks::kKeys, &CountingCallBacks::kValues);
    CFDictionaryAddValue(dictionary, slot(1), slot(5));
    CFDictionarySetValue(dictionary, slot(2), slot(6));
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 2);
    EXPECT_EQ(CountingCallBacks::g_values.retains, 2);

    struct Step {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; the
        // dictionary reaches them as an argument.
        void (*apply)(CFMutableDictionaryRef);
        int keyRetains, keyReleases, valueRetains, valueReleases;   // after the step, in total
    };
    // The steps run in order on one dictionary, and the expected totals carry over, so moving or
    // inserting a row changes each row after it. For example, replacing the value of slot(1) takes
    // value retains from 2 to 3 and releases from 0 to 1 while the key counts stay at 2 and 0.
    // Keys such as slot(11) and slot(12) are found as equals of slot(1) and slot(2).
    const Step steps[] = {
        {"add when present does nothing", [](CFMutableDictionaryRef d) { CFDictionaryAddValue(d, slot(11), slot(7)); },
         2, 0, 2, 0},
        {"replace when absent does nothing",
         [](CFMutableDictionaryRef d) { CFDictionaryReplaceValue(d, slot(3), slot(7)); }, 2, 0, 2, 0},
        {"replace swaps the value only",
         [](CFMutableDictionaryRef d) { CFDictionaryReplaceValue(d, slot(11), slot(7)); }, 2, 0, 3, 1},
        {"set on a present key swaps the value only",
         [](CFMutableDictionaryRef d) { CFDictionarySetValue(d, slot(2), slot(8)); }, 2, 0, 4, 2},
        {"remove releases both", [](CFMutableDictionaryRef d) { CFDictionaryRemoveValue(d, slot(12)); }, 2, 1, 4, 3},
        {"remove when absent does nothing", [](CFMutableDictionaryRef d) { CFDictionaryRemoveValue(d, slot(4)); }, 2, 1,
         4, 3},
        {"set when absent adds", [](CFMutableDictionaryRef d) { CFDictionarySetValue(d, slot(3), slot(9)); }, 3, 1, 5,
         3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(dictionary);
        EXPECT_EQ(CountingCallBacks::g_keys.retains, step.keyRetains);
        EXPECT_EQ(CountingCallBacks::g_keys.releases, step.keyReleases);
        EXPECT_EQ(CountingCallBacks::g_values.retains, step.valueRetains);
        EXPECT_EQ(CountingCallBacks::g_values.releases, step.valueReleases);
    }
    // The key first stored stays: the lookup by an equal key finds slot(1), not slot(11).
    const void* keys[2] = {};
    // The get call takes no array length, so both arrays must have room for all entries. Two are
    // left after the steps: slot(1), whose value was replaced, and slot(3), added last.
    const void* values[2] = {};
    CFDictionaryGetKeysAndValues(dictionary, keys, values);
    EXPECT_EQ(keys[0], slot(1));
    EXPECT_EQ(values[0], slot(7));

    CFDictionaryRef copy = CFDictionaryCreateCopy(nullptr, dictionary);   // new storage, same callbacks
    // The copy holds two entries, so it adds two retains to each side: keys go from 3 to 5 and
    // values from 5 to 7.
    EXPECT_EQ(CountingCallBacks::g_keys.retains, 5);
    EXPECT_EQ(CountingCallBacks::g_values.retains, 7);
    CFRelease(copy);
    CFRelease(dictionary);
    // The totals can match only once both dictionaries are gone, since each one holds its own
    // retains until it is destroyed.
    EXPECT_EQ(CountingCallBacks::g_keys.releases, CountingCallBacks::g_keys.retains);
    EXPECT_EQ(CountingCallBacks::g_values.releases, CountingCallBacks::g_values.retains);
}

TEST(NSDictionaryTest, NullCallbacksMeanRawPointers)
{
    CountingCallBacks::reset();
    // Null callback tables turn off retaining, releasing and comparison by content, leaving plain
    // pointer identity for both keys and values.
    auto dictionary = CFRef<CFMutableDictionaryRef>::adopt(CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
    CFDictionarySetValue(dictionary, slot(1), slot(2));
    CFDictionarySetValue(dictionary, slot(11), nullptr);   // an equal number at another address: a second key
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 2);
    EXPECT_EQ(CFDictionaryGetValue(dictionary, slot(1)), slot(2));
    // A nil value is a value: present, though GetValue cannot tell.
    const void* value = slot(5);
    // The out value starts as slot(5), so reading nullptr afterwards proves that the call wrote
    // the stored null and did not just leave the variable alone.
    EXPECT_TRUE(CFDictionaryGetValueIfPresent(dictionary, slot(11), &value));
    EXPECT_EQ(value, nullptr);
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(dictionary, slot(3), &value));
    EXPECT_EQ(CFDictionaryGetCountOfValue(dictionary, slot(12)), 0);   // equal by number, not by address
    EXPECT_EQ(CFDictionaryGetCountOfValue(dictionary, slot(2)), 1);
    CFDictionaryRemoveAllValues(dictionary);
    // Adding, looking up and clearing entries must leave the counting callbacks untouched, because
    // this dictionary was never given them.
    EXPECT_EQ(CountingCallBacks::g_keys.retains + CountingCallBacks::g_keys.releases +
                  CountingCallBacks::g_values.retains,
              0);
}

TEST(NSDictionaryTest, InsertionOrderSurvivesReplaceAndRemove)
{
    // The keys go in unsorted, so neither sorted order nor a lucky hash order is likely to pass
    // for insertion order.
    NSMutableDictionary* dictionary = NSMutableDictionary::dictionary();
    for (const char* key : {"d", "a", "c", "b"})
        dictionary->setObject(num(1), NSString::stringWithUTF8String(key));
    dictionary->setObject(num(2), "a"_ns);   // replacing keeps the place
    EXPECT_EQ(keysOf(dictionary), (std::vector<std::string>{"d", "a", "c", "b"}));
    dictionary->removeObjectForKey("c"_ns);
    EXPECT_EQ(keysOf(dictionary), (std::vector<std::string>{"d", "a", "b"}));
    dictionary->setObject(num(3), "c"_ns);   // back at the end
    EXPECT_EQ(keysOf(dictionary), (std::vector<std::string>{"d", "a", "b", "c"}));

    // Keys and values are parallel arrays: index 1 is "a" with its replaced value 2, and index 3
    // is "c", which was removed and added again with 3.
    NSArray* keys = dictionary->allKeys();
    NSArray* values = dictionary->allValues();
    ASSERT_EQ(keys->count(), 4u);
    EXPECT_TRUE(keys->objectAtIndex(1)->isEqual("a"_ns));
    EXPECT_EQ(static_cast<NSNumber*>(values->objectAtIndex(1))->intValue(), 2);
    EXPECT_EQ(static_cast<NSNumber*>(values->objectAtIndex(3))->intValue(), 3);

    std::vector<std::string> applied;
    // The callback is a C function pointer and cannot capture, so the result vector travels
    // through the context argument.
    CFDictionaryApplyFunction(
        dictionary,
        [](const void* key, const void*, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(static_cast<CFStringRef>(key)->UTF8String());
        },
        &applied);
    EXPECT_EQ(applied, keysOf(dictionary));

    // Both copy calls hand back references that the caller owns, hence the two releases at the
    // end. Order must survive each copy, including a copy of a copy.
    NSDictionary* copy = dictionary->copy();
    NSMutableDictionary* mutableCopy = copy->mutableCopy();
    EXPECT_EQ(keysOf(copy), keysOf(dictionary));
    EXPECT_EQ(keysOf(mutableCopy), keysOf(dictionary));
    NSRelease(mutableCopy);
    NSRelease(copy);
}

TEST(NSDictionaryTest, ManyKeysKeepOrderAndLookups)
{
    // Enough churn to grow, compact and rebuild the index several times.
    NSMutableDictionary* dictionary = NSMutableDictionary::dictionary();
    // Key i first maps to i * 10. The next loop keeps only the multiples of 3, which leaves 667
    // keys (0 to 1998) with gaps between them.
    for (int i = 0; i < 2000; ++i)
        dictionary->setObject(num(i * 10), num(i));
    for (int i = 0; i < 2000; ++i)
        if (i % 3 != 0)
            dictionary->removeObjectForKey(num(i));
    for (int i = 0; i < 2000; i += 2)
        dictionary->setObject(num(-i), num(i));   // replaces the multiples of 6, appends the rest
    // Starting at -1 lets key 0 pass the strict comparison below.
    int previous = -1;
    bool inOrder = true;
    size_t kept = 0;
    for (id key : *dictionary) {
        int k = static_cast<NSNumber*>(key)->intValue();
        // Multiples of 3 were never removed, so they must still ascend. The other even keys were
        // appended by the last loop and come after them, so they would break the check if they
        // were counted.
        if (k % 3 != 0)
            continue;
        inOrder = inOrder && k > previous;
        previous = k;
        ++kept;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(kept, 667u);
    for (int i = 0; i < 2000; ++i) {
        auto value = static_cast<NSNumber*>(dictionary->objectForKey(num(i)));
        // Key 9 keeps 90, key 6 was replaced with -6, key 4 was removed and came back as -4, and
        // key 5 is absent.
        bool present = i % 3 == 0 || i % 2 == 0;
        ASSERT_EQ(value != nullptr, present) << i;
        if (value) {
            EXPECT_EQ(value->intValue(), i % 2 == 0 ? -i : i * 10) << i;
        }
    }
    // The 1000 even keys include 334 multiples of 6 that were already present, so 666 are new and
    // the total is 1333.
    EXPECT_EQ(dictionary->count(), 667u + 1000u - 334u);
}

TEST(NSDictionaryTest, EqualityComparesContentsNotOrder)
{
    NSDictionary* a = NSDictionary::dictionary({{"x"_ns, num(1)}, {"y"_ns, "two"_ns}});
    // This factory takes each object before its key and stops at the null. The pairs are reversed
    // and the 1 is a double, so equality and hash must depend neither on order nor on the stored
    // number type.
    NSDictionary* b =
        NSDictionary::dictionaryWithObjectsAndKeys("two"_ns, "y"_ns, NSNumber::numberWithDouble(1.0), "x"_ns, nullptr);
    EXPECT_TRUE(a->isEqualToDictionary(b));
    EXPECT_TRUE(CFEqual(a, b));
    EXPECT_EQ(CFHash(a), CFHash(b));
    // The unequal cases differ in one respect at a time: a value, a key with the same count, the
    // number of entries, and the class of the other object.
    EXPECT_FALSE(a->isEqual(NSDictionary::dictionary({{"x"_ns, num(1)}, {"y"_ns, "three"_ns}})));
    EXPECT_FALSE(a->isEqual(NSDictionary::dictionary({{"x"_ns, num(1)}, {"z"_ns, "two"_ns}})));
    EXPECT_FALSE(a->isEqual(NSDictionary::dictionary({{"x"_ns, num(1)}})));
    EXPECT_FALSE(a->isEqual(NSArray::array()));

    // Keys compare by value: a number key is found by an equal number of another kind.
    NSDictionary* byNumber = NSDictionary::dictionaryWithObject("three"_ns, num(3));
    // The lookup works only if the integer 3 and the double 3.0 have equal hashes as well as
    // comparing equal; otherwise the search could start in the wrong place.
    EXPECT_TRUE(byNumber->objectForKey(NSNumber::numberWithDouble(3.0))->isEqual("three"_ns));
    EXPECT_EQ(byNumber->objectForKey(nullptr), nullptr);
    EXPECT_EQ(CFGetTypeID(byNumber), CFDictionaryGetTypeID());
}

TEST(NSDictionaryTest, FactoriesCheckTheirArguments)
{
    // Objects come first and keys second, paired by index. Arrays of different lengths raise an
    // exception, as the next check shows with one object and no keys.
    NSDictionary* fromArrays = NSDictionary::dictionaryWithObjects(NSArray::arrayWithObjects({num(1), num(2)}),
                                                                   NSArray::arrayWithObjects({"a"_ns, "b"_ns}));
    EXPECT_EQ(keysOf(fromArrays), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(
        raisedName([] { NSDictionary::dictionaryWithObjects(NSArray::arrayWithObjects({num(1)}), NSArray::array()); }),
        NSInvalidArgumentException);
    EXPECT_EQ(raisedName([] { NSDictionary::dictionary({{"a"_ns, nullptr}}); }), NSInvalidArgumentException);
    // The list ends after an object that has no key, which is an error and not an empty
    // dictionary.
    EXPECT_EQ(raisedName([] { NSDictionary::dictionaryWithObjectsAndKeys(num(1), nullptr); }),
              NSInvalidArgumentException);
    // A repeated key keeps its first place and takes the last object.
    NSDictionary* repeated = NSDictionary::dictionary({{"a"_ns, num(1)}, {"b"_ns, num(2)}, {"a"_ns, num(3)}});
    EXPECT_EQ(keysOf(repeated), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(static_cast<NSNumber*>(repeated->objectForKey("a"_ns))->intValue(), 3);
    EXPECT_TRUE(NSDictionary::dictionaryWithDictionary(repeated)->isEqual(repeated));
    EXPECT_EQ(NSDictionary::dictionaryWithDictionary(nullptr)->count(), 0u);
    // The search is by value: only "b" still maps to 2, since the repeated "a" ended with 3.
    EXPECT_EQ(repeated->allKeysForObject(num(2))->count(), 1u);
}

TEST(NSDictionaryTest, MutableDictionaryEdits)
{
    NSMutableDictionary* dictionary = NSMutableDictionary::dictionary();
    // A null object or key raises before anything is stored, so the count is still 0 after both
    // attempts.
    EXPECT_EQ(raisedName([&] { dictionary->setObject(nullptr, "a"_ns); }), NSInvalidArgumentException);
    EXPECT_EQ(raisedName([&] { dictionary->setObject(num(1), nullptr); }), NSInvalidArgumentException);
    EXPECT_EQ(dictionary->count(), 0u);

    dictionary->setValue(num(1), "a"_ns);
    dictionary->setValue(num(2), "b"_ns);
    dictionary->setValue(nullptr, "a"_ns);   // nil removes
    EXPECT_EQ(keysOf(dictionary), (std::vector<std::string>{"b"}));
    EXPECT_EQ(dictionary->valueForKey("b"_ns), dictionary->objectForKey("b"_ns));

    // Merging overwrites "b" in place and appends "c", so "b" stays first although the source
    // lists it second.
    dictionary->addEntriesFromDictionary(NSDictionary::dictionary({{"c"_ns, num(3)}, {"b"_ns, num(20)}}));
    EXPECT_EQ(keysOf(dictionary), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(static_cast<NSNumber*>(dictionary->objectForKey("b"_ns))->intValue(), 20);
    // A key that is not in the dictionary, here "zz", is skipped without an error.
    dictionary->removeObjectsForKeys(NSArray::arrayWithObjects({"b"_ns, "zz"_ns}));
    EXPECT_EQ(keysOf(dictionary), (std::vector<std::string>{"c"}));

    // The old contents are dropped, not merged, so "c" disappears. kCFNull is a real object and
    // can be stored, unlike nullptr.
    dictionary->setDictionary(NSDictionary::dictionary({{"q"_ns, kCFNull}}));
    EXPECT_EQ(keysOf(dictionary), (std::vector<std::string>{"q"}));
    EXPECT_EQ(dictionary->objectForKey("q"_ns), NSNull::null());
    dictionary->removeAllObjects();
    EXPECT_EQ(dictionary->count(), 0u);
}

TEST(NSDictionaryTest, KeysAreCopiedIn)
{
    // setObject:forKey: copies keys: changing the caller's mutable string later
    // does not change the stored key.
    NSMutableString* key = NSMutableString::stringWithString("name"_ns);
    NSMutableDictionary* dictionary = NSMutableDictionary::dictionary();
    dictionary->setObject(num(1), key);
    key->appendString("-changed"_ns);
    EXPECT_NE(dictionary->objectForKey("name"_ns), nullptr);
    // The caller's string now reads "name-changed", so it no longer matches the stored "name". Had
    // the key been shared, its text would have changed after it was placed by its old hash.
    EXPECT_EQ(dictionary->objectForKey(key), nullptr);
    id stored = *dictionary->begin();
    EXPECT_NE(stored, key);
    // The stored copy is immutable, so code that gets a key by iterating cannot alter its text
    // either.
    EXPECT_FALSE(stored->isKindOfClass(NSMutableString::classObject()));

    NSDictionary* literal = NSDictionary::dictionary({{key, num(1)}});
    EXPECT_NE(*literal->begin(), key);   // the literal form copies too

    // An immutable key's copy is itself.
    NSString* immutable = NSString::stringWithUTF8String("fixed");
    dictionary->setObject(num(2), immutable);
    EXPECT_EQ(dictionary->allKeys()->objectAtIndex(1), immutable);

    // The CF type callbacks retain keys; the copy-string callbacks copy them.
    NSMutableString* cfKey = NSMutableString::stringWithString("k"_ns);
    // The two dictionaries differ only in their key callbacks, so storing the same mutable string
    // in both isolates what those callbacks do.
    auto retained = CFRef<CFMutableDictionaryRef>::adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    auto copied = CFRef<CFMutableDictionaryRef>::adopt(
        CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(retained, cfKey, kCFBooleanTrue);
    CFDictionarySetValue(copied, cfKey, kCFBooleanTrue);
    const void* storedKey = nullptr;
    // Each dictionary has a single entry, so the address of one pointer serves as the key array.
    // Passing null for the values skips them.
    CFDictionaryGetKeysAndValues(retained, &storedKey, nullptr);
    EXPECT_EQ(storedKey, cfKey);
    CFDictionaryGetKeysAndValues(copied, &storedKey, nullptr);
    EXPECT_NE(storedKey, cfKey);
    EXPECT_TRUE(CFEqual(static_cast<CFTypeRef>(storedKey), cfKey));
}

TEST(NSDictionaryTest, TypeCallbacksOwnKeysAndValues)
{
    // Objects made with new start at a retain count of 1, owned by this test, so each count below
    // is that 1 plus the dictionaries holding the object.
    NSNumber* key = new NSNumber(1);
    NSNumber* value = new NSNumber(2);
    NSMutableDictionary* dictionary = new NSMutableDictionary;
    dictionary->setObject(value, key);
    EXPECT_EQ(key->retainCount(), 2u);   // an NSNumber key is shared, not copied
    EXPECT_EQ(value->retainCount(), 2u);
    NSDictionary* copy = dictionary->copy();
    EXPECT_EQ(value->retainCount(), 3u);
    NSRelease(copy);
    // Replacing the value drops the dictionary's hold on the old one, from 2 to 1. The key stays
    // at 2 because the stored key is kept and not retained again.
    dictionary->setObject(num(3), key);
    EXPECT_EQ(value->retainCount(), 1u);
    EXPECT_EQ(key->retainCount(), 2u);
    // This gives up the only reference to the dictionary, and its destruction must release the key
    // it still holds.
    dictionary->release();
    EXPECT_EQ(key->retainCount(), 1u);
    key->release();
    value->release();
}

TEST(NSDictionaryTest, DescriptionIsAnOldStylePropertyList)
{
    // "b" goes in before "a" to show that the text is sorted although iteration is not. The string
    // with a space needs quotes, the boolean prints as 1, and nested containers indent by four
    // more spaces.
    NSDictionary* dictionary = NSDictionary::dictionary({
        {"b"_ns, "x y"_ns},
        {"a"_ns, num(1)},
        {"c"_ns, NSArray::arrayWithObjects({num(2)})},
        {"d"_ns, NSDictionary::dictionary({{"e"_ns, kCFBooleanTrue}})},
    });
    // String keys are listed in ascending order, as the platform prints them.
    EXPECT_STREQ(dictionary->description()->UTF8String(),
                 "{\n"
                 "    a = 1;\n"
                 "    b = \"x y\";\n"
                 "    c = (\n"
                 "        2\n"
                 "    );\n"
                 "    d = {\n"
                 "        e = 1;\n"
                 "    };\n"
                 "}");
    EXPECT_STREQ(NSDictionary::dictionary()->description()->UTF8String(), "{\n}");
}
