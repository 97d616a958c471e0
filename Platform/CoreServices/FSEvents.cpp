/*
 * Turns the changes a TreeWatcher finds into batched callbacks. A stream is created, scheduled and
 * started in that order; starting builds a timer, the inotify watcher and a run loop source that
 * reads it. The watcher calls changed(), which merges changes by path and arms the timer, and the
 * timer calls deliver(), which numbers the batch and runs the client's callback. stop() takes the
 * three apart and leaves the stream fit for another start. Apart from the reference count and the
 * shared event id, the state has no locking and relies on running on one loop.
 */
#include "Platform/CoreServices/FSEvents.h"

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreServices/Linux/FSEventsInotify.h"

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Ids grow across every stream of the process, as the platform's do system-wide.
std::atomic<FSEventStreamEventId> g_lastEventId{0};

struct Change {
    std::string path;
    FSEventStreamEventFlags flags;
};

// Absolute, without trailing slashes ("/" stays "/").
std::string normalisedRoot(CFStringRef path)
{
    std::string text = path->UTF8String();
    if (text.empty())
        return std::string();
    // A relative path is taken from the current folder: "a/" under "/srv" becomes "/srv/a". When
    // that folder can't be had, the empty result makes FSEventStreamCreate skip the path.
    if (text.front() != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            return std::string();
        text = std::string(cwd) + "/" + text;
    }
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}   // namespace

struct FSEventStream {
    std::atomic<int> references{1};
    FSEventStreamCallback callback = nullptr;
    FSEventStreamContext context{};
    std::vector<std::string> roots;
    CFTimeInterval latency = 0;
    FSEventStreamCreateFlags flags = 0;
    FSEventStreamEventId latestId = kFSEventStreamEventIdSinceNow;
    bool scheduled = false;
    bool invalidated = false;

    // While started:
    std::unique_ptr<FSEventsInotify::TreeWatcher> watcher;
    CFRunLoopSourceRef source = nullptr;
    CFRunLoopTimerRef timer = nullptr;
    std::vector<Change> batch;
    // Position of each path in `batch`; the two are filled and cleared together.
    std::unordered_map<std::string, size_t> batchIndex;
    bool timerArmed = false;
    // Minus infinity makes the first NoDefer change count as following a quiet spell.
    CFAbsoluteTime lastDelivery = -std::numeric_limits<double>::infinity();

    bool started() const { return watcher != nullptr; }
    void changed(const std::string& path, FSEventStreamEventFlags eventFlags);
    void deliver();
    void stop();
};

void FSEventStream::changed(const std::string& path, FSEventStreamEventFlags eventFlags)
{
    // The size before the push is the index a new entry will get. For a path already in the batch,
    // emplace changes nothing and the flags are merged into its entry.
    auto [it, added] = batchIndex.emplace(path, batch.size());
    if (added)
        batch.push_back(Change{path, eventFlags});
    else
        batch[it->second].flags |= eventFlags;
    // With a latency of 2, a change at 10 fires at 12, and one at 11 joins it without moving the
    // timer.
    if (timerArmed)
        return;
    timerArmed = true;
    CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
    CFAbsoluteTime fire = now + latency;
    // NoDefer: the first change after a quiet spell goes out at once, later
    // ones wait for the latency after that delivery.
    if (flags & kFSEventStreamCreateFlagNoDefer)
        fire = now - lastDelivery >= latency ? now : lastDelivery + latency;
    // NoDefer with a latency of 2 and a delivery at 10: a change at 13 fires at 13, one at 11
    // fires at 12.
    timer->setNextFireDate(fire);
}

void FSEventStream::deliver()
{
    // The timer state and the batch are reset before the callback runs, so changes that arrive
    // during it start a new batch and arm the timer again.
    timerArmed = false;
    lastDelivery = CFAbsoluteTimeGetCurrent();
    std::vector<Change> changes;
    changes.swap(batch);
    batchIndex.clear();
    if (changes.empty())
        return;

    const size_t count = changes.size();
    std::vector<FSEventStreamEventFlags> eventFlags(count);
    std::vector<FSEventStreamEventId> ids(count);
    // After id 7, a folder, a changed root and another folder get 8, 0 and 9, and latestId ends at
    // 9.
    for (size_t i = 0; i < count; ++i) {
        eventFlags[i] = changes[i].flags;
        // A changed root carries id 0, as on the platform.
        ids[i] = (changes[i].flags & kFSEventStreamEventFlagRootChanged) ? 0 : ++g_lastEventId;
        if (ids[i] != 0)
            latestId = ids[i];
    }

    // The callback may stop or release the stream.
    FSEventStreamRetain(this);
    if (flags & kFSEventStreamCreateFlagUseCFTypes) {
        auto* paths = new NSMutableArray;
        for (const Change& change : changes) {
            auto* path = new NSString(QString::fromStdString(change.path));
            paths->addObject(path);
            path->release();
        }
        callback(this, context.info, count, static_cast<NSArray*>(paths), eventFlags.data(), ids.data());
        paths->release();
    } else {
        std::vector<char*> paths(count);
        // These point into `changes`, which outlives the callback.
        for (size_t i = 0; i < count; ++i)
            paths[i] = changes[i].path.data();
        callback(this, context.info, count, paths.data(), eventFlags.data(), ids.data());
    }
    // May delete the stream, so no member is touched after it.
    FSEventStreamRelease(this);
}

