/*
 * Checks file system event streams against real changes in temporary folders. A Stream creates,
 * schedules and starts an event stream on the current run loop; its callback, record(), copies
 * each delivery into a Recorder, whose batches the tests then inspect. Deliveries arrive while the
 * run loop runs, so a test changes files first and then calls idle() or waitForBatches(). Waiting
 * for a batch shows that a change was reported, while idling past the latency shows that nothing
 * more came. The Recorder has to outlive its stream, because the stream's context holds its bare
 * address.
 */
#include "Platform/CoreServices/FSEvents.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One reported change, copied out of the callback's arrays. The path is a folder with a trailing
// slash for plain streams, but the item itself for file events and the bare root for root changes.
struct Event {
    std::string path;
    FSEventStreamEventFlags flags;
    FSEventStreamEventId id;
};

// The events of one callback call with the time of its arrival, so tests can check both the
// grouping and the latency.
struct Batch {
    CFAbsoluteTime at;
    std::vector<Event> events;
};

// Collects what record() receives, in order of delivery. It also steers the callback: cfTypes
// tells it how to read the paths, and releaseInCallback, when set, makes it end that stream from
// within.
struct Recorder {
    std::vector<Batch> batches;
    // Must match the stream's flags, since record() casts the paths pointer by it; Stream's
    // constructor sets it.
    bool cfTypes = true;
    FSEventStreamRef releaseInCallback = nullptr;

    // Uses at(), so a batch that never arrived throws instead of reading past the end.
    std::vector<std::string> paths(size_t batch) const
    {
        std::vector<std::string> out;
        for (const Event& e : batches.at(batch).events)
            out.push_back(e.path);
        return out;
    }
    size_t eventCount() const
    {
        size_t n = 0;
        for (const Batch& b : batches)
            n += b.events.size();
        return n;
    }
};

// The stream's callback. The three arrays run in parallel, with count entries each, and info is
// the Recorder from the context. Paths are copied into std::string, so the batches don't depend on
// the callback's memory afterwards.
void record(ConstFSEventStreamRef, void* info, size_t count, void* paths, const FSEventStreamEventFlags flags[],
            const FSEventStreamEventId ids[])
{
    auto* recorder = static_cast<Recorder*>(info);
    Batch batch{CFAbsoluteTimeGetCurrent(), {}};
    for (size_t i = 0; i < count; ++i) {
        std::string path;
        if (recorder->cfTypes)
            path = static_cast<CFArrayRef>(paths)->objectAtIndex(i)->description()->UTF8String();
        else
            path = static_cast<char**>(paths)[i];
        batch.events.push_back(Event{path, flags[i], ids[i]});
    }
    // The batch is stored before the stream is released, so the test still sees the delivery that
    // ended it.
    recorder->batches.push_back(std::move(batch));
    if (recorder->releaseInCallback) {
        FSEventStreamStop(recorder->releaseInCallback);
        FSEventStreamInvalidate(recorder->releaseInCallback);
        // The exchange clears the field, which keeps a later call from releasing the stream again
        // and lets the test see that the release took place.
        FSEventStreamRelease(std::exchange(recorder->releaseInCallback, nullptr));
    }
}

// Creates the file or replaces its content. The temporary stream closes at the end of the
// statement, so the text is written out before the caller goes on.
void touch(const fs::path& file, const char* text = "x")
{
    std::ofstream(file) << text;
}

