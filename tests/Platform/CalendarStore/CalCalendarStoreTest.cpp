/*
 * Checks a calendar store that reads iCalendar files from a folder and answers queries for
 * calendars, events and tasks. A test writes its files or picks a fixture, the environment
 * variable AGENDRIX_CALENDARS leads the shared store to that folder, and the answer is turned into
 * strings of title and time that are compared with literal ones. Files therefore have to be there
 * before the first query of a folder. The local zone is part of the input as well: it is Berlin
 * unless a test of the second fixture class changes it.
 */
#include "Platform/CalendarStore/CalendarStore.h"

#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSTimeZone.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The source tree's fixtures. (TestEnvironment::fixturePath is built without
// the source folder's path, so it only works from the source folder.)
std::string fixture(const std::string& name)
{
    return std::string(PENDRELS_SOURCE_DIR) + "/tests/fixtures/" + name;
}

constexpr double kNow = 1709539200;   // Monday 2024-03-04 08:00 UTC, 09:00 in Berlin
// A plain 24 hours, not a calendar day. Thirty-one of them after kNow is 4 April 08:00 UTC, which
// is 10:00 in Berlin and no longer 09:00, because summer time has begun in between.
constexpr double kDay = 86400;

// Fixed zone and a calendar folder per test; the store reads the folder again
// when its path changes.
class CalCalendarStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // TZ has to change before the reset, so that the zone looked up afterwards is the new one
        // and not the one left by an earlier test.
        setenv("TZ", "Europe/Berlin", 1);
        NSTimeZone::resetSystemTimeZone();
        useFolder(TestEnvironment::makeTemporaryFolder("cal"));
    }
    void TearDown() override { unsetenv("AGENDRIX_CALENDARS"); }

    // Sets both halves together: m_folder, where write() puts files, and the variable, where the
    // store looks. Loops that need fresh results per case call it with a new folder, as the
    // changed path is what makes the store read again.
    void useFolder(const std::string& folder)
    {
        m_folder = folder;
        setenv("AGENDRIX_CALENDARS", folder.c_str(), 1);
    }
    void useFixture(const char* name) { useFolder(fixture(std::string("calendars/") + name)); }

    // The name is relative to the current folder and may contain subfolders, which are made first.
    // An existing file of that name is replaced.
    void write(const std::string& relative, const std::string& text)
    {
        const std::string path = m_folder + "/" + relative;
        const size_t slash = relative.find_last_of('/');
        if (slash != std::string::npos)
            mkdirs(m_folder + "/" + relative.substr(0, slash));
        std::ofstream(path) << text;
    }
    // One VCALENDAR holding the given components.
    void writeCalendar(const std::string& relative, const std::string& components, const char* name = nullptr)
    {
        // The components are put in as they are, directly before END:VCALENDAR, so each must end
        // with its own line end. Without a name there is no X-WR-CALNAME line, and the title has
        // to come from somewhere else.
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        if (name)
            text += std::string("X-WR-CALNAME:") + name + "\r\n";
        write(relative, text + components + "END:VCALENDAR\r\n");
    }

    static void mkdirs(const std::string& path)
    {
        // The search starts after the first character, so the leading slash is not taken for a
        // folder. For "/tmp/a/b" it makes "/tmp", then "/tmp/a", and the last call makes the whole
        // path. Folders that exist already just make mkdir fail, which is ignored.
        for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
            mkdir(path.substr(0, at).c_str(), 0700);
        mkdir(path.c_str(), 0700);
    }

    // A missing title becomes "(nil)", so it shows up in a comparison instead of crashing the
    // test.
    static std::vector<std::string> titles(NSArray* calendars)
    {
        std::vector<std::string> out;
        for (id object : *calendars) {
            NSString* title = static_cast<CalCalendar*>(object)->title();
            out.push_back(title ? title->UTF8String() : "(nil)");
        }
        return out;
    }

    // A null list stands for all calendars of the shared store, while an empty one is passed on as
    // it is and finds nothing.
    static NSArray* events(double from, double to, NSArray* calendars = nullptr)
    {
        CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
        return store->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
            NSDate::dateWithTimeIntervalSince1970(from), NSDate::dateWithTimeIntervalSince1970(to),
            calendars ? calendars : store->calendars()));
    }

    // "title@start-end" with times in seconds since 1970, one per event.
    static std::vector<std::string> describe(NSArray* events)
    {
        std::vector<std::string> out;
        for (id object : *events) {
            auto* event = static_cast<CalEvent*>(object);
            out.push_back(std::string(event->title() ? event->title()->UTF8String() : "(nil)") + "@" +
                          std::to_string(static_cast<long long>(event->startDate()->timeIntervalSince1970())) + "-" +
                          std::to_string(static_cast<long long>(event->endDate()->timeIntervalSince1970())) +
                          (event->isAllDay() ? " allday" : ""));
        }
        return out;
    }

    // Builds the same suffix as describe(), so an expected entry is written as title + at(start,
    // end), with " allday" added for all-day events.
    static std::string at(long long start, long long end)
    {
        return "@" + std::to_string(start) + "-" + std::to_string(end);
    }

    std::string m_folder;
};

// Wraps property lines in a VEVENT. The lines must end with CRLF themselves, since END:VEVENT
// follows directly.
std::string event(const std::string& lines)
{
    return "BEGIN:VEVENT\r\nDTSTAMP:20240101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

std::string todo(const std::string& lines)
{
    return "BEGIN:VTODO\r\nDTSTAMP:20240101T000000Z\r\n" + lines + "END:VTODO\r\n";
}

}   // namespace

