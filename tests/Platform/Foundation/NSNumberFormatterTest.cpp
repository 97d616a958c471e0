/*
 * Checks NSNumberFormatter in both directions: numbers written as text, and typed text read back
 * as numbers. The first three tests walk tables of cases, and the last one feeds the formatter's
 * own output back into it. Cases get their formatter from formatterFor, which picks the locale
 * through LC_ALL and then sets the style; bounds, where a test uses them, are set after that. Text
 * is read through both getObjectValue and numberFromString, since the first can tell a refusal
 * from empty text while the second gives nullptr for either.
 */
#include "Platform/Foundation/NSNumberFormatter.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// ICU spaces the German percent sign with a no-break space.
#define NBSP "\u00a0"

// A formatter of the style in the locale the environment names.
NSNumberFormatter* formatterFor(const char* locale, NSNumberFormatterStyle style)
{
    // The variable is in place only until this function returns. The formatter therefore has to
    // take up its locale while it is constructed or given its style; the stringFromNumber and
    // getObjectValue calls of the tests come too late to see it.
    ScopedEnvironment env{{"LC_ALL", locale}};
    auto* formatter = NSAutorelease(new NSNumberFormatter);
    formatter->setNumberStyle(style);
    return formatter;
}

std::string text(NSString* string)
{
    // Null becomes a visible word, so an unexpected null shows up as a failed comparison with
    // readable text instead of a crash inside UTF8String.
    return string ? string->UTF8String() : "(nil)";
}

}   // namespace

