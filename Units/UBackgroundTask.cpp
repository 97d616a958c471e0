#include "Units/UBackgroundTask.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/LenientUTF8Decoder.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSFileHandle.h"
#include "Platform/Foundation/NSPipe.h"
#include "Platform/Foundation/NSTask.h"
#include "Platform/Foundation/NSThread.h"
#include "Platform/Foundation/NSTimer.h"
#include "Units/RunErrorTail.h"
#include "Units/TObjectUnit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

NS_DEFINE_CLASS(NSBackgroundTask, NSObject, NS_METHOD(NSBackgroundTask, "launch", launch),
                NS_METHOD(NSBackgroundTask, "interrupt", interrupt),
                NS_METHOD(NSBackgroundTask, "terminate", terminate),
                NS_METHOD(NSBackgroundTask, "isRunning", isRunning),
                NS_METHOD(NSBackgroundTask, "launchInBackground", launchInBackground),
                NS_METHOD(NSBackgroundTask, "terminateOnMainThread:", terminateOnMainThread),
                NS_METHOD(NSBackgroundTask, "timeoutFired:", timeoutFired),
                NS_METHOD(NSBackgroundTask, "terminationGraceExpired:", terminationGraceExpired))

namespace {

SEL selector(const char* name)
{
    return sel_registerName(name);
}

const char* launchPathText(const NSTask* task)
{
    NSString* path = task->launchPath();
    return path ? path->UTF8String() : "(no launch path)";
}

// To the child and its group; a stopped script is woken to take the SIGTERM.
void signalRun(NSTask* task, int signal)
{
    task->signalProcessAndGroup(signal);
    if (signal == SIGTERM)
        task->signalProcessAndGroup(SIGCONT);
}

// The runners launched and not yet reported. Main thread only.
std::vector<NSBackgroundTask*>& liveRuns()
{
    static std::vector<NSBackgroundTask*> runs;
    return runs;
}

void forgetRun(NSBackgroundTask* task)
{
    auto& runs = liveRuns();
    runs.erase(std::remove(runs.begin(), runs.end(), task), runs.end());
}

// The standard input of the runs started on the main thread, opened once
// (each child gets its own copy); tried again after a failed open. Main
// thread only.
NSFileHandle* sharedNullInput()
{
    static NSFileHandle* handle = nullptr;
    if (!handle)
        handle = NSRetain(NSFileHandle::fileHandleWithNullDevice());
    return handle;
}

void requireNotLaunched(bool launched, const char* setter)
{
    if (launched)
        NSException::raise(NSInvalidArgumentException, "-[NSBackgroundTask %s]: task already launched", setter);
}

}   // namespace

// The standard output of a run on the main loop, read without waiting as it
// comes and decoded piece by piece.
struct NSBackgroundTask::OutputReader {
    NSFileHandle* reading = nullptr;   // retained
    CFRunLoopSourceRef source = nullptr;   // +1
    LenientUTF8Decoder decoder;
    QString text;
    size_t kept = 0;
    bool cut = false;   // passed the limit
    bool warned = false;   // and said so
    bool ended = false;   // the end of the output, the limit, or given up
    bool exited = false;   // the process has been reaped

    ~OutputReader()
    {
        stop();
        NSRelease(reading);
    }

    void stop()
    {
        if (source) {
            CFRunLoopSourceRef gone = source;
            source = nullptr;
            CFRunLoopSourceInvalidate(gone);
            CFRelease(gone);
        }
        if (reading && reading->fileDescriptor() >= 0)
            reading->closeFile();
        ended = true;
    }

    void drain()
    {
        if (ended)
            return;
        const int fd = reading->fileDescriptor();
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                if (size_t(got) > kOutputLimit - kept) {
                    decoder.decode(buffer, kOutputLimit - kept, text);
                    kept = kOutputLimit;
                    cut = true;
                    stop();
                    return;
                }
                decoder.decode(buffer, size_t(got), text);
                kept += size_t(got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                stop();   // every writer has gone (or the pipe broke)
            return;
        }
    }

    // +1, nil when nothing came.
    NSString* createText()
    {
        decoder.finish(text, cut);
        return kept > 0 ? new NSString(std::move(text)) : nullptr;
    }
};

NSBackgroundTask::NSBackgroundTask() : m_task(new NSTask) {}

void NSBackgroundTask::setLaunchPath(const NSString* path)
{
    requireNotLaunched(m_launched, "setLaunchPath:");
    m_task->setLaunchPath(path);
}

