// The portable part of the application object: launch, termination,
// activation notifications and action dispatch. The Qt side (the
// QApplication, activation changes, screens) is in Qt/NSApplicationQt.cpp.
#include "Platform/AppKit/NSApplication.h"

#include "Platform/AppKit/ArrayOf.h"
#include "Platform/AppKit/NSApplicationImpl.h"
#include "Platform/AppKit/NSDocument.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/NSWindowController.h"
#include "Platform/AppKit/SessionInstance.h"
#include "Platform/Carbon/LaunchServices.h"
#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/NSAutoreleasePool.h"
#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/CoreGraphics/CGEventSource.h"
#include "Platform/Foundation/NSNotification.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <string>
#include <vector>

NSString* const NSApplicationWillFinishLaunchingNotification = "NSApplicationWillFinishLaunchingNotification"_ns;
NSString* const NSApplicationDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification"_ns;
NSString* const NSApplicationWillBecomeActiveNotification = "NSApplicationWillBecomeActiveNotification"_ns;
NSString* const NSApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification"_ns;
NSString* const NSApplicationWillResignActiveNotification = "NSApplicationWillResignActiveNotification"_ns;
NSString* const NSApplicationDidResignActiveNotification = "NSApplicationDidResignActiveNotification"_ns;
NSString* const NSApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification"_ns;
NSString* const NSApplicationDidChangeScreenParametersNotification =
    "NSApplicationDidChangeScreenParametersNotification"_ns;
NSString* const NSApplicationDidHideNotification = "NSApplicationDidHideNotification"_ns;
NSString* const NSApplicationDidUnhideNotification = "NSApplicationDidUnhideNotification"_ns;

NSApplication* NSApp = nullptr;

namespace {

// Every window that exists, oldest first (not retained).
std::vector<NSWindow*>& allWindows()
{
    // The vector is never freed, so a window destroyed during static destruction can still take
    // itself out of it.
    static auto* windows = new std::vector<NSWindow*>;
    return *windows;
}

}   // namespace

// One notification object, carrying the application as its object, serves both the delegate and
// the observers. A delegate without the method is skipped, and the notification is posted all the
// same.
void NSApplication::tellDelegate(const char* selector, NSString* notificationName)
{
    NSNotification* notification = NSNotification::notificationWithName(notificationName, this);
    const SEL sel = sel_registerName(selector);
    if (m_delegate && m_delegate->respondsToSelector(sel))
        m_delegate->performSelector(sel, notification);
    NSNotificationCenter::defaultCenter()->postNotification(notification);
}

void NSApplication::finishLaunching()
{
    if (m_launched)
        return;
    // Set before anything is sent, so a delegate that calls finishLaunching or run from a launch
    // message does not start the launch messages again.
    m_launched = true;
    // Before the loop runs, no pass pool holds what the launch autoreleases.
    NSAutoreleaseScope pool;
    tellDelegate("applicationWillFinishLaunching:", NSApplicationWillFinishLaunchingNotification);
    tellDelegate("applicationDidFinishLaunching:", NSApplicationDidFinishLaunchingNotification);
    // Files of the command line and of later starts come after the launch.
    SessionInstanceDetail::applicationDidLaunch();
}

void NSApplication::run()
{
    finishLaunching();
    // A launch message may already have led to terminate:. The quit has then been carried out in
    // full, and entering the loop now would leave the program running after it.
    if (m_terminated)
        return;
    m_impl->running = true;
    CFRunLoopRun();
    m_impl->running = false;
}

void NSApplication::stop(id)
{
    // Names the main loop explicitly instead of the caller's current one. The running flag is not
    // touched here; run clears it once CFRunLoopRun has returned.
    CFRunLoopStop(CFRunLoopGetMain());
}

