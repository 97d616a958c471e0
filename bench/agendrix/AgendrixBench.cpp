// Listing 30 days of a calendar of 5,000 events, a tenth of them recurring,
// the way one run of the tool does it (scan, parse, expand, format, print):
// a synced folder of one file per event whose files carry the definitions of
// their zones, as exports do, against the same folder without them; and
// against parsing the same files with libical alone, for the folder and for
// one .ics file holding the whole calendar.
//
// The store keeps what it parsed while the folder's path stays the same, so
// each run alternates between two paths of the same folder (the second is a
// symbolic link) to make every run read the files again, as a new process does.
//
// The built program is also run as a child, once over an empty calendar folder
// and once over each layout (and over a single file of some 20 MB), for its
// peak resident memory and its time: widget scripts start it every minute, so
// what matters is what one run costs above a run that lists nothing; and over
// the folders with and without definitions in turn, for what a new process
// pays for the zones.
#include "agendrix/Agendrix.h"

#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The child reads the clock, so the calendars are made around the time of the run
// (on the hour), and the in-process listings use the same "now".
double g_now = 0;
constexpr int kEvents = 5000;
constexpr int kRecurring = kEvents / 10;

std::string stamp(time_t t, bool utc)
{
    char text[32];
    std::strftime(text, sizeof text, utc ? "%Y%m%dT%H%M%SZ" : "%Y%m%dT%H%M%S", std::gmtime(&t));
    return text;
}

std::string dateStamp(time_t t)
{
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", std::gmtime(&t));
    return text;
}

// The zones the events name, with definitions as calendar programs export
// them: the rules in force since 1970, (the second form) the history of the
// zone's rules, as some servers write them, or (the third) today's rules from
// 1601 on, as mail and groupware programs write them. All agree with the
// system's zone files for the years listed, so a listing with them prints
// what one without them does.
struct ZoneDefinition {
    const char* tzid;
    const char* forms[3];
};

