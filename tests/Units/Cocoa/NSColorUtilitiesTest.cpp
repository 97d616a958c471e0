/*
 * Checks how colours, fonts and shadows are turned into plain values and back. Colours become four
 * numbers and fonts a dictionary with name and size; both are rebuilt directly and again after
 * passing through an XML property list, as saved settings would be. Floats are compared exactly,
 * so a conversion that loses even the last bit fails. Malformed stored values must give nil and
 * not a guessed replacement.
 */
#include "Units/Cocoa/NSColorUtilities.h"

#include "Platform/AppKit/NSImage.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreFoundation/NSPropertyListSerialization.h"
#include "Units/Cocoa/NSFontUtilities.h"
#include "Units/Cocoa/NSShadowUtilities.h"

#include "TestEnvironment.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace ColorUtilities;

NSNumber* num(float value)
{
    return NSNumber::numberWithFloat(value);
}

// EXPECT_EQ on purpose: a tolerance would hide the rounding these tests look for.
void expectRecord(ATSURGBAlphaColor got, float r, float g, float b, float a)
{
    EXPECT_EQ(got.red, r);
    EXPECT_EQ(got.green, g);
    EXPECT_EQ(got.blue, b);
    EXPECT_EQ(got.alpha, a);
}

TEST(NSColorUtilitiesTest, ComponentsByFamily)
{
    struct Case {
        const char* name;
        NSColor* color;
        float r, g, b, a;
    };
    // White levels are repeated in all three channels. The black-space row expects the black
    // amount itself, 1 - 0.25 = 0.75, and not the white level it came from. Pattern, catalogue and
    // CMYK colours give four zeros, alpha included, so a caller cannot tell them from clear black
    // by the record alone.
    const Case cases[] = {
        {"calibrated white", NSColor::colorWithCalibratedWhite(0.5F, 0.8F), 0.5F, 0.5F, 0.5F, 0.8F},
        {"device white", NSColor::colorWithDeviceWhite(0.25F, 1), 0.25F, 0.25F, 0.25F, 1},
        {"black space", NSColor::colorWithCalibratedWhite(0.25F, 1)->colorUsingColorSpaceName(NSDeviceBlackColorSpace),
         0.75F, 0.75F, 0.75F, 1},
        {"device RGB", NSColor::colorWithDeviceRed(0.1F, 0.2F, 0.3F, 0.4F), 0.1F, 0.2F, 0.3F, 0.4F},
        {"pattern", NSColor::colorWithPatternImage(NSAutorelease(new NSImage(NSMakeSize(2, 2)))), 0, 0, 0, 0},
        {"catalogue", NSColor::controlColor(), 0, 0, 0, 0},
        {"CMYK", NSColor::colorWithDeviceCyan(0.1F, 0.2F, 0.3F, 0.4F, 1), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRecord(cgRGB(c.color), c.r, c.g, c.b, c.a);
        NSArray* value = components(c.color);
        // Even a family without usable components yields four entries, so the indexes below are
        // valid for every row.
        ASSERT_EQ(value->count(), 4u);
        EXPECT_EQ(static_cast<NSNumber*>(value->objectAtIndex(0))->floatValue(), c.r);
        EXPECT_EQ(static_cast<NSNumber*>(value->objectAtIndex(3))->floatValue(), c.a);
    }
    EXPECT_TRUE(isWhiteColorSpace(NSColor::colorWithDeviceWhite(1, 1)));
    EXPECT_TRUE(isRGBColorSpace(NSColor::colorWithDeviceRed(1, 1, 1, 1)));
    EXPECT_FALSE(isRGBColorSpace(NSColor::controlColor()));
    // The given opacity replaces the colour's own alpha of 1.
    expectRecord(cgRGBWithOpacity(NSColor::redColor(), 0.25F), 1, 0, 0, 0.25F);
}

TEST(NSColorUtilitiesTest, StoredValuesRoundTripBitExactlyAndMalformedOnesGiveNil)
{
    // Values that float rounding would show: each must come back as the very same float.
    const float samples[][4] = {{0.1F, 0.2F, 0.3F, 0.4F}, {1.0F / 3, 2.0F / 3, 1e-7F, 0.99999994F}, {0, 1, 0.5F, 1}};
    for (const auto& s : samples) {
        NSColor* device = NSColor::colorWithDeviceRed(s[0], s[1], s[2], s[3]);
        // Only the numbers are stored, not the colour space: a device colour comes back as a
        // calibrated one, and the comparison by components still treats the two as equal.
        NSColor* back = colorWithComponents(components(device));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->colorSpaceName()->isEqualToString(NSCalibratedRGBColorSpace));
        expectRecord(cgRGB(back), s[0], s[1], s[2], s[3]);
        EXPECT_TRUE(compareByRGBComponents(back, device));
        // Through a settings file as well: the property list keeps each float.
        NSData* stored = NSPropertyListSerialization::dataWithPropertyList(components(device),
                                                                           NSPropertyListXMLFormat_v1_0, 0, nullptr);
        ASSERT_NE(stored, nullptr);
        // The dynamic_cast turns a property list of another type into nil, which
        // colorWithComponents accepts and answers with nil.
        NSColor* read = colorWithComponents(
            dynamic_cast<NSArray*>(NSPropertyListSerialization::propertyListWithData(stored, 0, nullptr, nullptr)));
        ASSERT_NE(read, nullptr);
        expectRecord(cgRGB(read), s[0], s[1], s[2], s[3]);
    }
    // Five entries: the first four.
    NSColor* five =
        colorWithComponents(NSArray::arrayWithObjects({num(0.1F), num(0.2F), num(0.3F), num(0.4F), num(9)}));
    ASSERT_NE(five, nullptr);
    expectRecord(cgRGB(five), 0.1F, 0.2F, 0.3F, 0.4F);
    // Fewer entries, or something else than numbers: nil, so callers fall back.
    EXPECT_EQ(colorWithComponents(nullptr), nullptr);
    EXPECT_EQ(colorWithComponents(NSArray::array()), nullptr);
    EXPECT_EQ(colorWithComponents(NSArray::arrayWithObjects({num(1), num(0), num(0)})), nullptr);
    // The string "0" is not converted to a number; one entry of the wrong type spoils the whole
    // array.
    EXPECT_EQ(colorWithComponents(NSArray::arrayWithObjects({num(1), "0"_ns, num(0), num(1)})), nullptr);
}

