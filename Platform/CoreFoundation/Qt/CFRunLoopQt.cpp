/*
 * Drives the main run loop through Qt's event loop, and wakes it from other threads through an
 * eventfd. A write to the descriptor makes it readable, its notifier fires on the main thread, and
 * the handler empties the counter before calling `drain`. Timers and sources wrap Qt objects that
 * may be destroyed from inside their own signal, so their deletion can be deferred. The
 * application object must exist before hooks or waker can be set up.
 */
#include "Platform/CoreFoundation/Qt/CFRunLoopQt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace {

QObject* mainContext()
{
    return QCoreApplication::instance();
}

// A Qt object whose signal is being delivered is deleted after the delivery.
void dispose(QObject* object, bool inItsSignal)
{
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    if (inItsSignal)
        object->deleteLater();
    else
        delete object;
}

}   // namespace

namespace CFRunLoopQt {

class NestedLoop : public QEventLoop {};

bool hasMainLoop()
{
    return mainContext() != nullptr;
}

bool isMainThread()
{
    auto* app = mainContext();
    return app && QThread::currentThread() == app->thread();
}

bool hookPasses(void (*awake)(), void (*aboutToBlock)())
{
    if (!mainContext())
        return false;
    // Each successful call adds another pair of connections, so a caller must stop after the first
    // true.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(mainContext()->thread());
    if (!dispatcher)
        return false;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, awake);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, aboutToBlock);
    return true;
}

void runNested(CFTimeInterval seconds, NestedLoop*& running)
{
    NestedLoop loop;
    // Published before events run so that a handler can quit the loop, and cleared below because
    // the loop lives on this stack.
    running = &loop;
    if (seconds <= 0) {
        loop.processEvents(QEventLoop::AllEvents);
    } else {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Capped at 2,000,000,000 ms, about 23 days, to fit an int; 0.25 s becomes 250.
        deadline.start(static_cast<int>(std::min(seconds * 1000.0, 2.0e9)));
        loop.exec();
    }
    running = nullptr;
}

void quit(NestedLoop* loop)
{
    if (loop)
        loop->quit();
}

namespace {

int wakerDescriptor()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

}   // namespace

void setUpWaker(void (*drain)())
{
    static QSocketNotifier* notifier = nullptr;
    if (notifier || wakerDescriptor() < 0 || !isMainThread())
        return;
    notifier = new QSocketNotifier(wakerDescriptor(), QSocketNotifier::Read);   // lives for the process
    QObject::connect(notifier, &QSocketNotifier::activated, [drain] {
        uint64_t count = 0;
        // Reading resets the counter and the next read fails instead of blocking, which ends the
        // loop. Emptying before `drain` means a wake during it triggers another pass.
        while (read(wakerDescriptor(), &count, sizeof count) > 0) {}
        drain();
    });
}

void wakeMainThread()
{
    const uint64_t one = 1;
    // Writes add up: three wakes before a pass leave a count of 3 and cause one `drain`.
    if (wakerDescriptor() >= 0)
        while (write(wakerDescriptor(), &one, sizeof one) < 0 && errno == EINTR) {}
}

void wakeUpMainThread()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance(mainContext() ? mainContext()->thread() : nullptr))
        dispatcher->wakeUp();
}

}   // namespace CFRunLoopQt

CFRunLoopTimer::Impl::Impl(CFRunLoopTimer* owner) : timer(new QTimer)
{
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [owner] { owner->fired(); });
}

CFRunLoopTimer::Impl::~Impl()
{
    timer->stop();
    dispose(timer, firing);
}

void CFRunLoopTimer::Impl::start(int milliseconds)
{
    timer->start(milliseconds);
}

void CFRunLoopTimer::Impl::stop()
{
    timer->stop();
}

CFRunLoopSource::Impl::Impl(int fd, std::function<void()> onActivated)
    : notifier(new QSocketNotifier(fd, QSocketNotifier::Read))
{
    QObject::connect(notifier, &QSocketNotifier::activated, std::move(onActivated));
}

CFRunLoopSource::Impl::~Impl()
{
    // With deferred deletion the notifier outlives this call, so it must stop watching the
    // descriptor now.
    notifier->setEnabled(false);
    dispose(notifier, delivering);
}
