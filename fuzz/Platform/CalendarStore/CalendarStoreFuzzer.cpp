// The calendar store over iCalendar text: the input is one calendar file, or,
// when it holds zero bytes, the pieces between them are the files of one
// calendar folder. Every calendar is listed over a fixed two months, with
// every field of every event, and its uncompleted tasks.
#include "fuzz/FuzzSupport.h"

#include "Platform/CalendarStore/CalQueryLimits.h"
#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSURL.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// 2024-01-01 and 2024-03-01, 00:00 UTC, in seconds since 2001.
constexpr CFAbsoluteTime kStart = 725846400;
constexpr CFAbsoluteTime kEnd = 730944000;
constexpr size_t kMostDescribed = 1000;

void touch(const NSObject* object)
{
    if (object)
        CFRelease(CFCopyDescription(object));
}

// The store reads its folder again when the path changes, so it looks at
// the input's folder and between inputs at an empty one. Two fixed paths:
// glibc keeps every value ever set in the environment.
std::string g_inputFolder;
std::string g_emptyFolder;

}   // namespace

void FuzzSupport::setUp()
{
    setenv("TZ", "Europe/Berlin", 1);
    g_inputFolder = FuzzSupport::makeFolder();
    g_emptyFolder = FuzzSupport::makeFolder();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    NSAutoreleaseScope pool;
    const std::string& folder = g_inputFolder;
    FuzzSupport::removeFolder(folder);
    mkdir(folder.c_str(), 0700);
    const char* text = reinterpret_cast<const char*>(bytes);
    if (!std::memchr(text, 0, size)) {
        FuzzSupport::writeFile(folder + "/fuzz.ics", text, size);
    } else {
        std::string collection = folder + "/collection";
        mkdir(collection.c_str(), 0700);
        size_t start = 0;
        for (int n = 0; start <= size; ++n) {
            const char* zero = static_cast<const char*>(std::memchr(text + start, 0, size - start));
            size_t end = zero ? static_cast<size_t>(zero - text) : size;
            FuzzSupport::writeFile(collection + "/" + std::to_string(n) + ".ics", text + start, end - start);
            start = end + 1;
        }
    }
    setenv("AGENDRIX_CALENDARS", folder.c_str(), 1);

    CalCalendarStore* store = CalCalendarStore::defaultCalendarStore();
    NSArray* calendars = store->calendars();
    for (id calendar : *calendars)
        touch(static_cast<CalCalendar*>(calendar)->title());
    NSDate* start = NSDate::dateWithTimeIntervalSinceReferenceDate(kStart);
    NSDate* end = NSDate::dateWithTimeIntervalSinceReferenceDate(kEnd);
    NSArray* events = store->eventsWithPredicate(CalCalendarStore::eventPredicateWithStartDate(start, end, calendars));
    FuzzSupport::check(events->count() <= CalQueryLimits::kMaxInstancesPerQuery, "a listing is bounded");
    // Every event is checked; the fields of the first ones are read too.
    size_t listed = 0;
    for (id item : *events) {
        auto* event = static_cast<CalEvent*>(item);
        FuzzSupport::check(!event->endDate() || event->endDate()->timeIntervalSinceReferenceDate() >= kStart,
                           "a listed event ends after the range starts");
        if (++listed > kMostDescribed)
            continue;
        touch(event->title());
        touch(event->calendar());
        touch(event->startDate());
        touch(event->endDate());
        touch(event->location());
        touch(event->attendees());
        touch(event->url());
        touch(event->notes());
    }
    NSArray* tasks = store->tasksWithPredicate(CalCalendarStore::taskPredicateWithUncompletedTasks(calendars));
    for (id item : *tasks) {
        auto* task = static_cast<CalTask*>(item);
        touch(task->title());
        touch(task->dueDate());
        touch(task->notes());
        touch(task->url());
        FuzzSupport::check(!task->isCompleted(), "only uncompleted tasks are listed");
    }
    // Pointed at the empty folder, the store lets this input's calendars go,
    // so every input frees what it made (libFuzzer looks for leaks after an
    // input that does not, which costs a hundred times the input).
    setenv("AGENDRIX_CALENDARS", g_emptyFolder.c_str(), 1);
    store->calendars();
    return 0;
}