TEST_F(CalCalendarStoreTest, FolderComesFromTheEnvironment)
{
    EXPECT_STREQ(CalCalendarStore::calendarFolder()->UTF8String(), m_folder.c_str());
    unsetenv("AGENDRIX_CALENDARS");
    const char* data = std::getenv("XDG_DATA_HOME");
    // The last step depends on XDG_DATA_HOME being set by the test environment, so the test stops
    // here if it is not.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(CalCalendarStore::calendarFolder()->UTF8String()), std::string(data) + "/calendars");
    // A copy, because the pointer from getenv need not survive the setenv that follows.
    const std::string saved = data;
    setenv("XDG_DATA_HOME", "relative/data", 1);   // not absolute: ignored
    EXPECT_EQ(std::string(CalCalendarStore::calendarFolder()->UTF8String()),
              std::string(std::getenv("HOME")) + "/.local/share/calendars");
    // The variable belongs to the whole process, so later tests need the old value back.
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST_F(CalCalendarStoreTest, CalendarsOfFilesAndFoldersInNameOrder)
{
    // A file is titled by its X-WR-CALNAME or else by its name without the extension, in either
    // case of letters. For a folder the trimmed displayname file comes first, then a name found in
    // one of its items, then the folder's own name; a nested collection counts as a calendar too.
    // The broken file, the .txt, the dot file and the folder without calendar files give nothing.
    writeCalendar("b-work.ics", "", "Work");
    writeCalendar("a-untitled.ICS", "");
    write("broken.ics", "not a calendar at all\n");
    write("notes.txt", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    write(".hidden.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    write("c-synced/displayname", "  Synced calendar \n");
    writeCalendar("c-synced/one.ics", "", "Ignored, the display name wins");
    writeCalendar("d-named-by-items/x.ics", "");
    writeCalendar("d-named-by-items/y.ics", "", "From an item");
    writeCalendar("e-plain/item.ics", "");
    writeCalendar("f-account/collection/item.ics", "", "Nested");
    write("g-empty/readme", "a folder without calendar files");

    EXPECT_EQ(titles(CalCalendarStore::defaultCalendarStore()->calendars()),
              (std::vector<std::string>{"a-untitled", "Work", "Synced calendar", "From an item", "e-plain", "Nested"}));
}

TEST_F(CalCalendarStoreTest, MissingFolderHasNoCalendars)
{
    useFolder(m_folder + "/does-not-exist");
    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    EXPECT_EQ(store->calendars()->count(), 0u);
    EXPECT_EQ(events(kNow, kNow + kDay)->count(), 0u);
}

TEST_F(CalCalendarStoreTest, EventsOverlappingTheRangeInStartOrder)
{
    // The range runs from Monday 08:00 to Tuesday 08:00 UTC and leaves out its end. "Just over"
    // ends exactly at the start and "After" begins exactly at the end, so both are out. "Running"
    // began earlier but goes on until 09:00, and "Instant" has no length but lies on the start, so
    // both are in.
    writeCalendar(
        "a.ics",
        event("UID:late\r\nDTSTART:20240304T150000Z\r\nDTEND:20240304T160000Z\r\nSUMMARY:Late\r\n") +
            event("UID:running\r\nDTSTART:20240304T070000Z\r\nDTEND:20240304T090000Z\r\nSUMMARY:Running\r\n") +
            event("UID:over\r\nDTSTART:20240304T060000Z\r\nDTEND:20240304T080000Z\r\nSUMMARY:Just over\r\n") +
            event("UID:after\r\nDTSTART:20240305T080000Z\r\nDTEND:20240305T090000Z\r\nSUMMARY:After\r\n") +
            event("UID:point\r\nDTSTART:20240304T080000Z\r\nSUMMARY:Instant\r\n"),
        "A");
    writeCalendar("b.ics", event("UID:b\r\nDTSTART:20240304T100000Z\r\nDURATION:PT30M\r\nSUMMARY:Other calendar\r\n"),
                  "B");

    const long long now = static_cast<long long>(kNow);
    EXPECT_EQ(describe(events(kNow, kNow + kDay)),
              (std::vector<std::string>{"Running" + at(now - 3600, now + 3600), "Instant" + at(now, now),
                                        "Other calendar" + at(now + 7200, now + 9000),
                                        "Late" + at(now + 7 * 3600, now + 8 * 3600)}));
    EXPECT_EQ(events(kNow, kNow - kDay)->count(), 0u) << "an end before the start finds nothing";
}

TEST_F(CalCalendarStoreTest, AllDayEventsRunFromLocalMidnightToMidnight)
{
    // The DTEND of an all-day event is the first day no longer covered: from 6 March to 9 March
    // makes three days. An event without DTEND lasts one day.
    writeCalendar(
        "a.ics",
        event("UID:one\r\nDTSTART;VALUE=DATE:20240305\r\nDTEND;VALUE=DATE:20240306\r\nSUMMARY:One day\r\n") +
            event("UID:three\r\nDTSTART;VALUE=DATE:20240306\r\nDTEND;VALUE=DATE:20240309\r\nSUMMARY:Three days\r\n") +
            event("UID:noend\r\nDTSTART;VALUE=DATE:20240310\r\nSUMMARY:No end\r\n"),
        "A");
    // Midnight in Berlin is 23:00 UTC of the day before in winter, so this is kNow plus 15 hours.
    // The other days are whole multiples of 86400 from here, as no clock change falls between
    // them.
    const long long march5 = 1709593200;   // 2024-03-05 00:00 in Berlin
    EXPECT_EQ(describe(events(kNow, kNow + 10 * kDay)),
              (std::vector<std::string>{"One day" + at(march5, march5 + 86400) + " allday",
                                        "Three days" + at(march5 + 86400, march5 + 4 * 86400) + " allday",
                                        "No end" + at(march5 + 5 * 86400, march5 + 6 * 86400) + " allday"}));
}

TEST_F(CalCalendarStoreTest, TimesInTheirZones)
{
    // The name is in no zone database, so its times can only come from this definition. Summer
    // time starts on the second Sunday of March, the 10th in 2024, so 09:00 on 12 March is taken
    // with -0400 and gives 13:00 UTC.
    const std::string newYork =
        "BEGIN:VTIMEZONE\r\nTZID:Custom Eastern\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    writeCalendar(
        "a.ics",
        newYork +
            event("UID:vtz\r\nDTSTART;TZID=Custom Eastern:20240312T090000\r\n"
                  "DTEND;TZID=Custom Eastern:20240312T100000\r\nSUMMARY:From VTIMEZONE\r\n") +
            event("UID:tzid\r\nDTSTART;TZID=Asia/Tokyo:20240305T090000\r\n"
                  "DTEND;TZID=Asia/Tokyo:20240305T093000\r\nSUMMARY:By TZID\r\n") +
            event("UID:floating\r\nDTSTART:20240306T090000\r\nDTEND:20240306T100000\r\nSUMMARY:Floating\r\n") +
            event("UID:unknown\r\nDTSTART;TZID=Nowhere/Atlantis:20240307T090000\r\n"
                  "DTEND;TZID=Nowhere/Atlantis:20240307T100000\r\nSUMMARY:Unknown zone\r\n"),
        "A");
    EXPECT_EQ(describe(events(kNow, kNow + 10 * kDay)),
              (std::vector<std::string>{
                  "By TZID" + at(1709596800, 1709598600),   // 00:00 UTC
                  "Floating" + at(1709712000, 1709715600),   // Berlin wall clock
                  "Unknown zone" + at(1709798400, 1709802000),   // taken as floating
                  "From VTIMEZONE" + at(1710248400, 1710252000),   // EDT already: 13:00 UTC
              }));
}

namespace {

// A zone of one fixed offset, "+0300" or "-0500", with extra lines in its definition.
std::string fixedZone(const std::string& tzid, const std::string& offset, const std::string& extra = "")
{
    // The offsets before and after are the same, so the zone never changes its clock. The extra
    // lines go before the STANDARD part, where properties of the zone itself belong.
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + extra + "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n" +
        "TZOFFSETFROM:" + offset + "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

}   // namespace

TEST_F(CalCalendarStoreTest, EachFileGetsTheZoneItsOwnDefinitionDescribes)
{
    // Zones defined by files are shared between them; a TZID whose rules
    // differ from file to file is still each file's own zone, also where the
    // definition follows the events or a second calendar of the file redefines it.
    auto nine = [](const std::string& uid, const std::string& tzid) {
        // One event at 09:00 on 5 March in the named zone, titled with its UID. Since the wall
        // clock is the same for all, a wrong zone shows directly as a shifted start.
        return event("UID:" + uid + "\r\nDTSTART;TZID=" + tzid + ":20240305T090000\r\nSUMMARY:" + uid + "\r\n");
    };
    writeCalendar("synced/a.ics", fixedZone("Office", "+0300") + nine("a", "Office"));
    writeCalendar("synced/b.ics", fixedZone("Office", "-0500") + nine("b", "Office"));
    // The same rules as in a.ics under a slightly different text: the extra line must not change
    // the offset.
    writeCalendar("synced/c.ics",
                  fixedZone("Office", "+0300", "LAST-MODIFIED:20240101T000000Z\r\n") + nine("c", "Office"));
    writeCalendar("synced/d.ics", nine("d", "Office") + fixedZone("Office", "+0100"));
    writeCalendar("synced/e.ics", nine("e", "Office"));   // no definition: taken as floating
    // A file may redefine even a well-known name for itself. The next file uses that name without
    // a definition and has to get the system's zone, not this one.
    writeCalendar("synced/f.ics", fixedZone("Europe/Berlin", "+0300") + nine("f", "Europe/Berlin"));
    writeCalendar("synced/g.ics", nine("g", "Europe/Berlin"));   // the system's zone again
    write("synced/h.ics",
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + fixedZone("Office", "+0300") + nine("h1", "Office") +
              "END:VCALENDAR\r\nBEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + fixedZone("Office", "-0500") +
              nine("h2", "Office") + "END:VCALENDAR\r\n");
    // A definition that changes every minute is no zone (libical would work
    // out every change since 1970): the TZID is taken as unknown.
    writeCalendar("synced/i.ics",
                  "BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                  "RRULE:FREQ=MINUTELY\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                      nine("i", "Office"));
    const long long utcNine = 1709629200;   // 2024-03-05 09:00 UTC
    auto atOffset = [&](const char* uid, int hours) {
        // Nine o'clock east of UTC comes earlier: at +3 it is 06:00 UTC, at -5 it is 14:00 UTC.
        const long long t = utcNine - hours * 3600;
        return uid + at(t, t);
    };
    // In order of start, so +3 comes first and -5 last; events with equal starts follow the order
    // of their files. The +1 group mixes d, which defines that offset, with e, g and i, which fall
    // back on Berlin by different ways.
    EXPECT_EQ(describe(events(kNow, kNow + 2 * kDay)),
              (std::vector<std::string>{atOffset("a", 3), atOffset("c", 3), atOffset("f", 3), atOffset("h1", 3),
                                        atOffset("d", 1), atOffset("e", 1), atOffset("g", 1), atOffset("i", 1),
                                        atOffset("b", -5), atOffset("h2", -5)}));
}

TEST_F(CalCalendarStoreTest, AZoneDefinedWithItsHistoryGivesEachYearItsOwnRules)
{
    // The US rules from 1967, 1987 and 2007 in one definition, as servers
    // write them, and today's rules from 1601, as mail programs do; each file
    // names one of them. The query meets 2024 first, then earlier and later
    // years: each time is taken with the rules of its own year.
    const std::string history =
        "BEGIN:VTIMEZONE\r\nTZID:Eastern\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19671029T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL="
        "20061029T060000Z\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19870405T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const std::string since1601 =
        "BEGIN:VTIMEZONE\r\nTZID:Eastern 1601\r\n"
        "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
        "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
        "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    struct Case {
        const char* zone;
        const char* local;
        long long utc;
    };
    // The two zones are told apart by 2 April 1995, 01:30. The old rules still have winter time
    // then, so it is 06:30 UTC; today's rules have had summer time since March, so it is 05:30
    // UTC, which is 3600 seconds less.
    const Case cases[] = {
        {"Eastern", "20240310T030000", 1710054000},   // 2007 rules: summer time from 10 March 2024
        {"Eastern", "19950402T013000", 796804200},   // 1987 rules: still winter time on 2 April 1995 ...
        {"Eastern", "19950402T033000", 796807800},   // ... summer time from 2:00
        {"Eastern", "19751026T120000", 183574800},   // 1967 rules: winter time again on 26 October 1975
        {"Eastern", "20061029T003000", 1162096200},   // the last day of the 1967 rules
        {"Eastern", "20061105T120000", 1162746000},
        {"Eastern", "20071104T003000", 1194150600},   // 2007 rules: summer time until 4 November
        {"Eastern", "20301103T120000", 1919955600},
        {"Eastern 1601", "20240310T030000", 1710054000},
        {"Eastern 1601", "19950402T013000", 796800600},   // today's rules all the way back
        {"Eastern 1601", "18500701T120000", -3771129600},
    };
    // Files are read in name order, so in the order of the cases.
    char name = 'a';
    std::vector<std::string> expected;
    // Each case becomes a file, a UID and a title of one letter, from a onwards, so a wrong time
    // in the output leads straight back to its case.
    for (const Case& c : cases) {
        const std::string uid(1, name++);
        writeCalendar(
            "synced/" + uid + ".ics",
            (c.zone == std::string("Eastern") ? history : since1601) +
                event("UID:" + uid + "\r\nDTSTART;TZID=" + c.zone + ":" + c.local + "\r\nSUMMARY:" + uid + "\r\n"));
        expected.push_back(uid + at(c.utc, c.utc));
    }
    // From about 1843 to 2033, which takes in the earliest case, in 1850, and the latest, in 2030.
    std::vector<std::string> found = describe(events(-4000000000.0, 2000000000.0));
    // The query answers in order of start while expected follows the cases. Both are sorted as
    // text, so that only the contents are compared.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(CalCalendarStoreTest, TimesPastTheYearsLibicalWorksOutKeepSummerTime)
{
    // libical works out the changes of a zone up to 2582 (and gave winter time after).
    const std::string eastern =
        "BEGIN:VTIMEZONE\r\nTZID:Custom Eastern\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    writeCalendar("a.ics",
                  eastern +
                      event("UID:berlin\r\nDTSTART;TZID=Europe/Berlin:26000701T100000\r\n"
                            "DTEND;TZID=Europe/Berlin:26000701T110000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
                            "SUMMARY:Berlin\r\n") +
                      event("UID:day\r\nDTSTART;VALUE=DATE:26000701\r\nSUMMARY:Day\r\n") +
                      event("UID:eastern\r\nDTSTART;TZID=Custom Eastern:26000701T100000\r\n"
                            "DTEND;TZID=Custom Eastern:26000701T110000\r\nSUMMARY:Eastern\r\n"),
                  "A");
    // With winter time, 10:00 in Berlin would be 09:00 UTC and the start would come out 3600
    // seconds later. The value is far beyond 32 bits but is held exactly by a double.
    const double july2600 = 19896566400;   // 2600-07-01 08:00 UTC
    EXPECT_EQ(describe(events(july2600 - kDay, july2600 + 10 * kDay)),
              (std::vector<std::string>{
                  "Day" + at(19896530400, 19896616800) + " allday",   // from midnight in Berlin, 22:00 UTC
                  "Berlin" + at(19896566400, 19896570000),   // 10:00 in summer time
                  "Eastern" + at(19896588000, 19896591600),   // 10:00 EDT
                  "Berlin" + at(19897171200, 19897174800),
              }));
}

TEST_F(CalCalendarStoreTest, RecurrencesWithExceptionsAdditionsAndOverrides)
{
    // The Wednesdays from 6 March to 3 April each go a different way: the 6th stays, the 13th is
    // taken out by EXDATE, the 20th is replaced by the override with its RECURRENCE-ID and appears
    // on the 21st, and the 27th and 3 April stay. RDATE adds Saturday the 16th with the length of
    // the series, one hour.
    writeCalendar(
        "a.ics",
        event("UID:weekly\r\nDTSTART;TZID=Europe/Berlin:20240103T180000\r\n"
              "DTEND;TZID=Europe/Berlin:20240103T190000\r\nRRULE:FREQ=WEEKLY;BYDAY=WE\r\n"
              "EXDATE;TZID=Europe/Berlin:20240313T180000\r\nRDATE;TZID=Europe/Berlin:20240316T110000\r\n"
              "SUMMARY:Weekly\r\n") +
            event("UID:weekly\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240320T180000\r\n"
                  "DTSTART;TZID=Europe/Berlin:20240321T200000\r\nDTEND;TZID=Europe/Berlin:20240321T210000\r\n"
                  "SUMMARY:Weekly (moved)\r\n") +
            event("UID:count\r\nDTSTART;VALUE=DATE:20240325\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:Twice\r\n"),
        "A");
    // Summer time begins on 31 March: the wall clock stays at 18:00.
    EXPECT_EQ(describe(events(kNow, kNow + 31 * kDay)),
              (std::vector<std::string>{
                  "Weekly" + at(1709744400, 1709748000),   // 6 March 17:00 UTC
                  "Weekly" + at(1710583200, 1710586800),   // RDATE 16 March 10:00 UTC
                  "Weekly (moved)" + at(1711047600, 1711051200),   // 21 March 19:00 UTC
                  "Twice" + at(1711321200, 1711407600) + " allday", "Twice" + at(1711407600, 1711494000) + " allday",
                  "Weekly" + at(1711558800, 1711562400),   // 27 March 17:00 UTC
                  "Weekly" + at(1712160000, 1712163600),   // 3 April 16:00 UTC (CEST)
              }));
}

TEST_F(CalCalendarStoreTest, LongRunningRulesFindTheirInstancesInTheRange)
{
    // Started decades before the range; with and without an end by UNTIL.
    writeCalendar("a.ics",
                  event("UID:birthday\r\nDTSTART;VALUE=DATE:19800305\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Birthday\r\n") +
                      event("UID:monthly\r\nDTSTART:19990101T120000Z\r\nDTEND:19990101T130000Z\r\n"
                            "RRULE:FREQ=MONTHLY;BYMONTHDAY=5;UNTIL=20300101T000000Z\r\nSUMMARY:Monthly\r\n") +
                      event("UID:ended\r\nDTSTART:20000101T120000Z\r\nRRULE:FREQ=DAILY;UNTIL=20200101T000000Z\r\n"
                            "SUMMARY:Ended\r\n"),
                  "A");
    // The birthday falls on 5 March at local midnight, the monthly event on the 5th at 12:00 UTC.
    // The daily rule ended in 2020, so nothing of it may appear.
    EXPECT_EQ(describe(events(kNow, kNow + 3 * kDay)),
              (std::vector<std::string>{"Birthday" + at(1709593200, 1709679600) + " allday",
                                        "Monthly" + at(1709640000, 1709643600)}));
}

TEST_F(CalCalendarStoreTest, SkippingAheadKeepsEachRulesPhase)
{
    // Rules that began years ago are not walked from their start; where they
    // resume must not shift an interval or a weekday position.
    writeCalendar(
        "a.ics",
        event("UID:fortnight\r\nDTSTART:20210104T100000Z\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\nSUMMARY:Fortnight\r\n") +
            event("UID:second\r\nDTSTART:20200114T100000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU\r\nSUMMARY:Second "
                  "Tuesday\r\n") +
            event("UID:third\r\nDTSTART:20230101T120000Z\r\nRRULE:FREQ=DAILY;INTERVAL=3\r\nSUMMARY:Third day\r\n"),
        "A");
    // The expected days follow from the starts. From 4 January 2021 to 11 March 2024 it is 1162
    // days, 83 times 14, so the fortnight falls on the 11th and not on the 4th. From 1 January
    // 2023 to 5 March 2024 it is 429 days, 143 times 3.
    auto instant = [](long long t) { return at(t, t); };
    EXPECT_EQ(describe(events(kNow, kNow + 15 * kDay)),
              (std::vector<std::string>{"Third day" + instant(1709640000), "Third day" + instant(1709899200),
                                        "Fortnight" + instant(1710151200), "Third day" + instant(1710158400),
                                        "Second Tuesday" + instant(1710237600), "Third day" + instant(1710417600),
                                        "Third day" + instant(1710676800)}));
}

TEST_F(CalCalendarStoreTest, EventPropertiesAndAttendees)
{
    // In the C++ text "\\," and "\\n" stand for the escapes an iCalendar file uses for a comma and
    // a line break, and the store has to resolve them. The second attendee has no CN and must give
    // a null name, not an empty one.
    writeCalendar(
        "a.ics",
        event("UID:full\r\nDTSTART:20240305T100000Z\r\nDTEND:20240305T110000Z\r\nSUMMARY:Full\\, with comma\r\n"
              "LOCATION:Room 1\r\nDESCRIPTION:Line one\\nLine two\r\nURL:https://example.com/a?b=1&c=2\r\n"
              "ATTENDEE;CN=Ada Lovelace:mailto:ada@example.com\r\nATTENDEE:mailto:anon@example.com\r\n") +
            event("UID:bare\r\nDTSTART:20240305T120000Z\r\nURL:not a url\r\n"),
        "A");
    NSArray* found = events(kNow, kNow + 2 * kDay);
    ASSERT_EQ(found->count(), 2u);
    auto* full = static_cast<CalEvent*>(found->objectAtIndex(0));
    EXPECT_STREQ(full->title()->UTF8String(), "Full, with comma");
    EXPECT_STREQ(full->location()->UTF8String(), "Room 1");
    EXPECT_STREQ(full->notes()->UTF8String(), "Line one\nLine two");
    ASSERT_NE(full->url(), nullptr);
    EXPECT_STREQ(full->url()->absoluteString()->UTF8String(), "https://example.com/a?b=1&c=2");
    EXPECT_STREQ(full->uid()->UTF8String(), "full");
    EXPECT_STREQ(full->calendar()->title()->UTF8String(), "A");
    ASSERT_NE(full->attendees(), nullptr);
    ASSERT_EQ(full->attendees()->count(), 2u);
    EXPECT_STREQ(static_cast<CalAttendee*>(full->attendees()->objectAtIndex(0))->commonName()->UTF8String(),
                 "Ada Lovelace");
    EXPECT_EQ(static_cast<CalAttendee*>(full->attendees()->objectAtIndex(1))->commonName(), nullptr);

    // Properties that are absent come back as null and not as empty texts or lists, so callers
    // have to test for that.
    auto* bare = static_cast<CalEvent*>(found->objectAtIndex(1));
    EXPECT_EQ(bare->title(), nullptr);
    EXPECT_EQ(bare->location(), nullptr);
    EXPECT_EQ(bare->notes(), nullptr);
    EXPECT_EQ(bare->url(), nullptr) << "text that is no URL gives none";
    EXPECT_EQ(bare->attendees(), nullptr);
    EXPECT_FALSE(bare->isAllDay());
    EXPECT_TRUE(bare->endDate()->isEqualToDate(bare->startDate())) << "no DTEND: no length";
}

TEST_F(CalCalendarStoreTest, QueriesSearchOnlyTheGivenCalendarsEachOnce)
{
    writeCalendar("a.ics", event("UID:a\r\nDTSTART:20240305T100000Z\r\nSUMMARY:In A\r\n"), "A");
    writeCalendar(
        "b.ics",
        event("UID:b\r\nDTSTART:20240305T090000Z\r\nSUMMARY:In B\r\n") + todo("UID:t\r\nSUMMARY:Task in B\r\n"), "B");
    NSArray* all = CalCalendarStore::defaultCalendarStore()->calendars();
    ASSERT_EQ(all->count(), 2u);
    // Files are read in name order, so index 1 is the calendar of b.ics.
    id b = all->objectAtIndex(1);
    // The same calendar twice in one query: its event and its task must still be found once. The
    // event in A, which has the same day, must not appear.
    NSArray* twice = NSArray::arrayWithObjects({b, b});
    EXPECT_EQ(describe(events(kNow, kNow + kDay * 2, twice)),
              (std::vector<std::string>{"In B" + at(1709629200, 1709629200)}));
    NSArray* tasks = CalCalendarStore::defaultCalendarStore()->tasksWithPredicate(
        CalCalendarStore::taskPredicateWithUncompletedTasks(twice));
    EXPECT_EQ(tasks->count(), 1u);
    EXPECT_EQ(events(kNow, kNow + kDay * 2, NSArray::array())->count(), 0u);
}

TEST_F(CalCalendarStoreTest, TasksKeepTheirPriorityAndCompletedOnesCanBeLeftOut)
{
    writeCalendar(
        "a.ics",
        todo("UID:1\r\nSUMMARY:High\r\nPRIORITY:1\r\nDUE;VALUE=DATE:20240305\r\n") +
            todo("UID:2\r\nSUMMARY:Three\r\nPRIORITY:3\r\nDUE:20240306T170000Z\r\nURL:https://example.com/t\r\n"
                 "DESCRIPTION:Some notes\r\n") +
            todo("UID:3\r\nSUMMARY:None\r\n") +
            todo("UID:4\r\nSUMMARY:Done by date\r\nCOMPLETED:20240301T100000Z\r\n") +
            todo("UID:5\r\nSUMMARY:Done by status\r\nSTATUS:COMPLETED\r\n") +
            todo("UID:6\r\nSUMMARY:Done by percent\r\nPERCENT-COMPLETE:100\r\n") +
            todo("UID:7\r\nSUMMARY:Half done\r\nPERCENT-COMPLETE:50\r\nSTATUS:IN-PROCESS\r\n") +
            todo("UID:8\r\nSUMMARY:Cancelled\r\nSTATUS:CANCELLED\r\nDUE;VALUE=DATE:20240305\r\n"),
        "A");
    // Of the eight tasks, the cancelled one is in neither list, which leaves seven. Three of those
    // are done, by COMPLETED, by STATUS and by a percentage of 100, which leaves four open ones;
    // 50 percent is still open.
    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    NSArray* open = store->tasksWithPredicate(CalCalendarStore::taskPredicateWithUncompletedTasks(store->calendars()));
    NSArray* every = store->tasksWithPredicate(CalCalendarStore::taskPredicateWithCalendars(store->calendars()));
    ASSERT_EQ(every->count(), 7u) << "a cancelled task is neither open nor done";
    ASSERT_EQ(open->count(), 4u);

    struct Expect {
        const char* title;
        CalPriority priority;
        double due;   // 0: none
    };
    // In the order of the file. A due date without a time counts from midnight in Berlin, and a
    // task without a PRIORITY line has 0.
    const Expect expected[] = {{"High", 1, 1709593200}, {"Three", 3, 1709744400}, {"None", 0, 0}, {"Half done", 0, 0}};
    // The index is used for both lists. The count of four was asserted above, so it stays inside
    // the table.
    for (NSUInteger i = 0; i < open->count(); ++i) {
        auto* task = static_cast<CalTask*>(open->objectAtIndex(i));
        SCOPED_TRACE(expected[i].title);
        EXPECT_STREQ(task->title()->UTF8String(), expected[i].title);
        EXPECT_EQ(task->priority(), expected[i].priority);
        EXPECT_FALSE(task->isCompleted());
        if (expected[i].due)
            EXPECT_DOUBLE_EQ(task->dueDate()->timeIntervalSince1970(), expected[i].due);
        else
            EXPECT_EQ(task->dueDate(), nullptr);
    }
    auto* three = static_cast<CalTask*>(open->objectAtIndex(1));
    EXPECT_STREQ(three->notes()->UTF8String(), "Some notes");
    EXPECT_STREQ(three->url()->absoluteString()->UTF8String(), "https://example.com/t");

    // The list keeps the order of the file, so index 3 is the fourth task, which is done because
    // it has a date of completion.
    auto* doneByDate = static_cast<CalTask*>(every->objectAtIndex(3));
    EXPECT_TRUE(doneByDate->isCompleted());
    EXPECT_DOUBLE_EQ(doneByDate->completedDate()->timeIntervalSince1970(), 1709287200);
    // A predicate for tasks given to the query for events is answered with null, which differs
    // from the empty list of a search without results.
    EXPECT_EQ(store->eventsWithPredicate(CalCalendarStore::taskPredicateWithCalendars(store->calendars())), nullptr);
}

TEST_F(CalCalendarStoreTest, ReadsTheSharedFixtures)
{
    useFixture("basic");
    EXPECT_EQ(titles(CalCalendarStore::defaultCalendarStore()->calendars()),
              (std::vector<std::string>{"Home & Garden", "Unnamed", "Work", "Personal"}));
}

namespace {

// Each instance as "title on <local date>" (all-day) or "title at <local date
// and time>", in the zone TZ names.
std::vector<std::string> local(NSArray* events)
{
    std::vector<std::string> out;
    for (id object : *events) {
        auto* event = static_cast<CalEvent*>(object);
        // The fraction is cut off, and localtime_r then gives the date in the zone set last, so
        // the same instance can have different texts under different zones.
        const time_t start = static_cast<time_t>(event->startDate()->timeIntervalSince1970());
        tm parts{};
        localtime_r(&start, &parts);
        char text[32];
        std::strftime(text, sizeof text, event->isAllDay() ? "%Y-%m-%d" : "%Y-%m-%d %H:%M", &parts);
        out.push_back(std::string(event->title() ? event->title()->UTF8String() : "(nil)") +
                      (event->isAllDay() ? " on " : " at ") + text);
    }
    return out;
}

// A zone east of UTC with summer time, one west of it (summer time begins in
// March in both), and UTC.
const char* const kZones[] = {"Europe/Berlin", "America/New_York", "UTC"};

}   // namespace

// Runs the store under several local zones. The zone can change between queries while the folder
// stays the same, so these tests also require that answers follow the zone and do not keep times
// worked out under the earlier one.
class CalCalendarStoreZoneTest : public CalCalendarStoreTest {
protected:
    void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        // localtime_r, which local() uses, need not look at TZ again by itself, so tzset makes the
        // C library take the new zone. The Foundation side keeps its own and is reset separately.
        tzset();
        NSTimeZone::resetSystemTimeZone();
    }
    void TearDown() override
    {
        // The zone belongs to the process and would otherwise leak into the tests that run next.
        useZone("Europe/Berlin");
        CalCalendarStoreTest::TearDown();
    }

    template <class F>
    void inEveryZone(F&& f)
    {
        // The callable runs once per zone over the same files, and the trace names the zone in
        // which an expectation failed.
        for (const char* zone : kZones) {
            SCOPED_TRACE(zone);
            useZone(zone);
            f();
        }
    }

    // The calendar of the store bearing the title, as a list to query.
    static NSArray* only(const char* title)
    {
        for (id object : *CalCalendarStore::defaultCalendarStore()->calendars()) {
            NSString* t = static_cast<CalCalendar*>(object)->title();
            if (t && std::string(t->UTF8String()) == title)
                return NSArray::arrayWithObjects({object});
        }
        // The failure is recorded and the test goes on with an empty list. Null would not do,
        // because events() takes it for all calendars and would bring in unrelated events.
        ADD_FAILURE() << "no calendar " << title;
        return NSArray::array();
    }
};

TEST_F(CalCalendarStoreZoneTest, AllDaySeriesTakeDateTimeExceptionsAsTheDaysTheyName)
{
    // Written as some servers do: EXDATE and RECURRENCE-ID with a TZID at
    // midnight, an EXDATE and the UNTILs as the local midnight in UTC (23:00Z
    // in winter, 22:00Z in summer). Every zone takes the same days out; an
    // instance starts at local midnight and the rule makes it when that is no
    // later than its UNTIL, so west of UTC (and in UTC) each series ends a day
    // earlier than in Berlin.
    useFixture("exports");
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        useZone(zone);
        // UNTIL=20240310T230000Z is midnight of 11 March in Berlin, so that day still belongs to
        // the series. In New York it is 19:00 on the 10th and in UTC 23:00, both before the
        // midnight that would start the 11th.
        const bool berlin = std::string(zone) == "Europe/Berlin";
        std::vector<std::string> expected = {"On call on 2024-03-04",    "On call on 2024-03-05",
                                             "Review day on 2024-03-06",
                                             "On call on 2024-03-07",   // 6 March excluded, 8 March swapped
                                             "On call on 2024-03-09",    "On call on 2024-03-10"};
        if (berlin)
            expected.push_back("On call on 2024-03-11");   // UNTIL=20240310T230000Z: midnight in Berlin
        for (const char* later : {"On call (swapped) on 2024-03-13", "Review day on 2024-03-13",
                                  "Review day on 2024-03-27",   // 20 March excluded by 20240319T230000Z
                                  "Review day on 2024-04-03"})
            expected.push_back(later);
        if (berlin)
            expected.push_back("Review day on 2024-04-10");   // UNTIL=20240409T220000Z
        // The range begins in the course of 4 March in all three zones. The all-day event of that
        // day is already running then and is therefore listed.
        EXPECT_EQ(local(events(kNow, kNow + 45 * kDay, only("Rota"))), expected);
    }
}

