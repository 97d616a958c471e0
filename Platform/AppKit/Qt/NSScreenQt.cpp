/*
 * Presents Qt's screens as NSScreen objects. An NSScreen holds a display id, and the geometry,
 * scale and name methods look up the QScreen for that id at each call, so they follow changes and
 * fall back to plain values once the display is gone. Objects come from screenWithDisplayID, which
 * screens() calls for the active displays; mainScreen() falls back on that list.
 */
#include "Platform/AppKit/NSScreen.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSValue.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/CGDisplayQtBridge.h"

#include <QGuiApplication>
#include <QScreen>

#include <unordered_map>

NS_DEFINE_CLASS(NSScreen, NSObject)

namespace {

// One object per display id for the life of the process, so that a screen
// that comes back is the same object.
std::unordered_map<CGDirectDisplayID, NSScreen*>& screenObjects()
{
    // Allocated and not deleted, so the table outlasts static destructors that may still ask for a
    // screen.
    static auto* table = new std::unordered_map<CGDirectDisplayID, NSScreen*>;
    return *table;
}

}   // namespace

NSScreen::NSScreen(CGDirectDisplayID display) : m_display(display) {}

NSScreen::~NSScreen() = default;

NSScreen* NSScreen::screenWithDisplayID(CGDirectDisplayID display)
{
    // A display without a QScreen gives nullptr even when its object is still in the table.
    if (display == kCGNullDirectDisplay || !CGDisplayGetScreen(display))
        return nullptr;
    // For a new id, operator[] inserts a null entry, and the reference lets the next lines fill it
    // in place.
    NSScreen*& screen = screenObjects()[display];
    if (!screen)
        screen = new NSScreen(display);
    return screen;
}

NSArray* NSScreen::screens()
{
    uint32_t count = 0;
    CGGetActiveDisplayList(0, nullptr, &count);
    std::vector<CGDirectDisplayID> displays(count);
    CGGetActiveDisplayList(count, displays.data(), &count);
    NSMutableArray* list = NSMutableArray::array();
    for (uint32_t i = 0; i < count; ++i)
        if (NSScreen* screen = screenWithDisplayID(displays[i]))
            list->addObject(screen);
    return list;
}

NSScreen* NSScreen::mainScreen()
{
    if (NSApp)
        if (NSWindow* key = NSApp->keyWindow())
            if (NSScreen* screen = key->screen())
                return screen;
    // Without a key window on a screen, the first active display is used, or nullptr when there is
    // none.
    NSArray* all = screens();
    return all->count() ? static_cast<NSScreen*>(all->objectAtIndex(0)) : nullptr;
}

NSRect NSScreen::frame() const
{
    QScreen* screen = CGDisplayGetScreen(m_display);
    return screen ? AppKitQt::fromQtScreenRect(QRectF(screen->geometry())) : NSZeroRect;
}

NSRect NSScreen::visibleFrame() const
{
    QScreen* screen = CGDisplayGetScreen(m_display);
    return screen ? AppKitQt::fromQtScreenRect(QRectF(screen->availableGeometry())) : NSZeroRect;
}

CGFloat NSScreen::backingScaleFactor() const
{
    QScreen* screen = CGDisplayGetScreen(m_display);
    return screen ? CGFloat(screen->devicePixelRatio()) : 1;
}

NSString* NSScreen::localizedName() const
{
    QScreen* screen = CGDisplayGetScreen(m_display);
    if (!screen)
        return NSString::string();
    // A model "X1" without a manufacturer gives " X1", which the trim below turns into "X1".
    const QString name = screen->model().isEmpty() ? screen->name() : screen->manufacturer() + " " + screen->model();
    return NSString::stringWithUTF8String(name.trimmed().toUtf8().constData());
}

NSDictionary* NSScreen::deviceDescription() const
{
    QScreen* screen = CGDisplayGetScreen(m_display);
    const NSRect frame = this->frame();
    // The fallback of 72 dots per inch is one dot per point.
    const double dpi = screen ? screen->logicalDotsPerInch() : 72;
    return NSDictionary::dictionary({
        {"NSScreenNumber"_ns, NSNumber::numberWithUnsignedInt(m_display)},
        {"NSDeviceSize"_ns, NSValue::valueWithSize(frame.size)},
        {"NSDeviceResolution"_ns, NSValue::valueWithSize(NSMakeSize(CGFloat(dpi), CGFloat(dpi)))},
        {"NSDeviceIsScreen"_ns, "YES"_ns},
    });
}

BOOL NSScreen::isEqual(const NSObject* other) const
{
    const auto* screen = dynamic_cast<const NSScreen*>(other);
    return screen && screen->m_display == m_display;
}

NSUInteger NSScreen::hash() const
{
    // Equal screens share a display id, so they hash alike.
    return m_display;
}
