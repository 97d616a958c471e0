/*
 * Exercises the dictionary classes: typed reads and their fallbacks, adding against setting,
 * passes with Enumerate, nested paths, copies, ownership and saving. A pass works on a snapshot of
 * keys and values kept inside the dictionary, so tests that stop or disturb one must take care of
 * what the next pass sees. Entries are expected in the order they were added, and many comparisons
 * rely on that. What Create and the Copy calls return is released by the test, while results of
 * the Get calls and of the factory functions are left to the autorelease pool.
 */
#include "Units/TDictionaryUnit.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSNull.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"
#include "Units/Utilities/CFUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ObjectModelTest;
using CFUtilities::CFSTR;

namespace {

// Records what ApplyFunction hands it.
class TCollectingDictionary : public TTypeDictionary {
    T_CLASS(TCollectingDictionary, TTypeDictionary)
public:
    std::vector<std::string> keys;
    // Called for each entry by ApplyFunction. The value is ignored, since the test checks which
    // keys arrive and in what order.
    void ApplierFunction(const ShortString& key, const void* value) override { keys.push_back(key.str()); }
};

// Keys and values, one pass, as the pass hands them out.
std::vector<std::pair<std::string, std::string>> pass(TTypeDictionary* dictionary)
{
    std::vector<std::pair<std::string, std::string>> seen;
    // The final call, which returns false, ends the pass and makes the dictionary ready for
    // another. Called in the middle of a pass, this function would collect the remaining entries
    // instead of all of them.
    while (dictionary->Enumerate())
        seen.emplace_back(dictionary->GetNextKey().str(), dictionary->GetNextStringValue().str());
    return seen;
}

}   // namespace

