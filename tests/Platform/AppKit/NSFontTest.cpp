#include "Platform/AppKit/NSFont.h"

#include "Platform/CoreFoundation/NSString.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// This binary runs with a QApplication, so lookups go to Qt's font database.
QString anyInstalledFamily()
{
    const QStringList families = QFontDatabase::families();
    return families.isEmpty() ? QString() : families.first();
}

TEST(NSFontTest, FontWithNameFindsInstalledFamiliesOnly)
{
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    const QString family = anyInstalledFamily();
    if (family.isEmpty())
        GTEST_SKIP() << "no font families installed";

    NSFont* font = NSFont::fontWithName(NSString::stringWithQString(family), 14.5);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontName()->qString(), family);
    EXPECT_EQ(font->familyName()->qString(), family);
    EXPECT_EQ(font->pointSize(), 14.5);

    // Case does not matter; the font keeps the installed spelling.
    NSFont* other = NSFont::fontWithName(NSString::stringWithQString(family.toUpper()), 14.5);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->fontName()->qString(), family);
    EXPECT_TRUE(other->isEqual(font));
    EXPECT_EQ(other->hash(), font->hash());

    EXPECT_EQ(NSFont::fontWithName("No Such Family Pendrels 7q"_ns, 12), nullptr);
    EXPECT_EQ(NSFont::fontWithName(""_ns, 12), nullptr);
    EXPECT_EQ(NSFont::fontWithName(nullptr, 12), nullptr);
}

TEST(NSFontTest, SizeZeroAndBadSizesMeanTheDefault)
{
    const QString family = anyInstalledFamily();
    if (family.isEmpty())
        GTEST_SKIP() << "no font families installed";
    const double sizes[] = {0.0, -3.0, std::nan(""), INFINITY};
    for (double size : sizes) {
        SCOPED_TRACE(size);
        NSFont* font = NSFont::fontWithName(NSString::stringWithQString(family), size);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->pointSize(), 12.0);
        EXPECT_EQ(NSFont::systemFontOfSize(size)->pointSize(), 12.0);
    }
    EXPECT_EQ(NSFont::systemFontSize(), 12.0);
}

TEST(NSFontTest, SystemFontIsTheDesktopsGeneralFont)
{
    NSFont* font = NSFont::systemFontOfSize(9);
    ASSERT_NE(font, nullptr);
    QString expected = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (expected.isEmpty())
        expected = QStringLiteral("Sans");
    EXPECT_EQ(font->fontName()->qString(), expected);
    EXPECT_EQ(font->pointSize(), 9.0);
}

TEST(NSFontTest, EqualityNeedsSameFamilyAndSize)
{
    NSFont* twelve = NSFont::systemFontOfSize(12);
    EXPECT_TRUE(twelve->isEqual(NSFont::systemFontOfSize(0)));
    EXPECT_FALSE(twelve->isEqual(NSFont::systemFontOfSize(13)));
    EXPECT_FALSE(twelve->isEqual(twelve->fontName()));
    EXPECT_FALSE(twelve->isEqual(nullptr));
    EXPECT_TRUE(twelve->isKindOfClass(NSFont::classObject()));
    NSString* text = twelve->description();
    EXPECT_TRUE(text->qString().endsWith(QStringLiteral(" 12pt"))) << text->UTF8String();
}

}   // namespace