TEST_F(CalCalendarStoreZoneTest, AnAllDaySeriesEndsWithTheLastMidnightNoLaterThanItsUntil)
{
    struct Case {
        const char* zone;
        const char* until;
        const char* lastDay;
    };
    // The limits are tried to the second. Midnight of 7 March in New York is 05:00 UTC: an UNTIL
    // of exactly that still makes the 7th, while one second less ends the series on the 6th.
    const Case cases[] = {
        {"America/New_York", "20240306T230000Z", "2024-03-06"},   // 18:00 on the 6th
        {"America/New_York", "20240307T050000Z", "2024-03-07"},   // midnight of the 7th
        {"America/New_York", "20240307T045959Z", "2024-03-06"},
        {"Europe/Berlin", "20240306T230000Z", "2024-03-07"},   // midnight of the 7th
        {"Europe/Berlin", "20240306T225959Z", "2024-03-06"},
        {"UTC", "20240306T230000Z", "2024-03-06"},
        {"America/New_York", "20240306", "2024-03-06"},   // a date, as the rule's type wants
        {"America/New_York", "20240306T230000", "2024-03-06"},   // floating: on the dates' clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.until);
        useZone(c.zone);
        // A new folder per case, as all of them write the same file name and the store has to read
        // each one.
        useFolder(TestEnvironment::makeTemporaryFolder("cal"));
        writeCalendar("a.ics",
                      event(std::string("UID:d\r\nDTSTART;VALUE=DATE:20240304\r\nRRULE:FREQ=DAILY;UNTIL=") + c.until +
                            "\r\nSUMMARY:Daily\r\n"));
        // The range starts before the first day and ends well after any of the limits, so the last
        // entry is set by UNTIL and not by the range.
        const std::vector<std::string> found = local(events(kNow - 2 * kDay, kNow + 10 * kDay));
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), "Daily on 2024-03-04");
        EXPECT_EQ(found.back(), std::string("Daily on ") + c.lastDay);
    }
}

