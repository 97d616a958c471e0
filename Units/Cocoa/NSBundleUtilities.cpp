/*
 * Joins names onto a bundle's resource folder and looks up localised texts.
 */
#include "Units/Cocoa/NSBundleUtilities.h"

namespace NSBundleUtilities {

NSString* pathForResource(const NSBundle* self, const NSString* name)
{
    return self->resourcePath()->stringByAppendingPathComponent(name);
}

NSURL* URLForResource(const NSBundle* self, const NSString* name)
{
    return NSURL::fileURLWithPath(pathForResource(self, name));
}

NSString* localizedString(const NSBundle* self, const NSString* key)
{
    if (!key)
        return nullptr;
    // The key is also passed as the fallback value. The Copy call hands over ownership, which the
    // autorelease below balances.
    CFStringRef text = CFBundleCopyLocalizedString(self->cfBundle(), key, key, nullptr);
    return NSAutorelease(const_cast<NSString*>(text));
}

}   // namespace NSBundleUtilities
