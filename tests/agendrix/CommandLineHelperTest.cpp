/*
 * Checks how a dash-prefixed name is looked up in a command line that is set through a static
 * call. Each lookup reads what the latest SetCommandLine call installed, so every test sets its
 * own arguments first. Presence and value are checked separately because they follow different
 * matching rules: a name can be present with an empty value, or take its value from another
 * spelling.
 */
#include "agendrix/CommandLineHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Lookup {
    bool present;
    std::string value;
};

Lookup lookUp(std::vector<const char*> arguments, const char* name)
{
    // The table rows omit the program path, so it goes in at index 0 and a row's first entry
    // becomes argument 1.
    arguments.insert(arguments.begin(), "/usr/bin/agendrix");
    CommandLineHelper::SetCommandLine(static_cast<int>(arguments.size()), arguments.data());
    // Starts non-empty so that a lookup which leaves the output untouched fails the rows expecting
    // "", including those where the name is absent.
    ShortString value = "left over";
    const bool present = CommandLineHelper::GetCommandLineArgument(name, value);
    EXPECT_EQ(present, CommandLineHelper::GetCommandLineArgument(name)) << "both forms agree on presence";
    return {present, value.str()};
}

}   // namespace

TEST(CommandLineHelperTest, PresenceAndValue)
{
    struct Case {
        const char* trace;
        std::vector<const char*> arguments;
        const char* name;
        bool present;
        const char* value;
    };
    // In the row giving "2", the exact "-events" at argument 3 makes the name present, while
    // "-EVENTS" at argument 1 matches first for the value.
    const Case cases[] = {
        {"plain", {"-events", "30"}, "events", true, "30"},
        {"absent", {"-tasks"}, "events", false, ""},
        {"no arguments", {}, "events", false, ""},
        {"last argument has no value", {"-tasks", "-events"}, "events", true, ""},
        {"a value may begin with a dash", {"-events", "-tasks"}, "events", true, "-tasks"},
        {"any order", {"-df", "long", "-events", "3"}, "df", true, "long"},
        {"letter case counts for presence", {"-EVENTS", "30"}, "events", false, ""},
        {"a slash does not make it present", {"/events", "30"}, "events", false, ""},
        {"once present, the first spelling in any case gives the value",
         {"-EVENTS", "2", "-events", "5"},
         "events",
         true,
         "2"},
        {"slash spelling gives the value too", {"/events", "7", "-events"}, "events", true, "7"},
        {"empty values are passed over", {"-events", "", "-events", "4"}, "events", true, "4"},
        {"only empty values", {"-events", "", ""}, "events", true, ""},
        {"empty arguments never match", {"", "x", "-events"}, "events", true, ""},
        {"the name must be the whole rest", {"-eventsx", "9", "-events", "1"}, "events", true, "1"},
        {"a lone dash is no match", {"-", "9", "-events"}, "events", true, ""},
    };
    for (const Case& c : cases) {
        // Labels failures with the row, including those raised inside lookUp.
        SCOPED_TRACE(c.trace);
        const Lookup found = lookUp(c.arguments, c.name);
        EXPECT_EQ(found.present, c.present);
        EXPECT_EQ(found.value, c.value);
    }
}

TEST(CommandLineHelperTest, TheProgramPathCountsForPresence)
{
    // The name sits at index 0, so it counts as present, yet the value search sees only "x" and
    // yields an empty string.
    const char* arguments[] = {"-cals", "x"};
    CommandLineHelper::SetCommandLine(2, arguments);
    ShortString value;
    EXPECT_TRUE(CommandLineHelper::GetCommandLineArgument("cals", value));
    EXPECT_EQ(value.str(), "") << "values are looked for from argument 1 on";
}

TEST(CommandLineHelperTest, ValueIsCutTo255Bytes)
{
    // Must outlive the lookup, since the argument array holds a pointer into it.
    const std::string longValue(300, 'a');
    const char* arguments[] = {"agendrix", "-cals", longValue.c_str()};
    CommandLineHelper::SetCommandLine(3, arguments);
    ShortString value;
    ASSERT_TRUE(CommandLineHelper::GetCommandLineArgument("cals", value));
    EXPECT_EQ(value.length(), 255u);
}
