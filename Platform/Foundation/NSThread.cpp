#include "Platform/Foundation/NSThread.h"

#include "Platform/CoreFoundation/CFRunLoop.h"

#include <QCoreApplication>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <unistd.h>

NS_DEFINE_CLASS(NSThread, NSObject)

namespace {

// Releases this thread's object when the thread ends.
struct ThreadSlot {
    NSThread* thread = nullptr;
    ~ThreadSlot() { NSRelease(thread); }
};
thread_local ThreadSlot t_slot;

}   // namespace

NSThread::NSThread() : m_tid(::gettid()) {}

BOOL NSThread::isMainThread()
{
    if (QCoreApplication::instance())
        return CFRunLoopIsMainThread();
    return ::gettid() == ::getpid();
}

BOOL NSThread::isMain() const
{
    // The application is made on the process's first thread, whose id is the pid.
    return m_tid == ::getpid();
}

NSThread* NSThread::currentThread()
{
    if (!t_slot.thread)
        t_slot.thread = new NSThread;
    return t_slot.thread;
}

void NSThread::sleepForTimeInterval(NSTimeInterval seconds)
{
    if (!(seconds > 0))
        return;
    double whole = std::floor(seconds);
    timespec left{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {}
}
