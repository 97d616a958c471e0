/*
 * Builds and runs a panel that slides in and out at a screen edge and shows the script list. The
 * factory nests the parts: a slide controller around a transparent window, the background as that
 * window's content view, the list's view inside the background. The window and background are
 * looked up through the slide controller each time, so without one the calls that need them do
 * nothing. Changes of edge, width or screen layout all end in the same repositioning step, which
 * refits the height before placing the window.
 */
#include "Application/ScriptDrawer.h"

#include "Application/DrawerBackgroundView.h"
#include "Application/ScriptTableController.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSImage.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSNib.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/CoreFoundation/NSNumber.h"
#include "Platform/CoreGraphics/CGWindowLevel.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Units/Cocoa/Application.h"
#include "Units/Cocoa/Controls/NSTransparentWindow.h"
#include "Units/Cocoa/Controls/USlideWindowController.h"
#include "Units/Cocoa/NSColorUtilities.h"

// The notification centre calls back by selector, so this name must match the one the constructor
// registers.
NS_DEFINE_CLASS(TScriptDrawer, NSObject, NS_METHOD(TScriptDrawer, "screenParametersChanged:", screenParametersChanged))

NS_NIB_CLASS(TScriptDrawer,
             {"TScriptDrawer",
              [](const NSDictionary* properties) -> id {
                  // A width that is absent or not a number falls back to kDefaultWidth; the edge
                  // comes from the preferences, not from the interface file.
                  auto* width = properties ? dynamic_cast<NSNumber*>(properties->objectForKey("width"_ns)) : nullptr;
                  return TScriptDrawer::slidingDrawerForEdge(TApplication::Prefs()->GetIntegerValue("scriptDrawerEdge"),
                                                             width ? width->integerValue()
                                                                   : TScriptDrawer::kDefaultWidth);
              },
              {{"width", NSNibValueKind::Number, [](id, id) {}}}});

namespace {

// The main screen's height below its menu bar, when the desktop has one.
CGFloat mainScreenHeight()
{
    // With a 900-point screen and a 24-point menu bar this gives 876; with no screen it gives 0.
    NSScreen* screen = NSScreen::mainScreen();
    return screen ? screen->frame().size.height - NSMenu::menuBarHeight() : 0;
}

// The background the preferences give: an image file, else a colour.
void applyBackgroundPreferences(TDrawerBackgroundView* view)
{
    TPreferenceHandler* prefs = TApplication::Prefs();
    // A stored image value rules out the colour, even when it is not a string or its image does
    // not load.
    if (CFTypeRef stored = prefs->GetTypeValue("scriptDrawerBackgroundImage")) {
        auto* path = dynamic_cast<const NSString*>(static_cast<const NSObject*>(stored));
        // An image that cannot be read leaves the drawer clear.
        if (NSImage* image = path ? NSImage::imageWithContentsOfFile(path) : nullptr)
            view->setBackgroundImage(image);
        // The stored value is owned here, so it is released whether or not an image came of it.
        CFRelease(stored);
    } else if (prefs->ContainsValue("scriptDrawerBackgroundColor")) {
        view->setBackgroundColor(ColorUtilities::colorWithCGRGB(prefs->GetColorValue("scriptDrawerBackgroundColor")));
    }
}

}   // namespace

TScriptDrawer::TScriptDrawer()
{
    NSNotificationCenter::defaultCenter()->addObserver(this, sel_registerName("screenParametersChanged:"),
                                                       NSApplicationDidChangeScreenParametersNotification, nullptr);
}

TScriptDrawer::~TScriptDrawer()
{
    // The observer goes first, so no screen change can call into a half-destroyed drawer.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (m_slideWindow) {
        m_slideWindow->invalidateTimer();
        // The background holds its slide window: let go of each other.
        if (TDrawerBackgroundView* view = backgroundView())
            view->setSlideWindow(nullptr);
        // The delegate is the list controller, released last below; the slide window must not keep
        // pointing at it.
        m_slideWindow->setDelegate(nullptr);
        if (NSWindow* own = window())
            own->orderOut(nullptr);
        m_slideWindow->release();
    }
    NSRelease(m_tableController);
}

