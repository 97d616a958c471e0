/*
 * Checks reading, writing, closing and ownership of descriptors through file handles, on pipes,
 * files and the null device. Small helpers convert between std::string and the Foundation types.
 * Where a read has to wait for a writer, the two sides run on different threads, and the results
 * are compared after the join. End of file shows as data of length 0, and failed reads and writes
 * as exceptions.
 */
#include "Platform/Foundation/NSFileHandle.h"

#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSString.h"
#include "Platform/Foundation/NSPipe.h"
#include "TestEnvironment.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string text(const NSData* data)
{
    // Built from pointer and length, so zero bytes within the data are kept.
    return std::string(static_cast<const char*>(data->bytes()), data->length());
}

NSData* dataOf(const std::string& bytes)
{
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

NSString* path(const std::string& p)
{
    return NSString::stringWithUTF8String(p.c_str());
}

std::string contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool isCloseOnExec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    // fcntl returns -1 for a closed descriptor, and -1 has every bit set; without the sign check
    // such a descriptor would seem to carry the flag.
    return flags >= 0 && (flags & FD_CLOEXEC);
}

}   // namespace

TEST(NSFileHandleTest, PipeCarriesMegabytesBothWays)
{
    NSPipe* pipe = NSPipe::pipe();
    ASSERT_NE(pipe, nullptr);
    std::string payload;
    // Growing numbers with commas (0,7919,15838,...) up to 3 MiB: a lost, repeated or swapped
    // piece changes the text, which a run of one letter would hide.
    for (int i = 0; payload.size() < (3u << 20); ++i)
        payload += std::to_string(i * 7919L) + ",";

    // Larger than the pipe holds, so the writer blocks until the reader drains it.
    NSFileHandle* writing = pipe->fileHandleForWriting();
    std::thread writer([&] {
        // The new thread needs a pool of its own for the autoreleased data.
        NSAutoreleaseScope pool;
        writing->writeData(dataOf(payload));
        // The reader waits for the end of the file, which comes only when the write end is closed.
        writing->closeFile();
    });
    // Read before joining: the writer cannot finish until the pipe is drained, so a join first
    // would deadlock.
    std::string received = text(pipe->fileHandleForReading()->readDataToEndOfFile());
    writer.join();
    ASSERT_EQ(received.size(), payload.size());
    // EXPECT_TRUE and not EXPECT_EQ, to keep megabytes of text out of a failure message.
    EXPECT_TRUE(received == payload);
}

TEST(NSFileHandleTest, PartialReadsAndTheEndOfAPipe)
{
    NSPipe* pipe = NSPipe::pipe();
    NSFileHandle* reading = pipe->fileHandleForReading();
    pipe->fileHandleForWriting()->writeData(dataOf("hello world"));
    EXPECT_EQ(text(reading->readDataOfLength(5)), "hello");
    // availableData() returns what is in the pipe without waiting for more, although the write end
    // is still open.
    EXPECT_EQ(text(reading->availableData()), " world");
    pipe->fileHandleForWriting()->closeFile();
    EXPECT_EQ(reading->availableData()->length(), 0u) << "end of file";
    EXPECT_EQ(reading->readDataOfLength(10)->length(), 0u);
    EXPECT_EQ(reading->readDataToEndOfFile()->length(), 0u);
}

TEST(NSFileHandleTest, CancelReadsStopsABlockedReader)
{
    // A writer that never closes: what a detached grandchild does to a pipe.
    NSPipe* pipe = NSPipe::pipe();
    NSFileHandle* reading = pipe->fileHandleForReading();
    pipe->fileHandleForWriting()->writeData(dataOf("abc"));
    std::string got;
    std::thread reader([&] {
        NSAutoreleaseScope pool;
        got = text(reading->readDataToEndOfFile());
    });
    // "def" is written before the cancel on the same thread, so the reader gets it no matter how
    // far it has come by then.
    pipe->fileHandleForWriting()->writeData(dataOf("def"));
    reading->cancelReads();
    reader.join();
    EXPECT_EQ(got, "abcdef") << "what was written before the cancel still arrives";
    EXPECT_TRUE(reading->readsCancelled());

    // Later reads do not wait either, but still hand over what is there.
    pipe->fileHandleForWriting()->writeData(dataOf("more"));
    // Only 4 of the 100 bytes are there; before the cancel this call would have waited for the
    // rest.
    EXPECT_EQ(text(reading->readDataOfLength(100)), "more");
    EXPECT_EQ(reading->availableData()->length(), 0u);
}