TEST_F(CalCalendarStoreZoneTest, CancelledEventsAndInstancesAreLeftOut)
{
    // A cancelled event; a series with one instance cancelled and one moved;
    // a cancelled series whose moved instance goes with it.
    useFixture("exports");
    inEveryZone([&] {
        // The same seconds are expected in all zones, because the events carry a zone of their
        // own. Ten o'clock in New York is 15:00 UTC on 5 March and 14:00 UTC on 26 March, when
        // summer time has begun there.
        EXPECT_EQ(describe(events(kNow, kNow + 45 * kDay, only("Team"))),
                  (std::vector<std::string>{
                      "Sync" + at(1709650800, 1709652600),   // 5 March 10:00 in New York
                      "Sync (moved)" + at(1710957600, 1710959400),   // 20 March 14:00 (summer time)
                      "Sync" + at(1711461600, 1711463400),   // 26 March
                      "Sync" + at(1712066400, 1712068200),   // 2 April, the sixth and last
                  }));
    });
}

TEST_F(CalCalendarStoreZoneTest, OverridesAndCancellationsReachAcrossTheFilesOfAFolder)
{
    writeCalendar("synced/a-series.ics",
                  event("UID:s\r\nDTSTART;VALUE=DATE:20240304\r\nRRULE:FREQ=DAILY;COUNT=4\r\nSUMMARY:Series\r\n") +
                      event("UID:gone\r\nDTSTART:20240305T100000Z\r\nRRULE:FREQ=DAILY\r\nSTATUS:CANCELLED\r\n"
                            "SUMMARY:Gone\r\n"));
    // 23:00 UTC on 5 March is midnight of the 6th in Berlin, and the override has to replace the
    // instance of the 6th in all zones, even in New York, where the clock shows 18:00 on the 5th.
    // The other override belongs to a series cancelled in the first file and must not appear on
    // its own.
    writeCalendar("synced/b-override.ics",
                  event("UID:s\r\nRECURRENCE-ID:20240305T230000Z\r\nDTSTART;VALUE=DATE:20240310\r\n"
                        "SUMMARY:Series (moved)\r\n") +
                      event("UID:gone\r\nRECURRENCE-ID:20240306T100000Z\r\nDTSTART:20240306T120000Z\r\n"
                            "SUMMARY:Gone (moved)\r\n"));
    inEveryZone([&] {
        EXPECT_EQ(local(events(kNow, kNow + 10 * kDay)),
                  (std::vector<std::string>{"Series on 2024-03-04", "Series on 2024-03-05", "Series on 2024-03-07",
                                            "Series (moved) on 2024-03-10"}));
    });
}