// A started stream on `roots`, released at the end of the scope.
class Stream {
public:
    Stream(Recorder& recorder, std::vector<std::string> roots, double latency,
           FSEventStreamCreateFlags flags = kFSEventStreamCreateFlagUseCFTypes)
    {
        // Derived from the flags so that record() reads the paths as a CFArray or as C strings,
        // whichever this stream delivers.
        recorder.cfTypes = (flags & kFSEventStreamCreateFlagUseCFTypes) != 0;
        auto* paths = new NSMutableArray;
        for (const auto& root : roots)
            paths->addObject(NSString::stringWithUTF8String(root.c_str()));
        // The context has no retain or release callback, so nothing here keeps the Recorder alive
        // for the stream.
        FSEventStreamContext context{0, &recorder, nullptr, nullptr, nullptr};
        m_stream = FSEventStreamCreate(nullptr, record, &context, paths, kFSEventStreamEventIdSinceNow, latency, flags);
        // Drops this function's own reference; from here on the stream can't rely on it for the
        // paths.
        paths->release();
        // Scheduling has to come before starting, as a stream without a run loop refuses to start.
        // Deliveries then need this thread's loop to run in the default mode.
        FSEventStreamScheduleWithRunLoop(m_stream, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
        m_started = FSEventStreamStart(m_stream);
    }
    // Ends the stream in the order stop, invalidate, release. After take() the pointer is null and
    // there is nothing left to do.
    ~Stream()
    {
        if (!m_stream)
            return;
        FSEventStreamStop(m_stream);
        FSEventStreamInvalidate(m_stream);
        FSEventStreamRelease(m_stream);
    }
    FSEventStreamRef get() const { return m_stream; }
    bool started() const { return m_started; }
    // Hands the stream to the caller, who must then stop, invalidate and release it; get() returns
    // null afterwards.
    FSEventStreamRef take() { return std::exchange(m_stream, nullptr); }

private:
    FSEventStreamRef m_stream = nullptr;
    bool m_started = false;
};

// Runs the loop for the given time and not just up to the first handled source, so several
// deliveries can arrive in one call.
void idle(double seconds)
{
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, false);
}

// Counts from the Recorder's beginning, not from the call: to wait for one more batch, pass the
// current number plus one. Returns false if the timeout passes first.
bool waitForBatches(const Recorder& recorder, size_t count, double timeout = 5.0)
{
    return CFRunLoopRunUntil([&] { return recorder.batches.size() >= count; }, timeout);
}

}   // namespace

TEST(FSEventsTest, ChangesInSubFoldersComeInOneBatchAfterTheLatency)
{
    fs::path root = TestEnvironment::makeTemporaryFolder("fse");
    fs::create_directories(root / "a" / "b");
    Recorder recorder;
    constexpr double kLatency = 0.5;
    Stream stream(recorder, {root.string()}, kLatency);
    ASSERT_TRUE(stream.started());
    idle(0.05);
    EXPECT_TRUE(recorder.batches.empty()) << "since now: nothing that was there before";

    CFAbsoluteTime first = CFAbsoluteTimeGetCurrent();
    touch(root / "a" / "b" / "one");
    touch(root / "a" / "b" / "two");
    touch(root / "a" / "three");
    idle(0.05);
    touch(root / "a" / "b" / "one", "again");
    ASSERT_TRUE(waitForBatches(recorder, 1));
    // Waits 0.75 s more, longer than the 0.5 s latency, so a second batch for the same changes
    // would have shown up by now.
    idle(kLatency * 1.5);

    ASSERT_EQ(recorder.batches.size(), 1u) << "one callback per latency window";
    // The latency counts from the first change, with 0.01 s of slack: the batch may not arrive
    // before 0.49 s.
    EXPECT_GE(recorder.batches[0].at - first, kLatency - 0.01);
    // Four writes to three files give two entries, in the order in which the folders first
    // changed: a/b, then a. The second write to "one" adds nothing.
    std::vector<std::string> expected{(root / "a" / "b").string() + "/", (root / "a").string() + "/"};
    EXPECT_EQ(recorder.paths(0), expected) << "each changed folder once, as a folder";
    for (const Event& e : recorder.batches[0].events)
        EXPECT_EQ(e.flags, kFSEventStreamEventFlagNone);
    FSEventStreamEventId lastId = recorder.batches[0].events.back().id;
    EXPECT_LT(recorder.batches[0].events.front().id, lastId);
    EXPECT_EQ(FSEventStreamGetLatestEventId(stream.get()), lastId);

    touch(root / "a" / "b" / "two", "later");
    ASSERT_TRUE(waitForBatches(recorder, 2));
    EXPECT_EQ(recorder.paths(1), std::vector<std::string>{(root / "a" / "b").string() + "/"});
    EXPECT_GT(recorder.batches[1].events[0].id, lastId);
}

