/*
 * Tests object graphs against what a property list may hold and copies them, both by recursion
 * through arrays and dictionaries. Each level passes depth + 1, so the depth limit also ends the
 * walk through a container that holds itself. deepCopy() checks as it goes and does not call
 * isValid(). One refused object anywhere makes the whole copy nullptr, and each level on the way
 * up releases the copies it has gathered.
 */
#include "Platform/CoreFoundation/CFPropertyListCopy.h"

#include "Platform/CoreFoundation/CFArray.h"
#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/NSData.h"
#include "Platform/CoreFoundation/NSString.h"

#include <vector>

namespace CFPropertyListDetail {

namespace {

void releaseAll(const std::vector<const NSObject*>& objects)
{
    for (const NSObject* object : objects)
        NSRelease(object);
}

}   // namespace

bool isValid(CFTypeRef object, CFPropertyListFormat format, int depth)
{
    // An object at exactly the limit still passes; its children, one level deeper, do not.
    if (!object || depth > kCFPropertyListMaxDepth)
        return false;
    switch (object->cfTypeID()) {
    case kCFTypeIDString:
    case kCFTypeIDData:
        return true;
    case kCFTypeIDNumber:
    case kCFTypeIDBoolean:
    case kCFTypeIDDate:
        // The OpenStep format has only strings, data, arrays and dictionaries, so these three
        // kinds fail there.
        return format != kCFPropertyListOpenStepFormat;
    case kCFTypeIDArray: {
        auto* array = static_cast<const NSArray*>(object);
        for (NSUInteger i = 0; i < array->count(); ++i)
            if (!isValid(static_cast<CFTypeRef>(array->valueAtIndex(i)), format, depth + 1))
                return false;
        return true;
    }
    case kCFTypeIDDictionary:
        for (const auto& entry : static_cast<const NSDictionary*>(object)->table().entries()) {
            // The table's entries can include ones that are not live; their key and value are not
            // looked at.
            if (!entry.live)
                continue;
            auto key = static_cast<CFTypeRef>(entry.key);
            // The null test comes first because the type is asked of the key itself. Only strings
            // may be keys, whatever the format.
            if (!key || key->cfTypeID() != kCFTypeIDString ||
                !isValid(static_cast<CFTypeRef>(entry.value), format, depth + 1))
                return false;
        }
        return true;
    default:
        return false;
    }
}

CFTypeRef deepCopy(CFTypeRef object, CFOptionFlags mutability, int depth)
{
    if (!object || depth > kCFPropertyListMaxDepth)
        return nullptr;
    bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
    // Both mutable options give mutable containers, but only one of them gives mutable leaves too.
    bool mutableContainers = mutability != kCFPropertyListImmutable;
    switch (object->cfTypeID()) {
    case kCFTypeIDString: {
        auto* string = static_cast<const NSString*>(object);
        if (mutableLeaves)
            return new NSMutableString(string->qString());
        return string->copy();
    }
    case kCFTypeIDData: {
        auto* data = static_cast<const NSData*>(object);
        if (mutableLeaves)
            return data->mutableCopy();
        return data->copy();
    }
    case kCFTypeIDNumber:
    case kCFTypeIDBoolean:
    case kCFTypeIDDate:
        // These kinds cannot change, so the copy shares the object and only takes another
        // reference.
        return CFRetain(object);
    case kCFTypeIDArray: {
        auto* array = static_cast<const NSArray*>(object);
        // Owns one reference to each copied child. Gathering them before any array exists means
        // that a failure has only this vector to clean up.
        std::vector<const NSObject*> values;
        values.reserve(array->count());
        for (NSUInteger i = 0; i < array->count(); ++i) {
            CFTypeRef copy = deepCopy(static_cast<CFTypeRef>(array->valueAtIndex(i)), mutability, depth + 1);
            if (!copy) {
                releaseAll(values);
                return nullptr;
            }
            values.push_back(copy);
        }
        CFTypeRef result;
        if (mutableContainers) {
            CFMutableArrayRef copy = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
            for (const NSObject* value : values)
                CFArrayAppendValue(copy, value);
            result = copy;
        } else {
            result = new NSArray(values.data(), values.size());
        }
        // The new array holds references of its own by now, so those of the vector are dropped;
        // earlier, the children could be freed.
        releaseAll(values);
        return result;
    }
    case kCFTypeIDDictionary: {
        // Both vectors grow together, so index i is one entry in each.
        std::vector<const NSObject*> keys;
        std::vector<const NSObject*> values;
        for (const auto& entry : static_cast<const NSDictionary*>(object)->table().entries()) {
            if (!entry.live)
                continue;
            auto key = static_cast<CFTypeRef>(entry.key);
            // A key that is null or no string is treated like a value that could not be copied, so
            // one branch handles both failures.
            CFTypeRef value = key && key->cfTypeID() == kCFTypeIDString
                ? deepCopy(static_cast<CFTypeRef>(entry.value), mutability, depth + 1)
                : nullptr;
            // The key is copied only after its value succeeded, so a failure leaves no stray key
            // to release. Keys go through copy() even when the leaves are to be mutable.
            CFTypeRef keyCopy = value ? static_cast<const NSString*>(key)->copy() : nullptr;
            if (!value) {
                releaseAll(keys);
                releaseAll(values);
                return nullptr;
            }
            keys.push_back(keyCopy);
            values.push_back(value);
        }
        CFTypeRef result;
        if (mutableContainers) {
            CFMutableDictionaryRef copy =
                CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            for (size_t i = 0; i < keys.size(); ++i)
                CFDictionarySetValue(copy, keys[i], values[i]);
            result = copy;
        } else {
            result = new NSDictionary(values.data(), keys.data(), keys.size());
        }
        // Balances the references gathered above, now that the dictionary has its own.
        releaseAll(keys);
        releaseAll(values);
        return result;
    }
    default:
        return nullptr;
    }
}

}   // namespace CFPropertyListDetail
