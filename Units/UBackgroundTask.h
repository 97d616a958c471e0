// UBackgroundTask: runs one child process without blocking the main thread
// and hands its exit status and standard output back to the main thread.
//
// Use, on the main thread: new NSBackgroundTask, set the launch path,
// arguments, environment, working folder, time-out and delegate, launch, then
// release: the runner keeps itself alive until it has reported the end of the
// run. Launched on the main thread while the main loop runs, it starts the
// process there (standard input on /dev/null, standard error shared with this
// process, standard output on a pipe), reads the output on the main loop as
// it comes and calls the delegate's HandleTaskTerminated once the output has
// ended and the reaper has seen the process end: no thread of its own.
// Launched elsewhere, a worker thread of its own does the same, blocking,
// and the delegate is called on the main thread while the worker waits.
//
// Every launched runner reports exactly once, also when the process cannot be
// started (status kLaunchFailedStatus, output nil) or was terminated before it
// started (status SIGTERM's number, output nil).
//
// Ending a run (terminate, the time-out, or too much output): SIGTERM (and
// SIGCONT, for a stopped script) to the child itself and to its whole process
// group; when the run has not ended kTerminationGrace seconds later, SIGKILL
// to both and the output is no longer waited for (what was written so far is
// kept). So a script that ignores SIGTERM, that moves itself to another
// process group, or whose background job keeps its standard output open,
// still ends and is reported.
//
// Output: what the run keeps is at most kOutputLimit bytes, read and decoded
// on the worker as it arrives, so memory stays flat whatever the script
// prints. A script that writes more is ended as above, its first
// kOutputLimit bytes (cut at a character) are its output, and one line
// "Warning: the output of PATH passed N bytes; the run was ended and the
// rest dropped." is written on standard output. The text is UTF-8 in which
// bytes that are not valid UTF-8 read as ISO Latin 1 (LenientUTF8Decoder),
// so one stray byte does not blank a widget.
//
// Threads: everything but a worker's body runs on the main thread. The
// delegate, a TObject (whose counts are not thread-safe), is retained and
// released only there, and the runner is torn down there whichever thread
// drops its last reference.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

class NSBackgroundTask;
class NSFileHandle;
class NSTask;
class NSTimer;
class RunErrorTail;
class TObject;

// Implemented by a runner's delegate; looked up on it with dynamic_cast.
class IBackgroundTaskDelegate {
public:
    static constexpr const char* kInterfaceName = "IBackgroundTaskDelegate";

    // On the main thread, once per run. status: the exit code, or the number
    // of the signal that ended the process. output: the standard output as
    // text (see above); nil when there was none. The output is valid for the
    // call; retain it to keep it.
    virtual void HandleTaskTerminated(NSBackgroundTask* task, SInt32 status, NSString* output) = 0;

protected:
    ~IBackgroundTaskDelegate() = default;
};

class NSBackgroundTask : public NSObject {
    NS_DECLARE_CLASS(NSBackgroundTask, NSObject)
public:
    // The status reported for a run whose process could not be started: the
    // shell's "command not found or not executable".
    static constexpr SInt32 kLaunchFailedStatus = 127;
    // Seconds between SIGTERM and SIGKILL when a run is ended.
    static constexpr double kTerminationGrace = 1.0;
    // Bytes of standard output a run keeps: a hundred times what a widget
    // shows, and small beside the application itself.
    static constexpr size_t kOutputLimit = 2 * 1024 * 1024;

    // init: an idle runner without time-out or delegate.
    NSBackgroundTask();

    // Forwarded to the task; see NSTask. Before launch only: afterwards the
    // worker reads them, so they raise NSInvalidArgumentException.
    void setLaunchPath(const NSString* path);
    void setArguments(const NSArray* arguments);
    // Becomes the child's whole environment; unset, the child inherits ours.
    void setEnvironment(const NSDictionary* environment);
    void setCurrentDirectoryPath(const NSString* path);
    // Seconds; 0 or less: none.
    void setTimeout(double seconds);
    double timeout() const { return m_timeout; }
    // Retains the new delegate (nil: none) before releasing the old one.
    // May be changed while the run goes on; the end is reported to the
    // delegate of that moment.
    void setDelegate(TObject* delegate);
    TObject* delegate() const { return m_delegate; }

