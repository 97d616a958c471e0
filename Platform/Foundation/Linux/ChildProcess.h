// A launched child process, held by its pidfd, and the process-wide reaper.
//
// Why pidfds: a pidfd names one process for as long as it is open, so a
// signal sent through it can never reach a process that later got the same
// number, and waitid(P_PIDFD) reaps exactly that child. Polling a pidfd tells
// when the process has exited without reaping it, so any number of threads
// can wait while another asks whether it still runs.
//
// Reaping: each child is handed to one reaper thread at launch. It waits on
// every pidfd with epoll and reaps a child as soon as it exits, whether or not
// anyone waits for it and whether or not its NSTask still exists; a waiter
// (waitForExit) or an isRunning query may reap first, under the same lock, so
// exactly one of them collects the status. No SIGCHLD handler is involved.
// The reaper is made ready before a child is spawned (ChildReaper::prepare),
// and a set-up that failed (out of descriptors or threads) is tried again by
// the next launch, so no child is ever started that nothing would reap.
//
// Needs Linux 5.4 (pidfd_open, waitid P_PIDFD). Signalling the whole process
// group after the leader was reaped needs 6.9 (PIDFD_SIGNAL_PROCESS_GROUP);
// on older kernels the group is signalled only while the leader is unreaped.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    // Opens a pidfd for `pid`, a child not yet reaped; nil with errno set
    // when it cannot (out of descriptors).
    static std::shared_ptr<ChildProcess> open(pid_t pid);
    // Takes ownership of `pidfd` (closed when the last holder lets go).
    ChildProcess(pid_t pid, int pidfd);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    int pidfd() const { return m_pidfd; }

    // True once the process has ended; reaps it when it has and no one else did.
    bool hasExited();
    // Runs `hook` once, on the thread that reaps the process (the reaper's,
    // usually), or at once when it has been reaped already.
    void whenReaped(std::function<void()> hook);
    // Blocks the calling thread until the process has ended and been reaped.
    void waitForExit();
    // To the process itself; false once it has been reaped (nothing is sent).
    bool sendSignal(int signal);
    // To every process of the child's group (the child leads its own group).
    bool sendSignalToGroup(int signal);

    // Valid once hasExited(): the exit code, or the number of the signal that
    // ended the process (then `signalled` is true).
    struct Status {
        int code = 0;
        bool signalled = false;
    };
    Status status() const;

private:
    bool reapLocked();

    const pid_t m_pid;
    const int m_pidfd;
    mutable std::mutex m_lock;
    bool m_reaped = false;
    Status m_status;
    std::vector<std::function<void()>> m_reapHooks;
};

namespace ChildReaper {
// Makes the reaper ready (its epoll set and thread), trying again when an
// earlier attempt failed. False, with a reason in `error`, when it cannot be
// made now: then no child may be started.
bool prepare(std::string* error = nullptr);
// Starts watching `child`. False (errno set) when the reaper is not ready or
// cannot take the child: the caller must then end and reap it itself.
bool watch(const std::shared_ptr<ChildProcess>& child);
}   // namespace ChildReaper
