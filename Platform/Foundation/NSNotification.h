// NSNotification: a name, an object and a user-info dictionary, handed to the
// observers of NSNotificationCenter.h.
#pragma once

#include "Platform/CoreFoundation/NSObject.h"

class NSDictionary;

class NSNotification : public NSObject {
    NS_DECLARE_CLASS(NSNotification, NSObject)
public:
    // Autoreleased. The name is copied; the object and the user info are retained.
    static NSNotification* notificationWithName(const NSString* name, id object);
    static NSNotification* notificationWithName(const NSString* name, id object, const NSDictionary* userInfo);
    // +1. For notifications posted through the CF calls, whose object is any
    // pointer: it is carried, not retained.
    static NSNotification* createWithUnretainedObject(const NSString* name, const void* object,
                                                      const NSDictionary* userInfo);

    NSString* name() const { return m_name; }
    id object() const { return m_object; }
    NSDictionary* userInfo() const { return m_userInfo; }

    NSString* copyDescription() const override;

protected:
    void dealloc() override;

private:
    friend class NSNotificationCenter;
    NSNotification(const NSString* name, id object, bool retainObject, const NSDictionary* userInfo);

    NSString* m_name;
    id m_object;
    bool m_ownsObject;
    NSDictionary* m_userInfo;
};