TEST_F(CalCalendarStoreZoneTest, AnOverrideOfThisAndFutureInstancesChangesEveryLaterOne)
{
    // From 11 March the meeting moves to the afternoon and lasts longer (its
    // 18 March instance is moved on its own), from 11 March the days move to
    // Tuesdays, and from 7 March the daily series is cancelled; the overrides
    // stand in another file of the folder.
    writeCalendar(
        "synced/a-series.ics",
        event("UID:w\r\nDTSTART;TZID=Europe/Berlin:20240205T100000\r\nDTEND;TZID=Europe/Berlin:20240205T110000\r\n"
              "RRULE:FREQ=WEEKLY\r\nSUMMARY:Weekly\r\n") +
            event("UID:d\r\nDTSTART;VALUE=DATE:20240304\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Days\r\n") +
            event("UID:c\r\nDTSTART;VALUE=DATE:20240305\r\nRRULE:FREQ=DAILY;COUNT=10\r\nSUMMARY:Daily\r\n"));
    // The distance from RECURRENCE-ID to the new DTSTART carries over to the later instances:
    // 10:00 to 14:00 is four hours, and 11 to 12 March is one day. An instance with an override of
    // its own, that of 18 March, follows that one instead.
    writeCalendar("synced/b-overrides.ics",
                  event("UID:w\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240311T100000\r\n"
                        "DTSTART;TZID=Europe/Berlin:20240311T140000\r\nDTEND;TZID=Europe/Berlin:20240311T153000\r\n"
                        "SUMMARY:Weekly (afternoons)\r\n") +
                      event("UID:w\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240318T100000\r\n"
                            "DTSTART;TZID=Europe/Berlin:20240319T090000\r\nSUMMARY:Moved once\r\n") +
                      event("UID:d\r\nRECURRENCE-ID;VALUE=DATE;RANGE=THISANDFUTURE:20240311\r\n"
                            "DTSTART;VALUE=DATE:20240312\r\nSUMMARY:Days (moved)\r\n") +
                      event("UID:c\r\nRECURRENCE-ID;VALUE=DATE;RANGE=THISANDFUTURE:20240307\r\n"
                            "DTSTART;VALUE=DATE:20240307\r\nSTATUS:CANCELLED\r\nSUMMARY:Daily\r\n"));
    // Ends on 2 April at 08:00 UTC, just late enough for the day moved to 2 April and for the
    // first meeting after the change to summer time.
    NSArray* found = events(kNow, kNow + 29 * kDay);
    EXPECT_EQ(local(found),
              (std::vector<std::string>{"Days on 2024-03-04", "Weekly at 2024-03-04 10:00", "Daily on 2024-03-05",
                                        "Daily on 2024-03-06", "Weekly (afternoons) at 2024-03-11 14:00",
                                        "Days (moved) on 2024-03-12", "Days (moved) on 2024-03-19",
                                        "Moved once at 2024-03-19 09:00", "Weekly (afternoons) at 2024-03-25 14:00",
                                        "Days (moved) on 2024-03-26",
                                        "Weekly (afternoons) at 2024-04-01 14:00",   // summer time: still 14:00
                                        "Days (moved) on 2024-04-02"}));
    for (id object : *found) {
        auto* e = static_cast<CalEvent*>(object);
        if (std::string(e->title()->UTF8String()) == "Weekly (afternoons)") {
            // The new length, 14:00 to 15:30 or 5400 seconds, must hold for the later instances
            // too and not just for the one the override names.
            EXPECT_DOUBLE_EQ(e->endDate()->timeIntervalSinceDate(e->startDate()), 5400);
        }
    }
}

