/*
 * Lets a reference-counted TObject travel as an NSObject. Both constructors retain through one
 * helper and dealloc gives that reference back, so copies and decoded wrappers each keep the
 * object alive on their own. The notification helpers pair up: one wraps an object into a
 * dictionary under a key, the other unwraps it from a notification under that key.
 */
#include "Units/NSObjectWrapper.h"

#include "Units/Utilities/CFUtilities.h"

namespace {

// Encoding and decoding both take the key from here, since they must agree on it.
const NSString* wrappedObjectKey()
{
    return "wrappedObject"_ns;
}

TObject* retained(TObject* object)
{
    return object ? object->Retain() : nullptr;
}

}   // namespace

NS_DEFINE_CLASS(NSObjectWrapper, NSObject)

NSObjectWrapper* NSObjectWrapper::wrapperWithObject(TObject* object)
{
    return NSAutorelease(new NSObjectWrapper(object));
}

NSObjectWrapper::NSObjectWrapper(TObject* object) : m_wrappedObject(retained(object)) {}

NSObjectWrapper::NSObjectWrapper(const NSCoder* coder)
    : m_wrappedObject(retained(
          coder ? TObjectUnit::FindObjectByHandle(static_cast<UInt64>(coder->decodeInt64ForKey(wrappedObjectKey())))
                : nullptr))
{
}

void NSObjectWrapper::dealloc()
{
    if (m_wrappedObject) {
        // The field is cleared before the release, so code that runs during it cannot reach the
        // object through this wrapper.
        TObject* object = m_wrappedObject;
        m_wrappedObject = nullptr;
        object->Release();
    }
    NSObject::dealloc();
}

BOOL NSObjectWrapper::isWrappedObjectMember(const TObjectClass& cls) const
{
    return m_wrappedObject && m_wrappedObject->IsMember(cls);
}

id NSObjectWrapper::copyWithZone(NSZone*) const
{
    return new NSObjectWrapper(m_wrappedObject);
}

void NSObjectWrapper::encodeWithCoder(NSCoder* coder) const
{
    // An empty wrapper is coded as 0. The casts to signed here and back to unsigned in the
    // decoding constructor keep all 64 bits, so a handle with its top bit set survives.
    const UInt64 handle = m_wrappedObject ? m_wrappedObject->GetObjectHandle() : 0;
    coder->encodeInt64(static_cast<int64_t>(handle), wrappedObjectKey());
}

namespace NSObjectWrapperNotification {

NSDictionary* wrappedUserObject(TObject* object, const ShortString& key)
{
    // A nil object still gets an entry, an empty wrapper, and wrappedObjectForKey then answers nil
    // just as for a missing key.
    return NSDictionary::dictionaryWithObject(NSObjectWrapper::wrapperWithObject(object), CFUtilities::CFSTR(key));
}

TObject* wrappedObjectForKey(const NSNotification* self, const ShortString& key)
{
    const NSDictionary* info = self ? self->userInfo() : nullptr;
    // The cast gives nil for a value that is not a wrapper, so foreign user information under the
    // key is ignored.
    auto* wrapper = dynamic_cast<const NSObjectWrapper*>(info ? info->objectForKey(CFUtilities::CFSTR(key)) : nullptr);
    return wrapper ? wrapper->wrappedObject() : nullptr;
}

}   // namespace NSObjectWrapperNotification
