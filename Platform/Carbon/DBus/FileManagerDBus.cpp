/*
 * Sends a ShowItems call over the session bus once the service name is known to be registered or
 * startable by the bus. showItems asks offered first, so a desktop without such a file manager
 * gives false at once.
 */
#include "Platform/Carbon/DBus/FileManagerDBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

namespace FileManagerDBus {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

bool offered(QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kService).value())
        return true;
    return bus.interface()->activatableServiceNames().value().contains(kService);
}

}   // namespace

bool showItems(const std::vector<std::string>& uris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!offered(bus))
        return false;
    QStringList list;
    for (const std::string& uri : uris)
        list << QString::fromStdString(uri);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kService, QStringLiteral("ShowItems"));
    call << list << QString();
    // send only queues the message: true does not mean that the items were shown.
    return bus.send(call);
}

}   // namespace FileManagerDBus