TEST(FSEventsTest, FoldersOutsideTheTreeAreNotReported)
{
    fs::path base = TestEnvironment::makeTemporaryFolder("fse");
    fs::path root = base / "watched";
    fs::create_directories(root / "inside");
    fs::create_directories(base / "watched-sibling");   // shares the root's name as a prefix
    fs::create_directories(base / "watchedtoo");
    Recorder recorder;
    // The root is passed with a trailing slash here, yet the reported path below must have just
    // one slash between root and "inside".
    Stream stream(recorder, {root.string() + "/"}, 0.1);
    ASSERT_TRUE(stream.started());

    touch(base / "watched-sibling" / "f");
    touch(base / "watchedtoo" / "f");
    // This changes the root's parent folder, which isn't part of the watched tree either.
    touch(base / "f");
    idle(0.3);
    EXPECT_TRUE(recorder.batches.empty());

    touch(root / "inside" / "f");
    ASSERT_TRUE(waitForBatches(recorder, 1));
    EXPECT_EQ(recorder.paths(0), std::vector<std::string>{(root / "inside").string() + "/"});
}

TEST(FSEventsTest, FoldersMadeAfterTheStartAreWatched)
{
    fs::path root = TestEnvironment::makeTemporaryFolder("fse");
    Recorder recorder;
    Stream stream(recorder, {root.string()}, 0.1);
    ASSERT_TRUE(stream.started());

    fs::create_directories(root / "new");
    ASSERT_TRUE(waitForBatches(recorder, 1));
    // Making "new" changes the folder that holds it, so the root is reported and not "new".
    EXPECT_EQ(recorder.paths(0), std::vector<std::string>{root.string() + "/"});

    touch(root / "new" / "file");
    ASSERT_TRUE(waitForBatches(recorder, 2));
    EXPECT_EQ(recorder.paths(1), std::vector<std::string>{(root / "new").string() + "/"});

    // A tree made in one go: what lands inside before its watch exists still counts.
    fs::create_directories(root / "deep" / "er");
    touch(root / "deep" / "er" / "file");
    // The events for the new tree may be spread over several batches, so the search covers them
    // all instead of expecting a certain index.
    ASSERT_TRUE(CFRunLoopRunUntil(
        [&] {
            for (const Batch& b : recorder.batches)
                for (const Event& e : b.events)
                    if (e.path == (root / "deep" / "er").string() + "/")
                        return true;
            return false;
        },
        5.0));
    size_t before = recorder.batches.size();
    idle(0.2);
    touch(root / "deep" / "er" / "file", "changed");
    ASSERT_TRUE(waitForBatches(recorder, before + 1));
    EXPECT_EQ(recorder.paths(before), std::vector<std::string>{(root / "deep" / "er").string() + "/"});
}

TEST(FSEventsTest, FolderMovedOutOfTheTreeIsNoLongerReported)
{
    fs::path base = TestEnvironment::makeTemporaryFolder("fse");
    fs::path root = base / "root";
    fs::create_directories(root / "leaving" / "child");
    Recorder recorder;
    Stream stream(recorder, {root.string()}, 0.1);
    ASSERT_TRUE(stream.started());

    fs::rename(root / "leaving", base / "gone");
    ASSERT_TRUE(waitForBatches(recorder, 1));
    // Two latencies of idling let the events of the move itself arrive, so that the count taken
    // next is a steady base.
    idle(0.2);
    size_t before = recorder.eventCount();
    touch(base / "gone" / "f");
    touch(base / "gone" / "child" / "f");
    idle(0.3);
    EXPECT_EQ(recorder.eventCount(), before);

    // Moved back under another name, the folder and its child must be watched again and reported
    // by their new paths.
    fs::rename(base / "gone", root / "back");
    ASSERT_TRUE(waitForBatches(recorder, 2));
    idle(0.2);
    size_t batches = recorder.batches.size();
    touch(root / "back" / "child" / "f", "moved in");
    ASSERT_TRUE(waitForBatches(recorder, batches + 1));
    EXPECT_EQ(recorder.paths(batches), std::vector<std::string>{(root / "back" / "child").string() + "/"});
}

