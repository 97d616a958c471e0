// NSFileHandle: an open file descriptor with blocking reads and writes.
//
// Every descriptor a handle opens is close-on-exec, so no child process
// inherits it unless NSTask places it on 0, 1 or 2. Reads retry EINTR and
// read to the real end of the file whatever its size. Failed reads and writes,
// and any use of a closed handle, raise NSFileHandleOperationException, as the
// platform does; writing to a pipe whose reader is gone raises instead of
// killing the process with SIGPIPE.
//
// Threads: one thread reads a handle at a time. cancelReads() is the one call
// that is safe from another thread while a read blocks; closeFile() is not
// (a blocked read(2) is not woken by close(2), and the number may be reused
// at once for another file), so stop the reader first, then close.
#pragma once

#include "Platform/CoreFoundation/NSData.h"

#include <atomic>
#include <mutex>

extern const char* const NSFileHandleOperationException;

class NSFileHandle : public NSObject {
    NS_DECLARE_CLASS(NSFileHandle, NSObject)
public:
    // initWithFileDescriptor:closeOnDealloc: wraps `fd`; with `closeOnDealloc`
    // the handle closes it when freed.
    explicit NSFileHandle(int fd, BOOL closeOnDealloc = NO);

    // The process's standard descriptors: shared handles that never close on
    // dealloc (closeFile closes the process's descriptor, as on the platform).
    static NSFileHandle* fileHandleWithStandardInput();
    static NSFileHandle* fileHandleWithStandardOutput();
    static NSFileHandle* fileHandleWithStandardError();
    // Autoreleased; nil when the file cannot be opened. Writing needs an
    // existing file and starts at offset 0 without truncating it.
    static NSFileHandle* fileHandleForReadingAtPath(const NSString* path);
    static NSFileHandle* fileHandleForWritingAtPath(const NSString* path);
    // Reads give the end of the file, writes are discarded. Autoreleased, on a
    // descriptor of its own on /dev/null so that NSTask can hand it to a child
    // like any handle; nil when that cannot be opened.
    static NSFileHandle* fileHandleWithNullDevice();

    // -1 once closed.
    int fileDescriptor() const { return m_fd; }

    // Autoreleased. Blocks until the end of the file (every writer of a pipe
    // has closed it) or until cancelReads().
    NSData* readDataToEndOfFile();
    // Up to `length` bytes: fewer only at the end of the file or when cancelled.
    NSData* readDataOfLength(NSUInteger length);
    // What a pipe or terminal has now, waiting for at least one byte; the rest
    // of the file for a regular file. Empty at the end of the file.
    NSData* availableData();
    // Not a platform method: availableData into the caller's buffer, without
    // an object per read. Up to `capacity` bytes, waiting for at least one;
    // 0 at the end of the file. After cancelReads(), only what is buffered
    // now, without waiting (0 once nothing is).
    NSUInteger readBytes(void* buffer, NSUInteger capacity);
    // Not a platform method: reads to the end of the file, or to `limit`
    // bytes, decoding as it goes with LenientUTF8Decoder (text from outside:
    // never nil for bytes that are not UTF-8, and the raw bytes are never
    // kept). +1, nil when nothing came. `cut` (may be nil) tells whether the
    // limit stopped the read; the text then ends at a character before it.
    // After cancelReads(), one more read takes what is buffered. Raises as
    // readBytes does.
    NSString* createTextToEndOfFile(size_t limit, bool* cut);
    void writeData(const NSData* data);
    // Closes the descriptor; later reads and writes raise. Closing twice does nothing.
    void closeFile();

    // Not a platform method. Safe from any thread: a read blocked on this
    // handle returns at once with what it has read, plus what is already
    // buffered in the pipe; every later read returns without waiting. For a
    // reader that must stop when a detached grandchild keeps a pipe open.
    void cancelReads();
    bool readsCancelled() const { return m_cancelled.load(); }

protected:
    void dealloc() override;

private:
    enum class Wait { Readable, EndOfFile, Cancelled };
    void requireOpen(const char* operation) const;
    Wait waitReadable();
    // One read(2) of at most `length` bytes into `buffer`, retrying EINTR; raises on error.
    size_t readSome(void* buffer, size_t length, const char* operation);
    // After a cancel: reads what is buffered now, without blocking.
    void drainAvailable(NSMutableData* data, NSUInteger limit);
    // One read of what is buffered now; 0 when nothing is.
    size_t readBuffered(void* buffer, size_t length);
    bool isRegularFile() const;

    int m_fd;
    bool m_closeOnDealloc;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_wakeLock;   // guards creating and signalling m_wakeFd
    int m_wakeFd = -1;   // eventfd that cancelReads() signals; made by the first blocking read
};
