// CocoaUtilities: the main bundle's localised texts, with numbered markers.
#pragma once

#include "Units/Cocoa/CocoaUtilities.h"

#include <initializer_list>

namespace CocoaUtilities {

// localizedStringForKey:value:table: of the main bundle with an empty value
// and no table, so a key the table lacks gives the key itself. Autoreleased.
NSString* NSLocalizedString(const NSString* key);
// The same with the markers ^1, ^2, ... replaced by the arguments in one pass
// (CFUtilities::CFStringCreateByReplacingMarkers): an argument's own text is
// never searched again, ^10 is the tenth argument, and a nil argument leaves
// its marker. Autoreleased.
NSString* NSLocalizedString(const NSString* key, std::initializer_list<const NSString*> arguments);

}   // namespace CocoaUtilities