TEST(FSEventsTest, FileEventsReportItemsWithTheirFlags)
{
    fs::path root = TestEnvironment::makeTemporaryFolder("fse");
    fs::create_directories(root / "sub");
    touch(root / "sub" / "old");
    Recorder recorder;
    // Without kFSEventStreamCreateFlagUseCFTypes, Stream sets cfTypes to false and record() takes
    // its char** branch.
    Stream stream(recorder, {root.string()}, 0.1,
                  kFSEventStreamCreateFlagFileEvents);   // no CF types: char** paths
    ASSERT_TRUE(stream.started());

    touch(root / "sub" / "new");
    fs::remove(root / "sub" / "old");
    fs::create_directory(root / "dir");
    ASSERT_TRUE(waitForBatches(recorder, 1));
    idle(0.2);

    struct Case {
        fs::path path;
        FSEventStreamEventFlags flags;
    };
    // Changes to one item merge into one event with combined flags: creating and writing "new"
    // sets both Created and Modified. The folder "dir" is merely created and carries IsDir instead
    // of IsFile.
    const Case cases[] = {
        {root / "sub" / "new",
         kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemModified | kFSEventStreamEventFlagItemIsFile},
        {root / "sub" / "old", kFSEventStreamEventFlagItemRemoved | kFSEventStreamEventFlagItemIsFile},
        {root / "dir", kFSEventStreamEventFlagItemCreated | kFSEventStreamEventFlagItemIsDir},
    };
    std::vector<Event> all;
    for (const Batch& b : recorder.batches)
        all.insert(all.end(), b.events.begin(), b.events.end());
    // The batches are joined first, so the total is checked wherever they were split: three items,
    // three events. The changed parent folders add no events of their own.
    EXPECT_EQ(all.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto it = std::find_if(all.begin(), all.end(), [&](const Event& e) { return e.path == c.path.string(); });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->flags, c.flags);
    }
}

// Two levels of the root are missing at the start. Two streams watch the same path, so the plain
// folder report can be compared with the one under WatchRoot.
TEST(FSEventsTest, MissingRootIsWatchedOnceItAppears)
{
    fs::path base = TestEnvironment::makeTemporaryFolder("fse");
    fs::path root = base / "later" / "deeper";
    Recorder plain;
    Recorder rooted;
    Stream plainStream(plain, {root.string()}, 0.1);
    Stream rootedStream(rooted, {root.string()}, 0.1,
                        kFSEventStreamCreateFlagUseCFTypes | kFSEventStreamCreateFlagWatchRoot);
    ASSERT_TRUE(plainStream.started());
    ASSERT_TRUE(rootedStream.started());

    // Making the parent and a file beside the future root isn't a change of the root, so both
    // streams must stay silent.
    fs::create_directory(base / "later");
    touch(base / "later" / "unrelated");
    idle(0.3);
    EXPECT_TRUE(plain.batches.empty());
    EXPECT_TRUE(rooted.batches.empty());

    fs::create_directory(root);
    ASSERT_TRUE(waitForBatches(plain, 1));
    ASSERT_TRUE(waitForBatches(rooted, 1));
    EXPECT_EQ(plain.paths(0), std::vector<std::string>{root.string() + "/"});
    ASSERT_EQ(rooted.batches[0].events.size(), 1u);
    // A root change names the root without a trailing slash and carries the id 0, unlike the
    // folder event that the plain stream gets.
    EXPECT_EQ(rooted.batches[0].events[0].path, root.string());
    EXPECT_EQ(rooted.batches[0].events[0].flags, kFSEventStreamEventFlagRootChanged);
    EXPECT_EQ(rooted.batches[0].events[0].id, 0u);

    touch(root / "file");
    ASSERT_TRUE(waitForBatches(plain, 2));
    EXPECT_EQ(plain.paths(1), std::vector<std::string>{root.string() + "/"});

    fs::remove_all(base / "later");
    ASSERT_TRUE(CFRunLoopRunUntil(
        [&] {
            // Starts at 1 because batch 0 is the root change from creating the folder, which would
            // otherwise satisfy the search at once.
            for (size_t i = 1; i < rooted.batches.size(); ++i)
                for (const Event& e : rooted.batches[i].events)
                    if (e.flags & kFSEventStreamEventFlagRootChanged)
                        return e.path == root.string();
            return false;
        },
        5.0))
        << "a removed root is a root change under WatchRoot";
}

