/*
 * Checks how UUID objects are created, printed, parsed, compared and shared. Random identifiers
 * are tested for their version and variant bits and their text layout, while one fixed identifier
 * is taken from bytes to string and back in several spellings. Strings returned by the Create and
 * Copy calls are consumed by adoptStr, and owned UUIDs sit in CFRef. Constant UUIDs are compared
 * by pointer as well as by value.
 */
#include "Platform/CoreFoundation/CFUUID.h"

#include "Platform/CoreFoundation/NSString.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>

namespace {

// Takes over the caller's reference, so it fits only functions that return an owned string. Null
// becomes "(nil)", which makes a comparison fail with readable output instead of crashing.
std::string adoptStr(CFStringRef string)
{
    std::string text = string ? string->UTF8String() : "(nil)";
    if (string)
        CFRelease(string);
    return text;
}

TEST(CFUUIDTest, CreateMakesDistinctVersion4Identifiers)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        auto uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
        ASSERT_TRUE(uuid);
        CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
        // The upper half of byte 6 holds the version, so the byte lies between 0x40 and 0x4F.
        EXPECT_EQ(bytes.byte6 >> 4, 4);   // version
        EXPECT_EQ(bytes.byte8 & 0xC0, 0x80);   // RFC 4122 variant
        std::string text = adoptStr(CFUUIDCreateString(nullptr, uuid));
        ASSERT_EQ(text.size(), 36u);
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23. isxdigit also
        // accepts lowercase letters, hence the extra islower test.
        for (size_t p = 0; p < text.size(); ++p) {
            if (p == 8 || p == 13 || p == 18 || p == 23)
                EXPECT_EQ(text[p], '-');
            else
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[p])) && !std::islower(text[p])) << text;
        }
        // Bytes 0 to 5 and two dashes fill positions 0 to 13, so position 14 is the upper digit of
        // byte 6.
        EXPECT_EQ(text[14], '4');
        seen.insert(text);
    }
    // A repeated identifier would collapse in the set and leave fewer than 64.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(CFUUIDTest, BytesStringAndBackAgree)
{
    // Byte 6 is 0x12, which is not version 4, so this also shows that given bytes are kept as they
    // are and not stamped with a version.
    auto uuid = CFRef<CFUUIDRef>::adopt(CFUUIDCreateWithBytes(nullptr, 0x68, 0x75, 0x3A, 0x44, 0x4D, 0x6F, 0x12, 0x26,
                                                              0x9C, 0x60, 0x00, 0x50, 0xE4, 0xC0, 0x00, 0x67));
    EXPECT_EQ(adoptStr(CFUUIDCreateString(nullptr, uuid)), "68753A44-4D6F-1226-9C60-0050E4C00067");
    EXPECT_EQ(CFGetTypeID(uuid), CFUUIDGetTypeID());
    std::string description = adoptStr(CFCopyDescription(uuid));
    EXPECT_NE(description.find("68753A44-4D6F-1226-9C60-0050E4C00067"), std::string::npos) << description;

    CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
    EXPECT_EQ(bytes.byte0, 0x68);
    EXPECT_EQ(bytes.byte15, 0x67);
    auto fromBytes = CFRef<CFUUIDRef>::adopt(CFUUIDCreateFromUUIDBytes(nullptr, bytes));
    EXPECT_TRUE(CFEqual(fromBytes, uuid));
    // Equal objects must hash alike, or lookups in hashed collections would miss them.
    EXPECT_EQ(CFHash(fromBytes), CFHash(uuid));

    const char* forms[] = {"68753A44-4D6F-1226-9C60-0050E4C00067", "68753a44-4d6f-1226-9c60-0050e4c00067",
                           "{68753A44-4D6F-1226-9C60-0050E4C00067}"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        auto parsed = CFRef<CFUUIDRef>::adopt(CFUUIDCreateFromString(nullptr, NSString::stringWithUTF8String(form)));
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(CFEqual(parsed, uuid));
    }

    // This can't match by chance: a created UUID has version digit 4, the fixed one has 1.
    auto other = CFRef<CFUUIDRef>::adopt(CFUUIDCreate(nullptr));
    EXPECT_FALSE(CFEqual(other, uuid));
    // A string with the same characters is a different type and must not compare equal.
    EXPECT_FALSE(CFEqual(uuid, "68753A44-4D6F-1226-9C60-0050E4C00067"_cf));
}

TEST(CFUUIDTest, MalformedStringsGiveNil)
{
    // Each entry breaks one rule. Some have the wrong length, 35 or 37 characters, while others
    // keep all 36 but contain a G, a misplaced dash or spaces. The leading plus matters because
    // strtoul-style number parsing would accept it as a sign.
    const char* bad[] = {"",
                         "68753A44",
                         "68753A44-4D6F-1226-9C60-0050E4C0006",
                         "68753A44-4D6F-1226-9C60-0050E4C000677",
                         "68753A44-4D6F-1226-9C60-0050E4C0006G",
                         "68753A444D6F-1226-9C60-0050E4C00067-",
                         "68753A44 4D6F 1226 9C60 0050E4C00067",
                         "{68753A44-4D6F-1226-9C60-0050E4C00067",
                         "+8753A44-4D6F-1226-9C60-0050E4C00067"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CFUUIDCreateFromString(nullptr, NSString::stringWithUTF8String(text)), nullptr);
    }
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, nullptr), nullptr);
}

TEST(CFUUIDTest, ConstantUUIDsAreOneImmortalObjectPerValue)
{
    CFUUIDRef a = CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    CFUUIDRef b = CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    CFUUIDRef c = CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17);
    // Compares pointers: the same sixteen bytes must yield the same object, and a change in the
    // last byte a different one.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a->isImmortal());
    CFRelease(a);   // ignored
    // The object is still usable after the release above. The bytes print in hexadecimal, so 10
    // appears as 0A and 16 as 10.
    EXPECT_EQ(adoptStr(CFUUIDCreateString(nullptr, a)), "01020304-0506-0708-090A-0B0C0D0E0F10");
    auto made =
        CFRef<CFUUIDRef>::adopt(CFUUIDCreateWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    EXPECT_TRUE(CFEqual(made, a));
}

}   // namespace