// Each stored value is read through every getter, so the table shows where a type converts and
// where a fallback is returned. A new entry needs its own row to be covered.
TEST(TDictionaryUnitTest, TypedGettersOfMissingAndMistypedValues)
{
    TTypeDictionary* dictionary = TTypeDictionary::Create();
    dictionary->SetStringValue("leading", "42abc");
    dictionary->SetStringValue("letters", "abc");
    dictionary->SetValue("half", NSNumber::numberWithDouble(2.5));
    dictionary->SetValue("tenth", NSNumber::numberWithDouble(0.1));
    dictionary->SetIntegerValue("seven", 7);
    dictionary->SetIntegerValue("zero", 0);
    dictionary->SetFloatValue("single", 1.25f);
    dictionary->SetBooleanValue("yes", true);
    dictionary->SetBooleanValue("no", false);
    dictionary->SetDataValue("bytes", 3, "abc");

    struct Case {
        const char* key;
        SInt32 integer;
        float real;
        bool flag;
        const char* text;
    };
    // Numeric reads give -1 when the key is missing but 0 when the value does not convert. Text
    // converts to an integer by its leading digits, "42abc" to 42, yet never to a float in these
    // rows. The double 0.1 is accepted as a float despite the rounding, while 2.5 is refused as an
    // integer. Integers read as text, 7 as "7", but 2.5 gives an empty one. Flags are true for any
    // value present except the boolean false.
    const Case cases[] = {
        {"missing", -1, -1.0f, false, ""}, {"leading", 42, 0.0f, true, "42abc"}, {"letters", 0, 0.0f, true, "abc"},
        {"half", 0, 2.5f, true, ""},       {"tenth", 0, 0.1f, true, ""},         {"seven", 7, 7.0f, true, "7"},
        {"zero", 0, 0.0f, true, "0"},      {"single", 0, 1.25f, true, ""},       {"yes", 0, 0.0f, true, ""},
        {"no", 0, 0.0f, false, ""},        {"bytes", 0, 0.0f, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(dictionary->GetIntegerValue(c.key), c.integer);
        EXPECT_EQ(dictionary->GetFloatValue(c.key), c.real);
        EXPECT_EQ(dictionary->GetBooleanValue(c.key), c.flag);
        EXPECT_EQ(dictionary->GetStringValue(c.key), ShortString(c.text));
        EXPECT_EQ(dictionary->GetIntegerValue(CFSTR(c.key)), c.integer);   // the CF-string key form
    }

    // Three bytes do not fit into two, so the read fails and writes nothing; a buffer of exactly
    // three succeeds.
    char small[2] = {'-', '-'};
    char exact[3];
    EXPECT_FALSE(dictionary->GetDataValue("bytes", small, sizeof small));
    EXPECT_EQ(std::string(small, 2), "--");
    EXPECT_TRUE(dictionary->GetDataValue("bytes", exact, sizeof exact));
    EXPECT_EQ(std::string(exact, 3), "abc");
    // An integer is not turned into bytes, and a missing key fails in the same way.
    EXPECT_FALSE(dictionary->GetDataValue("seven", exact, sizeof exact));
    EXPECT_FALSE(dictionary->GetDataValue("missing", exact, sizeof exact));

    EXPECT_EQ(dictionary->CopyValue("missing"), nullptr);
    // The count is compared with its earlier value instead of a fixed number, because it depends
    // on how many holders the number object already has. The copy adds one reference, which the
    // test must release.
    const CFIndex held = CFGetRetainCount(static_cast<CFTypeRef>(dictionary->GetValue("seven")));
    CFTypeRef value = dictionary->CopyValue("seven");
    EXPECT_EQ(CFGetRetainCount(value), held + 1);
    CFRelease(value);
    // Unlike GetStringValue, which reads 7 as "7", the copying form accepts strings alone and
    // returns null for a number.
    EXPECT_EQ(dictionary->CopyStringValue("seven"), nullptr);
    CFStringRef text = dictionary->CopyStringValue("letters");
    EXPECT_EQ(CFStringToShortString(text), ShortString("abc"));
    CFRelease(text);
    // The mutable string is a separate object: appending to it must leave the stored text
    // unchanged. The caller releases it.
    CFMutableStringRef editable = dictionary->CopyMutableStringValue("letters");
    CFStringAppend(editable, "d"_cf);
    EXPECT_EQ(dictionary->GetStringValue("letters"), ShortString("abc"));
    CFRelease(editable);
    dictionary->Release();
}

// Add writes only if the key is absent, while Set overwrites. Both rules are checked with a second
// write to the same key, so the order of the calls matters here.
TEST(TDictionaryUnitTest, AddKeepsSetReplacesAndPointersComeBack)
{
    TTypeDictionary* dictionary = TTypeDictionary::Create();
    dictionary->AddIntegerValue("n", 1);
    dictionary->AddIntegerValue("n", 2);
    EXPECT_EQ(dictionary->GetIntegerValue("n"), 1);
    dictionary->SetIntegerValue("n", 3);
    EXPECT_EQ(dictionary->GetIntegerValue("n"), 3);
    dictionary->AddStringValue("s", "first");
    dictionary->AddStringValue("s", "second");
    dictionary->AddBooleanValue("b", false);
    dictionary->AddDataValue("d", 2, "xy");
    EXPECT_EQ(dictionary->GetStringValue("s"), ShortString("first"));
    EXPECT_FALSE(dictionary->GetBooleanValue("b"));

    int target = 0;
    dictionary->AddPointerValue("p", &target);
    // The key is taken, so this null is ignored and the first address stays.
    dictionary->AddPointerValue("p", nullptr);
    EXPECT_EQ(dictionary->GetPointerValue("p"), &target);
    // Storing the dictionary's own address is allowed, and it comes back unchanged.
    dictionary->SetPointerValue("q", dictionary);
    EXPECT_EQ(dictionary->GetPointerValue("q"), dictionary);
    EXPECT_EQ(dictionary->GetPointerValue("d"), nullptr);   // data of another length
    EXPECT_EQ(dictionary->GetPointerValue("missing"), nullptr);

    // Adding a bare key stores the platform's null object as its value, so the key counts as
    // present. That differs from setting a null pointer, which below leaves no entry at all.
    dictionary->AddKey("null");
    EXPECT_EQ(dictionary->GetValue("null"), kCFNull);
    EXPECT_TRUE(dictionary->ContainsKey("null"));
    EXPECT_TRUE(dictionary->ContainsKey(CFSTR("n")));
    EXPECT_TRUE(dictionary->ContainsValue(CFSTR("first")));
    void* found = nullptr;
    EXPECT_TRUE(dictionary->GetValueIfPresent("s", found));
    // This compares addresses, not texts, so it holds because both calls give the same string
    // object for "first".
    EXPECT_EQ(found, CFSTR("first"));
    EXPECT_FALSE(dictionary->GetValueIfPresent("absent", found));
    dictionary->SetValue("nil", nullptr);
    EXPECT_FALSE(dictionary->ContainsKey("nil"));
    dictionary->Remove("s");
    // Removing a key that is not there does nothing.
    dictionary->RemoveValue("absent");
    EXPECT_FALSE(dictionary->ContainsKey("s"));

    TTypeDictionary* one = TTypeDictionary::DictionaryWithValue("k", CFSTR("v"));
    EXPECT_TRUE(one->IsAutoreleasing());
    EXPECT_EQ(one->GetStringValue("k"), ShortString("v"));
    dictionary->Release();
    ASSERT_TRUE(Drain());
}

// Walks through the life of a pass: the first Enumerate takes the snapshot, each call moves one
// entry on, and the call that returns false drops it. The steps build on each other, since the
// same dictionary is used to the end.
TEST(TDictionaryUnitTest, EnumerationPasses)
{
    TTypeDictionary* dictionary = TTypeDictionary::Create();
    EXPECT_FALSE(dictionary->Enumerate());

    dictionary->SetStringValue("a", "1");
    dictionary->SetStringValue("b", "2");
    dictionary->SetStringValue("c", "3");
    const std::vector<std::pair<std::string, std::string>> all = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    EXPECT_EQ(pass(dictionary), all);
    EXPECT_EQ(pass(dictionary), all);   // a new pass begins right away

    // Changes during a pass: the snapshot stays, the length follows the live count.
    std::vector<std::pair<std::string, std::string>> seen;
    bool added = false;
    // The snapshot is taken with three entries, but the first step adds "d" and raises the live
    // count to 4. So a fourth step follows that has no entry behind it and reads as empty texts.
    // The new value of "a" is not seen, as its old one was already in the snapshot.
    while (dictionary->Enumerate()) {
        seen.emplace_back(dictionary->GetNextKey().str(), dictionary->GetNextStringValue().str());
        EXPECT_EQ(dictionary->GetEnumerationIndex(), seen.size() - 1);
        if (!added) {
            dictionary->SetStringValue("a", "changed");
            dictionary->SetStringValue("d", "4");
            added = true;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"", ""}}));
    EXPECT_EQ(dictionary->GetNextKeyType(), nullptr);

    // This pass starts with four entries and the removals cut the count to 2. The second step
    // still fits, and the third finds the position at the end and returns false.
    ASSERT_TRUE(dictionary->Enumerate());
    dictionary->Remove("d");
    dictionary->Remove("c");
    ASSERT_TRUE(dictionary->Enumerate());
    EXPECT_FALSE(dictionary->Enumerate());   // removals end the pass early

    // An emptied dictionary starts its next pass afresh.
    ASSERT_TRUE(dictionary->Enumerate());
    // Emptying in mid-pass must also discard the old snapshot. Otherwise the pass after it would
    // hand out "a" and "b" in place of the two new keys.
    dictionary->RemoveAll();
    EXPECT_FALSE(dictionary->Enumerate());
    dictionary->SetStringValue("x", "9");
    dictionary->SetStringValue("y", "8");
    EXPECT_EQ(pass(dictionary), (std::vector<std::pair<std::string, std::string>>{{"x", "9"}, {"y", "8"}}));

    // Typed reads at the pass's position convert nothing.
    dictionary->SetIntegerValue("n", 7);
    dictionary->SetDataValue("d", 2, "hi");
    std::vector<std::string> kinds;
    // The same values that convert when read by key do not convert here: the text "9" gives the
    // integer 0, and the number 7 gives an empty text. A flag is still true for each of them. The
    // two bytes of "d" fill the buffer exactly.
    while (dictionary->Enumerate()) {
        char buffer[2];
        kinds.push_back(dictionary->GetNextStringValue().str() + "|" +
                        std::to_string(dictionary->GetNextIntegerValue()) + "|" +
                        (dictionary->GetNextBooleanValue() ? "T" : "F") + "|" +
                        (dictionary->GetNextDataValue(buffer, sizeof buffer) ? std::string(buffer, 2) : "-"));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"9|0|T|-", "8|0|T|-", "|7|T|-", "|0|T|hi"}));
    dictionary->Release();
}

