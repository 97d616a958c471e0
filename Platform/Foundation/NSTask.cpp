#include "Platform/Foundation/NSTask.h"

#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/RetainedSlot.h"
#include "Platform/Foundation/Linux/ChildProcess.h"
#include "Platform/Foundation/NSFileHandle.h"
#include "Platform/Foundation/NSPipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <linux/close_range.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

NS_DEFINE_CLASS(NSTask, NSObject, NS_METHOD(NSTask, "launch", launch), NS_METHOD(NSTask, "terminate", terminate),
                NS_METHOD(NSTask, "interrupt", interrupt), NS_METHOD(NSTask, "isRunning", isRunning),
                NS_METHOD(NSTask, "waitUntilExit", waitUntilExit))

namespace {

std::string textOf(id object)
{
    if (object->isKindOfClass(NSString::classObject()))
        return static_cast<NSString*>(object)->UTF8String();
    if (object->isKindOfClass(NSData::classObject())) {
        auto* data = static_cast<NSData*>(object);
        // Up to a NUL byte, as the child will read it.
        const auto* bytes = static_cast<const char*>(data->bytes());
        return std::string(bytes, ::strnlen(bytes, data->length()));
    }
    return object->description()->UTF8String();
}

// A retained handle whose reads a child's end cancels; released by
// whichever thread drops the last copy of the hook.
struct ReadCanceller {
    explicit ReadCanceller(NSFileHandle* handle) : handle(NSRetain(handle)) {}
    ~ReadCanceller() { NSRelease(handle); }
    ReadCanceller(const ReadCanceller&) = delete;
    ReadCanceller& operator=(const ReadCanceller&) = delete;
    NSFileHandle* handle;
};

std::function<void()> cancelReadsHook(NSFileHandle* handle)
{
    auto holder = std::make_shared<ReadCanceller>(handle);
    return [holder] { holder->handle->cancelReads(); };
}

// The copies of descriptors made for a spawn, closed on every path.
struct SpawnSetup {
    SpawnSetup() = default;
    ~SpawnSetup()
    {
        for (int fd : temporaryFds)
            ::close(fd);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    std::vector<int> temporaryFds;
};

// What the child of a spawn reads, and where it leaves the errno of a start
// that failed; it shares this process's memory until it execs.
struct SpawnRequest {
    const char* path;
    const char* folder;
    const int* sources;
    char* const* argv;
    char* const* envp;
    pid_t parent;
    int failure;
};

constexpr size_t kSpawnStackSize = 64 * 1024;

using CloneCall = int (*)(int (*)(void*), void*, int, void*, ...);

// The C library's own clone. A sanitizer's stand-in would take it for a
// fork and, in a child that shares this process's memory, change this
// process's own bookkeeping.
CloneCall libraryClone()
{
    static const CloneCall call = [] {
        void* library = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void* found = library ? ::dlsym(library, "clone") : nullptr;
        return found ? reinterpret_cast<CloneCall>(found) : &::clone;
    }();
    return call;
}

// The child of a spawn, on a stack of its own in the parent's memory while
// the parent's thread waits. It may touch nothing the parent's other threads
// use, not even through a sanitizer's interceptors: raw system calls only.
__attribute__((no_sanitize("address", "thread", "undefined"))) int spawnedChild(void* argument)
{
    auto* request = static_cast<SpawnRequest*>(argument);
    if (::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::syscall(SYS_getppid) != request->parent) {
        request->failure = ESRCH;   // the application is gone already
        ::syscall(SYS_exit_group, 127);
    }
    ::syscall(SYS_setpgid, 0, 0);
    for (int target = 0; target < 3; ++target)
        if (request->sources[target] >= 0 && ::syscall(SYS_dup3, request->sources[target], target, 0) < 0) {
            request->failure = errno;
            ::syscall(SYS_exit_group, 127);
        }
    if (request->folder && ::syscall(SYS_chdir, request->folder) != 0) {
        request->failure = errno;
        ::syscall(SYS_exit_group, 127);
    }
    // Whatever this process has open stays out of the child.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    // The dispositions are the child's own (no shared handler table); no
    // handler of the parent may run here once signals are unblocked.
    struct KernelSigaction {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    } standard{SIG_DFL, 0, nullptr, 0};
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            ::syscall(SYS_rt_sigaction, signal, &standard, nullptr, sizeof standard.mask);
    const unsigned long none = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
    ::syscall(SYS_execve, request->path, request->argv, request->envp);
    request->failure = errno;
    ::syscall(SYS_exit_group, 127);
    return 127;
}

// The stack a spawn's child runs on, one per spawning thread and kept for
// its life: the thread waits until its child has exec'd, so no two children
// share one, and mapping one anew for every run costs more than the spawn.
// nil (errno set) when it cannot be mapped.
void* spawnStack()
{
    struct Stack {
        void* base = nullptr;
        ~Stack()
        {
            if (base)
                ::munmap(base, kSpawnStackSize);
        }
    };
    thread_local Stack stack;
    if (!stack.base) {
        void* made =
            ::mmap(nullptr, kSpawnStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (made == MAP_FAILED)
            return nullptr;
        stack.base = made;
    }
    return stack.base;
}

// Starts the program as posix_spawn would (a process group of its own,
// signals at their defaults and unblocked, the sources on 0-2, nothing else
// open), and also makes the child die with this process: a child that
// outlived a crash or a kill of the application would run on unseen. The
// kernel ties that to the thread that spawns, so the child also dies should
// that thread end first; the callers launch from the main thread or from a
// worker that waits for the child. The child shares this process's memory
// until it execs (a fork would copy the page tables of the whole process and
// fault on every page written meanwhile). Answers 0, or the errno of the
// failed start.
int spawnDyingWithParent(pid_t* outPid, const char* path, const char* folder, const int sources[3], char* const argv[],
                         char* const envp[])
{
    void* stack = spawnStack();
    if (!stack)
        return errno;
    SpawnRequest request{path, folder, sources, argv, envp, ::getpid(), 0};
    sigset_t all, previous;
    sigfillset(&all);
    // No handler of ours may run in the child before its dispositions are reset.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // Returns once the child has exec'd or ended.
    const pid_t pid = libraryClone()(spawnedChild, static_cast<char*>(stack) + kSpawnStackSize,
                                     CLONE_VM | CLONE_VFORK | SIGCHLD, &request);
    const int cloneError = pid < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        return cloneError;
    const int failure = __atomic_load_n(&request.failure, __ATOMIC_ACQUIRE);
    if (failure != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        return failure;
    }
    *outPid = pid;
    return 0;
}

// The descriptor a standard stream setting gives the child, or -1 to inherit.
// `reading` picks the pipe's reading end (the child's standard input).
int descriptorFor(id setting, bool reading, const char* stream)
{
    if (!setting)
        return -1;
    NSFileHandle* handle = nullptr;
    if (setting->isKindOfClass(NSPipe::classObject())) {
        auto* pipe = static_cast<NSPipe*>(setting);
        handle = reading ? pipe->fileHandleForReading() : pipe->fileHandleForWriting();
    } else if (setting->isKindOfClass(NSFileHandle::classObject())) {
        handle = static_cast<NSFileHandle*>(setting);
    } else {
        NSException::raise(NSInvalidArgumentException,
                           "-[NSTask launch]: standard %s is neither a pipe nor a file handle", stream);
    }
    if (handle->fileDescriptor() < 0)
        NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: the standard %s handle is closed", stream);
    return handle->fileDescriptor();
}

bool isPathError(int error)
{
    switch (error) {
    case ENOENT:
    case EACCES:
    case ENOTDIR:
    case ENOEXEC:
    case ELOOP:
    case ENAMETOOLONG:
    case EISDIR:
    case EPERM:
        return true;
    default:
        return false;
    }
}

// After the child has its copy, the parent's copy of the child's end of a pipe
// must go, or reading the other end would never see the end of the file.
void closeChildEnd(id setting, bool reading)
{
    if (setting && setting->isKindOfClass(NSPipe::classObject())) {
        auto* pipe = static_cast<NSPipe*>(setting);
        (reading ? pipe->fileHandleForReading() : pipe->fileHandleForWriting())->closeFile();
    }
}

}   // namespace

void NSTask::dealloc()
{
    NSRelease(m_launchPath);
    NSRelease(m_arguments);
    NSRelease(m_environment);
    NSRelease(m_currentDirectoryPath);
    NSRelease(m_standardInput);
    NSRelease(m_standardOutput);
    NSRelease(m_standardError);
    NSRelease(m_cancelOnExit);
    m_child.reset();   // the reaper keeps its own hold while the child runs
    NSObject::dealloc();
}

std::shared_ptr<ChildProcess> NSTask::child() const
{
    std::lock_guard guard(m_childLock);
    return m_child;
}

void NSTask::requireNotLaunched(const char* setter) const
{
    if (child())
        NSException::raise(NSInvalidArgumentException, "-[NSTask %s]: task already launched", setter);
}

void NSTask::setLaunchPath(const NSString* path)
{
    requireNotLaunched("setLaunchPath:");
    assignCopied(m_launchPath, path);
}

void NSTask::setArguments(const NSArray* arguments)
{
    requireNotLaunched("setArguments:");
    assignAdopted(m_arguments, arguments ? arguments->copy() : nullptr);
}

void NSTask::setEnvironment(const NSDictionary* environment)
{
    requireNotLaunched("setEnvironment:");
    assignAdopted(m_environment, environment ? environment->copy() : nullptr);
}

void NSTask::setCurrentDirectoryPath(const NSString* path)
{
    requireNotLaunched("setCurrentDirectoryPath:");
    assignCopied(m_currentDirectoryPath, path);
}

void NSTask::setStandardInput(id pipeOrHandle)
{
    requireNotLaunched("setStandardInput:");
    assignRetained(m_standardInput, pipeOrHandle);
}

void NSTask::setStandardOutput(id pipeOrHandle)
{
    requireNotLaunched("setStandardOutput:");
    assignRetained(m_standardOutput, pipeOrHandle);
}

void NSTask::setStandardError(id pipeOrHandle)
{
    requireNotLaunched("setStandardError:");
    assignRetained(m_standardError, pipeOrHandle);
}

void NSTask::launch()
{
    requireNotLaunched("launch");
    if (!m_launchPath)
        NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: launch path not set");
    const char* path = m_launchPath->fileSystemRepresentation();

    // Checked here because a failed chdir in the child reports ENOENT, like a
    // missing program.
    const char* folder = m_currentDirectoryPath ? m_currentDirectoryPath->fileSystemRepresentation() : nullptr;
    struct stat folderInfo;
    if (folder && (::stat(folder, &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)))
        NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: working directory doesn't exist.");

    std::vector<std::string> arguments;
    if (m_arguments)
        for (id argument : *m_arguments)
            arguments.push_back(textOf(argument));
    std::vector<const char*> argv{path};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    std::vector<std::string> entries;
    std::vector<const char*> envp;
    if (m_environment) {
        entries.reserve(m_environment->count());
        for (id key : *m_environment)
            entries.push_back(textOf(key) + "=" + textOf(m_environment->objectForKey(key)));
        for (const std::string& entry : entries)
            envp.push_back(entry.c_str());
        envp.push_back(nullptr);
    }

    // A child may only be started when something will reap it.
    std::string reaperError;
    if (!ChildReaper::prepare(&reaperError))
        NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: %s", reaperError.c_str());

    SpawnSetup setup;
    int sources[3] = {descriptorFor(m_standardInput, true, "input"), descriptorFor(m_standardOutput, false, "output"),
                      descriptorFor(m_standardError, false, "error")};
    // The copies onto 0-2 run in order, so a source that is itself one of 0-2
    // could be overwritten by an earlier one: such sources are copied above 2.
    for (int& source : sources)
        if (source >= 0 && source <= 2) {
            int moved = ::fcntl(source, F_DUPFD_CLOEXEC, 3);
            if (moved < 0)
                NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: %s", std::strerror(errno));
            setup.temporaryFds.push_back(moved);
            source = moved;
        }

    pid_t pid = 0;
    int error = spawnDyingWithParent(&pid, path, folder, sources, const_cast<char* const*>(argv.data()),
                                     m_environment ? const_cast<char* const*>(envp.data()) : environ);
    if (error != 0) {
        // A failed exec, reported by the child (which is reaped).
        if (isPathError(error))
            NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: launch path not accessible");
        NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: cannot start the process: %s",
                           std::strerror(error));
    }

