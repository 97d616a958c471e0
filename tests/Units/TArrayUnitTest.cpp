/*
 * Exercises the array classes through their public calls, with strings, numbers and data as
 * elements of value arrays, probes as elements of object arrays, and bare addresses as elements of
 * reference arrays. Small builders make the arrays and two readers flatten them to text, so that
 * most order checks are one comparison. Several tests follow retain counts and the shared log of
 * deallocations, which must be cleared before probes whose end is checked are made. Arrays from
 * Create or Copy are released by the test, while autoreleased ones last until Drain.
 */
#include "Units/TArrayUnit.h"

#include "ObjectModelTestSupport.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/CFURL.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Units/TArchiverUnit.h"
#include "Units/Utilities/CFUtilities.h"
#include "Units/Utilities/ToolboxAll.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ObjectModelTest;
using CFUtilities::CFSTR;
using testing::HasSubstr;

namespace {

// The tags of an object array's probes, in order.
std::vector<std::string> tags(TArray* array)
{
    std::vector<std::string> result;
    for (TProbe* probe : array->Elements<TProbe>())
        result.push_back(probe->tag);
    return result;
}

// The texts of a value array's strings, in order.
std::vector<std::string> texts(TTypeArray* array)
{
    // An element that is no string yields an empty text instead of being skipped, so positions in
    // the result match positions in the array.
    std::vector<std::string> result;
    for (SInt32 i = 0; i < array->Count(); ++i)
        result.push_back(array->GetStringValue(i).str());
    return result;
}

// Makes one string element per character, so "abc" becomes three elements. The caller owns the
// array and must release it.
TTypeArray* lettersArray(const char* letters)
{
    TTypeArray* array = TTypeArray::Create();
    for (const char* c = letters; *c; ++c)
        array->AppendStringValue(ShortString(c, 1));
    return array;
}

// The caller owns the array, and the array owns the probes: each probe's creation reference is
// dropped once the array has retained it, which leaves a count of 1. The reorder test depends on
// that number.
TObjectArray* probesArray(std::initializer_list<const char*> names)
{
    TObjectArray* array = TObjectArray::Create();
    for (const char* name : names) {
        TProbe* probe = TProbe::Make(name);
        array->AppendValue(probe);
        probe->Release();
    }
    return array;
}

// Orders probes by their number, highest first.
class TRankedArray : public TObjectArray {
    T_CLASS(TRankedArray, TObjectArray)
public:
    SInt32 HandleSort(const void* value1, const void* value2) override
    {
        // A positive result puts value1 after value2. For 2 and 9 the result is 9 - 2 = 7, so 2
        // goes behind 9. The numbers must be small enough for the difference to fit in SInt32.
        return static_cast<const TProbe*>(value2)->number - static_cast<const TProbe*>(value1)->number;
    }
};

}   // namespace

// ForIndex is called on the class, not on an array: it tells the position of whichever enumerator
// moved last, in any loop. Code that needs its own index must read it before starting a nested
// loop.
TEST(TArrayUnitTest, ForInLoopsAndTheSharedPosition)
{
    TTypeArray* empty = TTypeArray::Create();
    int steps = 0;
    for (void* element : *empty) {
        (void)element;
        ++steps;
    }
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(TArray::ForIndex(), 0);   // position 1 minus 1, not -1

    // The failing last step counts too. After "xyz" the position is 4, so ForIndex gives 4 - 1 =
    // 3. The outer enumerator keeps its own position, which is why its second step reports 1 and
    // not 4.
    TTypeArray* outer = lettersArray("ab");
    TTypeArray* inner = lettersArray("xyz");
    std::vector<SInt32> seen;
    for (void* element : *outer) {
        (void)element;
        seen.push_back(TArray::ForIndex());
        for (void* nested : *inner)
            (void)nested;
        seen.push_back(TArray::ForIndex());   // the inner loop advanced last
    }
    EXPECT_EQ(seen, (std::vector<SInt32>{0, 3, 1, 3}));

    // Elements appended during the loop are delivered too.
    std::string walked;
    for (const NSObject* value : outer->Elements<const NSObject>()) {
        walked += CFStringToShortString(static_cast<CFStringRef>(value)).str();
        // The limit of 4 is what ends the loop, since the end is checked against the growing
        // array. The count goes from 2 to 3 at "a" and to 4 at "b"; the two added elements are
        // then walked without adding more.
        if (outer->Count() < 4)
            outer->AppendStringValue("+");
    }
    EXPECT_EQ(walked, "ab++");

    // Driving the enumerator by hand shows the order a loop uses: MoveNext first, then Current.
    // Reset goes back to before the first element, position 0, so ForIndex gives 0 - 1 = -1.
    TArrayEnumerator enumerator = outer->GetEnumerator();
    ASSERT_TRUE(enumerator.MoveNext());
    EXPECT_EQ(enumerator.Current(), outer->GetValue(0));
    enumerator.Reset();
    EXPECT_EQ(TArray::ForIndex(), -1);
    empty->Release();
    outer->Release();
    inner->Release();
}

