// The application object over the QApplication: made on first use, told of
// activation changes and of screens that come, go or change.
#include "Platform/AppKit/NSApplicationImpl.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/Qt/NSWindowQt.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/Foundation/NSBundle.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

NS_DEFINE_CLASS(NSApplication, NSResponder, NS_METHOD(NSApplication, "terminate:", terminate),
                NS_METHOD(NSApplication, "stop:", stop), NS_METHOD(NSApplication, "hide:", hide),
                NS_METHOD(NSApplication, "unhide:", unhide),
                NS_METHOD(NSApplication, "hideOtherApplications:", hideOtherApplications))

namespace {

QApplication* g_application = nullptr;
int g_argc = 1;
char g_program[] = "pendrels";
char* g_defaultArgv[] = {g_program, nullptr};
char** g_argv = g_defaultArgv;

// Screen changes arrive in bursts (a screen and its geometry): one
// notification per loop pass.
void screensChangedSoon()
{
    static QTimer* pending = [] {
        auto* timer = new QTimer;   // lives as long as the process
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (NSApp)
                NSApp->screensChanged();
        });
        return timer;
    }();
    if (!pending->isActive())
        pending->start();
}

// Window levels, the stacking below other windows and the desktop beneath
// are X11's: in a Wayland session the program runs on XWayland, as Qt's xcb
// platform. A platform named on purpose (offscreen, minimal) is kept. The
// session's own choice comes back once Qt has read it, for the programs the
// widgets start.
void chooseX11InAWaylandSession()
{
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (!wayland || (!named.isEmpty() && !named.startsWith("wayland")))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "Pendrels needs X11: this Wayland session has no XWayland (DISPLAY is not set).\n");
        std::exit(1);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
}

void watchScreen(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, [] { screensChangedSoon(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, [] { screensChangedSoon(); });
}

}   // namespace

void NSApplicationDetail::setArguments(int argc, char** argv)
{
    if (argc > 0 && argv) {
        g_argc = argc;
        g_argv = argv;
    }
}

NSApplication::NSApplication() : m_impl(std::make_unique<Impl>()) {}

NSApplication::~NSApplication()
{
    NSRelease(m_mainMenu);
    NSRelease(m_currentEvent);
}

NSApplication* NSApplication::sharedApplication()
{
    if (NSApp)
        return NSApp;
    if (!QCoreApplication::instance()) {
        const QByteArray named = qgetenv("QT_QPA_PLATFORM");
        const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        chooseX11InAWaylandSession();
        g_application = new QApplication(g_argc, g_argv);   // lives as long as the process
        // Every window has the application's icon (the desktop's theme one,
        // as the desktop entry names it, else the one the program ships).
        QIcon shipped;
        if (NSBundle* bundle = NSBundle::mainBundle())
            if (NSString* file = bundle->pathForResource("status@2x"_ns, "png"_ns))
                shipped = QIcon(QString::fromUtf8(file->UTF8String()));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pendrels"), shipped));
        if (!wasSet)
            qunsetenv("QT_QPA_PLATFORM");
        else
            qputenv("QT_QPA_PLATFORM", named);
    }
    NSApp = new NSApplication;
    NSApplicationDetail::listenForOpenDocuments();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
            if (NSApp)
                NSApp->setActive(state == Qt::ApplicationActive);
        });
        QObject::connect(gui, &QGuiApplication::screenAdded, [](QScreen* screen) {
            watchScreen(screen);
            screensChangedSoon();
        });
        QObject::connect(gui, &QGuiApplication::screenRemoved, [](QScreen*) { screensChangedSoon(); });
        QObject::connect(gui, &QGuiApplication::primaryScreenChanged, [](QScreen*) { screensChangedSoon(); });
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        NSApp->m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    }
    return NSApp;
}

BOOL NSApplication::isRunning() const
{
    return m_impl->running;
}

void NSApplication::activateIgnoringOtherApps(BOOL)
{
    NSWindow* window = m_keyWindow ? m_keyWindow : m_mainWindow;
    if (!window)
        for (NSWindow* candidate : arrayOf<NSWindow>(windows()))
            if (candidate->isVisible() && candidate->canBecomeKeyWindow()) {
                window = candidate;
                break;
            }
    if (window && window->isVisible())
        window->impl()->widget->activateWindow();
    // Active at once, as the platform is, even with no window to focus.
    setActive(true);
}

void NSApplication::deactivate()
{
    if (m_keyWindow) {
        NSWindow* window = m_keyWindow;
        m_keyWindow = nullptr;
        window->resignKeyWindow();
    }
    setActive(false);
}

NSModalResponse NSApplication::runModalForWindow(NSWindow* window)
{
    if (!window)
        return NSModalResponseAbort;
    NSWindow* previousModal = m_modalWindow;
    m_modalWindow = NSRetain(window);
    m_modalCode = NSModalResponseContinue;
    window->impl()->widget->setWindowModality(Qt::ApplicationModal);
    window->makeKeyAndOrderFront(nullptr);
    QEventLoop loop;
    m_impl->modalLoops.push_back(&loop);
    CFRunLoopDetail::beginModalSession();
    if (m_modalCode == NSModalResponseContinue)
        loop.exec();
    CFRunLoopDetail::endModalSession();
    m_impl->modalLoops.pop_back();
    if (m_modalWindow)
        m_modalWindow->impl()->widget->setWindowModality(Qt::NonModal);
    NSRelease(m_modalWindow);
    m_modalWindow = previousModal;
    return m_modalCode;
}

void NSApplication::stopModalWithCode(NSModalResponse code)
{
    m_modalCode = code;
    if (!m_impl->modalLoops.empty())
        m_impl->modalLoops.back()->quit();
}

void NSBeep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