    std::shared_ptr<ChildProcess> process = ChildProcess::open(pid);
    if (!process) {
        // Out of descriptors: a child we cannot watch is one we cannot reap
        // later, so end it now (its number is still ours: it is unreaped).
        int reason = errno;
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: cannot watch the process: %s",
                           std::strerror(reason));
    }
    if (!ChildReaper::watch(process)) {
        // Likewise when the reaper cannot take it (out of kernel memory).
        int reason = errno;
        process->sendSignal(SIGKILL);
        process->waitForExit();
        NSException::raise(NSInvalidArgumentException, "-[NSTask launch]: cannot watch the process: %s",
                           std::strerror(reason));
    }
    NSMutableArray* cancelOnExit = nullptr;
    {
        std::lock_guard guard(m_childLock);
        m_child = process;
        std::swap(cancelOnExit, m_cancelOnExit);
    }
    if (cancelOnExit) {
        for (id handle : *cancelOnExit)
            process->whenReaped(cancelReadsHook(static_cast<NSFileHandle*>(handle)));
        cancelOnExit->release();
    }

    closeChildEnd(m_standardInput, true);
    closeChildEnd(m_standardOutput, false);
    closeChildEnd(m_standardError, false);
}

void NSTask::terminate()
{
    if (auto process = child())
        process->sendSignal(SIGTERM);
}

