#include "Platform/Foundation/Linux/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>

#ifndef PIDFD_SIGNAL_PROCESS_GROUP
#define PIDFD_SIGNAL_PROCESS_GROUP (1U << 2)   // linux/pidfd.h, Linux 6.9
#endif

namespace {

// Direct system calls: glibc 2.36's <sys/pidfd.h> lacks C++ linkage
// declarations, and older ones lack the calls.
int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));   // close-on-exec by definition
}

int pidfdSendSignal(int pidfd, int signal, unsigned flags)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, flags));
}

}   // namespace

std::shared_ptr<ChildProcess> ChildProcess::open(pid_t pid)
{
    int pidfd = pidfdOpen(pid);
    if (pidfd < 0)
        return nullptr;
    return std::make_shared<ChildProcess>(pid, pidfd);
}

ChildProcess::ChildProcess(pid_t pid, int pidfd) : m_pid(pid), m_pidfd(pidfd) {}

ChildProcess::~ChildProcess()
{
    ::close(m_pidfd);
}

bool ChildProcess::reapLocked()
{
    if (m_reaped)
        return true;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int result;
    do
        result = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        // ECHILD: collected behind our back (SIGCHLD set to SIG_IGN, or a
        // waitpid(-1) elsewhere); the status is lost.
        if (errno == ECHILD) {
            m_reaped = true;
            m_status = Status{-1, false};
        }
        return m_reaped;
    }
    if (info.si_pid == 0)
        return false;   // still running
    m_reaped = true;
    m_status.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    m_status.code = info.si_status;
    return true;
}

bool ChildProcess::hasExited()
{
    std::vector<std::function<void()>> hooks;
    bool exited;
    {
        std::lock_guard guard(m_lock);
        exited = reapLocked();
        if (exited)
            hooks.swap(m_reapHooks);
    }
    // Outside the lock: a hook may ask this process anything.
    for (auto& hook : hooks)
        hook();
    return exited;
}

void ChildProcess::whenReaped(std::function<void()> hook)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_reaped) {
            m_reapHooks.push_back(std::move(hook));
            return;
        }
    }
    hook();
}

void ChildProcess::waitForExit()
{
    for (;;) {
        if (hasExited())
            return;
        // Readable once the process has ended (reaped or not); waiting here
        // holds no lock, so other threads can query and signal meanwhile.
        pollfd fd{m_pidfd, POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR)
            return;
    }
}

bool ChildProcess::sendSignal(int signal)
{
    std::lock_guard guard(m_lock);
    if (m_reaped)
        return false;
    return pidfdSendSignal(m_pidfd, signal, 0) == 0;
}

bool ChildProcess::sendSignalToGroup(int signal)
{
    std::lock_guard guard(m_lock);
    // Through the pidfd the group is named by the leader's pid structure,
    // which lives while the pidfd is open: safe after the leader was reaped
    // and with a group of orphans left behind.
    if (pidfdSendSignal(m_pidfd, signal, PIDFD_SIGNAL_PROCESS_GROUP) == 0)
        return true;
    if (errno != EINVAL || m_reaped)
        return false;
    // Older kernel: while the leader is unreaped (we hold the lock the reaper
    // needs), its number, and so the group's, cannot be reused.
    return ::killpg(m_pid, signal) == 0;
}

ChildProcess::Status ChildProcess::status() const
{
    std::lock_guard guard(m_lock);
    return m_status;
}

namespace {

class Reaper {
public:
    static Reaper* shared()
    {
        // Never destroyed: the thread runs until the process ends.
        static Reaper* reaper = new Reaper;
        return reaper;
    }

    bool prepare(std::string* error)
    {
        std::lock_guard guard(m_lock);
        if (m_running)
            return true;
        // Kept between attempts: a thread that failed to start leaves the
        // set made, and the next attempt only starts the thread.
        if (m_epoll < 0) {
            m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
            if (m_epoll < 0) {
                if (error)
                    *error = std::string("cannot start the child reaper: ") + std::strerror(errno);
                return false;
            }
        }
        // A plain thread: its start-up runs none of our code, so it also
        // works at the descriptor limit.
        pthread_t thread;
        if (int failure = pthread_create(&thread, nullptr, &Reaper::start, this)) {
            if (error)
                *error = std::string("cannot start the child reaper: ") + std::strerror(failure);
            return false;
        }
        pthread_detach(thread);
        m_running = true;
        return true;
    }

    bool watch(const std::shared_ptr<ChildProcess>& child)
    {
        std::lock_guard guard(m_lock);
        if (!m_running) {
            errno = EAGAIN;
            return false;
        }
        // In the table before epoll can report it, so the thread always finds it.
        m_children.emplace(child.get(), child);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLONESHOT;
        event.data.ptr = child.get();
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, child->pidfd(), &event) != 0) {
            int reason = errno;
            m_children.erase(child.get());
            errno = reason;
            return false;
        }
        return true;
    }

private:
    Reaper() = default;

    static void* start(void* reaper)
    {
        auto* self = static_cast<Reaper*>(reaper);
        int epoll;
        {
            std::lock_guard guard(self->m_lock);
            epoll = self->m_epoll;
        }
        self->run(epoll);
        return nullptr;
    }

    void run(int epoll)
    {
        pthread_setname_np(pthread_self(), "child-reaper");
        // Signals belong to the threads that expect them, not to this one.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);

        epoll_event events[32];
        for (;;) {
            int count = ::epoll_wait(epoll, events, 32, -1);
            for (int i = 0; i < count; ++i)
                collect(epoll, static_cast<ChildProcess*>(events[i].data.ptr));
        }
    }

    void collect(int epoll, ChildProcess* raw)
    {
        std::shared_ptr<ChildProcess> child;
        {
            std::lock_guard guard(m_lock);
            auto found = m_children.find(raw);
            if (found == m_children.end())
                return;
            child = found->second;
        }
        if (!child->hasExited()) {
            // A readable pidfd means the process has ended, so this is not
            // expected; re-arm rather than lose the child.
            epoll_event event{};
            event.events = EPOLLIN | EPOLLONESHOT;
            event.data.ptr = raw;
            ::epoll_ctl(epoll, EPOLL_CTL_MOD, child->pidfd(), &event);
            return;
        }
        std::lock_guard guard(m_lock);
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, child->pidfd(), nullptr);
        m_children.erase(raw);
        // `child` may be the last holder: the pidfd closes after it is out of the set.
    }

    std::mutex m_lock;   // guards all below
    int m_epoll = -1;
    bool m_running = false;
    std::unordered_map<ChildProcess*, std::shared_ptr<ChildProcess>> m_children;
};

}   // namespace

bool ChildReaper::prepare(std::string* error)
{
    return Reaper::shared()->prepare(error);
}

bool ChildReaper::watch(const std::shared_ptr<ChildProcess>& child)
{
    return Reaper::shared()->watch(child);
}
