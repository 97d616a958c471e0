// Displays are the GUI application's screens.
#include "Platform/CoreGraphics/CGDirectDisplay.h"
#include "Platform/CoreGraphics/CGDisplayQtBridge.h"

#include <QGuiApplication>
#include <QScreen>

#include <string>

namespace {

// The separator keeps "AB" and "C" from reading like "A" and "BC". An empty result means that the
// screen reports nothing to tell it by.
std::string identityOf(const QScreen* screen)
{
    const QString manufacturer = screen->manufacturer();
    const QString model = screen->model();
    const QString serial = screen->serialNumber();
    if (manufacturer.isEmpty() && model.isEmpty() && serial.isEmpty())
        return {};
    return (manufacturer + QChar(0x1f) + model + QChar(0x1f) + serial).toStdString();
}

// Without a QGuiApplication, as before start-up or in a console program, there are no screens to
// ask for and the list is empty. CGMainDisplayID relies on the primary screen coming first.
QList<QScreen*> screensMainFirst()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && screens.removeOne(primary))
        screens.prepend(primary);
    return screens;
}

CGRect globalRect(const QRect& rect, const QScreen* main)
{
    // Qt's virtual desktop is already y-down; only the origin moves to the
    // main display's top left.
    const QPoint origin = main ? main->geometry().topLeft() : QPoint();
    return CGRectMake(rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height());
}

}   // namespace

CGDirectDisplayID CGDirectDisplayDetail::displayIDForIdentity(const char* manufacturer, const char* model,
                                                              const char* serial, const char* connector, bool ambiguous)
{
    uint32_t hash = 2166136261u;
    auto add = [&hash](const char* text) {
        for (const char* p = text ? text : ""; *p; ++p) {
            // The cast stops bytes from 0x80 up being sign-extended where char is signed, which
            // would make the hash differ between platforms.
            hash ^= static_cast<unsigned char>(*p);
            hash *= 16777619u;
        }
        // Closing each field with a separator makes empty fields count and keeps text from sliding
        // from one field into the next.
        hash ^= 0x1f;
        hash *= 16777619u;
    };
    const bool anonymous = !(manufacturer && *manufacturer) && !(model && *model) && !(serial && *serial);
    if (anonymous) {
        add(connector);
    } else {
        add(manufacturer);
        add(model);
        add(serial);
        // Two monitors with equal names can be told apart only by their connector. It is left out
        // otherwise, so a uniquely named monitor keeps its ID on another port.
        if (ambiguous)
            add(connector);
    }
    // 0 is kCGNullDirectDisplay, so a hash of 0 is moved to 1.
    return hash ? hash : 1;
}

CGDirectDisplayID CGDisplayIDForScreen(QScreen* screen)
{
    if (!screen)
        return kCGNullDirectDisplay;
    const std::string identity = identityOf(screen);
    bool ambiguous = false;
    if (!identity.empty())
        for (QScreen* other : screensMainFirst())
            if (other != screen && identityOf(other) == identity)
                ambiguous = true;
    return CGDirectDisplayDetail::displayIDForIdentity(
        screen->manufacturer().toUtf8().constData(), screen->model().toUtf8().constData(),
        screen->serialNumber().toUtf8().constData(), screen->name().toUtf8().constData(), ambiguous);
}

QScreen* CGDisplayGetScreen(CGDirectDisplayID display)
{
    for (QScreen* screen : screensMainFirst())
        if (CGDisplayIDForScreen(screen) == display)
            return screen;
    return nullptr;
}

CGDirectDisplayID CGMainDisplayID()
{
    const QList<QScreen*> screens = screensMainFirst();
    return screens.isEmpty() ? kCGNullDirectDisplay : CGDisplayIDForScreen(screens.first());
}

// A null array asks only for the number of screens and ignores maxDisplays. With an array the
// count is what was written: three screens and a maxDisplays of 2 give 2, main display first.
CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* activeDisplays, uint32_t* displayCount)
{
    if (!displayCount)
        return kCGErrorIllegalArgument;
    const QList<QScreen*> screens = screensMainFirst();
    if (!activeDisplays) {
        *displayCount = static_cast<uint32_t>(screens.size());
        return kCGErrorSuccess;
    }
    uint32_t written = 0;
    for (QScreen* screen : screens) {
        if (written >= maxDisplays)
            break;
        activeDisplays[written++] = CGDisplayIDForScreen(screen);
    }
    *displayCount = written;
    return kCGErrorSuccess;
}

CGRect CGDisplayBounds(CGDirectDisplayID display)
{
    const QScreen* screen = CGDisplayGetScreen(display);
    return screen ? globalRect(screen->geometry(), QGuiApplication::primaryScreen()) : CGRectZero;
}

// The origin is still taken from the primary screen's full geometry, so these bounds share one
// coordinate system with CGDisplayBounds.
CGRect CGDisplayAvailableBounds(CGDirectDisplayID display)
{
    const QScreen* screen = CGDisplayGetScreen(display);
    return screen ? globalRect(screen->availableGeometry(), QGuiApplication::primaryScreen()) : CGRectZero;
}

// Qt's geometry is in device-independent pixels, so it is scaled before the cast cuts off the
// fraction: 1707 at a ratio of 1.5 is 2560.5 and gives 2560.
size_t CGDisplayPixelsWide(CGDirectDisplayID display)
{
    const QScreen* screen = CGDisplayGetScreen(display);
    return screen ? static_cast<size_t>(screen->geometry().width() * screen->devicePixelRatio()) : 0;
}

size_t CGDisplayPixelsHigh(CGDirectDisplayID display)
{
    const QScreen* screen = CGDisplayGetScreen(display);
    return screen ? static_cast<size_t>(screen->geometry().height() * screen->devicePixelRatio()) : 0;
}