TEST(NSColorUtilitiesTest, MakersAdjustingAndTheBrokenInversion)
{
    EXPECT_TRUE(colorWithRed(1, 0, 0, 1)->colorSpaceName()->isEqualToString(NSCalibratedRGBColorSpace));
    EXPECT_TRUE(NSColor::colorWithRed(1, 0, 0, 1)->colorSpaceName()->isEqualToString(NSCalibratedRGBColorSpace));
    expectRecord(cgRGB(colorWithCGRGB(ATSURGBAlphaColor{0.1F, 0.2F, 0.3F, 0.4F})), 0.1F, 0.2F, 0.3F, 0.4F);
    expectRecord(cgRGB(blackColorWithAlpha(0.5F)), 0, 0, 0, 0.5F);
    expectRecord(cgRGB(whiteColorWithAlpha(0.5F)), 1, 1, 1, 0.5F);
    NSColor* adjusted = colorWithAdjustedRGBValues(NSColor::colorWithCalibratedRed(0.9F, 0.5F, 0.1F, 1), 0.2F);
    // The amount is added to red, green and blue but not to alpha, and the sums are not clamped:
    // red is expected at 0.9 + 0.2, about 1.1.
    expectRecord(cgRGB(adjusted), 0.9F + 0.2F, 0.5F + 0.2F, 0.1F + 0.2F, 1);
    NSColor* grey = NSColor::colorWithCalibratedWhite(0.5F, 1);
    // A colour outside the RGB family is handed back as the same object.
    EXPECT_EQ(colorWithAdjustedRGBValues(grey, 0.2F), grey);
    EXPECT_TRUE(isWhite(NSColor::whiteColor()));
    // Full red, green and blue in an RGB space do not count as white; the colour space takes part
    // in the answer.
    EXPECT_FALSE(isWhite(NSColor::colorWithCalibratedRed(1, 1, 1, 1)));

    // The warning goes to standard output on every call.
    fflush(stdout);
    // mkstemp writes the final name into this array, so it has to be modifiable and not a string
    // literal.
    char path[] = "/tmp/pendrels-invertedXXXXXX";
    const int file = mkstemp(path);
    // Keeps a second descriptor for the real standard output, since dup2 is about to close number
    // 1.
    const int saved = dup(1);
    dup2(file, 1);
    // The same grey object comes back each time, and two calls must leave two warning lines.
    EXPECT_EQ(invertedColor(grey), grey);
    EXPECT_EQ(invertedColor(grey), grey);
    fflush(stdout);
    // The flush has to come before this. Buffered warnings would otherwise go to the restored
    // output and the file would be empty.
    dup2(saved, 1);
    close(saved);
    close(file);
    const std::string written = TestEnvironment::readFile(path);
    unlink(path);
    EXPECT_EQ(written,
              "warning: ColorUtilities.invertedColor is broken.\n"
              "warning: ColorUtilities.invertedColor is broken.\n");
}