// The caller owns the drawer returned.
TScriptDrawer* TScriptDrawer::slidingDrawerForEdge(NSInteger edge, NSInteger width)
{
    auto* drawer = new TScriptDrawer;

    auto* list = new TScriptTableController;
    NSView* listView = list->view();
    // The list's own spacing stands unless the user chose one.
    if (TApplication::Prefs()->ContainsValue("scriptDrawerRowSpacing"))
        list->setRowSpacing(TApplication::Prefs()->GetIntegerValue("scriptDrawerRowSpacing"));
    // The drawer takes over the reference from new without another retain; the destructor gives it
    // up.
    drawer->m_tableController = list;

    auto* background = new TDrawerBackgroundView(NSZeroRect);
    applyBackgroundPreferences(background);

    NSTransparentWindow* window = NSTransparentWindow::windowOfSize(NSMakeSize(CGFloat(width), mainScreenHeight()));
    window->setContentView(background);
    window->setLevel(CGWindowLevelForKey(kCGUtilityWindowLevelKey) - 1);
    // Closing must leave the window alive, since open() shows the same one again.
    window->setReleasedWhenClosed(NO);

    auto* slide = new NSSlideWindowController(window);
    slide->setExposedEdge(float(background->shadowWidth()));
    slide->setSlideEdge(SInt32(edge));
    slide->setDelegate(list);
    // Parked at its own edge from the start, not at the left one.
    slide->reposition();
    drawer->m_slideWindow = slide;
    background->setSlideWindow(slide);

    if (listView) {
        listView->setFrame(background->contentFrame());
        listView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
        background->addSubview(listView);
        list->updateHint();
    }
    // The window keeps its content view, so the reference from new is no longer needed.
    background->release();
    return drawer;
}

NSWindow* TScriptDrawer::window() const
{
    return m_slideWindow ? m_slideWindow->window() : nullptr;
}

TDrawerBackgroundView* TScriptDrawer::backgroundView() const
{
    NSWindow* own = window();
    return own ? dynamic_cast<TDrawerBackgroundView*>(own->contentView()) : nullptr;
}

NSArray* TScriptDrawer::scriptData()
{
    return m_tableController ? m_tableController->scriptData() : nullptr;
}

void TScriptDrawer::open()
{
    if (!m_slideWindow)
        return;
    reposition();
    m_slideWindow->showWindow(nullptr);
}

void TScriptDrawer::close()
{
    if (m_slideWindow)
        m_slideWindow->close();
}

void TScriptDrawer::setEdge(NSInteger edge)
{
    if (!m_slideWindow)
        return;
    // Slides in while the old edge is still set; the new edge applies only afterwards.
    m_slideWindow->slideIn();
    m_slideWindow->setSlideEdge(SInt32(edge));
    if (NSView* view = backgroundView())
        view->setNeedsDisplay(YES);
    reposition();
}

void TScriptDrawer::setWidth(NSInteger width)
{
    NSWindow* own = window();
    if (!own)
        return;
    // Only the width changes here, not the origin: at x 1240 on a 1440-point screen, growing from
    // 200 to 300 would reach 1540 until the window is placed again.
    NSRect frame = own->frame();
    frame.size.width = CGFloat(width);
    own->setFrame(frame, YES);
    reposition();
}

void TScriptDrawer::setRowSpacing(NSInteger spacing)
{
    if (m_tableController)
        m_tableController->setRowSpacing(spacing);
}

void TScriptDrawer::setBackgroundTransparency(float value)
{
    if (TDrawerBackgroundView* view = backgroundView()) {
        view->setBackgroundTransparency(value);
        view->setNeedsDisplay(YES);
    }
}

void TScriptDrawer::reposition()
{
    NSWindow* own = window();
    if (!own)
        return;
    NSRect frame = own->frame();
    // The height is refitted even during a slide; only the placement is left to the slide.
    frame.size.height = mainScreenHeight();
    own->setFrame(frame, YES);
    // Parked or out at its edge for the new size, unless a slide is moving it.
    if (!m_slideWindow->isAnimating())
        m_slideWindow->reposition();
}

void TScriptDrawer::screenParametersChanged(NSNotification*)
{
    reposition();
}
