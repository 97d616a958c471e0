/*
 * Connects a small QObject to a D-Bus signal and passes the signal's flag to a std::function. Each
 * successful start adds another receiver, so a second call means a second handler runs per signal.
 */
#include "Platform/AppKit/Linux/LogindSleepWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>

namespace {

class SleepReceiver : public QObject {
    Q_OBJECT
public:
    explicit SleepReceiver(std::function<void(bool)> handler) : m_handler(std::move(handler)) {}
public Q_SLOTS:
    void prepareForSleep(bool start)
    {
        // Calling an empty std::function would throw, so a missing handler is skipped.
        if (m_handler)
            m_handler(start);
    }

private:
    std::function<void(bool)> m_handler;
};

}   // namespace

namespace LogindSleepWatcher {

bool start(std::function<void(bool)> handler)
{
    if (!QCoreApplication::instance())
        return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // Lives as long as the process, as the workspace does.
    auto* receiver = new SleepReceiver(std::move(handler));
    // Done before connecting, since Qt delivers the signal on the receiver's thread and start may
    // run on another one.
    receiver->moveToThread(QCoreApplication::instance()->thread());
    if (!bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), receiver,
                     SLOT(prepareForSleep(bool)))) {
        delete receiver;
        return false;
    }
    return true;
}

}   // namespace LogindSleepWatcher

#include "LogindSleepWatcher.moc"