TEST_F(CalCalendarStoreZoneTest, AnOverrideOfLaterInstancesBringsInThoseItMovesIntoTheRange)
{
    // Listed from Wednesday 6 March: the meeting of Monday 4 March moves to
    // Thursday 7 March, the days of Friday 15 March to Monday 11 March, and
    // the talk of 4 March now lasts until 7 March; the overrides stand in a
    // file read before their series.
    writeCalendar("synced/a-overrides.ics",
                  event("UID:w\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240226T100000\r\n"
                        "DTSTART;TZID=Europe/Berlin:20240229T100000\r\nDTEND;TZID=Europe/Berlin:20240229T110000\r\n"
                        "SUMMARY:Thursdays\r\n") +
                      event("UID:d\r\nRECURRENCE-ID;VALUE=DATE;RANGE=THISANDFUTURE:20240223\r\n"
                            "DTSTART;VALUE=DATE:20240219\r\nSUMMARY:Mondays\r\n") +
                      event("UID:l\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240226T100000\r\n"
                            "DTSTART;TZID=Europe/Berlin:20240226T100000\r\nDTEND;TZID=Europe/Berlin:20240229T100000\r\n"
                            "SUMMARY:Long\r\n"));
    writeCalendar(
        "synced/b-series.ics",
        event("UID:w\r\nDTSTART;TZID=Europe/Berlin:20240205T100000\r\nDTEND;TZID=Europe/Berlin:20240205T110000\r\n"
              "RRULE:FREQ=WEEKLY\r\nSUMMARY:Mondays\r\n") +
            event("UID:d\r\nDTSTART;VALUE=DATE:20240202\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Fridays\r\n") +
            event("UID:l\r\nDTSTART;TZID=Europe/Berlin:20240205T100000\r\nDTEND;TZID=Europe/Berlin:20240205T110000\r\n"
                  "RRULE:FREQ=WEEKLY\r\nSUMMARY:Talk\r\n"));
    // The range goes from 6 March to 13 March, 08:00 UTC. The meeting moves by three days, so that
    // of 4 March comes in and that of 11 March goes out to the 14th. The days move back by four,
    // so 15 March comes in. The talk lasts three days, so that of 4 March still runs until the
    // 7th. Looking just at rule dates inside the range would miss all three.
    EXPECT_EQ(local(events(kNow + 2 * kDay, kNow + 9 * kDay)),
              (std::vector<std::string>{"Long at 2024-03-04 10:00", "Thursdays at 2024-03-07 10:00",
                                        "Mondays on 2024-03-11", "Long at 2024-03-11 10:00"}));
}

