// CocoaUtilities: debug printing and the clamping of ranges.
#pragma once

#include "Units/Cocoa/CocoaUtilities.h"

#include "Platform/CoreFoundation/ShortString.h"

namespace CocoaUtilities {

// One line in the log (NSLog, standard error). The text is written as it
// is, never read as a format, so a "%" in it is harmless.
void NSLog(const ShortString& text);
// The object's debug description on standard error (CFShow); "(null)" for nil.
void NSShow(id object);
// "location: <location>, length: <length>" on standard output.
void NSShow(NSRange range);

// The range clamped into 0..length: a location past the end moves to the
// end, and the range is cut to end there. Never wraps, whatever the values.
NSRange NSRangeConstrain(NSRange range, UInt32 length);

}   // namespace CocoaUtilities
