/*
 * Checks that integers stored under keys by the archiver come back unchanged from the unarchiver,
 * at the limits of their ranges too. The reader works on the values the archiver collected.
 */
#include "Platform/Foundation/NSCoder.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(NSCoderTest, KeyedValuesRoundTrip)
{
    NSKeyedArchiver* archiver = new NSKeyedArchiver;
    EXPECT_TRUE(archiver->allowsKeyedCoding());
    archiver->encodeInt32(INT32_MIN, "small"_ns);
    archiver->encodeInt64(INT64_MAX, "big"_ns);
    NSKeyedUnarchiver* reader = new NSKeyedUnarchiver(archiver->encodedValues());
    EXPECT_EQ(reader->decodeInt32ForKey("small"_ns), INT32_MIN);
    EXPECT_EQ(reader->decodeInt64ForKey("big"_ns), INT64_MAX);
    // A missing key decodes as 0, so only containsValueForKey() can tell it from a stored 0.
    EXPECT_EQ(reader->decodeInt64ForKey("missing"_ns), 0);
    EXPECT_TRUE(reader->containsValueForKey("big"_ns));
    EXPECT_FALSE(reader->containsValueForKey("missing"_ns));
    // An unarchiver only reads; encoding into it raises.
    EXPECT_THROW(reader->encodeInt32(1, "x"_ns), NSException);
    reader->release();
    archiver->release();

    NSKeyedUnarchiver* empty = new NSKeyedUnarchiver(nullptr);
    EXPECT_EQ(empty->decodeInt32ForKey("small"_ns), 0);
    empty->release();
}
