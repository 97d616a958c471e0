/*
 * Passes actions and events along a linked chain of responders. Actions stop at the first object
 * that responds to the selector; events move on through virtual calls until an override handles
 * them or the chain ends. The links are plain pointers, while the menu is a counted reference.
 */
#include "Platform/AppKit/NSResponder.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"

NS_DEFINE_CLASS(NSResponder, NSObject)

NSResponder::NSResponder() = default;

// Only the menu is released; the next responder is not retained, so it is not touched.
NSResponder::~NSResponder()
{
    NSRelease(m_menu);
}

BOOL NSResponder::tryToPerform(SEL action, id object)
{
    if (!action)
        return NO;
    if (respondsToSelector(action)) {
        performSelector(action, object);
        return YES;
    }
    // The call is virtual, so a responder further up that overrides it can bring in its own
    // delegate.
    return m_nextResponder ? m_nextResponder->tryToPerform(action, object) : NO;
}

// Repeats the receiver's own test instead of calling tryToPerform on itself, since an override of
// tryToPerform that calls this would never end. The delegate comes last, after the whole chain has
// declined.
BOOL NSResponder::tryToPerformWithDelegate(SEL action, id object, id delegate)
{
    if (!action)
        return NO;
    if (respondsToSelector(action)) {
        performSelector(action, object);
        return YES;
    }
    if (m_nextResponder && m_nextResponder->tryToPerform(action, object))
        return YES;
    if (delegate && delegate->respondsToSelector(action)) {
        delegate->performSelector(action, object);
        return YES;
    }
    return NO;
}

void NSResponder::setMenu(NSMenu* menu)
{
    // Retained before the old one is released, so setting the same menu again cannot free it in
    // between.
    NSRetain(menu);
    NSRelease(m_menu);
    m_menu = menu;
}

void NSResponder::noResponderFor(SEL eventSelector)
{
    static const SEL kKeyDown = sel_registerName("keyDown:");
    if (eventSelector == kKeyDown)
        NSBeep();
}

// Each event goes on up the chain; the end of the chain gets noResponderFor.
#define NS_PASS_ON(method, selector)                                                                                   \
    void NSResponder::method(NSEvent* event)                                                                           \
    {                                                                                                                  \
        if (m_nextResponder)                                                                                           \
            m_nextResponder->method(event);                                                                            \
        else                                                                                                           \
            noResponderFor(sel_registerName(selector));                                                                \
    }

// An override ends the event's journey unless it calls the base method. If A links to B and
// neither overrides the method, noResponderFor is called on B, the last link, not on A where the
// event began.
NS_PASS_ON(mouseDown, "mouseDown:")
NS_PASS_ON(mouseUp, "mouseUp:")
NS_PASS_ON(mouseDragged, "mouseDragged:")
NS_PASS_ON(mouseMoved, "mouseMoved:")
NS_PASS_ON(mouseEntered, "mouseEntered:")
NS_PASS_ON(mouseExited, "mouseExited:")
NS_PASS_ON(rightMouseDown, "rightMouseDown:")
NS_PASS_ON(rightMouseUp, "rightMouseUp:")
NS_PASS_ON(rightMouseDragged, "rightMouseDragged:")
NS_PASS_ON(otherMouseDown, "otherMouseDown:")
NS_PASS_ON(otherMouseUp, "otherMouseUp:")
NS_PASS_ON(otherMouseDragged, "otherMouseDragged:")
NS_PASS_ON(scrollWheel, "scrollWheel:")
NS_PASS_ON(keyDown, "keyDown:")
NS_PASS_ON(keyUp, "keyUp:")
NS_PASS_ON(flagsChanged, "flagsChanged:")
NS_PASS_ON(cursorUpdate, "cursorUpdate:")

#undef NS_PASS_ON