void NSApplication::terminate(id)
{
    static const SEL kShould = sel_registerName("applicationShouldTerminate:");
    NSApplicationTerminateReply reply = NSTerminateNow;
    // performSelector answers an id, so the delegate's reply travels as the pointer's bits:
    // NSTerminateLater arrives as a pointer of value 2, and a nil answer reads as
    // NSTerminateCancel, which is 0. A delegate without the method leaves the reply at
    // NSTerminateNow.
    if (m_delegate && m_delegate->respondsToSelector(kShould))
        reply = static_cast<NSApplicationTerminateReply>(
            reinterpret_cast<intptr_t>(m_delegate->performSelector(kShould, this)));
    if (reply == NSTerminateCancel)
        return;
    if (reply == NSTerminateLater) {
        // The loop keeps running meanwhile; only replyToApplicationShouldTerminate can take this
        // pending quit further.
        m_awaitingTerminateReply = true;
        return;
    }
    finishTermination();
}

void NSApplication::replyToApplicationShouldTerminate(BOOL shouldTerminate)
{
    // A reply nobody is waiting for is ignored. The flag is cleared before the quit goes on, so
    // one NSTerminateLater accepts one reply, and a NO simply leaves the application running.
    if (!m_awaitingTerminateReply)
        return;
    m_awaitingTerminateReply = false;
    if (shouldTerminate)
        finishTermination();
}

void NSApplication::finishTermination()
{
    if (m_terminated)
        return;
    // Set before the delegate is told, so a terminate: sent from applicationWillTerminate: stops
    // at the check above, and the will-terminate message goes out once.
    m_terminated = true;
    tellDelegate("applicationWillTerminate:", NSApplicationWillTerminateNotification);
    // A quit that comes while a menu is open (a logout's signal) ends the
    // menu's own loop too, or the program would wait for the menu to close.
    NSMenu::cancelAllTracking();
    stop(this);
}

// The flag changes between the two messages: isActive() still answers the old state during the
// "will" message and the new one during the "did" message. A call that changes nothing sends
// nothing.
void NSApplication::setActive(bool active)
{
    if (active == m_active)
        return;
    if (active) {
        tellDelegate("applicationWillBecomeActive:", NSApplicationWillBecomeActiveNotification);
        m_active = true;
        tellDelegate("applicationDidBecomeActive:", NSApplicationDidBecomeActiveNotification);
    } else {
        tellDelegate("applicationWillResignActive:", NSApplicationWillResignActiveNotification);
        m_active = false;
        tellDelegate("applicationDidResignActive:", NSApplicationDidResignActiveNotification);
    }
}

void NSApplication::screensChanged()
{
    tellDelegate("applicationDidChangeScreenParameters:", NSApplicationDidChangeScreenParametersNotification);
}

void NSApplication::resetForTesting()
{
    // Only the launch and quit flags are cleared; the delegate, the windows, the main menu and the
    // active and hidden states stay as they are.
    m_launched = false;
    m_terminated = false;
    m_awaitingTerminateReply = false;
}

BOOL NSApplication::setActivationPolicy(NSApplicationActivationPolicy policy)
{
    m_policy = policy;
    return YES;
}

// --- Events and actions

void NSApplication::sendEvent(NSEvent* event)
{
    if (!event)
        return;
    // Application-defined and periodic events come from the program or a timer, so they are not
    // noted as input.
    if (event->type() != NSEventTypeApplicationDefined && event->type() != NSEventTypePeriodic)
        CGEventSourceDetail::noteInputEvent();
    // Dispatching can nest, as when a handler runs a modal loop that sends further events. The
    // outer event is put back afterwards, and the retain keeps this one alive even if its handler
    // lets go of it.
    NSEvent* previous = m_currentEvent;
    m_currentEvent = NSRetain(event);
    if (NSWindow* window = event->window())
        window->sendEvent(event);
    m_currentEvent = previous;
    NSRelease(event);
}

