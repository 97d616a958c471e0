/*
 * Turns the command line into one XML listing of events or uncompleted tasks, or into a usage or
 * error text. Main resets the shared globals, stores the arguments and calls Run, which settles
 * the calendars and format styles before it starts a listing, because the printers read those
 * globals instead of taking parameters. PrintEvents and PrintTasks query the calendar store and
 * hand each item to PrintEvent or PrintTask, which build their lines from the tag and date
 * helpers. GlobalTagIndent ties OpenTag and CloseTag together, so their calls must pair up.
 */
#include "agendrix/Agendrix.h"

#include "agendrix/CommandLineHelper.h"

#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSCalendar.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSTimeZone.h"

#include <QString>

#include <charconv>
#include <iostream>
#include <ostream>
#include <string>

namespace Agendrix {

int32_t GlobalTagIndent = 0;
uint32_t DateFormatStyle = NSDateFormatterMediumStyle;
uint32_t TimeFormatStyle = NSDateFormatterShortStyle;
// Run fills it with a new array or a mutable copy; ResetState and Main release it.
NSMutableArray* ReqestedCalendars = nullptr;

using CommandLineHelper::GetCommandLineArgument;

namespace {

constexpr int kInvalidIntegerStatus = 217;

std::ostream* g_out = nullptr;
NSDate* g_now = nullptr;

const char* const kUsage[] = {
    "usage:",
    "  -cals [comma seperated list]. Specify the calendars to search in or ommit to search all calendars.",
    "  -events [days into future]. Print all events x days into the future.",
    "  -tasks [days into future]. Print all uncompleted tasks",
    "  -df [short, medium, long, full]. Set the date format.",
    "  -tf [short, medium, long, full]. Set the time format.",
    "  -xml. Display output as XML (default and only option currently).",
    "",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, written in two pieces
    "For example: \"agendrix -events 30 -df medium -tf short\" will show all events 30 days in the future and set the "
    "date and time format (medium and short respectively).",
};

void PrintLine(std::string_view text)
{
    (g_out ? *g_out : std::cout) << text << '\n';
}

std::string UTF8Text(const NSString* text)
{
    return text ? std::string(text->UTF8String()) : std::string();
}

// Counted strings hold UTF-8 here; a cut in the middle of a character becomes U+FFFD.
NSString* StringFromShortString(const ShortString& text)
{
    return NSString::stringWithQString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.length())));
}

// XML 1.0 character data: the three characters that could end or start markup.
std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough for UTF-8, because the bytes of a multi-byte character are all
    // above 0x7F and cannot equal these three. An ampersand in text that is already escaped is
    // escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Maps ASCII letters only and leaves other bytes alone, so the result does not depend on the C
