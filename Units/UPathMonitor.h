// UPathMonitor: file-system change monitors on FSEvents streams.
//
// TDirectoryMonitor runs one stream on one folder and reports every batch of
// changes (grouped by the stream's latency): to its target's action with the
// batch's paths (a CFArray of folder paths), or, without a target, by sending
// directoryMonitorPathChanged: with the batch's last path to its Cocoa
// delegate. TFileMonitor watches one file through its folder and reports, with
// no parameter, only when the file's modification date has changed since the
// last report; changes to other files of the folder are ignored.
//
// Streams run on the main loop; Start stops any running stream first, and
// deallocation stops it. A stream that cannot be created leaves the monitor
// silent. Main thread only.
#pragma once

#include "Platform/CoreFoundation/NSDate.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/CoreServices/FSEvents.h"
#include "Units/TResponderUnit.h"

using FSEventStreamEventFlagsArray = const FSEventStreamEventFlags*;

class TDirectoryMonitor : public TResponder {
    T_CLASS(TDirectoryMonitor, TResponder)
public:
    // Releases the path, stops the stream, releases the delegate, then TResponder's.
    void Deallocate() override;

    // The watched folder (TFileMonitor: the watched file); nil before Start.
    virtual NSString* GetPath();
    // Watches the path from now on: latency in seconds, FSEvents creation flags
    // (the paths always arrive as CF strings).
    virtual void Start(NSString* path, double latency, UInt32 flags);
    // Once per delivered batch; `paths` is a CFArray of CFStrings.
    virtual void HandleEvent(size_t count, CFArrayRef paths, FSEventStreamEventFlagsArray flags,
                             const FSEventStreamEventId* ids);

    // Stops and releases a running stream; nothing when stopped.
    void Stop();
    bool IsRunning() const { return m_stream != nullptr; }
    // Retained; nil allowed. Receives directoryMonitorPathChanged: when there
    // is no target.
    void SetDelegate(NSObject* delegate);
    NSObject* GetDelegate() const { return m_delegate; }

protected:
    // Create(method, target): the action method on the target (not retained).
    void Construct(TMethod method, TObject* target);

    // The report of a batch: the action with `params` when there is a
    // target, else the delegate with the batch's last path.
    void Report(void* params, CFArrayRef paths);

private:
    NSString* m_path = nullptr;
    FSEventStreamRef m_stream = nullptr;
    NSObject* m_delegate = nullptr;
};

class TFileMonitor : public TDirectoryMonitor {
    T_CLASS(TFileMonitor, TDirectoryMonitor)
public:
    void Deallocate() override;
    NSString* GetPath() override;
    // Remembers the file's modification date, then watches its folder.
    void Start(NSString* path, double latency, UInt32 flags) override;
    void HandleEvent(size_t count, CFArrayRef paths, FSEventStreamEventFlagsArray flags,
                     const FSEventStreamEventId* ids) override;

private:
    NSString* m_filePath = nullptr;
    NSDate* m_lastDate = nullptr;
};

namespace UPathMonitor {

// The FSEvents callback: the context information is the monitor.
void EventStreamCallback(ConstFSEventStreamRef stream, void* info, size_t count, void* paths,
                         const FSEventStreamEventFlags flags[], const FSEventStreamEventId ids[]);

}   // namespace UPathMonitor