namespace {

// The search includes the start itself, and a nil start answers nil.
id chainTarget(NSResponder* start, SEL action)
{
    for (NSResponder* responder = start; responder; responder = responder->nextResponder())
        if (responder->respondsToSelector(action))
            return responder;
    return nullptr;
}

// As on the platform, a window controller passes what its chain does not
// take to its document (saveDocument:, saveDocumentAs:, revertDocumentToSaved:).
id documentTarget(NSWindow* window, SEL action)
{
    NSWindowController* controller = window ? window->windowController() : nullptr;
    NSDocument* document = controller ? controller->document() : nullptr;
    return document && document->respondsToSelector(action) ? document : nullptr;
}

// Searches one window from the most specific object outwards: the responder chain, the window, its
// delegate, then its controller's document. A nil window answers nil, so callers can pass the key
// or main window unchecked.
id windowTarget(NSWindow* window, SEL action)
{
    if (!window)
        return nullptr;
    // With no first responder the chain starts at the window itself.
    NSResponder* first = window->firstResponder() ? window->firstResponder() : window;
    if (id target = chainTarget(first, action))
        return target;
    // The window itself (when its chain did not pass it), then its delegate.
    if (window->respondsToSelector(action))
        return window;
    id delegate = window->delegate();
    if (delegate && delegate->respondsToSelector(action))
        return delegate;
    return documentTarget(window, action);
}

}   // namespace

id NSApplication::targetForAction(SEL action, id target, id) const
{
    if (!action)
        return nullptr;
    // An explicit target is never replaced. If it does not answer the action the result is nil,
    // and sendAction then answers NO instead of trying the responder chain.
    if (target)
        return target->respondsToSelector(action) ? target : nullptr;
    if (id found = windowTarget(m_keyWindow, action))
        return found;
    // When one window is both key and main, it has just been searched and is not searched again.
    if (m_mainWindow != m_keyWindow)
        if (id found = windowTarget(m_mainWindow, action))
            return found;
    if (respondsToSelector(action))
        return const_cast<NSApplication*>(this);
    return m_delegate && m_delegate->respondsToSelector(action) ? m_delegate : nullptr;
}

id NSApplication::targetForAction(SEL action, NSResponder* start) const
{
    if (!action)
        return nullptr;
    if (id found = chainTarget(start, action))
        return found;
    // The start can be the window itself or a view inside one. Any other responder has no window
    // to consult here and goes straight to the general search.
    NSWindow* window = dynamic_cast<NSWindow*>(start);
    if (!window)
        if (auto* view = dynamic_cast<NSView*>(start))
            window = view->window();
    if (window) {
        id delegate = window->delegate();
        if (delegate && delegate->respondsToSelector(action))
            return delegate;
        if (id document = documentTarget(window, action))
            return document;
    }
    // Nothing near the start took the action, so the usual search runs from the key window. An
    // action chosen in a view's menu can therefore still reach the application or its delegate.
    return targetForAction(action, nullptr, nullptr);
}

BOOL NSApplication::sendAction(SEL action, id target, id sender)
{
    id receiver = targetForAction(action, target, sender);
    if (!receiver)
        return NO;
    // YES means only that the action was sent; what the method answered is dropped.
    receiver->performSelector(action, sender);
    return YES;
}

BOOL NSApplication::tryToPerform(SEL action, id object)
{
    // The chain first, then the delegate, as actions are sent.
    return tryToPerformWithDelegate(action, object, m_delegate);
}

// --- Windows

void NSApplication::windowCreated(NSWindow* window)
{
    allWindows().push_back(window);
}

void NSApplication::windowDestroyed(NSWindow* window)
{
    auto& windows = allWindows();
    // These window pointers are not retained, so each place that holds one must forget the window
    // here, or later searches and actions would use a destroyed object.
    std::erase(windows, window);
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
    if (m_mainWindow == window)
        m_mainWindow = nullptr;
    if (m_modalWindow == window)
        m_modalWindow = nullptr;
}

void NSApplication::setKeyWindow(NSWindow* window)
{
    m_keyWindow = window;
}

void NSApplication::setMainWindow(NSWindow* window)
{
    m_mainWindow = window;
}

NSArray* NSApplication::windows() const
{
    // A new array is filled on each call, so changing it does not affect the application's own
    // list.
    NSMutableArray* list = NSMutableArray::array();
    for (NSWindow* window : allWindows())
        list->addObject(window);
    return list;
}

NSWindow* NSApplication::windowWithWindowNumber(NSInteger number) const
{
    for (NSWindow* window : allWindows())
        if (window->windowNumber() == number)
            return window;
    return nullptr;
}