TEST(NSFileHandleTest, WritingToAPipeWithoutReaderRaisesInsteadOfKilling)
{
    NSPipe* pipe = NSPipe::pipe();
    // With the read end closed, a write fails with EPIPE and also raises SIGPIPE, whose default
    // action ends the process.
    pipe->fileHandleForReading()->closeFile();
    try {
        pipe->fileHandleForWriting()->writeData(dataOf("lost"));
        ADD_FAILURE() << "writeData did not raise";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSFileHandleOperationException);
    }
    sigset_t pending;
    // sigpending() reports signals that are blocked and waiting. One left behind here would strike
    // as soon as SIGPIPE is unblocked.
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the write's SIGPIPE was taken back";
}

TEST(NSFileHandleTest, FilesAtPaths)
{
    std::string folder = TestEnvironment::makeTemporaryFolder("fh");
    std::string file = folder + "/file";
    std::ofstream(file) << "abcdef";

    EXPECT_EQ(NSFileHandle::fileHandleForReadingAtPath(path(folder + "/missing")), nullptr);
    EXPECT_EQ(NSFileHandle::fileHandleForWritingAtPath(path(folder + "/missing")), nullptr);
    EXPECT_NE(access((folder + "/missing").c_str(), F_OK), 0) << "opening for writing creates nothing";
    EXPECT_EQ(NSFileHandle::fileHandleForReadingAtPath(nullptr), nullptr);

    NSFileHandle* reading = NSFileHandle::fileHandleForReadingAtPath(path(file));
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(text(reading->readDataOfLength(2)), "ab");
    EXPECT_EQ(text(reading->availableData()), "cdef") << "a file's available data is the rest of it";

    NSFileHandle* writing = NSFileHandle::fileHandleForWritingAtPath(path(file));
    ASSERT_NE(writing, nullptr);
    // Two bytes over "abcdef" replace "ab" and leave "cdef" in place.
    writing->writeData(dataOf("XY"));
    writing->closeFile();
    EXPECT_EQ(contents(file), "XYcdef") << "written from the start, not truncated";

    NSFileHandle* null = NSFileHandle::fileHandleWithNullDevice();
    ASSERT_NE(null, nullptr);
    null->writeData(dataOf("discarded"));
    EXPECT_EQ(null->readDataToEndOfFile()->length(), 0u);
}

TEST(NSFileHandleTest, DescriptorsWeOpenAreCloseOnExec)
{
    std::string file = TestEnvironment::makeTemporaryFolder("fh") + "/file";
    std::ofstream(file) << "x";
    NSPipe* pipe = NSPipe::pipe();
    // Without the flag a child process would inherit these across exec, and an inherited write end
    // keeps a pipe from ever reaching its end of file.
    const int fds[] = {pipe->fileHandleForReading()->fileDescriptor(), pipe->fileHandleForWriting()->fileDescriptor(),
                       NSFileHandle::fileHandleForReadingAtPath(path(file))->fileDescriptor(),
                       NSFileHandle::fileHandleForWritingAtPath(path(file))->fileDescriptor(),
                       NSFileHandle::fileHandleWithNullDevice()->fileDescriptor()};
    for (int fd : fds) {
        SCOPED_TRACE(fd);
        EXPECT_TRUE(isCloseOnExec(fd));
    }
    EXPECT_EQ(NSFileHandle::fileHandleWithStandardOutput()->fileDescriptor(), 1);
    // The handle for standard output is shared: each call gives the same object.
    EXPECT_EQ(NSFileHandle::fileHandleWithStandardOutput(), NSFileHandle::fileHandleWithStandardOutput());
}

TEST(NSFileHandleTest, ClosingAndOwnership)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);

    // The second argument decides who closes the descriptor: with YES the handle does so when it
    // is destroyed, with NO the caller keeps that duty.
    auto* owning = new NSFileHandle(fds[0], YES);
    auto* borrowing = new NSFileHandle(fds[1], NO);
    owning->release();
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "closed with its owner";
    borrowing->release();
    EXPECT_NE(fcntl(fds[1], F_GETFD), -1) << "left open";

    // fds[1] is still open after the borrowing handle is gone, so an owning handle can take it
    // over here.
    auto* handle = new NSFileHandle(fds[1], YES);
    handle->closeFile();
    // The descriptor is forgotten on closing. Otherwise a second close could hit an unrelated file
    // that has been given the same number since.
    EXPECT_EQ(handle->fileDescriptor(), -1);
    handle->closeFile();   // twice is harmless
    EXPECT_THROW(handle->readDataToEndOfFile(), NSException);
    EXPECT_THROW(handle->writeData(dataOf("x")), NSException);
    handle->release();
}

TEST(NSFileHandleTest, PipeIsNilWhenOutOfDescriptors)
{
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free number becomes the limit: no new descriptor fits.
    int probe = dup(0);
    ASSERT_GE(probe, 0);
    close(probe);
    rlimit tight = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    tight.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    NSPipe* pipe = NSPipe::pipe();
    // Restored before the check, since reporting a failure may itself need a descriptor.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(pipe, nullptr);
}
