/*
 * Runs agendrix in process on fixture calendars and compares its listings, messages and exit
 * statuses with expected text; the last test does the same with the built program. The fixture
 * first pins the environment, the time zone and "now", since the listings depend on them, and puts
 * them back afterwards. Whole command lines go through run(), which gives Main a stream of its
 * own, while printed() captures the printing routines through the shared output pointer and tag
 * level. Long listings are kept as golden files, short ones stand in the tests. A test that
 * changes TZ must reset the system time zone before it runs anything.
 */
#include "agendrix/Agendrix.h"

#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/Foundation/NSTimeZone.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The source tree's fixtures. (TestEnvironment::fixturePath is built without
// the source folder's path, so it only works from the source folder.)
std::string fixture(const std::string& name)
{
    return std::string(PENDRELS_SOURCE_DIR) + "/tests/fixtures/" + name;
}

constexpr double kNow = 1709539200;   // Monday 2024-03-04 08:00 UTC, 09:00 in Berlin

// What Main returned and all that it wrote to the stream it was given; messages about bad input
// arrive in the same text as listings.
struct RunResult {
    int status;
    std::string out;
};

// Binary mode keeps line ends as they are, so comparisons are byte for byte. A file that cannot be
// opened reads as empty text, so a missing golden file shows up as a difference from "".
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A fixed locale, zone, calendar folder and "now" for every test.
class AgendrixTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The old values are saved before the first change. They are copied into strings because a
        // later setenv may invalidate what getenv returned, and nullopt keeps "not set" apart from
        // "set but empty".
        for (const char* name : {"TZ", "LANG", "LC_ALL", "LC_TIME", "AGENDRIX_CALENDARS"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("TZ", "Europe/Berlin", 1);
        setenv("LANG", "en_US.UTF-8", 1);
        // LC_ALL and LC_TIME outrank LANG in the POSIX order, so values from the developer's shell
        // have to go before LANG can decide the locale.
        unsetenv("LC_ALL");
        unsetenv("LC_TIME");
        setenv("AGENDRIX_CALENDARS", fixture("calendars/basic").c_str(), 1);
        // Comes after TZ is set, so that the zone is looked up from the new value; TearDown and
        // GoldenListings keep the same order.
        NSTimeZone::resetSystemTimeZone();
        Agendrix::SetNowForTesting(NSDate::dateWithTimeIntervalSince1970(kNow));
    }

    void TearDown() override
    {
        Agendrix::SetNowForTesting(nullptr);
        Agendrix::SetOutput(nullptr);
        // A variable that was not set before the test is removed again rather than left empty.
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        NSTimeZone::resetSystemTimeZone();
    }

    // Takes the arguments without the program name and puts that in front, as Main expects:
    // run({}) is a call with a count of 1. The list is taken by value, so the caller's copy stays
    // as it was.
    static RunResult run(std::vector<const char*> arguments)
    {
        arguments.insert(arguments.begin(), "agendrix");
        std::ostringstream out;
        const int status = Agendrix::Main(static_cast<int>(arguments.size()), arguments.data(), out);
        return {status, out.str()};
    }

    // The expected listing in tests/fixtures/agendrix; PENDRELS_UPDATE_GOLDEN=1
    // writes the actual one there instead (review the difference before keeping it).
    static void expectGolden(const std::string& name, const std::string& actual)
    {
        const std::string path = fixture("agendrix/" + name);
        // Only the presence of the variable counts, so even an empty value or 0 switches to
        // writing. Nothing is compared in that mode, and the test passes whatever the output was.
        if (std::getenv("PENDRELS_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << actual;
            return;
        }
        EXPECT_EQ(actual, readFile(path)) << "golden file " << path;
    }

    // Output of the printing routines alone, at level 0.
    template <class F>
    static std::string printed(F&& print)
    {
        std::ostringstream out;
        Agendrix::SetOutput(&out);
        // The level is set before printing but not put back afterwards, so a caller can check that
        // its tags were balanced by looking for 0.
        Agendrix::GlobalTagIndent = 0;
        print();
        Agendrix::SetOutput(nullptr);
        return out.str();
    }

private:
    // Filled by SetUp and read by TearDown: the name of a variable with its value before the test,
    // nullopt when it had none.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Compared byte for byte, spelling included, with the output of both Main and the built program,
// so a change to the usage text has to be made here as well.
const char* const kUsage =
    "usage:\n"
    "  -cals [comma seperated list]. Specify the calendars to search in or ommit to search all calendars.\n"
    "  -events [days into future]. Print all events x days into the future.\n"
    "  -tasks [days into future]. Print all uncompleted tasks\n"
    "  -df [short, medium, long, full]. Set the date format.\n"
    "  -tf [short, medium, long, full]. Set the time format.\n"
    "  -xml. Display output as XML (default and only option currently).\n"
    "\n"
    "For example: \"agendrix -events 30 -df medium -tf short\" will show all events 30 days in the future and set the "
    "date and time format (medium and short respectively).\n";

// A listing that finds nothing still has its header and its outer element.
const char* const kEmptyEvents = "<?xml version=\"1.0\"?>\n<events>\n</events>\n";

}   // namespace

TEST_F(AgendrixTest, GoldenListings)
{
    // The last two members have defaults, so a case names a zone or a calendar folder only when it
    // departs from Berlin and the basic folder.
    struct Case {
        const char* golden;
        std::vector<const char*> arguments;
        const char* lang;
        const char* zone = "Europe/Berlin";
        const char* calendars = "basic";
    };
    const Case cases[] = {
        {"events-30.txt", {"-events", "30"}, "en_US.UTF-8"},
        {"tasks.txt", {"-tasks"}, "en_US.UTF-8"},
        {"events-two-calendars-full-long.txt",
         {"-cals", " work ,\tPERSONAL ", "-events", "14", "-df", "FULL", "-tf", "long"},
         "en_US.UTF-8"},
        {"events-unknown-date-style.txt", {"-events", "2", "-df", "weekly", "-xml"}, "en_US.UTF-8"},
        {"events-de-short-medium.txt", {"-tf", "medium", "-df", "short", "-events", "7"}, "de_DE.UTF-8"},
        {"tasks-personal-long.txt",
         {"-tasks", "-cals", "Personal,Home & Garden", "-df", "long", "-tf", "none"},
         "en_US.UTF-8"},
        // Exports of calendar servers (all-day series with date-time exceptions
        // and ends, cancellations, trailing blanks, an hourly rule), read in a
        // zone east of UTC, one west of it and UTC; summer time begins in the
        // range in the first two.
        {"events-exports-berlin.txt", {"-events", "45"}, "en_US.UTF-8", "Europe/Berlin", "exports"},
        {"events-exports-new-york.txt", {"-events", "45"}, "en_US.UTF-8", "America/New_York", "exports"},
        {"events-exports-utc.txt", {"-events", "45"}, "en_US.UTF-8", "UTC", "exports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // Language, zone and folder are set anew for each case, so the German or New York settings
        // of one case do not carry over into the next.
        setenv("LANG", c.lang, 1);
        setenv("TZ", c.zone, 1);
        NSTimeZone::resetSystemTimeZone();
        setenv("AGENDRIX_CALENDARS", fixture(std::string("calendars/") + c.calendars).c_str(), 1);
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.status, 0);
        expectGolden(c.golden, result.out);
        // A level other than 0 after a complete listing would mean that an opened tag was not
        // closed, or one closed too many.
        EXPECT_EQ(Agendrix::GlobalTagIndent, 0);
    }
}

TEST_F(AgendrixTest, NoArgumentsPrintsTheUsage)
{
    const RunResult result = run({});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kUsage);
}