TEST(NSFontUtilitiesTest, FontValuesRoundTripAndMalformedOnesGiveNil)
{
    // A nil dictionary is the one input that falls back to the 12-point system font; an incomplete
    // dictionary gives nil, as the checks near the end show.
    NSFont* system = NSFontUtilities::fontWithInfo(nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isEqual(NSFont::systemFontOfSize(12)));
    NSFont* font = NSFont::fontWithName("DejaVuSans-Bold"_ns, 13.3F);
    // Skipping ends the test here, so nothing below runs without the font.
    if (!font)
        GTEST_SKIP() << "DejaVu fonts are not installed";
    NSMutableDictionary* info = NSFontUtilities::fontInfo(font);
    EXPECT_STREQ(static_cast<NSString*>(info->objectForKey("name"_ns))->UTF8String(), "DejaVuSans-Bold");
    // The size is read back as the float 13.3F, because the double 13.3 is a different number and
    // would not compare equal.
    EXPECT_EQ(static_cast<NSNumber*>(info->objectForKey("size"_ns))->floatValue(), 13.3F);
    NSFont* back = NSFontUtilities::fontWithInfo(info);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->fontName()->isEqualToString(font->fontName()));
    EXPECT_EQ(static_cast<float>(back->pointSize()), 13.3F);
    NSData* stored = NSPropertyListSerialization::dataWithPropertyList(info, NSPropertyListXMLFormat_v1_0, 0, nullptr);
    ASSERT_NE(stored, nullptr);
    NSFont* read = NSFontUtilities::fontWithInfo(
        dynamic_cast<NSDictionary*>(NSPropertyListSerialization::propertyListWithData(stored, 0, nullptr, nullptr)));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->fontName()->isEqualToString(font->fontName()));
    EXPECT_EQ(static_cast<float>(read->pointSize()), 13.3F);

    // Both keys are required and each must have the right type: the name a string, the size a
    // number. The string "12" is refused as a size.
    EXPECT_EQ(NSFontUtilities::fontWithInfo(NSDictionary::dictionary({{"size"_ns, num(12)}})), nullptr);
    EXPECT_EQ(NSFontUtilities::fontWithInfo(NSDictionary::dictionary({{"name"_ns, "DejaVuSans"_ns}})), nullptr);
    EXPECT_EQ(NSFontUtilities::fontWithInfo(NSDictionary::dictionary({{"name"_ns, num(3)}, {"size"_ns, num(12)}})),
              nullptr);
    EXPECT_EQ(
        NSFontUtilities::fontWithInfo(NSDictionary::dictionary({{"name"_ns, "DejaVuSans"_ns}, {"size"_ns, "12"_ns}})),
        nullptr);
    // An unknown face gives nil and is not replaced by a similar font.
    EXPECT_EQ(
        NSFontUtilities::fontWithInfo(NSDictionary::dictionary({{"name"_ns, "NoSuchFace"_ns}, {"size"_ns, num(12)}})),
        nullptr);

    // Half points go to the even neighbour.
    EXPECT_STREQ(NSFontUtilities::nameAndSizeString(font->fontWithSize(12.5))->UTF8String(), "DejaVu Sans Bold 12pt");
    // 12.5 and 13.5 lie between 12, 13 and 14, and both go to the even side. The text uses the
    // display name with spaces, not the PostScript name stored by fontInfo.
    EXPECT_STREQ(NSFontUtilities::nameAndSizeString(font->fontWithSize(13.5))->UTF8String(), "DejaVu Sans Bold 14pt");
    EXPECT_EQ(NSFontUtilities::lineHeight(font), font->defaultLineHeightForFont());
}

TEST(NSShadowUtilitiesTest, ShadowWithBlurKeepsTheDefaults)
{
    // Only the blur is set; zero offset and black at one third alpha are what a new shadow starts
    // with.
    NSShadow* shadow = NSShadowUtilities::shadowWithBlurRadius(6);
    EXPECT_EQ(shadow->shadowBlurRadius(), 6);
    EXPECT_EQ(shadow->shadowOffset().width, 0);
    EXPECT_EQ(shadow->shadowOffset().height, 0);
    EXPECT_NEAR(shadow->shadowColor()->alphaComponent(), 1.0 / 3, 1e-6);
}

}   // namespace
