/*
 * Checks the texts that date and time styles give in several locales and zones, and that a change
 * of either takes effect at once. A helper makes a new formatter for each text, so whatever is
 * carried from one call to the next lies outside the formatter object. The locale comes from LANG,
 * as the fixture clears the variables that would override it, and the fixture puts the environment
 * back afterwards.
 */
#include "Platform/Foundation/NSDateFormatter.h"

#include "BerlinTimeTest.h"
#include "Platform/Foundation/NSLocale.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <gtest/gtest.h>

namespace {

// ICU puts a narrow no-break space before the English day periods.
#define NNBSP "\u202f"

class NSDateFormatterTest : public BerlinTimeTest {
protected:
    // Takes the styles as plain integers and casts them, so that a table row can also pass a
    // number outside the enumeration, such as 9.
    static std::string format(NSUInteger dateStyle, NSUInteger timeStyle, double secondsSince1970)
    {
        auto* formatter = NSAutorelease(new NSDateFormatter);
        formatter->setDateStyle(static_cast<NSDateFormatterStyle>(dateStyle));
        formatter->setTimeStyle(static_cast<NSDateFormatterStyle>(timeStyle));
        NSString* text = formatter->stringFromDate(NSDate::dateWithTimeIntervalSince1970(secondsSince1970));
        return text ? text->UTF8String() : "(nil)";
    }
};

constexpr double kMarch5 = 1709629200;   // 2024-03-05 09:00 UTC, 10:00 in Berlin

}   // namespace

TEST_F(NSDateFormatterTest, StylesOfTheCurrentLocale)
{
    struct Case {
        const char* lang;
        NSUInteger date;
        NSUInteger time;
        const char* text;
    };
    // Styles run from 0 (none) through short, medium and long to 4 (full). With both a date and a
    // time style the two texts are joined by a comma, as in "5 Mar 2024, 10:00"; the "C" locale
    // gives the US English texts.
    const Case cases[] = {
        {"en_US.UTF-8", 1, 0, "3/5/24"},
        {"en_US.UTF-8", 2, 0, "Mar 5, 2024"},
        {"en_US.UTF-8", 3, 0, "March 5, 2024"},
        {"en_US.UTF-8", 4, 0, "Tuesday, March 5, 2024"},
        {"en_US.UTF-8", 0, 1, "10:00" NNBSP "AM"},
        {"en_US.UTF-8", 0, 2, "10:00:00" NNBSP "AM"},
        {"en_US.UTF-8", 0, 3, "10:00:00" NNBSP "AM GMT+1"},
        {"en_US.UTF-8", 0, 4, "10:00:00" NNBSP "AM Central European Standard Time"},
        {"en_US.UTF-8", 0, 0, ""},
        {"en_US.UTF-8", 9, 0, ""},   // past full counts as none
        {"de_DE.UTF-8", 1, 0, "05.03.24"},
        {"de_DE.UTF-8", 2, 0, "05.03.2024"},
        {"de_DE.UTF-8", 3, 0, "5. März 2024"},
        {"de_DE.UTF-8", 4, 0, "Dienstag, 5. März 2024"},
        {"de_DE.UTF-8", 0, 1, "10:00"},
        {"de_DE.UTF-8", 0, 3, "10:00:00 MEZ"},
        {"en_GB.UTF-8", 2, 1, "5 Mar 2024, 10:00"},
        {"C", 2, 1, "Mar 5, 2024, 10:00" NNBSP "AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.date) + "/" + std::to_string(c.time));
        // No reset is needed after this, unlike after a change of TZ: the system zone is cached,
        // the locale is not.
        env.set("LANG", c.lang);
        EXPECT_EQ(format(c.date, c.time, kMarch5), c.text);
    }
}

TEST_F(NSDateFormatterTest, UsesTheSystemTimeZoneUnlessGivenOne)
{
    EXPECT_EQ(format(0, 1, kMarch5), "10:00" NNBSP "AM");
    env.set("TZ", "America/New_York");
    // Without the reset the cached Berlin zone would stay in use. 09:00 UTC is 4:00 in New York.
    NSTimeZone::resetSystemTimeZone();
    EXPECT_EQ(format(0, 1, kMarch5), "4:00" NNBSP "AM");

    auto* formatter = NSAutorelease(new NSDateFormatter);
    formatter->setTimeStyle(NSDateFormatterShortStyle);
    // A zone set on the formatter wins over the system's New York: 09:00 UTC is 18:00 in Tokyo.
    formatter->setTimeZone(NSTimeZone::timeZoneWithName("Asia/Tokyo"_ns));
    EXPECT_STREQ(formatter->stringFromDate(NSDate::dateWithTimeIntervalSince1970(kMarch5))->UTF8String(),
                 "6:00" NNBSP "PM");
    EXPECT_STREQ(formatter->timeZone()->name()->UTF8String(), "Asia/Tokyo");
}

TEST_F(NSDateFormatterTest, ALaterLocaleOrZoneChangeMakesANewFormat)
{
    // Formats are reused per locale, zone and styles; a reused one must not leak
    // into another combination.
    EXPECT_EQ(format(2, 0, kMarch5), "Mar 5, 2024");
    env.set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(format(2, 0, kMarch5), "05.03.2024");
    env.set("LANG", "en_US.UTF-8");
    // Back to a combination used before, but with the next day, so a stored text in place of a
    // stored format would show.
    EXPECT_EQ(format(2, 0, kMarch5 + 86400), "Mar 6, 2024");
}

TEST_F(NSDateFormatterTest, NilDateGivesNil)
{
    auto* formatter = NSAutorelease(new NSDateFormatter);
    formatter->setDateStyle(NSDateFormatterShortStyle);
    EXPECT_EQ(formatter->stringFromDate(nullptr), nullptr);
}
