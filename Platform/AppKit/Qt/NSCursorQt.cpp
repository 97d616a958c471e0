/*
 * Implements the cursor calls on Qt with two mechanisms. A plain set puts the shape on the widget
 * of each application window, while push and hide use Qt's stack of override cursors, which win
 * over widget cursors. The list of pushed cursors runs parallel to that stack, so each push needs
 * its popCursor, and hide calls are counted so that they nest. Without a GUI application the
 * bookkeeping still runs but Qt is left alone.
 */
#include "Platform/AppKit/NSCursor.h"

#include "Platform/AppKit/ArrayOf.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/Qt/AppKitQt.h"
#include "Platform/AppKit/Qt/NSWindowQt.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include <vector>

NS_DEFINE_CLASS(NSCursor, NSObject)

namespace {

NSCursor* g_current = nullptr;   // not retained: the shared cursors live forever, others are retained by set
// Allocated once and never deleted, so the list stays usable while static objects are destroyed at
// exit.
std::vector<NSCursor*>& pushed()
{
    static auto* stack = new std::vector<NSCursor*>;
    return *stack;
}
int g_hidden = 0;

bool haveGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Shows the cursor over every window of this application.
void showEverywhere(NSCursor* cursor)
{
    // Before the application object exists there are no windows to change; set has still recorded
    // the cursor.
    if (!NSApp)
        return;
    const QCursor shape = AppKitQt::toQCursor(cursor);
    for (NSWindow* window : arrayOf<NSWindow>(NSApp->windows()))
        window->impl()->widget->setCursor(shape);
}

}   // namespace

NSCursor::NSCursor(NSImage* image, NSPoint hotSpot) : m_image(NSRetain(image)), m_hotSpot(hotSpot) {}

NSCursor::NSCursor(int shape) : m_shape(shape)
{
    makeImmortal();
}

NSCursor::~NSCursor()
{
    NSRelease(m_image);
}

// Each shared cursor is created on its first call and then kept. Names with the same shape, such
// as resizeLeftCursor and resizeRightCursor, still give different objects.
#define NS_SHARED_CURSOR(name, shape)                                                                                  \
    NSCursor* NSCursor::name()                                                                                         \
    {                                                                                                                  \
        static NSCursor* const kCursor = new NSCursor(shape);                                                          \
        return kCursor;                                                                                                \
    }

NS_SHARED_CURSOR(arrowCursor, Qt::ArrowCursor)
NS_SHARED_CURSOR(IBeamCursor, Qt::IBeamCursor)
NS_SHARED_CURSOR(pointingHandCursor, Qt::PointingHandCursor)
NS_SHARED_CURSOR(closedHandCursor, Qt::ClosedHandCursor)
NS_SHARED_CURSOR(openHandCursor, Qt::OpenHandCursor)
NS_SHARED_CURSOR(resizeLeftCursor, Qt::SizeHorCursor)
NS_SHARED_CURSOR(resizeRightCursor, Qt::SizeHorCursor)
NS_SHARED_CURSOR(resizeLeftRightCursor, Qt::SizeHorCursor)
NS_SHARED_CURSOR(resizeUpCursor, Qt::SizeVerCursor)
NS_SHARED_CURSOR(resizeDownCursor, Qt::SizeVerCursor)
NS_SHARED_CURSOR(resizeUpDownCursor, Qt::SizeVerCursor)
NS_SHARED_CURSOR(crosshairCursor, Qt::CrossCursor)
NS_SHARED_CURSOR(operationNotAllowedCursor, Qt::ForbiddenCursor)
NS_SHARED_CURSOR(dragCopyCursor, Qt::DragCopyCursor)
NS_SHARED_CURSOR(dragLinkCursor, Qt::DragLinkCursor)
NS_SHARED_CURSOR(contextualMenuCursor, Qt::ArrowCursor)
NS_SHARED_CURSOR(disappearingItemCursor, Qt::ForbiddenCursor)

#undef NS_SHARED_CURSOR

NSCursor* NSCursor::currentCursor()
{
    // The last pushed cursor comes first, then the last one set, then the arrow.
    if (!pushed().empty())
        return pushed().back();
    return g_current ? g_current : arrowCursor();
}

void NSCursor::set()
{
    // Retained before the release, since the cursor being set may already be the current one.
    NSRetain(this);
    NSRelease(g_current);
    g_current = this;
    // An override hides the widgets' cursors, so while something is pushed the top override is
    // changed instead.
    if (pushed().empty())
        showEverywhere(this);
    else if (haveGui())
        QGuiApplication::changeOverrideCursor(AppKitQt::toQCursor(this));
}

void NSCursor::push()
{
    pushed().push_back(NSRetain(this));
    if (haveGui())
        QGuiApplication::setOverrideCursor(AppKitQt::toQCursor(this));
}

void NSCursor::popCursor()
{
    // A pop without a push is ignored, which keeps Qt's override stack from losing an entry that
    // was not ours.
    if (pushed().empty())
        return;
    NSRelease(pushed().back());
    pushed().pop_back();
    if (haveGui())
        QGuiApplication::restoreOverrideCursor();
}

void NSCursor::hide()
{
    // Only the step from 0 to 1 adds the blank override. After two hides the first unhide leaves 1
    // and changes nothing; the second reaches 0 and restores the cursor.
    if (g_hidden++ == 0 && haveGui())
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

void NSCursor::unhide()
{
    // The count stops at 0, so a surplus unhide does not cancel a later hide.
    if (g_hidden > 0 && --g_hidden == 0 && haveGui())
        QGuiApplication::restoreOverrideCursor();
}

void NSCursor::setHiddenUntilMouseMoves(BOOL flag)
{
    // X11 has no such mode; hiding until the next move would need a
    // pointer watch of its own, so the cursor stays.
    (void)flag;
}
