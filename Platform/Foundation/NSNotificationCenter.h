// NSNotificationCenter: Foundation's face of the process-local notification
// centre. defaultCenter is CFNotificationCenterGetLocalCenter's centre, so CF
// and Foundation observers see each other's posts; delivery is synchronous on
// the posting thread (CFNotificationCenter.h gives the rules for observers
// added or removed during a post).
#pragma once

#include "Platform/CoreFoundation/CFNotificationCenter.h"
#include "Platform/Foundation/NSNotification.h"

class NSNotificationCenter : public NSObject {
    NS_DECLARE_CLASS(NSNotificationCenter, NSObject)
public:
    static NSNotificationCenter* defaultCenter();
    // Not a platform call: a centre apart from the default one (immortal),
    // as a framework keeps its own (the workspace's).
    static NSNotificationCenter* makeCenterOfItsOwn();

    // The observer is not retained: it removes itself before it goes. The
    // selector (registered by the observer's class) receives the
    // NSNotification. A nil name observes every name, a nil object every object.
    void addObserver(id observer, SEL selector, const NSString* name, id object);
    void removeObserver(id observer);
    // nil name: every name; nil object: every object.
    void removeObserver(id observer, const NSString* name, id object);

    void postNotification(NSNotification* notification);
    void postNotificationName(const NSString* name, id object);
    void postNotificationName(const NSString* name, id object, const NSDictionary* userInfo);

    // The CF centre behind this one.
    CFNotificationCenterRef cfCenter() const { return m_center; }

protected:
    explicit NSNotificationCenter(CFNotificationCenterRef center);

private:
    CFNotificationCenterRef m_center;
};
