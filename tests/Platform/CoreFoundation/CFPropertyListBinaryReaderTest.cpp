// Binary property lists that are hostile or odd: keys holding U+0000, nesting
// far past the limit, objects referred to from many places, cycles, and
// tables that point outside the file.
#include "Platform/CoreFoundation/CFPropertyList.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSString.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes a binary list from encoded objects; references are object numbers
// of `kReferenceSize` bytes, offsets 8 bytes each.
class BinaryList {
public:
    // Four bytes are needed because the deepest tower has 90,001 objects, more than two-byte
    // references can number.
    static constexpr size_t kReferenceSize = 4;

    // Returns the position in the list, which is the number that other objects use as a reference.
    // Nothing is checked, so a test can also add encodings that are malformed.
    size_t add(std::string encoded)
    {
        m_objects.push_back(std::move(encoded));
        return m_objects.size() - 1;
    }
    // Marker 0x10 announces an integer of one byte, which follows it.
    size_t integer(uint8_t value) { return add(std::string{'\x10', static_cast<char>(value)}); }
    size_t ascii(const std::string& text) { return add(marker(0x50, text.size()) + text); }
    // The items are object numbers and may be out of range; the test for malformed tables relies
    // on that.
    size_t array(const std::vector<size_t>& items)
    {
        std::string encoded = marker(0xA0, items.size());
        for (size_t item : items)
            encoded += reference(item);
        return add(encoded);
    }
    // The format wants all key references first and then all value references, not alternating
    // pairs. Only the number of keys is written, so both vectors need the same length.
    size_t dictionary(const std::vector<size_t>& keys, const std::vector<size_t>& values)
    {
        std::string encoded = marker(0xD0, keys.size());
        for (size_t key : keys)
            encoded += reference(key);
        for (size_t value : values)
            encoded += reference(value);
        return add(encoded);
    }

    // Lays out the header, the objects, the offset table and a trailer of 32 bytes. The given
    // object number becomes the top of the list.
    std::string bytes(size_t top) const
    {
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const std::string& object : m_objects) {
            // Noted before the object is appended, so it is the object's first byte; object 0
            // starts at 8, right behind the header.
            offsets.push_back(out.size());
            out += object;
        }
        uint64_t table = out.size();
        for (uint64_t offset : offsets)
            out += bigEndian(offset, 8);
        // The trailer begins with six zero bytes, then the offset size at byte 6 and the reference
        // size at byte 7. Three eight-byte fields follow: object count at 8, top object at 16,
        // table position at 24.
        out += std::string(6, '\0') + '\x08' + static_cast<char>(kReferenceSize);
        out += bigEndian(m_objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }

    // Fills from the last byte backwards, lowest byte first: 258 in four bytes gives 00 00 01 02.
    // Bits that do not fit into the size are dropped.
    static std::string bigEndian(uint64_t value, size_t size)
    {
        std::string out(size, '\0');
        for (size_t i = size; i-- > 0; value >>= 8)
            out[i] = static_cast<char>(value & 0xFF);
        return out;
    }

private:
    // A count below 15 sits in the low half of the marker byte, so a string of one character gets
    // 0x51. Otherwise the low half is 0x0F and the count follows as an integer object: 0x13 and
    // eight bytes.
    static std::string marker(unsigned type, size_t count)
    {
        if (count < 15)
            return std::string(1, static_cast<char>(type | count));
        return std::string(1, static_cast<char>(type | 0x0F)) + '\x13' + bigEndian(count, 8);
    }
    static std::string reference(size_t object) { return bigEndian(object, kReferenceSize); }

    std::vector<std::string> m_objects;
};

NSData* dataOf(const std::string& bytes)
{
    // The length is passed along because the bytes contain zeros and cannot be treated as a C
    // string.
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

// On failure the value is empty and the code is that of the error; on success the code stays 0.
struct Read {
    CFRef<CFPropertyListRef> value;
    CFIndex code = 0;
};

Read read(const std::string& bytes, CFOptionFlags options = kCFPropertyListImmutable)
{
    Read result;
    CFErrorRef error = nullptr;
    result.value =
        CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateWithData(nullptr, dataOf(bytes), options, nullptr, &error));
    // Checked on every read: a missing value must come with an error, and a value without one.
    EXPECT_EQ(!result.value, error != nullptr);
    if (error) {
        EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), "NSCocoaErrorDomain"_cf));
        result.code = CFErrorGetCode(error);
        // The error is handed over owned, unlike its domain, so it is released here once the code
        // has been taken out.
        CFRelease(error);
    }
    return result;
}

const CFOptionFlags kEveryMutability[] = {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                          kCFPropertyListMutableContainersAndLeaves};

// A tower of `levels` arrays, one inside the other, with a number at the bottom.
std::string tower(int levels)
{
    // For two levels: object 0 is the number, object 1 an array holding 0, object 2 an array
    // holding 1, and 2 is the top. Built in a loop, so the height does not use up the test's own
    // stack.
    BinaryList list;
    size_t inner = list.integer(1);
    for (int i = 0; i < levels; ++i)
        inner = list.array({inner});
    return list.bytes(inner);
}

