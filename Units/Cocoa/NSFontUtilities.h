// NSFontUtilities, the extension group of NSFont: fonts to and from their
// stored value {"name": PostScript name, "size": float number}.
#pragma once

#include "Platform/AppKit/NSFont.h"
#include "Platform/CoreFoundation/NSDictionary.h"

namespace NSFontUtilities {

// nil gives the 12-point system font; a value without a string "name" or a
// number "size", or naming no installed face, gives nil. Autoreleased.
NSFont* fontWithInfo(const NSDictionary* info);
// A new autoreleased mutable dictionary.
NSMutableDictionary* fontInfo(const NSFont* self);
// "<display name> <size>pt", the size rounded half to even.
NSString* nameAndSizeString(const NSFont* self);
CGFloat lineHeight(const NSFont* self);

}   // namespace NSFontUtilities