TEST(FSEventsTest, NoDeferDeliversTheFirstChangeAtOnce)
{
    fs::path root = TestEnvironment::makeTemporaryFolder("fse");
    Recorder recorder;
    constexpr double kLatency = 2.0;
    Stream stream(recorder, {root.string()}, kLatency,
                  kFSEventStreamCreateFlagUseCFTypes | kFSEventStreamCreateFlagNoDefer);
    ASSERT_TRUE(stream.started());
    CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
    touch(root / "f");
    // Waits at most 1.5 s, less than the latency of 2 s, so a deferred delivery would time out
    // here. The next check is tighter still: less than 1 s after the change.
    ASSERT_TRUE(waitForBatches(recorder, 1, kLatency * 0.75));
    EXPECT_LT(recorder.batches[0].at - start, kLatency / 2);
    touch(root / "g");
    idle(0.2);
    EXPECT_EQ(recorder.batches.size(), 1u) << "later changes wait for the latency";
}

TEST(FSEventsTest, StopDropsPendingChangesAndTheCallbackMayReleaseTheStream)
{
    fs::path root = TestEnvironment::makeTemporaryFolder("fse");
    Recorder recorder;
    {
        Stream stream(recorder, {root.string()}, 0.1);
        ASSERT_TRUE(stream.started());
        touch(root / "f");
        // 0.02 s is well below the latency of 0.1 s, so the change is still pending when the
        // stream stops. The 0.3 s after that would be long enough for it to arrive.
        idle(0.02);
        FSEventStreamStop(stream.get());
        idle(0.3);
        EXPECT_TRUE(recorder.batches.empty());

        EXPECT_TRUE(FSEventStreamStart(stream.get())) << "a stopped stream starts again";
        EXPECT_FALSE(FSEventStreamStart(stream.get())) << "not twice";
        // Ownership moves from the Stream to the callback: record() ends the stream during its
        // next delivery, and the Stream's destructor then finds null. The change to "h" must go
        // unreported.
        recorder.releaseInCallback = stream.take();
        touch(root / "g");
        ASSERT_TRUE(waitForBatches(recorder, 1));
        EXPECT_EQ(recorder.releaseInCallback, nullptr);
        touch(root / "h");
        idle(0.3);
        EXPECT_EQ(recorder.batches.size(), 1u);
    }

    FSEventStreamContext context{0, &recorder, nullptr, nullptr, nullptr};
    auto* paths = NSArray::arrayWithObject(NSString::stringWithUTF8String(root.c_str()));
    FSEventStreamRef unscheduled =
        FSEventStreamCreate(nullptr, record, &context, paths, kFSEventStreamEventIdSinceNow, 0.1, 0);
    ASSERT_NE(unscheduled, nullptr);
    EXPECT_FALSE(FSEventStreamStart(unscheduled)) << "a stream must be scheduled first";
    FSEventStreamRelease(unscheduled);
    // An empty list of paths gives no stream at all, so there is nothing to release.
    EXPECT_EQ(FSEventStreamCreate(nullptr, record, &context, NSArray::array(), kFSEventStreamEventIdSinceNow, 0.1, 0),
              nullptr);
}

// Creating the stream retains the info once and the last release of the stream gives it back. The
// extra retain and release of the stream in between must leave both counters alone.
TEST(FSEventsTest, ContextInfoIsRetainedUntilTheLastRelease)
{
    struct Counted {
        int retains = 0;
        int releases = 0;
    } counted;
    FSEventStreamContext context{0, &counted,
                                 [](const void* info) -> const void* {
                                     ++static_cast<Counted*>(const_cast<void*>(info))->retains;
                                     return info;
                                 },
                                 [](const void* info) { ++static_cast<Counted*>(const_cast<void*>(info))->releases; },
                                 nullptr};
    auto* paths = NSArray::arrayWithObject("/"_ns);
    // The info is a Counted here, while record() would read it as a Recorder. That can't happen,
    // since this stream is neither scheduled nor started.
    FSEventStreamRef stream =
        FSEventStreamCreate(nullptr, record, &context, paths, kFSEventStreamEventIdSinceNow, 1.0, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(counted.retains, 1);
    FSEventStreamRetain(stream);
    FSEventStreamRelease(stream);
    EXPECT_EQ(counted.releases, 0);
    FSEventStreamRelease(stream);
    EXPECT_EQ(counted.releases, 1);
}