// A path names a key, then a key or an array index for each level below it, with slashes between.
// The entries include a key that itself contains slashes, to show which reading comes first.
TEST(TDictionaryUnitTest, NestedPaths)
{
    NSDictionary* leafHolder = NSDictionary::dictionary({{"b"_ns, "inner"_ns}});
    TTypeDictionary* dictionary = TTypeDictionary::Create();
    dictionary->SetValue("list", NSArray::arrayWithObjects({"zero"_ns, "one"_ns, "two"_ns}));
    dictionary->SetValue("a", NSDictionary::dictionary({{"b"_ns, NSArray::arrayWithObject("deep"_ns)}}));
    dictionary->SetValue("holder", leafHolder);
    dictionary->SetStringValue("plain", "p");
    dictionary->SetStringValue("/a/", "slashed");

    struct Case {
        const char* path;
        const char* expected;   // nullptr: no value
    };
    // The whole path is tried as a plain key first, so "/a/" finds "slashed" and not the
    // dictionary under "a". An empty part, or an unknown key in the middle such as x in "a/x/b/0",
    // is passed over; an unknown last part, as in "holder/x", gives null. Array indexes run from 0
    // to 2 here, and 3 and -1 give null.
    const Case cases[] = {
        {"list/3", nullptr}, {"list/2", "two"},   {"list/-1", nullptr},  {"plain", "p"},        {"/a/", "slashed"},
        {"a//b/0", "deep"},  {"a/x/b/0", "deep"}, {"holder/b", "inner"}, {"holder/x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CFTypeRef value = dictionary->GetNestedValue(c.path);
        if (!c.expected) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        // Stops the test before the cast below would be used on a null value.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(CFStringToShortString(static_cast<CFStringRef>(value)), ShortString(c.expected));
    }
    // "/a/b/" is not a key itself, so the outer slashes drop out and both paths reach the same
    // array object.
    EXPECT_EQ(dictionary->GetNestedValue("a/b"), dictionary->GetNestedValue("/a/b/"));
    dictionary->Release();

    TTypeDictionary* empty = TTypeDictionary::Create();
    EXPECT_EQ(empty->GetNestedValue("a/b"), nullptr);
    empty->Release();
}

// Covers what leaves a dictionary as a new object: key and value arrays, a copy of the whole, and
// arrays or dictionaries made from nested values.
TEST(TDictionaryUnitTest, KeysValuesAndCopies)
{
    TTypeDictionary* dictionary = TTypeDictionary::Create();
    for (const char* key : {"one", "two", "three"})
        dictionary->SetStringValue(key, ShortString(key) + "!");
    TArray* keys = dictionary->CopyKeys(TTypeArray::Class());
    TArray* values = dictionary->CopyValues(TTypeArray::Class());
    ASSERT_EQ(keys->Count(), 3);
    // Keys and values are fetched by separate calls, so this checks that index i means the same
    // entry in both. Code may pair them up as long as the dictionary is not changed in between.
    for (SInt32 i = 0; i < keys->Count(); ++i)
        EXPECT_EQ(dictionary->GetValue(static_cast<CFTypeRef>(keys->GetValue(i))), values->GetValue(i));
    EXPECT_EQ(static_cast<TTypeArray*>(keys)->GetStringValue(2), ShortString("three"));
    keys->Release();
    values->Release();
    EXPECT_EQ(dictionary->GetKeys()->Count(), 3);
    EXPECT_EQ(dictionary->GetValues()->Count(), 3);

    // Copy: shallow, same class, no pass state.
    ASSERT_TRUE(dictionary->Enumerate());
    auto* copy = static_cast<TTypeDictionary*>(dictionary->Copy());
    EXPECT_EQ(&copy->ClassRef(), &TTypeDictionary::Class());
    EXPECT_EQ(copy->Count(), 3);
    EXPECT_EQ(copy->GetValue("two"), dictionary->GetValue("two"));
    EXPECT_EQ(copy->GetNextValue(), nullptr);
    copy->SetStringValue("four", "4");
    EXPECT_FALSE(dictionary->ContainsKey("four"));
    copy->Release();
    // Ends the pass begun for the copy check, so that its snapshot does not linger while entries
    // are added.
    dictionary->ResetEnumeration();

    // Arrays and dictionaries under a key.
    dictionary->SetValue("list", NSArray::arrayWithObjects({"x"_ns, "y"_ns}));
    dictionary->SetValue("inner", NSDictionary::dictionary({{"k"_ns, "v"_ns}}));
    TTypeArray* list = dictionary->CopyArray("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetStringValue(1), ShortString("y"));
    list->Release();
    // A missing key and a value of another type both give null, so callers cannot tell the two
    // apart by the result.
    EXPECT_EQ(dictionary->CopyArray("missing"), nullptr);
    EXPECT_EQ(dictionary->CopyArray("one"), nullptr);
    EXPECT_EQ(dictionary->CopyDictionary("missing"), nullptr);
    EXPECT_EQ(dictionary->CopyDictionary("list"), nullptr);
    TDictionary* inner = nullptr;
    // The result is of the base class, whose creation prints the warning, so the output is
    // captured and checked. Despite the warning it holds the entries and can be read.
    const std::string out = CaptureStdout([&] { inner = dictionary->CopyDictionary("inner"); });
    EXPECT_EQ(out, "Warning: allocated an abstract TDictionary.\n");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(&inner->ClassRef(), &TDictionary::Class());
    EXPECT_EQ(inner->GetValue("k"), static_cast<const void*>("v"_cf));
    inner->Release();
    dictionary->Release();

    TCollectingDictionary* collecting = TCollectingDictionary::Create();
    collecting->SetIntegerValue("b", 1);
    collecting->SetIntegerValue("a", 2);
    collecting->ApplyFunction();
    // The keys come in the order they were added, b before a, not sorted.
    EXPECT_EQ(collecting->keys, (std::vector<std::string>{"b", "a"}));
    collecting->Release();
    ASSERT_TRUE(Drain());
}

// Follows the count of one probe through everything that holds it. The test's own reference is 1,
// and each dictionary, value array and running pass adds another.
TEST(TDictionaryUnitTest, ObjectAndReferenceDictionaries)
{
    Log().clear();
    TProbe* probe = TProbe::Make("value");
    TObjectDictionary* objects = TObjectDictionary::Create();
    objects->SetValue("p", probe);
    EXPECT_EQ(probe->GetRetainCount(), 2);
    EXPECT_TRUE(objects->ContainsObject(probe));
    TTypeArray* keys = objects->GetKeys();
    ASSERT_EQ(keys->Count(), 1);
    // The values are objects, but the keys remain platform strings, which is why they come back in
    // a value array.
    EXPECT_EQ(CFGetTypeID(static_cast<CFTypeRef>(keys->GetValue(0))), CFStringGetTypeID());
    TObjectArray* values = objects->GetValues();
    EXPECT_EQ(values->GetValue(0), probe);
    EXPECT_EQ(probe->GetRetainCount(), 3);

    // A pass holds the values as objects.
    ASSERT_TRUE(objects->Enumerate());
    EXPECT_EQ(objects->GetNextValue(), probe);
    EXPECT_EQ(probe->GetRetainCount(), 4);
    EXPECT_FALSE(objects->Enumerate());
    EXPECT_EQ(probe->GetRetainCount(), 3);

    TObjectDictionary* single = TObjectDictionary::DictionaryWithObject("only", probe);
    EXPECT_EQ(single->GetValue("only"), probe);
    // The second dictionary had brought the count to 4. Removing the entry makes it 3, and
    // draining the pool releases the value array and that dictionary, leaving the test's own
    // reference.
    objects->Remove("p");
    ASSERT_TRUE(Drain());   // the autoreleased keys, values and dictionary
    EXPECT_EQ(probe->GetRetainCount(), 1);
    objects->Release();

    int first = 1;
    int second = 2;
    // Holds addresses of local variables, which are handed back as they were stored. The variables
    // must outlive the dictionary's use of them.
    TReferenceDictionary* references = TReferenceDictionary::Create();
    references->SetValue("first", &first);
    references->SetValue("second", &second);
    std::vector<void*> walked;
    while (references->Enumerate())
        walked.push_back(references->GetNextValue());
    EXPECT_EQ(walked, (std::vector<void*>{&first, &second}));
    references->Release();
    probe->Release();
    EXPECT_TRUE(Contains(Log(), "dealloc:value"));
}

TEST(TDictionaryUnitTest, ConstructorsAndSave)
{
    // The base class has no platform dictionary: it reads as empty, a pass ends at once, and
    // writes are ignored. Its creation prints the one expected line.
    const std::string abstract = CaptureStdout([] {
        TDictionary* bare = TDictionary::Create();
        EXPECT_EQ(bare->CFType(), nullptr);
        EXPECT_EQ(bare->Count(), 0);
        EXPECT_FALSE(bare->Enumerate());
        bare->SetValue("k", CFSTR("v"));   // no dictionary: nothing happens
        bare->Release();
    });
    EXPECT_EQ(abstract, "Warning: allocated an abstract TDictionary.\n");

    NSDictionary* source = NSDictionary::dictionary({{"k"_ns, "v"_ns}});
    // The entries are copied into a dictionary of its own, so the later change to "k" must not
    // show in the source.
    TTypeDictionary* fromPlatform = TTypeDictionary::Create(static_cast<CFDictionaryRef>(source));
    EXPECT_EQ(fromPlatform->GetStringValue("k"), ShortString("v"));
    fromPlatform->SetStringValue("k", "changed");
    EXPECT_EQ(CFStringToShortString(static_cast<CFStringRef>(source->objectForKey("k"_ns))), ShortString("v"));

    // The casts give the null arguments their types, so that the overload taking callbacks is
    // chosen. A dictionary made without callbacks still finds its value by key.
    TTypeDictionary* custom = TTypeDictionary::Create(static_cast<const CFDictionaryKeyCallBacks*>(nullptr),
                                                      static_cast<const CFDictionaryValueCallBacks*>(nullptr));
    custom->SetIntegerValue("n", 5);
    EXPECT_EQ(custom->GetIntegerValue("n"), 5);

    const std::string folder = TestEnvironment::makeTemporaryFolder("dictionary");
    const std::string path = folder + "/saved.plist";
    // Save returns 0 on success. The file is then read back and compared as a whole with the
    // dictionary, which proves more than the return value does.
    EXPECT_EQ(fromPlatform->Save(NSString::stringWithUTF8String(path.c_str())), 0);
    auto* read = static_cast<NSDictionary*>(
        NSPropertyListReadFromFile(NSString::stringWithUTF8String(path.c_str()), kCFPropertyListImmutable));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEqual(fromPlatform->CFType()));
    // The folders in this path do not exist, so writing fails. The test asks just for a nonzero
    // result, whereas a null path must give exactly -1.
    EXPECT_NE(fromPlatform->Save(NSString::stringWithUTF8String((folder + "/no/such/x.plist").c_str())), 0);
    EXPECT_EQ(fromPlatform->Save(nullptr), -1);
    // The null object is not a property-list type, so this dictionary cannot be written and Save
    // returns -1, although the path itself is usable.
    custom->SetValue("unstorable", NSNull::null());
    EXPECT_EQ(custom->Save(NSString::stringWithUTF8String((folder + "/null.plist").c_str())), -1);
    custom->Release();
    fromPlatform->Release();
}
