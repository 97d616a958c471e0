// NSThread: only what the system asks of threads here (is this the main
// thread, this thread's object, sleeping). Threads are started with
// performSelectorInBackground (NSObject.h).
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

class NSThread : public NSObject {
    NS_DECLARE_CLASS(NSThread, NSObject)
public:
    // The thread that runs the main loop (the QCoreApplication's thread;
    // before one exists, the process's first thread).
    static BOOL isMainThread();
    // This thread's object: the same object on every call from one thread,
    // released when the thread ends. Not retained for the caller.
    static NSThread* currentThread();
    // Blocks the calling thread; a negative or zero interval returns at once.
    static void sleepForTimeInterval(NSTimeInterval seconds);

    // The instance form of +isMainThread (C++ cannot overload a static and
    // an instance method of one signature, so the name differs).
    BOOL isMain() const;

private:
    NSThread();
    const int m_tid;   // the kernel's thread id
};
