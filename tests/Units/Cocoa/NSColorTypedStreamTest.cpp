/*
 * Builds archived colour streams byte by byte and checks which ones decode to a colour. Small
 * helpers each produce one piece of the stream, and concatenating header, object preamble, type
 * strings and values gives a whole archive. One test decodes accepted forms; the other damages a
 * good stream in one place at a time and expects nil. Because later pieces depend on the length of
 * earlier ones, the patched offsets hold only while the header and preamble keep their layout.
 */
#include "Units/Cocoa/NSColorTypedStream.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The left side is taken by value, so appending changes a copy and the shared constants stay
// intact.
Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

// A new shared string.
Bytes shared(const std::string& value)
{
    // The length is a single byte, so this helper suits only short strings; a size of 256 would
    // wrap to 0.
    return Bytes{0x84, uint8_t(value.size())} + text(value);
}

// Writes the float's bit pattern low byte first by shifting, so the result does not depend on the
// byte order of the machine. It is used with the "streamtyped" header, whose numbers are also low
// byte first.
Bytes floatValue(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return Bytes{0x83, uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

const Bytes kHeader = Bytes{0x04, 0x0B} + text("streamtyped") + Bytes{0x81, 0xE8, 0x03};
const Bytes kColorObject =
    shared("@") + Bytes{0x84, 0x84} + shared("NSColor") + Bytes{0x00, 0x84} + shared("NSObject") + Bytes{0x00, 0x85};

// The space number is written as one raw byte, so it has to stay in the small range that needs no
// tag in front. The four floats follow one shared type string.
Bytes rgbColor(uint8_t space, float red, float green, float blue, float alpha)
{
    return kHeader + kColorObject + shared("c") + Bytes{space} + shared("ffff") + floatValue(red) + floatValue(green) +
        floatValue(blue) + floatValue(alpha) + Bytes{0x86};
}

NSColor* decode(const Bytes& bytes)
{
    return NSColorTypedStream::colorWithData(NSData::dataWithBytes(bytes.data(), bytes.size()));
}

TEST(NSColorTypedStreamTest, ReadsColoursOfTheRGBAndWhiteSpaces)
{
    NSColor* calibrated = decode(rgbColor(1, 0.25F, 0.5F, 0.75F, 1.0F));
    ASSERT_NE(calibrated, nullptr);
    EXPECT_TRUE(calibrated->colorSpaceName()->isEqualToString(NSCalibratedRGBColorSpace));
    EXPECT_FLOAT_EQ(calibrated->redComponent(), 0.25F);
    EXPECT_FLOAT_EQ(calibrated->greenComponent(), 0.5F);
    EXPECT_FLOAT_EQ(calibrated->blueComponent(), 0.75F);
    EXPECT_FLOAT_EQ(calibrated->alphaComponent(), 1.0F);

    NSColor* device = decode(rgbColor(2, 1, 0, 0, 0.5F));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->colorSpaceName()->isEqualToString(NSDeviceRGBColorSpace));

    // Whole components written as small integers, as the writer shortens them.
    const Bytes white = kHeader + kColorObject + shared("c") + Bytes{0x03} + shared("ff") + Bytes{0x01, 0x00, 0x86};
    NSColor* level = decode(white);
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->colorSpaceName()->isEqualToString(NSCalibratedWhiteColorSpace));
    EXPECT_FLOAT_EQ(level->whiteComponent(), 1.0F);
    EXPECT_FLOAT_EQ(level->alphaComponent(), 0.0F);

    // The big-endian form of the same stream.
    Bytes big = Bytes{0x04, 0x0B} + text("typedstream") + Bytes{0x81, 0x03, 0xE8} + kColorObject + shared("c") +
        Bytes{0x04} + shared("ff") + Bytes{0x83, 0x3F, 0x00, 0x00, 0x00, 0x01, 0x86};
    // Here the float's bytes run high to low: 0x3F000000 is 0.5. The two bytes after 0x81 in the
    // header are swapped as well.
    NSColor* bigLevel = decode(big);
    ASSERT_NE(bigLevel, nullptr);
    EXPECT_FLOAT_EQ(bigLevel->whiteComponent(), 0.5F);

    // Out-of-range components are clamped.
    NSColor* bright = decode(rgbColor(1, 2.0F, -1.0F, 0.5F, 1.0F));
    ASSERT_NE(bright, nullptr);
    EXPECT_FLOAT_EQ(bright->redComponent(), 1.0F);
    EXPECT_FLOAT_EQ(bright->greenComponent(), 0.0F);
}