const ZoneDefinition kZones[] = {
    {"Europe/Berlin",
     {"BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\n"
      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nLAST-MODIFIED:20230104T023643Z\r\n"
      "TZURL:https://www.example.net/zoneinfo/Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\n"
      "BEGIN:DAYLIGHT\r\nTZNAME:CEST\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19810329T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZNAME:CET\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19800928T030000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=9;BYDAY=-1SU;UNTIL=19950924T010000Z\r\nEND:STANDARD\r\n"
      "BEGIN:STANDARD\r\nTZNAME:CET\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19961027T030000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
      "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"}},
    {"Europe/London",
     {"BEGIN:VTIMEZONE\r\nTZID:Europe/London\r\nX-LIC-LOCATION:Europe/London\r\n"
      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nTZNAME:BST\r\nDTSTART:19700329T010000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nTZNAME:GMT\r\nDTSTART:19701025T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
      "BEGIN:VTIMEZONE\r\nTZID:Europe/London\r\nLAST-MODIFIED:20230104T023643Z\r\n"
      "TZURL:https://www.example.net/zoneinfo/Europe/London\r\nX-LIC-LOCATION:Europe/London\r\n"
      "BEGIN:DAYLIGHT\r\nTZNAME:BST\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nDTSTART:19810329T010000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZNAME:GMT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nDTSTART:19961027T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
      "BEGIN:VTIMEZONE\r\nTZID:Europe/London\r\n"
      "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\n"
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:16010101T010000\r\nTZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\n"
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"}},
    {"America/New_York",
     {"BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nX-LIC-LOCATION:America/New_York\r\n"
      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nDTSTART:19700308T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:19701101T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
      "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nLAST-MODIFIED:20230104T023643Z\r\n"
      "TZURL:https://www.example.net/zoneinfo/America/New_York\r\nX-LIC-LOCATION:America/New_York\r\n"
      "BEGIN:DAYLIGHT\r\nTZNAME:EDT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:19870405T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z\r\nEND:DAYLIGHT\r\n"
      "BEGIN:DAYLIGHT\r\nTZNAME:EDT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:20070311T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZNAME:EST\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:19671029T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z\r\nEND:STANDARD\r\n"
      "BEGIN:STANDARD\r\nTZNAME:EST\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:20071104T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
      "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
      "BEGIN:STANDARD\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\n"
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=11\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\n"
      "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=2SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"}},
};

struct Event {
    std::string text;   // the VEVENT
    int zone = -1;   // into kZones; -1 for none
};

// One VEVENT; deterministic for a given index. Most are timed in one of the
// three zones; a tenth recur (weekly meetings, all-day series, birthdays).
Event makeEvent(int index, std::mt19937& random)
{
    std::uniform_int_distribution<int> dayOffset(-180, 185);
    std::uniform_int_distribution<int> hour(7, 19);
    std::uniform_int_distribution<int> length(1, 4);
    std::ostringstream e;
    Event made;
    e << "BEGIN:VEVENT\r\nUID:bench-" << index << "@example.com\r\nDTSTAMP:20240101T000000Z\r\n";
    e << "SUMMARY:Event " << index << " & co\r\n";
    const bool recurring = index % 10 == 0;
    const int kind = index % 7;
    time_t start = static_cast<time_t>(g_now) + dayOffset(random) * 86400 + (hour(random) - 8) * 3600;
    if (recurring)
        start -= 86400 * 365 * (1 + index % 3);   // rules that began one to three years ago
    const time_t end = start + length(random) * 1800;
    if (kind == 0) {
        e << "DTSTART;VALUE=DATE:" << dateStamp(start)
          << "\r\nDTEND;VALUE=DATE:" << dateStamp(start + 86400 * (1 + index % 3)) << "\r\n";
    } else if (kind <= 5) {
        // Berlin twice as often as London and New York; UTC for the rest.
        static const int zoneOfKind[] = {-1, 0, 0, 1, 2, -1};
        made.zone = zoneOfKind[kind];
        if (made.zone < 0) {
            e << "DTSTART:" << stamp(start, true) << "\r\nDTEND:" << stamp(end, true) << "\r\n";
        } else {
            const std::string tzid = kZones[made.zone].tzid;
            e << "DTSTART;TZID=" << tzid << ":" << stamp(start, false);
            if (kind == 4)
                e << "\r\nDURATION:PT1H\r\n";
            else
                e << "\r\nDTEND;TZID=" << tzid << ":" << stamp(end, false) << "\r\n";
        }
    } else {
        e << "DTSTART:" << stamp(start, false) << "\r\nDTEND:" << stamp(end, false) << "\r\n";   // floating
    }
    if (recurring) {
        static const char* const timedRules[] = {"FREQ=WEEKLY",
                                                 "FREQ=WEEKLY;BYDAY=MO,WE",
                                                 "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR",
                                                 "FREQ=MONTHLY",
                                                 "FREQ=WEEKLY;INTERVAL=2",
                                                 "FREQ=YEARLY",
                                                 "FREQ=WEEKLY;UNTIL=20250101T000000Z",
                                                 "FREQ=MONTHLY;COUNT=60",
                                                 "FREQ=WEEKLY",
                                                 "FREQ=WEEKLY;BYDAY=TU,TH"};
        static const char* const dateRules[] = {"FREQ=YEARLY", "FREQ=WEEKLY;BYDAY=SA", "FREQ=MONTHLY;BYMONTHDAY=1",
                                                "FREQ=WEEKLY;INTERVAL=4;UNTIL=20300101"};
        e << "RRULE:" << (kind == 0 ? dateRules[(index / 10) % 4] : timedRules[(index / 10) % 10]) << "\r\n";
        if (kind != 0 && index % 3 == 0) {
            const time_t skipped = start + 7 * 86400;
            if (made.zone >= 0)
                e << "EXDATE;TZID=" << kZones[made.zone].tzid << ":" << stamp(skipped, false) << "\r\n";
            else
                e << "EXDATE:" << stamp(skipped, kind == 5) << "\r\n";
        }
    }
    if (index % 4 == 0)
        e << "LOCATION:Room " << index % 50 << "\r\n";
    if (index % 5 == 0)
        e << "DESCRIPTION:Notes for event " << index << " <with> markup\\, and a second line\\nhere\r\n";
    if (index % 6 == 0)
        e << "ATTENDEE;CN=Person " << index << ":mailto:p" << index
          << "@example.com\r\nATTENDEE:mailto:x@example.com\r\n";
    if (index % 8 == 0)
        e << "URL:https://example.com/events/" << index << "\r\n";
    e << "END:VEVENT\r\n";
    made.text = e.str();
    return made;
}

const char* const kHeader = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pendrels//bench//EN\r\nX-WR-CALNAME:Bench\r\n";
const char* const kItemHeader = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pendrels//bench//EN\r\n";
const char* const kFooter = "END:VCALENDAR\r\n";

struct Layout {
    fs::path folder;   // the calendar folder
    fs::path alias;   // the same folder through a symbolic link
    std::vector<std::string> files;
};

// One export of the whole calendar (each definition once), a synced folder of
// one file per event as servers write them (each file with the definition of
// the zone it names), the same folder without definitions, and an empty one.
Layout g_singleFile;
// One export of the calendar with its history: the same events after 60,000
// of earlier years, some 20 MB in one file, of which a listing keeps nothing.
Layout g_largeFile;
Layout g_zonedFolder;
Layout g_plainFolder;
Layout g_emptyFolder;

void writeFolder(Layout& layout, const std::vector<Event>& events, bool withDefinitions)
{
    const fs::path collection = layout.folder / "bench";
    fs::create_directories(collection);
    std::ofstream(collection / "displayname") << "Bench\n";
    for (size_t i = 0; i < events.size(); ++i) {
        const fs::path item = collection / ("item-" + std::to_string(i) + ".ics");
        std::ofstream out(item, std::ios::binary);
        out << kItemHeader;
        if (withDefinitions && events[i].zone >= 0)
            out << kZones[events[i].zone].forms[(i / 7) % 3];
        out << events[i].text << kFooter;
        layout.files.push_back(item);
    }
}

void writeLayouts(const fs::path& root)
{
    std::mt19937 random(20240304);
    std::vector<Event> events;
    for (int i = 0; i < kEvents; ++i)
        events.push_back(makeEvent(i, random));

    g_singleFile.folder = root / "file";
    fs::create_directories(g_singleFile.folder);
    const fs::path file = g_singleFile.folder / "bench.ics";
    std::ofstream out(file, std::ios::binary);
    out << kHeader;
    for (const ZoneDefinition& zone : kZones)
        out << zone.forms[0];
    for (const Event& e : events)
        out << e.text;
    out << kFooter;
    g_singleFile.files.push_back(file);

    g_largeFile.folder = root / "large";
    fs::create_directories(g_largeFile.folder);
    const fs::path large = g_largeFile.folder / "history.ics";
    std::ofstream history(large, std::ios::binary);
    history << kHeader;
    for (const ZoneDefinition& zone : kZones)
        history << zone.forms[0];
    for (int i = 0; i < 60000; ++i) {
        const time_t start =
            static_cast<time_t>(g_now) - 86400 * (400 + static_cast<time_t>(i) % 3000) - 3600 * (i % 11);
        history << "BEGIN:VEVENT\r\nUID:past-" << i << "@example.com\r\nDTSTAMP:20200101T000000Z\r\n"
                << "DTSTART;TZID=" << kZones[i % 3].tzid << ":" << stamp(start, false) << "\r\nDURATION:PT1H\r\n"
                << "SUMMARY:Past event " << i << "\r\nDESCRIPTION:Minutes of the meeting " << i << ": "
                << std::string(180, 'x') << "\r\nEND:VEVENT\r\n";
    }
    for (const Event& e : events)
        history << e.text;
    history << kFooter;
    g_largeFile.files.push_back(large);

    g_zonedFolder.folder = root / "zoned";
    writeFolder(g_zonedFolder, events, true);
    g_plainFolder.folder = root / "plain";
    writeFolder(g_plainFolder, events, false);
    g_emptyFolder.folder = root / "empty";
    fs::create_directories(g_emptyFolder.folder);

    for (Layout* layout : {&g_singleFile, &g_largeFile, &g_zonedFolder, &g_plainFolder, &g_emptyFolder}) {
        layout->alias = layout->folder.string() + "-alias";
        fs::create_directory_symlink(layout->folder, layout->alias);
    }
}

// libical alone: read each file and parse it.
void parseOnly(const Layout& layout)
{
    for (const std::string& path : layout.files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        icalcomponent* root = icalparser_parse_string(text.str().c_str());
        benchmark::DoNotOptimize(root);
        icalcomponent_free(root);
    }
}

size_t g_lastOutputSize = 0;
size_t g_lastEventCount = 0;

// The tool's output over a folder.
std::string listEvents(const fs::path& folder)
{
    NSAutoreleaseScope pool;
    setenv("AGENDRIX_CALENDARS", folder.c_str(), 1);
    const char* argv[] = {"agendrix", "-events", "30"};
    std::ostringstream out;
    const int status = Agendrix::Main(3, argv, out);
    if (status != 0)
        std::abort();
    std::string text = out.str();
    g_lastOutputSize = text.size();
    g_lastEventCount = 0;
    for (size_t at = text.find("\n    <event>\n"); at != std::string::npos; at = text.find("\n    <event>\n", at + 1))
        ++g_lastEventCount;
    return text;
}

std::string listEvents(const Layout& layout, bool viaAlias)
{
    return listEvents(viaAlias ? layout.alias : layout.folder);
}

// Two sides in turn within each iteration, so both see the machine in the
// same state: their mean times as "<first>_ms" and "<second>_ms", and
// "ratio", the second's time over the first's.
template <class First, class Second>
void sideBySide(benchmark::State& state, const std::string& first, First&& runFirst, const std::string& second,
                Second&& runSecond)
{
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> firstTime{0}, secondTime{0};
    for (auto _ : state) {
        const auto a = Clock::now();
        runFirst();
        const auto b = Clock::now();
        runSecond();
        const auto c = Clock::now();
        firstTime += b - a;
        secondTime += c - b;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters[first + "_ms"] = firstTime.count() / runs * 1e3;
    state.counters[second + "_ms"] = secondTime.count() / runs * 1e3;
    state.counters["ratio"] = secondTime.count() / firstTime.count();
}

// The listing against libical's parse of the same files.
void BM_ListOverParse(benchmark::State& state, const Layout* layout)
{
    bool alias = false;
    sideBySide(
        state, "parse", [&] { parseOnly(*layout); }, "list", [&] { listEvents(*layout, alias = !alias); });
    state.counters["output_bytes"] = static_cast<double>(g_lastOutputSize);
    state.counters["events_listed"] = static_cast<double>(g_lastEventCount);
}

// The same events without and with their zones' definitions. Both must print
// the same listing.
void BM_ZonedOverPlain(benchmark::State& state)
{
    bool alias = false;
    std::string without;
    bool same = true;
    sideBySide(
        state, "plain", [&] { without = listEvents(g_plainFolder, alias = !alias); }, "zoned",
        [&] { same = same && listEvents(g_zonedFolder, alias) == without; });
    if (!same)
        state.SkipWithError("the definitions change the listing");
    state.counters["events_listed"] = static_cast<double>(g_lastEventCount);
}

// A rule of every second that began years ago against one that begins with
// the listing: both list the 100,000 instances an event is capped at, and
// the first must reach the window by arithmetic, not by walking to it.
fs::path g_secondlySince2020;
fs::path g_secondlySinceNow;

void writeSecondly(const fs::path& root)
{
    auto write = [&](const fs::path& folder, const std::string& start) {
        fs::create_directories(folder);
        std::ofstream(folder / "tick.ics", std::ios::binary)
            << kHeader << "BEGIN:VEVENT\r\nUID:tick\r\nDTSTAMP:20200101T000000Z\r\nDTSTART;TZID=Europe/Berlin:" << start
            << "\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\n"
            << kFooter;
    };
    g_secondlySince2020 = root / "secondly-2020";
    g_secondlySinceNow = root / "secondly-now";
    write(g_secondlySince2020, "20200101T000000");
    write(g_secondlySinceNow, stamp(static_cast<time_t>(g_now) + 3600, false));
}

// The store's query alone: the tool's printing of 100,000 events would hide it.
size_t querySecondly(const fs::path& folder)
{
    NSAutoreleaseScope pool;
    CalCalendarStore* store = CalCalendarStore::calendarStoreWithPath(NSString::stringWithUTF8String(folder.c_str()));
    NSArray* found = store->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(
        NSDate::dateWithTimeIntervalSince1970(g_now), NSDate::dateWithTimeIntervalSince1970(g_now + 30 * 86400),
        store->calendars()));
    return found->count();
}

void BM_SecondlyRuleFromLongAgo(benchmark::State& state)
{
    size_t listed = 0;
    sideBySide(
        state, "since_now", [&] { querySecondly(g_secondlySinceNow); }, "since_2020",
        [&] { listed = querySecondly(g_secondlySince2020); });
    state.counters["events_listed"] = static_cast<double>(listed);
}

std::string g_program;   // the built agendrix beside this benchmark

struct ChildRun {
    double peakMegabytes = 0;
    double milliseconds = 0;
};

// The peak resident memory of a process as the kernel counts it for its
// present image (VmHWM), in megabytes; 0 when it cannot be read.
double peakMegabytesOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// One run of the program over the layout's folder, its output thrown away.
// The child is traced only to stop it as it exits and read its peak memory
// there: the rusage figure would also count the parent's pages, which the
// child shares until it starts the program.
ChildRun runProgram(const Layout& layout)
{
    std::vector<std::string> environment = {"TZ=Europe/Berlin", "LANG=en_US.UTF-8",
                                            "AGENDRIX_CALENDARS=" + layout.folder.string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TZ=", 0) != 0 && entry.rfind("LANG=", 0) != 0 && entry.rfind("LC_", 0) != 0 &&
            entry.rfind("AGENDRIX_CALENDARS=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = g_program, events = "-events", days = "30";
    char* argv[] = {program.data(), events.data(), days.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        std::abort();
    if (pid == 0) {
        const int out = open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    // The first stop is the program's start.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        std::abort();
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        int signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            run.peakMegabytes = peakMegabytesOf(pid);
        else
            signal = WSTOPSIG(status);
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    run.milliseconds = took.count();
    return run;
}

// The program over the layout and over an empty folder in turn; the counters
// are medians, "rss_above_empty_mb" the figure to keep low (at most 8 MB).
void BM_ProgramPeakMemory(benchmark::State& state, const Layout* layout)
{
    std::vector<double> rss, emptyRss, ms, emptyMs;
    for (auto _ : state) {
        const ChildRun empty = runProgram(g_emptyFolder);
        const ChildRun full = runProgram(*layout);
        emptyRss.push_back(empty.peakMegabytes);
        emptyMs.push_back(empty.milliseconds);
        rss.push_back(full.peakMegabytes);
        ms.push_back(full.milliseconds);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["peak_rss_mb"] = median(rss);
    state.counters["empty_rss_mb"] = median(emptyRss);
    state.counters["rss_above_empty_mb"] = median(rss) - median(emptyRss);
    state.counters["list_ms"] = median(ms);
    state.counters["empty_ms"] = median(emptyMs);
    state.counters["ratio"] = median(rss) / median(emptyRss);
}

// A new process over the folder without definitions and over the one with
// them, in turn: as widget scripts run the tool, each pays for the zones it
// meets. Medians; "ratio" is the second's time over the first's.
void BM_ProgramZonedOverPlain(benchmark::State& state)
{
    std::vector<double> plain, zoned;
    for (auto _ : state) {
        plain.push_back(runProgram(g_plainFolder).milliseconds);
        zoned.push_back(runProgram(g_zonedFolder).milliseconds);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["plain_ms"] = median(plain);
    state.counters["zoned_ms"] = median(zoned);
    state.counters["ratio"] = median(zoned) / median(plain);
}

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    setenv("TZ", "Europe/Berlin", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    NSTimeZone::resetSystemTimeZone();
    NSAutoreleaseScope pool;
    g_now = std::floor(static_cast<double>(std::time(nullptr)) / 3600) * 3600;
    Agendrix::SetNowForTesting(NSDate::dateWithTimeIntervalSince1970(g_now));

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/agendrix-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    writeLayouts(root);

    writeSecondly(root);

    // Interleaved within each iteration; several iterations, so a figure is never one run.
    benchmark::RegisterBenchmark("ZonedOverPlain/folder", BM_ZonedOverPlain)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark("ListOverParse/file", BM_ListOverParse, &g_singleFile)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark("ListOverParse/zoned", BM_ListOverParse, &g_zonedFolder)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(6);
    benchmark::RegisterBenchmark("SecondlyRuleFromLongAgo", BM_SecondlyRuleFromLongAgo)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        const fs::path program = fs::path(self).parent_path().parent_path() / "bin" / "agendrix";
        if (access(program.c_str(), X_OK) == 0)
            g_program = program.string();
    }
    if (!g_program.empty()) {
        benchmark::RegisterBenchmark("ProgramZonedOverPlain/folder", BM_ProgramZonedOverPlain)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
        benchmark::RegisterBenchmark("ProgramPeakMemory/zoned", BM_ProgramPeakMemory, &g_zonedFolder)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark("ProgramPeakMemory/file", BM_ProgramPeakMemory, &g_singleFile)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark("ProgramPeakMemory/large-file", BM_ProgramPeakMemory, &g_largeFile)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    } else {
        std::fprintf(stderr, "agendrix is not built beside this benchmark: no figures for the program\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Agendrix::SetNowForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