void FSEventStream::stop()
{
    if (!started())
        return;
    // The source goes before the watcher, whose destructor closes the descriptor the source
    // listens on.
    CFRunLoopSourceInvalidate(source);
    CFRelease(source);
    source = nullptr;
    timer->invalidate();
    CFRelease(timer);
    timer = nullptr;
    watcher.reset();
    batch.clear();
    batchIndex.clear();
    timerArmed = false;
}

FSEventStreamRef FSEventStreamCreate(CFAllocatorRef, FSEventStreamCallback callback, FSEventStreamContext* context,
                                     CFArrayRef pathsToWatch, FSEventStreamEventId, CFTimeInterval latency,
                                     FSEventStreamCreateFlags flags)
{
    if (!callback || !pathsToWatch)
        return nullptr;
    std::vector<std::string> roots;
    for (NSUInteger i = 0; i < pathsToWatch->count(); ++i) {
        NSObject* value = pathsToWatch->objectAtIndex(i);
        if (!value || !value->isKindOfClass(NSString::classObject()))
            continue;
        std::string root = normalisedRoot(static_cast<NSString*>(value));
        if (!root.empty())
            roots.push_back(std::move(root));
    }
    if (roots.empty())
        return nullptr;
    auto* stream = new FSEventStream;
    stream->callback = callback;
    stream->roots = std::move(roots);
    stream->latency = latency > 0 ? latency : 0;
    stream->flags = flags;
    if (context) {
        // No failure return is left from here on, so a retained info has a stream to release it.
        // What the retain callback returns replaces the info.
        stream->context = *context;
        if (context->retain && context->info)
            stream->context.info = const_cast<void*>(context->retain(context->info));
    }
    return stream;
}

void FSEventStreamRetain(FSEventStreamRef stream)
{
    if (stream)
        stream->references.fetch_add(1, std::memory_order_relaxed);
}

void FSEventStreamRelease(FSEventStreamRef stream)
{
    // fetch_sub gives the count before the decrement, so 1 means this was the last reference.
    if (!stream || stream->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Stopping comes first, so that no delivery can use the info after its release.
    stream->stop();
    if (stream->context.release && stream->context.info)
        stream->context.release(stream->context.info);
    delete stream;
}

void FSEventStreamScheduleWithRunLoop(FSEventStreamRef stream, CFRunLoopRef, CFStringRef)
{
    // Just a mark that FSEventStreamStart checks; the timer and source are made there.
    if (stream && !stream->invalidated)
        stream->scheduled = true;
}

void FSEventStreamUnscheduleFromRunLoop(FSEventStreamRef stream, CFRunLoopRef, CFStringRef)
{
    if (!stream)
        return;
    stream->stop();
    stream->scheduled = false;
}

Boolean FSEventStreamStart(FSEventStreamRef stream)
{
    if (!stream || !stream->scheduled || stream->invalidated || stream->started() || !CFRunLoopGetCurrent())
        return false;
    FSEventsInotify::Options options;
    options.fileEvents = (stream->flags & kFSEventStreamCreateFlagFileEvents) != 0;
    options.watchRoot = (stream->flags & kFSEventStreamCreateFlagWatchRoot) != 0;
    auto watcher = std::make_unique<FSEventsInotify::TreeWatcher>(
        stream->roots, options,
        [stream](const std::string& path, uint32_t eventFlags) { stream->changed(path, eventFlags); });
    // The timer and the source go before the stream does (stop), so they may
    // refer to it without a reference.
    stream->timer = new CFRunLoopTimer(
        CFRunLoopTimer::kNever, 0, [stream](CFRunLoopTimerRef) { stream->deliver(); }, false);
    // The timer exists before the watcher starts, because start() may already report a root that
    // appeared while it was looking, and changed() sets this timer's date.
    stream->timer->schedule();
    stream->watcher = std::move(watcher);
    if (!stream->watcher->start()) {
        // Undone by hand, since stop() also expects a source, which isn't made yet.
        stream->watcher.reset();
        stream->timer->invalidate();
        CFRelease(stream->timer);
        stream->timer = nullptr;
        return false;
    }
    stream->source = CFRunLoopSourceCreateForReadableFileDescriptor(stream->watcher->fd(), [stream] {
        if (stream->watcher)
            stream->watcher->readEvents();
    });
    return true;
}

void FSEventStreamStop(FSEventStreamRef stream)
{
    if (stream)
        stream->stop();
}

void FSEventStreamInvalidate(FSEventStreamRef stream)
{
    if (!stream)
        return;
    stream->stop();
    stream->scheduled = false;
    // Nothing resets this, so scheduling and starting refuse from now on.
    stream->invalidated = true;
}

FSEventStreamEventId FSEventStreamGetLatestEventId(ConstFSEventStreamRef stream)
{
    return stream ? stream->latestId : 0;
}
