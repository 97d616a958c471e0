/*
 * Carries a name, an object and a user-info dictionary, and releases in dealloc what the
 * constructor copied or retained. One way of making it retains the object and autoreleases the
 * result; the other stores a bare pointer and returns +1. m_ownsObject records which was used, so
 * dealloc knows whether the object is its to release.
 */
#include "Platform/Foundation/NSNotification.h"

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/NSString.h"

NS_DEFINE_CLASS(NSNotification, NSObject)

NSNotification::NSNotification(const NSString* name, id object, bool retainObject, const NSDictionary* userInfo)
    : m_name(name ? name->copy() : nullptr),
      m_object(retainObject ? NSRetain(object) : object),
      m_ownsObject(retainObject && object),
      m_userInfo(const_cast<NSDictionary*>(NSRetain(userInfo)))
{
}

NSNotification* NSNotification::notificationWithName(const NSString* name, id object)
{
    return notificationWithName(name, object, nullptr);
}

NSNotification* NSNotification::notificationWithName(const NSString* name, id object, const NSDictionary* userInfo)
{
    return NSAutorelease(new NSNotification(name, object, true, userInfo));
}

NSNotification* NSNotification::createWithUnretainedObject(const NSString* name, const void* object,
                                                           const NSDictionary* userInfo)
{
    // The pointer may not be an NSObject at all; the cast only fits the field's type, and false
    // keeps NSRetain and NSRelease away from it.
    return new NSNotification(name, static_cast<id>(const_cast<void*>(object)), false, userInfo);
}

NSString* NSNotification::copyDescription() const
{
    return NSRetain(NSString::stringWithFormat("NSNotification %@ object %p userInfo %@", m_name,
                                               static_cast<const void*>(m_object), m_userInfo));
}

void NSNotification::dealloc()
{
    NSRelease(m_name);
    if (m_ownsObject)
        NSRelease(m_object);
    NSRelease(m_userInfo);
    NSObject::dealloc();
}
