/*
 * Looks up fonts by name, size and trait mask and compares the names, point sizes, metrics and
 * equality that come back with known values. The tests about DejaVu faces go through one small
 * lookup helper and skip themselves when that lookup fails. Those about the system font name no
 * family, but compare the fonts they get with one another.
 */
#include "Platform/AppKit/NSFont.h"

#include "Platform/CoreFoundation/NSString.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The install script installs DejaVu; without it these tests have nothing to look up.
NSFont* dejaVu(const char* name, double size)
{
    return NSFont::fontWithName(NSString::stringWithUTF8String(name), size);
}

// A macro, because GTEST_SKIP returns from the function it stands in; inside a helper it would end
// the helper and let the test run on. It therefore has to come before the first use of a DejaVu
// font.
#define REQUIRE_DEJAVU()                                                                                               \
    if (!dejaVu("DejaVuSans", 12))                                                                                     \
    GTEST_SKIP() << "DejaVu fonts are not installed"

TEST(NSFontTest, FacesAreFoundByPostScriptNameFullNameOrFamily)
{
    REQUIRE_DEJAVU();
    struct Case {
        const char* name;
        const char* postScript;
        const char* family;
        const char* display;
    };
    // The lookups cover a PostScript name, a full name, a family name and a name in another case;
    // whichever is used, the font reports its names in their proper form.
    const Case cases[] = {
        {"DejaVuSans", "DejaVuSans", "DejaVu Sans", "DejaVu Sans"},
        {"DejaVuSans-Bold", "DejaVuSans-Bold", "DejaVu Sans", "DejaVu Sans Bold"},
        {"DejaVu Serif Bold", "DejaVuSerif-Bold", "DejaVu Serif", "DejaVu Serif Bold"},
        {"DejaVu Sans Mono", "DejaVuSansMono", "DejaVu Sans Mono", "DejaVu Sans Mono"},
        {"dejavusans-bold", "DejaVuSans-Bold", "DejaVu Sans", "DejaVu Sans Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSFont* font = dejaVu(c.name, 14.5);
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->fontName()->UTF8String(), c.postScript);
        EXPECT_STREQ(font->familyName()->UTF8String(), c.family);
        EXPECT_STREQ(font->displayName()->UTF8String(), c.display);
        EXPECT_EQ(font->pointSize(), 14.5);
    }
    // An unknown name gives null and not a substitute font; so do an empty and a null name.
    EXPECT_EQ(NSFont::fontWithName("No Such Family Pendrels 7q"_ns, 12), nullptr);
    EXPECT_EQ(NSFont::fontWithName(""_ns, 12), nullptr);
    EXPECT_EQ(NSFont::fontWithName(nullptr, 12), nullptr);
}

TEST(NSFontTest, SizeZeroAndBadSizesMeanTheDefault)
{
    REQUIRE_DEJAVU();
    // NaN is in the list because it fails every ordered comparison, so a plain test for size <= 0
    // would let it through.
    const double sizes[] = {0.0, -3.0, std::nan(""), INFINITY};
    for (double size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(dejaVu("DejaVuSans", size)->pointSize(), 12.0);
        EXPECT_EQ(NSFont::systemFontOfSize(size)->pointSize(), 12.0);
    }
    EXPECT_EQ(NSFont::systemFontSize(), 12.0);
}

TEST(NSFontTest, SystemFontsAreTheDesktopsGeneralFamily)
{
    NSFont* font = NSFont::systemFontOfSize(9);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize(), 9.0);
    EXPECT_FALSE(font->traits() & NSBoldFontMask);
    NSFont* bold = NSFont::boldSystemFontOfSize(9);
    EXPECT_TRUE(bold->familyName()->isEqualToString(font->familyName()));
    EXPECT_TRUE(bold->traits() & NSBoldFontMask);
    // Same family and size, so the weight alone makes them unequal.
    EXPECT_FALSE(bold->isEqual(font));
    // The face is one fontWithName finds again by its PostScript name.
    NSFont* again = NSFont::fontWithName(bold->fontName(), 9);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->familyName()->isEqualToString(bold->familyName()));
}

TEST(NSFontTest, TraitsPickTheFamilysFaces)
{
    REQUIRE_DEJAVU();
    NSFont* sans = dejaVu("DejaVuSans", 12);
    EXPECT_STREQ(sans->fontWithTraits(NSBoldFontMask)->fontName()->UTF8String(), "DejaVuSans-Bold");
    EXPECT_STREQ(sans->fontWithTraits(NSItalicFontMask)->fontName()->UTF8String(), "DejaVuSans-Oblique");
    EXPECT_STREQ(sans->fontWithTraits(NSBoldFontMask | NSItalicFontMask)->fontName()->UTF8String(),
                 "DejaVuSans-BoldOblique");
    NSFont* bold = dejaVu("DejaVuSans-Bold", 12);
    EXPECT_STREQ(bold->fontWithTraits(NSUnboldFontMask)->fontName()->UTF8String(), "DejaVuSans");
    // Pointers are compared here: a font that already has the trait comes back as the same object.
    EXPECT_EQ(bold->fontWithTraits(NSBoldFontMask), bold);
    EXPECT_TRUE(dejaVu("DejaVuSansMono", 12)->isFixedPitch());
}

TEST(NSFontTest, MetricsAreInPointsWhateverTheScreen)
{
    REQUIRE_DEJAVU();
    NSFont* small = dejaVu("DejaVuSans", 10);
    NSFont* large = dejaVu("DejaVuSans", 20);
    // DejaVu Sans: ascent 0.928 em, descent 0.236 em.
    EXPECT_NEAR(small->ascender(), 9.28, 0.4);
    EXPECT_NEAR(small->descender(), -2.36, 0.4);
    EXPECT_NEAR(large->ascender(), 18.56, 0.6);
    // The descender is negative, so subtracting it adds: at 10 points about 9.28 + 2.36 = 11.64,
    // and the line height may lie up to 1.5 above that.
    EXPECT_GE(small->defaultLineHeightForFont(), small->ascender() - small->descender());
    EXPECT_LE(small->defaultLineHeightForFont(), small->ascender() - small->descender() + 1.5);
    EXPECT_NEAR(large->widthOfString("MMMM"_ns), 2 * small->widthOfString("MMMM"_ns), 1.5);
    EXPECT_EQ(small->widthOfString(nullptr), 0);
}

TEST(NSFontTest, EqualityNeedsSameFaceAndSize)
{
    NSFont* twelve = NSFont::systemFontOfSize(12);
    // Size 0 stands for the default of 12, hence equal.
    EXPECT_TRUE(twelve->isEqual(NSFont::systemFontOfSize(0)));
    EXPECT_FALSE(twelve->isEqual(NSFont::systemFontOfSize(13)));
    EXPECT_TRUE(twelve->isEqual(NSFont::systemFontOfSize(13)->fontWithSize(12)));
    EXPECT_FALSE(twelve->isEqual(twelve->fontName()));
    EXPECT_FALSE(twelve->isEqual(nullptr));
    EXPECT_TRUE(twelve->isKindOfClass(NSFont::classObject()));
    NSString* text = twelve->description();
    EXPECT_TRUE(text->qString().endsWith(QStringLiteral(" 12pt"))) << text->UTF8String();
}

}   // namespace