void NSTask::interrupt()
{
    if (auto process = child())
        process->sendSignal(SIGINT);
}

bool NSTask::terminateProcessGroup(int signal)
{
    auto process = child();
    return process && process->sendSignalToGroup(signal);
}

bool NSTask::signalProcessAndGroup(int signal)
{
    auto process = child();
    if (!process)
        return false;
    // The group first: once the child itself has been signalled it may be
    // reaped at once, and an older kernel reaches its group only before that.
    bool group = process->sendSignalToGroup(signal);
    bool itself = process->sendSignal(signal);
    return group || itself;
}

void NSTask::cancelReadsOnExit(NSFileHandle* handle)
{
    if (!handle)
        return;
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard guard(m_childLock);
        process = m_child;
        if (!process) {
            if (!m_cancelOnExit)
                m_cancelOnExit = new NSMutableArray;
            m_cancelOnExit->addObject(handle);
            return;
        }
    }
    process->whenReaped(cancelReadsHook(handle));
}

void NSTask::whenExited(std::function<void()> hook)
{
    if (auto process = child())
        process->whenReaped(std::move(hook));
}

BOOL NSTask::isRunning() const
{
    auto process = child();
    return process && !process->hasExited();
}

void NSTask::waitUntilExit()
{
    if (auto process = child())
        process->waitForExit();
}

NSTask::ExitStatus NSTask::exitStatus(const char* method) const
{
    auto process = child();
    if (!process)
        NSException::raise(NSInvalidArgumentException, "-[NSTask %s]: task not launched", method);
    if (!process->hasExited())
        NSException::raise(NSInvalidArgumentException, "-[NSTask %s]: task still running", method);
    ChildProcess::Status status = process->status();
    return ExitStatus{status.code, status.signalled};
}

int NSTask::terminationStatus() const
{
    return exitStatus("terminationStatus").code;
}

NSTaskTerminationReason NSTask::terminationReason() const
{
    return exitStatus("terminationReason").signalled ? NSTaskTerminationReasonUncaughtSignal
                                                     : NSTaskTerminationReasonExit;
}

int NSTask::processIdentifier() const
{
    auto process = child();
    return process ? process->pid() : 0;
}