// Only a bad number gives status 217; an unknown calendar or a missing command prints its message
// and still ends with 0.
TEST_F(AgendrixTest, MessagesAndStatuses)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* out;
        int status;
    };
    // The cases also fix the order of the checks: with both an unknown calendar and a bad number,
    // the calendar is reported. An option at the end has an empty value, and the argument after
    // -events is its value even when it looks like an option, as "-tasks" does. A command must be
    // spelled exactly, so "-Events" alone does not count as one. 2147483648 is one more than a
    // signed 32-bit integer holds.
    const Case cases[] = {
        {{"-cals", "Nope", "-events", "5"}, "The calendar \"Nope\" does not exist.\n", 0},
        {{"-cals", "Work, Nope ,Personal", "-events", "5"}, "The calendar \"Nope\" does not exist.\n", 0},
        {{"-events", "5", "-cals"}, "The calendar \"\" does not exist.\n", 0},
        {{"-cals", "Nope", "-events", "abc"}, "The calendar \"Nope\" does not exist.\n", 0},
        {{"-df", "short"}, "You must specify -events or -tasks.\n", 0},
        {{"-xml"}, "You must specify -events or -tasks.\n", 0},
        {{"/events", "5"}, "You must specify -events or -tasks.\n", 0},
        {{"-Events", "5"}, "You must specify -events or -tasks.\n", 0},
        {{""}, "You must specify -events or -tasks.\n", 0},
        {{"-events", "abc"}, "\"abc\" is an invalid integer\n", 217},
        {{"-events"}, "\"\" is an invalid integer\n", 217},
        {{"-events", "", ""}, "\"\" is an invalid integer\n", 217},
        {{"-events", "-tasks"}, "\"-tasks\" is an invalid integer\n", 217},
        {{"-events", "3 "}, "\"3 \" is an invalid integer\n", 217},
        {{"-events", "2147483648"}, "\"2147483648\" is an invalid integer\n", 217},
        {{"-cals", "work", "-events", "1.5"}, "\"1.5\" is an invalid integer\n", 217},
    };
    for (const Case& c : cases) {
        std::string trace;
        // The brackets make empty arguments and trailing blanks visible in a failure message.
        for (const char* a : c.arguments)
            trace += std::string("[") + a + "] ";
        SCOPED_TRACE(trace);
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(AgendrixTest, EventDaysValue)
{
    const std::string oneDay = run({"-events", "1"}).out;
    // The baseline must hold at least one event, or the comparisons below could succeed with
    // nothing but empty listings.
    EXPECT_NE(oneDay, kEmptyEvents);
    EXPECT_EQ(run({"-events", "0"}).out, oneDay) << "0 days counts as 1";
    EXPECT_EQ(run({"-events", "  +1"}).out, oneDay);
    EXPECT_EQ(run({"-events", "$1"}).out, oneDay);
    EXPECT_EQ(run({"-events", "-3"}).out, kEmptyEvents) << "an end before now finds nothing";
    EXPECT_EQ(run({"-events", "3", "-tasks"}).out, run({"-events", "3"}).out) << "events win over tasks";
    // The exact "-events" asks for the listing, but its number is looked up without regard to case
    // and from the left, so "-EVENTS 2" supplies 2 and the 5 is passed over.
    EXPECT_EQ(run({"-EVENTS", "2", "-events", "5"}).out, run({"-events", "2"}).out)
        << "the first spelling in any case gives the value";
    EXPECT_EQ(run({"-tasks", "5"}).out, run({"-tasks"}).out) << "a number after -tasks is not read";
}

TEST_F(AgendrixTest, CalendarSelection)
{
    // A title named twice selects its calendar twice; the listing shows its events once.
    EXPECT_EQ(run({"-cals", "Unnamed,unnamed", "-events", "30"}).out, run({"-cals", "Unnamed", "-events", "30"}).out);
    // The title matches in any case, while the listing prints it as the calendar spells it.
    const std::string work = run({"-cals", "WORK", "-events", "30"}).out;
    EXPECT_NE(work.find("<calendar>Work</calendar>"), std::string::npos);
    EXPECT_EQ(work.find("<calendar>Personal</calendar>"), std::string::npos);
}

// Leading blanks and tabs, one sign and a base prefix may precede the digits, and everything after
// them must be digits of that base: a trailing blank or a leading newline fails.
TEST_F(AgendrixTest, StringToInteger)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // $, x and 0x mean hexadecimal, % binary and & octal: "&17" is 1*8 + 7 = 15, and "-$10" is
    // -16. Decimal numbers must fit a signed 32-bit integer, but hexadecimal ones may fill all 32
    // bits and are then read as signed, so "$FFFFFFFF" is -1 while "$100000000", which needs a
    // 33rd bit, fails.
    const Case cases[] = {
        {"30", true, 30},
        {"-7", true, -7},
        {"+7", true, 7},
        {" \t12", true, 12},
        {"0", true, 0},
        {"007", true, 7},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"0X10", true, 16},
        {"%101", true, 5},
        {"&17", true, 15},
        {"-$10", true, -16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12a", false, 0},
        {"1 ", false, 0},
        {"%2", false, 0},
        {"&8", false, 0},
        {"1e3", false, 0},
        {"--1", false, 0},
        {"abc", false, 0},
        {"\n1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects 99, so a conversion that reports success without storing a result is
        // noticed. After a failure the value is left unchecked.
        int32_t value = 99;
        EXPECT_EQ(Agendrix::StringToInteger(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(AgendrixTest, StylesAndPriorities)
{
    struct Style {
        const char* text;
        uint32_t style;
    };
    // A style must match as a whole word in any case; "shorter" does not pass for "short", and
    // unknown words give 0 just as "none" does.
    const Style styles[] = {{"short", 1}, {"MEDIUM", 2}, {"Long", 3},   {"fUlL", 4},
                            {"none", 0},  {"", 0},       {"shorter", 0}};
    for (const Style& s : styles) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(Agendrix::DateFormatStyleFromString(s.text), s.style);
    }

    struct Priority {
        uint32_t priority;
        const char* text;
    };
    // Priorities are grouped into words, and one beyond the groups, such as 12, is printed as its
    // number.
    const Priority priorities[] = {{0, "None"}, {1, "High"}, {3, "High"}, {5, "Medium"},
                                   {6, "Low"},  {9, "Low"},  {12, "12"}};
    for (const Priority& p : priorities) {
        SCOPED_TRACE(p.priority);
        EXPECT_EQ(Agendrix::PriorityString(p.priority).str(), p.text);
    }
}

TEST_F(AgendrixTest, TagsIndentAndEscape)
{
    // One level is four blanks, so tags inside the event stand at eight. Text values are escaped
    // but tag names are written as given, which is why "a&b" keeps its ampersand, and a null value
    // prints as "(null)".
    EXPECT_EQ(printed([] {
                  Agendrix::OpenTag("events");
                  Agendrix::OpenTag("event");
                  Agendrix::PrintTag("title", "Fish & chips <b>"_ns);
                  Agendrix::PrintTag("notes", nullptr);
                  Agendrix::PrintTag("allday", ShortString("1"));
                  Agendrix::OpenTag("a&b");
                  Agendrix::CloseTag("a&b");
                  Agendrix::CloseTag("event");
                  Agendrix::CloseTag("events");
              }),
              "<events>\n"
              "    <event>\n"
              "        <title>Fish &amp; chips &lt;b&gt;</title>\n"
              "        <notes>(null)</notes>\n"
              "        <allday>1</allday>\n"
              "        <a&b>\n"
              "        </a&b>\n"
              "    </event>\n"
              "</events>\n");
    EXPECT_EQ(Agendrix::GlobalTagIndent, 0);
    // A level below 0 gives no indentation. The level is global, so it is put back to 0 for
    // whatever prints next.
    Agendrix::GlobalTagIndent = -2;
    EXPECT_EQ(Agendrix::IndentString().str(), "");
    Agendrix::GlobalTagIndent = 0;
}

TEST_F(AgendrixTest, EventWithAnEmptyAttendeeListAndNoTitle)
{
    NSArray* calendars = CalCalendarStore::defaultCalendarStore()->calendars();
    // Stops the test here when the folder gave no calendars, because the first one is fetched by
    // index below.
    ASSERT_GT(calendars->count(), 0u);
    CalEvent* event = CalEvent::event();
    event->setCalendar(static_cast<CalCalendar*>(calendars->objectAtIndex(0)));
    // The quarter second must survive in timeStamp, while the formatted times show only hours and
    // minutes.
    event->setStartDate(NSDate::dateWithTimeIntervalSince1970(1709629200.25));   // 2024-03-05 10:00 in Berlin
    event->setEndDate(NSDate::dateWithTimeIntervalSince1970(1709632800));
    event->setAttendees(NSArray::array());
    event->setLocation(""_ns);
    event->setNotes(""_ns);
    EXPECT_EQ(printed([&] { Agendrix::PrintEvent(event); }),
              "<event>\n"
              "    <title>(null)</title>\n"
              "    <calendar>Home &amp; Garden</calendar>\n"
              "    <timeZone>Europe/Berlin</timeZone>\n"
              "    <timeStamp>1709629200.25</timeStamp>\n"
              "    <allday>0</allday>\n"
              "    <time>10:00\u202fAM - 11:00\u202fAM</time>\n"
              "    <date>Mar 5, 2024 at 10:00\u202fAM - 11:00\u202fAM</date>\n"
              "    <startDate>Mar 5, 2024 at 10:00\u202fAM</startDate>\n"
              "    <endDate>Mar 5, 2024 at 11:00\u202fAM</endDate>\n"
              "    <attendees>\n"
              "    </attendees>\n"
              "</event>\n");
}

TEST_F(AgendrixTest, URLsAsTheFileWritesThemAndNoCancelledTasks)
{
    // A URL in angle brackets is no valid URL but is printed as it stands
    // (escaped as text); one with blanks in it is still left out.
    const std::string folder = TestEnvironment::makeTemporaryFolder("cal");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the runs below read it. Both events start after the fixed 08:00 UTC, at 10:00 and
    // 11:00, and so fall within one day.
    std::ofstream(folder + "/a.ics", std::ios::binary)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:A\r\n"
           "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20240304T100000Z\r\nSUMMARY:Angled\r\n"
           "URL:<https://example.com/a?b=1>\r\nEND:VEVENT\r\n"
           "BEGIN:VEVENT\r\nUID:f\r\nDTSTART:20240304T110000Z\r\nSUMMARY:Blank\r\nURL:not a url\r\nEND:VEVENT\r\n"
           "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Open\r\nURL:https://example.com/t>x\r\nEND:VTODO\r\n"
           "BEGIN:VTODO\r\nUID:c\r\nSUMMARY:Called off\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n"
           "END:VCALENDAR\r\n";
    setenv("AGENDRIX_CALENDARS", folder.c_str(), 1);
    const std::string events = run({"-events", "1"}).out;
    EXPECT_NE(events.find("        <url>&lt;https://example.com/a?b=1&gt;</url>\n"), std::string::npos) << events;
    EXPECT_EQ(events.find("not a url"), std::string::npos) << events;
    // Comparing the whole listing also shows that the cancelled task is absent, and that the >
    // inside a URL is escaped.
    EXPECT_EQ(run({"-tasks"}).out,
              "<?xml version=\"1.0\"?>\n"
              "<tasks>\n"
              "    <task>\n"
              "        <title>Open</title>\n"
              "        <calendar>A</calendar>\n"
              "        <url>https://example.com/t&gt;x</url>\n"
              "    </task>\n"
              "</tasks>\n");
}

// Goes through the shell to see what the in-process tests cannot: the exit status of the real
// process and its standard error.
TEST_F(AgendrixTest, BinaryRunsEndToEnd)
{
    const std::string binary = std::string(PENDRELS_BINARY_DIR) + "/bin/agendrix";
    if (access(binary.c_str(), X_OK) != 0)
        GTEST_SKIP() << "agendrix is not built at " << binary;
    const std::string folder = TestEnvironment::makeTemporaryFolder("e2e");
    struct Case {
        const char* arguments;
        int status;
        // The fixed "now" does not reach a separate process, so its event listing depends on the
        // day of the run and cannot be compared with a golden file.
        std::optional<std::string> out;   // nullopt: only the frame of the listing is checked
    };
    const Case cases[] = {
        {"", 0, std::string(kUsage)},
        {"-tasks", 0, readFile(fixture("agendrix/tasks.txt"))},
        {"-events 30", 0, std::nullopt},
        {"-events 3x", 217, std::string("\"3x\" is an invalid integer\n")},
    };
    const std::string out = folder + "/out";
    const std::string err = folder + "/err";
    // Hides the fixture's run() within this test. The paths are quoted but the arguments are not,
    // so the shell splits "-events 30" into two. LC_ALL and LC_TIME are passed empty, which POSIX
    // treats like unset. The redirections overwrite both files on every call, so they must be read
    // before the next one.
    auto run = [&](const std::string& calendars, const char* arguments) {
        const std::string command = "env TZ=Europe/Berlin LANG=en_US.UTF-8 LC_ALL= LC_TIME= AGENDRIX_CALENDARS='" +
            calendars + "' '" + binary + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status that has to be unpacked; -1 stands for anything but a
        // normal exit and equals no expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(fixture("calendars/basic"), c.arguments), c.status);
        const std::string printed = readFile(out);
        if (c.out) {
            EXPECT_EQ(printed, *c.out);
        } else {
            // Searching backwards from position 0 can match only at the start, so this checks the
            // beginning of the listing.
            EXPECT_EQ(printed.rfind("<?xml version=\"1.0\"?>\n<events>\n", 0), 0u) << printed;
            EXPECT_GE(printed.size(), 10u);
            // The closing tag with its newline is 10 characters long, hence the length check
            // before the end is cut out.
            EXPECT_EQ(printed.substr(printed.size() - 10), "</events>\n");
        }
        EXPECT_EQ(readFile(err), "") << "nothing goes to standard error, not even for the broken files";
    }

    // A file libical warns about on standard error when it reads it.
    const std::string strayEnd = TestEnvironment::makeTemporaryFolder("stray-end");
    TestEnvironment::writeFile(strayEnd + "/stray.ics", "BEGIN:VCALENDAR\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(run(strayEnd, "-events 3"), 0);
    EXPECT_EQ(readFile(err), "");
}
