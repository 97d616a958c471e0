#include "Platform/CoreFoundation/Qt/CFRunLoopQt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <mutex>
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

// Work posted from any thread for the main thread. The work itself passes
// through a queue under a mutex of ours; Qt only carries an empty event per
// item to say when to take the next. So the hand-over is ordered by a lock
// that thread checkers see, not only by Qt's own, and the main thread runs
// the items in the order they were posted, among Qt's other events.
class PostedWork : public QObject {
public:
    PostedWork() { moveToThread(mainContext()->thread()); }

    void post(std::function<void()> work)
    {
        {
            std::lock_guard guard(m_lock);
            m_queue.push_back(std::move(work));
        }
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        std::function<void()> work;
        {
            std::lock_guard guard(m_lock);
            if (m_queue.empty())
                return true;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
        return true;
    }

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
};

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
    running = &loop;
    if (seconds <= 0) {
        loop.processEvents(QEventLoop::AllEvents);
    } else {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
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

void postToMainThread(std::function<void()> work)
{
    if (!mainContext())
        return;
    static PostedWork* posted = new PostedWork;   // lives as long as the process
    posted->post(std::move(work));
}

void wakeUpMainThread()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance(mainContext() ? mainContext()->thread() : nullptr))
        dispatcher->wakeUp();
}

void processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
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
    notifier->setEnabled(false);
    dispose(notifier, delivering);
}
