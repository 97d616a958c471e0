/*
 * Turns FSEvents batches into reports to a target or a delegate. Start creates a stream that
 * carries the monitor as its context; a batch comes back through EventStreamCallback, goes to the
 * virtual HandleEvent and from there to Report. The folder monitor passes each batch on, while the
 * file monitor watches the parent folder and first compares modification dates. The stream holds a
 * bare pointer to its monitor, so it has to be stopped before the monitor goes away.
 */
#include "Units/UPathMonitor.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Units/Cocoa/CocoaUtilities.h"

namespace {

SEL pathChangedSelector()
{
    static SEL selector = sel_registerName("directoryMonitorPathChanged:");
    return selector;
}

}   // namespace

// --- TDirectoryMonitor ------------------------------------------------------------------

void TDirectoryMonitor::Construct(TMethod method, TObject* target)
{
    SetTarget(target);
    SetAction(method);
    Initialize();
}

void TDirectoryMonitor::Deallocate()
{
    // Each field is cleared before its object is released, so code that runs during the release
    // cannot reach a dying object through the monitor.
    NSString* path = m_path;
    m_path = nullptr;
    NSRelease(path);
    // A stream left running would call back with a pointer to freed memory.
    Stop();
    NSObject* delegate = m_delegate;
    m_delegate = nullptr;
    NSRelease(delegate);
    inherited::Deallocate();
}

NSString* TDirectoryMonitor::GetPath()
{
    return m_path;
}

void TDirectoryMonitor::Start(NSString* path, double latency, UInt32 flags)
{
    // Stopping first keeps a monitor to one stream, and means that a nil path simply leaves it
    // stopped.
    Stop();
    assignRetained(m_path, path);
    if (!m_path)
        return;
    // With null retain and release callbacks the stream does not keep the monitor alive.
    FSEventStreamContext context{0, this, nullptr, nullptr, nullptr};
    NSArray* paths = NSArray::arrayWithObject(m_path);
    // The added flag makes FSEvents deliver a CFArray, which the cast in EventStreamCallback
    // relies on; without it the paths would be a C array of char pointers.
    m_stream =
        FSEventStreamCreate(nullptr, UPathMonitor::EventStreamCallback, &context, NSArrayUtilities::cfType(paths),
                            kFSEventStreamEventIdSinceNow, latency, flags | kFSEventStreamCreateFlagUseCFTypes);
    if (!m_stream)
        return;
    FSEventStreamScheduleWithRunLoop(m_stream, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode);
    FSEventStreamStart(m_stream);
}

void TDirectoryMonitor::Stop()
{
    if (!m_stream)
        return;
    // FSEvents needs this order: stop, invalidate (which takes the stream off its run loop),
    // release.
    FSEventStreamRef stream = m_stream;
    m_stream = nullptr;
    FSEventStreamStop(stream);
    FSEventStreamInvalidate(stream);
    FSEventStreamRelease(stream);
}

void TDirectoryMonitor::SetDelegate(NSObject* delegate)
{
    assignRetained(m_delegate, delegate);
}

void TDirectoryMonitor::HandleEvent(size_t, CFArrayRef paths, FSEventStreamEventFlagsArray, const FSEventStreamEventId*)
{
    Report(const_cast<NSArray*>(paths), paths);
}

void TDirectoryMonitor::Report(void* params, CFArrayRef paths)
{
    // A target takes precedence: a delegate set beside it is not told.
    if (GetTarget()) {
        InvokeAction(params);
        return;
    }
    if (m_delegate && m_delegate->respondsToSelector(pathChangedSelector()))
        m_delegate->performSelector(pathChangedSelector(), paths ? paths->lastObject() : nullptr);
}

// --- TFileMonitor -------------------------------------------------------------------------

void TFileMonitor::Deallocate()
{
    NSString* path = m_filePath;
    m_filePath = nullptr;
    NSRelease(path);
    NSDate* date = m_lastDate;
    m_lastDate = nullptr;
    NSRelease(date);
    inherited::Deallocate();
}

NSString* TFileMonitor::GetPath()
{
    return m_filePath;
}

void TFileMonitor::Start(NSString* path, double latency, UInt32 flags)
{
    assignRetained(m_filePath, path);
    // A missing file has no date, so the remembered date is nil and the file's first appearance is
    // reported.
    id date = m_filePath ? NSStringPathUtilities::fileAttribute(m_filePath, NSFileModificationDate) : nullptr;
    NSDate* lastDate = date && date->isKindOfClass(NSDate::classObject()) ? static_cast<NSDate*>(date) : nullptr;
    assignRetained(m_lastDate, lastDate);
    TDirectoryMonitor::Start(m_filePath ? m_filePath->stringByDeletingLastPathComponent() : nullptr, latency, flags);
}

void TFileMonitor::HandleEvent(size_t, CFArrayRef paths, FSEventStreamEventFlagsArray, const FSEventStreamEventId*)
{
    // The qualified call gives the watched folder; this class's own GetPath answers the file.
    NSString* folder = TDirectoryMonitor::GetPath();
    if (!paths || !folder || !m_filePath)
        return;
    for (NSUInteger i = 0; i < paths->count(); ++i) {
        id item = paths->objectAtIndex(i);
        if (!item || !item->isKindOfClass(NSString::classObject()))
            continue;
        // Event paths may end in a slash and the stored folder does not: "/a/" has to match "/a".
        NSString* eventPath = NSStringUtilities::stringByTrimmingSuffix(static_cast<NSString*>(item), "/"_ns);
        if (eventPath->compare(folder, NSCaseInsensitiveSearch) != NSOrderedSame)
            continue;
        // The first path of the watched folder decides, changed date or not.
        id date = NSStringPathUtilities::fileAttribute(m_filePath, NSFileModificationDate);
        if (!date || !date->isKindOfClass(NSDate::classObject()))
            return;   // gone for now: the date stays, so its return is reported
        auto* current = static_cast<NSDate*>(date);
        if (m_lastDate && m_lastDate->compare(current) == NSOrderedSame)
            return;
        // Stored before the report, since the receiver may call Start again and set a new date.
        assignRetained(m_lastDate, current);
        Report(nullptr, paths);
        return;
    }
}

// --- Callback -------------------------------------------------------------------------------

namespace UPathMonitor {

void EventStreamCallback(ConstFSEventStreamRef, void* info, size_t count, void* paths,
                         const FSEventStreamEventFlags flags[], const FSEventStreamEventId ids[])
{
    auto* monitor = static_cast<TDirectoryMonitor*>(info);
    // The report may release the monitor; keep it for the call.
    monitor->Retain();
    monitor->HandleEvent(count, static_cast<CFArrayRef>(paths), flags, ids);
    monitor->Release();
}

}   // namespace UPathMonitor
