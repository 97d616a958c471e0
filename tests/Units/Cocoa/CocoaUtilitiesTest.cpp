/*
 * Exercises the autorelease pool brackets, the array cast, file attribute lookup and suffix
 * trimming. The pool tests watch an object's retain count: a pending autorelease leaves it at 2,
 * and draining the pool brings it back to 1. The remaining tests compare results for ordinary
 * input and for nil, missing or unmatched input.
 */
#include "Units/Cocoa/CocoaUtilities.h"

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/Foundation/NSFileManager.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

// Takes a std::string, which must not be built from a null pointer, so the tests pass nullptr
// straight to the function where they want nil.
NSString* Str(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

}   // namespace

TEST(CocoaUtilitiesTest, SharedPoolNestsAndDrainsAtTheOutermostClose)
{
    CocoaUtilities::ClosePool();   // nothing open: nothing happens
    EXPECT_FALSE(CocoaUtilities::IsPoolOpen());

    // Starts at a count of 1. The retain below makes it 2, and the autorelease defers the matching
    // release to the drain, so the test still owns the object afterwards.
    NSObject* object = new NSObject;
    CocoaUtilities::OpenPool();
    CocoaUtilities::OpenPool();
    object->retain();
    object->autorelease();
    CocoaUtilities::ClosePool();
    EXPECT_TRUE(CocoaUtilities::IsPoolOpen());
    EXPECT_EQ(object->retainCount(), 2u) << "an inner close only counts";
    CocoaUtilities::ClosePool();
    EXPECT_FALSE(CocoaUtilities::IsPoolOpen());
    EXPECT_EQ(object->retainCount(), 1u) << "the outermost close releases the pool";
    // One close too many must leave the pool closed, and the object must not be released a second
    // time.
    CocoaUtilities::ClosePool();
    EXPECT_FALSE(CocoaUtilities::IsPoolOpen());
    object->release();
}

TEST(CocoaUtilitiesTest, PoolVariableBracketsCreateNothing)
{
    NSObject* object = new NSObject;
    {
        // Gives the autorelease below a pool to land in. It drains at the closing brace, which is
        // why the count is checked again after the block.
        NSAutoreleaseScope outer;
        // Starts as a non-null address that is no pool at all, so finding nullptr afterwards
        // proves that OpenPool wrote to the variable. It is not used as a pool before that.
        NSAutoreleasePool* pool = reinterpret_cast<NSAutoreleasePool*>(object);
        const size_t depth = NSAutoreleasePool::depth();
        CocoaUtilities::OpenPool(pool);
        EXPECT_EQ(pool, nullptr);
        EXPECT_EQ(NSAutoreleasePool::depth(), depth);
        object->retain();
        object->autorelease();
        CocoaUtilities::ClosePool(pool);
        EXPECT_EQ(object->retainCount(), 2u) << "the object stays in the thread's current pool";
    }
    EXPECT_EQ(object->retainCount(), 1u);
    object->release();
}

TEST(CocoaUtilitiesTest, ArrayCfTypeIsTheArrayItself)
{
    NSArray* array = NSArray::arrayWithObject("x"_ns);
    // The two pointers have different static types, so they are compared as plain addresses.
    EXPECT_EQ(static_cast<const void*>(NSArrayUtilities::cfType(array)), static_cast<const void*>(array));
    EXPECT_EQ(NSArrayUtilities::cfType(nullptr), nullptr);
}

TEST(CocoaUtilitiesTest, FileAttributeReadsOneEntry)
{
    const std::string folder = TestEnvironment::makeTemporaryFolder("attr");
    const std::string file = folder + "/note.txt";
    // The temporary stream closes at the end of this statement, so the five bytes are written out
    // before the size is read.
    std::ofstream(file) << "hello";

    id date = NSStringPathUtilities::fileAttribute(Str(file), NSFileModificationDate);
    ASSERT_NE(date, nullptr);
    ASSERT_TRUE(date->isKindOfClass(NSDate::classObject()));
    // The allowance of 60 seconds either way keeps a slow run or a coarse file time from failing
    // the test.
    EXPECT_LT(std::abs(static_cast<NSDate*>(date)->timeIntervalSinceNow()), 60.0);

    id size = NSStringPathUtilities::fileAttribute(Str(file), NSFileSize);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(static_cast<NSNumber*>(size)->longLongValue(), 5);

    // A missing file, an unknown attribute and a nil path all give nullptr.
    EXPECT_EQ(NSStringPathUtilities::fileAttribute(Str(folder + "/missing"), NSFileModificationDate), nullptr);
    EXPECT_EQ(NSStringPathUtilities::fileAttribute(Str(file), "NoSuchAttribute"_ns), nullptr);
    EXPECT_EQ(NSStringPathUtilities::fileAttribute(nullptr, NSFileModificationDate), nullptr);
}

TEST(CocoaUtilitiesTest, StringByTrimmingSuffix)
{
    struct Case {
        const char* text;
        const char* suffix;
        const char* expected;
    };
    // The accented letter is two bytes in UTF-8, C3 A9, and is removed whole to leave "caf".
    const Case cases[] = {
        {"/tmp/watched/", "/", "/tmp/watched"},
        {"/tmp/watched//", "/", "/tmp/watched/"},   // one occurrence only
        {"/tmp/watched", "/", "/tmp/watched"},
        {"report.txt", ".txt", "report"},
        {".txt", ".txt", ""},
        {"", "/", ""},
        {"caf\xC3\xA9", "\xC3\xA9", "caf"},
        {"Report.TXT", ".txt", "Report.TXT"},   // literal, case-sensitive
        {"text", "", "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " - " + c.suffix);
        NSString* result = NSStringUtilities::stringByTrimmingSuffix(Str(c.text), Str(c.suffix));
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result->UTF8String(), c.expected);
    }

    // Compares pointers, not text: with nothing to trim, no new string is made.
    NSString* unchanged = Str("folder");
    EXPECT_EQ(NSStringUtilities::stringByTrimmingSuffix(unchanged, "/"_ns), unchanged) << "the receiver itself";
    EXPECT_EQ(NSStringUtilities::stringByTrimmingSuffix(nullptr, "/"_ns), nullptr);
}