TEST(CFPropertyListBinaryReaderTest, KeysHoldingNulRead)
{
    // {"a\0b" = "value"; "\0z" = 1}: the first key ASCII, the second UTF-16.
    std::string bytes = TestEnvironment::readFile(TestEnvironment::fixturePath("plist/nul-key.bplist"));
    // Without this check an unreadable fixture would look like a failure of the reader.
    ASSERT_FALSE(bytes.empty());
    for (CFOptionFlags options : kEveryMutability) {
        SCOPED_TRACE(options);
        Read result = read(bytes, options);
        ASSERT_TRUE(result.value);
        auto* dictionary = static_cast<const NSDictionary*>(result.value.get());
        ASSERT_EQ(dictionary->count(), 2u);
        // The explicit length is needed: taken as a C string, the text would end at its zero
        // character and the key would be just "a".
        NSString* first = new NSString(QString::fromUtf8("a\0b", 3));
        NSString* second = new NSString(QString::fromUtf8("\0z", 2));
        EXPECT_TRUE(CFEqual(dictionary->objectForKey(first), "value"_cf));
        EXPECT_TRUE(CFEqual(dictionary->objectForKey(second), NSNumber::numberWithInt(1)));
        // Created with new, so released by hand. The lookups above must come first.
        first->release();
        second->release();

        // The keys survive a round trip through XML.
        auto xml = CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, dictionary));
        ASSERT_TRUE(xml);
        auto back = CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateWithData(nullptr, xml, 0, nullptr, nullptr));
        EXPECT_TRUE(CFEqual(back, dictionary));
    }
}

TEST(CFPropertyListBinaryReaderTest, NestingPastTheLimitIsRefused)
{
    // At the limit the list reads, and every walk over it works (they recurse);
    // one level more and 90,000 levels are refused alike.
    Read deepest = read(tower(kCFPropertyListMaxDepth), kCFPropertyListMutableContainersAndLeaves);
    ASSERT_TRUE(deepest.value);
    auto xml = CFRef<CFDataRef>::adopt(CFPropertyListCreateXMLData(nullptr, deepest.value));
    ASSERT_TRUE(xml);
    auto back = CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateWithData(nullptr, xml, 0, nullptr, nullptr));
    EXPECT_TRUE(CFEqual(back, deepest.value));
    auto copy = CFRef<CFPropertyListRef>::adopt(CFPropertyListCreateDeepCopy(nullptr, back, 0));
    EXPECT_EQ(CFHash(copy), CFHash(deepest.value));
    // The text itself does not matter; producing it sends another recursive walk down the full
    // depth.
    CFRelease(CFCopyDescription(copy));
    for (int levels : {kCFPropertyListMaxDepth + 1, 90000}) {
        SCOPED_TRACE(levels);
        std::string bytes = tower(levels);
        for (CFOptionFlags options : kEveryMutability) {
            Read result = read(bytes, options);
            EXPECT_FALSE(result.value);
            EXPECT_EQ(result.code, kCFPropertyListReadCorruptError);
        }
    }
}

// `levels` arrays, each [x, x] of the one below, over a string: 2^(levels + 1) - 1 values expanded.
std::string doubling(int levels)
{
    // Each level adds one object but doubles the values: one level gives 3 values (array, leaf,
    // leaf), two levels give 7. The file grows slowly while its expansion explodes.
    BinaryList list;
    size_t inner = list.ascii("leaf");
    for (int i = 0; i < levels; ++i)
        inner = list.array({inner, inner});
    return list.bytes(inner);
}

TEST(CFPropertyListBinaryReaderTest, ReferencesThatExpandTooFarAreRefused)
{
    // Under 1 KB a list may stand for 8,192 values beyond the references it spells out.
    ASSERT_LT(doubling(13).size(), 1024u);
    // Twelve levels expand to 8,191 values and thirteen to 16,383, so these two calls lie on
    // either side of the allowance.
    EXPECT_TRUE(read(doubling(12), kCFPropertyListMutableContainers).value);
    EXPECT_FALSE(read(doubling(13), kCFPropertyListMutableContainers).value);

    // 131 bytes: 22 arrays, each [x, x] of the one below: four million values expanded.
    std::string bytes = TestEnvironment::readFile(TestEnvironment::fixturePath("plist/shared-references.bplist"));
    // Pins the fixture's size, since the point is that so few bytes ask for so much.
    ASSERT_EQ(bytes.size(), 131u);
    for (CFOptionFlags options : kEveryMutability) {
        SCOPED_TRACE(options);
        Read result = read(bytes, options);
        EXPECT_FALSE(result.value);
        EXPECT_EQ(result.code, kCFPropertyListReadCorruptError);
    }
}