TEST_F(CalCalendarStoreZoneTest, SubDailyRulesKeepTheirPhaseWhereverTheRangeBegins)
{
    // Every five hours since 1 January 01:00 UTC, so 9:00 UTC on 4 March.
    useFixture("exports");
    // Works out the expected list independently of the store, by counting in steps of five hours
    // from the first instance. The check of t + 3600 keeps instances of one hour that have begun
    // before the range but still run into it.
    auto fiveHourly = [](double from, double to) {
        std::vector<std::string> out;
        for (double t = 1704070800; t < to; t += 5 * 3600) {
            if (t + 3600 > from && t <= 1709640000)   // until 5 March 12:00 UTC
                out.push_back("Check the kiln" + at(static_cast<long long>(t), static_cast<long long>(t) + 3600));
        }
        return out;
    };
    inEveryZone([&] {
        EXPECT_EQ(describe(events(kNow, kNow + 45 * kDay, only("Shifts"))), fiveHourly(kNow, kNow + 45 * kDay));
    });
    // The same rhythm for a range that begins at any hour.
    useFolder(TestEnvironment::makeTemporaryFolder("cal"));
    writeCalendar("odd.ics",
                  event("UID:odd\r\nDTSTART;TZID=America/New_York:20230101T000000\r\n"
                        "RRULE:FREQ=MINUTELY;INTERVAL=97\r\nSUMMARY:Odd\r\n"));
    // One query over two days is the reference for the many short ones that follow. The interval
    // of 97 minutes divides neither an hour nor a day, so a wrong restart would show.
    const std::vector<std::string> whole = describe(events(kNow, kNow + 2 * kDay, only("odd")));
    std::vector<std::string> pieces;
    // Steps of 7 hours and 13 seconds make the ranges begin at odd times, and std::min cuts the
    // last one off at the end of the two days. As a range leaves out its end, an instance on a
    // border belongs to one piece only: none may be lost or listed twice.
    for (double from = kNow; from < kNow + 2 * kDay; from += 7 * 3600 + 13) {
        for (const std::string& e :
             describe(events(from, std::min(from + 7 * 3600 + 13, kNow + 2 * kDay), only("odd"))))
            pieces.push_back(e);
    }
    EXPECT_EQ(pieces, whole);
    ASSERT_FALSE(whole.empty());
    // Rounds up to the next multiple of 97 minutes, 5820 seconds, from the first instance on 1
    // January 2023, 05:00 UTC. Up to kNow it is 36990000 seconds or 6355.67 steps, so step 6356 is
    // the first in the range: 1709541120, which is 08:32 UTC.
    const long long first =
        1672549200 + 97 * 60 * ((static_cast<long long>(kNow) - 1672549200 + 97 * 60 - 1) / (97 * 60));
    EXPECT_EQ(whole.front(), "Odd" + at(first, first));
}

TEST_F(CalCalendarStoreZoneTest, TextsKeepTheirTrailingBlanks)
{
    useFixture("exports");
    NSArray* found = events(kNow, kNow + 45 * kDay, only("Notes"));
    ASSERT_EQ(found->count(), 1u);
    auto* coffee = static_cast<CalEvent*>(found->objectAtIndex(0));
    EXPECT_STREQ(coffee->title()->UTF8String(), "Coffee with Ana ") << "folded, with blanks at the fold and the end";
    EXPECT_STREQ(coffee->location()->UTF8String(), "Room 4 ");
    EXPECT_STREQ(coffee->notes()->UTF8String(), "Bring:\n- beans\n- cups  ");
    EXPECT_STREQ(coffee->calendar()->title()->UTF8String(), "Notes")
        << "a calendar's name is chosen by its trimmed form";

    // CRLF lines, a tab, a continuation that holds only the fold, and other
    // properties whose blanks go as before.
    useFolder(TestEnvironment::makeTemporaryFolder("cal"));
    // A line that holds just one space is a fold, which joins to the line before and adds nothing:
    // the notes stay "a " with their own blank, and the location stays "b". The blanks after the
    // date and the URL are no part of the value.
    writeCalendar("crlf.ics",
                  event("UID:crlf\r\nDTSTART:20240306T120000Z   \r\nSUMMARY;LANGUAGE=en:Tab\t\r\n"
                        "DESCRIPTION:a \r\n \r\nLOCATION:b\r\n \r\nURL:https://example.com/x  \r\n"),
                  "CRLF");
    found = events(kNow, kNow + 45 * kDay, only("CRLF"));
    ASSERT_EQ(found->count(), 1u);
    auto* crlf = static_cast<CalEvent*>(found->objectAtIndex(0));
    EXPECT_STREQ(crlf->title()->UTF8String(), "Tab\t");
    EXPECT_STREQ(crlf->notes()->UTF8String(), "a ");
    EXPECT_STREQ(crlf->location()->UTF8String(), "b");
    EXPECT_STREQ(crlf->url()->absoluteString()->UTF8String(), "https://example.com/x");
    EXPECT_DOUBLE_EQ(crlf->startDate()->timeIntervalSince1970(), 1709726400);
}

TEST_F(CalCalendarStoreTest, RulesAreCappedByTheRange)
{
    // A secondly rule lists a whole day; a minutely one counted from 300 days
    // back still reaches the range.
    writeCalendar("a.ics",
                  event("UID:tick\r\nDTSTART:20240301T000000Z\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\n") +
                      event("UID:count\r\nDTSTART:20230510T080000Z\r\nRRULE:FREQ=MINUTELY;COUNT=1000000\r\n"
                            "SUMMARY:Counted\r\n"),
                  "A");
    // The counted rule has to pass over 299 days from 10 May 2023, which are 430560 instances that
    // use up part of its COUNT. The million is not reached by then, so the range still gets all of
    // its minutes.
    NSArray* found = events(kNow, kNow + kDay);
    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    // The flag speaks of the last query, so it is read before another one is made. Here it must be
    // unset, as the full listing of a day is within the limits.
    EXPECT_FALSE(store->lastQueryReachedLimit());
    size_t ticks = 0, counted = 0;
    double lastTick = 0;
    for (id object : *found) {
        auto* e = static_cast<CalEvent*>(object);
        if (std::string(e->title()->UTF8String()) == "Tick") {
            ++ticks;
            lastTick = e->startDate()->timeIntervalSince1970();
        } else {
            ++counted;
        }
    }
    EXPECT_EQ(ticks, 86400u);
    // The range leaves out its end, so the last tick is one second before it.
    EXPECT_DOUBLE_EQ(lastTick, kNow + kDay - 1);
    EXPECT_EQ(counted, 1440u);
}

