/*
 * Reads and writes through Unix file descriptors, with reads that another thread can cancel.
 * Before reading from anything but a regular file, the readers wait in waitReadable, which polls
 * the descriptor together with an eventfd that cancelReads writes to. Once cancelled, they take a
 * bounded amount of what is already buffered and return instead of blocking. Failed reads and
 * writes in normal operation raise NSFileHandleOperationException, while a failed open gives null.
 */
#include "Platform/Foundation/NSFileHandle.h"

#include "Platform/CoreFoundation/LenientUTF8Decoder.h"
#include "Platform/CoreFoundation/NSString.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const NSFileHandleOperationException = "NSFileHandleOperationException";

NS_DEFINE_CLASS(NSFileHandle, NSObject)

namespace {

constexpr size_t kChunk = 64 * 1024;   // the default pipe buffer; one read empties it
// Bounds what is taken after a cancel, so a writer that keeps refilling the pipe cannot hold
// readDataToEndOfFile in its drain.
constexpr NSUInteger kDrainLimit = 1024 * 1024;

// The descriptor belongs to the process, hence NO: dealloc leaves it open. An explicit closeFile
// does close it, for all users of the shared handle.
NSFileHandle* sharedHandle(int fd)
{
    auto* handle = new NSFileHandle(fd, NO);
    handle->makeImmortal();
    return handle;
}

// Every failure, a null path included, comes back as null. O_CLOEXEC keeps the descriptor from
// leaking into programs the process starts.
NSFileHandle* openHandle(const NSString* path, int flags)
{
    if (!path)
        return nullptr;
    int fd;
    do
        fd = ::open(path->fileSystemRepresentation(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    return NSAutorelease(new NSFileHandle(fd, YES));
}

[[noreturn]] void raiseErrno(const char* operation, int error)
{
    NSException::raise(NSFileHandleOperationException, "-[NSFileHandle %s]: %s", operation, std::strerror(error));
}

}   // namespace

NSFileHandle::NSFileHandle(int fd, BOOL closeOnDealloc) : m_fd(fd), m_closeOnDealloc(closeOnDealloc) {}

NSFileHandle* NSFileHandle::fileHandleWithStandardInput()
{
    static NSFileHandle* handle = sharedHandle(STDIN_FILENO);
    return handle;
}

NSFileHandle* NSFileHandle::fileHandleWithStandardOutput()
{
    static NSFileHandle* handle = sharedHandle(STDOUT_FILENO);
    return handle;
}

NSFileHandle* NSFileHandle::fileHandleWithStandardError()
{
    static NSFileHandle* handle = sharedHandle(STDERR_FILENO);
    return handle;
}

NSFileHandle* NSFileHandle::fileHandleForReadingAtPath(const NSString* path)
{
    return openHandle(path, O_RDONLY);
}

NSFileHandle* NSFileHandle::fileHandleForWritingAtPath(const NSString* path)
{
    // Without O_CREAT the file must already exist, and without O_TRUNC writing begins over its old
    // bytes and leaves those beyond the new data in place.
    return openHandle(path, O_WRONLY);
}

NSFileHandle* NSFileHandle::fileHandleWithNullDevice()
{
    return openHandle("/dev/null"_ns, O_RDWR);
}

void NSFileHandle::dealloc()
{
    if (m_closeOnDealloc)
        closeFile();
    // Unlike m_fd, which may be borrowed, the eventfd is always this object's own.
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    NSObject::dealloc();
}

void NSFileHandle::requireOpen(const char* operation) const
{
    if (m_fd < 0)
        NSException::raise(NSFileHandleOperationException, "-[NSFileHandle %s]: file handle is closed", operation);
}

// Regular files do not make a poll wait, so readers skip waitReadable for them. If fstat fails the
// answer is false, and a bad descriptor then raises in the wait.
bool NSFileHandle::isRegularFile() const
{
    struct stat info;
    return ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The flag is set before the lock is taken. A waiter that already has its eventfd is woken by the
// write; one that creates it later finds the flag set.
void NSFileHandle::cancelReads()
{
    m_cancelled.store(true);
    std::lock_guard guard(m_wakeLock);
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        // The result can be ignored: a full counter makes this non-blocking write fail, but the
        // eventfd is then readable anyway.
        [[maybe_unused]] ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
}

NSFileHandle::Wait NSFileHandle::waitReadable()
{
    {
        // Made under the lock and checked after it, so a cancel that came
        // before the eventfd existed is still seen through the flag.
        std::lock_guard guard(m_wakeLock);
        if (m_wakeFd < 0)
            m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    for (;;) {
        if (m_cancelled.load())
            return Wait::Cancelled;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // Without an eventfd (out of descriptors) the flag is checked every 100 ms.
        int ready = m_wakeFd >= 0 ? ::poll(fds, 2, -1) : ::poll(fds, 1, 100);
        if (ready < 0 && errno != EINTR)
            raiseErrno("read", errno);
        // Covers an interrupted poll and the 100 ms timeout; both go back to test the flag again.
        if (ready <= 0)
            continue;
        // Tested before the data descriptor, so a cancel wins when both are ready. Callers then
        // collect the buffered data themselves.
        if (m_wakeFd >= 0 && fds[1].revents)
            return Wait::Cancelled;
        if (fds[0].revents & POLLNVAL)
            raiseErrno("read", EBADF);
        if (fds[0].revents)
            return Wait::Readable;   // data, or the end (POLLHUP): read(2) tells which
    }
}

// Makes one successful read, so the result may be shorter than asked. For a nonzero length, 0
// means the end of input, which the callers' loops stop on.
size_t NSFileHandle::readSome(void* buffer, size_t length, const char* operation)
{
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, length);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {   // a descriptor its owner made non-blocking
            pollfd fd{m_fd, POLLIN, 0};
            ::poll(&fd, 1, -1);
            continue;
        }
        raiseErrno(operation, errno);
    }
}

// The zero timeout makes poll a mere test, so read is not entered without data. No data, the end
// and a failure all give 0, since a cancelled caller stops in each case.
size_t NSFileHandle::readBuffered(void* buffer, size_t length)
{
    pollfd fd{m_fd, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN))
        return 0;
    ssize_t n;
    do
        n = ::read(m_fd, buffer, length);
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Takes at most `limit` bytes in chunks: with a limit of 100000 and enough data buffered, the
// reads ask for 65536 and then 34464.
void NSFileHandle::drainAvailable(NSMutableData* data, NSUInteger limit)
{
    char buffer[kChunk];
    while (limit > 0) {
        size_t n = readBuffered(buffer, std::min<NSUInteger>(sizeof buffer, limit));
        if (n == 0)
            return;
        data->appendBytes(buffer, n);
        limit -= n;
    }
}

NSData* NSFileHandle::readDataToEndOfFile()
{
    requireOpen("readDataToEndOfFile");
    auto* data = NSAutorelease(new NSMutableData);
    bool regular = isRegularFile();
    char buffer[kChunk];
    for (;;) {
        if (!regular && waitReadable() == Wait::Cancelled) {
            drainAvailable(data, kDrainLimit);
            break;
        }
        size_t n = readSome(buffer, sizeof buffer, "readDataToEndOfFile");
        if (n == 0)
            break;
        data->appendBytes(buffer, n);
    }
    return data;
}

NSData* NSFileHandle::readDataOfLength(NSUInteger length)
{
    requireOpen("readDataOfLength:");
    auto* data = NSAutorelease(new NSMutableData);
    bool regular = isRegularFile();
    char buffer[kChunk];
    // A pipe may deliver less than asked, so reading goes on until the length is met. Only the end
    // of input or a cancel makes the result shorter.
    while (data->length() < length) {
        NSUInteger wanted = std::min<NSUInteger>(sizeof buffer, length - data->length());
        if (!regular && waitReadable() == Wait::Cancelled) {
            drainAvailable(data, length - data->length());
            break;
        }
        size_t n = readSome(buffer, wanted, "readDataOfLength:");
        if (n == 0)
            break;
        data->appendBytes(buffer, n);
    }
    return data;
}

NSData* NSFileHandle::availableData()
{
    requireOpen("availableData");
    // A regular file gives everything from its current offset on; other descriptors give the
    // result of a single read of up to 64 KiB.
    if (isRegularFile())
        return readDataToEndOfFile();
    auto* data = NSAutorelease(new NSMutableData);
    if (waitReadable() == Wait::Cancelled) {
        drainAvailable(data, kChunk);
        return data;
    }
    char buffer[kChunk];
    size_t n = readSome(buffer, sizeof buffer, "availableData");
    data->appendBytes(buffer, n);
    return data;
}

NSUInteger NSFileHandle::readBytes(void* buffer, NSUInteger capacity)
{
    requireOpen("readBytes");
    // Returns before the wait, which could block although nothing was asked for.
    if (capacity == 0)
        return 0;
    if (!isRegularFile() && waitReadable() == Wait::Cancelled)
        return readBuffered(buffer, capacity);
    return readSome(buffer, capacity, "readBytes");
}

NSString* NSFileHandle::createTextToEndOfFile(size_t limit, bool* cut)
{
    QString text;
    LenientUTF8Decoder decoder;
    size_t kept = 0;
    bool stopped = false;
    char buffer[64 * 1024];
    for (;;) {
        // Sampled before the read, so a cancel that arrives during it still allows one more round
        // to pick up buffered bytes before the loop ends.
        const bool cancelled = readsCancelled();
        const size_t got = readBytes(buffer, sizeof buffer);
        if (got == 0)
            break;
        // `kept` never exceeds `limit`, so the subtraction cannot wrap. With a limit of 100000 and
        // full chunks, the second round decodes only 34464 bytes and stops. Input of exactly
        // `limit` bytes is not cut, because the next read returns 0.
        if (got > limit - kept) {
            decoder.decode(buffer, limit - kept, text);
            kept = limit;
            stopped = true;
            break;
        }
        decoder.decode(buffer, got, text);
        kept += got;
        if (cancelled)
            break;
    }
    decoder.finish(text, stopped);
    if (cut)
        *cut = stopped;
    // Null rather than an empty string when no byte was kept, which includes a limit of 0.
    // Otherwise the caller owns the new string.
    return kept > 0 ? new NSString(std::move(text)) : nullptr;
}

void NSFileHandle::writeData(const NSData* data)
{
    requireOpen("writeData:");
    if (!data || data->length() == 0)
        return;

    // A broken pipe must raise here, not end the process: hold SIGPIPE back in
    // this thread and take the one our write raised before unblocking.
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    // A SIGPIPE already pending here came from elsewhere and must stay pending, so it is noted
    // before the first write.
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE);

    auto* bytes = static_cast<const char*>(data->bytes());
    size_t left = data->length();
    int error = 0;
    while (left > 0) {
        ssize_t n = ::write(m_fd, bytes, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd fd{m_fd, POLLOUT, 0};
                ::poll(&fd, 1, -1);
                continue;
            }
            // Saved at once, because the signal calls below may change errno.
            error = errno;
            break;
        }
        // A write may accept only part of the data; the loop continues with the rest.
        bytes += n;
        left -= static_cast<size_t>(n);
    }

    // Must come before the mask is restored, or the pending signal would be delivered then. The
    // zero timeout keeps the call from blocking if no signal is there.
    if (error == EPIPE && !wasPending) {
        timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Raised only after the mask is restored, so the exception does not leave SIGPIPE blocked in
    // this thread.
    if (error)
        raiseErrno("writeData:", error);
}

void NSFileHandle::closeFile()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);   // never retried: Linux frees the number even when close reports EINTR
    // Marks the handle closed: requireOpen raises from now on, and a second close, such as the one
    // in dealloc, cannot hit a descriptor number that has since been reused.
    m_fd = -1;
}