TEST(NSNumberFormatterTest, WritesNumbersInTheStyleOfTheLocale)
{
    struct Case {
        const char* locale;
        NSNumberFormatterStyle style;
        NSNumber* number;
        const char* text;
    };
    // The rows fix the rounding as well as the separators: without a style 1234.6 becomes 1235,
    // and the decimal style keeps at most three fraction digits, so 1234.5678 becomes 1,234.568.
    // The percent style multiplies by 100 before it groups, so 12 gives 1,200%.
    const Case cases[] = {
        {"en_US.UTF-8", NSNumberFormatterNoStyle, NSNumber::numberWithInt(1234), "1234"},
        {"en_US.UTF-8", NSNumberFormatterNoStyle, NSNumber::numberWithDouble(1234.6), "1235"},
        {"en_US.UTF-8", NSNumberFormatterNoStyle, NSNumber::numberWithInt(-7), "-7"},
        {"en_US.UTF-8", NSNumberFormatterDecimalStyle, NSNumber::numberWithDouble(1234.5678), "1,234.568"},
        {"en_US.UTF-8", NSNumberFormatterDecimalStyle, NSNumber::numberWithLongLong(1234567), "1,234,567"},
        {"de_DE.UTF-8", NSNumberFormatterDecimalStyle, NSNumber::numberWithDouble(1234.5), "1.234,5"},
        {"en_US.UTF-8", NSNumberFormatterPercentStyle, NSNumber::numberWithDouble(0.5), "50%"},
        {"en_US.UTF-8", NSNumberFormatterPercentStyle, NSNumber::numberWithInt(12), "1,200%"},
        {"de_DE.UTF-8", NSNumberFormatterPercentStyle, NSNumber::numberWithDouble(0.25), "25" NBSP "%"},
        // A style the formatter does not know counts as none.
        {"en_US.UTF-8", static_cast<NSNumberFormatterStyle>(2), NSNumber::numberWithDouble(1234.5678), "1235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " style " + std::to_string(c.style) + " " + text(c.number->stringValue()));
        NSNumberFormatter* formatter = formatterFor(c.locale, c.style);
        EXPECT_EQ(text(formatter->stringFromNumber(c.number)), c.text);
        // For a number, both calls must give the same text. They are compared with the expected
        // text one by one, so a failure shows which of them differs.
        EXPECT_EQ(text(formatter->stringForObjectValue(c.number)), c.text);
    }
    NSNumberFormatter* formatter = formatterFor("en_US.UTF-8", NSNumberFormatterDecimalStyle);
    EXPECT_EQ(formatter->stringFromNumber(nullptr), nullptr);
    EXPECT_EQ(formatter->stringForObjectValue(nullptr), nullptr);
    EXPECT_EQ(formatter->stringForObjectValue("12"_ns), nullptr) << "only numbers";
}

TEST(NSNumberFormatterTest, ReadsWhatAUserTypesAndRefusesTheRest)
{
    struct Case {
        const char* locale;
        NSNumberFormatterStyle style;
        const char* typed;
        // The optional keeps a refusal apart from any number, zero included: the loop asks whether
        // a value is present, not whether it is nonzero.
        std::optional<double> value;   // nullopt: refused
    };
    // Separators belong to the locale: "1.234,5" is 1234.5 in German but refused in US English,
    // where the comma may not follow the decimal point. Grouping may be left out, so "1234.5" and
    // "1,234.5" read the same. Percent text is divided by 100, so "12.5 %" gives 0.125.
    const Case cases[] = {
        {"en_US.UTF-8", NSNumberFormatterNoStyle, "42", 42},
        {"en_US.UTF-8", NSNumberFormatterNoStyle, "  42 ", 42},
        {"en_US.UTF-8", NSNumberFormatterNoStyle, "-5", -5},
        {"en_US.UTF-8", NSNumberFormatterNoStyle, "3.7", std::nullopt},   // whole numbers only
        {"en_US.UTF-8", NSNumberFormatterNoStyle, "abc", std::nullopt},
        {"en_US.UTF-8", NSNumberFormatterNoStyle, "12abc", std::nullopt},   // the whole text must be the number
        {"en_US.UTF-8", NSNumberFormatterDecimalStyle, "1,234.5", 1234.5},
        {"en_US.UTF-8", NSNumberFormatterDecimalStyle, "1234.5", 1234.5},
        {"en_US.UTF-8", NSNumberFormatterDecimalStyle, "1.234,5", std::nullopt},
        {"en_US.UTF-8", NSNumberFormatterDecimalStyle, "NaN", std::nullopt},
        {"en_US.UTF-8", NSNumberFormatterDecimalStyle, "\u221e", std::nullopt},
        {"de_DE.UTF-8", NSNumberFormatterDecimalStyle, "1.234,5", 1234.5},
        {"de_DE.UTF-8", NSNumberFormatterDecimalStyle, "0,25", 0.25},
        {"en_US.UTF-8", NSNumberFormatterPercentStyle, "50%", 0.5},
        {"en_US.UTF-8", NSNumberFormatterPercentStyle, "50", 0.5},   // the sign may be left out
        {"en_US.UTF-8", NSNumberFormatterPercentStyle, "12.5 %", 0.125},
        {"en_US.UTF-8", NSNumberFormatterPercentStyle, "half", std::nullopt},
        {"de_DE.UTF-8", NSNumberFormatterPercentStyle, "50 %", 0.5},   // a plain space for the no-break one
        {"de_DE.UTF-8", NSNumberFormatterPercentStyle, "25" NBSP "%", 0.25},
        {"de_DE.UTF-8", NSNumberFormatterPercentStyle, "12,5%", 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " style " + std::to_string(c.style) + " \"" + c.typed + "\"");
        NSNumberFormatter* formatter = formatterFor(c.locale, c.style);
        // A marker that no successful parse could leave behind. If it is still there after a
        // refusal, the formatter did not write to the out parameter; had it started as null, a
        // null written by mistake would go unnoticed.
        id value = "untouched"_ns;
        NSString* error = nullptr;
        const BOOL accepted = formatter->getObjectValue(&value, NSString::stringWithUTF8String(c.typed), &error);
        // The same text goes through the shorter call too, which has no way to report an error and
        // so must answer a refusal with nullptr.
        NSNumber* number = formatter->numberFromString(NSString::stringWithUTF8String(c.typed));
        if (!c.value) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(text(static_cast<NSString*>(value)), "untouched") << "a refusal leaves the value";
            EXPECT_EQ(text(error), "The text is not a number.");
            EXPECT_EQ(number, nullptr);
            continue;
        }
        // These are assertions, not expectations, because the lines after them dereference the
        // value and cast it to NSNumber. Going on with a null value or the marker string would
        // crash the run or read the wrong class.
        ASSERT_TRUE(accepted) << text(error);
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(value->isKindOfClass(NSNumber::classObject()));
        EXPECT_DOUBLE_EQ(static_cast<NSNumber*>(value)->doubleValue(), *c.value);
        ASSERT_NE(number, nullptr);
        EXPECT_DOUBLE_EQ(number->doubleValue(), *c.value);
        // The error began as null, so this shows that a successful parse leaves no description
        // behind.
        EXPECT_EQ(error, nullptr);
    }

    // Empty text is no value, not a refusal.
    NSNumberFormatter* formatter = formatterFor("en_US.UTF-8", NSNumberFormatterDecimalStyle);
    // Here the marker works the other way round: the call must accept the blank text and overwrite
    // the marker with null. Callers therefore can't take YES to mean that they hold a number.
    id value = "untouched"_ns;
    EXPECT_TRUE(formatter->getObjectValue(&value, " "_ns, nullptr));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(formatter->numberFromString(""_ns), nullptr);
    EXPECT_EQ(formatter->numberFromString(nullptr), nullptr);
    // Whole numbers come back as integers.
    EXPECT_FALSE(formatter->numberFromString("1,024"_ns)->isFloatType());
}