TEST_F(CalCalendarStoreTest, SmallFilesCannotAskForUnboundedListings)
{
    // Each file is under a kilobyte.
    struct Case {
        const char* name;
        std::string events;
        // Length of the queried range from kNow on, in days.
        double days;
        // A count of 0 does not mean that the query ran to its end: for those cases, too, the
        // store must report that it reached a limit.
        size_t expected;
    };
    std::string manyRules;
    // Five separate UIDs make five events, each with its own allowance, so that together they run
    // into the limit for the whole query.
    for (int i = 0; i < 5; ++i)
        manyRules += event("UID:s" + std::to_string(i) + "\r\nDTSTART:20240301T000000Z\r\nRRULE:FREQ=SECONDLY\r\n");
    // Some rules can have no match at all: 30 February, 31 April, and a second candidate within a
    // minute that has just one. The last case has a COUNT, for which earlier instances have to be
    // counted and cannot be skipped, so the search from 1970 gives up before it gets to the range.
    const Case cases[] = {
        {"one secondly rule over a month", event("UID:s\r\nDTSTART:20240301T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"), 30,
         CalQueryLimits::kMaxInstancesPerEvent},
        {"several rules of one event",
         event("UID:r\r\nDTSTART:20240301T000000Z\r\nRRULE:FREQ=SECONDLY\r\nRRULE:FREQ=SECONDLY;BYSECOND=30\r\n"
               "RRULE:FREQ=MINUTELY\r\n"),
         30, CalQueryLimits::kMaxInstancesPerEvent},
        {"several secondly events", manyRules, 30, CalQueryLimits::kMaxInstancesPerQuery},
        {"instances that last a thousand years",
         event("UID:l\r\nDTSTART:19900101T000000Z\r\nDURATION:P365000D\r\nRRULE:FREQ=HOURLY\r\n"), 1,
         CalQueryLimits::kMaxInstancesPerEvent},
        {"rules that never match, over every year to come",
         event("UID:n\r\nDTSTART:20240301T000000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"
               "RRULE:FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31\r\nRRULE:FREQ=MINUTELY;BYDAY=MO;BYSETPOS=2\r\n"),
         3000000, 0},
        {"a secondly rule that began years ago, skipped ahead to the range",
         event("UID:y\r\nDTSTART;TZID=Europe/Berlin:20200101T000000\r\nRRULE:FREQ=SECONDLY\r\n"), 30,
         CalQueryLimits::kMaxInstancesPerEvent},
        {"a count that would have to be walked from far back",
         event("UID:c\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000;BYSECOND=7;BYMINUTE=3\r\n"),
         1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // useFolder() also moves m_folder, so the folders nest: 1, then 1/2, then 1/2/3. Each case
        // has a new path, and the files of earlier cases lie above it, where the store does not
        // look.
        const std::string folder = m_folder + "/" + std::to_string(++n);
        // writeCalendar() makes folders just for names with a slash, and "a.ics" has none.
        mkdirs(folder);
        useFolder(folder);
        writeCalendar("a.ics", c.events, "A");
        EXPECT_LT(TestEnvironment::readFile(folder + "/a.ics").size(), 1024u);
        CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
        NSArray* found = events(kNow, kNow + c.days * kDay);
        EXPECT_EQ(found->count(), c.expected);
        EXPECT_TRUE(store->lastQueryReachedLimit());
        // This holds for the rules queried over 30 days, which have an instance at kNow itself.
        // The instances of a thousand years are queried over one day and are left out, because
        // they began long before the range and still run into it.
        if (c.expected == CalQueryLimits::kMaxInstancesPerEvent && c.days == 30) {
            // The earliest instances are the ones kept.
            EXPECT_DOUBLE_EQ(static_cast<CalEvent*>(found->objectAtIndex(0))->startDate()->timeIntervalSince1970(),
                             kNow);
        }
    }
}

TEST_F(CalCalendarStoreTest, ALargeFileIsReadInBlocks)
{
    // Larger than the blocks the file is read in: lines that straddle them, a
    // line longer than a block, line feeds without returns, a calendar name
    // after the events, and no line end at the very end.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        // Both kinds of line end take turns, event by event, within one file.
        const std::string end = i % 2 ? "\r\n" : "\n";
        // The time runs from 10:00 to 10:49 and begins again, as i % 50 keeps the minutes below
        // 60. The notes vary from 100 to 136 characters, so the borders between blocks fall on
        // different places in the lines.
        text += "BEGIN:VEVENT" + end + "UID:e" + std::to_string(i) + end + "DTSTART:20240305T" +
            std::to_string(100000 + i % 50 * 100) + "Z" + end + "SUMMARY:Event " + std::to_string(i) + end +
            "DESCRIPTION:" + std::string(100 + i % 37, 'x') + end + "END:VEVENT" + end;
    }
    // 300 KiB in one line, more than a block of 256 KiB, so this line cannot fit into a single
    // one.
    const std::string longNotes(300 * 1024, 'n');
    text += "BEGIN:VEVENT\r\nUID:long\r\nDTSTART:20240305T120000Z\r\nSUMMARY:Long\r\nDESCRIPTION:" + longNotes +
        "\r\nEND:VEVENT\r\nX-WR-CALNAME:Big\r\nEND:VCALENDAR";
    // Makes sure that the file really spans more than two blocks; a smaller one would pass without
    // testing anything of this.
    ASSERT_GT(text.size(), 2u * 256 * 1024);
    write("big.ics", text);

    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    EXPECT_EQ(titles(store->calendars()), (std::vector<std::string>{"Big"}));
    NSArray* found = events(kNow, kNow + 2 * kDay);
    // The numbered events and the one with the long notes.
    ASSERT_EQ(found->count(), static_cast<NSUInteger>(count + 1));
    size_t seen = 0;
    for (id object : *found) {
        auto* e = static_cast<CalEvent*>(object);
        const std::string title = e->title()->UTF8String();
        if (title == "Long") {
            EXPECT_EQ(e->notes()->length(), longNotes.size());
            continue;
        }
        // The number after "Event " tells which event this is, and from it follows how long its
        // notes must be. A piece lost or doubled at a block border would change that length.
        const int i = std::stoi(title.substr(6));
        EXPECT_EQ(e->notes()->length(), static_cast<NSUInteger>(100 + i % 37)) << title;
        ++seen;
    }
    EXPECT_EQ(seen, static_cast<size_t>(count));
}

TEST_F(CalCalendarStoreTest, FilesReadAsLibicalReadsThem)
{
    // A byte-order mark and names in small letters are read; an event left
    // open at the end of its calendar is not (libical makes nothing of it).
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> events;
    };
    const std::string ten = at(1709632800, 1709632800);
    // The byte-order mark is a literal of its own, because a hex escape takes in all hex digits
    // that follow and would swallow the B of BEGIN. In the last case the second calendar of the
    // file must still be read, although the first one ended with its event open.
    const Case cases[] = {
        {"bom",
         "\xEF\xBB\xBF"
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240305T100000Z\r\nSUMMARY:Marked\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         {"Marked" + ten}},
        {"small",
         "begin:vcalendar\nbegin:vevent\nuid:a\ndtstart:20240305T100000Z\nsummary:Small\nbegin:valarm\n"
         "action:DISPLAY\ntrigger:-PT5M\nend:valarm\nend:vevent\nend:vcalendar\n",
         {"Small" + ten}},
        {"open",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240305T100000Z\r\nSUMMARY:Open\r\nEND:VCALENDAR\r\n"
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART:20240305T100000Z\r\nSUMMARY:Closed\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         {"Closed" + ten}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share a file name, so each needs its own folder for the store to read it.
        useFolder(TestEnvironment::makeTemporaryFolder("cal"));
        write("a.ics", c.text);
        EXPECT_EQ(describe(events(kNow, kNow + 2 * kDay)), c.events);
    }
}

TEST_F(CalCalendarStoreTest, AStoreOverOnePath)
{
    writeCalendar("one.ics", event("UID:a\r\nDTSTART:20240305T100000Z\r\nSUMMARY:Only\r\n"), "One");
    writeCalendar("two.ics", "", "Two");
    // A copy, because the next call changes m_folder and the cases need the folder that holds the
    // files.
    const std::string folder = m_folder;
    useFolder(folder + "/does-not-exist");   // the shared store looks elsewhere
    struct Case {
        std::string path;
        std::vector<std::string> titles;
    };
    // A single file, a folder, a path that does not exist and a file that is no calendar. The last
    // two give a store without calendars and not a failure.
    const Case cases[] = {{folder + "/one.ics", {"One"}},
                          {folder, {"One", "Two"}},
                          {folder + "/missing.ics", {}},
                          {fixture("calendars/basic/Broken.ics"), {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CalCalendarStore* store =
            CalCalendarStore::calendarStoreWithPath(NSString::stringWithUTF8String(c.path.c_str()));
        EXPECT_EQ(titles(store->calendars()), c.titles);
        // Built by hand, since events() asks the shared store, and the calendars must come from
        // the store under test.
        NSArray* found = store->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
            NSDate::dateWithTimeIntervalSince1970(kNow), NSDate::dateWithTimeIntervalSince1970(kNow + 2 * kDay),
            store->calendars()));
        // The one event is in one.ics, which both the single file and the whole folder contain.
        EXPECT_EQ(found->count(), c.titles.empty() ? 0u : 1u);
    }
    // The stores made over a path must leave the shared one as it was: it still looks at the
    // missing folder and has nothing.
    EXPECT_EQ(CalCalendarStore::defaultCalendarStore()->calendars()->count(), 0u);
}
