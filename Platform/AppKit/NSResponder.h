// NSResponder: a link of the responder chain and the receiver of events.
// Every event method passes the event on to the next responder; at the end
// of the chain a key down beeps (noResponderFor:) and anything else is
// dropped. tryToPerform walks the chain by selector name.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

class NSEvent;
class NSMenu;

class NSResponder : public NSObject {
    NS_DECLARE_CLASS(NSResponder, NSObject)
public:
    NSResponder();

    // Not retained.
    NSResponder* nextResponder() const { return m_nextResponder; }
    virtual void setNextResponder(NSResponder* responder) { m_nextResponder = responder; }

    // The first object from the receiver up the chain that answers the
    // action performs it with the object; NO when none does. NSWindow and
    // NSApplication also try their delegates when their chain does not answer.
    virtual BOOL tryToPerform(SEL action, id object);

    virtual BOOL acceptsFirstResponder() const { return NO; }
    virtual BOOL becomeFirstResponder() { return YES; }
    virtual BOOL resignFirstResponder() { return YES; }

    virtual void mouseDown(NSEvent* event);
    virtual void mouseUp(NSEvent* event);
    virtual void mouseDragged(NSEvent* event);
    virtual void mouseMoved(NSEvent* event);
    virtual void mouseEntered(NSEvent* event);
    virtual void mouseExited(NSEvent* event);
    virtual void rightMouseDown(NSEvent* event);
    virtual void rightMouseUp(NSEvent* event);
    virtual void rightMouseDragged(NSEvent* event);
    virtual void otherMouseDown(NSEvent* event);
    virtual void otherMouseUp(NSEvent* event);
    virtual void otherMouseDragged(NSEvent* event);
    virtual void scrollWheel(NSEvent* event);
    virtual void keyDown(NSEvent* event);
    virtual void keyUp(NSEvent* event);
    virtual void flagsChanged(NSEvent* event);
    virtual void cursorUpdate(NSEvent* event);
    // The end of the chain: beeps for "keyDown:", nothing else.
    virtual void noResponderFor(SEL eventSelector);

    // Retained.
    virtual NSMenu* menu() const { return m_menu; }
    virtual void setMenu(NSMenu* menu);

protected:
    ~NSResponder() override;
    // tryToPerform for objects with a delegate: the receiver, its chain, then
    // the delegate.
    BOOL tryToPerformWithDelegate(SEL action, id object, id delegate);

private:
    NSResponder* m_nextResponder = nullptr;
    NSMenu* m_menu = nullptr;
};