void NSBackgroundTask::setArguments(const NSArray* arguments)
{
    requireNotLaunched(m_launched, "setArguments:");
    m_task->setArguments(arguments);
}

void NSBackgroundTask::setEnvironment(const NSDictionary* environment)
{
    requireNotLaunched(m_launched, "setEnvironment:");
    m_task->setEnvironment(environment);
}

void NSBackgroundTask::setCurrentDirectoryPath(const NSString* path)
{
    requireNotLaunched(m_launched, "setCurrentDirectoryPath:");
    m_task->setCurrentDirectoryPath(path);
}

void NSBackgroundTask::setTimeout(double seconds)
{
    m_timeout = seconds;
}

void NSBackgroundTask::setDelegate(TObject* delegate)
{
    // Retain first: setting the delegate we already hold must not free it.
    TObjectUnit::RetainObject(m_delegate, delegate);
}

void NSBackgroundTask::launch()
{
    // Not isRunning of the task: that is still false until the worker has
    // spawned the process, and again once it has ended.
    if (m_launched)
        return;
    m_launched = true;
    liveRuns().push_back(this);
    // Without a pipe of its own the run shares our standard error, as before.
    m_errorTail = RunErrorTail::start();
    if (m_errorTail)
        m_task->setStandardError(m_errorTail->pipe());
    retain();   // the launch reference, given back when the run has been reported
    if (CFRunLoopIsMainThread() && CFRunLoopHasMainLoop()) {
        // Spawning is cheap and the loop reads the pipes: no thread.
        launchOnMainThread();
    } else if (!launchOnWorker()) {
        return;
    }
    if (m_timeout > 0)
        m_timeoutTimer =
            NSTimer::scheduledTimerWithTimeInterval(m_timeout, this, selector("timeoutFired:"), nullptr, NO);
}

bool NSBackgroundTask::launchOnWorker()
{
    try {
        performSelectorInBackground(selector("launchInBackground"), nullptr);
    } catch (const std::system_error& error) {
        // Out of threads: the run still ends with a report, on the next pass.
        std::printf("Warning: cannot start a thread for %s: %s\n", launchPathText(m_task), error.what());
        m_status = kLaunchFailedStatus;
        m_launchFailure = error.what();
        performSelectorOnMainThread(selector("terminateOnMainThread:"), nullptr, NO);
        release();
        return false;
    }
    return true;
}

void NSBackgroundTask::launchOnMainThread()
{
    NSPipe* pipe = NSPipe::pipe();
    NSFileHandle* input = pipe ? sharedNullInput() : nullptr;
    if (!input) {
        std::printf(pipe ? "Warning: cannot open /dev/null, probably out of file descriptors.\n"
                         : "NSPipe returned nil, probably out of file descriptors.\n");
        m_status = kLaunchFailedStatus;
        m_launchFailure = "out of file descriptors";
        reportLater();
        return;
    }
    // A child left on our standard input would compete for the terminal, and
    // a child in a group of its own that reads a terminal is stopped.
    m_task->setStandardInput(input);
    m_task->setStandardOutput(pipe);
    NSFileHandle* reading = pipe->fileHandleForReading();
    m_output.store(reading);
    const int fd = reading->fileDescriptor();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    try {
        m_task->launch();
    } catch (const std::exception& error) {
        std::printf("Warning: cannot launch %s: %s\n", launchPathText(m_task), error.what());
        m_launchFailure = error.what();
        pipe->fileHandleForWriting()->closeFile();
        reading->closeFile();
        m_status = kLaunchFailedStatus;
        reportLater();
        return;
    }
    m_reader = new OutputReader;
    m_reader->reading = NSRetain(reading);
    m_reader->source = CFRunLoopSourceCreateForReadableFileDescriptor(fd, [this] { outputReadable(); });
    if (!m_reader->source || !m_reader->source->isValid()) {
        std::printf("Warning: cannot read the output of %s\n", launchPathText(m_task));
        m_reader->stop();
    }
    // The launch reference keeps the runner until the report, which waits for this.
    m_task->whenExited([this] {
        CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [this] {
            m_reader->exited = true;
            finishIfDone();
        });
    });
}

void NSBackgroundTask::outputReadable()
{
    m_reader->drain();
    if (m_reader->cut && !m_reader->warned) {
        m_reader->warned = true;
        m_outputCut = true;
        std::printf("Warning: the output of %s passed %zu bytes; the run was ended and the rest dropped.\n",
                    launchPathText(m_task), kOutputLimit);
        // Writers see the pipe closed at once; a script that goes on without
        // writing is ended as terminate does.
        terminate();
    }
    finishIfDone();
}