// locale.
char Lowered(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    // A blank text has to leave here, as the length below is only right when both searches find
    // something. For " Home " the first position is 1 and the last 4, giving 4 - 1 + 1 = 4
    // characters.
    if (first == std::string_view::npos)
        return std::string();
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

NSDate* Now()
{
    return g_now ? g_now : NSDate::date();
}

// A fresh formatter per text, for the current locale and time zone.
NSString* FormattedPart(const NSDate* date, uint32_t dateStyle, uint32_t timeStyle)
{
    auto* formatter = new NSDateFormatter;
    formatter->setDateStyle(static_cast<NSDateFormatterStyle>(dateStyle));
    formatter->setTimeStyle(static_cast<NSDateFormatterStyle>(timeStyle));
    NSString* text = formatter->stringFromDate(date);
    formatter->release();
    return text;
}

NSString* DatePart(const NSDate* date)
{
    return FormattedPart(date, DateFormatStyle, NSDateFormatterNoStyle);
}

NSString* TimePart(const NSDate* date)
{
    return FormattedPart(date, NSDateFormatterNoStyle, TimeFormatStyle);
}

bool SameDay(const NSDate* a, const NSDate* b)
{
    const NSCalendarUnit units = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay;
    NSCalendar* calendar = NSCalendar::currentCalendar();
    NSDateComponents* x = calendar->components(units, a);
    NSDateComponents* y = calendar->components(units, b);
    // Missing components count as different days, which makes FormattedDateRange print both dates.
    return x && y && x->year() == y->year() && x->month() == y->month() && x->day() == y->day();
}

// Seconds as the general number format prints them: up to 15 significant
// digits, no trailing zeros, no point for whole seconds, whatever the C locale.
std::string TimeStamp(const NSDate* date)
{
    char buffer[64];
    // to_chars writes no terminating zero, so the string ends at result.ptr. 1700000000.0 gives
    // 1700000000, and 1700000000.5 keeps its half.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, date->timeIntervalSince1970(), std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

// The URL's absolute text; nil when there is none. A URL that the file writes
// with "<" or ">" (in angle brackets, say) makes no NSURL, and other calendar
// programs print it as it stands: so does the tool.
NSString* URLText(const CalCalendarItem* item)
{
    if (item->url())
        return item->url()->absoluteString();
    // Only text with an angle bracket is passed on; other text that made no URL gives nil, and the
    // callers then leave the tag out.
    NSString* text = item->urlText();
    if (text && (text->qString().contains(u'<') || text->qString().contains(u'>')))
        return text;
    return nullptr;
}

}   // namespace

// The tags from title to date are printed for every event, with "(null)" or 0 standing in for some
// missing values; the later ones appear only when there is something to print.
void PrintEvent(CalEvent* event)
{
    OpenTag("event");
    PrintTag("title", event->title());
    PrintTag("calendar", event->calendar() ? event->calendar()->title() : nullptr);
    PrintTag("timeZone", NSTimeZone::systemTimeZone()->name());
    NSDate* start = event->startDate();
    NSDate* end = event->endDate();
    PrintTag("timeStamp", start ? ShortString(TimeStamp(start)) : ShortString("0"));
    PrintTag("allday", event->isAllDay() ? "1" : "0");
    PrintTag("time", NSString::stringWithFormat("%@ - %@", TimePart(start), TimePart(end)));
    // An all-day event prints its start day alone, even when it ends on a later day.
    if (event->isAllDay())
        PrintTag("date", DatePart(start));
    else
        PrintTag("date", FormattedDateRange(start, end));
    if (start)
        PrintTag("startDate", FormattedDate(start));
    if (end)
        PrintTag("endDate", FormattedDate(end));
    if (event->location() && event->location()->length() > 0)
        PrintTag("location", event->location());
    // A nil list leaves the element out; an empty one still prints the opening and closing tag.
    if (NSArray* attendees = event->attendees()) {
        OpenTag("attendees");
        for (id object : *attendees) {
            OpenTag("attendee");
            PrintTag("commonName", static_cast<CalAttendee*>(object)->commonName());
            CloseTag("attendee");
        }
        CloseTag("attendees");
    }
    if (NSString* url = URLText(event))
        PrintTag("url", url);
    if (event->notes() && event->notes()->length() > 0)
        PrintTag("notes", event->notes());
    CloseTag("event");
}

void PrintTask(CalTask* task)
{
    OpenTag("task");
    PrintTag("title", task->title());
    PrintTag("calendar", task->calendar() ? task->calendar()->title() : nullptr);
    // Tested before the cast, which would turn a negative number into a huge unsigned one. It also
    // drops 0, so the "None" of PriorityString does not show up in a listing.
    if (task->priority() > 0)
        PrintTag("priority", PriorityString(static_cast<uint32_t>(task->priority())));
    if (task->dueDate())
        PrintTag("dueDate", FormattedDate(task->dueDate()));
    if (task->notes() && task->notes()->length() > 0)
        PrintTag("notes", task->notes());
    if (NSString* url = URLText(task))
        PrintTag("url", url);
    CloseTag("task");
}

namespace {

// The "-cals" value: each title in order picks the first calendar of the
// store bearing it, in any letter case. False, after the message, for the
// first title that no calendar bears.
bool SelectCalendars(const ShortString& list, NSArray* calendars)
{
    const std::string_view text = list.view();
    size_t from = 0;
    while (true) {
        // For "Work, Home" the comma is at 4, giving Work; from becomes 5 and the rest, trimmed,
        // gives Home. After a trailing comma from equals the length, which substr accepts, and the
        // empty piece is looked up like a title.
        const size_t comma = text.find(',', from);
        const std::string piece =
            Trimmed(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        NSString* title = StringFromShortString(ShortString(piece));
        CalCalendar* match = nullptr;
        for (id object : *calendars) {
            auto* calendar = static_cast<CalCalendar*>(object);
            if (calendar->title() && calendar->title()->caseInsensitiveCompare(title) == NSOrderedSame) {
                match = calendar;
                break;
            }
        }
        if (!match) {
            PrintLine("The calendar \"" + piece + "\" does not exist.");
            return false;
        }
        ReqestedCalendars->addObject(match);
        if (comma == std::string_view::npos)
            return true;
        from = comma + 1;
    }
}

void ResetState()
{
    GlobalTagIndent = 0;
    DateFormatStyle = NSDateFormatterMediumStyle;
    TimeFormatStyle = NSDateFormatterShortStyle;
    NSRelease(ReqestedCalendars);
    ReqestedCalendars = nullptr;
}

int Run(int argc)
{
    if (argc <= 1) {
        for (const char* line : kUsage)
            PrintLine(line);
        return 0;
    }

    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    ShortString value;
    if (GetCommandLineArgument("cals", value)) {
        ReqestedCalendars = new NSMutableArray;
        if (!SelectCalendars(value, store->calendars()))
            return 0;
    } else {
        // mutableCopy gives an owned array, as new does above, so Main can release either one the
        // same way.
        ReqestedCalendars = store->calendars()->mutableCopy();
    }

    // A -df whose value is missing or unknown gives style 0, no date part, rather than the medium
    // default; -tf works alike.
    if (GetCommandLineArgument("df", value))
        DateFormatStyle = DateFormatStyleFromString(value);
    if (GetCommandLineArgument("tf", value))
        TimeFormatStyle = DateFormatStyleFromString(value);

    // -events is looked up first, so -tasks is ignored when both are given. The number is parsed
    // before the listing starts, so a bad value yields the message alone.
    if (GetCommandLineArgument("events", value)) {
        int32_t days = 0;
        if (!StringToInteger(value, days)) {
            PrintLine("\"" + value.str() + "\" is an invalid integer");
            return kInvalidIntegerStatus;
        }
        PrintEvents(days);
    } else if (GetCommandLineArgument("tasks")) {
        PrintTasks();
    } else {
        PrintLine("You must specify -events or -tasks.");
    }
    return 0;
}

}   // namespace

ShortString IndentString()
{
    ShortString indent;
    for (int32_t level = 0; level < GlobalTagIndent; ++level)
        indent += ShortString("    ");
    return indent;
}

uint32_t DateFormatStyleFromString(const ShortString& text)
{
    std::string lower;
    for (unsigned char c : text)
        lower += Lowered(c);
    if (lower == "short")
        return NSDateFormatterShortStyle;
    if (lower == "medium")
        return NSDateFormatterMediumStyle;
    if (lower == "long")
        return NSDateFormatterLongStyle;
    if (lower == "full")
        return NSDateFormatterFullStyle;
    return NSDateFormatterNoStyle;
}

ShortString PriorityString(uint32_t priority)
{
    if (priority == 0)
        return "None";
    if (priority <= 4)
        return "High";
    if (priority == 5)
        return "Medium";
    if (priority <= 9)
        return "Low";
    return std::to_string(priority);
}

void SetOutput(std::ostream* out)
{
    g_out = out;
}

void OpenTag(const ShortString& name)
{
    // The level grows after this line is printed and shrinks in CloseTag before its line, so both
    // tags of a pair stand at the same depth: events at 0 spaces, event at 4, with title inside it
    // at 8.
    PrintLine(IndentString().str() + "<" + name.str() + ">");
    ++GlobalTagIndent;
}

void CloseTag(const ShortString& name)
{
    --GlobalTagIndent;
    PrintLine(IndentString().str() + "</" + name.str() + ">");
}

void PrintTag(const ShortString& name, const NSString* value)
{
    // A missing value reads as the platform's format prints nil.
    const std::string text = value ? Escaped(UTF8Text(value)) : std::string("(null)");
    PrintLine(IndentString().str() + "<" + name.str() + ">" + text + "</" + name.str() + ">");
}

void PrintTag(const ShortString& name, const ShortString& value)
{
    PrintTag(name, StringFromShortString(value));
}

NSString* FormattedDate(const NSDate* date)
{
    return NSString::stringWithFormat("%@ at %@", DatePart(date), TimePart(date));
}

NSString* FormattedDateRange(const NSDate* start, const NSDate* end)
{
    if (SameDay(start, end))
        return NSString::stringWithFormat("%@ at %@ - %@", DatePart(start), TimePart(start), TimePart(end));
    return NSString::stringWithFormat("%@ at %@ - %@ at %@", DatePart(start), TimePart(start), DatePart(end),
                                      TimePart(end));
}

void PrintEvents(int32_t days)
{
    // A count of 0 would make an empty span, so -events 0 covers the same time as -events 1.
    if (days == 0)
        days = 1;
    NSDate* now = Now();
    auto* span = NSAutorelease(new NSDateComponents);
    // Adding calendar days keeps the time of day across a clock change, which adding multiples of
    // 24 hours would not.
    span->setDay(days);
    NSDate* end = NSCalendar::currentCalendar()->dateByAddingComponents(span, now, 0);
    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    NSArray* events =
        store->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(now, end, ReqestedCalendars));

    PrintLine("<?xml version=\"1.0\"?>");
    OpenTag("events");
    if (events) {
        for (id object : *events) {
            // What one item's texts leave behind goes before the next item.
            NSAutoreleaseScope pool;
            PrintEvent(static_cast<CalEvent*>(object));
        }
    }
    CloseTag("events");
}

void PrintTasks()
{
    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    // The query takes only the calendars; a number given after -tasks is not read.
    NSArray* tasks = store->tasksWithPredicate(CalCalendarStore::taskPredicateWithUncompletedTasks(ReqestedCalendars));

    PrintLine("<?xml version=\"1.0\"?>");
    OpenTag("tasks");
    if (tasks) {
        for (id object : *tasks) {
            NSAutoreleaseScope pool;
            PrintTask(static_cast<CalTask*>(object));
        }
    }
    CloseTag("tasks");
}

bool StringToInteger(const ShortString& text, int32_t& value)
{
    // Set first, so a failed parse leaves 0 here and not the caller's old number.
    value = 0;
    const std::string_view s = text.view();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    // The sign comes before the base mark: -$10 is -16, while $-10 fails at the minus sign.
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    unsigned base = 10;
    if (i < s.size()) {
        switch (s[i]) {
        case '$':
        case 'x':
        case 'X':
            base = 16;
            ++i;
            break;
        case '%':
            base = 2;
            ++i;
            break;
        case '&':
            base = 8;
            ++i;
            break;
        case '0':
            // A 0 without x is an ordinary digit left for the loop, so 010 is decimal 10.
            if (i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                base = 16;
                i += 2;
            }
            break;
        }
    }
    // Catches an empty text, a lone sign and a lone base mark such as 0x, which would otherwise
    // pass as 0.
    if (i >= s.size())
        return false;   // no digits at all
    // Decimal values must fit the signed range; the others may use all 32 bits.
    const uint64_t limit = base == 10 ? (negative ? 2147483648ull : 2147483647ull) : 4294967295ull;
    uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so magnitude stays below 2^32 before the next step and
        // multiplying by 16 cannot overflow 64 bits.
        if (magnitude > limit)
            return false;
    }
    // Negating as unsigned is defined even for the lowest value: -2147483648 gives bits
    // 0x80000000, and 0u - bits is 0x80000000 again, the signed minimum. -$FFFFFFFF gives 1.
    const uint32_t bits = static_cast<uint32_t>(magnitude);
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

int Main(int argc, const char* const* argv, std::ostream& out)
{
    // Declared first, so it goes last, after everything below that leaves autoreleased objects
    // behind.
    NSAutoreleaseScope pool;
    SetOutput(&out);
    ResetState();
    CommandLineHelper::SetCommandLine(argc, argv);
    const int status = Run(argc);
    NSRelease(ReqestedCalendars);
    // Cleared, so that ResetState in the next run does not release the array a second time.
    ReqestedCalendars = nullptr;
    out.flush();
    return status;
}

void SetNowForTesting(NSDate* now)
{
    // The new date is retained before the old one is released, so passing the date already set
    // does not destroy it in between.
    NSDate* old = g_now;
    g_now = NSRetain(now);
    NSRelease(old);
}

}   // namespace Agendrix