TEST(NSColorTypedStreamTest, RefusesEverythingButOneColour)
{
    const Bytes good = rgbColor(1, 1, 0, 0, 1);
    Bytes foreignClass = good;
    // The class name starts 7 bytes into the preamble: 3 for the shared "@", 2 for the tags after
    // it, and 2 for the name's own tag and length. "NSImage" is also 7 letters, so the length byte
    // stays right and only the name differs.
    std::memcpy(foreignClass.data() + kHeader.size() + 7, "NSImage", 7);
    // Cuts off the end marker and the last two bytes of alpha, so the stream stops in the middle
    // of a float.
    Bytes truncated(good.begin(), good.end() - 3);
    Bytes trailing = good + Bytes{0x00};
    // The length reads 0x7FFFFFFF with only seven bytes behind it, so it must be compared with
    // what is left before anything is read or allocated.
    Bytes hugeName = kHeader + shared("@") + Bytes{0x84, 0x84, 0x84, 0x82, 0xFF, 0xFF, 0xFF, 0x7F} + text("NSColor");
    Bytes negativeName = kHeader + shared("@") + Bytes{0x84, 0x84, 0x84, 0x81, 0x00, 0x80} + text("NSColor");
    // Refers to a string by number when only "@" has been stored so far.
    Bytes danglingReference = kHeader + shared("@") + Bytes{0x84, 0x84, 0x99, 0x00, 0x84} + shared("NSObject");
    Bytes cmyk = kHeader + kColorObject + shared("c") + Bytes{0x05} + shared("fffff") + Bytes{0, 0, 0, 0, 1, 0x86};
    Bytes wrongTypes = kHeader + kColorObject + shared("c") + Bytes{0x01} + shared("dddd") + Bytes{0, 0, 0, 1, 0x86};
    Bytes notANumber = rgbColor(1, NAN, 0, 0, 1);
    Bytes infinite = rgbColor(1, 0, INFINITY, 0, 1);
    Bytes badSignature = good;
    // Index 2 is the first letter of the signature, after the two leading bytes.
    badSignature[2] = 'x';
    Bytes otherSystem = good;
    // Index 14 follows 2 leading bytes, 11 signature letters and the 0x81 tag, so this changes the
    // low byte of the version.
    otherSystem[14] = 0xE9;
    Bytes nilObject = kHeader + shared("@") + Bytes{0x85};
    Bytes nestedObject = kHeader + kColorObject + shared("@") + Bytes{0x84, 0x84} + shared("NSColor") + Bytes{0x00};
    Bytes tagAsNumber = kHeader + kColorObject + shared("c") + Bytes{0x86};
    // Built from the decoder's own constant, so the row stays over the cap if the cap changes.
    Bytes oversized = good + Bytes(NSColorTypedStream::kMaximumLength, 0x00);

    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", kHeader},
        {"another class", foreignClass},
        {"truncated", truncated},
        {"bytes after the object", trailing},
        {"a huge string length", hugeName},
        {"a negative string length", negativeName},
        {"a reference to no string", danglingReference},
        {"a CMYK colour", cmyk},
        {"components of another type", wrongTypes},
        {"a component that is not a number", notANumber},
        {"an infinite component", infinite},
        {"another signature", badSignature},
        {"another system version", otherSystem},
        {"a nil root object", nilObject},
        {"an object inside the colour", nestedObject},
        {"a tag where a number belongs", tagAsNumber},
        {"more than the size cap", oversized},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode(row.bytes), nullptr);
    }
    EXPECT_EQ(NSColorTypedStream::colorWithData(nullptr), nullptr);
    // The unmodified stream still decodes, which shows that the refusals above come from the
    // changes made to it.
    EXPECT_NE(decode(good), nullptr);
}

}   // namespace
