// NSBundleUtilities: resources of a bundle by file name, and its texts.
#pragma once

#include "Platform/CoreFoundation/NSURL.h"
#include "Platform/Foundation/NSBundle.h"

namespace NSBundleUtilities {

// The resource folder joined with the name (extension included); the file
// need not exist. Autoreleased.
NSString* pathForResource(const NSBundle* self, const NSString* name);
// The file URL of pathForResource. Autoreleased.
NSURL* URLForResource(const NSBundle* self, const NSString* name);
// The receiving bundle's localised text of the key in its default table,
// the key itself when the table has none. Autoreleased.
NSString* localizedString(const NSBundle* self, const NSString* key);

}   // namespace NSBundleUtilities