    // Starts the run. A runner runs once: later calls do nothing.
    void launch();
    // SIGINT to the child itself.
    void interrupt();
    // Ends the run (see above); nothing when not running. Also what a worker
    // whose output passed the limit asks of the main thread.
    void terminate();
    // Ends every run of the process that has not been reported, and waits
    // for them: SIGTERM to each, then SIGKILL to what still runs `grace`
    // seconds later. Blocks the main thread without running the loop (the
    // reports come later, or never at quit). Main thread; for the end of the
    // program.
    static void TerminateAllRuns(double grace);
    // From launch until the end has been reported to the delegate (false
    // inside HandleTaskTerminated). Unlike NSTask's, also true before the
    // worker has started the process and while a background job still
    // holds the output open.
    BOOL isRunning() const;
    // Set when the time-out ended the run.
    BOOL timeoutCausedTermination() const { return m_timeoutCausedTermination; }
    // Once the end is reported (from HandleTaskTerminated on): the last few
    // lines the run wrote to standard error (nil when none, or when they
    // could not be caught), whether a signal ended the process (the status
    // is then its number), and why the process could not be started (nil
    // when it was).
    NSString* standardErrorTail() const { return m_standardErrorTail; }
    BOOL endedBySignal() const { return m_endedBySignal; }
    // Whether the output passed kOutputLimit, so that the run was ended and
    // the rest dropped (the signal that ended it is then ours).
    BOOL outputCut() const { return m_outputCut; }
    NSString* launchFailureReason() const;

    // Performed by name by the runner itself.
    void launchInBackground();   // the worker's body
    void terminateOnMainThread(NSString* output);   // the report, on the main thread
    void timeoutFired(NSTimer* timer);
    void terminationGraceExpired(NSTimer* timer);

protected:
    void dealloc() override;

private:
    void finishDealloc();
    void invalidateTimers();
    // The run on the main loop: the spawn, the output as it comes, and the
    // report once the output has ended and the process has been reaped.
    void launchOnMainThread();
    // False when no thread could be started (the run is reported all the same).
    bool launchOnWorker();
    void outputReadable();
    void finishIfDone();
    // Reports a run that could not start, on the next pass. Main thread.
    void reportLater();
    // Runs the process and collects its output; answers the status. Worker thread.
    SInt32 runProcess(NSString** output);
    // Reads the output up to its end or the limit into a new text (+1, nil
    // when there was none). Worker thread.
    NSString* collectOutput(NSFileHandle* reading);

    NSTask* m_task;
    TObject* m_delegate = nullptr;
    double m_timeout = 0;
    NSTimer* m_timeoutTimer = nullptr;   // the loop holds it; nil when none is pending
    NSTimer* m_graceTimer = nullptr;   // likewise, between SIGTERM and SIGKILL
    bool m_timeoutCausedTermination = false;

    // Main thread only.
    bool m_launched = false;
    bool m_reported = false;

    // Shared with the worker.
    std::atomic<bool> m_terminateRequested{false};
    std::atomic<NSFileHandle*> m_output{nullptr};   // reading end, published before the spawn
    SInt32 m_status = 0;   // written by the worker before the report
    bool m_endedBySignal = false;   // likewise
    bool m_outputCut = false;   // likewise
    std::string m_launchFailure;   // likewise

    // Main thread only.
    struct OutputReader;
    OutputReader* m_reader = nullptr;   // owned; a run on the main loop only
    std::shared_ptr<RunErrorTail> m_errorTail;
    NSString* m_standardErrorTail = nullptr;   // retained, from the report on
};