// Reads with a bad index or a mismatched type must return a fallback value and never throw. The
// elements sit at fixed indexes 0 to 5 that the table below refers to, so adding one in between
// shifts its rows.
TEST(TArrayUnitTest, ReadsOutOfRangeAreSoft)
{
    TTypeArray* array = TTypeArray::Create();
    array->AppendValue(NSNumber::numberWithDouble(2.5));
    array->AppendValue(NSNumber::numberWithDouble(3.0));
    array->AppendIntegerValue(0);
    array->AppendStringValue("text");
    array->AppendBooleanValue(false);
    array->AppendDataValue(4, "abcd");

    EXPECT_EQ(array->GetValue(-1), nullptr);
    EXPECT_EQ(array->GetValue(array->Count()), nullptr);
    struct Case {
        SInt32 index;
        SInt32 integer;
        bool flag;
        const char* text;
    };
    // Two fallbacks are told apart: an integer read gives -1 when there is no element and 0 when
    // the element does not convert. 2.5 gives 0 because it is not whole, while 3.0 gives 3. As a
    // flag, each element present counts as true except the boolean false, so even the integer 0 at
    // index 2 is true.
    const Case cases[] = {
        {-1, -1, false, ""}, {6, -1, false, ""},   {0, 0, true, ""},  {1, 3, true, ""},
        {2, 0, true, ""},    {3, 0, true, "text"}, {4, 0, false, ""}, {5, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(array->GetIntegerValue(c.index), c.integer);
        EXPECT_EQ(array->GetBooleanValue(c.index), c.flag);
        EXPECT_EQ(array->GetStringValue(c.index), ShortString(c.text));
    }

    // Four bytes are stored at index 5. A buffer of four takes them, while a buffer of two is
    // refused as a whole and keeps its dashes, so there is no partial copy.
    char four[4];
    char two[2] = {'-', '-'};
    EXPECT_TRUE(array->GetDataValue(5, four, sizeof four));
    EXPECT_EQ(std::string(four, 4), "abcd");
    EXPECT_FALSE(array->GetDataValue(5, two, sizeof two));   // never past the buffer
    EXPECT_EQ(std::string(two, 2), "--");
    // Index 3 holds a string and index 9 holds nothing; both are refused in the same way as a
    // short buffer.
    EXPECT_FALSE(array->GetDataValue(3, four, sizeof four));
    EXPECT_FALSE(array->GetDataValue(9, four, sizeof four));

    EXPECT_EQ(array->GetFirstValue(), array->GetValue(0));
    EXPECT_EQ(array->GetLastValue(), array->GetValue(5));
    TTypeArray* none = TTypeArray::Create();
    EXPECT_EQ(none->GetFirstValue(), nullptr);
    EXPECT_EQ(none->GetLastValue(), nullptr);
    // Limit is the last valid index, one less than the count, so an empty array has -1.
    EXPECT_EQ(none->Limit(), -1);
    none->Release();
    array->Release();
}

TEST(TArrayUnitTest, SearchesUseEqualityButRemoveValueUsesIdentity)
{
    TTypeArray* array = TTypeArray::Create();
    // Both strings have the same text but must be different objects. If creation returned one
    // shared object, the identity checks further down would prove nothing, so the test stops
    // there.
    CFStringRef stored = CFStringCreateWithCString(nullptr, "same", kCFStringEncodingUTF8);
    CFStringRef equal = CFStringCreateWithCString(nullptr, "same", kCFStringEncodingUTF8);
    ASSERT_NE(stored, equal);
    array->AppendStringValue("other");
    array->AppendValue(stored);
    array->AppendValue(stored);
    // The array is "other", "same", "same": the search from the front finds index 1 and the one
    // from the back finds index 2, although the string searched for was never added.
    EXPECT_EQ(array->GetIndex(equal), 1);
    EXPECT_EQ(array->GetLastIndex(equal), 2);
    EXPECT_TRUE(array->ContainsValue(equal));
    EXPECT_EQ(array->CountValues(equal), 2);
    EXPECT_EQ(array->GetFirstIndex(nullptr), -1);
    EXPECT_FALSE(array->ContainsValue(nullptr));
    EXPECT_EQ(array->CountValues(nullptr), 0);

    // The cast chooses the overload that takes a value, since RemoveValue also accepts an index.
    // This address is not in the array, so the count stays 3 although an equal text is present.
    array->RemoveValue(static_cast<const void*>(equal));
    EXPECT_EQ(array->Count(), 3);
    // One call takes out one occurrence, not both: the count goes from 3 to 2.
    array->RemoveValue(static_cast<const void*>(stored));
    EXPECT_EQ(array->Count(), 2);
    EXPECT_EQ(array->GetIndex(CFSTR("other")), 0);
    CFRelease(stored);
    CFRelease(equal);
    array->Release();
}

// Mutators given nil or a bad index must leave the array as it was, without throwing. The second
// half chains valid changes, so each expected list depends on all the steps before it.
TEST(TArrayUnitTest, ChangesIgnoreNilAndIndexesOutOfRange)
{
    TTypeArray* array = lettersArray("abc");
    array->AppendValue(nullptr);
    array->InsertValue(1, nullptr);
    array->InsertValue(9, CFSTR("z"));
    // Index 3 equals the count. Replacing needs an existing element and is ignored there, whereas
    // inserting at the count is valid and appends, as the next block shows.
    array->ReplaceValue(3, CFSTR("z"));
    array->RemoveValue(-1);
    array->ExchangeValues(0, 7);
    EXPECT_EQ(texts(array), (std::vector<std::string>{"a", "b", "c"}));

    // Traced from "abc": "<abc", then "<abc>", then "<aBc>" since index 2 holds b, and the
    // exchange of both ends gives ">aBc<".
    array->PrependValue(CFSTR("<"));
    array->InsertValue(CFSTR(">"), array->Count());
    array->ReplaceValue(2, CFSTR("B"));
    array->ExchangeValues(0, 4);
    EXPECT_EQ(texts(array), (std::vector<std::string>{">", "a", "B", "c", "<"}));
    array->RemoveFirst();
    array->RemoveLast();
    array->Reverse();
    EXPECT_EQ(texts(array), (std::vector<std::string>{"c", "B", "a"}));
    // "mid" lands between c and B. The three inserts at 0 then push everything back, giving data,
    // true, 5, c, mid, B, a: the 5 ends at index 2 and "mid" at index 4.
    array->InsertStringValue(1, "mid");
    array->InsertIntegerValue(0, 5);
    array->InsertBooleanValue(0, true);
    array->InsertDataValue(0, 1, "d");
    EXPECT_EQ(array->Count(), 7);
    EXPECT_EQ(array->GetIntegerValue(2), 5);
    EXPECT_EQ(array->GetStringValue(4), ShortString("mid"));

    TTypeArray* more = lettersArray("xy");
    array->AppendArray(more);
    array->AppendArray(nullptr);
    TObjectArray* objects = probesArray({"p"});
    array->AppendArray(objects);   // TObjects are no property-list values
    objects->Release();
    EXPECT_EQ(array->GetStringValue(array->Limit()), ShortString("y"));
    array->RemoveAll();
    EXPECT_EQ(array->Count(), 0);
    // On an empty array both calls do nothing.
    array->RemoveFirst();
    array->RemoveLast();
    more->Release();
    array->Release();
}

TEST(TArrayUnitTest, ReorderMovesOneElementKeepingItsCount)
{
    struct Case {
        SInt32 from;
        SInt32 to;
        const char* expected;
    };
    // The second number is the index the element has after the move: taking a out of "abcd" leaves
    // "bcd", and index 2 then gives "bcad". The count itself, 4, is accepted and means the end,
    // like 3. Anything beyond it, or a negative source, changes nothing.
    const Case cases[] = {
        {0, 2, "bcad"}, {0, 3, "bcda"}, {0, 4, "bcda"}, {3, 0, "dabc"}, {1, 1, "abcd"}, {2, 9, "abcd"}, {-1, 0, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        TObjectArray* objects = probesArray({"a", "b", "c", "d"});
        // This is null for the row with source -1, hence the check before the count is read.
        auto* moved = static_cast<TProbe*>(objects->GetValue(c.from));
        objects->Reorder(c.from, c.to);
        std::string order;
        for (const std::string& tag : tags(objects))
            order += tag;
        EXPECT_EQ(order, c.expected);
        if (moved) {
            // The move takes the element out and puts it back. A count of 1 shows that it outlived
            // the gap and that no extra reference was left behind.
            EXPECT_EQ(moved->GetRetainCount(), 1);
        }
        objects->Release();

        TTypeArray* values = lettersArray("abcd");
        values->Reorder(c.from, c.to);
        std::string valueOrder;
        for (const std::string& text : texts(values))
            valueOrder += text;
        EXPECT_EQ(valueOrder, c.expected);
        values->Release();
    }

    // No reordering in the abstract base or in a reference array.
    TReferenceArray* references = TReferenceArray::Create();
    EXPECT_THROW(references->Reorder(0, 0), NSException);
    references->Release();
}

// Follows one probe's retain count through each holder. It starts at 1 for the test itself; every
// array that holds it adds one and gives it back on release.
TEST(TArrayUnitTest, ObjectArraysOwnTheirElements)
{
    Log().clear();
    TProbe* probe = TProbe::Make("held", 4);
    TObjectArray* objects = TObjectArray::Create();
    objects->AppendValue(probe);
    EXPECT_EQ(probe->GetRetainCount(), 2);

    // A value array made from an object array keeps the object callbacks.
    TTypeArray* shared = TTypeArray::Create(static_cast<const TArray*>(objects));
    EXPECT_EQ(probe->GetRetainCount(), 3);
    EXPECT_EQ(shared->GetStringValue(0), ShortString());   // not a CF value: left alone
    EXPECT_EQ(shared->GetIntegerValue(0), 0);
    shared->Release();
    EXPECT_EQ(probe->GetRetainCount(), 2);

    // A copy holds new copies, each with the array's reference only.
    auto* copy = static_cast<TObjectArray*>(objects->Copy());
    ASSERT_EQ(&copy->ClassRef(), &TObjectArray::Class());
    ASSERT_EQ(copy->Count(), 1);
    auto* copied = static_cast<TProbe*>(copy->GetValue(0));
    EXPECT_NE(copied, probe);
    EXPECT_EQ(copied->GetRetainCount(), 1);
    EXPECT_EQ(copied->tag, "held-copy");
    EXPECT_EQ(probe->GetRetainCount(), 2);
    copy->Release();
    EXPECT_TRUE(Contains(Log(), "dealloc:held-copy"));

    // Shallow copies for value arrays; Transform of a value array to an object array holds nothing.
    TTypeArray* letters = lettersArray("ab");
    auto* lettersCopy = static_cast<TTypeArray*>(letters->Copy());
    // Equal addresses show that the copied value array shares its elements, whereas the object
    // array above made new ones.
    EXPECT_EQ(lettersCopy->GetValue(1), letters->GetValue(1));
    auto* transformed = static_cast<TObjectArray*>(TObjectUnit::Transform(letters, TObjectArray::Class()));
    EXPECT_EQ(transformed->Count(), 0);
    lettersCopy->Release();
    letters->Release();

    // The new probe's creation reference is given up through the array, which then is its sole
    // owner, so releasing the array deallocates it. The replaced probe loses the array's reference
    // and goes from 2 back to 1.
    objects->ReplaceValue(0, TProbe::Make("replacement"));
    static_cast<TProbe*>(objects->GetValue(0))->Release();
    EXPECT_EQ(probe->GetRetainCount(), 1);
    objects->Release();
    EXPECT_TRUE(Contains(Log(), "dealloc:replacement"));
    probe->Release();
    ASSERT_TRUE(Drain());
}

// Enumerate keeps its position inside the array, unlike the for-in enumerators. A call that
// returns false also rewinds, so a loop run to its end can be repeated at once, but one that is
// left early cannot.
TEST(TArrayUnitTest, InternalEnumerationPasses)
{
    TTypeArray* array = lettersArray("abc");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::string seen;
        while (array->Enumerate())
            seen += array->GetNextStringValue().str();
        EXPECT_EQ(seen, "abc");
        // With no pass under way the index is 0 - 1 in unsigned 32-bit arithmetic, which wraps to
        // 4294967295.
        EXPECT_EQ(array->GetEnumerationIndex(), 4294967295u);
    }

    // A pass broken off after two elements makes the next one start there.
    ASSERT_TRUE(array->Enumerate());
    ASSERT_TRUE(array->Enumerate());
    EXPECT_EQ(array->GetEnumerationIndex(), 1u);
    std::string rest;
    void* value = nullptr;
    while (array->Enumerate(value))
        rest += CFStringToShortString(static_cast<CFStringRef>(value)).str();
    EXPECT_EQ(rest, "c");
    // The pass above has already run out, so the reset finds the array at its start and the next
    // pass still delivers everything.
    array->ResetEnumeration();
    std::string again;
    while (array->Enumerate(value))
        again += CFStringToShortString(static_cast<CFStringRef>(value)).str();
    EXPECT_EQ(again, "abc");
    array->Release();
}

TEST(TArrayUnitTest, ArchivingSavesEveryElementWhateverAnEarlierPassLeft)
{
    RegisterTestClasses();
    TObjectArray* objects = probesArray({"a", "b", "c"});
    // Two steps leave the array's own position after "b". An archiver that continued from there
    // would save "c" alone.
    ASSERT_TRUE(objects->Enumerate());
    ASSERT_TRUE(objects->Enumerate());   // a pass stopped early
    TArchiver* archive = objects->CopyArchive();
    // Limit is the last index, so 2 stands for three child archives, one per probe.
    EXPECT_EQ(archive->Limit(), 2);
    auto* restored = static_cast<TObjectArray*>(TObjectUnit::AllocateFromArchive(archive));
    EXPECT_EQ(tags(restored), (std::vector<std::string>{"a", "b", "c"}));
    restored->Release();
    archive->Release();

    // Elements that refuse archiving leave no child archive.
    for (TProbe* probe : objects->Elements<TProbe>())
        probe->archivable = false;
    TArchiver* none = objects->CopyArchive();
    EXPECT_EQ(none->Limit(), -1);
    none->Release();
    objects->Release();

    TTypeArray* values = lettersArray("xy");
    TArchiver* valueArchive = values->CopyArchive();
    EXPECT_EQ(valueArchive->GetStringValue("system.class"), ShortString("TTypeArray"));
    // A value array goes into the archive as a whole: the archive refers to the very same platform
    // array, without child archives for the elements.
    EXPECT_EQ(valueArchive->GetIndexedObjects(), values->CFType());
    auto* valuesBack = static_cast<TTypeArray*>(TObjectUnit::AllocateFromArchive(valueArchive));
    EXPECT_EQ(texts(valuesBack), (std::vector<std::string>{"x", "y"}));
    valuesBack->Release();
    valueArchive->Release();
    values->Release();
}

TEST(TArrayUnitTest, Sorting)
{
    TRankedArray* ranked = TRankedArray::Create();
    for (SInt32 n : {2, 9, 4}) {
        // The tag repeats the number as text, so the sorted order can be read from the tags.
        TProbe* probe = TProbe::Make(std::to_string(n), n);
        ranked->AppendValue(probe);
        probe->Release();
    }
    ranked->Sort();
    EXPECT_EQ(tags(ranked), (std::vector<std::string>{"9", "4", "2"}));
    ranked->Release();

    TTypeArray* words = TTypeArray::Create();
    for (const char* word : {"pear", "Apple", "fig"})
        words->AppendStringValue(word);
    words->SortWithStrings();
    EXPECT_EQ(texts(words), (std::vector<std::string>{"Apple", "fig", "pear"}));
    // Swapping the arguments of the comparison turns ascending into descending order. The third
    // parameter is not used.
    words->Sort([](const void* a, const void* b, void*) {
        return CFStringCompare(static_cast<CFStringRef>(b), static_cast<CFStringRef>(a), kCFCompareCaseInsensitive);
    });
    EXPECT_EQ(texts(words), (std::vector<std::string>{"pear", "fig", "Apple"}));
    words->Release();

    TTypeArray* urls = TTypeArray::Create();
    // Added in descending order, so the check fails if the sort leaves them in place.
    urls->AppendValue(NSURL::URLWithString("https://b.example/"_ns));
    urls->AppendValue(NSURL::URLWithString("https://a.example/"_ns));
    urls->SortWithURLs();
    EXPECT_EQ(CFStringToShortString(CFURLGetString(static_cast<CFURLRef>(urls->GetValue(0)))),
              ShortString("https://a.example/"));
    urls->Release();
}

TEST(TArrayUnitTest, ConstructorsAndClassLevelOperations)
{
    // The base class has no platform array behind it: reads behave as if it were empty, and
    // reordering throws even so. The output is compared whole, so any further printed text would
    // fail the test.
    const std::string out = CaptureStdout([] {
        TArray* abstract = TArray::Create();
        EXPECT_EQ(abstract->CFType(), nullptr);
        EXPECT_FALSE(abstract->Enumerate());
        EXPECT_EQ(abstract->Count(), 0);
        EXPECT_THROW(abstract->Reorder(0, 0), NSException);
        abstract->Release();
    });
    EXPECT_EQ(out, "Warning: allocated an abstract TArray.\n");

    CFStringRef one = CFSTR("one");
    CFStringRef two = CFSTR("two");
    // The nil in the middle is skipped and leaves no gap, so two elements remain.
    TTypeArray* listed = TTypeArray::Create(TValueList{one, nullptr, two});
    EXPECT_EQ(texts(listed), (std::vector<std::string>{"one", "two"}));
    TTypeArray* fromPlatform = TTypeArray::Create(static_cast<CFArrayRef>(listed->CFType()));
    EXPECT_EQ(fromPlatform->Count(), 2);
    EXPECT_NE(fromPlatform->CFType(), listed->CFType());
    // The number is no element count: the array starts empty.
    TTypeArray* limited = TTypeArray::Create(SInt32{8});
    EXPECT_EQ(limited->Count(), 0);
    // The callbacks passed here replace the object ones. With those, adding the address of a plain
    // int would treat it as an object.
    TObjectArray* custom = TObjectArray::Create(&TArrayUnit::kReferenceArrayCallBacks);
    int marker = 0;
    custom->AppendValue(&marker);   // held as a raw pointer: no Retain
    EXPECT_EQ(custom->GetValue(0), &marker);

    // The class argument decides which kind of array is made. These three are autoreleased, so the
    // test must not release them; Drain at the end does.
    TArray* single = TArray::ArrayWithValue(TTypeArray::Class(), one);
    EXPECT_EQ(&single->ClassRef(), &TTypeArray::Class());
    EXPECT_TRUE(single->IsAutoreleasing());
    TArray* several = TArray::ArrayWithValues(TObjectArray::Class(), {});
    EXPECT_EQ(&several->ClassRef(), &TObjectArray::Class());
    TArray* copied = TArray::ArrayWithArray(TTypeArray::Class(), listed);
    EXPECT_EQ(copied->Count(), 2);

    custom->Release();
    limited->Release();
    fromPlatform->Release();
    listed->Release();
    ASSERT_TRUE(Drain());
}

TEST(TArrayUnitTest, DescriptionsAndShow)
{
    // The block must stay allocated until the description is made, since the text reports its
    // size. It is disposed of after the array that refers to it.
    Ptr block = ToolboxAll::NewPtr(16);
    TReferenceArray* references = TReferenceArray::Create();
    references->AppendValue(block);
    CFStringRef description = CFCopyDescription(references->CFType());
    EXPECT_THAT(std::string(description->UTF8String()), HasSubstr("pointer 16 bytes"));
    CFRelease(description);
    references->Release();
    ToolboxAll::DisposePtr(block);

    TObjectArray* objects = probesArray({"a", "b"});
    // The frame of the listing goes to standard output and the elements to standard error, so both
    // are captured. That is why the parentheses in the first text enclose nothing.
    testing::internal::CaptureStderr();
    const std::string out = CaptureStdout([&] { objects->Show(); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "2 values (\n    )\n");
    // The hexadecimal part is not fixed, so a pattern is used; it must match the whole text, which
    // also fixes the number of lines at two.
    EXPECT_THAT(err, testing::MatchesRegex("TProbe \\([0-9A-F]+\\) #1\nTProbe \\([0-9A-F]+\\) #1\n"));
    objects->Release();
}
