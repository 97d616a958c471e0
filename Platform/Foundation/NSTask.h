// NSTask: one child process, started with posix_spawn (no shell, so the
// arguments reach the child exactly as given).
//
// - The environment set with setEnvironment is the child's whole environment;
//   when never set, the child gets this process's. argv[0] is the launch path.
// - Standard input, output and error are an NSPipe (the child gets its
//   writing end for output, its reading end for input; the parent's copy of
//   that end is closed once the child runs) or an NSFileHandle; unset, the
//   child shares this process's. The child gets descriptors 0, 1 and 2 and no
//   other, whatever this process has open.
// - Every child leads a process group of its own, so a whole script tree can
//   be signalled (terminateProcessGroup). So the terminal's Ctrl-C does not
//   reach children, and a child reading a terminal it inherited as standard
//   input is stopped (SIGTTIN): give children a pipe or the null device.
//   Signal dispositions and the signal mask are reset to the defaults in the child.
// - Every child is reaped, whoever waits for it or not (Linux/ChildProcess.h):
//   a released task's child is still collected when it exits. Releasing a
//   task does not end its child. When the reaper cannot be made ready (out of
//   descriptors or threads), launch raises and starts nothing; the next
//   launch tries again.
// - Arguments are NSStrings, passed as UTF-8; not on the platform: an NSData
//   argument is passed as its bytes as they are (a command line that is not
//   UTF-8).
//
// Threads: configure the task, then launch it on any one thread (a worker).
// isRunning, terminate, interrupt, terminateProcessGroup,
// signalProcessAndGroup, cancelReadsOnExit and waitUntilExit may be called
// from any thread at any time, also while launch runs; one thread may block
// in waitUntilExit while another asks isRunning or terminates. Signals go
// through a pidfd, so they never reach a process that reused the child's
// number after it was reaped.
//
// Differs from the platform: waitUntilExit blocks without running the run
// loop; terminate, interrupt and waitUntilExit before launch do nothing
// (the platform raises for the signals), because a time-out on the main
// thread may fire before a worker thread has launched the task.
#pragma once

#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <functional>
#include <memory>
#include <mutex>

class ChildProcess;
class NSFileHandle;

enum NSTaskTerminationReason : NSInteger {
    NSTaskTerminationReasonExit = 1,
    NSTaskTerminationReasonUncaughtSignal = 2,
};

class NSTask : public NSObject {
    NS_DECLARE_CLASS(NSTask, NSObject)
public:
    NSTask() = default;

    // The setters retain (strings and collections are copied) and raise
    // NSInvalidArgumentException once the task has launched, as the platform does.
    void setLaunchPath(const NSString* path);
    NSString* launchPath() const { return m_launchPath; }
    void setArguments(const NSArray* arguments);   // of NSString
    NSArray* arguments() const { return m_arguments; }
    void setEnvironment(const NSDictionary* environment);   // NSString keys and values
    NSDictionary* environment() const { return m_environment; }
    // nil: the current folder of this process.
    void setCurrentDirectoryPath(const NSString* path);
    NSString* currentDirectoryPath() const { return m_currentDirectoryPath; }
    // An NSPipe or an NSFileHandle; nil: this process's descriptor.
    void setStandardInput(id pipeOrHandle);
    void setStandardOutput(id pipeOrHandle);
    void setStandardError(id pipeOrHandle);
    id standardInput() const { return m_standardInput; }
    id standardOutput() const { return m_standardOutput; }
    id standardError() const { return m_standardError; }

    // Starts the child. Raises NSInvalidArgumentException, in the calling
    // thread, with "launch path not accessible" when the launch path is
    // missing, not executable or not a program; with "working directory
    // doesn't exist." for a bad current folder; when launched before; and
    // when the child cannot be made or watched (out of processes, threads or
    // descriptors).
    void launch();

    void terminate();   // SIGTERM to the child
    void interrupt();   // SIGINT to the child
    // Not a platform method: `signal` to every process of the child's group
    // (the child, and what it started that did not leave the group). Still
    // reaches the group after the child itself has ended. False when no
    // process received it.
    bool terminateProcessGroup(int signal);
    // Not a platform method: `signal` to the child itself and to its group,
    // so it also reaches a child that moved to another group, and what the
    // child left in its group. False when no process received it.
    bool signalProcessAndGroup(int signal);
    // Not a platform method: once the child has ended, reads of `handle`
    // stop waiting (NSFileHandle::cancelReads), for a reader that wants what
    // the child wrote, not what it left running with the pipe open. The
    // handle is retained until then. Before or after launch.
    void cancelReadsOnExit(NSFileHandle* handle);
    // Not a platform method: runs `hook` once the launched child has ended
    // and been reaped, on the thread that reaped it (usually the reaper's),
    // or at once when that has happened already. After launch only.
    void whenExited(std::function<void()> hook);

    // Launched and not yet ended. Answers correctly the moment the child has
    // ended, even while another thread blocks in waitUntilExit.
    BOOL isRunning() const;
    // Blocks until the child has ended; returns at once when it has.
    void waitUntilExit();

    // The exit code; for a child ended by a signal, the signal's number (as
    // the platform reports it: SIGTERM gives 15, SIGKILL 9). -1 when the
    // status was lost because something else reaped the child. Raises
    // NSInvalidArgumentException before launch and while the child runs.
    int terminationStatus() const;
    NSTaskTerminationReason terminationReason() const;   // raises as terminationStatus
    // The child's pid; 0 before launch.
    int processIdentifier() const;

protected:
    void dealloc() override;

private:
    std::shared_ptr<ChildProcess> child() const;
    void requireNotLaunched(const char* setter) const;
    // The ended child's status; raises when not launched or still running.
    struct ExitStatus {
        int code;
        bool signalled;
    };
    ExitStatus exitStatus(const char* method) const;

    NSString* m_launchPath = nullptr;
    NSArray* m_arguments = nullptr;
    NSDictionary* m_environment = nullptr;
    NSString* m_currentDirectoryPath = nullptr;
    id m_standardInput = nullptr;
    id m_standardOutput = nullptr;
    id m_standardError = nullptr;

    mutable std::mutex m_childLock;   // m_child is set by launch while other threads may read it
    std::shared_ptr<ChildProcess> m_child;
    NSMutableArray* m_cancelOnExit = nullptr;   // handles given before launch; guarded by m_childLock
};
