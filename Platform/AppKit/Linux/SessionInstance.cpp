// The one instance per session: a bus name on the user's session bus and an
// object that takes the files of later starts.
#include "Platform/AppKit/SessionInstance.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSArray.h"
#include "Platform/CoreFoundation/NSString.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

const QString kPath = QStringLiteral("/org/pendrels/Pendrels");
const QString kInterface = QStringLiteral("org.pendrels.Pendrels");
const QString kMethod = QStringLiteral("OpenFiles");
constexpr int kCallTimeoutMs = 10000;

std::string& nameOverride()
{
    static auto* name = new std::string;
    return *name;
}

struct State {
    std::mutex lock;
    std::vector<std::string> pending;   // until the launch
    bool owner = false;
};

State& state()
{
    static auto* s = new State;
    return *s;
}

// Files may only come while the application has launched; before, they wait.
void deliver(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    NSMutableArray* list = NSMutableArray::array();
    for (const std::string& path : paths)
        list->addObject(NSString::stringWithUTF8String(path.c_str()));
    SessionInstanceDetail::receiveFiles(list);
}

class Receiver final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.pendrels.Pendrels\"><method name=\"OpenFiles\">"
                              "<arg name=\"paths\" type=\"as\" direction=\"in\"/></method></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != kInterface || message.member() != kMethod)
            return false;
        // The session bus is the user's own; still, a caller of another user
        // (a bus opened up by its configuration) is refused.
        QDBusReply<uint> uid = connection.interface()->serviceUid(message.service());
        if (!uid.isValid() || uid.value() != ::getuid()) {
            connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not this user's")));
            return true;
        }
        const QList<QVariant> arguments = message.arguments();
        if (message.signature() != QLatin1String("as") || arguments.size() != 1) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("an array of strings")));
            return true;
        }
        std::vector<std::string> paths;
        for (const QString& path : arguments.at(0).toStringList()) {
            // The sender made each path absolute; anything else names no file.
            if (!path.startsWith('/')) {
                connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("absolute paths")));
                return true;
            }
            paths.push_back(path.toStdString());
        }
        connection.send(message.createReply());
        // No files at all is a start of its own too: the instance comes forward.
        CFRunLoopPerformBlock(CFRunLoopGetMain(), kCFRunLoopCommonModes, [paths] {
            if (paths.empty())
                SessionInstanceDetail::receiveFiles(NSArray::array());
            else
                deliver(paths);
        });
        CFRunLoopWakeUp(CFRunLoopGetMain());
        return true;
    }
};

Receiver* g_receiver = nullptr;

// Qt's own options that take a value (QGuiApplication's and QApplication's).
bool takesValue(const char* option)
{
    static const char* const kOptions[] = {"-platform",
                                           "-platformpluginpath",
                                           "-platformtheme",
                                           "-plugin",
                                           "-qwindowgeometry",
                                           "-geometry",
                                           "-qwindowtitle",
                                           "-title",
                                           "-qwindowicon",
                                           "-icon",
                                           "-display",
                                           "-style",
                                           "-stylesheet",
                                           "-session",
                                           "-name",
                                           "-qmljsdebugger",
                                           "-widgetcount"};
    while (*option == '-' && option[1] == '-')
        ++option;
    for (const char* known : kOptions)
        if (std::strcmp(option, known) == 0)
            return std::strcmp(option, "-widgetcount") != 0;
    return false;
}

// Whether another process owns the session's name.
bool instanceRuns()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() &&
        bus.interface()->isServiceRegistered(QString::fromStdString(SessionInstanceDetail::serviceName())).value();
}

std::string currentFolder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}   // namespace

namespace SessionInstanceDetail {

std::vector<std::string> filesOfArguments(int argc, char** argv, const std::string& workingFolder)
{
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument[0] == '-') {
            if (takesValue(argument) && i + 1 < argc)
                ++i;
            continue;
        }
        if (argument[0] == '\0')
            continue;
        std::string path = argument;
        if (path[0] != '/')
            path = (workingFolder.empty() || workingFolder.back() == '/' ? workingFolder : workingFolder + "/") + path;
        files.push_back(path);
    }
    return files;
}

