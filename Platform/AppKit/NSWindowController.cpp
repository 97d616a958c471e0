/*
 * Ties a window's lifetime to its controller and loads the window only when it is first asked for.
 * window() runs the load between two hooks, then applies the document's title and edited mark,
 * which setDocument() has to skip while there is no window. setWindow() keeps the retain and the
 * window's pointer back to its controller in step. A closing window reports through
 * windowWillCloseForController(), which ends the document or only leaves it.
 */
#include "Platform/AppKit/NSWindowController.h"

#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSWindow.h"

NS_DEFINE_CLASS(NSWindowController, NSResponder, NS_METHOD(NSWindowController, "setWindow:", setWindow),
                NS_METHOD(NSWindowController, "setDocument:", setDocument))

NSWindowController::NSWindowController(NSWindow* window)
{
    setWindow(window);
}

NSWindowController::NSWindowController(const NSString* windowNibName, id owner)
    : m_owner(owner ? owner : this),
      m_windowNibName(windowNibName ? windowNibName->copy() : nullptr)
{
}

NSWindowController* NSWindowController::initWithWindowNibPath(const NSString* windowNibPath, id owner)
{
    if (!windowNibPath)
        return nullptr;
    // The cast picks the window constructor; a bare nullptr would fit the nib name constructor
    // equally well.
    auto* controller = new NSWindowController(static_cast<NSWindow*>(nullptr));
    controller->m_owner = owner ? owner : controller;
    controller->m_windowNibPath = windowNibPath->copy();
    // "/a/Main.nib" gives "Main". loadWindow() does nothing without a name, so the path alone
    // would not be enough.
    controller->m_windowNibName = windowNibPath->lastPathComponent()->stringByDeletingPathExtension()->copy();
    return controller;
}

NSWindowController::~NSWindowController()
{
    NSRelease(m_windowNibName);
    NSRelease(m_windowNibPath);
    NSRelease(m_topLevelObjects);
    // The window may have passed to another controller, whose pointer must stay. This comes before
    // the release below, which may destroy the window.
    if (m_window && m_window->windowController() == this)
        m_window->setWindowController(nullptr);
    NSRelease(m_window);
}

NSWindow* NSWindowController::window()
{
    if (!m_window) {
        windowWillLoad();
        loadWindow();
        // loadWindow() may leave no window; then windowDidLoad() is not called, nullptr is
        // returned and the next call tries again.
        if (m_window) {
            windowDidLoad();
            if (m_document) {
                synchronizeWindowTitleWithDocumentName();
                setDocumentEdited(m_document->isDocumentEdited());
                if (m_windowNibName)
                    m_document->windowControllerDidLoadNib(this);
            }
        }
    }
    return m_window;
}

void NSWindowController::loadWindow()
{
    if (!m_windowNibName)
        return;
    NSArray* objects = nullptr;
    id owner = m_owner ? m_owner : this;
    if (m_windowNibPath ? NSBundleNibLoading::loadNibFile(m_windowNibPath, m_windowNibName, owner, &objects)
                        : NSBundleNibLoading::loadNibNamed(nullptr, m_windowNibName, owner, &objects)) {
        NSRelease(m_topLevelObjects);
        m_topLevelObjects = NSRetain(objects);
    }
}

void NSWindowController::setWindow(NSWindow* window)
{
    if (window == m_window)
        return;
    // Retained before the old window is released, so that letting go of the old one cannot take
    // the new one with it.
    NSRetain(window);
    if (m_window && m_window->windowController() == this)
        m_window->setWindowController(nullptr);
    NSRelease(m_window);
    m_window = window;
    if (m_window) {
        m_window->setWindowController(this);
        // A controlled window lives as long as its controller holds it.
        m_window->setReleasedWhenClosed(NO);
    }
}

void NSWindowController::showWindow(id)
{
    NSWindow* shown = window();
    if (!shown)
        return;
    if (shown->canBecomeKeyWindow())
        shown->makeKeyAndOrderFront(this);
    else
        shown->orderFront(this);
}

void NSWindowController::close()
{
    // Uses the field, not window(), so that closing never loads a window.
    if (m_window)
        m_window->close();
}

void NSWindowController::setDocument(NSDocument* document)
{
    m_document = document;
    if (m_document && m_window) {
        synchronizeWindowTitleWithDocumentName();
        setDocumentEdited(m_document->isDocumentEdited());
    }
}

void NSWindowController::synchronizeWindowTitleWithDocumentName()
{
    if (m_document && m_window)
        m_window->setTitle(windowTitleForDocumentDisplayName(m_document->displayName()));
}

void NSWindowController::setDocumentEdited(BOOL flag)
{
    if (m_window)
        m_window->setDocumentEdited(flag);
}

void NSWindowController::windowWillCloseForController()
{
    NSDocument* document = m_document;
    if (!document)
        return;
    // Closing the document lets go of this controller.
    NSRetain(this)->autorelease();
    // m_document is not retained, so this keeps the document alive through the calls below.
    NSRetain(document)->autorelease();
    // With two controllers and the flag off, the first to close only leaves the document; the
    // second then finds a count of 1 and closes it.
    if (m_shouldCloseDocument || document->windowControllers()->count() <= 1)
        document->close();
    else
        document->removeWindowController(this);
}
