/*
 * Puts Foundation's observer and posting calls on top of a CF notification centre, which holds the
 * registrations; this class keeps no list itself. A post by name builds an NSNotification and goes
 * through postNotification, which hands the CF centre the name, object and user info, plus the
 * notification itself. Each handler gets that last pointer back and passes it to the observer's
 * selector, or builds a notification when the pointer is null.
 */
#include "Platform/Foundation/NSNotificationCenter.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

NS_DEFINE_CLASS(NSNotificationCenter, NSObject)

NSNotificationCenter::NSNotificationCenter(CFNotificationCenterRef center) : m_center(center)
{
    makeImmortal();
}

NSNotificationCenter* NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter* center = new NSNotificationCenter(CFNotificationCenterGetLocalCenter());
    return center;
}

NSNotificationCenter* NSNotificationCenter::makeCenterOfItsOwn()
{
    return new NSNotificationCenter(CFNotificationCenterCreateLocalCenterOfItsOwn());
}

void NSNotificationCenter::addObserver(id observer, SEL selector, const NSString* name, id object)
{
    if (!observer || !selector)
        return;
    // The observer pointer is both the target of the call and the key that removeObserver later
    // passes to removeHandlers, so both must use the same pointer.
    CFNotificationCenterDetail::addHandler(
        m_center, observer, name, object,
        [observer, selector](CFNotificationName posted, const void* sender, CFDictionaryRef userInfo,
                             const void* notification) {
            // A CF post or one from the bus carries no NSNotification: make one
            // for the call (not autoreleased, as the poster may have no pool).
            auto* carried = static_cast<NSNotification*>(const_cast<void*>(notification));
            // Declared outside the branch so that a notification made here lives until
            // performSelector returns. It stays empty when the post carried its own, which the
            // poster holds.
            CFRef<const NSNotification*> made;
            if (!carried) {
                carried = NSNotification::createWithUnretainedObject(posted, sender, userInfo);
                made = CFRef<const NSNotification*>::adopt(carried);
            }
            observer->performSelector(selector, carried);
        });
}

void NSNotificationCenter::removeObserver(id observer)
{
    // Null for both name and object takes out every registration of this observer.
    CFNotificationCenterDetail::removeHandlers(m_center, observer, nullptr, nullptr);
}

void NSNotificationCenter::removeObserver(id observer, const NSString* name, id object)
{
    CFNotificationCenterDetail::removeHandlers(m_center, observer, name, object);
}

void NSNotificationCenter::postNotification(NSNotification* notification)
{
    if (!notification || !notification->name())
        return;
    // Checked before anything is delivered, so a refused post reaches no observer. A nil object
    // passes.
    if (m_center->kind() == CFNotificationCenter::Kind::Distributed && notification->object() &&
        !notification->object()->isKindOfClass(NSString::classObject()))
        NSException::raise(NSInvalidArgumentException, "a distributed notification's object must be a string");
    // Held for the post: an observer may drop the poster's last reference.
    auto held = CFRef<const NSNotification*>::retain(notification);
    CFNotificationCenterDetail::post(m_center, notification->name(), notification->object(), notification->userInfo(),
                                     notification);
}

void NSNotificationCenter::postNotificationName(const NSString* name, id object)
{
    postNotificationName(name, object, nullptr);
}

void NSNotificationCenter::postNotificationName(const NSString* name, id object, const NSDictionary* userInfo)
{
    if (!name)
        return;
    // Not autoreleased: a poster on a worker thread may have no pool.
    auto notification = CFRef<const NSNotification*>::adopt(new NSNotification(name, object, true, userInfo));
    // `notification` keeps its reference until the call returns, and delivery is synchronous, so
    // observers finish with it first. The cast only removes the const that CFRef's type adds.
    postNotification(const_cast<NSNotification*>(notification.get()));
}