void setServiceNameForTesting(const std::string& name)
{
    nameOverride() = name;
}

std::string serviceName()
{
    return nameOverride().empty() ? std::string("org.pendrels.Pendrels") : nameOverride();
}

BOOL becomeInstance()
{
    if (state().owner)
        return YES;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return NO;
    if (!bus.registerService(QString::fromStdString(serviceName())))
        return NO;
    if (!g_receiver)
        g_receiver = new Receiver;   // lives as long as the process
    if (!bus.registerVirtualObject(kPath, g_receiver)) {
        bus.unregisterService(QString::fromStdString(serviceName()));
        return NO;
    }
    state().owner = true;
    return YES;
}

void resignInstance()
{
    if (!state().owner)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kPath);
    bus.unregisterService(QString::fromStdString(serviceName()));
    state().owner = false;
}

BOOL handOffFiles(const std::vector<std::string>& absolutePaths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return NO;
    const QString name = QString::fromStdString(serviceName());
    if (!bus.interface()->isServiceRegistered(name).value())
        return NO;
    QStringList list;
    for (const std::string& path : absolutePaths)
        list << QString::fromStdString(path);
    QDBusMessage call = QDBusMessage::createMethodCall(name, kPath, kInterface, kMethod);
    call << list;
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "pendrels: the running instance did not take the files: %s\n",
                     reply.errorMessage().toUtf8().constData());
        return NO;
    }
    return YES;
}

void receiveFiles(const NSArray* paths)
{
    if (!NSApp || !NSApp->isLaunched()) {
        // Before the launch there is nothing to bring forward: the launch shows its windows.
        if (!paths)
            return;
        std::lock_guard guard(state().lock);
        for (NSString* path : arrayOf<NSString>(paths))
            state().pending.push_back(path->UTF8String());
        return;
    }
    id delegate = NSApp->delegate();
    if (!paths || paths->count() == 0) {
        // A start with no files: the user is looking for the program, as a
        // click on a running application's launcher is.
        static const SEL kReopen = sel_registerName("applicationShouldHandleReopen:hasVisibleWindows:");
        if (delegate && delegate->respondsToSelector(kReopen))
            delegate->performSelector(kReopen, NSApp, nullptr);
        return;
    }
    static const SEL kOpenFiles = sel_registerName("application:openFiles:");
    static const SEL kOpenFile = sel_registerName("application:openFile:");
    if (delegate && delegate->respondsToSelector(kOpenFiles))
        delegate->performSelector(kOpenFiles, NSApp, const_cast<NSArray*>(paths));
    else if (delegate && delegate->respondsToSelector(kOpenFile))
        for (NSString* path : arrayOf<NSString>(paths))
            delegate->performSelector(kOpenFile, NSApp, path);
}

void applicationDidLaunch()
{
    std::vector<std::string> kept;
    {
        std::lock_guard guard(state().lock);
        kept.swap(state().pending);
    }
    deliver(kept);
}

}   // namespace SessionInstanceDetail

bool NSApplicationHandOffFiles(int argc, char** argv)
{
    const std::vector<std::string> files = SessionInstanceDetail::filesOfArguments(argc, argv, currentFolder());
    // The name is taken at once, so two starts at the same moment find one
    // owner; the files of this start wait for its own launch.
    if (SessionInstanceDetail::becomeInstance() || !instanceRuns()) {
        std::lock_guard guard(state().lock);
        state().pending.insert(state().pending.end(), files.begin(), files.end());
        return false;
    }
    // An instance that is busy, or refuses the call, is still the one of this
    // session: a second would show every widget twice and share its files.
    if (!SessionInstanceDetail::handOffFiles(files))
        std::fprintf(stderr, "pendrels: an instance runs in this session already; not starting another.\n");
    return true;
}
