/*
 * Creates a pipe and wraps its two descriptors in file handles that it owns until dealloc.
 */
#include "Platform/Foundation/NSPipe.h"

#include <fcntl.h>
#include <unistd.h>

NS_DEFINE_CLASS(NSPipe, NSObject)

NSPipe::NSPipe(int readFd, int writeFd)
    : m_reading(new NSFileHandle(readFd, YES)),
      m_writing(new NSFileHandle(writeFd, YES))
{
}

NSPipe* NSPipe::pipe()
{
    int fds[2];
    // The flag is set atomically, so another thread's fork and exec cannot inherit the ends.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    return NSAutorelease(new NSPipe(fds[0], fds[1]));
}

void NSPipe::dealloc()
{
    m_reading->release();
    m_writing->release();
    NSObject::dealloc();
}