TEST(NSNumberFormatterTest, BoundsRefuseNumbersOutsideThem)
{
    struct Case {
        NSNumberFormatterStyle style;
        NSNumber* minimum;
        NSNumber* maximum;
        const char* typed;
        const char* error;   // nullptr: accepted
    };
    // The bounds are shared by all rows and used again after the loop, where the maximum of 100
    // refuses 200.
    NSNumber* one = NSNumber::numberWithInt(1);
    NSNumber* hundred = NSNumber::numberWithInt(100);
    // Both bounds are inclusive, so 1 and 100 pass while 0 and 101 fail. They are compared with
    // the parsed value before any rounding: 100.5 is over the maximum and 0.999 is under the
    // minimum. For percentages, "150%" is read as 1.5, which exceeds a maximum of 1.
    const Case cases[] = {
        {NSNumberFormatterNoStyle, one, hundred, "1", nullptr},
        {NSNumberFormatterNoStyle, one, hundred, "100", nullptr},
        {NSNumberFormatterNoStyle, one, hundred, "0", "The number is less than the minimum, 1."},
        {NSNumberFormatterNoStyle, one, hundred, "101", "The number is greater than the maximum, 100."},
        {NSNumberFormatterNoStyle, one, nullptr, "1000000", nullptr},
        {NSNumberFormatterNoStyle, nullptr, hundred, "-1000000", nullptr},
        {NSNumberFormatterDecimalStyle, one, hundred, "100.5", "The number is greater than the maximum, 100."},
        {NSNumberFormatterDecimalStyle, one, hundred, "0.999", "The number is less than the minimum, 1."},
        // A percent text is bounded by the number it stands for, and the
        // description writes the bound as a percentage.
        {NSNumberFormatterPercentStyle, nullptr, one, "100%", nullptr},
        {NSNumberFormatterPercentStyle, nullptr, one, "150%", "The number is greater than the maximum, 100%."},
        {NSNumberFormatterPercentStyle, one, nullptr, "99%", "The number is less than the minimum, 100%."},
        // Empty text is no number, so no bound applies.
        {NSNumberFormatterNoStyle, one, hundred, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("style ") + std::to_string(c.style) + " \"" + c.typed + "\"");
        NSNumberFormatter* formatter = formatterFor("en_US.UTF-8", c.style);
        formatter->setMinimum(c.minimum);
        formatter->setMaximum(c.maximum);
        // EXPECT_EQ compares pointers here, so the getters must hand back the very object that was
        // set, or nullptr where the row has no bound.
        EXPECT_EQ(formatter->minimum(), c.minimum);
        EXPECT_EQ(formatter->maximum(), c.maximum);
        id value = nullptr;
        NSString* error = nullptr;
        const BOOL accepted = formatter->getObjectValue(&value, NSString::stringWithUTF8String(c.typed), &error);
        if (c.error) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(text(error), c.error);
            // numberFromString has to respect the bounds as well, not only the call that can
            // explain the refusal.
            EXPECT_EQ(formatter->numberFromString(NSString::stringWithUTF8String(c.typed)), nullptr);
        } else {
            EXPECT_TRUE(accepted) << text(error);
        }
    }
    // A refusal without a place for the description still refuses.
    NSNumberFormatter* formatter = formatterFor("en_US.UTF-8", NSNumberFormatterNoStyle);
    formatter->setMaximum(hundred);
    id value = nullptr;
    EXPECT_FALSE(formatter->getObjectValue(&value, "200"_ns, nullptr));
    // The same formatter and the same text are used before and after, so only clearing the maximum
    // can turn the refusal into an acceptance.
    formatter->setMaximum(nullptr);
    EXPECT_TRUE(formatter->getObjectValue(&value, "200"_ns, nullptr)) << "nil is no bound";
}

TEST(NSNumberFormatterTest, TheTextItWritesReadsBackAsTheSameNumber)
{
    // The locales differ in how they group digits: Hindi writes 12,34,567, and French separates
    // the groups with a no-break kind of space. The parser has to accept whatever its own locale
    // writes.
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "hi_IN.UTF-8"}) {
        for (NSNumberFormatterStyle style :
             {NSNumberFormatterNoStyle, NSNumberFormatterDecimalStyle, NSNumberFormatterPercentStyle}) {
            SCOPED_TRACE(std::string(locale) + " style " + std::to_string(style));
            NSNumberFormatter* formatter = formatterFor(locale, style);
            // Both numbers are whole, because the style without fractions would round anything
            // else and the comparison would fail. They are also large enough to need grouping:
            // 1234567 in the decimal style, and 12 as a percentage, which is written as 1,200
            // percent.
            NSNumber* number = NSNumber::numberWithLongLong(style == NSNumberFormatterPercentStyle ? 12 : 1234567);
            NSString* written = formatter->stringFromNumber(number);
            NSNumber* read = formatter->numberFromString(written);
            // Stops the test on a refusal, since the next line calls a method on the result.
            ASSERT_NE(read, nullptr) << text(written);
            EXPECT_TRUE(read->isEqualToNumber(number)) << text(written) << " read as " << text(read->stringValue());
        }
    }
}