void NSApplication::setMainMenu(NSMenu* menu)
{
    // Retain comes before release, so setting the menu that is already the main one cannot destroy
    // it.
    NSRetain(menu);
    NSRelease(m_mainMenu);
    m_mainMenu = menu;
}

void NSApplication::hide(id)
{
    if (m_hidden)
        return;
    m_hidden = true;
    for (NSWindow* window : allWindows())
        if (window->isVisible()) {
            window->orderOut(nullptr);
            // Only windows that were visible are noted, so unhide does not bring up ones that were
            // already out. Numbers are kept instead of pointers because a window may be destroyed
            // while the application is hidden; its number then finds nothing and is skipped.
            m_impl->hiddenWindows.push_back(window->windowNumber());
        }
    tellDelegate("applicationDidHide:", NSApplicationDidHideNotification);
}

void NSApplication::unhide(id)
{
    if (!m_hidden)
        return;
    m_hidden = false;
    for (NSInteger number : m_impl->hiddenWindows)
        if (NSWindow* window = windowWithWindowNumber(number))
            window->orderFront(nullptr);
    // Emptied so that the next hide starts a new list and does not bring back windows from this
    // one.
    m_impl->hiddenWindows.clear();
    tellDelegate("applicationDidUnhide:", NSApplicationDidUnhideNotification);
}

namespace NSApplicationDetail {

// Items opened with this application (Launch Services' open-documents
// event) go to the delegate: application:openFiles: with every path, else
// application:openFile: with each.
OSStatus openDocuments(EventHandlerCallRef, EventRef event, void*)
{
    CFArrayRef urls = nullptr;
    // The parameter is the array reference itself: its size is a pointer's.
    // NOLINTNEXTLINE(bugprone-sizeof-expression)
    if (GetEventParameter(event, kEventParamDirectObject, typeCFArrayRef, nullptr, sizeof urls, nullptr, &urls) !=
            noErr ||
        !urls || !NSApp)
        return eventNotHandledErr;
    NSMutableArray* paths = NSMutableArray::array();
    for (CFIndex i = 0; i < CFArrayGetCount(urls); ++i) {
        std::string path;
        const auto* url = static_cast<CFURLRef>(CFArrayGetValueAtIndex(urls, i));
        // An entry that is null or gives no file system path is left out: three entries of which
        // one has no path give the delegate two paths, in their original order.
        if (url && url->fileSystemPath(path))
            paths->addObject(NSString::stringWithUTF8String(path.c_str()));
    }
    id delegate = NSApp->delegate();
    static const SEL kOpenFiles = sel_registerName("application:openFiles:");
    static const SEL kOpenFile = sel_registerName("application:openFile:");
    // The two methods are alternatives: a delegate that has both gets one openFiles call and no
    // openFile calls. With neither, the event is reported as not handled.
    if (delegate && delegate->respondsToSelector(kOpenFiles))
        delegate->performSelector(kOpenFiles, NSApp, paths);
    else if (delegate && delegate->respondsToSelector(kOpenFile))
        for (NSString* path : arrayOf<NSString>(paths))
            delegate->performSelector(kOpenFile, NSApp, path);
    else
        return eventNotHandledErr;
    return noErr;
}

void listenForOpenDocuments()
{
    static const EventTypeSpec kTypes[] = {{kEventClassAppleEvent, kAEOpenDocuments}};
    static EventHandlerRef handler = nullptr;   // installed for the life of the process
    // The stored reference doubles as the "already installed" mark. Without this check a second
    // call would add another handler for the same event.
    if (!handler)
        InstallEventHandler(GetApplicationEventTarget(), openDocuments, 1, kTypes, nullptr, &handler);
}

}   // namespace NSApplicationDetail

int NSApplicationMain(int argc, char** argv)
{
    // The arguments must be stored first, because sharedApplication may make the QApplication,
    // which takes them when it is made.
    NSApplicationDetail::setArguments(argc, argv);
    NSApplication::sharedApplication()->run();
    return 0;
}