void NSBackgroundTask::finishIfDone()
{
    if (!m_reader || !m_reader->ended || !m_reader->exited || m_reported)
        return;
    m_endedBySignal = m_task->terminationReason() == NSTaskTerminationReasonUncaughtSignal;
    m_status = m_task->terminationStatus();
    NSString* output = NSAutorelease(m_reader->createText());
    terminateOnMainThread(output);
    release();   // the launch reference: the last one may go here
}

void NSBackgroundTask::reportLater()
{
    CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [this] {
        terminateOnMainThread(nullptr);
        release();   // the launch reference
    });
}

void NSBackgroundTask::interrupt()
{
    m_task->interrupt();
}

void NSBackgroundTask::terminate()
{
    if (!isRunning())
        return;
    // Seen by the worker when it has not spawned the process yet, so a
    // terminate that comes first is not lost (NSTask ignores it then).
    m_terminateRequested.store(true);
    // The group, since a script's children hold its output too, and the
    // child itself, which may have left its group.
    signalRun(m_task, SIGTERM);
    if (!m_graceTimer)
        m_graceTimer = NSTimer::scheduledTimerWithTimeInterval(kTerminationGrace, this,
                                                               selector("terminationGraceExpired:"), nullptr, NO);
}

void NSBackgroundTask::TerminateAllRuns(double grace)
{
    std::vector<NSBackgroundTask*> runs = liveRuns();
    for (NSBackgroundTask* run : runs) {
        run->retain();
        run->m_terminateRequested.store(true);
        signalRun(run->m_task, SIGTERM);
    }
    const auto anyRunning = [&runs] {
        return std::any_of(runs.begin(), runs.end(), [](NSBackgroundTask* run) { return run->m_task->isRunning(); });
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace);
    while (anyRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The groups too: a child that has ended may have left its own children there.
    for (NSBackgroundTask* run : runs)
        run->m_task->terminateProcessGroup(SIGKILL);
    for (NSBackgroundTask* run : runs)
        if (run->m_task->isRunning())
            signalRun(run->m_task, SIGKILL);
    const auto killed = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (anyRunning() && std::chrono::steady_clock::now() < killed)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (NSBackgroundTask* run : runs)
        run->release();
}

BOOL NSBackgroundTask::isRunning() const
{
    return m_launched && !m_reported;
}

void NSBackgroundTask::launchInBackground()
{
    auto* pool = new NSAutoreleasePool;
    NSString* output = nullptr;
    try {
        m_status = runProcess(&output);
    } catch (const std::exception& error) {
        // Nothing may escape the thread, and the run must still be reported.
        std::printf("Warning: running %s failed: %s\n", launchPathText(m_task), error.what());
        m_status = kLaunchFailedStatus;
        m_launchFailure = error.what();
        output = nullptr;
    }
    // Waits: the output lives in this thread's pool until the delegate is done with it.
    performSelectorOnMainThread(selector("terminateOnMainThread:"), output, YES);
    pool->drain();
    release();   // the launch reference; dealloc moves to the main thread if it was the last
}

SInt32 NSBackgroundTask::runProcess(NSString** output)
{
    NSPipe* pipe = NSPipe::pipe();
    if (!pipe) {
        std::printf("NSPipe returned nil, probably out of file descriptors.\n");
        m_launchFailure = "out of file descriptors";
        return kLaunchFailedStatus;
    }
    // A child left on our standard input would compete for the terminal, and
    // a child in a group of its own that reads a terminal is stopped.
    NSFileHandle* input = NSFileHandle::fileHandleWithNullDevice();
    if (!input) {
        std::printf("Warning: cannot open /dev/null, probably out of file descriptors.\n");
        m_launchFailure = "out of file descriptors";
        return kLaunchFailedStatus;
    }
    m_task->setStandardInput(input);
    m_task->setStandardOutput(pipe);
    NSFileHandle* reading = pipe->fileHandleForReading();
    m_output.store(reading);

    if (m_terminateRequested.load()) {
        input->closeFile();
        return SIGTERM;   // ended before it started: reported as if SIGTERM had ended it
    }
    try {
        m_task->launch();
    } catch (const std::exception& error) {
        std::printf("Warning: cannot launch %s: %s\n", launchPathText(m_task), error.what());
        m_launchFailure = error.what();
        input->closeFile();
        pipe->fileHandleForWriting()->closeFile();
        return kLaunchFailedStatus;
    }
    input->closeFile();   // the child has its own copy
    // A terminate between the check above and the spawn had no process to
    // signal; NSTask's lock orders the spawn and that terminate, so one of
    // the two sides always sees the other.
    if (m_terminateRequested.load())
        signalRun(m_task, SIGTERM);

    // Reading to the end before waiting lets the child write any amount
    // without blocking on a full pipe. The end comes when every writer has
    // gone, when an ended run stops waiting (cancelReads), or at the limit.
    NSString* text = nullptr;
    try {
        text = collectOutput(reading);
    } catch (const std::exception& error) {
        std::printf("Warning: cannot read the output of %s: %s\n", launchPathText(m_task), error.what());
    }
    reading->closeFile();
    // The autorelease pool is the worker's own.
    *output = NSAutorelease(text);
    m_task->waitUntilExit();
    m_endedBySignal = m_task->terminationReason() == NSTaskTerminationReasonUncaughtSignal;
    return m_task->terminationStatus();
}

NSString* NSBackgroundTask::collectOutput(NSFileHandle* reading)
{
    // Decoded piece by piece as it comes: the raw bytes are never kept, and
    // nothing is left to decode when the run ends.
    bool cut = false;
    NSString* text = reading->createTextToEndOfFile(kOutputLimit, &cut);
    if (cut) {
        m_outputCut = true;
        std::printf("Warning: the output of %s passed %zu bytes; the run was ended and the rest dropped.\n",
                    launchPathText(m_task), kOutputLimit);
        // Writers see the pipe closed at once; the main thread ends the run
        // as terminate does, for a script that goes on without writing.
        reading->closeFile();
        performSelectorOnMainThread(selector("terminate"), nullptr, NO);
    }
    return text;
}

void NSBackgroundTask::terminateOnMainThread(NSString* output)
{
    if (m_reported)
        return;
    m_reported = true;
    forgetRun(this);
    // Pending timers hold the runner; the run is over, so let it go now
    // rather than when the time-out would have fired.
    invalidateTimers();
    if (m_errorTail) {
        m_standardErrorTail = NSRetain(m_errorTail->finish());
        m_errorTail.reset();
    }
    TObject* delegate = m_delegate;
    auto* receiver = delegate ? delegate->QueryInterface<IBackgroundTaskDelegate>() : nullptr;
    if (!receiver)
        return;
    // It may clear itself as our delegate while it handles the end.
    delegate->Retain();
    receiver->HandleTaskTerminated(this, m_status, output);
    delegate->Release();
}

void NSBackgroundTask::timeoutFired(NSTimer*)
{
    m_timeoutTimer = nullptr;   // invalidates itself after this call
    if (!isRunning())
        return;
    m_timeoutCausedTermination = true;
    terminate();
}

void NSBackgroundTask::terminationGraceExpired(NSTimer*)
{
    m_graceTimer = nullptr;
    if (!isRunning())
        return;
    signalRun(m_task, SIGKILL);
    // A process that left the group can still hold the output open: stop
    // waiting for it, keeping what was written.
    if (m_reader) {
        m_reader->drain();
        m_reader->stop();
        finishIfDone();
    } else if (NSFileHandle* reading = m_output.load()) {
        reading->cancelReads();
    }
}

NSString* NSBackgroundTask::launchFailureReason() const
{
    if (m_status != kLaunchFailedStatus || m_launchFailure.empty())
        return nullptr;
    return NSString::stringWithUTF8String(m_launchFailure.c_str());
}

void NSBackgroundTask::invalidateTimers()
{
    if (NSTimer* timer = m_timeoutTimer) {
        m_timeoutTimer = nullptr;
        timer->invalidate();
    }
    if (NSTimer* timer = m_graceTimer) {
        m_graceTimer = nullptr;
        timer->invalidate();
    }
}

void NSBackgroundTask::dealloc()
{
    // The last reference may be one the worker's thread holds (its own, or
    // that of its wait for the main thread). The delegate's count is not
    // thread-safe, so the teardown always happens on the main thread.
    if (!NSThread::isMainThread()) {
        CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopDefaultMode, [this] { finishDealloc(); });
        return;
    }
    finishDealloc();
}

void NSBackgroundTask::finishDealloc()
{
    forgetRun(this);
    invalidateTimers();
    delete m_reader;
    m_reader = nullptr;
    m_errorTail.reset();
    NSRelease(m_standardErrorTail);
    TObjectUnit::ReleaseObject(m_delegate);
    m_task->release();
    NSObject::dealloc();
}