TEST(CFPropertyListBinaryReaderTest, RepeatedObjectsAreSharedWhileImmutable)
{
    // Ten levels of [x, x] over a string: 2,047 values expanded.
    std::string bytes = doubling(10);

    // Returns the first two items as plain references, so they can be compared by address as well
    // as by value.
    auto pair = [](CFTypeRef array) {
        auto* items = static_cast<const NSArray*>(array);
        return std::pair(static_cast<CFTypeRef>(items->objectAtIndex(0)),
                         static_cast<CFTypeRef>(items->objectAtIndex(1)));
    };
    Read immutable = read(bytes);
    ASSERT_TRUE(immutable.value);
    auto [left, right] = pair(immutable.value);
    EXPECT_EQ(left, right);   // the one object, twice

    for (CFOptionFlags options : {kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
        SCOPED_TRACE(options);
        Read result = read(bytes, options);
        ASSERT_TRUE(result.value);
        // Sharing or not must be invisible in the value: the expanded list equals the shared one.
        EXPECT_TRUE(CFEqual(result.value, immutable.value));
        auto [first, second] = pair(result.value);
        ASSERT_NE(first, second);   // containers of their own, so a change stays in its place
        // Only this array grows to three items. The count of 2 below shows that its twin did not
        // change with it.
        CFArrayAppendValue(static_cast<NSMutableArray*>(const_cast<NSObject*>(first)), "added"_cf);
        EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(second)), 2);
        // Leaves are shared unless they are mutable too.
        CFTypeRef bottom = first;
        CFTypeRef other = second;
        // Descends both sides in step, through the first item of each array, until they reach the
        // string. The item appended above is last in its array and does not affect this path.
        while (CFGetTypeID(bottom) == CFArrayGetTypeID()) {
            bottom = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(bottom), 0));
            other = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(other), 0));
        }
        // With mutable containers alone both paths end at the same string object; with mutable
        // leaves each has one of its own.
        EXPECT_EQ(bottom == other, options == kCFPropertyListMutableContainers);
    }
}

TEST(CFPropertyListBinaryReaderTest, MalformedTablesGiveNil)
{
    // The key is object 0, the number 1 and the dictionary 2, so three objects exist and the
    // highest valid number is 2.
    BinaryList good;
    size_t key = good.ascii("k");
    size_t top = good.dictionary({key}, {good.integer(7)});
    std::string bytes = good.bytes(top);
    // The unchanged bytes have to read, so that each trailer case below fails because of its one
    // altered field.
    ASSERT_TRUE(read(bytes).value);

    // Overwrites one field within the last 32 bytes and leaves the length as it was; the position
    // counts from the start of the trailer, laid out as in bytes().
    auto withTrailer = [&](size_t at, const std::string& field) {
        std::string changed = bytes;
        changed.replace(changed.size() - 32 + at, field.size(), field);
        return changed;
    };
    BinaryList cycle;
    // Marker 0xA1 is an array of one item, and its reference 0 is the array's own number.
    cycle.add(std::string("\xA1") + BinaryList::bigEndian(0, BinaryList::kReferenceSize));   // [itself]
    BinaryList numberKey;
    size_t one = numberKey.integer(1);
    BinaryList containerKey;
    size_t empty = containerKey.array({});
    BinaryList outside;
    // The list has one object, number 0, so a reference to 5 has no entry in the offset table.
    outside.array({5});
    BinaryList nullObject;
    nullObject.add(std::string(1, '\0'));
    BinaryList longString;
    // A string that claims the largest possible length but has three characters. Adding such a
    // length to a position wraps around, so a simple sum could look as if it were in bounds.
    longString.add(std::string("\x5F\x13") + BinaryList::bigEndian(UINT64_MAX, 8) + "abc");
    struct Case {
        const char* name;
        std::string bytes;
    };
    // For "top outside", 3 is one past the last object. For "table in the header", position 2 lies
    // within the eight bytes of "bplist00". The number and container keys are dictionaries whose
    // single key is valid as an object but is not a string.
    const Case cases[] = {
        {"too short", "bplist00"},
        {"zero reference size", withTrailer(7, std::string(1, '\0'))},
        {"offset size 9", withTrailer(6, "\x09")},
        {"no objects", withTrailer(8, BinaryList::bigEndian(0, 8))},
        {"huge object count", withTrailer(8, BinaryList::bigEndian(UINT64_MAX, 8))},
        {"top outside", withTrailer(16, BinaryList::bigEndian(3, 8))},
        {"table outside", withTrailer(24, BinaryList::bigEndian(UINT64_MAX - 4, 8))},
        {"table in the header", withTrailer(24, BinaryList::bigEndian(2, 8))},
        {"cycle", cycle.bytes(0)},
        {"number key", numberKey.bytes(numberKey.dictionary({one}, {one}))},
        {"container key", containerKey.bytes(containerKey.dictionary({empty}, {empty}))},
        {"reference outside", outside.bytes(0)},
        {"null object", nullObject.bytes(0)},
        {"length past the end", longString.bytes(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The choice of mutability must not matter: each case is refused with the same code under
        // all three.
        for (CFOptionFlags options : kEveryMutability) {
            Read result = read(c.bytes, options);
            EXPECT_FALSE(result.value);
            EXPECT_EQ(result.code, kCFPropertyListReadCorruptError);
        }
    }
}

}   // namespace
