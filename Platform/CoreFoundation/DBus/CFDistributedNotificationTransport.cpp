#include "Platform/CoreFoundation/DBus/CFDistributedNotificationTransport.h"

#include "Platform/CoreFoundation/CFNotificationCenter.h"
#include "Platform/CoreFoundation/CFPropertyList.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

const QString kPath = QStringLiteral("/org/pendrels/DistributedNotification");
const QString kInterface = QStringLiteral("org.pendrels.DistributedNotification");
const QString kMember = QStringLiteral("Post");

QString encodeUserInfo(CFDictionaryRef userInfo);
CFDictionaryRef createUserInfo(const QString& text);   // +1

class Receiver : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void received(const QDBusMessage& message);
};

struct State {
    std::mutex lock;
    std::atomic<bool> attempted{false};
    std::atomic<bool> joined{false};
    // Kept until the application object goes (leave()).
    QDBusConnection* connection = nullptr;
    Receiver* receiver = nullptr;
    QString uniqueName;
};

State& state()
{
    static State* s = new State;
    return *s;
}

QString argumentString(const QList<QVariant>& arguments, qsizetype index)
{
    if (index >= arguments.size() || arguments[index].metaType().id() != QMetaType::QString)
        return QString();
    return arguments[index].toString();
}

void Receiver::received(const QDBusMessage& message)
{
    // Our own signal comes back from the bus: it was delivered at the post.
    if (message.service() == state().uniqueName)
        return;
    const QList<QVariant> arguments = message.arguments();
    QString name = argumentString(arguments, 0);
    if (name.isEmpty())
        return;
    QString object = argumentString(arguments, 1);
    QString info = argumentString(arguments, 2);
    CFRunLoopDetail::runCallout([&] {
        auto nameRef = CFRef<CFStringRef>::adopt(new NSString(name));
        CFRef<CFStringRef> objectRef;
        if (!object.isEmpty())
            objectRef = CFRef<CFStringRef>::adopt(new NSString(object));
        CFRef<CFDictionaryRef> userInfo;
        if (!info.isEmpty())
            userInfo = CFRef<CFDictionaryRef>::adopt(createUserInfo(info));
        CFNotificationCenterDetail::deliverReceived(nameRef, objectRef, userInfo);
    });
}

// The user info travels as the text of an XML property list.
QString encodeUserInfo(CFDictionaryRef userInfo)
{
    if (!userInfo)
        return QString();
    auto data =
        CFRef<CFDataRef>::adopt(CFPropertyListCreateData(nullptr, userInfo, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    if (!data)
        return QString();   // holds values a property list cannot: sent without it
    return QString::fromUtf8(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), CFDataGetLength(data));
}

// nil when the text is not a property list of a dictionary.
CFDictionaryRef createUserInfo(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    auto data =
        CFRef<CFDataRef>::adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    if (list && CFGetTypeID(list) != kCFTypeIDDictionary) {
        CFRelease(list);
        list = nullptr;
    }
    return static_cast<CFDictionaryRef>(list);
}

// Leaves the bus while the application object still exists: torn down with
// signals of other processes still arriving, Qt's own connection objects can
// outlive it. Nothing joins again afterwards (`attempted` stays set).
void leave()
{
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.joined)
        return;
    s.joined.store(false, std::memory_order_release);
    s.connection->disconnect(QString(), kPath, kInterface, kMember, s.receiver, SLOT(received(QDBusMessage)));
    delete s.receiver;
    s.receiver = nullptr;
    delete s.connection;
    s.connection = nullptr;
}

}   // namespace

void CFDistributedNotificationTransport::connect()
{
    State& s = state();
    if (s.attempted.load(std::memory_order_acquire))
        return;
    std::lock_guard guard(s.lock);
    QCoreApplication* app = QCoreApplication::instance();
    if (s.attempted || !app)
        return;
    // Marked once settled, so that a caller racing the first one waits for it.
    struct Settled {
        std::atomic<bool>& flag;
        ~Settled() { flag.store(true, std::memory_order_release); }
    } settled{s.attempted};

    QDBusConnection bus = QDBusConnection::sessionBus();
    bool joined = bus.isConnected();
    if (joined) {
        s.uniqueName = bus.baseService();   // before the first signal can arrive
        // Signals are delivered on the receiver's thread: the main one.
        auto* receiver = new Receiver;
        if (receiver->thread() != app->thread())
            receiver->moveToThread(app->thread());
        joined = bus.connect(QString(), kPath, kInterface, kMember, receiver, SLOT(received(QDBusMessage)));
        if (joined)
            s.receiver = receiver;
        else
            receiver->deleteLater();
    }
    if (!joined) {
        std::printf("Warning: No D-Bus session bus; distributed notifications stay within this process.\n");
        std::fflush(stdout);
        return;
    }
    s.connection = new QDBusConnection(bus);
    s.joined.store(true, std::memory_order_release);
    qAddPostRoutine(leave);
}

void CFDistributedNotificationTransport::send(CFStringRef name, CFStringRef object, CFDictionaryRef userInfo)
{
    State& s = state();
    if (!name || !s.joined.load(std::memory_order_acquire))
        return;
    std::lock_guard guard(s.lock);
    if (!s.joined)
        return;
    QDBusMessage message = QDBusMessage::createSignal(kPath, kInterface, kMember);
    message << name->qString() << (object ? object->qString() : QString()) << encodeUserInfo(userInfo)
            << static_cast<uint>(getpid());
    s.connection->send(message);
}

#include "CFDistributedNotificationTransport.moc"
