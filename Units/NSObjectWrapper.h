// NSObjectWrapper: a TObject carried where Cocoa expects an NSObject (a
// collection, a notification's user information, a copy or a coder), part of
// the TObjectUnit module. A wrapper holds one retain of its TObject (or none
// when it wraps nil) from its making to its dealloc.
//
// The coded form is the object's process-local handle (TObject::
// GetObjectHandle), a 64-bit integer under "wrappedObject": it carries no copy
// of the object, and decoding it gives the live object it names, or a wrapper
// without an object when the object has gone or the handle comes from another
// process or anywhere else.
//
// Main thread only, like every TObject.
#pragma once

#include "Platform/CoreFoundation/NSDictionary.h"
#include "Platform/CoreFoundation/ShortString.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSNotification.h"
#include "Units/TObjectUnit.h"

class NSObjectWrapper : public NSObject, public NSCopying, public NSCoding {
    NS_DECLARE_CLASS(NSObjectWrapper, NSObject)
public:
    // Autoreleased.
    static NSObjectWrapper* wrapperWithObject(TObject* object);
    // +1; retains the object when it is not nil.
    explicit NSObjectWrapper(TObject* object);
    // +1; the object the coded handle names, retained, or none (see above).
    explicit NSObjectWrapper(const NSCoder* coder);

    // Without a retain.
    TObject* wrappedObject() const { return m_wrappedObject; }
    // The wrapped object's class is the class or descends from it; NO without an object.
    BOOL isWrappedObjectMember(const TObjectClass& cls) const;

    // A new wrapper (+1) of the same object, which gets one more retain.
    id copyWithZone(NSZone* zone) const override;
    void encodeWithCoder(NSCoder* coder) const override;

protected:
    void dealloc() override;

private:
    TObject* m_wrappedObject;
};

// The extension group NSObjectWrapperNotification of NSNotification. Keys are
// counted strings, used as their constant strings (CFUtilities::CFSTR).
namespace NSObjectWrapperNotification {

// A new autoreleased dictionary of one entry: the object's wrapper under the key.
NSDictionary* wrappedUserObject(TObject* object, const ShortString& key);
// The object wrapped under the key of the notification's user information,
// without a retain; nil when there is none.
TObject* wrappedObjectForKey(const NSNotification* self, const ShortString& key);

}   // namespace NSObjectWrapperNotification
