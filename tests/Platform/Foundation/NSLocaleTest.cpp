/*
 * Checks how a POSIX locale name turns into a locale identifier, and which environment variable
 * supplies that name for the current locale.
 */
#include "Platform/Foundation/NSLocale.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

TEST(NSLocaleTest, IdentifierFromPOSIXName)
{
    struct Case {
        const char* name;
        const char* identifier;
    };
    // Everything from the first "." or "@" is cut off, so "ja_JP.eucJP@x" gives "ja_JP". The cut
    // comes before the test for "C", as "C.UTF-8" shows.
    const Case cases[] = {
        {"de_DE.UTF-8", "de_DE"},   {"en_GB", "en_GB"},  {"fr_CA.ISO-8859-1", "fr_CA"}, {"sr_RS@latin", "sr_RS"},
        {"ja_JP.eucJP@x", "ja_JP"}, {"nl", "nl"},        {"C", "en_US_POSIX"},          {"POSIX", "en_US_POSIX"},
        {"C.UTF-8", "en_US_POSIX"}, {"", "en_US_POSIX"}, {nullptr, "en_US_POSIX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(nil)");
        EXPECT_EQ(NSLocale::localeIdentifierFromPOSIXName(c.name), c.identifier);
    }
}

TEST(NSLocaleTest, CurrentLocaleTakesTheFirstVariableSetForTimes)
{
    struct Case {
        const char* all;
        const char* time;
        const char* lang;
        const char* identifier;
    };
    // LC_ALL goes before LC_TIME, and LC_TIME before LANG. In the last row "C" counts as a set
    // value, so the German LANG is not consulted.
    const Case cases[] = {
        {"fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "fr_FR"},
        {"", "de_DE.UTF-8", "en_GB.UTF-8", "de_DE"},   // an empty variable counts as unset
        {nullptr, nullptr, "en_GB.UTF-8", "en_GB"},
        {nullptr, nullptr, nullptr, "en_US_POSIX"},
        {nullptr, "C", "de_DE.UTF-8", "en_US_POSIX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        // Made anew for each case, with all three variables set, so that no row depends on the
        // user's own locale.
        ScopedEnvironment env;
        env.set("LC_ALL", c.all);
        env.set("LC_TIME", c.time);
        env.set("LANG", c.lang);
        EXPECT_STREQ(NSLocale::currentLocale()->localeIdentifier()->UTF8String(), c.identifier);
    }
}
